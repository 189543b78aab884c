// ClassicView: the launchers of the four block screens, the mode summary and the master reset.
// Everything it shows is bound by its template (the page framework reads,
// refreshes and writes); the screen itself only draws its group boxes.
//
// Home thread: the frame's user-interface thread; the sheet owns the page.
#pragma once

#include "CoreLib/DtmLib/Gui/DtmGroupBox.h"
#include "device/pages/CVarnDtmPropertyPage.h"

namespace dtmvarn {

class ClassicView : public CVarnDtmPropertyPage {
  DECLARE_DYNCREATE(ClassicView)

 public:
  static constexpr UINT kTemplateId = 9655;

  // The group boxes of the template, by control id.
  static constexpr int kViewAllParametersBoxId = 7083;
  static constexpr int kModeSummaryBoxId = 7084;
  static constexpr int kProcessorRestartRestoreDefaultsBoxId = 2256;

  ClassicView() : CVarnDtmPropertyPage(kTemplateId) {}

  BOOL OnInitDialog() override;

 protected:
  void DoDataExchange(CDataExchange* dx) override;

 public:
  DtmGroupBox _ViewAllParametersBox;  // "View All Parameters"
  DtmGroupBox _ModeSummaryBox;  // "Mode Summary"
  DtmGroupBox _ProcessorRestartRestoreDefaultsBox;  // "Processor Restart / Restore Defaults"
};

}  // namespace dtmvarn
