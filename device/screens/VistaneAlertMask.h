// VistaneAlertMask: the alert priorities and suppression bits.
// Everything it shows is bound by its template (the page framework reads,
// refreshes and writes); the screen itself only draws its group boxes.
//
// Home thread: the frame's user-interface thread; the sheet owns the page.
#pragma once

#include "CoreLib/DtmLib/Gui/DtmGroupBox.h"
#include "device/pages/CVarnDtmPropertyPage.h"

namespace dtmvarn {

class VistaneAlertMask : public CVarnDtmPropertyPage {
  DECLARE_DYNCREATE(VistaneAlertMask)

 public:
  static constexpr UINT kTemplateId = 9674;

  // The group boxes of the template, by control id.
  static constexpr int kFailedSuppressionBoxId = 7135;
  static constexpr int kMaintenanceSuppressionBoxId = 7136;
  static constexpr int kAdvisorySuppressionBoxId = 7137;

  VistaneAlertMask() : CVarnDtmPropertyPage(kTemplateId) {}

  BOOL OnInitDialog() override;

 protected:
  void DoDataExchange(CDataExchange* dx) override;

 public:
  DtmGroupBox _FailedSuppressionBox;  // "Failed Suppression"
  DtmGroupBox _MaintenanceSuppressionBox;  // "Maintenance Suppression"
  DtmGroupBox _AdvisorySuppressionBox;  // "Advisory Suppression"
};

}  // namespace dtmvarn
