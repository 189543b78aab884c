// PutOOSMode: the wait page that follows the write of Out of Service (128). Shown, it
// puts its message into label 2028 and disables Next; after its configured
// delay and then every 5000 ms it reads its processItem (the block's actual
// mode) until the value is 128, kModeWaitRetries times after the first poll at
// most (Cancel stays as configured). Then it presses Next itself, which shows
// its configured next page; a block that never followed goes there too, the
// method marked as not complete (the mode the block reports is noted for its
// last page, and the command that ran it fails). Only a read with a negative status fails: the abort page with
// "Abort_On_Builtin_Error_Label".
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include "device/pages/CVarnPDtmMethodPage.h"

namespace dtmvarn {

class PutOOSMode : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(PutOOSMode)

 public:
  PutOOSMode();
  BOOL OnSetActive() override;
  void OnTimer(UINT_PTR timerId) override;
  // Reads the block's mode once more for the end page and puts the target found back when the block has not
  // followed (NoteModeOnCancel), then the framework's Cancel.
  void OnBtnCancel() override;
  int HandleOKBtnClick() override;

 private:
  int _Polls = 0;  // polls after the first one in this showing
};

}  // namespace dtmvarn
