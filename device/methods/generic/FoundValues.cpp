#include "device/methods/generic/FoundValues.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Configuration/DataItemDefinition.h"
#include "CoreLib/DtmLib/Configuration/DtmConfigurationHelper.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "device/methods/generic/FoundModes.h"
#include "device/methods/generic/MethodPageSteps.h"
#include "device/pages/PageRegistry.h"
#include "interfaces/GenericDtm.h"
#include "platform/com/bstr.h"
#include "platform/text/checked_format.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(FoundValuesPutBack, DtmMethodMessage)
DTMVARN_REGISTER_PAGE(FoundValuesPutBack, static_cast<std::int32_t>(kMessagePageTemplate))

namespace {

constexpr wchar_t kNotPutBackKey[] = L"Values_Not_Put_Back_label";
// The topic of the end page's note of the values not put back (it grows with each put-back).
constexpr wchar_t kNotPutBackTopic[] = L"values not put back";

// The language text of `key`; the key itself when the language file has none.
std::wstring WizardText(DtmLib::DtmMethodWizard& wizard, const std::wstring& key) {
  if (!wizard._GenericDtm) return key;
  com::Bstr text;
  wizard._GenericDtm->GetString(com::Bstr(key).get(), text.Out());
  return text.get() != nullptr ? text.str() : key;
}

// The item as the user knows it: its own put-back name, else its label, else its name.
std::wstring FoundValueName(DtmLib::DtmMethodWizard& wizard, const std::wstring& item) {
  const std::wstring nameKey = item + L"_put_back_label";
  if (std::wstring name = WizardText(wizard, nameKey); name != nameKey && !name.empty()) return name;
  DtmLib::DataItemDefinition* definition =
      wizard._ConfigurationHelper != nullptr ? wizard._ConfigurationHelper->GetDataItemDefinition(item) : nullptr;
  if (definition == nullptr || definition->GetLabel().empty()) return item;
  return WizardText(wizard, definition->GetLabel());
}

bool IsNaN(const VARIANT& value) {
  return (value.vt == VT_R4 && std::isnan(value.fltVal)) || (value.vt == VT_R8 && std::isnan(value.dblVal));
}

bool HoldsValue(const DtmLib::ItemValueResult& now, const com::Variant& found) {
  // A value found as "not a number" is held while the device has "not a number".
  if (IsNaN(found.raw())) return IsNaN(now.Value());
  return VarCmp(&now.Value(), &found.raw(), LOCALE_USER_DEFAULT, 0) == VARCMP_EQ;
}

}  // namespace

std::wstring ValueNameForUser(DtmLib::DtmMethodWizard& wizard, const std::wstring& item) {
  return FoundValueName(wizard, item);
}

bool PutBackFoundValue(DtmLib::DtmMethodWizard& wizard, const char* where, const std::wstring& item,
                       const com::Variant& found) {
  if (IsTargetModeItem(item)) {
    com::Variant mode = found;
    if (SUCCEEDED(mode.ChangeType(VT_I4)))
      return ReturnBlockToFoundMode(wizard, where, item, mode.raw().lVal) == ModeReturn::kFoundMode;
  }
  return PutBackValueAsFound(wizard, where, item, found);
}

bool PutBackValueAsFound(DtmLib::DtmMethodWizard& wizard, const char* where, const std::wstring& item,
                         const com::Variant& found) {
  // A value the device still has (a write it refused, an item the method did not get to) is left alone.
  DtmLib::ItemValueResult now;
  if (ReadLogged(wizard, where, item, now) && HoldsValue(now, found)) return true;
  // Written back, the device must hold it: a value it took but did not keep is not put back either.
  DtmLib::ItemValueResult back;
  if (WriteLogged(wizard, where, item, found) && ReadLogged(wizard, where, item, back) && HoldsValue(back, found))
    return true;
  DTM_LOG_ERROR(where << ": " << DtmLib::WStringToString(item) << " not put back as found");
  // However the caller names it, the method's outcome holds it for the frame.
  wizard.NoteNotTakenBack(item);
  return false;
}

std::wstring NotPutBackText(DtmLib::DtmMethodWizard& wizard, const std::vector<std::wstring>& items) {
  if (items.empty()) return std::wstring();
  std::wstring names;
  for (const std::wstring& item : items) names += (names.empty() ? L"" : L", ") + FoundValueName(wizard, item);
  return platform::text::CheckedFormat(WizardText(wizard, kNotPutBackKey), {names});
}

// ---- FoundValues ----

bool FoundValues::Hold(DtmLib::DtmMethodWizard& wizard, const char* where, const std::vector<std::wstring>& items) {
  for (const std::wstring& item : items) {
    if (Holds(item)) continue;
    DtmLib::ItemValueResult found;
    if (!ReadLogged(wizard, where, item, found)) return false;
    _Held.push_back(Held{item, found.GetValue()});
    _EverHeld = true;
  }
  return true;
}

void FoundValues::Release(const std::wstring& item) {
  std::erase_if(_Held, [&item](const Held& held) { return held.item == item; });
}

