// Device: the noise rejection settings, the write lock and the sensor transducer block's status.
// Everything it shows is bound by its template (the page framework reads,
// refreshes and writes); the screen itself only draws its group boxes.
//
// Home thread: the frame's user-interface thread; the sheet owns the page.
#pragma once

#include "CoreLib/DtmLib/Gui/DtmGroupBox.h"
#include "device/pages/CVarnDtmPropertyPage.h"

namespace dtmvarn {

class Device : public CVarnDtmPropertyPage {
  DECLARE_DYNCREATE(Device)

 public:
  static constexpr UINT kTemplateId = 9654;

  // The group boxes of the template, by control id.
  static constexpr int kNoiseRejectionBoxId = 7085;
  static constexpr int kWriteProtectBoxId = 7086;

  Device() : CVarnDtmPropertyPage(kTemplateId) {}

  BOOL OnInitDialog() override;

 protected:
  void DoDataExchange(CDataExchange* dx) override;

 public:
  DtmGroupBox _NoiseRejectionBox;  // "Noise Rejection"
  DtmGroupBox _WriteProtectBox;  // "Write Protect"
};

}  // namespace dtmvarn
