// The message pages of the sensor trim method around a trim:
// - TemperatureStable / TemperatureStableUpper (8251): the live value of the
//   chosen sensor, refreshed after the page's delay and then every 5 s, until
//   the user confirms a stable temperature; Next composes the reference entry
//   prompt and goes to "LowTrimReferenceInputValue" /
//   "HighTrimReferenceInputValue". The lower page shows its not-a-number text
//   when the live value is no number.
// - ValueSuccessfullySaved (8251): the trim result; Next goes on with the
//   upper part of a "both" trim or back to the trim choice.
// - TrimNotDone (8251): an abort step; Next gives back, by the one put-back
//   rule (FoundValues.h: what the device holds already is not written, what
//   is written is read again), the values the wizard holds for the round: to
//   its "processItem" the calibration method found when the round wrote its
//   units (no trim point written since; a finished trim counts as found),
//   else the factory trim (103), and the trim units found (a trim the round
//   finished keeps its own); then it goes to "AbortSensorTrim". A value the
//   device does not take back is named on the method's end page, which then
//   does not call the method complete, and the abort steps go on to
//   "AbortSensorTrim" all the same. Its text says which: its
//   configured message for the factory trim, "Trim_not_done_kept_label" for
//   the calibration found, "Trim_finished_kept_label" (or, for a "both" trim
//   left before its upper point, "Trim_upper_not_done_lower_kept_label") for
//   a finished trim that stays; and so does the sensor's note for the
//   method's end page (CalibrationSteps.h, NoteTrim).
// - AbortSensorTrim (8251): an abort step; 1 s after its delay it writes 1
//   to its "processItem" (the calibrator mode off) and presses Next (also
//   when the device refused the write: a calibrator it does not hold off is
//   named on the method's end page, "Trim_calibrator_not_off_label"), which
//   empties the abort list and goes to "ReturnToAutoMode" when the block was
//   found in a mode it goes back to (any but Out of Service), else to its
//   "nextPage" ("MethodCancelPage", the method's end page, which the return
//   reaches too).
// - CalibrationReturnToNormal (8251): the closing step; Next empties the abort
//   list and goes to "MethodCompletePage".
//
// Home thread: the frame's user-interface thread; the wizard owns the pages.
#pragma once

#include <string>

#include "device/pages/CVarnPDtmMethodPage.h"

namespace DtmLib {
class EnumerationDefinition;
}

namespace dtmvarn {

class TemperatureStable : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(TemperatureStable)

 public:
  static constexpr UINT kTemplateId = 8251;
  static constexpr int kMessageLabel = 2028;
  static constexpr UINT kRefreshMilliseconds = 5000;

  TemperatureStable() : CVarnPDtmMethodPage(kTemplateId) {}
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  void OnTimer(UINT_PTR timerId) override;
  int HandleOKBtnClick() override;
  void setLable();

  DtmLib::ItemValueResult _lastRead;
  std::wstring _itemName;
  std::wstring _labelText;
  std::wstring _unitsCode;
  DtmLib::EnumerationDefinition* _unitsEnumeration = nullptr;
  std::wstring _unitsKey;
  std::wstring _unitsText;
  int _sensorNumber = 1;

 protected:
  // The upper page: the upper entry page follows.
  virtual bool IsUpper() const { return false; }
  void TakeSensorAndUnits();
  bool _haveValue = false;
};

class TemperatureStableUpper : public TemperatureStable {
  DECLARE_DYNCREATE(TemperatureStableUpper)

 protected:
  bool IsUpper() const override { return true; }
};

class ValueSuccessfullySaved : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(ValueSuccessfullySaved)

 public:
  static constexpr UINT kTemplateId = 8251;
  static constexpr int kMessageLabel = 2028;

  ValueSuccessfullySaved() : CVarnPDtmMethodPage(kTemplateId) {}
  BOOL OnSetActive() override;
  int HandleOKBtnClick() override;
};

class TrimNotDone : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(TrimNotDone)

 public:
  static constexpr UINT kTemplateId = 8251;
  static constexpr int kMessageLabel = 2028;

  TrimNotDone() : CVarnPDtmMethodPage(kTemplateId) {}
  BOOL OnSetActive() override;
  int HandleOKBtnClick() override;

 private:
  std::wstring _factoryMessage;  // the configured message, taken at the first activation
  bool _factoryMessageTaken = false;
};

class AbortSensorTrim : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(AbortSensorTrim)

 public:
  static constexpr UINT kTemplateId = 8251;
  static constexpr int kMessageLabel = 2028;
  static constexpr UINT kTickMilliseconds = 200;
  static constexpr int kTicksBeforeWrite = 5;

  AbortSensorTrim() : CVarnPDtmMethodPage(kTemplateId) {}
  BOOL OnSetActive() override;
  void OnTimer(UINT_PTR timerId) override;
  int HandleOKBtnClick() override;

  int _tickCount = 0;
};

class CalibrationReturnToNormal : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(CalibrationReturnToNormal)

 public:
  static constexpr UINT kTemplateId = 8251;
  static constexpr int kMessageLabel = 2028;

  CalibrationReturnToNormal() : CVarnPDtmMethodPage(kTemplateId) {}
  BOOL OnSetActive() override;
  int HandleOKBtnClick() override;
  void ProcessReadResponse(DtmLib::ItemValueResultCollection&) override {}
};

}  // namespace dtmvarn
