#include "device/methods/blockservice/BlockServiceStart.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Gui/DtmGui.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/StatusCode.h"
#include "device/methods/blockservice/BlockServiceSteps.h"
#include "device/methods/generic/FoundModes.h"
#include "device/methods/generic/MethodPageSteps.h"

namespace dtmvarn {
namespace {

constexpr wchar_t kResourceBlockTag[] = L"rb_block_tag";

}  // namespace

void BlockServiceFoundModes::UndoHeldChanges() {
  auto* wizard = dynamic_cast<DtmLib::DtmMethodWizard*>(this);
  if (wizard == nullptr) return;
  // Each block put back is named in the mode it was found in (one the device did not take back is named by the
  // put-back itself).
  _Found.PutBackNotingBlocks(*wizard, "BlockServicePutBack",
                             std::vector<std::wstring>(std::begin(kBlockServiceTargets), std::end(kBlockServiceTargets)),
                             false);
}

void StartBlockServiceWizard(DtmLib::DtmMethodWizard& wizard, const char* wizardClass,
                             const std::wstring& firstPage) {
  // Every block the method goes through, in its order: the last page says where each is left.
  for (const wchar_t* target : kBlockServiceTargets) wizard.WatchBlockMode(target);
  wizard.ReadFeatureItems(kWriteLockFeature);
  if (wizard.IsFeatureEnabled(kWriteLockFeature) == 1) {
    EndOnStartCheckPage(wizard, kWriteLockMessagePage);
    return;
  }
  DtmLib::ItemValueResult result;
  long status = DtmLib::Status::kGeneralFailure;
  if (wizard._DtmGui != nullptr) {
    DtmLib::Item tag(kResourceBlockTag);
    try {
      status = wizard._DtmGui->ReadItem(tag, result);
    } catch (const com::ComError& error) {
      DTM_LOG_ERROR(wizardClass << "::OnInitDialog COM error " << error.Error());
    }
  }
  if (DtmLib::IsFailedStatus(static_cast<DtmLib::StatusCode>(status)) || DtmLib::IsFailedStatus(result.GetStatus()))
    DTM_LOG_ERROR(wizardClass << "::OnInitDialog rb_tag_desc ReadItem Failed");
  wizard.SetWizardVariable(DtmLib::ItemValue(kBlockTagVariable, result.GetValue().raw()));
  wizard.ActivatePage(firstPage);
}

}  // namespace dtmvarn
