// SendReset: the page shown once the reset was sent (template 8239: label 8082
// shows the page's message; Next is created disabled and set from the page's
// settings when it is shown). Next runs the wizard's abort methods and then
// shows "ReturnToNormalCal" itself, also when nothing was registered.
//
// The reset the user chose is in the device by the time this page is shown:
// there is nothing left to give up, so the page empties the abort list on
// activation. Cancel then leads to the page's configured cancel page
// ("ReturnToNormalCal", the same end as Next) instead of an abort path that
// would end on "the method was cancelled"; that page names the reset the
// device has had (NoteResetSent).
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
