// SendReset: the page shown once the reset was sent (template 8239: label 8082
// shows the page's message; Next is created disabled and set from the page's
// settings when it is shown). Next runs the wizard's abort methods - with
// "ReturnToNormalCal" registered that shows it - and then shows
// "ReturnToNormalCal" itself, also when nothing was registered.
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include "device/pages/CVarnPDtmMethodPage.h"

namespace dtmvarn {

class SendReset : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(SendReset)

 public:
  static constexpr UINT kTemplateId = 8239;
  static constexpr int kMessageLabel = 8082;

  SendReset() : CVarnPDtmMethodPage(kTemplateId) {}
  BOOL OnSetActive() override;
  int HandleOKBtnClick() override;
};

}  // namespace dtmvarn
