// SelectSensorHotbackup (template 9550): the default sensor of hot backup.
// Label 3004 shows its own key "Select_Default_sensor_for_Hot_Backup_label";
// "Sensor 1" (2207) is checked when the page is created. Next writes 1 for
// sensor 1, else 2, to the default sensor and goes on to the units question
// ("SetunitHotbackupChannel"); a failed write ends on the abort page, the
// hot backup setting put back as found.
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include "device/pages/CVarnPDtmMethodPage.h"

namespace dtmvarn {

class SelectSensorHotbackup : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(SelectSensorHotbackup)

 public:
  static constexpr UINT kTemplateId = 9550;
  static constexpr int kSensor1Radio = 2207;
  static constexpr int kSensor2Radio = 2208;

  SelectSensorHotbackup() : CVarnPDtmMethodPage(kTemplateId) {}
  BOOL OnInitDialog() override;
  int HandleOKBtnClick() override;
};

}  // namespace dtmvarn
