#include "device/methods/spm/SpmConfigurationPutBack.h"

#include <string>

#include "CoreLib/DtmLib/Gui/DtmMethodWizard.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/StatusCode.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "device/methods/generic/MethodPageSteps.h"
#include "device/methods/spm/BlockChoiceSteps.h"
#include "device/methods/spm/SpmCodes.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(SpmConfigurationPutBack, DtmMethodMessage)
DTMVARN_REGISTER_PAGE(SpmConfigurationPutBack, static_cast<std::int32_t>(kMessagePageTemplate))

namespace spm {

namespace {

constexpr wchar_t kHeldPrefix[] = L"found_";

// The items the set-up changes before it is confirmed, in the order they go
// back: the channel's items, then monitoring on/off, so that monitoring
// starts again only on the channel as it was.
std::vector<std::wstring> ChangedItems(CVarnPDtmMethodPage& page) {
  return {blockchoice::WizardText(page, blockchoice::kTypeItemVariable),
          blockchoice::WizardText(page, blockchoice::kIndexItemVariable),
          blockchoice::WizardText(page, blockchoice::kTagItemVariable), kActiveItem};
}

}  // namespace

bool HoldFoundConfiguration(CVarnPDtmMethodPage& page) {
  const std::vector<std::wstring> items = ChangedItems(page);
  DtmLib::ItemCollection reads;
  for (const std::wstring& item : items) reads.Add(DtmLib::Item(item));
  DtmLib::ItemValueResultCollection results;
  const DtmLib::StatusCode answer = page.ReadItems(reads, results);
  DtmLib::StatusCode status = answer;
  bool read = answer >= 0 && DtmLib::DtmMethodWizard::CheckReadResults(results, &status) != 0;
  for (const std::wstring& item : items) read = read && results.Find(item) != nullptr;
  if (!read) {
    DTM_LOG_ERROR("SelectBlockTagToBeMonitored: the configuration found could not be read, StatusCode : " << status);
    page.ShowAbortErrorCode(DtmLib::IsFailedStatus(status) ? status : DtmLib::Status::kGeneralFailure);
    return false;
  }
  for (const std::wstring& item : items)
    blockchoice::SetWizardValue(page, kHeldPrefix + item, results.Find(item)->GetValue());
  if (DtmLib::DtmMethodWizard* wizard = page.Wizard(); wizard != nullptr && !wizard->HasAbortMethod(kPutBackPage))
    wizard->AddAbortMethod(kPutBackPage, true);
  return true;
}

bool PutBackFoundConfiguration(CVarnPDtmMethodPage& page) {
  bool all = true;
  for (const std::wstring& item : ChangedItems(page)) {
    const com::Variant found = page.GetWizardVariable(kHeldPrefix + item).GetValue();
    if (found.vt() == VT_EMPTY) continue;
    DtmLib::ItemResult written;
    const DtmLib::StatusCode status = page.WriteItem(item, found.raw(), written);
    if (DtmLib::IsFailedStatus(status) || DtmLib::IsFailedStatus(written.GetStatus())) {
      DTM_LOG_ERROR("SpmConfigurationPutBack: " << DtmLib::WStringToString(item)
                                                << " could not be put back, StatusCode : " << status);
      all = false;
      continue;
    }
    blockchoice::SetWizardValue(page, kHeldPrefix + item, com::Variant());
  }
  return all;
}

void ForgetFoundConfiguration(CVarnPDtmMethodPage& page) {
  for (const std::wstring& item : ChangedItems(page)) blockchoice::SetWizardValue(page, kHeldPrefix + item, com::Variant());
  page.RemoveAbortMethod(kPutBackPage);
}

}  // namespace spm

BOOL SpmConfigurationPutBack::OnSetActive() {
  RunGuarded("SpmConfigurationPutBack::OnSetActive", [this] {
    _Message = GetLocalizedString(spm::PutBackFoundConfiguration(*this) ? L"SPM_Put_Back_label"
                                                                         : L"SPM_Not_Put_Back_label");
  });
  return DtmMethodMessage::OnSetActive();
}

}  // namespace dtmvarn
