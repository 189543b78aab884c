/*
 * Runs a property page whose bound controls show item values: it reads them in cycles, writes the
 * edited ones and scrolls content taller than the page. OnInitDialog prepares the timer id, the
 * subscription items and the scroll range; OnSetActive then starts a refresh, and OnKillActive
 * halts the cycle or takes the static items out of it. A timer tick stops its own timer before it
 * reads, so the cycle goes on only when StartSubscription is called again. _TimerStopped,
 * _ClosingWindow and _IsActivating tie these handlers together. Scroll positions count lines, not
 * pixels, and stay between 0 and _ScrollMax.
 */
#include "CoreLib/DtmLib/Gui/DtmPropertyPage.h"

#include <algorithm>
#include <vector>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Configuration/CallbackDefinitions.h"
#include "CoreLib/DtmLib/Configuration/DataItemDefinition.h"
#include "CoreLib/DtmLib/Configuration/DtmConfigurationHelper.h"
#include "CoreLib/DtmLib/Configuration/EnumerationDefinition.h"
#include "CoreLib/DtmLib/Gui/CDtmWindow.h"
#include "CoreLib/DtmLib/Gui/DtmGui.h"
#include "CoreLib/DtmLib/Gui/DtmPropertySheet.h"
#include "CoreLib/DtmLib/Gui/PageControls.h"
#include "platform/ui/ctl_color.h"
#include "platform/ui/wnd.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/ModuleContext.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "platform/win/message.h"

namespace DtmLib {
namespace {

// The wait cursor for the time of one page operation; the cursor shown before
// comes back on every way out.
class PageWaitCursor {
 public:
  // SetCursor returns the cursor it replaces, so this one call both shows the wait cursor and
  // saves the old one.
  PageWaitCursor() : previous_(::SetCursor(::LoadCursorW(nullptr, IDC_WAIT))) {}
  ~PageWaitCursor() { ::SetCursor(previous_); }
  // A copy would put the saved cursor back a second time, at the end of its own life.
  PageWaitCursor(const PageWaitCursor&) = delete;
  PageWaitCursor& operator=(const PageWaitCursor&) = delete;

