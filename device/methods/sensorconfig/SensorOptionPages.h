// The option and units pages of ConfigureSensorWizard, after the sensor's
// type and connection are written.
//
// - AdvancedSensorOption (9572): 3020 sets the options, 3021 finishes.
//   The options start with the damping: its minimum is 0.5 when a sensor is
//   not used (0xFFFE), else 0.7 with "tb1_asic_rejection" 1, else 0.9.
// - EnterValForSnsrDamping (9573): the damping, 0 or minimum..32 seconds,
//   written to the configured sensors; any other value is refused through
//   "ShowMessageActivatePage", which leads back. The entry starts from the
//   damping the device holds (read on the option choice), on every visit.
// - SelectTransientFilter (9575): written; a resistance sensor on a 2-wire
//   connection goes on to its 2-wire offset.
// - Enter2WireOffsetValOne/Two (9580/9581): the offset in ohms (sensor 1's
//   page writes both sensors when both are configured the same).
// - SetUnitsForSensors (9582): Yes searches the AI block fed by the sensor,
//   No ends the round.
// - SelectNewUnitsForSensorOne..Four (9608): the units of AI block 1..4 (the
//   page's "processItem"), written before the block goes back to Auto.
//
// Home thread: the frame's user-interface thread; the wizard owns the pages.
#pragma once

#include "device/pages/CVarnPDtmMethodPage.h"

namespace dtmvarn {

class AdvancedSensorOption : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(AdvancedSensorOption)

 public:
  static constexpr UINT kTemplateId = 9572;
  static constexpr int kOptionsRadio = 3020;
  static constexpr int kFinishRadio = 3021;
  AdvancedSensorOption() : CVarnPDtmMethodPage(kTemplateId) {}
  BOOL OnInitDialog() override;
  int HandleOKBtnClick() override;
};

class EnterValForSnsrDamping : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(EnterValForSnsrDamping)

 public:
  static constexpr UINT kTemplateId = 9573;
  static constexpr int kEntryBox = 3161;
  static constexpr int kMessageLabel = 2111;
  static constexpr float kMaximum = 32.0f;
  EnterValForSnsrDamping() : CVarnPDtmMethodPage(kTemplateId) {}
  BOOL OnSetActive() override;
  void ProcessReadResponse(DtmLib::ItemValueResultCollection& results) override;
  DtmLib::StatusCode WriteHotItems(DtmLib::ItemResultCollection&) override { return 0; }
  int HandleOKBtnClick() override;
};

class SelectTransientFilter : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(SelectTransientFilter)

 public:
  static constexpr UINT kTemplateId = 9575;
  static constexpr int kFilterBox = 3162;
  SelectTransientFilter() : CVarnPDtmMethodPage(kTemplateId) {}
  DtmLib::StatusCode WriteHotItems(DtmLib::ItemResultCollection&) override { return 0; }
  int HandleOKBtnClick() override;
};

class TwoWireOffsetPage : public CVarnPDtmMethodPage {
 public:
  TwoWireOffsetPage(UINT templateId, int box, const wchar_t* item, bool first)
      : CVarnPDtmMethodPage(templateId), _Box(box), _Item(item), _First(first) {}
  void ProcessReadResponse(DtmLib::ItemValueResultCollection& results) override;
  DtmLib::StatusCode WriteHotItems(DtmLib::ItemResultCollection&) override { return 0; }
  int HandleOKBtnClick() override;

 private:
  int _Box;
  const wchar_t* _Item;
  bool _First;
};

class Enter2WireOffsetValOne : public TwoWireOffsetPage {
  DECLARE_DYNCREATE(Enter2WireOffsetValOne)

 public:
  static constexpr UINT kTemplateId = 9580;
  Enter2WireOffsetValOne() : TwoWireOffsetPage(kTemplateId, 3148, L"tb1_user_2w_offset1", true) {}
};

class Enter2WireOffsetValTwo : public TwoWireOffsetPage {
  DECLARE_DYNCREATE(Enter2WireOffsetValTwo)

 public:
  static constexpr UINT kTemplateId = 9581;
  Enter2WireOffsetValTwo() : TwoWireOffsetPage(kTemplateId, 3149, L"tb1_user_2w_offset2", false) {}
};

class SetUnitsForSensors : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(SetUnitsForSensors)

 public:
  static constexpr UINT kTemplateId = 9582;
  static constexpr int kYesRadio = 3000;
  static constexpr int kNoRadio = 3001;
  static constexpr int kMessageLabel = 2028;
  SetUnitsForSensors() : CVarnPDtmMethodPage(kTemplateId) {}
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  int HandleOKBtnClick() override;
};

class NewUnitsPage : public CVarnPDtmMethodPage {
 public:
  static constexpr UINT kTemplateId = 9608;
  static constexpr int kUnitsBox = 4174;
  static constexpr int kMessageLabel = 4173;
  NewUnitsPage() : CVarnPDtmMethodPage(kTemplateId) {}
  BOOL OnInitDialog() override;
  void ProcessReadResponse(DtmLib::ItemValueResultCollection& results) override;
  DtmLib::StatusCode WriteHotItems(DtmLib::ItemResultCollection&) override { return 0; }
  int HandleOKBtnClick() override;
};

class SelectNewUnitsForSensorOne : public NewUnitsPage {
  DECLARE_DYNCREATE(SelectNewUnitsForSensorOne)
};
class SelectNewUnitsForSensorTwo : public NewUnitsPage {
  DECLARE_DYNCREATE(SelectNewUnitsForSensorTwo)
};
class SelectNewUnitsForSensorThree : public NewUnitsPage {
  DECLARE_DYNCREATE(SelectNewUnitsForSensorThree)
};
class SelectNewUnitsForSensorFour : public NewUnitsPage {
  DECLARE_DYNCREATE(SelectNewUnitsForSensorFour)
};

// The least damping the transmitter takes for the sensor types and the
// rejection setting read from the device.
float MinimumDamping(LONG type1, LONG type2, LONG asicRejection);

}  // namespace dtmvarn
