/*
 * Runs a sheet of dialog pages, as tabs or as a wizard, with at most one page active. Create
 * measures the pages, builds the frame and controls and activates the start page; page windows are
 * made on first activation and afterwards hidden or shown. Button clicks and PSM_PRESSBUTTON meet
 * in PressButton, which applies, cancels or navigates, while tab clicks arrive as notifications in
 * OnWndMsg. active_ indexes pages_ and has to stay in step with the tab selection; -1 means no
 * active page. EndDialog only sets done_ and result_, which the loop in DoModal reads.
 */
#include "platform/ui/property_sheet.h"

#include <algorithm>

#include "platform/log.h"
#include "platform/ui/controls.h"
#include "platform/ui/dc.h"

namespace {
constexpr int kSheetMargin = 7;
constexpr int kSheetButtonWidth = 75;
constexpr int kSheetButtonHeight = 23;
constexpr int kSheetButtonGap = 6;

// A page without a module of its own takes its template from the shared resource module. Callers
// have to allow for a null result.
const platform::ui::DialogTemplate* TemplateOfPage(const CPropertyPage* page) {
  const HMODULE module = page->m_hTemplateModule ? page->m_hTemplateModule : platform::ui::ResourceModule();
  return platform::ui::FindDialogTemplate(module, page->m_nIDTemplate);
}
}  // namespace

// The runtime class set up here is what lets GetSheet check that a page's parent really is a
// sheet.
IMPLEMENT_DYNAMIC(CPropertyPage, CDialog)
IMPLEMENT_DYNAMIC(CPropertySheet, CWnd)

BOOL CPropertyPage::OnSetActive() { return TRUE; }
BOOL CPropertyPage::OnKillActive() { return UpdateData(TRUE); }
BOOL CPropertyPage::OnApply() {
  OnOK();
  return TRUE;
}
void CPropertyPage::OnReset() { OnCancel(); }
BOOL CPropertyPage::OnQueryCancel() { return TRUE; }
LRESULT CPropertyPage::OnWizardBack() { return 0; }
LRESULT CPropertyPage::OnWizardNext() { return 0; }
BOOL CPropertyPage::OnWizardFinish() { return TRUE; }

// Without a window only the flag is kept. With one, the sheet finds this page by the handle in
// wParam and works out the Apply button anew from the flags of its pages.
void CPropertyPage::SetModified(BOOL changed) {
  modified_ = changed != FALSE;
  if (m_hWnd != nullptr)
    ::SendMessageW(::GetParent(m_hWnd), changed ? PSM_CHANGED : PSM_UNCHANGED, reinterpret_cast<WPARAM>(m_hWnd), 0);
}

CPropertySheet* CPropertyPage::GetSheet() const {
  return m_hWnd ? DYNAMIC_DOWNCAST(CPropertySheet, CWnd::FromHandlePermanent(::GetParent(m_hWnd))) : nullptr;
}

CPropertySheet::CPropertySheet(LPCWSTR caption, CWnd* parent, UINT selectPage) : parent_(parent) {
  m_psh.pszCaption = caption ? caption : L"";
  m_psh.nStartPage = selectPage;
}

CPropertySheet::~CPropertySheet() = default;

// An index out of range gives null, and other methods lean on this: active_ of -1 or a failed
// GetPageIndex needs no test of its own before the call.
CPropertyPage* CPropertySheet::GetPage(int index) const {
  return index >= 0 && index < GetPageCount() ? pages_[static_cast<std::size_t>(index)] : nullptr;
}

int CPropertySheet::GetPageIndex(const CPropertyPage* page) const {
  auto it = std::find(pages_.begin(), pages_.end(), page);
  return it == pages_.end() ? -1 : static_cast<int>(it - pages_.begin());
}

// Without a window no page has been activated, so the chosen start page is reported instead.
CPropertyPage* CPropertySheet::GetActivePage() const {
  return m_hWnd != nullptr ? GetPage(active_) : GetPage(static_cast<int>(m_psh.nStartPage));
}

std::wstring CPropertySheet::TabText(CPropertyPage* page) const {
  if ((page->m_psp.dwFlags & PSP_USETITLE) != 0) return page->m_psp.pszTitle;
  const platform::ui::DialogTemplate* dialog = TemplateOfPage(page);
  return dialog ? dialog->caption : std::wstring{};
}

