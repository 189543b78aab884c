#include "device/methods/hotbackup/ReturningDeviceToAutoModeHotBackup.h"

#include "CoreLib/DtmLib/Gui/DtmMethodWizard.h"
#include "device/methods/generic/FoundModes.h"
#include "device/methods/generic/MessagePages.h"
#include "device/methods/generic/MethodPageSteps.h"
#include "device/methods/hotbackup/HotBackupSteps.h"
#include "device/pages/PageRegistry.h"
#include "device/rules/BlockModes.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(ReturningDeviceToAutoModeHotBackup, CVarnPDtmMethodPage)
DTMVARN_REGISTER_PAGE(ReturningDeviceToAutoModeHotBackup,
                      static_cast<std::int32_t>(ReturningDeviceToAutoModeHotBackup::kTemplateId))

BOOL ReturningDeviceToAutoModeHotBackup::OnSetActive() {
  const BOOL result = CVarnPDtmMethodPage::OnSetActive();
  RunGuarded("ReturningDeviceToAutoModeHotBackup::OnSetActive", [this] {
    ShowPageMessage(*this, kMessageLabel);
    // A block found in another mode is returned to that one.
    if (TransducerFoundInOtherMode(*this))
      NameControl(*this, kMessageLabel, PlainMethodText(*this, L"Returning_Block_To_Found_Mode_label"));
  });
  EnablePageButton(kOkButtonId, FALSE);
  return result;
}

void ReturningDeviceToAutoModeHotBackup::OnTimer(UINT_PTR timerId) {
  if (!TakeDelayTimer(timerId)) {
    CVarnPDtmMethodPage::OnTimer(timerId);
    return;
  }
  RunGuarded("ReturningDeviceToAutoModeHotBackup::OnTimer", [this] {
    EnablePageButton(kOkButtonId, TRUE);
    // A block found in another mode goes back to it, else to Auto.
    if (const std::optional<LONG> found = TransducerFoundInOtherMode(*this)) {
      if (ReturnTransducerToFoundMode(*this, "ReturningDeviceToAutoModeHotBackup::OnTimer", *found) ==
          ModeReturn::kNeither) {
        ShowAbortMessage(kAbortOnBuiltinErrorKey);
        return;
      }
      ClearAbortMethods();
      ActivatePage(_NextPage);
      return;
    }
    if (!hotbackup::WriteLogged(*this, "ReturningDeviceToAutoModeHotBackup::OnTimer", _ProcessItem,
                     com::Variant::Int(kModeAuto))) {
      if (DtmLib::DtmMethodWizard* wizard = Wizard()) NoteNotReturnedToAuto(*wizard, _ProcessItem);
      ShowAbortMessage(kAbortOnBuiltinErrorKey);
      return;
    }
    // A block the method took out of Auto is back: a method that does not end as complete says so on its last page.
    if (DtmLib::DtmMethodWizard* wizard = Wizard(); wizard != nullptr && wizard->WroteOtherThan(_ProcessItem, kModeAuto))
      NoteEndingKey(L"Ending_Returned_To_Auto_label", ModeLeftTopic(_ProcessItem));
    ClearAbortMethods();
    ActivatePage(_NextPage);
  });
}

}  // namespace dtmvarn
