// The device's generic pages that change a block's mode.
//
// GoOOSMethodPage (template 8160, message label 3072): Next takes the block
// whose target-mode item the page's "processItem" names out of service. It
// first registers the return to Auto ("ReturnToAutoMode", kept before a
// registered "ReturnToNormalCal") as an abort method, writes 128 to the
// target mode and reads that block's actual mode up to 60 times in a row:
// reached, the page makes the framework's decision (its "nextPage"); never
// reached, "AbortMessage" shows "Device_is_not_in_Out_of_Service_mode_label".
// A failed write is only logged: the reads tell whether the block went.
//
// ReturnToAutoMode (template 8273, label 8007 with its own key, Next created
// disabled): an abort method and a closing step. The first time it is shown
// it writes 8 (Auto) to its "processItem"; a failed write goes to the abort
// page with "Aborting_due_to_last_error_Label" (right after the page was
// shown). Shown, both buttons are
// disabled; when its delay has passed it presses Next itself (in Next mode),
// and Next empties the abort list and makes the framework's decision.
//
// AbortSend (template 9576, radios 3023 Auto and 3024 Out of Service, label
// 8083): the abort method that asks the user in which mode to leave the
// sensor transducer block. Next writes the chosen mode, waits 2500 ms, reads
// the actual mode up to 5 times and, when it was not reached, waits 2500 ms
// more; the outcome is shown on "AbortSendMessage", after the abort list was
// emptied. The waits block the thread (platform clock).
//
// Home thread: the frame's user-interface thread; the wizard owns the pages.
#pragma once

#include "device/pages/CVarnPDtmMethodPage.h"

namespace dtmvarn {

class GoOOSMethodPage : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(GoOOSMethodPage)

 public:
  static constexpr UINT kTemplateId = 8160;
  static constexpr int kMessageLabel = 3072;
  // Reads of the actual mode before the page gives up.
  static constexpr int kModeReads = 60;

  GoOOSMethodPage() : CVarnPDtmMethodPage(kTemplateId) {}
  BOOL OnSetActive() override;
  int HandleOKBtnClick() override;
};

class ReturnToAutoMode : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(ReturnToAutoMode)

 public:
  static constexpr UINT kTemplateId = 8273;

  // Posted to itself when the write of Auto failed: the abort page is shown
  // once the page's own activation is over (a page cannot be left while the
  // wizard is still making it the active one).
  static constexpr UINT kShowWriteFailureMessage = WM_USER + 311;

  ReturnToAutoMode() : CVarnPDtmMethodPage(kTemplateId) {}
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  void OnTimer(UINT_PTR timerId) override;
  int HandleOKBtnClick() override;

  DECLARE_MESSAGE_MAP()

 protected:
  LRESULT OnShowWriteFailure(WPARAM, LPARAM);
};

class AbortSend : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(AbortSend)

 public:
  static constexpr UINT kTemplateId = 9576;
  static constexpr int kAutoRadio = 3023;
  static constexpr int kOutOfServiceRadio = 3024;
  // Clock time the page waits for the block, before and after its reads.
  static constexpr DWORD kSettleMilliseconds = 2500;
  static constexpr int kModeReads = 5;

  AbortSend() : CVarnPDtmMethodPage(kTemplateId) {}
  BOOL OnInitDialog() override;
  int HandleOKBtnClick() override;
};

}  // namespace dtmvarn
