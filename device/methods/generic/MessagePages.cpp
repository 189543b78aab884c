/*
 * Shows a method's configured message when a page becomes active and decides where its Next leads.
 * Activation combines the base page's activation with ShowPageMessage, and the pages that report a
 * failed step also mark the wizard as stopped and leave their message as its reason. Pages that
 * end a method from their own button share EndMethodThrough, while the others fall back on the
 * base page's decision. AbortOnError takes two one-shot flags, set by the free functions here just
 * before they show it, which tell an ending without a failure from a real stop.
 */
#include "device/methods/generic/MessagePages.h"

#include <utility>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Gui/DtmMethodWizard.h"
#include "device/methods/generic/MethodPageSteps.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(DtmMethodMessage, CVarnPDtmMethodPage)
IMPLEMENT_DYNCREATE(AbortMessage, CVarnPDtmMethodPage)
IMPLEMENT_DYNCREATE(AbortSendMessage, CVarnPDtmMethodPage)
IMPLEMENT_DYNCREATE(DtmMethodMessageWithAbortCheck, CVarnPDtmMethodPage)
IMPLEMENT_DYNCREATE(AbortOnError, CVarnPDtmMethodPage)
IMPLEMENT_DYNCREATE(AbortOnStatusError, CVarnPDtmMethodPage)
IMPLEMENT_DYNCREATE(DtmMethodMessageone, CVarnPDtmMethodPage)
IMPLEMENT_DYNCREATE(DtmMethodDelayMessage, CVarnPDtmMethodPage)

DTMVARN_REGISTER_PAGE(DtmMethodMessage, static_cast<std::int32_t>(kMessagePageTemplate))
DTMVARN_REGISTER_PAGE(AbortMessage, static_cast<std::int32_t>(kMessagePageTemplate))
DTMVARN_REGISTER_PAGE(AbortSendMessage, static_cast<std::int32_t>(kMessagePageTemplate))
DTMVARN_REGISTER_PAGE(DtmMethodMessageWithAbortCheck, static_cast<std::int32_t>(kMessagePageTemplate))
DTMVARN_REGISTER_PAGE(AbortOnError, static_cast<std::int32_t>(kMessagePageTemplate))
DTMVARN_REGISTER_PAGE(AbortOnStatusError, static_cast<std::int32_t>(kMessagePageTemplate))
DTMVARN_REGISTER_PAGE(DtmMethodMessageone, static_cast<std::int32_t>(kMessagePageTemplate))
DTMVARN_REGISTER_PAGE(DtmMethodDelayMessage, static_cast<std::int32_t>(kDelayMessageTemplate))

namespace {

// The framework's activation, then the message in `labelId`.
BOOL ActivateWithMessage(CVarnPDtmMethodPage& page, BOOL activated, int labelId, const char* where) {
  // The base activation has already run at this point: callers pass its result as `activated`, and
  // arguments are evaluated before the body starts. The label is therefore set after the framework
  // has done its part.
  page.RunGuarded(where, [&] { ShowPageMessage(page, labelId); });
  return activated;
}

// A page that stops the method gives its reason to the end page, which says it first after the stop (the
// wizard's "Stop_Reason" notes), also when the user leaves the stop page with Cancel.
void NoteStopReason(CVarnPDtmMethodPage& page) {
  DtmLib::DtmMethodWizard* wizard = page.Wizard();
  // A page without a message leaves no note, so an empty reason cannot reach the end page.
  if (wizard != nullptr && !page._Message.empty()) wizard->NoteEndingText(page._Message, L"Stop_Reason");
}

}  // namespace

int EndMethodThrough(CVarnPDtmMethodPage& page, const wchar_t* returnPage) {
  DtmLib::DtmMethodWizard* wizard = page.Wizard();
  // The list has to be asked before ClearAbortMethods empties it; asked afterwards, it would no
  // longer hold `returnPage` and the method would go straight to its completion page, past the
  // page that returns the mode.
  const bool returns = wizard != nullptr && wizard->HasAbortMethod(returnPage);
  page.ClearAbortMethods();
  page.ActivatePage(returns ? std::wstring(returnPage) : std::wstring(DtmLib::kMethodCompletePageName));
  return 0;
}

