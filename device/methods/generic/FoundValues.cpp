#include "device/methods/generic/FoundValues.h"

#include <algorithm>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Configuration/DataItemDefinition.h"
#include "CoreLib/DtmLib/Configuration/DtmConfigurationHelper.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "device/methods/generic/MethodPageSteps.h"
#include "device/pages/PageRegistry.h"
#include "platform/text/checked_format.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(FoundValuesPutBack, DtmMethodMessage)
DTMVARN_REGISTER_PAGE(FoundValuesPutBack, static_cast<std::int32_t>(kMessagePageTemplate))

namespace {

constexpr wchar_t kNotPutBackKey[] = L"Values_Not_Put_Back_label";

// The item's label as the user knows it, else its name.
std::wstring ItemLabel(CVarnPDtmMethodPage& page, const std::wstring& item) {
  DtmLib::DataItemDefinition* definition =
      page._ConfigurationHelper != nullptr ? page._ConfigurationHelper->GetDataItemDefinition(item) : nullptr;
  if (definition == nullptr || definition->GetLabel().empty()) return item;
  return page.GetLocalizedString(definition->GetLabel());
}

}  // namespace

// ---- FoundValues ----

bool FoundValues::Hold(DtmLib::DtmMethodWizard& wizard, const char* where, const std::vector<std::wstring>& items) {
  for (const std::wstring& item : items) {
    if (Holds(item)) continue;
    DtmLib::ItemValueResult found;
    if (!ReadLogged(wizard, where, item, found)) return false;
    _Held.push_back(Held{item, found.GetValue()});
  }
  return true;
}

void FoundValues::Release(const std::wstring& item) {
  std::erase_if(_Held, [&item](const Held& held) { return held.item == item; });
}

bool FoundValues::Holds(const std::wstring& item) const {
  return std::any_of(_Held.begin(), _Held.end(), [&item](const Held& held) { return held.item == item; });
}

void FoundValues::PutBack(DtmLib::DtmMethodWizard& wizard, const char* where) {
  std::vector<Held> held;
  held.swap(_Held);
  for (auto it = held.rbegin(); it != held.rend(); ++it) {
    // A value the device still has (a write it refused, an item the method did not get to) is left alone.
    DtmLib::ItemValueResult now;
    if (ReadLogged(wizard, where, it->item, now) &&
        VarCmp(&now.Value(), &it->value.raw(), LOCALE_USER_DEFAULT, 0) == VARCMP_EQ)
      continue;
    if (WriteLogged(wizard, where, it->item, it->value)) continue;
    DTM_LOG_ERROR(where << ": " << DtmLib::WStringToString(it->item) << " not put back as found");
    _NotPutBack.push_back(it->item);
  }
}

// ---- the pages' steps ----

FoundValues* FoundValuesOf(DtmLib::DtmMethodPage& page) {
  auto* holder = dynamic_cast<HoldsFoundValues*>(page.Wizard());
  return holder != nullptr ? &holder->Found() : nullptr;
}

bool HoldFoundValues(CVarnPDtmMethodPage& page, const char* where, const std::vector<std::wstring>& items,
                     const wchar_t* putBackPage) {
  DtmLib::DtmMethodWizard* wizard = page.Wizard();
  FoundValues* found = FoundValuesOf(page);
  if (wizard == nullptr || found == nullptr) return true;
  const bool read = found->Hold(*wizard, where, items);
  // Whatever is held goes back on every way out, before a return to service.
  if (!found->Empty() && !wizard->HasAbortMethod(putBackPage))
    wizard->_AbortMethods.push_front(DtmLib::AbortMethodInfo{putBackPage, true});
  if (!read) page.ShowAbortMessage(kAbortOnBuiltinErrorKey);
  return read;
}

void ReleaseFoundValue(CVarnPDtmMethodPage& page, const std::wstring& item) {
  if (FoundValues* found = FoundValuesOf(page)) found->Release(item);
}

void ForgetFoundValues(CVarnPDtmMethodPage& page, const wchar_t* putBackPage) {
  if (FoundValues* found = FoundValuesOf(page)) found->Forget();
  page.RemoveAbortMethod(putBackPage);
}

// ---- FoundValuesPutBack ----

BOOL FoundValuesPutBack::OnSetActive() {
  RunGuarded("FoundValuesPutBack::OnSetActive", [this] {
    if (MethodUndo* undo = MethodUndoOf(Wizard())) undo->UndoHeldChanges();
    const FoundValues* found = FoundValuesOf(*this);
    if (found == nullptr || found->NotPutBack().empty()) return;
    std::wstring names;
    for (const std::wstring& item : found->NotPutBack()) names += (names.empty() ? L"" : L", ") + ItemLabel(*this, item);
    _Message = platform::text::CheckedFormat(GetLocalizedString(kNotPutBackKey), {names});
  });
  const BOOL result = DtmMethodMessage::OnSetActive();
  // The abort path has started this page and still lists it: the last one ends the method here.
  DtmLib::DtmMethodWizard* wizard = Wizard();
  if (wizard != nullptr && wizard->_AbortMethods.size() <= 1) SetNextFinishButton(kFinishMode);
  return result;
}

int FoundValuesPutBack::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("FoundValuesPutBack::HandleOKBtnClick");
  if (ExecuteAbortMethods() == 0) {
    OnAbortPathGoesOn();
    return 0;
  }
  // No abort method left: the method ends here.
  SetNextFinishButton(kFinishMode);
  return 0;
}

}  // namespace dtmvarn
