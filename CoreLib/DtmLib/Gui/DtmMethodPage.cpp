#include "CoreLib/DtmLib/Gui/DtmMethodPage.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Configuration/DtmConfigurationHelper.h"
#include "CoreLib/DtmLib/Configuration/EnumerationDefinition.h"
#include "CoreLib/DtmLib/Gui/DtmGui.h"
#include "CoreLib/DtmLib/Gui/DtmMethodWizard.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/ModuleContext.h"
#include "CoreLib/DtmLib/StatusCode.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "platform/ui/dialog_template.h"
#include "platform/win/message.h"

namespace DtmLib {

IMPLEMENT_DYNCREATE(DtmMethodPage, DtmPropertyPage)

BEGIN_MESSAGE_MAP(DtmMethodPage, DtmPropertyPage)
ON_COMMAND(DtmMethodPage::kOkButtonId, OnBtnOk)
ON_COMMAND(DtmMethodPage::kCancelButtonId, OnBtnCancel)
ON_COMMAND(DtmMethodPage::kBackButtonId, OnBtnBack)
ON_MESSAGE(DtmMethodPage::kCloseRequestMessage, OnCloseRequest)
ON_WM_TIMER()
END_MESSAGE_MAP()

// The wizard gives the page its configured order when it adds it.
DtmMethodPage::DtmMethodPage() { _ScreenOrder = -1; }

DtmMethodPage::DtmMethodPage(UINT templateId) : DtmPropertyPage(templateId) { _ScreenOrder = -1; }

DtmMethodPage::~DtmMethodPage() = default;

DtmMethodWizard* DtmMethodPage::Wizard() const {
  if (m_hWnd == nullptr) return nullptr;
  return DYNAMIC_DOWNCAST(DtmMethodWizard, CWnd::FromHandlePermanent(::GetParent(m_hWnd)));
}

void DtmMethodPage::EnablePageButton(int id, BOOL enable) {
  if (m_hWnd == nullptr) return;
  if (HWND button = ::GetDlgItem(m_hWnd, id)) ::EnableWindow(button, enable);
}

bool DtmMethodPage::MayContinueAfterConnectionCheck() {
  DtmMethodWizard* wizard = Wizard();
  return wizard == nullptr || wizard->AllowOrTerminateMethodExecution();
}

LRESULT DtmMethodPage::OnCloseRequest(WPARAM, LPARAM) {
  PostMessage(WM_CLOSE);
  return 0;
}

BOOL DtmMethodPage::PreTranslateMessage(MSG* msg) {
  // While a press is handled the dialog's own keys (Enter, Escape, Tab) do nothing.
  if (_IsOkInProgress || _IsCancelInProgress) return FALSE;
  return DtmPropertyPage::PreTranslateMessage(msg);
}

void DtmMethodPage::OnBtnOk() {
  BlockEntryLog trace("DtmMethodPage::OnBtnOk");
  if (_DtmGui != nullptr) _DtmGui->CheckConnection();
  _IsPageCancelCalled = 0;
  if (_ButtonMode != kFinishMode && !MayContinueAfterConnectionCheck()) return;
  if (DtmMethodWizard* wizard = Wizard()) {
    ModuleContextScope context;
    if (CMenu* menu = wizard->GetSystemMenu(FALSE)) menu->EnableMenuItem(SC_CLOSE, MF_GRAYED);
  }
  if (!ValidateAllDataControls()) return;
  EnablePageButton(kOkButtonId, FALSE);
  EnablePageButton(kCancelButtonId, FALSE);
  if (_IsOkInProgress || _IsCancelInProgress) return;
  _IsOkInProgress = 1;
  if (_ButtonMode == kFinishMode) {
    _IsOkInProgress = 0;
    OnBtnCancel();
    EnablePageButton(kOkButtonId, TRUE);
    return;
  }
  WriteHotItemsAndProcessResult();
  if (HandleOKBtnClick() == 0) {
    EnablePageButton(kOkButtonId, TRUE);
    _IsOkInProgress = 0;
    return;
  }
  if (GoToNextPage() != 0) {
    _IsOkInProgress = 0;
    return;
  }
  DtmMethodWizard* wizard = Wizard();
  if (wizard == nullptr) {
    _IsOkInProgress = 0;
    return;
  }
  switch (wizard->GetNextAction(_ScreenOrder)) {
    case DtmMethodWizard::kNextActionNext: {
      // The page that follows in order may be the complete page, which a
      // cancelled or stopped method does not end on: the wizard chooses.
      DtmMethodPage* following = wizard->MethodPage(wizard->GetActiveIndex() + 1);
      if (following != nullptr && following->_ScreenName == kMethodCompletePageName && wizard->EndsEarly()) {
        wizard->ActivatePage(kMethodCompletePageName);
      } else {
        wizard->SendMessage(PSM_PRESSBUTTON, PSBTN_NEXT);
      }
      break;
    }
    case DtmMethodWizard::kNextActionByOrder: {
      const int order = wizard->GetNextPageOrder();
      for (int i = 0; i < wizard->GetPageCount(); ++i) {
        DtmMethodPage* page = wizard->MethodPage(i);
        if (page != nullptr && page->_ScreenOrder == order) {
          wizard->SetActivePage(i);
          break;
        }
      }
      break;
    }
    case DtmMethodWizard::kNextActionByName:
      wizard->ActivatePage(wizard->GetNextPageName());
      break;
    default:
      wizard->Close();
      break;
  }
  _IsOkInProgress = 0;
}

void DtmMethodPage::OnBtnCancel() {
  BlockEntryLog trace("DtmMethodPage::OnBtnCancel");
  if (_DtmGui != nullptr) _DtmGui->CheckConnection();
  if (_ButtonMode != kFinishMode && !MayContinueAfterConnectionCheck()) return;
  if (_IsOkInProgress || _IsCancelInProgress) return;
  EnablePageButton(kCancelButtonId, FALSE);
  EnablePageButton(kOkButtonId, FALSE);
  DtmMethodWizard* wizard = Wizard();
  const bool endsMethod = (wizard != nullptr && !wizard->_AbortMethods.empty()) || _ButtonMode == kFinishMode;
  if (!endsMethod) {
    const std::wstring cancelPage = _CancelPage.empty() ? std::wstring(kMethodCancelPageName) : _CancelPage;
    // Ending on the cancel page, the method was cancelled: its text says so before any other way it ended.
    // Any other cancel page is the method's way out as well.
    if (wizard != nullptr) {
      if (cancelPage == kMethodCancelPageName) {
        wizard->MarkMethodCancelled();
      } else {
        wizard->MarkMethodLeaving();
      }
    }
    ActivatePage(cancelPage);
    return;
  }
  _IsPageCancelCalled = 1;
  if (_DelayInterval > 0) KillTimer(_DelayTimerId);
  _IsCancelInProgress = 1;
  if (wizard != nullptr) {
    // Finish closes the method the way Cancel does; it is no Cancel of the user's.
    if (_ButtonMode != kFinishMode) wizard->MarkMethodCancelled();
    if (wizard->ProcessAbort() != 0) wizard->Close();
  } else {
    Default();
  }
  _IsCancelInProgress = 0;
}

void DtmMethodPage::OnBtnBack() {
  BlockEntryLog trace("DtmMethodPage::OnBtnBack");
  if (_DtmGui != nullptr) _DtmGui->CheckConnection();
  if (!MayContinueAfterConnectionCheck()) return;
  ActivatePage(_PreviousPage);
}

int DtmMethodPage::HandleOKBtnClick() {
  if (_ButtonMode == kFinishMode) {
    _IsOkInProgress = 0;
    OnBtnCancel();
    return 0;
  }
  if (_IsAbortPage) {
    _IsAbortPage = 0;
    return ExecuteAbortMethods();
  }
  return 1;
}

int DtmMethodPage::GoToNextPage() {
  if (_NextPage.empty()) return 0;
  ActivatePage(_NextPage);
  return 1;
}

void DtmMethodPage::ActivatePage(const std::wstring& pageName) {
  if (_IsPageCancelCalled == 1) {
    DTM_LOG_ERROR("DtmMethodPage::ActivatePage<=========> _IsPageCancelCalled is TRUE for the page "
                  << WStringToString(pageName));
    return;
  }
  if (DtmMethodWizard* wizard = Wizard()) wizard->ActivatePage(pageName);
}

DtmMethodPage* DtmMethodPage::GetPage(const std::wstring& pageName) {
  DtmMethodWizard* wizard = Wizard();
  return wizard != nullptr ? wizard->GetPage(pageName) : nullptr;
}

void DtmMethodPage::UpdateWizardButtons() {
  DtmMethodWizard* wizard = Wizard();
  // A finish page offers Next while abort methods are still to run.
  if (_ButtonMode == kFinishMode && wizard != nullptr && !wizard->_AbortMethods.empty()) _ButtonMode = kNextMode;
  EnablePageButton(kOkButtonId, _EnableOK != 0);
  EnablePageButton(kCancelButtonId, _EnableCancel != 0);
  SetNextFinishButton(_ButtonMode);
}

void DtmMethodPage::SetNextFinishButton(int mode) {
  if (m_hWnd == nullptr) return;
  HWND ok = ::GetDlgItem(m_hWnd, kOkButtonId);
  if (ok == nullptr) return;
  _ButtonMode = mode;
  EnablePageButton(kCancelButtonId, mode == kNextMode);
  ::SetWindowTextW(ok, mode == kNextMode ? L"Next" : L"Finish");
  // The page the method shows says in its record whether the method has reached its end.
  if (DtmMethodWizard* wizard = Wizard(); wizard != nullptr && wizard->IsShownPage(*this))
    wizard->SetAtEnd(mode != kNextMode);
}

// The common method page: 354 x 210 dialog units, Next at x 223 and Cancel at
// x 289, y 177, each 57 x 19. Some templates are wider and place their
// buttons lower and wider (the drop-down pages); in a wizard every page fills
// the same page area, so the buttons would jump as the user pages on. Every
// page puts them at the common page's place, taken along to the lower right
// of the page area when the area is larger than the common page.
namespace {
constexpr int kCommonPageWidth = 354;
constexpr int kCommonPageHeight = 210;
constexpr int kNextX = 223;
constexpr int kCancelX = 289;
constexpr int kButtonsY = 177;
constexpr int kButtonWidth = 57;
constexpr int kButtonHeight = 19;
}  // namespace

void DtmMethodPage::PlaceButtons() {
  if (m_hWnd == nullptr) return;
  RECT client;
  GetClientRect(&client);
  const int dx = client.right - platform::ui::DialogUnitsToPixelsX(kCommonPageWidth);
  const int dy = client.bottom - platform::ui::DialogUnitsToPixelsY(kCommonPageHeight);
  // A page smaller than the common one (not in a wizard's page area) keeps its template's places.
  if (dx < 0 || dy < 0) return;
  for (const auto& [id, x] : {std::pair{kOkButtonId, kNextX}, std::pair{kCancelButtonId, kCancelX}}) {
    HWND button = ::GetDlgItem(m_hWnd, id);
    if (button == nullptr) continue;
    const RECT place = platform::ui::DialogUnitsToPixels(x, kButtonsY, kButtonWidth, kButtonHeight);
    ::MoveWindow(button, place.left + dx, place.top + dy, place.right - place.left, place.bottom - place.top, TRUE);
  }
}

BOOL DtmMethodPage::OnSetActive() {
  if (DtmMethodWizard* wizard = Wizard()) wizard->NotePageShown(*this);
  PlaceButtons();
  UpdateWizardButtons();
  // Shown as the method's last page, the page names what stays however the method ends.
  if (DtmMethodWizard* wizard = Wizard(); wizard != nullptr && _ButtonMode == kFinishMode) wizard->ShowLastingNotes(*this);
  StartDelayTimer();
  return DtmPropertyPage::OnSetActive();
}

BOOL DtmMethodPage::OnKillActive() {
  if (_DtmGui != nullptr) {
    for (const std::wstring& id : _WriteRequestIds) _DtmGui->CancelCallback(id);
  }
  _WriteRequestIds.clear();
  for (UINT id : _DelayTimerIds) KillTimer(id);
  _DelayTimerIds.clear();
  return DtmPropertyPage::OnKillActive();
}

void DtmMethodPage::SetDelayInterval(int milliseconds, int commandId) {
  _DelayInterval = milliseconds > 0 ? static_cast<std::uint32_t>(milliseconds) : 0;
  _DelayCommandId = commandId;
}

void DtmMethodPage::StartDelayTimer() {
  if (_DelayInterval == 0 || m_hWnd == nullptr) return;
  _DelayTimerId = RegisterWindowMessageW(CreateGuidString().c_str());
  SetTimer(_DelayTimerId, _DelayInterval);
  _DelayTimerIds.push_back(_DelayTimerId);
}

void DtmMethodPage::OnTimer(UINT_PTR timerId) {
  if (_DelayTimerId != 0 && timerId == _DelayTimerId) {
    KillTimer(_DelayTimerId);
    if (_DelayCommandId != 0) {
      PostMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(_DelayCommandId & 0xFFFF), 0), 0);
    }
  }
  DtmPropertyPage::OnTimer(timerId);
}

