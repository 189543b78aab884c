// TheDisplayAlreadyConfigured (9675): 3140 overwrite (its next page), 3137
// disable (0 to the entry's single-bit item, so only its bit clears; then
// "ConfigurationSuccessfullyRemoved"), 3138 exit (the abort page with
// "Exiting_without_configuring_the_display_label", the user's own end with the
// display as found: no stop, EndWithDeviceAsFound).
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include "device/pages/CVarnPDtmMethodPage.h"

namespace dtmvarn {

class TheDisplayAlreadyConfigured : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(TheDisplayAlreadyConfigured)

 public:
  static constexpr UINT kTemplateId = 9675;
  static constexpr int kOverwriteRadio = 3140;
  static constexpr int kDisableRadio = 3137;
  static constexpr int kExitRadio = 3138;
  static constexpr int kMessageLabel = 3139;

  TheDisplayAlreadyConfigured() : CVarnPDtmMethodPage(kTemplateId) {}
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  int HandleOKBtnClick() override;
};

}  // namespace dtmvarn
