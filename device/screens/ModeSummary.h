// ModeSummary: the mode status of every block, with the methods that put all blocks out of service and back.
// Everything it shows is bound by its template (the page framework reads,
// refreshes and writes); the screen itself only draws its group boxes.
//
// Home thread: the frame's user-interface thread; the sheet owns the page.
#pragma once

#include "CoreLib/DtmLib/Gui/DtmGroupBox.h"
#include "device/pages/CVarnDtmPropertyPage.h"

namespace dtmvarn {

class ModeSummary : public CVarnDtmPropertyPage {
  DECLARE_DYNCREATE(ModeSummary)

 public:
  static constexpr UINT kTemplateId = 9671;

  // The group boxes of the template, by control id.
  static constexpr int kTransducerBlocksBoxId = 7146;
  static constexpr int kSensorBoxId = 7147;
  static constexpr int kDisplayBoxId = 7148;
  static constexpr int kAdvancedDiagnosticBoxId = 7149;
  static constexpr int kResourceBlockBoxId = 7150;

  ModeSummary() : CVarnDtmPropertyPage(kTemplateId) {}

  BOOL OnInitDialog() override;

 protected:
  void DoDataExchange(CDataExchange* dx) override;

 public:
  DtmGroupBox _TransducerBlocksBox;  // "Transducer Blocks"
  DtmGroupBox _SensorBox;  // "Sensor"
  DtmGroupBox _DisplayBox;  // "Display"
  DtmGroupBox _AdvancedDiagnosticBox;  // "Advanced Diagnostic"
  DtmGroupBox _ResourceBlockBox;  // "Resource Block"
};

}  // namespace dtmvarn
