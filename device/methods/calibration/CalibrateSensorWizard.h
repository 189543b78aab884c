// CalibrateSensorWizard: the sensor trim method. The user trims the lower
// point, the upper point or both of sensor 1 or 2 against a reference input;
// the sensor transducer block is taken out of service first unless it
// already is ("ChangeToOutofServiceModeCalibrate"); the sensor
// ("SelectSensorTrim"), the units of the trim points
// ("SelectSensorTrimUnits"), the active-calibrator mode
// ("SelectActiveCalibratorMode") and the trim ("SelecWhichCalibrationPerform")
// are chosen; the trim pages (TrimPages.h) carry out each point and the
// calibration record pages (CalibrationRecordPages.h) record date, person and
// location when the user leaves after a trim.
//
// Start: with the write lock on only "DtmMethodMessage" is shown. Otherwise
// the sensor types are kept as wizard variables, the upper values of both
// sensors are written back (1 for a sensor that is not used) and the block's
// target mode is kept ("tb1_mode_blk_target", and "TransducerModeFound") so
// that Exit and Cancel return the block to the mode it was found in (Auto,
// or another mode by FoundModes.h) unless it was found Out of Service.
//
// The trim undo of a round (TrimNotDone) gives back, by the one put-back
// rule (FoundValues.h), the calibration method and the trim units the
// sensor had when the round wrote its units; the wizard holds them. A trim
// point taken leaves the factory calibration as the way back; a finished
// trim stays with its units; the round's end (Exit on the trim choice) puts
// back units no trim was made in and lets the rest go.
//
// Abort list: "ReturnToAutoMode" once the block was taken out of service;
// TrimNotDoneSensorN once the units of sensor N were written (the return to
// Auto then goes through "AbortSensorTrim"); the trim start pages rebuild it;
// Exit on the trim choice ends the round and leaves the list a fresh round
// starts from ("ReturnToAutoMode" when the block was taken out of service).
//
// Home thread: the frame's user-interface thread; the wizard owns the pages.
#pragma once

#include "CoreLib/DtmLib/Gui/DtmMethodWizard.h"
#include "device/methods/generic/FoundValues.h"
#include "device/methods/generic/ModePages.h"
#include "device/pages/CVarnPDtmMethodPage.h"

namespace dtmvarn {

class CalibrateSensorWizard : public DtmLib::DtmMethodWizard {
  DECLARE_DYNCREATE(CalibrateSensorWizard)

 public:
  BOOL OnInitDialog() override;

  // What the trim undo of the round under way gives back.
  FoundValues& Found() { return _Found; }

 private:
  void Start();

  FoundValues _Found;
};

class ChangeToOutofServiceModeCalibrate : public OutOfServiceWaitPage {
  DECLARE_DYNCREATE(ChangeToOutofServiceModeCalibrate)

 public:
  static constexpr UINT kTemplateId = 8251;
  static constexpr UINT_PTR kPollTimerId = 0x5CA1;

  ChangeToOutofServiceModeCalibrate() : OutOfServiceWaitPage(kTemplateId, kPollTimerId) {}
  BOOL OnSetActive() override;
  int HandleOKBtnClick() override;
};

class SelectSensorTrim : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(SelectSensorTrim)

 public:
  static constexpr UINT kTemplateId = 8196;
  static constexpr int kSensor1Radio = 2207;
  static constexpr int kSensor2Radio = 2208;
  static constexpr int kExitRadio = 2210;

  SelectSensorTrim() : CVarnPDtmMethodPage(kTemplateId) {}
  BOOL OnInitDialog() override;
  int HandleOKBtnClick() override;

  int _abortFlag = 0;
};

class SelectSensorTrimUnits : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(SelectSensorTrimUnits)

 public:
  static constexpr UINT kTemplateId = 9564;
  static constexpr int kUnitsCombo = 3014;

  SelectSensorTrimUnits() : CVarnPDtmMethodPage(kTemplateId) {}
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  void OnBtnOk() override;
  int HandleOKBtnClick() override;
  void ProcessReadResponse(DtmLib::ItemValueResultCollection& results) override;

  int _sensorNumber = 1;
};

class SelectActiveCalibratorMode : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(SelectActiveCalibratorMode)

 public:
  static constexpr UINT kTemplateId = 9571;
  static constexpr int kOnRadio = 3017;
  static constexpr int kOffRadio = 3018;

  SelectActiveCalibratorMode() : CVarnPDtmMethodPage(kTemplateId) {}
  BOOL OnInitDialog() override;
  // Preselects "Active Calibrator Off" while the other sensor is in use, where
  // the page refuses "On".
  BOOL OnSetActive() override;
  int HandleOKBtnClick() override;

  // The sensor type of `item`; false (after the abort) when the read failed.
  bool ReadSensorType(const std::wstring& item, LONG& type);
  // Writes the calibrator mode; false (after the abort) when the write failed.
  bool WriteCaliMode(LONG mode);
};

class SelecWhichCalibrationPerform : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(SelecWhichCalibrationPerform)

 public:
  static constexpr UINT kTemplateId = 9583;
  static constexpr int kLowerRadio = 3029;
  static constexpr int kUpperRadio = 3030;
  static constexpr int kBothRadio = 3031;
  static constexpr int kExitRadio = 3032;
  static constexpr int kPromptLabel = 3073;

  SelecWhichCalibrationPerform() : CVarnPDtmMethodPage(kTemplateId) {}
  BOOL OnInitDialog() override;
  // After a finished trim the prompt says it is saved and Exit is proposed;
  // otherwise the prompt is the page's own.
  BOOL OnSetActive() override;
  int HandleOKBtnClick() override;
  // Switches the active calibrator off again when it was on and drops the
  // trim undo of the sensor; 0 (after the abort) when the write failed.
  int CalChoice();
};

}  // namespace dtmvarn
