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
// shown; on the way out of a Cancel, the note of the block alone, and the
// page's Next at once), a good one is noted for the page a method that does
// not complete ends on ("Ending_Returned_To_Auto_label") - unless no page of the method
// got the block out of Auto (DtmMethodWizard::WroteOtherThan): a block the
// method never took out of Auto did not return to it, and the write of its
// target (through the wizard) is not counted as a mode the method gave it. For the sensor
// transducer block found in another mode ("TransducerModeFound", see
// FoundModes.h) it writes that mode instead, else Auto, and says so in its
// label ("Returning_Block_To_Found_Mode_label"); a block no page took out of
// that mode gets nothing written. Shown, both buttons are
// disabled; when its delay has passed it presses Next itself (in Next mode),
// and Next empties the abort list and makes the framework's decision.
//
// TransducerModeChoicePage (template 9576, radios 3023 Auto and 3024 Out of
// Service, label 8083; Auto checked when the page is created, Out of Service
// when the method noted the block as found Out of Service in
// "TransducerModeFound"): the abort
// methods that ask the user in which mode to leave the sensor transducer
// block. The choice is the way out itself: its Cancel is disabled, and a
// Cancel that reaches the page all the same (the dialog's Escape) takes the
// choice the page proposes, as Next does - a Cancel there would leave the
// block in the mode the middle of the method left it. For a block found in
// a mode other than Auto and Out of Service, which the first choice returns
// it to, that choice names the mode ("Return_Loop_To_Found_Mode_label"). Next writes the chosen mode to "tb1_mode_blk_target", waits for the
// block its own way, and shows the outcome ("Device_has_returned_to_..." when
// the mode was read back - "Device_stays_in_Auto_mode" for a block found in
// Auto ("TransducerModeFound") that no page of the method took out of it -,
// "Warning_Device_cannot_be_put_in_..." when not, the target mode then
// noted as not taken back in the method's outcome) on
// its message page, after the abort list was emptied; the outcome is also
// noted for the page the method ends on. The Auto choice for a block found
// in another mode leaves it in that mode instead (LeaveInFoundMode).
// A block whose target the device holds as found is left so by the choice
// that names the found mode: nothing is written, and the outcome says that it
// stays (LeaveUntouched).
//
// AbortSend: a refused write shows its status on the abort page; the page
// waits 2500 ms, reads the actual mode up to 5 times and, when it was not
// reached, waits 2500 ms more; the outcome goes to "AbortSendMessage". The
// waits block the thread (platform clock). (The sensor configuration's own
// variant is AbortSendConfigSnsr.)
//
// OutOfServiceWaitPage: the base of the pages whose Next writes the Out of
// Service target of a block and then reads its actual mode until the block
// follows: once right after the write (FollowOrWait), then every 200 ms on
// the page's poll timer, kMaxPolls times at most (each press of Next starts
// the count anew). Followed,
// the method goes on (OnFollowed: the page's next page); never followed, the
// page gives up (OnGaveUp: the block is noted as never taken out of its mode
// and the abort page says "Device_is_not_in_Out_of_Service_mode_label"); a
// failed read ends on the abort page. While the page waits, its Next stays
// greyed and its message says that it waits ("Block_Wait_OOS_label"): a
// second press would write the target again and start the wait anew. A press
// that comes in while the page waits does nothing. Shown again, the page
// offers Next as configured; a wait that ends on the page itself (a read that
// raised) gives Next back.
//
// Home thread: the frame's user-interface thread; the wizard owns the pages.
#pragma once

#include <string>

#include "device/methods/generic/MethodPageSteps.h"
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

class OutOfServiceWaitPage : public CVarnPDtmMethodPage {
  DECLARE_DYNAMIC(OutOfServiceWaitPage)

 public:
  // The label that shows the page's message and the waiting text.
  static constexpr int kMessageLabel = 2028;
  // Clock time between two reads of the actual mode, and the timed reads
  // after the first one before the page gives up.
  static constexpr UINT kPollMilliseconds = 200;
  static constexpr int kMaxPolls = 60;

  OutOfServiceWaitPage() = default;
  OutOfServiceWaitPage(UINT templateId, UINT_PTR pollTimerId)
      : CVarnPDtmMethodPage(templateId), _PollTimerId(pollTimerId) {}
  BOOL OnSetActive() override;
  void OnBtnOk() override;
  void OnTimer(UINT_PTR timerId) override;

 protected:
  // After the write of the target: the first read of the actual mode
  // (logged under `where` when it fails), then the method goes on, or the
  // page waits, or the method is on the abort page. Answers 0 (the page or
  // the wizard has moved).
  int FollowOrWait(const char* where);
  // The block's actual-mode item the page reads.
  virtual std::wstring ActualModeItem() { return kTransducerActualMode; }
  virtual void OnFollowed();
  virtual void OnGaveUp();

 private:
  // After a read that found the block not yet Out of Service: the page
  // waits on (Next greyed, the waiting text shown) and answers true, or it
  // has polled kMaxPolls times and the wait is over.
  bool WaitOn();
  // The wait is over (the block followed, the page gave up, a read failed).
  void EndWait();

  UINT_PTR _PollTimerId = 0;
  int _Polls = 0;  // timed reads of this wait so far
  bool _waiting = false;
};

class ReturnToAutoMode : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(ReturnToAutoMode)

 public:
  static constexpr UINT kTemplateId = 8273;
  static constexpr int kLabel = 8007;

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

class TransducerModeChoicePage : public CVarnPDtmMethodPage {
 public:
  static constexpr UINT kTemplateId = 9576;
  static constexpr int kAutoRadio = 3023;
  static constexpr int kOutOfServiceRadio = 3024;

  TransducerModeChoicePage() : CVarnPDtmMethodPage(kTemplateId) {}
  BOOL OnInitDialog() override;
  // The framework's activation, then Cancel disabled and the first choice named.
  BOOL OnSetActive() override;
  // Takes the choice the page proposes, as Next does.
  void OnBtnCancel() override;

 protected:
  // The step Next takes: writes the chosen mode, waits and shows the outcome.
  void LeaveInChosenMode();
  // Auto chosen for a block found in a mode other than Auto and Out of
  // Service (FoundModes.h): the block goes back to that mode, else to Auto,
  // or stays as found when no page took it out; the outcome is shown. False
  // for a block found otherwise.
  bool LeaveInFoundMode();
  // The choice (`outOfService` or the first one) is the mode the block was
  // found in and the device holds that target still (read once): nothing is
  // written, the outcome says the block stays as found. False otherwise, and
  // for a found mode not noted.
  bool LeaveUntouched(bool outOfService);
  // Told the status of the write of the chosen mode.
  virtual void OnModeWritten(DtmLib::StatusCode /*status*/) {}
  // Waits for the block; true when its actual mode was read as `mode`.
  virtual bool WaitForMode(LONG mode) = 0;
  // Hands the outcome's text to the page that shows it; that page's name.
  virtual std::wstring PrepareOutcomePage(const std::wstring& text) = 0;
};

class AbortSend : public TransducerModeChoicePage {
  DECLARE_DYNCREATE(AbortSend)

 public:
  // Clock time the page waits for the block, before and after its reads.
  static constexpr DWORD kSettleMilliseconds = 2500;
  static constexpr int kModeReads = 5;

  int HandleOKBtnClick() override;

 protected:
  void OnModeWritten(DtmLib::StatusCode status) override;
  bool WaitForMode(LONG mode) override;
  std::wstring PrepareOutcomePage(const std::wstring& text) override;
};

}  // namespace dtmvarn
