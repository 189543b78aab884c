// The sensor type and connection pages of ConfigureSensorWizard.
//
// - SelectSensorTypeOne / SelectSensorTypeTwo (9554 / 9555): the type of the
//   sensor from its enumeration; Next stores it and hands it to the wizard
//   (HandleSensorTypeChange), which writes it.
// - SelectSensorConnectionOne / SelectSensorConnectionTwo (9556 / 9557): the
//   connection. A choice the transmitter cannot take - NONE (250), or 4-wire
//   while both sensors are configured the same - is refused before anything
//   is written: "ShowMessageActivatePage" tells why and leads back here.
//   Any other choice is written, read back and the wizard goes on
//   (ActivateCoefficientsOrWrite). A sensor that is no resistance starts at
//   2-wire when the device still holds 3 or 4 wires from its previous type.
// - SensorTypeSetToPage, SensorConnectionSetToPage, ErrorBothSnsrsNotUsed,
//   SensorOne4Wire, ChangeSnsrTypeToMillVolt (8251): messages; their Next
//   continues the flow (SensorOne4Wire sets sensor 2 to "not used",
//   ChangeSnsrTypeToMillVolt sets connection 2).
//
// The entry pages write nothing as edited values: Next writes only what
// the step itself writes.
//
// Home thread: the frame's user-interface thread; the wizard owns the pages.
#pragma once

#include "device/pages/CVarnPDtmMethodPage.h"

namespace dtmvarn {

// A type page: the combo box `box` bound by its template to `item`.
class SensorTypePage : public CVarnPDtmMethodPage {
 public:
  SensorTypePage(UINT templateId, int box, const wchar_t* item)
      : CVarnPDtmMethodPage(templateId), _Box(box), _Item(item) {}
  void ProcessReadResponse(DtmLib::ItemValueResultCollection& results) override;
  DtmLib::StatusCode WriteHotItems(DtmLib::ItemResultCollection&) override { return 0; }
  // The type chosen is not written as the page's edited value: the wizard
  // writes it with the connection its list offers, as one change that the
  // DTM checks, so the page checks no change of the type alone.
  BOOL ValidateAllDataControls() override;
  int HandleOKBtnClick() override;

 private:
  int _Box;
  const wchar_t* _Item;
};

class SelectSensorTypeOne : public SensorTypePage {
  DECLARE_DYNCREATE(SelectSensorTypeOne)

 public:
  static constexpr UINT kTemplateId = 9554;
  static constexpr int kTypeBox = 3142;
  SelectSensorTypeOne() : SensorTypePage(kTemplateId, kTypeBox, L"tb1_sensor_type_1") {}
};

class SelectSensorTypeTwo : public SensorTypePage {
  DECLARE_DYNCREATE(SelectSensorTypeTwo)

 public:
  static constexpr UINT kTemplateId = 9555;
  static constexpr int kTypeBox = 3141;
  SelectSensorTypeTwo() : SensorTypePage(kTemplateId, kTypeBox, L"tb1_sensor_type_2") {}
};

// A connection page: the combo box `box` bound by its template to `item`.
class SensorConnectionPage : public CVarnPDtmMethodPage {
 public:
  SensorConnectionPage(UINT templateId, int box, const wchar_t* item, const wchar_t* instance)
      : CVarnPDtmMethodPage(templateId), _Box(box), _Item(item), _Instance(instance) {}
  void ProcessReadResponse(DtmLib::ItemValueResultCollection& results) override;
  DtmLib::StatusCode WriteHotItems(DtmLib::ItemResultCollection&) override { return 0; }
  int HandleOKBtnClick() override;

 private:
  int _Box;
  const wchar_t* _Item;
  const wchar_t* _Instance;
};

class SelectSensorConnectionOne : public SensorConnectionPage {
  DECLARE_DYNCREATE(SelectSensorConnectionOne)

 public:
  static constexpr UINT kTemplateId = 9556;
  static constexpr int kConnectionBox = 3146;
  SelectSensorConnectionOne()
      : SensorConnectionPage(kTemplateId, kConnectionBox, L"tb1_sensor_connection_1", L"SelectSensorConnectionOne") {}
};

class SelectSensorConnectionTwo : public SensorConnectionPage {
  DECLARE_DYNCREATE(SelectSensorConnectionTwo)

 public:
  static constexpr UINT kTemplateId = 9557;
  static constexpr int kConnectionBox = 3147;
  SelectSensorConnectionTwo()
      : SensorConnectionPage(kTemplateId, kConnectionBox, L"tb1_sensor_connection_2", L"SelectSensorConnectionTwo") {}
};

// A message page on 8251 whose message is shown in label 2028.
class SensorMessagePage : public CVarnPDtmMethodPage {
 public:
  static constexpr UINT kTemplateId = 8251;
  static constexpr int kMessageLabel = 2028;
  SensorMessagePage() : CVarnPDtmMethodPage(kTemplateId) {}
  BOOL OnSetActive() override;
};

class SensorTypeSetToPage : public SensorMessagePage {
  DECLARE_DYNCREATE(SensorTypeSetToPage)

 public:
  int HandleOKBtnClick() override;
};

class SensorConnectionSetToPage : public SensorMessagePage {
  DECLARE_DYNCREATE(SensorConnectionSetToPage)

 public:
  int HandleOKBtnClick() override;
};

class ErrorBothSnsrsNotUsed : public SensorMessagePage {
  DECLARE_DYNCREATE(ErrorBothSnsrsNotUsed)

 public:
  int HandleOKBtnClick() override;
};

class SensorOne4Wire : public SensorMessagePage {
  DECLARE_DYNCREATE(SensorOne4Wire)

 public:
  int HandleOKBtnClick() override;
};

class ChangeSnsrTypeToMillVolt : public SensorMessagePage {
  DECLARE_DYNCREATE(ChangeSnsrTypeToMillVolt)

 public:
  int HandleOKBtnClick() override;
};

}  // namespace dtmvarn
