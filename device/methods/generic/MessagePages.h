// The device's generic message pages: a step of a method that shows its
// message and waits for Next, the abort pages that end a method, and the two
// pages that move on by themselves after their configured delay. All but the
// delay page are on template 8251 (message label 2028, Next, Cancel); the
// delay page is on 8247 (message label 8082, Next created disabled).
//
// Activation: the framework's (buttons from the page's settings, the delay
// timer, the base activation), then the page shows its message; AbortOnError
// shows its message first. Next:
// - DtmMethodMessage, DtmMethodDelayMessage, AbortOnError: the framework's
//   decision (Finish closes; a step page goes to its "nextPage"; an abort page
//   runs the wizard's abort methods). AbortOnError with no abort method left
//   and no "nextPage" ends the method ("MethodCompletePage", which the wizard
//   turns into its cancel page): the page that follows it in order is no step
//   of the way out (an abort message would say its failure a second time).
// - AbortMessage, AbortSendMessage: the method is over - the abort list is
//   emptied and the wizard goes to "ReturnToAutoMode" when the list held it,
//   else to "MethodCompletePage". DtmMethodMessageWithAbortCheck does the same
//   with "ReturnToNormalCal".
// - AbortOnStatusError: the first Next shows "ABORT_ON_ERROR_MESSAGE" (and,
//   with no abort method left, points Next at "MethodCompletePage"); the
//   second Next makes the framework's decision.
// - DtmMethodMessageone: Next disabled; when its delay has passed it goes to
//   its "nextPage" without writing anything.
// - DtmMethodDelayMessage: Next disabled; when its delay has passed Next is
//   enabled and pressed. With no delay it stays disabled.
// The message pages other than AbortOnError and AbortOnStatusError ignore
// read results.
//
// AbortOnError, AbortOnStatusError and AbortMessage are shown when a step
// failed: the method has stopped, so it does not end as complete (its end
// page says it stopped, DtmMethodWizard::MarkMethodStopped). AbortOnError
// configured as a Finish page, shown with no abort method left, is that end
// page: it says how the method ended before its reason
// (DtmMethodWizard::EarlyEndText). A check at a method's start that finds
// the device not ready for it, and the user's own Exit before the method
// changed anything, end the method on AbortOnError too
// (EndWithDeviceAsFound), but no step failed: the method does not stop, and
// the page says its sentence as it stands.
//
// Home thread: the frame's user-interface thread; the wizard owns the pages.
#pragma once

#include "device/pages/CVarnPDtmMethodPage.h"

namespace dtmvarn {

inline constexpr UINT kMessagePageTemplate = 8251;
inline constexpr int kMessagePageLabel = 2028;
inline constexpr UINT kDelayMessageTemplate = 8247;
inline constexpr int kDelayMessageLabel = 8082;

// A message page whose Next ends the method: empties the abort list and goes
// to `returnPage` when the list held it, else to "MethodCompletePage".
int EndMethodThrough(CVarnPDtmMethodPage& page, const wchar_t* returnPage);

// Ends the method on "AbortOnError" with the text of `labelKey`, the device
// as found, where no step failed: a check at the method's start finds the
// device not ready for it (a sensor set to Not used, a block not in Auto) and
// the user has to configure it first, or the user chose to end the method
// (an Exit) before it changed anything. The method is not stopped - its
// outcome holds no failure, and the command that ran it does not fail - and
// it ends as one the user ended: a page it ends on after the abort page opens
// with that sentence (DtmMethodWizard::EndMethodAsChosen), never "complete".
// Nothing happens without such a page (as DtmMethodWizard::ShowAbortMessage).
void EndWithDeviceAsFound(DtmLib::DtmMethodWizard& wizard, const std::wstring& labelKey);

// Shows the text of `labelKey` on "AbortOnError" (as the page's
// ShowAbortMessage does) where the page only carries a message on the
// method's way on - a choice of the user's that is complete, whose way out
// runs the abort methods - and no step failed: the method is not stopped.
void ShowMessageOnAbortPage(CVarnPDtmMethodPage& page, const std::wstring& labelKey);

class DtmMethodMessage : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(DtmMethodMessage)

 public:
  DtmMethodMessage() : CVarnPDtmMethodPage(kMessagePageTemplate) {}
  BOOL OnSetActive() override;
  void ProcessReadResponse(DtmLib::ItemValueResultCollection&) override {}
};

class AbortMessage : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(AbortMessage)

 public:
  AbortMessage() : CVarnPDtmMethodPage(kMessagePageTemplate) {}
  BOOL OnSetActive() override;
  int HandleOKBtnClick() override;
  void ProcessReadResponse(DtmLib::ItemValueResultCollection&) override {}
};

class AbortSendMessage : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(AbortSendMessage)

 public:
  AbortSendMessage() : CVarnPDtmMethodPage(kMessagePageTemplate) {}
  BOOL OnSetActive() override;
  int HandleOKBtnClick() override;
  void ProcessReadResponse(DtmLib::ItemValueResultCollection&) override {}
};

class DtmMethodMessageWithAbortCheck : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(DtmMethodMessageWithAbortCheck)

 public:
  DtmMethodMessageWithAbortCheck() : CVarnPDtmMethodPage(kMessagePageTemplate) {}
  BOOL OnSetActive() override;
  int HandleOKBtnClick() override;
  void ProcessReadResponse(DtmLib::ItemValueResultCollection&) override {}
};

class AbortOnError : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(AbortOnError)

 public:
  AbortOnError() : CVarnPDtmMethodPage(kMessagePageTemplate) {}
  BOOL OnSetActive() override;
  int HandleOKBtnClick() override;

 private:
  friend void EndWithDeviceAsFound(DtmLib::DtmMethodWizard& wizard, const std::wstring& labelKey);
  friend void ShowMessageOnAbortPage(CVarnPDtmMethodPage& page, const std::wstring& labelKey);
  // The next activation ends the method with the device as found (EndWithDeviceAsFound), not on a stop.
  bool _endsAsFound = false;
  // The next activation only carries a message (ShowMessageOnAbortPage), not a stop.
  bool _carriesMessage = false;
};

class AbortOnStatusError : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(AbortOnStatusError)

 public:
  AbortOnStatusError() : CVarnPDtmMethodPage(kMessagePageTemplate) {}
  BOOL OnSetActive() override;
  int HandleOKBtnClick() override;

  // Set by the first Next (the text was changed); never reset.
  bool _messageShown = false;
};

class DtmMethodMessageone : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(DtmMethodMessageone)

 public:
  DtmMethodMessageone() : CVarnPDtmMethodPage(kMessagePageTemplate) {}
  BOOL OnSetActive() override;
  void OnTimer(UINT_PTR timerId) override;
  void ProcessReadResponse(DtmLib::ItemValueResultCollection&) override {}
};

class DtmMethodDelayMessage : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(DtmMethodDelayMessage)

 public:
  DtmMethodDelayMessage() : CVarnPDtmMethodPage(kDelayMessageTemplate) {}
  BOOL OnSetActive() override;
  void OnTimer(UINT_PTR timerId) override;
  void ProcessReadResponse(DtmLib::ItemValueResultCollection&) override {}
};

}  // namespace dtmvarn
