// VistaneAlertMap: the alert map bits that decide in which category an alert is reported.
// Everything it shows is bound by its template (the page framework reads,
// refreshes and writes); the screen itself only draws its group boxes.
//
// Home thread: the frame's user-interface thread; the sheet owns the page.
#pragma once

#include "CoreLib/DtmLib/Gui/DtmGroupBox.h"
#include "device/pages/CVarnDtmPropertyPage.h"

namespace dtmvarn {

class VistaneAlertMap : public CVarnDtmPropertyPage {
  DECLARE_DYNCREATE(VistaneAlertMap)

 public:
  static constexpr UINT kTemplateId = 9710;

  // The group boxes of the template, by control id.
  static constexpr int kFailedMapBoxId = 7135;
  static constexpr int kMaintenanceMapBoxId = 7136;
  static constexpr int kAdvisoryMapBoxId = 7137;

  VistaneAlertMap() : CVarnDtmPropertyPage(kTemplateId) {}

  BOOL OnInitDialog() override;

 protected:
  void DoDataExchange(CDataExchange* dx) override;

 public:
  DtmGroupBox _FailedMapBox;  // "Failed Map"
  DtmGroupBox _MaintenanceMapBox;  // "Maintenance Map"
  DtmGroupBox _AdvisoryMapBox;  // "Advisory Map"
};

}  // namespace dtmvarn
