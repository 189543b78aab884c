/*
 * Turns a use case's list of screens into a tabbed sheet and passes commands such as apply,
 * refresh and stop on to its pages. The use case, DTM object and configuration helper must be set
 * before Initialize, since AddScreen looks up each screen through them and hands them on to the
 * page it makes. Once the window exists, commands walk the page list and mostly skip pages that
 * have no window yet. Apply and redraw runs share the in-progress and busy flags of _DtmGui, so a
 * run requested during another one is dropped. PrepareToRelease quiets the pages, and they are
 * deleted when the window is destroyed or, at the latest, in the destructor.
 */
#include "CoreLib/DtmLib/Gui/DtmPropertySheet.h"

#include <cstdlib>

#include "CoreLib/DtmLib/Binder.h"
#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Configuration/CallbackDefinitions.h"
#include "CoreLib/DtmLib/Configuration/DtmConfigurationHelper.h"
#include "CoreLib/DtmLib/Configuration/ScreenDefinition.h"
#include "CoreLib/DtmLib/Configuration/UseCaseDefinition.h"
#include "CoreLib/DtmLib/Gui/DtmGui.h"
#include "CoreLib/DtmLib/Gui/DtmPropertyPage.h"
#include "CoreLib/DtmLib/Gui/PageExports.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/ModuleContext.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "interfaces/GenericDtm.h"
#include "platform/ui/ctl_color.h"

