// ChooseSensorDriftAlert (template 4133): the alert mode. The combo box 4174
// is bound to "tb1_drift_alert" and label 4173 shows the page's message.
// Next holds the mode found, writes the mode chosen (as the control gives
// it; the framework's own write of the edited control is left out), reads it
// back - a device that holds mode 1 leaves the method through
// "DtmMethodMessageAbort", the mode staying as the user's choice -, reads
// the differential range end and the threshold into wizard variables and
// goes on to the threshold ("EnterSensorDriftAlert"). Any failed access ends
// on the abort page.
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include "device/pages/CVarnPDtmMethodPage.h"

namespace dtmvarn {

class ChooseSensorDriftAlert : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(ChooseSensorDriftAlert)

 public:
  static constexpr UINT kTemplateId = 4133;
  static constexpr int kModeBox = 4174;
  static constexpr int kMessageLabel = 4173;

  ChooseSensorDriftAlert() : CVarnPDtmMethodPage(kTemplateId) {}
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  void OnBtnOk() override;
  int HandleOKBtnClick() override;
};

}  // namespace dtmvarn