void CPropertySheet::InsertTab(int index, CPropertyPage* page) {
  if (CTabCtrl* tab = GetTabControl()) tab->InsertItem(index, TabText(page).c_str(), index);
}

// Null and pages already listed are ignored. On a live sheet without an active page, the new page
// is activated at once.
void CPropertySheet::AddPage(CPropertyPage* page) {
  if (page == nullptr || GetPageIndex(page) >= 0) return;
  pages_.push_back(page);
  if (m_hWnd != nullptr) {
    InsertTab(GetPageCount() - 1, page);
    if (active_ < 0) SetActivePage(GetPageCount() - 1);
  }
}

void CPropertySheet::RemovePage(CPropertyPage* page) { RemovePage(GetPageIndex(page)); }

// The order matters: the replacement is shown while the old indexes still hold, then the page's
// window goes, and only then does the page leave pages_ and the later indexes shift down. The
// removed page is not asked through OnKillActive, so it cannot refuse.
void CPropertySheet::RemovePage(int index) {
  CPropertyPage* page = GetPage(index);
  if (page == nullptr) return;
  if (m_hWnd != nullptr && index == active_) {
    // The neighbour before it (or after it, for the first page) becomes active.
    const int next = GetPageCount() > 1 ? (index > 0 ? index - 1 : 1) : -1;
    CPropertyPage* replacement = GetPage(next);
    bool shown = false;
    if (replacement != nullptr && (replacement->m_hWnd != nullptr || CreatePageWindow(replacement)) &&
        replacement->OnSetActive()) {
      replacement->ShowWindow(SW_SHOW);
      active_ = next;
      shown = true;
    }
    if (!shown) active_ = -1;
  }
  if (page->m_hWnd != nullptr) page->DestroyWindow();
  pages_.erase(pages_.begin() + index);
  // Removing active page 0 of 3 has set active_ to 1, which becomes 0 here; removing active page 2
  // has set it to 1, which stays.
  if (active_ > index) --active_;
  if (m_psh.nStartPage > static_cast<UINT>(index) && m_psh.nStartPage > 0) --m_psh.nStartPage;
  if (CTabCtrl* tab = GetTabControl()) {
    tab->DeleteItem(index);
    if (active_ >= 0) tab->SetCurSel(active_);
  }
}

CTabCtrl* CPropertySheet::GetTabControl() const {
  HWND tab = m_hWnd ? ::GetDlgItem(m_hWnd, AFX_IDC_TAB_CONTROL) : nullptr;
  return tab ? CWnd::FromHandleAs<CTabCtrl>(tab) : nullptr;
}