StatusCode DtmMethodPage::WriteItems(ItemValueCollection& values, ItemResultCollection& results) {
  // The id is kept so that leaving the page withdraws it; the container's
  // synchronous write has no id of its own, so nothing is pending by then.
  _WriteRequestIds.push_back(CreateGuidString());
  const StatusCode status = DtmPropertyPage::WriteItems(values, results);
  // What the device took is the method's: the wizard keeps it (see DtmMethodWizard::Wrote).
  if (DtmMethodWizard* wizard = Wizard(); wizard != nullptr && IsWrittenStatus(status)) {
    for (const ItemValue& value : values) {
      const ItemResult* result = results.Find(value.GetName());
      if (result != nullptr && IsWrittenStatus(result->GetStatus())) wizard->NoteWritten(value.GetName(), value.Value());
    }
  }
  return status;
}

void DtmMethodPage::SetMessage(std::wstring languageKey) { _Message = GetLocalizedString(languageKey); }

void DtmMethodPage::SetWizardVariable(const ItemValue& value) {
  if (DtmMethodWizard* wizard = Wizard()) wizard->SetWizardVariable(value);
}

ItemValue DtmMethodPage::GetWizardVariable(const std::wstring& name) {
  DtmMethodWizard* wizard = Wizard();
  return wizard != nullptr ? wizard->GetWizardVariable(name) : ItemValue();
}