BOOL DtmMethodMessage::OnSetActive() {
  return ActivateWithMessage(*this, CVarnPDtmMethodPage::OnSetActive(), kMessagePageLabel,
                             "DtmMethodMessage::OnSetActive");
}

BOOL AbortMessage::OnSetActive() {
  // The stop is marked before the base activation and before the message, so whatever runs later
  // in this activation already finds the method stopped.
  if (DtmLib::DtmMethodWizard* wizard = Wizard()) wizard->MarkMethodStopped();
  const BOOL result =
      ActivateWithMessage(*this, CVarnPDtmMethodPage::OnSetActive(), kMessagePageLabel, "AbortMessage::OnSetActive");
  NoteStopReason(*this);
  return result;
}

int AbortMessage::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("AbortMessage::HandleOKBtnClick");
  return EndMethodThrough(*this, kReturnToAutoModePage);
}

BOOL AbortSendMessage::OnSetActive() {
  return ActivateWithMessage(*this, CVarnPDtmMethodPage::OnSetActive(), kMessagePageLabel,
                             "AbortSendMessage::OnSetActive");
}

int AbortSendMessage::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("AbortSendMessage::HandleOKBtnClick");
  return EndMethodThrough(*this, kReturnToAutoModePage);
}

BOOL DtmMethodMessageWithAbortCheck::OnSetActive() {
  return ActivateWithMessage(*this, CVarnPDtmMethodPage::OnSetActive(), kMessagePageLabel,
                             "DtmMethodMessageWithAbortCheck::OnSetActive");
}

int DtmMethodMessageWithAbortCheck::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("DtmMethodMessageWithAbortCheck::HandleOKBtnClick");
  return EndMethodThrough(*this, kReturnToNormalCalPage);
}

void EndWithDeviceAsFound(DtmLib::DtmMethodWizard& wizard, const std::wstring& labelKey) {
  if (auto* page = dynamic_cast<AbortOnError*>(wizard.GetPage(kAbortOnErrorPage))) {
    // The flag must be set before ShowAbortMessage below, because the activation that call leads
    // to reads it. If the page is of another class, the flag and the end sentence are skipped but
    // the message is still requested.
    page->_endsAsFound = true;
    // Where the page leads on (Next) rather than ending the method, the end page opens with its sentence.
    wizard.EndMethodAtStartCheck(PlainMethodText(*page, labelKey));
  }
  wizard.ShowAbortMessage(labelKey);
}

void ShowMessageOnAbortPage(CVarnPDtmMethodPage& page, const std::wstring& labelKey) {
  DtmLib::DtmMethodWizard* wizard = page.Wizard();
  // Without a wizard, or with an abort page of another class, the flag stays unset and the text is
  // still requested through the page.
  if (auto* abortPage = wizard != nullptr ? dynamic_cast<AbortOnError*>(wizard->GetPage(kAbortOnErrorPage)) : nullptr)
    abortPage->_carriesMessage = true;
  page.ShowAbortMessage(labelKey);
}

BOOL AbortOnError::OnSetActive() {
  // A start check's message or the user's own Exit is no failure: the method
  // is not stopped, and the page says that sentence alone.
  const bool asFound = std::exchange(_endsAsFound, false);
  // Both flags are read and cleared in one step, so they hold for a single activation. If the same
  // page is shown again later because a step failed, it counts as a stop again.
  const bool carriesMessage = std::exchange(_carriesMessage, false);
  if (!asFound && !carriesMessage) {
    if (DtmLib::DtmMethodWizard* wizard = Wizard()) wizard->MarkMethodStopped();
  }
  RunGuarded("AbortOnError::OnSetActive", [this] { ShowPageMessage(*this, kMessagePageLabel); });
  if (!asFound && !carriesMessage) NoteStopReason(*this);
  const BOOL result = CVarnPDtmMethodPage::OnSetActive();
  // Shown as the method's last page (a Finish page with no abort method to
  // run), it is the method's end page: it says how the method ended, as the
  // cancel page would, with the reason it shows.
  DtmLib::DtmMethodWizard* wizard = Wizard();
  // This runs after the base activation, and a page that carries a message takes part too; a start
  // check or an Exit does not, so its sentence stays as it was shown above.
  if (!asFound && _ButtonMode == kFinishMode && wizard != nullptr && wizard->_AbortMethods.empty()) {
    RunGuarded("AbortOnError::OnSetActive", [this, wizard] {
      const std::wstring text = wizard->EarlyEndText(*this, _Message);
      // An empty ending text leaves the message already on the label in place.
      if (!text.empty()) NameControl(*this, kMessagePageLabel, text);
    });
  }
  return result;
}