RECT CPropertySheet::PageArea() const {
  if (IsWizard()) return RECT{0, 0, pageSize_.cx, pageSize_.cy};
  // This is the same rectangle that Layout gives the tab control, which then shrinks it to its
  // display area. Change both formulas together, or the pages no longer match the tabs.
  RECT area{kSheetMargin, kSheetMargin, kSheetMargin + pageSize_.cx + 8,
            kSheetMargin + pageSize_.cy + platform::ui::MeasureText(platform::ui::DialogFont(), L"Ag").cy + 8 + 6};
  ::SendMessageW(::GetDlgItem(m_hWnd, AFX_IDC_TAB_CONTROL), TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
  return area;
}

bool CPropertySheet::CreatePageWindow(CPropertyPage* page) {
  const platform::ui::DialogTemplate* found = TemplateOfPage(page);
  if (found == nullptr) return false;
  platform::ui::DialogTemplate dialog = *found;
  // The page becomes a child without caption and stays hidden, because its OnSetActive may still
  // refuse; the callers show it after that.
  dialog.style = (dialog.style & ~(WS_POPUP | WS_CAPTION | WS_VISIBLE)) | WS_CHILD;
  if (platform::ui::CreateDialogFromTemplate(dialog, page, m_hWnd) == nullptr) return false;
  const RECT area = PageArea();
  page->MoveWindow(area.left, area.top, area.Width(), area.Height(), FALSE);
  return true;
}

// Without a window this only records the start page for Create. Otherwise the old page may refuse
// to leave, the new window is made if needed, and the new page may refuse to show; only after that
// do visibility and active_ change, so a refusal leaves the old page in view.
BOOL CPropertySheet::SetActivePage(int index) {
  CPropertyPage* page = GetPage(index);
  if (page == nullptr) return FALSE;
  if (m_hWnd == nullptr) {
    m_psh.nStartPage = static_cast<UINT>(index);
    return TRUE;
  }
  if (index == active_) return TRUE;
  CPropertyPage* old = GetPage(active_);
  if (old != nullptr && old->m_hWnd != nullptr && !old->OnKillActive()) return FALSE;
  if (page->m_hWnd == nullptr && !CreatePageWindow(page)) return FALSE;
  if (!page->OnSetActive()) {
    if (CTabCtrl* tab = GetTabControl(); tab != nullptr && active_ >= 0) tab->SetCurSel(active_);
    return FALSE;
  }
  if (old != nullptr && old->m_hWnd != nullptr) old->ShowWindow(SW_HIDE);
  page->ShowWindow(SW_SHOW);
  active_ = index;
  if (CTabCtrl* tab = GetTabControl()) tab->SetCurSel(index);
  if (IsWizard()) {
    // With three pages, index 0 gives Next, 1 gives Back and Next, 2 gives Back and Finish; a
    // single page gives Finish alone.
    SetWizardButtons((index > 0 ? PSWIZB_BACK : 0) | (index + 1 < GetPageCount() ? PSWIZB_NEXT : PSWIZB_FINISH));
  }
  return TRUE;
}

void CPropertySheet::SetWizardButtons(DWORD flags) {
  if (m_hWnd == nullptr) return;
  ::EnableWindow(Button(ID_WIZBACK), (flags & PSWIZB_BACK) != 0);
  // Next and Finish share one place, so showing one hides the other. PSWIZB_DISABLEDFINISH alone
  // shows Finish greyed, since only PSWIZB_FINISH enables it.
  const bool finish = (flags & (PSWIZB_FINISH | PSWIZB_DISABLEDFINISH)) != 0;
  ::ShowWindow(Button(ID_WIZNEXT), finish ? SW_HIDE : SW_SHOW);
  ::EnableWindow(Button(ID_WIZNEXT), (flags & PSWIZB_NEXT) != 0);
  ::ShowWindow(Button(ID_WIZFINISH), finish ? SW_SHOW : SW_HIDE);
  ::EnableWindow(Button(ID_WIZFINISH), (flags & PSWIZB_FINISH) != 0);
}

void CPropertySheet::SetTitle(LPCWSTR title, UINT style) {
  std::wstring text = title ? title : L"";
  if ((style & PSH_PROPTITLE) != 0) text = L"Properties for " + text;
  // Stored as well as shown, so that a title set before Create is used when the window is made.
  m_psh.pszCaption = text;
  if (m_hWnd != nullptr) SetWindowText(text.c_str());
}

// Has to run after pageSize_ is known and before a page is activated: PageArea asks the tab
// control for its display area, and SetWizardButtons needs the buttons.
void CPropertySheet::Layout(bool modal) {
  HFONT font = platform::ui::DialogFont();
  auto add = [&](LPCWSTR cls, LPCWSTR text, DWORD style, UINT id, RECT r) {
    HWND h = ::CreateWindowExW(0, cls, text, WS_CHILD | style, r.left, r.top, r.Width(), r.Height(), m_hWnd,
                               reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id)));
    ::SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return h;
  };
  RECT content;
  if (!IsWizard()) {
    // With pages of 200 x 100 and text 13 high, row is 21 and the tab control spans 7 to 215
    // across and 7 to 134 down.
    const int row = platform::ui::MeasureText(font, L"Ag").cy + 8;
    RECT tab{kSheetMargin, kSheetMargin, kSheetMargin + pageSize_.cx + 8, kSheetMargin + pageSize_.cy + row + 6};
    add(platform::ui::kTabControlClass, L"", WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS, AFX_IDC_TAB_CONTROL, tab);
    for (int i = 0; i < GetPageCount(); ++i) InsertTab(i, pages_[static_cast<std::size_t>(i)]);
    content = RECT{0, 0, tab.right + kSheetMargin, tab.bottom};
  } else {
    content = RECT{0, 0, pageSize_.cx, pageSize_.cy};
  }
  const bool buttons = modal || IsWizard();
  int width = content.right;
  int height = content.bottom + (buttons ? kSheetMargin : kSheetMargin);
  if (buttons) {
    struct ButtonSpec {
      UINT id;
      const wchar_t* text;
      bool visible;
    };
    std::vector<ButtonSpec> specs;
    if (IsWizard())
      specs = {{ID_WIZBACK, L"< &Back", true}, {ID_WIZNEXT, L"&Next >", true}, {ID_WIZFINISH, L"Finish", false}, {IDCANCEL, L"Cancel", true}};
    else
      specs = {{IDOK, L"OK", true}, {IDCANCEL, L"Cancel", true}, {ID_APPLY_NOW, L"&Apply", true}};
    int visibleCount = 0;
    for (const auto& s : specs) visibleCount += s.visible ? 1 : 0;
    // Widens the sheet if the buttons need more room than the page. With content 222 wide and
    // three buttons, width is 7 + 3 * 81 + 7 = 257 and x starts at 13; the last button then ends
    // at 250, one margin from the edge.
    width = std::max(width, kSheetMargin + visibleCount * (kSheetButtonWidth + kSheetButtonGap) + kSheetMargin);
    const int top = content.bottom + kSheetMargin;
    int x = width - kSheetMargin - visibleCount * (kSheetButtonWidth + kSheetButtonGap) + kSheetButtonGap;
    int nextX = 0;
    for (const auto& s : specs) {
      // Finish is created hidden on top of Next. nextX is noted before x moves on, so ID_WIZNEXT
      // has to come before ID_WIZFINISH in specs.
      const int at = s.id == ID_WIZFINISH ? nextX : x;
      HWND h = add(platform::ui::kButtonClass, s.text, (s.visible ? WS_VISIBLE : 0) | WS_TABSTOP |
                                                           (s.id == IDOK || s.id == ID_WIZNEXT ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON),
                   s.id, RECT{at, top, at + kSheetButtonWidth, top + kSheetButtonHeight});
      if (s.id == ID_WIZNEXT) nextX = x;
      // Nothing is modified yet; PSM_CHANGED from a page enables the button.
      if (s.id == ID_APPLY_NOW) ::EnableWindow(h, FALSE);
      if (s.visible) x += kSheetButtonWidth + kSheetButtonGap;
    }
    height = top + kSheetButtonHeight + kSheetMargin;
  }
  // The sizes so far describe the client area, so the frame's insets are added to get the window
  // size.
  const RECT in = platform::ui::ClientInsets(m_hWnd);
  SetWindowPos(nullptr, 0, 0, width + in.left + in.right, height + in.top + in.bottom, SWP_NOMOVE | SWP_NOZORDER);
}