void FoundValues::HoldAs(const std::wstring& item, const com::Variant& value) {
  for (Held& held : _Held) {
    if (held.item == item) {
      held.value = value;
      return;
    }
  }
  _Held.push_back(Held{item, value});
  _EverHeld = true;
}

bool FoundValues::Holds(const std::wstring& item) const {
  return std::any_of(_Held.begin(), _Held.end(), [&item](const Held& held) { return held.item == item; });
}

bool FoundValues::HeldValue(const std::wstring& item, com::Variant& value) const {
  const auto held = std::find_if(_Held.begin(), _Held.end(), [&item](const Held& h) { return h.item == item; });
  if (held == _Held.end()) return false;
  value = held->value;
  return true;
}

void FoundValues::PutBackNotingBlocks(DtmLib::DtmMethodWizard& wizard, const char* where,
                                      const std::vector<std::wstring>& targets, bool noteUntouched) {
  std::vector<std::pair<std::wstring, LONG>> held;
  for (const std::wstring& target : targets) {
    com::Variant found;
    if (HeldValue(target, found) && SUCCEEDED(found.ChangeType(VT_I4))) held.emplace_back(target, found.raw().lVal);
  }
  PutBack(wizard, where);
  const std::vector<std::wstring>& notPutBack = NotPutBack();
  for (const auto& [target, mode] : held) {
    if (std::find(notPutBack.begin(), notPutBack.end(), target) != notPutBack.end()) continue;
    const bool moved = wizard.WroteOtherThan(target, mode);
    if (moved || noteUntouched)
      wizard.NoteLastingText(ModeLeftText(wizard, target, mode, moved ? ModeReturn::kFoundMode : ModeReturn::kUntouched),
                             ModeLeftTopic(target));
  }
}

void FoundValues::PutBack(DtmLib::DtmMethodWizard& wizard, const char* where) {
  std::vector<Held> held;
  held.swap(_Held);
  for (auto it = held.rbegin(); it != held.rend(); ++it) {
    if (!PutBackFoundValue(wizard, where, it->item, it->value)) NoteNotPutBack(wizard, it->item);
  }
}

bool FoundValues::PutBackOne(DtmLib::DtmMethodWizard& wizard, const char* where, const std::wstring& item) {
  const auto held = std::find_if(_Held.begin(), _Held.end(), [&item](const Held& h) { return h.item == item; });
  if (held == _Held.end()) return true;
  const com::Variant value = held->value;
  _Held.erase(held);
  return PutBackFoundValue(wizard, where, item, value);
}

void FoundValues::NoteNotPutBack(DtmLib::DtmMethodWizard& wizard, const std::wstring& item) {
  if (std::find(_NotPutBack.begin(), _NotPutBack.end(), item) == _NotPutBack.end()) _NotPutBack.push_back(item);
  wizard.NoteNotTakenBack(item);
  // The method's last page names every value not taken back so far.
  wizard.NoteEndingText(NotPutBackText(wizard, _NotPutBack), kNotPutBackTopic);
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

void ReleaseFoundValue(CVarnPDtmMethodPage& page, const std::wstring& item, DtmLib::StatusCode writeStatus) {
  if (!DtmLib::IsKeptStatus(writeStatus)) return;
  if (FoundValues* found = FoundValuesOf(page)) found->Release(item);
}

bool ReleaseKeptValueOrStop(CVarnPDtmMethodPage& page, const std::wstring& item, DtmLib::StatusCode writeStatus) {
  if (!DtmLib::IsKeptStatus(writeStatus)) {
    page.ShowAbortMessage(kAbortOnBuiltinErrorKey);
    return false;
  }
  ReleaseFoundValue(page, item, writeStatus);
  return true;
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
    DtmLib::DtmMethodWizard* wizard = Wizard();
    if (found != nullptr && wizard != nullptr && !found->NotPutBack().empty()) {
      _Message = NotPutBackText(*wizard, found->NotPutBack());
      return;
    }
    if (const wchar_t* key = AllPutBackKey()) _Message = GetLocalizedString(key);
    if (const wchar_t* key = AllPutBackEndingKey()) NoteEndingKey(key);
  });
  const BOOL result = DtmMethodMessage::OnSetActive();
  // The abort path has started this page and still lists it: the last one ends the method here, and says
  // how the method ended (cancelled, stopped) before what it put back, as the method's end page would.
  DtmLib::DtmMethodWizard* wizard = Wizard();
  if (EndsMethodHere() && wizard != nullptr && wizard->_AbortMethods.size() <= 1) {
    SetNextFinishButton(kFinishMode);
    RunGuarded("FoundValuesPutBack::OnSetActive", [this, wizard] {
      const std::wstring text = wizard->EarlyEndText(*this, _Message);
      if (!text.empty()) NameControl(*this, kMessagePageLabel, text);
    });
  }
  return result;
}

int FoundValuesPutBack::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("FoundValuesPutBack::HandleOKBtnClick");
  if (ExecuteAbortMethods() == 0) {
    OnAbortPathGoesOn();
    return 0;
  }
  // No abort method left: the method ends here, or on the page the abort path ends on.
  if (!EndsMethodHere()) return 1;
  SetNextFinishButton(kFinishMode);
  return 0;
}

}  // namespace dtmvarn