namespace DtmLib {

IMPLEMENT_DYNCREATE(DtmPropertySheet, CPropertySheet)

BEGIN_MESSAGE_MAP(DtmPropertySheet, CPropertySheet)
ON_BN_CLICKED(DtmPropertySheet::kApplyAllButtonId, OnButtonApplyAll)
ON_BN_CLICKED(DtmPropertySheet::kApplyButtonId, OnButtonApply)
ON_BN_CLICKED(DtmPropertySheet::kCloseButtonId, OnButtonClose)
ON_WM_DESTROY()
ON_WM_MOUSEWHEEL()
ON_WM_SETCURSOR()
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

DtmPropertySheet::DtmPropertySheet() { _BackgroundBrush.CreateSolidBrush(GetSysColor(COLOR_BTNFACE)); }

// Destroying the window leads to OnDestroy, which already deletes the pages; the later DeletePages
// call then finds an empty sheet.
DtmPropertySheet::~DtmPropertySheet() {
  BlockEntryLog trace("DtmPropertySheet::~DtmPropertySheet");
  // A sheet whose window never existed (or was never destroyed) still owns pages.
  if (m_hWnd != nullptr) CPropertySheet::DestroyWindow();
  DeletePages();
}

// Gives null for a page that is not a DtmPropertyPage, so callers test the result before using it.
DtmPropertyPage* DtmPropertySheet::ScreenPage(int index) const {
  return dynamic_cast<DtmPropertyPage*>(GetPage(index));
}

// Pages added before an early return stay in the sheet. A null entry is skipped, whereas a false
// result from AddScreen ends the whole loop.
void DtmPropertySheet::Initialize() {
  BlockEntryLog trace("DtmPropertySheet::Initialize");
  ModuleContextScope context;
  if (_Closing || _UseCase == nullptr) return;
  // Read before the check for screens, as OnInitDialog uses both flags to decide which buttons
  // exist and which are enabled.
  _Apply = _UseCase->GetApply() ? 1 : 0;
  _ApplyAll = _UseCase->GetApplyAll() ? 1 : 0;
  const ConfigurationElementList& screens = _UseCase->GetChildren();
  if (screens.empty()) {
    DTM_LOG_ERROR(" DtmPropertySheet::Initialize : screenInfoList Null ");
    return;
  }
  for (ConfigurationElementDefinition* screenInfo : screens) {
    if (!_GenericDtm) {
      DTM_LOG_ERROR(" DtmPropertySheet::Initialize : GenericDtm Null ");
      return;
    }
    if (screenInfo == nullptr) {
      DTM_LOG_ERROR(" DtmPropertySheet::Initialize : screenInfo Null ");
      continue;
    }
    if (!AddScreen(screenInfo)) return;
  }
}

// The result says whether to go on with the next screen, not whether a page was added. A missing
// screen or module definition gives false; an excluded screen or a page class that cannot be made
// gives true.
bool DtmPropertySheet::AddScreen(ConfigurationElementDefinition* element) {
  auto* info = dynamic_cast<ScreenInfo*>(element);
  // An element that is no ScreenInfo still supplies its name and condition as plain attributes,
  // but its page keeps its own default subscription settings.
  const std::wstring name = info != nullptr ? info->GetScreenName() : element->GetAttribute(L"name");
  const std::wstring includeIf = info != nullptr ? info->GetIncludeIf() : element->GetAttribute(L"includeIf");
  // An empty condition always includes the screen. If the application path or the feature cannot
  // be found, the screen is left out, unlike the case of a predicate that cannot be bound.
  if (!includeIf.empty()) {
    com::Bstr appPath;
    if (FAILED(_GenericDtm->GetApplicationPath(appPath.Out()))) {
      DTM_LOG_ERROR(" DtmPropertySheet::Initialize : Getting AppPath Failed ");
      return true;
    }
    FeatureDefinition* feature = _ConfigurationHelper ? _ConfigurationHelper->GetFeatureDefinition(includeIf) : nullptr;
    if (feature == nullptr) {
      DTM_LOG_ERROR("DtmPropertySheet::Initialize : featureDef is NULL for item = " << WStringToString(includeIf));
      return true;
    }
    auto predicate = reinterpret_cast<FeaturePredicateFunction>(GetCallbackFunction(appPath.str(), feature->GetModule()));
    // A predicate that cannot be bound does not hide the screen.
    if (predicate != nullptr && predicate(_DtmGui, feature) == 0) return true;
  }
  // A missing helper also ends in the null check below, which is why the helper can be used
  // without a test after it.
  ScreenDefinition* screen = _ConfigurationHelper ? _ConfigurationHelper->GetScreenDefinition(name) : nullptr;
  if (screen == nullptr) {
    DTM_LOG_ERROR(" DtmPropertySheet::Initialize : Screen Definition null");
    return false;
  }
  ModuleDefinition* provider = _ConfigurationHelper->GetModuleDefinition(L"classProviderMethod");
  if (provider == nullptr) {
    DTM_LOG_ERROR(" DtmPropertySheet::Initialize : Module Definition null");
    return false;
  }
  auto classProvider =
      reinterpret_cast<ClassProviderFunction>(GetRuntimeClassIDInfo(_ApplicationPath, provider->GetModule()));
  // A null provider yields a null record, so one check covers a function that was not found, an
  // unknown screen type and a record without a class.
  RuntimeClassIDInfo* record = classProvider != nullptr ? classProvider(screen->GetScreenType()) : nullptr;
  if (record == nullptr || record->runtimeClass == nullptr) {
    DTM_LOG_ERROR(" DtmPropertySheet::Initialize : pFactory is null");
    return true;
  }
  // The new object belongs to this method until AddPage; an object of another class is therefore
  // deleted here, while an added page is deleted by DeleteSheetPages.
  CObject* object = record->runtimeClass->CreateObject();
  auto* page = dynamic_cast<DtmPropertyPage*>(object);
  if (page == nullptr) {
    delete object;
    return true;
  }
  // A page class made by its default constructor takes the registry's template.
  if (page->m_nIDTemplate == 0 && record->templateId >= 0) page->m_nIDTemplate = static_cast<UINT>(record->templateId);
  // Its template is in the library that provides the page classes, whatever
  // library the process's resources are otherwise taken from.
  if (page->m_hTemplateModule == nullptr) page->m_hTemplateModule = ClassProviderModule(classProvider);
  com::Bstr title;
  _GenericDtm->GetString(com::Bstr(screen->GetLabel()).get(), title.Out());
  page->SetPageTitle(title.str());
  page->_ScreenDefinition = screen;
  if (info != nullptr) {
    page->_SubscriptionInterval = info->GetSubscriptionInterval();
    page->_CanSubscribe = info->CanSubscribe() ? 1 : 0;
    page->_DynamicSubscription = info->IsDynamicSubscription() ? 1 : 0;
    page->_ProcessItem = info->GetProcessItem();
  }
  // The page is given everything it works with before AddPage, so it is complete by the time its
  // dialog can be initialised. Container, user interface and sheet are plain pointers and must
  // outlive the page.
  page->_ConfigurationHelper = _ConfigurationHelper;
  page->SetGenericDtm(_GenericDtm.get());
  page->_DtmContainer = _DtmContainer.get();
  page->_DtmGui = _DtmGui;
  page->_DtmWindow = this;
  page->_UserLevel = _UserLevel;
  AddPage(page);
  return true;
}

// WS_CHILD embeds the sheet in the parent's window instead of opening it as a window of its own.
BOOL DtmPropertySheet::Create(CWnd* parent) {
  BlockEntryLog trace("DtmPropertySheet::Create");
  if (!PreCreateWindow()) return FALSE;
  return CPropertySheet::Create(parent, WS_CHILD | WS_VISIBLE, 0);
}

BOOL DtmPropertySheet::PreCreateWindow() {
  // The sheet changes nothing of its window's creation; the step is traced so
  // that the log shows when the window is about to be made.
  BlockEntryLog trace("DtmPropertySheet::PreCreateWindow");
  return TRUE;
}

BOOL DtmPropertySheet::OnInitDialog() {
  CPropertySheet::OnInitDialog();
  DTM_LOG_INFO("DtmPropertySheet::OnInitDialog start");
  // The tab control learns its sheet before it is subclassed, because messages start to reach it
  // from that moment. The owner-draw style leaves the painting of the tab labels to the program.
  _TabCtrl.SetSheet(this);
  if (HWND tab = reinterpret_cast<HWND>(SendMessage(PSM_GETTABCONTROL))) {
    _TabCtrl.SubclassWindow(tab);
    _TabCtrl.ModifyStyle(0, TCS_OWNERDRAWFIXED);
  }
  // The buttons hang below the sheet's present lower edge: a borderless sheet 400 pixels high gets
  // them from 410 to 440. With a right edge of 500, Cancel spans 413 to 493, Apply 318 to 398 and
  // Apply All 223 to 303, each 80 wide with gaps of 15.
  RECT rect;
  GetWindowRect(&rect);
  rect.bottom += 10;
  ScreenToClient(&rect);
  const int right = rect.right;
  const int bottom = rect.bottom;
  // Buttons created directly do not take over the dialog's font, so it is fetched once and sent to
  // each.
  const auto font = SendMessage(WM_GETFONT);
  auto addButton = [&](CButton& button, const wchar_t* text, UINT id, int left, int rightEdge) {
    button.Create(L"Button", text, WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{left, bottom, rightEdge, bottom + 30}, this,
                  id);
    button.SendMessage(WM_SETFONT, static_cast<WPARAM>(font), TRUE);
  };
  if (_NotTabUseCase) {
    // Shares its identifier with the Cancel button below, so both captions lead to OnButtonClose.
    addButton(_CloseButton, L"Close", kCloseButtonId, right - 87, right - 7);
  } else {
    if (_ApplyAll) addButton(_ApplyAllButton, L"Apply All", kApplyAllButtonId, right - 277, right - 197);
    addButton(_ApplyButton, L"Apply", kApplyButtonId, right - 182, right - 102);
    addButton(_CloseButton, L"Cancel", kCloseButtonId, right - 87, right - 7);
    // Without apply the buttons stay visible but disabled. Apply All may never have been created,
    // hence the test of its handle.
    if (!_Apply) {
      if (_ApplyAllButton.m_hWnd != nullptr) _ApplyAllButton.EnableWindow(FALSE);
      _ApplyButton.EnableWindow(FALSE);
    }
  }
  // Lets keyboard navigation in a surrounding dialog step into the sheet's own controls.
  ModifyStyleEx(0, WS_EX_CONTROLPARENT);
  ModifyStyle(0, WS_TABSTOP);
  UpdateWindow();
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  DTM_LOG_INFO("DtmPropertySheet::OnInitDialog end");
  return TRUE;
}

// Runs one page method on every page that has a window, in page order. The calls are virtual, so a
// derived page's override runs, and their results are ignored: a page that reports failure does
// not stop the ones after it.
void DtmPropertySheet::ApplyPages(BOOL (DtmPropertyPage::*apply)(), bool invalidateTabs) {
  ModuleContextScope context;
  if (_DtmGui == nullptr || _DtmGui->_ApplyInProgress) return;
  _DtmGui->SetApplyInProgress();
  _DtmGui->_Busy = true;
  for (int i = 0; i < GetPageCount(); ++i) {
    DtmPropertyPage* page = ScreenPage(i);
    if (page != nullptr && ::IsWindow(page->m_hWnd)) (page->*apply)();
  }
  if (invalidateTabs && ::IsWindow(m_hWnd) && _TabCtrl.m_hWnd != nullptr) _TabCtrl.Invalidate(TRUE);
  _DtmGui->ResetApplyInProgress();
  _DtmGui->_Busy = false;
}

void DtmPropertySheet::OnButtonApplyAll() {
  BlockEntryLog trace("DtmPropertySheet::OnButtonApplyAll");
  ApplyPages(&DtmPropertyPage::OnApply, true);
}

// Takes the button's path without consulting _Apply or _ApplyAll, so Notify can start it even when
// no such button is shown.
void DtmPropertySheet::ApplyAll() { OnButtonApplyAll(); }

// Applies the active page only, but sets the same flags as ApplyPages, so the two exclude each
// other.
void DtmPropertySheet::OnButtonApply() {
  ModuleContextScope context;
  if (_DtmGui == nullptr || _DtmGui->_ApplyInProgress) return;
  _DtmGui->SetApplyInProgress();
  _DtmGui->_Busy = true;
  BlockEntryLog trace("DtmPropertySheet::OnButtonApply");
  DtmPropertyPage* page = dynamic_cast<DtmPropertyPage*>(GetActivePage());
  if (page != nullptr) {
    page->OnApply();
  } else {
    DTM_LOG_ERROR("dtmPage Page is null in  DtmPropertySheet:: OnButtonApply");
  }
  _DtmGui->ResetApplyInProgress();
  _DtmGui->_Busy = false;
}

// Goes through ApplyPages and is therefore dropped, not queued, while an apply is running.
void DtmPropertySheet::ReDrawUI() {
  BlockEntryLog trace("DtmPropertySheet::ReDrawUI");
  ApplyPages(&DtmPropertyPage::ReDrawPage, false);
}

void DtmPropertySheet::OnButtonClose() {
  BlockEntryLog trace("DtmPropertySheet::OnButtonClose");
  // After PrepareToRelease has set _Closing, a click has no effect.
  if (!_Closing) Close();
}

// Returns 0 for every code, unknown ones included. The dirty state is reported through the DTM's
// application data, not through the result.
int DtmPropertySheet::Notify(int code) {
  BlockEntryLog trace("DtmPropertySheet::Notify");
  switch (code) {
    case kNotifyRefresh:
      for (int i = 0; i < GetPageCount(); ++i) {
        DtmPropertyPage* page = ScreenPage(i);
        if (page != nullptr && ::IsWindow(page->m_hWnd)) page->RefreshDataAsync();
      }
      break;
    case kNotifyApplyAll:
      ApplyAll();
      break;
    case kNotifyReDraw:
      ReDrawUI();
      break;
    case kNotifyReportDirty: {
      if (!_GenericDtm) throw com::ComError(E_POINTER);
      // Reports the pages' _HasHotControls flags; the _DataWritten flags that HasDirtyPage reads
      // play no part here.
      com::Variant dirty = com::Variant::Bool(HasHotPage());
      VARIANT_BOOL stored = VARIANT_FALSE;
      _GenericDtm->SetApplicationData(com::Bstr(L"SET_CHECK_IS_DIRTY").get(), dirty.raw(), &stored);
      break;
    }
    default:
      break;
  }
  return 0;
}

// Refreshes the first page with a window whose screen name matches, and only when flag is 0. The
// result is 0 in every case, so a caller cannot tell whether a page was found.
int DtmPropertySheet::NotifyPage(int, std::wstring pageName, int flag) {
  BlockEntryLog trace("DtmPropertySheet::NotifyPage");
  if (flag != 0) return 0;
  for (int i = 0; i < GetPageCount(); ++i) {
    DtmPropertyPage* page = ScreenPage(i);
    if (page == nullptr || !::IsWindow(page->m_hWnd) || page->_ScreenDefinition == nullptr) continue;
    if (page->_ScreenDefinition->GetName() == pageName) {
      page->RefreshDataAsync();
      break;
    }
  }
  return 0;
}

// Returns 1 only when the sheet has no window. The control is taken to belong to the active page,
// and the tabs are repainted even if there is no such page.
int DtmPropertySheet::UserValueChanged(IDtmControl* control) {
  BlockEntryLog trace("DtmPropertySheet::UserValueChanged");
  if (!::IsWindow(m_hWnd)) return 1;
  DtmPropertyPage* page = dynamic_cast<DtmPropertyPage*>(GetActivePage());
  if (page != nullptr && ::IsWindow(page->m_hWnd)) page->UserValueChanged(control);
  if (_TabCtrl.m_hWnd != nullptr) _TabCtrl.Invalidate(TRUE);
  return 0;
}

void DtmPropertySheet::RefreshItems(ItemCollection& items) {
  for (int i = 0; i < GetPageCount(); ++i) {
    DtmPropertyPage* page = ScreenPage(i);
    // The qualified name bypasses virtual dispatch, so an override of RefreshItems in a page class
    // is not called here.
    if (page != nullptr && ::IsWindow(page->m_hWnd)) page->DtmUIBase::RefreshItems(items);
  }
}

// Not a pause: each page reached is also marked as closing. Pages without a window are left alone,
// whereas PrepareToRelease includes them.
void DtmPropertySheet::StopSubscription() {
  BlockEntryLog trace("DtmPropertySheet::StopSubscription");
  for (int i = 0; i < GetPageCount(); ++i) {
    DtmPropertyPage* page = ScreenPage(i);
    if (page == nullptr || !::IsWindow(page->m_hWnd)) continue;
    page->StopSubscription();
    DtmPropertyPage::MarkClosing(page);
  }
}

bool DtmPropertySheet::PrepareToRelease() {
  DTM_LOG_INFO("DtmPropertySheet::PrepareToRelease start");
  // Set first, so that Initialize and the close button do nothing from here on. The pages
  // themselves remain until DeletePages.
  _Closing = true;
  for (int i = GetPageCount() - 1; i >= 0; --i) {
    DtmPropertyPage* page = ScreenPage(i);
    if (page == nullptr) continue;
    page->StopSubscription();
    page->SetClosing();
  }
  DTM_LOG_INFO("DtmPropertySheet::PrepareToRelease End");
  return true;
}

bool DtmPropertySheet::HasHotPage() {
  if (!::IsWindow(m_hWnd)) return false;
  for (int i = GetPageCount() - 1; i >= 0; --i) {
    DtmPropertyPage* page = ScreenPage(i);
    if (page != nullptr && page->_HasHotControls) return true;
  }
  return false;
}

// Unlike HasHotPage, this still answers when the sheet has no window.
int DtmPropertySheet::HasDirtyPage() {
  for (int i = GetPageCount() - 1; i >= 0; --i) {
    DtmPropertyPage* page = ScreenPage(i);
    if (page != nullptr && page->_DataWritten) return 1;
  }
  return 0;
}

// Compares the screen definition's name exactly, not the title shown on the tab.
bool DtmPropertySheet::HasPage(std::wstring& screenName) {
  for (int i = 0; i < GetPageCount(); ++i) {
    DtmPropertyPage* page = ScreenPage(i);
    if (page != nullptr && page->_ScreenDefinition != nullptr && page->_ScreenDefinition->GetName() == screenName) {
      return true;
    }
  }
  return false;
}

// The first match wins; without a match the active page stays as it is.
void DtmPropertySheet::ActivatePage(std::wstring& screenName) {
  for (int i = 0; i < GetPageCount(); ++i) {
    DtmPropertyPage* page = ScreenPage(i);
    if (page != nullptr && page->_ScreenDefinition != nullptr && page->_ScreenDefinition->GetName() == screenName) {
      SetActivePage(i);
      return;
    }
  }
}

// The visible cursor does not change here but in OnSetCursor, when the next WM_SETCURSOR arrives.
void DtmPropertySheet::SetWaitCursor(int on) {
  _WaitCursor = on;
  _TabCtrl._Locked = on;
}

BOOL DtmPropertySheet::DestroyWindow() { return CPropertySheet::DestroyWindow(); }

void DtmPropertySheet::DeletePages() { DeleteSheetPages(*this); }

void DtmPropertySheet::OnDestroy() {
  BlockEntryLog trace("DtmPropertySheet::OnDestroy");
  // WM_DESTROY arrives while the sheet's window and its children still exist, so the pages can be
  // removed in an orderly way before default handling.
  DeletePages();
  Default();
}

// Scrolls the parent window rather than the sheet. Without a parent or a usable vertical range it
// returns FALSE and posts nothing.
BOOL DtmPropertySheet::OnMouseWheel(UINT, short delta, POINT) {
  BlockEntryLog trace("DtmPropertySheet::OnMouseWheel");
  HWND parent = ::GetParent(m_hWnd);
  if (parent == nullptr) return FALSE;
  SCROLLINFO range{};
  range.cbSize = sizeof(range);
  range.fMask = SIF_RANGE;
  if (!::GetScrollInfo(parent, SB_VERT, &range) || range.nMin == range.nMax) return FALSE;
  UINT lines = 3;
  ::SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
  // Scales wheel notches by the system's line setting, with 3 lines counting as one step: a delta
  // of -240 at 6 lines gives 2 * 6 / 3 = 4 steps down. A delta of 40 gives 0 and is raised to 1.
  // The page-at-a-time setting becomes -1 in the cast and also ends as one step.
  int steps = (std::abs(static_cast<int>(delta)) / WHEEL_DELTA) * static_cast<int>(lines) / 3;
  if (steps < 1) steps = 1;
  const WPARAM code = delta > 0 ? SB_LINEUP : SB_LINEDOWN;
  // Posted, so this handler returns before the parent scrolls; the zero last argument denotes the
  // parent's own scroll bar, not a control.
  for (int i = 0; i < steps; ++i) ::PostMessageW(parent, WM_VSCROLL, code, 0);
  return TRUE;
}

BOOL DtmPropertySheet::OnSetCursor(CWnd*, UINT, UINT) {
  if (GetWaitCursor() != 0) {
    ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
    // Returning without Default keeps the hourglass, which default handling could replace with
    // another cursor.
    return TRUE;
  }
  return static_cast<BOOL>(Default());
}

}  // namespace DtmLib
