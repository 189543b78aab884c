/*
 * Asks for the default sensor and writes it to the device as 1 or 2. A good write is recorded in a
 * wizard variable and leads to the units question; a failed one passes its status to
 * ReleaseFoundValue before the abort page is shown.
 */
#include "device/methods/hotbackup/SelectSensorHotbackup.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "device/methods/generic/FoundValues.h"
#include "device/methods/hotbackup/HotBackupSteps.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(SelectSensorHotbackup, CVarnPDtmMethodPage)
DTMVARN_REGISTER_PAGE(SelectSensorHotbackup, static_cast<std::int32_t>(SelectSensorHotbackup::kTemplateId))

BOOL SelectSensorHotbackup::OnInitDialog() {
  CVarnPDtmMethodPage::OnInitDialog();
  // Checks sensor 1 and clears sensor 2, so Next needs to test one button only.
  CheckRadioButton(kSensor1Radio, kSensor2Radio, kSensor1Radio);
  return TRUE;
}

int SelectSensorHotbackup::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("SelectSensorHotbackup::HandleOKBtnClick");
  const LONG sensor = IsDlgButtonChecked(kSensor1Radio) == BST_CHECKED ? 1 : 2;
  DtmLib::StatusCode status = 0;
  if (!hotbackup::WriteLogged(*this, "SelectSensorHotbackup::HandleOKBtnClick", hotbackup::kDefaultSensor,
                              com::Variant::Int(sensor), &status)) {
    // The sensor goes back unless the device kept the one found; so does the hot backup setting.
    ReleaseFoundValue(*this, hotbackup::kDefaultSensor, status);
    ShowAbortMessage(kAbortOnBuiltinErrorKey);
    return 0;
  }
  // Set after a good write only, so it never names a sensor whose write failed.
  hotbackup::SetIntVariable(*this, hotbackup::kDefaultSensorWritten, sensor);
  ActivatePage(hotbackup::kSetUnitPage);
  return 0;
}

}  // namespace dtmvarn
