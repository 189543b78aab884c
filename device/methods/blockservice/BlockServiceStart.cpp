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
  std::vector<std::pair<std::wstring, LONG>> held;
  for (const wchar_t* target : kBlockServiceTargets) {
    com::Variant found;
    if (_Found.HeldValue(target, found) && SUCCEEDED(found.ChangeType(VT_I4))) held.emplace_back(target, found.raw().lVal);
  }
  _Found.PutBack(*wizard, "BlockServicePutBack");
  for (const auto& [target, mode] : held) {
    const auto& notPutBack = _Found.NotPutBack();
    if (std::find(notPutBack.begin(), notPutBack.end(), target) != notPutBack.end()) continue;
    if (wizard->WroteOtherThan(target, mode))
      wizard->NoteLastingText(ModeLeftText(*wizard, target, mode, ModeReturn::kFoundMode), ModeLeftTopic(target));
  }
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
