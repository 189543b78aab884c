// CVarnPDtmMethodPage: the base of the device's method pages. It adds to the
// framework's method page the device's common ways of giving up a method -
// show a reason on the wizard's abort page ("AbortOnError") and go there -,
// the warning about an invalid entry that restores the control, and a
// synchronous read with the standard abort on failure.
//
// Page names these operations use; a wizard's configuration gives its pages
// these instance names: "AbortOnError" (its abort page, a message page),
// "ReturnToAutoMode" (the page that returns the blocks to Auto) and
// "MethodCompletePage" (the closing page). In a wizard without an
// "AbortOnError" page the abort operations do nothing, and after Cancel was
// pressed they set the message but do not change the page.
//
// A COM error raised by an operation (a missing control, a page without its
// DTM object), or any other exception, anywhere in a page's step would end
// the frame's message loop: the page's handlers (Next, Cancel, Back,
// activation, timer) catch it, and so does RunGuarded for any other piece of
// page code. Such an error is
// a fault of the method: it is logged at error level, the method's record
// holds it (the method has stopped, and the command that ran it fails), and
// the abort page says that an error stopped the method
// ("Method_Page_Fault_label"), from where the method's way out runs: at the
// end of the press (Next, Cancel, Back) that met it - the rest of the step
// does not run after an error in the first part of a page's own handler -,
// or once the handler that met it is over.
// An error on the abort page itself, or in a wizard without one, leaves the
// method on its page with its buttons usable again.
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include <functional>
#include <string>

#include "CoreLib/DtmLib/Gui/DtmMethodPage.h"

namespace dtmvarn {

inline constexpr wchar_t kAbortOnErrorPage[] = L"AbortOnError";
inline constexpr wchar_t kReturnToAutoModePage[] = L"ReturnToAutoMode";
inline constexpr wchar_t kAbortOnBuiltinErrorKey[] = L"Abort_On_Builtin_Error_Label";

class CVarnPDtmMethodPage : public DtmLib::DtmMethodPage {
  DECLARE_DYNCREATE(CVarnPDtmMethodPage)

 public:
  CVarnPDtmMethodPage() = default;
  explicit CVarnPDtmMethodPage(UINT templateId) : DtmLib::DtmMethodPage(templateId) {}

  BOOL OnInitDialog() override;
  // The method page's handlers, each guarded against COM errors (see above).
  BOOL OnSetActive() override;
  void OnBtnOk() override;
  void OnBtnCancel() override;
  void OnBtnBack() override;
  void OnTimer(UINT_PTR timerId) override;

  // The localised text of `labelKey` on the abort page, then the abort page.
  void ShowAbortMessage(std::wstring labelKey);
  // The DTM object's description of `status` on the abort page, then the
  // abort page. Raises com::ComError (E_POINTER) without a DTM object.
  void ShowAbortErrorCode(DtmLib::StatusCode status);
  // ShowAbortMessage after reducing the abort list to the return to Auto
  // (when it was there); the abort page's Next goes to "ReturnToAutoMode",
  // or to "MethodCompletePage" when the list did not hold it.
  void ShowAbortMessageReturnToAuto(std::wstring labelKey);
  // "Please enter valid data for <label>" in a warning box, Cancel enabled,
  // the control's previous value restored. Raises com::ComError (E_POINTER)
  // when `controlId` is no data control of the page.
  void ShowValidDataWarning(UINT controlId);
  // Marks the data control `controlId` as not edited. Raises com::ComError
  // (E_POINTER) when it is no data control of the page.
  void ResetControlHot(int controlId);
  // Reads `itemName` synchronously into `result`: 1 when its status is good,
  // else 0 after aborting with "Abort_On_Builtin_Error_Label".
  int ReadUnsignedParameterMember(std::wstring itemName, DtmLib::ItemValueResult& result);

  // Runs `work` (a message handler's body); a COM error or other exception it
  // raises is a fault of the method (see above), logged under `where`. True
  // when no error came.
  bool RunGuarded(const char* where, const std::function<void()>& work);

  // Posted to itself after a COM error stopped the method: the abort page is
  // shown once the handler that met the error is over.
  static constexpr UINT kShowFaultMessage = WM_USER + 313;

  // The page's own timers (a poll, a wait), each named by a fixed id below
  // the ids the delay timer draws. StartPageTimer starts the timer, or
  // restarts it when it runs, with `milliseconds`; it is listed with the
  // page's delay timers, so leaving the page stops it. StopPageTimer stops it
  // (nothing when it does not run). Without a window neither does anything.
  void StartPageTimer(UINT_PTR timerId, UINT milliseconds);
  void StopPageTimer(UINT_PTR timerId);
  // True when `timerId` is the delay timer the page started on activation;
  // that timer is then stopped (a page that polls may set it again by its id).
  bool TakeDelayTimer(UINT_PTR timerId);

 protected:
  // The abort page of the wizard, or null.
  DtmLib::DtmMethodPage* AbortPage();
  // Sets the abort page's message from an already localised text or key.
  void ShowOnAbortPage(const std::wstring& keyOrText);
  void PutPreviousValue(UINT controlId);
  // After a handler failed: no press in progress, the buttons as the page configures them.
  void RecoverButtons();
  LRESULT OnShowFault(WPARAM, LPARAM);
  // The method's record holds the fault met under `where` (`description`:
  // the error's words), and the abort page is to say so (see above).
  void StopOnFault(const char* where, const std::wstring& description);
  // Shows the abort page for a fault met on this page, once (see above).
  void ShowFault();
  bool _FaultPending = false;  // a fault was met; the abort page is still to say so

  DECLARE_MESSAGE_MAP()
};

}  // namespace dtmvarn