void DtmMethodPage::RemoveAbortMethod(const std::wstring& name) {
  if (DtmMethodWizard* wizard = Wizard()) wizard->RemoveAbortMethod(name);
}

void DtmMethodPage::ClearAbortMethods() {
  if (DtmMethodWizard* wizard = Wizard()) wizard->ClearAbortMethods();
}

int DtmMethodPage::ExecuteAbortMethods() {
  BlockEntryLog trace("DtmMethodPage::ExecuteAbortMethods");
  DtmMethodWizard* wizard = Wizard();
  return wizard != nullptr ? wizard->ExecuteAbortMethods() : 1;
}

void DtmMethodPage::NoteEndingKey(const std::wstring& key) { NoteEndingKey(key, std::wstring()); }

void DtmMethodPage::NoteEndingKey(const std::wstring& key, const std::wstring& topic) {
  if (DtmMethodWizard* wizard = Wizard()) wizard->NoteEndingText(GetLocalizedString(key), topic);
}

void DtmMethodPage::MarkMethodIncomplete() {
  if (DtmMethodWizard* wizard = Wizard()) wizard->MarkMethodIncomplete();
}

int DtmMethodPage::CheckReadResults(ItemValueResultCollection& results, StatusCode* status) {
  return Wizard() != nullptr ? DtmMethodWizard::CheckReadResults(results, status) : 0;
}

std::wstring DtmMethodPage::GetEnumLabel(const std::wstring& enumerationName, const std::wstring& code) {
  EnumerationDefinition* definition =
      _ConfigurationHelper != nullptr ? _ConfigurationHelper->GetEnumerationDefinition(enumerationName) : nullptr;
  if (definition == nullptr) return L"";
  return GetLocalizedString(definition->GetEnumLabel(code));
}

}  // namespace DtmLib
