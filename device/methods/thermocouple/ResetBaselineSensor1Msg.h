// ResetBaselineSensor1Msg: asks to reset the baseline loop resistance of
// sensor 1's thermocouple diagnostic (template 8251, its message in label
// 2028). ResetBaselineSensor2Msg is the same page for sensor 2.
//
// Next: reads the sensor's type first; a sensor that is no thermocouple goes
// to "Sensor1Thermocouple" / "Sensor2Thermocouple" (a message whose Next
// completes the method) without any write; its text says that nothing was
// changed unless the start's write of a trend scale stays ("..._Kept_label"
// then). Otherwise it reads the sensor's
// active item (a failed read ends on the abort page with the status's
// description). A diagnostic that is not active (value other than 2) goes
// to "DiagnosticNotRunningMsg", the method's last page, without any write.
// Otherwise it writes the active
// item 1 and then 2 (VT_INT) - a failed write is logged and ends on the
// abort page with "Abort_On_Builtin_Error_Label", the second write not tried
// after a failed first -; once the device took both (the reset is made) it
// registers the abort page "ReturnToNormalCal" (the reset was stopped, the
// device may be calculating), the loop resistance is read into
// "calculating_baseline_label", and the calculation page of the sensor
// ("CalculatingBaselineValue" or "CalculatingBaselineSensor2Value") gets
// that text and follows; a wizard without that page goes on to the page's
// configured next page.
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include "device/methods/thermocouple/ThermocoupleSteps.h"
#include "device/pages/CVarnPDtmMethodPage.h"

namespace dtmvarn {

class ResetBaselineSensor1Msg : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(ResetBaselineSensor1Msg)

 public:
  ResetBaselineSensor1Msg();
  BOOL OnSetActive() override;
  int HandleOKBtnClick() override;
  void ProcessReadResponse(DtmLib::ItemValueResultCollection&) override {}

 protected:
  ResetBaselineSensor1Msg(const thermocouple::SensorItems& sensor, const char* pageClass,
                          const wchar_t* calculationPage);

 private:
  const thermocouple::SensorItems& sensor_;
  const char* pageClass_;
  const wchar_t* calculationPage_;
};

}  // namespace dtmvarn
