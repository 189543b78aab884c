// Overview: the two-sensor overview: device and mode status, a gauge per sensor and the shortcuts.
// Everything it shows is bound by its template (the page framework reads,
// refreshes and writes); the screen itself only draws its group boxes.
//
// Home thread: the frame's user-interface thread; the sheet owns the page.
#pragma once

#include "CoreLib/DtmLib/Gui/DtmGroupBox.h"
#include "device/pages/CVarnDtmPropertyPage.h"

namespace dtmvarn {

class Overview : public CVarnDtmPropertyPage {
  DECLARE_DYNCREATE(Overview)

 public:
  static constexpr UINT kTemplateId = 9649;

  // The group boxes of the template, by control id.
  static constexpr int kStatusBoxId = 2103;
  static constexpr int kPrimaryPurposeVariablesBoxId = 2104;
  static constexpr int kShortcutsBoxId = 2105;

  Overview() : CVarnDtmPropertyPage(kTemplateId) {}

  BOOL OnInitDialog() override;

 protected:
  void DoDataExchange(CDataExchange* dx) override;

 public:
  DtmGroupBox _StatusBox;  // "Status"
  DtmGroupBox _PrimaryPurposeVariablesBox;  // "Primary Purpose Variables"
  DtmGroupBox _ShortcutsBox;  // "Shortcuts"
};

}  // namespace dtmvarn
