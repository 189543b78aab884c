// GuidedSetupDiagnostic2: the guided set-up of a device with the diagnostic options: the methods of the first one
// and the thermocouple and min/max methods.
// Everything it shows is bound by its template (the page framework reads,
// refreshes and writes); the screen itself only draws its group boxes.
//
// Home thread: the frame's user-interface thread; the sheet owns the page.
#pragma once

#include "CoreLib/DtmLib/Gui/DtmGroupBox.h"
#include "device/pages/CVarnDtmPropertyPage.h"

namespace dtmvarn {

class GuidedSetupDiagnostic2 : public CVarnDtmPropertyPage {
  DECLARE_DYNCREATE(GuidedSetupDiagnostic2)

 public:
  static constexpr UINT kTemplateId = 9659;

  // The group boxes of the template, by control id.
  static constexpr int kInitialSetupBoxId = 7092;
  static constexpr int kDiagnosticsBoxId = 7093;
  static constexpr int kDisplayBoxId = 7094;
  static constexpr int kStatisticalProcessMonitoringBoxId = 7095;

  GuidedSetupDiagnostic2() : CVarnDtmPropertyPage(kTemplateId) {}

  BOOL OnInitDialog() override;

 protected:
  void DoDataExchange(CDataExchange* dx) override;

 public:
  DtmGroupBox _InitialSetupBox;  // "Initial Setup"
  DtmGroupBox _DiagnosticsBox;  // "Diagnostics"
  DtmGroupBox _DisplayBox;  // "Display"
  DtmGroupBox _StatisticalProcessMonitoringBox;  // "Statistical Process Monitoring"
};

}  // namespace dtmvarn
