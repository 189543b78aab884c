// DtmMethodPage: the base of every page of a device method. A method runs as
// a wizard (DtmMethodWizard) whose own buttons are removed; each method page
// is a screen page that carries its own buttons on its template: command 1
// ("Next" or "Finish", the default button), 2 ("Cancel") and, where a
// template wants one, 4 (Back). The page adds what one step of a method
// needs: what the three buttons do, its place in the method's page graph
// (next, previous and cancel page by name; finish page; abort page), a delay
// timer that presses a button by itself, a localized message and short
// forwarders to the wizard's variables, abort methods and pages.
//
// OK: the step's work (HandleOKBtnClick), then the configured next page or
// the wizard's choice. Cancel: while the wizard has abort methods (or on a
// finish page) the method ends through the wizard's abort handling, otherwise
// the cancel page (default "MethodCancelPage") is shown. A lost device is
// asked about (the wizard's AllowOrTerminateMethodExecution) before any of
// the three buttons acts; finish pages skip that question for OK and Cancel.
//
// The step's work may read and write the device synchronously; those waits
// pump messages, so timer ticks and further presses can arrive meanwhile.
// The two busy marks keep nested presses out.
//
// The wizard is found as the window object of the page's parent window;
// every forwarder does nothing (or answers its stated default) without one.
//
// Home thread: the frame's user-interface thread. The wizard owns its pages.
#pragma once

#include <string>
#include <vector>

#include "CoreLib/DtmLib/Gui/DtmPropertyPage.h"

namespace DtmLib {

class DtmMethodWizard;

// Page names every method's configuration offers; the framework jumps to them.
inline constexpr wchar_t kMethodCancelPageName[] = L"MethodCancelPage";
inline constexpr wchar_t kMethodCompletePageName[] = L"MethodCompletePage";

class DtmMethodPage : public DtmPropertyPage {
  DECLARE_DYNCREATE(DtmMethodPage)

 public:
  // Command ids of the page's own buttons.
  static constexpr int kOkButtonId = 1;
  static constexpr int kCancelButtonId = 2;
  static constexpr int kBackButtonId = 4;
  // Button modes: 1 "Next", 2 a finish page ("Finish").
  static constexpr int kNextMode = 1;
  static constexpr int kFinishMode = 2;
  // A private message that closes the page's window (an outside party may send it).
  static constexpr UINT kCloseRequestMessage = WM_USER + 217;

  DtmMethodPage();
  explicit DtmMethodPage(UINT templateId);
  ~DtmMethodPage() override;

  // ---- overrides of the screen page ----
  BOOL PreTranslateMessage(MSG* msg) override;
  BOOL OnSetActive() override;
  BOOL OnKillActive() override;
  void OnTimer(UINT_PTR timerId) override;

  // ---- the method page's own (virtual, in this order) ----
  virtual void SetDelayInterval(int milliseconds, int commandId);
  virtual void OnBtnOk();
  virtual void OnBtnCancel();
  virtual void OnBtnBack();
  // The work of the page's step: 0 stays (or the page moved the wizard
  // itself), non-zero goes on to the next page.
  virtual int HandleOKBtnClick();
  virtual void StartDelayTimer();
  // Synchronous write through the container, then the related items are re-read.
  StatusCode WriteItems(ItemValueCollection& values, ItemResultCollection& results) override;

  // ---- page graph and buttons ----
  void ActivatePage(const std::wstring& pageName);
  DtmMethodPage* GetPage(const std::wstring& pageName);
  void UpdateWizardButtons();
  // Caption of button 1 and state of button 2; on the page the method shows,
  // Finish mode records that the method has reached its end, Next mode that it has not.
  void SetNextFinishButton(int mode);
  // Jumps to _NextPage when it is set; 1 when it jumped.
  int GoToNextPage();
  void SetMessage(std::wstring languageKey);

  // ---- forwarders to the wizard ----
  void SetWizardVariable(const ItemValue& value);
  ItemValue GetWizardVariable(const std::wstring& name);
  void RemoveAbortMethod(const std::wstring& name);
  void ClearAbortMethods();
  int ExecuteAbortMethods();
  // The wizard's NoteEndingText with the localized text of `key` (under `topic` when given).
  void NoteEndingKey(const std::wstring& key);
  void NoteEndingKey(const std::wstring& key, const std::wstring& topic);
  // The wizard's MarkMethodIncomplete.
  void MarkMethodIncomplete();
  int CheckReadResults(ItemValueResultCollection& results, StatusCode* status);
  // The localized label of an enumeration's code; "" for an unknown enumeration.
  std::wstring GetEnumLabel(const std::wstring& enumerationName, const std::wstring& code);

  // The wizard this page belongs to (its parent window's object), or null.
  DtmMethodWizard* Wizard() const;

  int _ButtonMode = kNextMode;
  int _EnableOK = 1;
  int _EnableCancel = 1;
  int _IsOkInProgress = 0;
  int _IsCancelInProgress = 0;
  int _IsPageCancelCalled = 0;
  int _IsAbortPage = 0;
  std::wstring _PreviousPage;
  std::wstring _NextPage;
  std::wstring _CancelPage;
  std::wstring _Message;
  std::wstring _UnitItem;
  std::uint32_t _DelayInterval = 0;
  UINT _DelayTimerId = 0;
  int _DelayCommandId = 0;
  std::vector<UINT> _DelayTimerIds;
  std::vector<std::wstring> _WriteRequestIds;

  DECLARE_MESSAGE_MAP()

 protected:
  LRESULT OnCloseRequest(WPARAM, LPARAM);
  // Enables or disables one of the page's buttons; a button the template lacks is skipped.
  void EnablePageButton(int id, BOOL enable);
  // Puts Next and Cancel where every page of the method shows them (see the .cpp).
  void PlaceButtons();
  // Asks the wizard about a lost device; true to go on (also without a wizard).
  bool MayContinueAfterConnectionCheck();
};

}  // namespace DtmLib
