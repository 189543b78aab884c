// CalculatingBaselineValue: waits while the device calculates sensor 1's new
// baseline loop resistance (template 8251, label 2028).
// CalculatingBaselineSensor2Value is the same page for sensor 2.
//
// Activation: label 2028 shows the page's message (set by the reset page),
// Next and Cancel are disabled, and 5000 ms later the poll starts. One round
// reads the sensor's diagnostic status and loop resistance (a failed read
// ends on the abort page with "Abort_On_Builtin_Error_Label") and shows the
// live resistance in "calculating_baseline_label". While bit 0x08 (a
// calculation running) stays set, the next round follows 1000 ms later; a
// calculation still running 600 s after the first round ends on the abort
// page with "Baseline_Calculation_Timeout_label" (the abort methods run as
// usual). Once the bit is clear the new baseline is read and shown with
// "baseline_calculated_label" on "Sensor1BaselineValue" (for both sensors).
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include "device/methods/thermocouple/ThermocoupleSteps.h"
#include "device/pages/CVarnPDtmMethodPage.h"

namespace dtmvarn {

class CalculatingBaselineValue : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(CalculatingBaselineValue)

 public:
  CalculatingBaselineValue();
  BOOL OnSetActive() override;
  void OnTimer(UINT_PTR timerId) override;
  void ProcessReadResponse(DtmLib::ItemValueResultCollection&) override {}

 protected:
  CalculatingBaselineValue(const thermocouple::SensorItems& sensor, const char* pageClass);

 private:
  thermocouple::BaselinePoll poll_;
  const char* pageClass_;
};

}  // namespace dtmvarn
