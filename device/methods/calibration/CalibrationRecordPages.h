// The pages that record a calibration of the chosen sensor after a trim: the
// date ("EnterCalibratationDate", template 9634), the person
// ("EnterCalibratationPerson", 9599) and the location
// ("EnterCalibratationLocation", 9599). Each binds its text box 2109 to the
// current sensor's item (again when the page serves the other sensor later in
// the run) and shows its message in label 2111.
//
// The date must read month/day/year hour:minute:second (the check of the
// resource block screen's test dates); an invalid date keeps the user on the
// page with a warning and nothing is written. The framework never writes the
// date itself. The location page returns to "SelectSensorTrim" after its write.
//
// Home thread: the frame's user-interface thread; the wizard owns the pages.
#pragma once

#include <string>

#include "device/pages/CVarnPDtmMethodPage.h"
#include "platform/com/variant.h"

namespace dtmvarn {

// The common part of the three pages: the item of sensor 1 or of sensor 2.
class CalibrationRecordPage : public CVarnPDtmMethodPage {
 public:
  static constexpr UINT kEntryBox = 2109;
  static constexpr int kMessageLabel = 2111;

  using CVarnPDtmMethodPage::CVarnPDtmMethodPage;
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  void ProcessReadResponse(DtmLib::ItemValueResultCollection& results) override;

  // The page's item for the current sensor.
  std::wstring Item() const;

  int _sensorNumber = 1;

 protected:
  virtual const wchar_t* ItemPrefix() const = 0;
  // Writes the text box's value to the page's item: 1 written, 0 no value,
  // -1 the write failed (logged with `failureLog`, the abort page shown).
  int WriteEntry(const char* failureLog);
};

class EnterCalibratationDate : public CalibrationRecordPage {
  DECLARE_DYNCREATE(EnterCalibratationDate)

 public:
  static constexpr UINT kTemplateId = 9634;

  EnterCalibratationDate() : CalibrationRecordPage(kTemplateId) {}
  int HandleOKBtnClick() override;
  // The date is written by HandleOKBtnClick once it was checked, never by the framework.
  DtmLib::StatusCode WriteHotItems(DtmLib::ItemResultCollection& results) override;
  // Non-zero when the date was valid and written.
  int ValidateAndWriteDate(std::wstring itemName, com::Variant value);

 protected:
  const wchar_t* ItemPrefix() const override { return L"tb1_sensor_cal_date_"; }
};

class EnterCalibratationPerson : public CalibrationRecordPage {
  DECLARE_DYNCREATE(EnterCalibratationPerson)

 public:
  static constexpr UINT kTemplateId = 9599;

  EnterCalibratationPerson() : CalibrationRecordPage(kTemplateId) {}
  int HandleOKBtnClick() override;

 protected:
  const wchar_t* ItemPrefix() const override { return L"tb1_sensor_cal_who_vis_"; }
};

class EnterCalibratationLocation : public CalibrationRecordPage {
  DECLARE_DYNCREATE(EnterCalibratationLocation)

 public:
  static constexpr UINT kTemplateId = 9599;

  EnterCalibratationLocation() : CalibrationRecordPage(kTemplateId) {}
  int HandleOKBtnClick() override;

 protected:
  const wchar_t* ItemPrefix() const override { return L"tb1_sensor_cal_loc_vis_"; }
};

}  // namespace dtmvarn
