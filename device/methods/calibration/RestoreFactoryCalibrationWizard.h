// RestoreFactoryCalibrationWizard: puts a sensor's trim back to the factory
// calibration. The sensor transducer block is taken out of service unless it
// already is ("ModeInServiceMsg"); the user picks the sensor
// ("SensorChoice"); the factory trim (103) is written six times 200 ms apart
// while the progress shows ("RevertToFactoryTrim"); the person and the
// location of the restore are recorded; the block returns
// ("ReturnDeviceToAutoMode": to Auto, or to the mode it was found in) unless
// it was found Out of Service.
//
// Start: with the write lock on only "DtmMethodMessageWriteLock" is shown.
// Otherwise "AbortSendConfigSnsr" is the abort method, and "ReturnToAutoMode"
// once the block was taken out of service. A failed device step at the start
// (including the read of the block's target mode, which decides where the
// block is left) shows its status on "AbortOnError".
//
// Pages:
// - ModeInServiceMsg (8251): Next writes Out of Service and reads the actual
//   mode up to 61 times; a failed read stops at once on the abort page.
// - SensorChoice (9574): radios 2207 sensor 1, 2208 sensor 2.
// - RevertToFactoryTrim (8251): the progress of the restore; Next to its "nextPage".
// - EnterCalibratationPersonFactory, EnterCalLocFactory, EnterCalLoc (9599):
//   text box 2109 bound to the chosen sensor's person or location item; the
//   location pages end the method.
// What a Cancel leaves is noted for the page the method then ends on: the
// factory trim, once written, and the person, once recorded, stay. A block
// that does not go out of service stops the method ("DeviceOutOfServiceMsg",
// an abort page): it does not end as complete.
//
// Home thread: the frame's user-interface thread; the wizard owns the pages.
#pragma once

#include "CoreLib/DtmLib/Gui/DtmMethodWizard.h"
#include "device/methods/calibration/CalibrationRecordPages.h"
#include "device/pages/CVarnPDtmMethodPage.h"

namespace dtmvarn {

class RestoreFactoryCalibrationWizard : public DtmLib::DtmMethodWizard {
  DECLARE_DYNCREATE(RestoreFactoryCalibrationWizard)

 public:
  BOOL OnInitDialog() override;

 private:
  void Start();
};

class ModeInServiceMsg : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(ModeInServiceMsg)

 public:
  static constexpr UINT kTemplateId = 8251;
  static constexpr int kMessageLabel = 2028;
  // Reads of the actual mode before the last one that decides.
  static constexpr int kModeReads = 60;

  ModeInServiceMsg() : CVarnPDtmMethodPage(kTemplateId) {}
  BOOL OnSetActive() override;
  int HandleOKBtnClick() override;
};

class SensorChoice : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(SensorChoice)

 public:
  static constexpr UINT kTemplateId = 9574;
  static constexpr int kSensor1Radio = 2207;
  static constexpr int kSensor2Radio = 2208;

  SensorChoice() : CVarnPDtmMethodPage(kTemplateId) {}
  BOOL OnInitDialog() override;
  int HandleOKBtnClick() override;
};

class RevertToFactoryTrim : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(RevertToFactoryTrim)

 public:
  static constexpr UINT kTemplateId = 8251;
  static constexpr int kMessageLabel = 2028;
  static constexpr UINT kTickMilliseconds = 200;
  static constexpr int kTicks = 5;

  RevertToFactoryTrim() : CVarnPDtmMethodPage(kTemplateId) {}
  BOOL OnSetActive() override;
  void OnTimer(UINT_PTR timerId) override;

  int _tickCount = 0;
  int _sensorNumber = 1;
  int _percent = 20;

 private:
  void ShowPercent();
};

// The person and location pages of the restore: the message by sensor, the
// sensor taken when the page is first shown.
class FactoryRecordPage : public CVarnPDtmMethodPage {
 public:
  static constexpr int kEntryBox = 2109;
  static constexpr int kMessageLabel = 2111;

  using CVarnPDtmMethodPage::CVarnPDtmMethodPage;
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  void ProcessReadResponse(DtmLib::ItemValueResultCollection& results) override;

  int _sensorNumber = 1;

 protected:
  virtual const wchar_t* ItemPrefix() const = 0;
  virtual const wchar_t* MessageKey(int sensor) const = 0;
  // 1 written, 0 no value, -1 failed (logged with `failureLog`, abort page shown).
  int WriteEntry(const char* failureLog);
};

class EnterCalibratationPersonFactory : public FactoryRecordPage {
  DECLARE_DYNCREATE(EnterCalibratationPersonFactory)

 public:
  static constexpr UINT kTemplateId = 9599;

  EnterCalibratationPersonFactory() : FactoryRecordPage(kTemplateId) {}
  int HandleOKBtnClick() override;

 protected:
  const wchar_t* ItemPrefix() const override { return L"tb1_sensor_cal_who_vis_"; }
  const wchar_t* MessageKey(int sensor) const override {
    return sensor == 1 ? L"Enter_name_of_person_calibration" : L"enter_person_name_label";
  }
};

class EnterCalLocFactory : public FactoryRecordPage {
  DECLARE_DYNCREATE(EnterCalLocFactory)

 public:
  static constexpr UINT kTemplateId = 9599;

  EnterCalLocFactory() : FactoryRecordPage(kTemplateId) {}
  int HandleOKBtnClick() override;

 protected:
  const wchar_t* ItemPrefix() const override { return L"tb1_sensor_cal_loc_vis_"; }
  const wchar_t* MessageKey(int sensor) const override {
    return sensor == 1 ? L"Enter_physical_location" : L"physical_location_label";
  }
};

// The restore's location page set up as the trim method's location page.
class EnterCalLoc : public EnterCalibratationLocation {
  DECLARE_DYNCREATE(EnterCalLoc)

 public:
  int HandleOKBtnClick() override;
};

// The end of a restore after the location was written: the block returns to
// Auto when it was there at the start, else the method is complete.
void EndFactoryRestore(CVarnPDtmMethodPage& page);

}  // namespace dtmvarn