// A null parent keeps the one given to the constructor. The call fails if the window already
// exists, and a start page that refuses is logged without failing it.
BOOL CPropertySheet::Create(CWnd* parent, DWORD style, DWORD exStyle) {
  if (m_hWnd != nullptr) return FALSE;
  if (parent != nullptr) parent_ = parent;
  if (style == static_cast<DWORD>(-1)) style = WS_SYSMENU | WS_POPUP | WS_CAPTION | DS_MODALFRAME | WS_VISIBLE;
  pageSize_ = SIZE{};
  // Width and height are maximised separately, so pages of 200 x 100 and 150 x 120 give 200 x 120.
  // Pages whose template is not found do not count.
  for (CPropertyPage* page : pages_) {
    if (const platform::ui::DialogTemplate* dialog = TemplateOfPage(page)) {
      const RECT r = platform::ui::DialogUnitsToPixels(0, 0, dialog->cx, dialog->cy);
      pageSize_.cx = std::max(pageSize_.cx, r.right);
      pageSize_.cy = std::max(pageSize_.cy, r.bottom);
    }
  }
  done_ = false;
  // Created hidden at a dummy size; Layout sets the real one, and the window is shown last, once
  // the first page is in place.
  if (!CreateEx(exStyle, platform::ui::kDialogClass, m_psh.pszCaption.c_str(), style & ~WS_VISIBLE, RECT{0, 0, 10, 10},
                parent_, 0))
    return FALSE;
  SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(platform::ui::DialogFont()));
  Layout(modal_);
  active_ = -1;
  if (GetPageCount() > 0) {
    // A start index past the end is clamped: 5 with three pages starts on page 2.
    const int start = std::min<int>(static_cast<int>(m_psh.nStartPage), GetPageCount() - 1);
    if (!SetActivePage(start)) PLATFORM_LOG_ERROR("property sheet: the first page cannot be shown");
  }
  OnInitDialog();
  if ((style & WS_VISIBLE) != 0) ShowWindow(SW_SHOW);
  return TRUE;
}

BOOL CPropertySheet::OnInitDialog() { return TRUE; }

