// The pages that carry out one trim point of the sensor trim method, lower
// and upper as twins (the upper class derives from the lower one and differs
// only where IsUpper says so):
// - BeginningLoweTrim / BeginningUpperTrim (8251): after the page's delay
//   Next presses itself: the calibration method becomes user trim (104), the
//   abort list becomes TrimNotDoneSensorN, "ReturnToAutoMode" (when the block
//   was not out of service at the start) and "ReturnToNormal", and the
//   connect prompt with the sensor's range goes to the connect page.
// - ConnectLowerReferenceInput / ConnectUpperReferenceInput (8251): Next reads
//   the live value and shows it on the temperature-stable page.
// - LowTrimReferenceInputValue / HighTrimReferenceInputValue (9752): the
//   reference value (text box 2109, never written by the framework); a value
//   beyond the range goes to "ExceedCalLimit" when the calibration units are
//   the range's, else the device decides; the value is written as the
//   calibration point (the device trims) and the progress page follows; a
//   point the device refuses goes to the refused-point page.
// - ExceedsLowerCalibrationLimits / ExceedsLowerCalibrationLimitsUpper (8251):
//   Next composes the entry prompt again and returns to the entry.
// - PerformingLowerTrim / PerformingUpperTrim (8251): progress 10 to 100 %
//   every 2 s after the page's delay, then Next by itself: the sensor's
//   detailed status decides between the completion page and the abort page.
// - LowerTrimCompleted (8251, instances "LowerTrimCompleted" and
//   "UpperTrimCompleted"): after its delay shows the trimmed point's result
//   (listed sensor types) or goes on at once.
//
// Home thread: the frame's user-interface thread; the wizard owns the pages.
#pragma once

#include <string>

#include "device/pages/CVarnPDtmMethodPage.h"

namespace dtmvarn {

class BeginningLoweTrim : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(BeginningLoweTrim)

 public:
  static constexpr UINT kTemplateId = 8251;
  static constexpr int kMessageLabel = 2028;

  BeginningLoweTrim() : CVarnPDtmMethodPage(kTemplateId) {}
  BOOL OnSetActive() override;
  void OnTimer(UINT_PTR timerId) override;
  int HandleOKBtnClick() override;

 protected:
  virtual bool IsUpper() const { return false; }
};

class BeginningUpperTrim : public BeginningLoweTrim {
  DECLARE_DYNCREATE(BeginningUpperTrim)

 protected:
  bool IsUpper() const override { return true; }
};

class ConnectLowerReferenceInput : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(ConnectLowerReferenceInput)

 public:
  static constexpr UINT kTemplateId = 8251;
  static constexpr int kMessageLabel = 2028;

  ConnectLowerReferenceInput() : CVarnPDtmMethodPage(kTemplateId) {}
  BOOL OnSetActive() override;
  int HandleOKBtnClick() override;

 protected:
  virtual bool IsUpper() const { return false; }
};

class ConnectUpperReferenceInput : public ConnectLowerReferenceInput {
  DECLARE_DYNCREATE(ConnectUpperReferenceInput)

 protected:
  bool IsUpper() const override { return true; }
};

class LowTrimReferenceInputValue : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(LowTrimReferenceInputValue)

 public:
  static constexpr UINT kTemplateId = 9752;
  static constexpr int kMessageLabel = 2111;
  static constexpr int kEntryBox = 2109;

  LowTrimReferenceInputValue() : CVarnPDtmMethodPage(kTemplateId) {}
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  void OnBtnOk() override;
  int HandleOKBtnClick() override;
  void ProcessReadResponse(DtmLib::ItemValueResultCollection& results) override;

  int _sensorNumber = 1;

 protected:
  virtual bool IsUpper() const { return false; }
};

class HighTrimReferenceInputValue : public LowTrimReferenceInputValue {
  DECLARE_DYNCREATE(HighTrimReferenceInputValue)

 protected:
  bool IsUpper() const override { return true; }
};

class ExceedsLowerCalibrationLimits : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(ExceedsLowerCalibrationLimits)

 public:
  static constexpr UINT kTemplateId = 8251;
  static constexpr int kMessageLabel = 2028;

  ExceedsLowerCalibrationLimits() : CVarnPDtmMethodPage(kTemplateId) {}
  BOOL OnSetActive() override;
  int HandleOKBtnClick() override;

 protected:
  virtual bool IsUpper() const { return false; }
};

class ExceedsLowerCalibrationLimitsUpper : public ExceedsLowerCalibrationLimits {
  DECLARE_DYNCREATE(ExceedsLowerCalibrationLimitsUpper)

 protected:
  bool IsUpper() const override { return true; }
};

class PerformingLowerTrim : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(PerformingLowerTrim)

 public:
  static constexpr UINT kTemplateId = 8251;
  static constexpr int kMessageLabel = 2028;
  static constexpr UINT kTickMilliseconds = 2000;
  static constexpr int kTicks = 10;

  PerformingLowerTrim() : CVarnPDtmMethodPage(kTemplateId) {}
  BOOL OnSetActive() override;
  void OnTimer(UINT_PTR timerId) override;
  int HandleOKBtnClick() override;
  void ShowProgress();

  int _tickCount = 0;
  int _percent = 0;

 protected:
  virtual bool IsUpper() const { return false; }
};

class PerformingUpperTrim : public PerformingLowerTrim {
  DECLARE_DYNCREATE(PerformingUpperTrim)

 protected:
  bool IsUpper() const override { return true; }
};

class LowerTrimCompleted : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(LowerTrimCompleted)

 public:
  static constexpr UINT kTemplateId = 8251;
  static constexpr int kMessageLabel = 2028;

  LowerTrimCompleted() : CVarnPDtmMethodPage(kTemplateId) {}
  BOOL OnSetActive() override;
  void OnTimer(UINT_PTR timerId) override;
  int HandleOKBtnClick() override;
  // Shows the measured value of `item` beside the reference of the wizard
  // variable `reference`, or moves on at once for a sensor type without it.
  void ShowTrimResult(const std::wstring& item, const std::wstring& reference);
};

}  // namespace dtmvarn
