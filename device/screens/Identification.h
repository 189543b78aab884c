// Identification: the device type and final assembly number beside the transmitter picture (bitmap 7003).
// Everything it shows is bound by its template (the page framework reads,
// refreshes and writes); the screen itself only draws its group boxes.
//
// Home thread: the frame's user-interface thread; the sheet owns the page.
#pragma once

#include "CoreLib/DtmLib/Gui/DtmGroupBox.h"
#include "device/pages/CVarnDtmPropertyPage.h"

namespace dtmvarn {

class Identification : public CVarnDtmPropertyPage {
  DECLARE_DYNCREATE(Identification)

 public:
  static constexpr UINT kTemplateId = 8023;

  // The group boxes of the template, by control id.
  static constexpr int kDeviceIdentificationBoxId = 2110;

  Identification() : CVarnDtmPropertyPage(kTemplateId) {}

  BOOL OnInitDialog() override;

 protected:
  void DoDataExchange(CDataExchange* dx) override;

 public:
  DtmGroupBox _DeviceIdentificationBox;  // "Device Identification"
};

}  // namespace dtmvarn
