// EnterSensorDriftAlert (template 9516): the alert threshold. The entry 2109
// is bound to "tb1_drift_alert_thresh", the data label 2110 shows the
// differential range's unit and label 2111 the page's message. Next sets
// "invalidChoice" to 0 (an entry that is no number gets the valid-data
// warning and the page stays). A threshold outside its range (0 to the end
// of the differential range, at most the item's own limit) is refused here,
// as the other methods refuse an entry out of range: nothing is written,
// "invalidChoice" is 1 and "InvalidThresholdSelection" shows
// "InvalidThresholdSelection_label" filled with the range end. Otherwise the
// page holds the threshold found and writes the entry as a float; one the
// device refuses sets "invalidChoice" to 1 and shows the device's refusal,
// naming the item, on "InvalidThresholdSelection" (and on the page the
// method ends on); one it takes leads on to the damping
// ("EnterDriftAlertDamping"), whose value is read first.
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include "device/pages/CVarnPDtmMethodPage.h"

namespace dtmvarn {

class EnterSensorDriftAlert : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(EnterSensorDriftAlert)

 public:
  static constexpr UINT kTemplateId = 9516;
  static constexpr int kEntryBox = 2109;
  static constexpr int kUnitLabel = 2110;
  static constexpr int kMessageLabel = 2111;

  EnterSensorDriftAlert() : CVarnPDtmMethodPage(kTemplateId) {}
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  void OnBtnOk() override;
  int HandleOKBtnClick() override;
};

}  // namespace dtmvarn
