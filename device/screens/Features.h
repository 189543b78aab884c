// Features: the hot backup settings and the value it keeps.
// Everything it shows is bound by its template (the page framework reads,
// refreshes and writes); the screen itself only draws its group boxes.
//
// Home thread: the frame's user-interface thread; the sheet owns the page.
#pragma once

#include "CoreLib/DtmLib/Gui/DtmGroupBox.h"
#include "device/pages/CVarnDtmPropertyPage.h"

namespace dtmvarn {

class Features : public CVarnDtmPropertyPage {
  DECLARE_DYNCREATE(Features)

 public:
  static constexpr UINT kTemplateId = 9647;

  // The group boxes of the template, by control id.
  static constexpr int kHotBackupBoxId = 7047;
  static constexpr int kMeasurementBoxId = 7053;

  Features() : CVarnDtmPropertyPage(kTemplateId) {}

  BOOL OnInitDialog() override;

 protected:
  void DoDataExchange(CDataExchange* dx) override;

 public:
  DtmGroupBox _HotBackupBox;  // "Hot Backup"
  DtmGroupBox _MeasurementBox;  // "Measurement"
};

}  // namespace dtmvarn
