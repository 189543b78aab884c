// Licences: the device's option bits, read-only.
// Everything it shows is bound by its template (the page framework reads,
// refreshes and writes); the screen itself only draws its group boxes.
//
// Home thread: the frame's user-interface thread; the sheet owns the page.
#pragma once

#include "CoreLib/DtmLib/Gui/DtmGroupBox.h"
#include "device/pages/CVarnDtmPropertyPage.h"

namespace dtmvarn {

class Licences : public CVarnDtmPropertyPage {
  DECLARE_DYNCREATE(Licences)

 public:
  static constexpr UINT kTemplateId = 8029;

  // The group boxes of the template, by control id.
  static constexpr int kFeaturesBoxId = 2112;

  Licences() : CVarnDtmPropertyPage(kTemplateId) {}

  BOOL OnInitDialog() override;

 protected:
  void DoDataExchange(CDataExchange* dx) override;

 public:
  DtmGroupBox _FeaturesBox;  // "Features"
};

}  // namespace dtmvarn