 private:
  HCURSOR previous_;
};

}  // namespace

namespace {

// The visible height follows the page's client height, so the scroll range
// covers only what does not fit and a page whose content fits has no scroll
// bar. A taller page may leave the scroll position past the new end: the
// contents move back down by what the range lost.
void FollowClientHeight(DtmPropertyPage& page, int height) {
  // A window reports height 0 when it is minimized; the last real height is kept then, and with it
  // the scroll position.
  if (height <= 0 || height == page._VisibleHeight) return;
  page._VisibleHeight = static_cast<std::uint16_t>(std::min(height, 0xFFFF));
  // Taken before UpdateScrollRange, which may lower the position. If it falls from 10 to 4, the
  // contents move down by 6 lines.
  const int position = page._ScrollPosition;
  page.UpdateScrollRange();
  if (page._ScrollPosition != position)
    page.ScrollWindow(0, (position - page._ScrollPosition) * DtmPropertyPage::kScrollLinePixels);
}

}  // namespace

IMPLEMENT_DYNCREATE(DtmPropertyPage, CPropertyPage)

BEGIN_MESSAGE_MAP(DtmPropertyPage, CPropertyPage)
ON_WM_TIMER()
ON_WM_DESTROY()
ON_WM_VSCROLL()
DTM_ON_WM(WM_SIZE, {
  static_cast<DtmPropertyPage*>(w)->CWnd::OnSize(static_cast<UINT>(p), LOWORD(l), HIWORD(l));
  FollowClientHeight(*static_cast<DtmPropertyPage*>(w), HIWORD(l));
  return 0;
})
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

DtmPropertyPage::DtmPropertyPage() { _BackgroundBrush.CreateSolidBrush(GetSysColor(COLOR_BTNFACE)); }

DtmPropertyPage::DtmPropertyPage(UINT templateId) : CPropertyPage(templateId) {
  _BackgroundBrush.CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
}

DtmPropertyPage::~DtmPropertyPage() { BlockEntryLog trace("DtmPropertyPage::~DtmPropertyPage"); }

BOOL DtmPropertyPage::OnInitDialog() {
  BlockEntryLog trace("DtmPropertyPage::OnInitDialog");
  if (_DtmGui != nullptr) _DtmGui->CheckConnection();
  if (_DtmWindow != nullptr) _DtmWindow->SetWaitCursor(1);
  const BOOL result = CPropertyPage::OnInitDialog();
  // OnApply, ReDraw and UserValueChanged test this saved handle to learn whether the page's window
  // still exists.
  _WndHandle = m_hWnd;
  // Registering a new text gives a number from 0xC000 to 0xFFFF that no other registered name has.
  // It serves here only as the timer id, which keeps it apart from small, fixed ids on the same
  // window.
  if (_CanSubscribe) _RefreshTimerId = RegisterWindowMessageW(CreateGuidString().c_str());
  InitializeScreenSubscription();
  // Looks only at the controls that are in _Controls by now; one bound later adds no feature
  // items.
  AddFeatureRefreshItems();
  RECT client{};
  GetClientRect(&client);
  // The field holds 16 bits: without the limit, a height of 70000 would be stored as 4464.
  if (client.bottom - client.top > 0) _VisibleHeight = static_cast<std::uint16_t>(std::min<LONG>(client.bottom - client.top, 0xFFFF));
  // A page that sets no content extent of its own shows its template whole.
  if (_PageHeight != kDefaultPageHeight && _PageHeight > _VisibleHeight) InitializeScrolling();
  if (_DtmWindow != nullptr) _DtmWindow->SetWaitCursor(0);
  return result;
}

// Works in two passes. The first collects the feature names that the entries of each bound
// enumeration depend on; the second subscribes to the items listed under each feature's
// "refreshRelation", so that what decides an entry's presence is read along with the page.
void DtmPropertyPage::AddFeatureRefreshItems() {
  if (_ConfigurationHelper == nullptr) return;
  std::vector<std::wstring> features;
  // Every bound control counts, also a data control that is not active (it is
  // not in the data-control map, but its entries still depend on features).
  for (const auto& bound : _Controls) {
    IDtmControl* control = bound.second;
    if (control == nullptr) continue;
    com::ComPtr<IDTMDataControl> data = QueryControlInterface<IDTMDataControl>(control);
    if (!data || !QueryControlInterface<IDTMEnumeration>(data.get())) continue;
    com::Bstr nameText;
    // A failure code alone does not drop the control: if a name came back all the same, it is
    // used.
    if (FAILED(control->get_Name(nameText.Out())) && nameText.is_null()) continue;
    const std::wstring itemName = nameText.str();
    DataItemDefinition* item = _ConfigurationHelper->GetDataItemDefinition(itemName);
    if (item == nullptr) continue;
    // An item that names no enumeration is looked up under its own name.
    const std::wstring enumName = item->GetEnumerationName().empty() ? itemName : item->GetEnumerationName();
    EnumerationDefinition* definition = _ConfigurationHelper->GetEnumerationDefinition(enumName);
    if (definition == nullptr) continue;
    const XmlNode node = definition->GetXmlNode();
    if (!node) {
      DTM_LOG_ERROR(" DtmUIBase::SetEnumDefinition : enumXML is Null");
      continue;
    }
    const xml::NodeList children = node.childNodes();
    for (long i = 0; i < children.length(); ++i) {
      xml::Node entry = children.item(i);
      if (entry.nodeType() != xml::NodeType::Element) continue;
      std::wstring feature = TrimString(entry.getAttribute(L"includeIf").value_or(L""));
      // The binding may already have rewritten the entry: the feature's name
      // is then kept beside the marker.
      if (feature == kIncludeIfTrueMarker || feature == kIncludeIfFalseMarker) {
        feature = TrimString(entry.getAttribute(L"includeIfEx").value_or(L""));
      }
      // An empty name means an entry without a condition, which adds nothing to refresh.
      if (!feature.empty()) features.push_back(feature);
    }
  }
  for (const std::wstring& name : features) {
    FeatureDefinition* feature = _ConfigurationHelper->GetFeatureDefinition(name);
    if (feature == nullptr) continue;
    ConfigurationElementDefinition* relation = feature->GetChildElement(L"refreshRelation");
    if (relation == nullptr) continue;
    for (const ConfigurationElementDefinition* child : relation->GetChildren()) {
      // The child's name is itself the name of the item to read.
      if (child != nullptr) _SubscriptionItems.Add(Item(child->GetName()));
    }
  }
}

void DtmPropertyPage::StartSubscription() {
  BlockEntryLog trace("DtmPropertyPage::StartSubscription");
  // This line and the refresh's others come at every refresh of an open page
  // (a day of a screen: 86,400 of each): DEBUG, not the installed log's INFO.
  DTM_LOG_DEBUG("DtmPropertyPage::StartSubscription : Start Subscription of Page " << WStringToString(_PageTitle));
  // A timer that is already running is left alone, since setting it again under the same id would
  // restart its interval and put off the next tick.
  if (_TimerStopped && _CanSubscribe && ::IsWindow(m_hWnd)) {
    SetTimer(_RefreshTimerId, static_cast<UINT>(_SubscriptionInterval));
    _TimerStopped = 0;
  }
}

void DtmPropertyPage::StopSubscription() {
  BlockEntryLog trace("DtmPropertyPage::StopSubscription");
  DTM_LOG_DEBUG("DtmPropertyPage::StopSubscription : Stoping Subscription of Page " << WStringToString(_PageTitle));
  if (_TimerStopped) return;
  if (KillTimer(_RefreshTimerId)) {
    // Set only once the timer is really gone, because StartSubscription relies on it to decide
    // whether to set a new one.
    _TimerStopped = 1;
  } else {
    DTM_LOG_ERROR("DtmPropertyPage::StopSubscription : Kill Timer failed for Page" << WStringToString(_PageTitle));
  }
}

void DtmPropertyPage::OnTimer(UINT_PTR timerId) {
  ModuleContextScope context;
  if (!::IsWindow(m_hWnd)) {
    DTM_LOG_INFO("DtmPropertyPage::OnTimer : Is not Window stoping subscription for page "
                 << WStringToString(_PageTitle));
    StopSubscription();
    return;
  }
  // Ticks of other timers on this window do not touch the subscription.
  if (timerId != _RefreshTimerId || !_CanSubscribe) return;
  // Stopping first makes each tick a single shot: a read that takes longer than the interval is
  // not overtaken by a second one. With no items to read, the timer simply stays off.
  StopSubscription();
  if (!_SubscriptionItems.empty()) {
    DTM_LOG_DEBUG("Subscription running for " << WStringToString(_PageTitle));
    // The timer is already stopped here, so a closing page starts no further read.
    if (_ClosingWindow) return;
    AsyncReadItems(_SubscriptionItems);
  }
  Default();
}

BOOL DtmPropertyPage::OnSetActive() {
  // While this is set, OnKillActive refuses to leave the page, so a switch that arrives in the
  // middle of the activation cannot undo it halfway.
  _IsActivating = 1;
  BlockEntryLog trace("DtmPropertyPage::OnSetActive");
  ModuleContextScope context;
  if (_DtmGui != nullptr) _DtmGui->CheckConnection();
  const BOOL result = CPropertyPage::OnSetActive();
  if (!_ClosingWindow) {
    previousCursor_ = ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
    // Only the first activation takes this branch; later ones resume what OnKillActive halted.
    if (_IsPageInitialized == 0) {
      _IsPageInitialized = 1;
      AddStaticItemsToSubscribtion();
      RefreshDataAsync();
    } else {
      // Mirrors OnKillActive: a dynamic subscription gets back the static items removed there, any
      // other gets its timer back. The two branches must be changed together.
      if (_DynamicSubscription) {
        AddStaticItemsToSubscribtion();
      } else {
        StartSubscription();
      }
      RefreshDataAsync();
      ::SetCursor(previousCursor_);
    }
  }
  _IsActivating = 0;
  return result;
}

BOOL DtmPropertyPage::OnKillActive() {
  // FALSE keeps this page the active one.
  if (_IsActivating) return FALSE;
  BlockEntryLog trace("DtmPropertyPage::OnKillActive");
  const BOOL result = CPropertyPage::OnKillActive();
  if (_DynamicSubscription) {
    DTM_LOG_INFO("DtmPropertyPage::OnKillActive : Removing Static Items from subscription for Page "
                 << WStringToString(_PageTitle));
    RemoveStaticItemsFromSubscribtion();
  } else {
    StopSubscription();
  }
  return result;
}

void DtmPropertyPage::RedrawPageAndTabs() {
  if (CWnd* parent = GetParent()) {
    // The tab control belongs to the sheet, not to the page, so redrawing the page alone would
    // leave the tabs as they were.
    if (HWND tab = reinterpret_cast<HWND>(parent->SendMessage(PSM_GETTABCONTROL))) ::InvalidateRect(tab, nullptr, TRUE);
  }
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
  Invalidate(TRUE);
}

bool DtmPropertyPage::AppliesValues() {
  const auto* sheet = dynamic_cast<const DtmPropertySheet*>(GetParent());
  // A page whose parent is not a DtmPropertySheet, or that has no parent, counts as applying its
  // values; only such a sheet can turn this off through _Apply.
  return sheet == nullptr || sheet->_Apply != 0;
}

BOOL DtmPropertyPage::OnApply() {
  BlockEntryLog trace("DtmPropertyPage::OnApply");
  PageWaitCursor waitCursor;
  WriteHotItemsAndProcessResult();
  ValidatePageSanity();
  // Checked after the write, as the window may be gone by then; nothing below may run without it.
  if (!::IsWindow(_WndHandle)) return FALSE;
  RedrawPageAndTabs();
  CPropertyPage::OnApply();
  return TRUE;
}

// Writes the edited values through OnApply as well as repainting. ReDraw repaints without writing
// them, because it calls the base class's OnApply directly.
BOOL DtmPropertyPage::ReDrawPage() {
  BlockEntryLog trace("DtmPropertyPage::ReDrawPage");
  // The apply checks each edited value; a refused one stays edited and marked.
  ValidateHotItems();
  OnApply();
  return TRUE;
}

void DtmPropertyPage::ReDraw() {
  if (!::IsWindow(_WndHandle)) return;
  RedrawPageAndTabs();
  CPropertyPage::OnApply();
}

void DtmPropertyPage::OnCancel() {
  BlockEntryLog trace("DtmPropertyPage::OnCancel");
  CPropertyPage::OnCancel();
}

void DtmPropertyPage::UserValueChanged(IDtmControl* control) {
  BlockEntryLog trace("DtmPropertyPage::UserValueChanged");
  if (!::IsWindow(_WndHandle) || control == nullptr) return;
  // Runs for every change, before the checks below drop controls that carry no data or are not
  // hot.
  ValidatePageSanity();
  com::Bstr name;
  if (control->get_Name(name.Out()) != S_OK) {
    DTM_LOG_ERROR("DtmPropertyPage::UserValueChanged get_Name failed");
    return;
  }
  com::ComPtr<IDTMDataControl> data = QueryControlInterface<IDTMDataControl>(control);
  if (!data) return;
  VARIANT_BOOL hot = VARIANT_FALSE;
  if (data->get_Hot(&hot) != S_OK) {
    DTM_LOG_ERROR("DtmPropertyPage::UserValueChanged get_Hot failed");
    return;
  }
  // The post-edit action is meant for edited values only; a control that is not hot ends here
  // without one.
  if (hot == VARIANT_TRUE) ApplyPostEditAction(name.str());
}

void DtmPropertyPage::OnDestroy() {
  BlockEntryLog trace("DtmPropertyPage::OnDestroy");
  CPropertyPage::OnDestroy();
}

void DtmPropertyPage::SetPageTitle(std::wstring title) {
  BlockEntryLog trace("DtmPropertyPage::SetPageTitle");
  PageWaitCursor waitCursor;
  // Stored in the member first, so that pszTitle refers to text that outlives this call.
  _PageTitle = std::move(title);
  // Without this flag the sheet takes the title from the page's template and ignores pszTitle.
  m_psp.dwFlags |= PSP_USETITLE;
  m_psp.pszTitle = _PageTitle;
}

void DtmPropertyPage::InitializeScrolling() {
  // Must be zero before UpdateScrollRange, whose ContentBottom adds the scrolled distance to the
  // controls' places.
  _ScrollPosition = 0;
  GetClientRect(&_ClientRect);
  _ClientRect.bottom = _PageHeight;
  SetScrollPos(SB_VERT, 0, TRUE);
  UpdateScrollRange();
}

void DtmPropertyPage::UpdateScrollRange() {
  // Whole lines up to the bottom of the content; a page step shows the next
  // visible height.
  // A page with a content extent of its own scrolls to the end of its
  // content: no further (nothing would show), and not less (what lies lower
  // could not be reached).
  const int reach = _PageHeight == kDefaultPageHeight ? 0 : ContentBottom();
  const int hidden = reach - static_cast<int>(_VisibleHeight);
  _ScrollMax = hidden > 0 ? (hidden + kScrollLinePixels - 1) / kScrollLinePixels : 0;
  _ScrollPageStep = _VisibleHeight / kScrollLinePixels;
  // A range that shrank may leave the position past its end. Callers that need the contents to
  // follow move them themselves, as FollowClientHeight does.
  if (_ScrollPosition > _ScrollMax) _ScrollPosition = _ScrollMax;
  ::SetScrollRange(m_hWnd, SB_VERT, 0, _ScrollMax, FALSE);
  SetScrollPos(SB_VERT, _ScrollPosition, TRUE);
}

int DtmPropertyPage::ContentBottom() const {
  if (m_hWnd == nullptr) return 0;
  int bottom = 0;
  for (HWND child : platform::ui::ChildWindows(m_hWnd)) {
    // The child's own style: the page itself may not be shown yet.
    if ((::GetWindowLongW(child, GWL_STYLE) & WS_VISIBLE) == 0) continue;
    bottom = std::max<int>(bottom, platform::ui::WindowRectInParent(child).bottom);
  }
  // Scrolling moves the child windows, so the scrolled distance is added back to give the bottom
  // as it is at position 0. Without a visible child the result is 0, which leaves no scroll range.
  return bottom == 0 ? 0 : bottom + _ScrollPosition * kScrollLinePixels;
}

void DtmPropertyPage::ResetScrollPosition() {
  // Uses the position before it is cleared; a positive distance moves the contents back down.
  ScrollWindow(0, _ScrollPosition * kScrollLinePixels);
  _ScrollPosition = 0;
  SetScrollPos(SB_VERT, 0, TRUE);
}

int DtmPropertyPage::ScrollChangeFor(UINT code, UINT position) const {
  // The page step is 0 when the page is lower than one line; it still has to move by one.
  const int page = _ScrollPageStep < 1 ? 1 : _ScrollPageStep;
  switch (code) {
    case SB_LINEUP: return -1;
    case SB_LINEDOWN: return 1;
    case SB_PAGEUP: return -page;
    case SB_PAGEDOWN: return page;
    // The thumb reports an absolute position, while the result is a change: dragged from 5 to 12,
    // it gives 7.
    case SB_THUMBTRACK: return static_cast<int>(position) - _ScrollPosition;
    case SB_TOP: return -_ScrollPosition;
    case SB_BOTTOM: return _ScrollMax - _ScrollPosition;
    default: return 0;
  }
}

void DtmPropertyPage::ScrollLines(int lines) {
  // Both limits keep the position within 0 and _ScrollMax: at position 3 of 10, a step of 9
  // becomes 7 and a step of -9 becomes -3.
  if (lines < -_ScrollPosition) lines = -_ScrollPosition;
  if (lines > _ScrollMax - _ScrollPosition) lines = _ScrollMax - _ScrollPosition;
  if (lines == 0) return;
  _ScrollPosition += lines;
  // The contents move against the scroll direction, hence the minus: scrolling down shifts them
  // up.
  ScrollWindow(0, -kScrollLinePixels * lines);
  SetScrollPos(SB_VERT, _ScrollPosition, TRUE);
}

void DtmPropertyPage::OnVScroll(UINT code, UINT position, CScrollBar* scrollBar) {
  ScrollLines(ScrollChangeFor(code, position));
  CPropertyPage::OnVScroll(code, position, scrollBar);
}

CBrush* DtmPropertyPage::OnCtlColor(CDC* dc, CWnd* window, UINT controlKind) {
  // The page keeps ownership of this brush, which has to live as long as the window can be
  // painted.
  if (window == this) return &_BackgroundBrush;
  return platform::ui::BaseCtlColor(this, dc, window, controlKind);
}

void DtmPropertyPage::MarkClosing(DtmPropertyPage* page) {
  ModuleContextScope context;
  // From here on OnTimer starts no read and OnSetActive no refresh.
  if (page != nullptr) page->_ClosingWindow = true;
}

// Deletes every page of the sheet, so the pages must come from new and no pointer to them may be
// used afterwards. The active page goes last: removing it earlier would make the sheet activate
// another page that is about to be deleted.
void DeleteSheetPages(CPropertySheet& sheet) {
  auto remove = [&sheet](CPropertyPage* page) {
    if (auto* screen = dynamic_cast<DtmPropertyPage*>(page)) screen->CleanupUIBase();
    // Removed before it is deleted, so that the sheet never holds a pointer to a deleted page.
    sheet.RemovePage(page);
    delete page;
  };
  CPropertyPage* active = sheet.GetActivePage();
  // Counts down because each removal shifts the indexes of the pages after it. With three pages
  // and the first one active, the order is 2, 1, then 0.
  for (int i = sheet.GetPageCount() - 1; i >= 0; --i) {
    CPropertyPage* page = sheet.GetPage(i);
    if (page != active) remove(page);
  }
  if (active != nullptr && sheet.GetPageIndex(active) >= 0) remove(active);
}

}  // namespace DtmLib
