// ConfigureMinMaxTracking: the first page of the tracking set-up (template
// 8251, its message in label 2028). Next reads the block mode its
// processItem names and keeps it as the wizard variable "OrigianlMode"
// (VT_INT). A block Out of Service (128) goes straight to
// "ConfigureMinMaxTrackingValue"; a block in any other mode first to
// "GoOOSMethodPage", which takes it out of service. A failed read shows the
// status's description on the abort page; a page without a processItem is
// logged and goes on to its configured next page.
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include "device/pages/CVarnPDtmMethodPage.h"

namespace dtmvarn {

class ConfigureMinMaxTracking : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(ConfigureMinMaxTracking)

 public:
  static constexpr UINT kTemplateId = 8251;
  static constexpr int kMessageLabel = 2028;

  ConfigureMinMaxTracking() : CVarnPDtmMethodPage(kTemplateId) {}
  BOOL OnSetActive() override;
  int HandleOKBtnClick() override;
};

}  // namespace dtmvarn