int AbortOnError::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("AbortOnError::HandleOKBtnClick");
  // Finish, or an abort method that started: the framework has acted.
  if (CVarnPDtmMethodPage::HandleOKBtnClick() == 0) return 0;
  // The base page did not finish the move. Returning 1 leaves a configured next page to the
  // framework, while 0 below reports that this page has moved on by itself.
  if (!_NextPage.empty()) return 1;
  ActivatePage(DtmLib::kMethodCompletePageName);
  return 0;
}

BOOL AbortOnStatusError::OnSetActive() {
  if (DtmLib::DtmMethodWizard* wizard = Wizard()) wizard->MarkMethodStopped();
  RunGuarded("AbortOnStatusError::OnSetActive", [this] { ShowPageMessage(*this, kMessagePageLabel); });
  NoteStopReason(*this);
  return CVarnPDtmMethodPage::OnSetActive();
}

int AbortOnStatusError::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("AbortOnStatusError::HandleOKBtnClick");
  // The first press ends in the code below without asking the framework; from the second press on,
  // the base page decides.
  if (_messageShown) return CVarnPDtmMethodPage::HandleOKBtnClick();
  DtmLib::DtmMethodWizard* wizard = Wizard();
  if (wizard != nullptr && !wizard->_AbortMethods.empty()) {
    SetNextFinishButton(_ButtonMode);
  } else {
    // With no abort method left, the second press needs a target, so the completion page is
    // entered here as the next page.
    _NextPage = DtmLib::kMethodCompletePageName;
  }
  SetDtmDataControlName(kMessagePageLabel, L"ABORT_ON_ERROR_MESSAGE");
  _messageShown = true;
  return 0;
}

BOOL DtmMethodMessageone::OnSetActive() {
  const BOOL result = CVarnPDtmMethodPage::OnSetActive();
  RunGuarded("DtmMethodMessageone::OnSetActive", [this] {
    ShowPageMessage(*this, kMessagePageLabel);
    // The buttons are set after the base activation, which sets them up from the page's settings
    // and would otherwise undo this.
    EnablePageButton(kOkButtonId, FALSE);
    EnablePageButton(kCancelButtonId, TRUE);
  });
  return result;
}

void DtmMethodMessageone::OnTimer(UINT_PTR timerId) {
  // A timer that is not the page's delay goes to the base class, so its own timers keep working.
  if (!TakeDelayTimer(timerId)) {
    CVarnPDtmMethodPage::OnTimer(timerId);
    return;
  }
  RunGuarded("DtmMethodMessageone::OnTimer", [this] { ActivatePage(_NextPage); });
}

BOOL DtmMethodDelayMessage::OnSetActive() {
  const BOOL result = CVarnPDtmMethodPage::OnSetActive();
  RunGuarded("DtmMethodDelayMessage::OnSetActive", [this] {
    ShowPageMessage(*this, kDelayMessageLabel);
    EnablePageButton(kOkButtonId, FALSE);
  });
  return result;
}

void DtmMethodDelayMessage::OnTimer(UINT_PTR timerId) {
  if (!TakeDelayTimer(timerId)) {
    CVarnPDtmMethodPage::OnTimer(timerId);
    return;
  }
  EnablePageButton(kOkButtonId, TRUE);
  // Unlike DtmMethodMessageone, which jumps straight to its next page, this goes through the
  // page's normal Next handling, so Finish and the abort methods are respected.
  OnBtnOk();
}

}  // namespace dtmvarn