INT_PTR CPropertySheet::DoModal() {
  // Set before Create, because Layout reads it to decide whether a tabbed sheet gets buttons.
  modal_ = true;
  result_ = IDCANCEL;
  if (!Create(parent_, WS_SYSMENU | WS_POPUP | WS_CAPTION | DS_MODALFRAME | WS_VISIBLE)) {
    modal_ = false;
    return -1;
  }
  // Ends when EndDialog has set done_, when the window is gone or when pumping stops. Without
  // EndDialog, result_ is still the IDCANCEL set above.
  while (!done_ && m_hWnd != nullptr && platform::ui::PumpMessage()) {
  }
  modal_ = false;
  if (m_hWnd != nullptr) DestroyWindow();
  return result_;
}

// Leaves the window standing, so a handler that ends the sheet can finish its work on live
// windows; DoModal destroys it after the loop.
void CPropertySheet::EndDialog(int result) {
  result_ = result;
  done_ = true;
}

// Pages that were never activated have no window and are skipped. If one page refuses, those
// before it have already applied, and the modified flags stay set because they are cleared only
// after the whole round succeeds.
BOOL CPropertySheet::Apply() {
  CPropertyPage* active = GetPage(active_);
  if (active != nullptr && active->m_hWnd != nullptr && !active->OnKillActive()) return FALSE;
  for (CPropertyPage* page : pages_) {
    if (page->m_hWnd == nullptr) continue;
    if (!page->OnApply()) return FALSE;
  }
  for (CPropertyPage* page : pages_) page->modified_ = false;
  ::EnableWindow(Button(ID_APPLY_NOW), FALSE);
  return TRUE;
}

// Only the active page can veto. After that each page with a window is reset before the sheet is
// marked as ended.
BOOL CPropertySheet::Cancel() {
  CPropertyPage* active = GetPage(active_);
  if (active != nullptr && active->m_hWnd != nullptr && !active->OnQueryCancel()) return FALSE;
  for (CPropertyPage* page : pages_)
    if (page->m_hWnd != nullptr) page->OnReset();
  EndDialog(IDCANCEL);
  return TRUE;
}

bool CPropertySheet::Navigate(bool forward) {
  CPropertyPage* active = GetPage(active_);
  if (active == nullptr) return false;
  const LRESULT answer = forward ? active->OnWizardNext() : active->OnWizardBack();
  if (answer == -1) return false;
  int target = forward ? active_ + 1 : active_ - 1;
  // Any other answer is a template id, looked up among the pages. No match leaves -1, which
  // SetActivePage turns down, just as it does a step past either end. The active page's
  // OnKillActive is still asked there.
  if (answer != 0) {
    target = -1;
    for (int i = 0; i < GetPageCount(); ++i)
      if (static_cast<LRESULT>(pages_[static_cast<std::size_t>(i)]->m_nIDTemplate) == answer) target = i;
  }
  return SetActivePage(target) != FALSE;
}

void CPropertySheet::PressButton(int button) {
  switch (button) {
    case PSBTN_BACK: Navigate(false); break;
    case PSBTN_NEXT: Navigate(true); break;
    // Finish asks only the active page and does not go through Apply, so OnApply is not called for
    // a wizard's pages here.
    case PSBTN_FINISH:
      if (CPropertyPage* active = GetPage(active_); active != nullptr && active->OnWizardFinish()) EndDialog(ID_WIZFINISH);
      break;
    case PSBTN_OK:
      if (Apply()) EndDialog(IDOK);
      break;
    case PSBTN_APPLYNOW: Apply(); break;
    case PSBTN_CANCEL: Cancel(); break;
    default: break;
  }
}

BOOL CPropertySheet::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // The base class goes first, so a handler in a derived sheet's message map takes precedence over
  // the defaults below.
  if (CWnd::OnWndMsg(message, wParam, lParam, result)) return TRUE;
  switch (message) {
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header->idFrom != AFX_IDC_TAB_CONTROL) return FALSE;
      // TRUE as the result tells the tab control to keep its selection.
      if (header->code == TCN_SELCHANGING) {
        CPropertyPage* active = GetPage(active_);
        *result = active != nullptr && active->m_hWnd != nullptr && !active->OnKillActive() ? TRUE : FALSE;
        return TRUE;
      }
      if (header->code == TCN_SELCHANGE) {
        const int index = GetTabControl()->GetCurSel();
        CPropertyPage* old = GetPage(active_);
        CPropertyPage* page = GetPage(index);
        // OnKillActive was already asked at TCN_SELCHANGING. Going through SetActivePage here
        // would ask it a second time, so the rest of the switch is done directly, and the
        // selection is put back if the page cannot be shown.
        bool shown = page != nullptr && (page->m_hWnd != nullptr || CreatePageWindow(page)) && page->OnSetActive();
        if (shown) {
          if (old != nullptr && old->m_hWnd != nullptr) old->ShowWindow(SW_HIDE);
          page->ShowWindow(SW_SHOW);
          active_ = index;
        } else if (active_ >= 0) {
          GetTabControl()->SetCurSel(active_);
        }
        *result = 0;
        return TRUE;
      }
      return FALSE;
    }
    case WM_COMMAND:
      // Clicks are translated to the PSBTN_ codes so that they take the same path as
      // PSM_PRESSBUTTON.
      if (HIWORD(wParam) != BN_CLICKED) return FALSE;
      switch (LOWORD(wParam)) {
        case IDOK: PressButton(PSBTN_OK); break;
        case IDCANCEL: PressButton(PSBTN_CANCEL); break;
        case ID_APPLY_NOW: PressButton(PSBTN_APPLYNOW); break;
        case ID_WIZBACK: PressButton(PSBTN_BACK); break;
        case ID_WIZNEXT: PressButton(PSBTN_NEXT); break;
        case ID_WIZFINISH: PressButton(PSBTN_FINISH); break;
        default: return FALSE;
      }
      *result = 0;
      return TRUE;
    case PSM_SETCURSEL:
      *result = SetActivePage(static_cast<int>(wParam));
      return TRUE;
    case PSM_REMOVEPAGE:
      RemovePage(static_cast<int>(wParam));
      *result = 0;
      return TRUE;
    case PSM_CHANGED:
    case PSM_UNCHANGED: {
      for (CPropertyPage* page : pages_)
        if (page->m_hWnd == reinterpret_cast<HWND>(wParam)) page->modified_ = message == PSM_CHANGED;
      // Apply stays enabled while at least one page is modified: if two are and one sends
      // PSM_UNCHANGED, the other keeps it on.
      const bool any = std::any_of(pages_.begin(), pages_.end(), [](CPropertyPage* p) { return p->modified_; });
      ::EnableWindow(Button(ID_APPLY_NOW), any);
      *result = 0;
      return TRUE;
    }
    case PSM_PRESSBUTTON:
      PressButton(static_cast<int>(wParam));
      *result = 0;
      return TRUE;
    case PSM_SETWIZBUTTONS:
      SetWizardButtons(static_cast<DWORD>(lParam));
      *result = 0;
      return TRUE;
    case PSM_SETTITLEW:
      SetTitle(reinterpret_cast<LPCWSTR>(lParam), static_cast<UINT>(wParam));
      *result = 0;
      return TRUE;
    case PSM_SETTITLEA: {
      // ANSI text: Windows-1252 (Latin-1 but for 0x80-0x9F).
      static const wchar_t kHighCodes[32] = {
          0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
          0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
          0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
      std::wstring text;
      for (const char* c = reinterpret_cast<LPCSTR>(lParam); c != nullptr && *c != '\0'; ++c) {
        // char may be signed, so without this cast bytes from 0x80 up could turn negative and miss
        // the range test below.
        const auto byte = static_cast<unsigned char>(*c);
        // Outside 0x80-0x9F the byte equals its Unicode code: 0xE9 stays U+00E9, while 0x80 takes
        // entry 0 of the table.
        text.push_back(byte >= 0x80 && byte < 0xA0 ? kHighCodes[byte - 0x80] : static_cast<wchar_t>(byte));
      }
      SetTitle(text.c_str(), static_cast<UINT>(wParam));
      *result = 0;
      return TRUE;
    }
    case PSM_GETTABCONTROL:
      *result = reinterpret_cast<LRESULT>(::GetDlgItem(m_hWnd, AFX_IDC_TAB_CONTROL));
      return TRUE;
    case PSM_GETCURRENTPAGEHWND: {
      // Once the sheet has ended the answer is null, which lets the owner of a modeless sheet see
      // that it is time to destroy it.
      CPropertyPage* active = done_ ? nullptr : GetPage(active_);
      *result = reinterpret_cast<LRESULT>(active ? active->m_hWnd : nullptr);
      return TRUE;
    }
    default:
      return FALSE;
  }
}
