// The screen page base inside its sheet: scrolling a page taller than the
// sheet to exactly its bottom, the refresh cycle (one periodic read at a
// time), activation guard, post-edit actions and the closing mark.
#include <algorithm>

#include "platform/ui/controls.h"
#include "tests/CoreLib/DtmLib/sheet/SheetFixture.h"

namespace sheet_test {
namespace {

class PageInSheet : public SheetTest {
 protected:
  void OpenWithHeight(int height) {
    Place(L"Process", kFirstPlace, L"damping");
    Place(L"Process", kFirstPlace + 1, L"pv");
    gui_.deviceValues = {{L"damping", com::Variant::R4(1.5f)}, {L"pv", com::Variant::R4(20.0f)}};
    Build(L"Settings");
    Page(0)->_PageHeight = static_cast<std::uint16_t>(height);
    Open();
    // The page's content reaches down to `height`: a mark at its bottom.
    ::CreateWindowExW(0, platform::ui::kStaticClass, L"", WS_CHILD | WS_VISIBLE, 0, height - 1, 4, 1,
                      Page(0)->m_hWnd, nullptr, nullptr, nullptr);
    Page(0)->UpdateScrollRange();
    AnswerReads();
  }
  int EditTop() {
    RECT rect;
    ::GetWindowRect(::GetDlgItem(Page(0)->m_hWnd, kFirstPlace), &rect);
    POINT topLeft{rect.left, rect.top};
    ::ScreenToClient(Page(0)->m_hWnd, &topLeft);
    return topLeft.y;
  }
  void Scroll(UINT code, UINT position = 0) {
    Page(0)->SendMessage(WM_VSCROLL, MAKEWPARAM(static_cast<WORD>(code), static_cast<WORD>(position)), 0);
  }
};

// The page shows its client height: a content no taller has no scroll bar;
// a taller one scrolls to exactly its bottom, in lines of 5 pixels.
TEST_F(PageInSheet, ScrollRangeReachesExactlyTheBottomOfTheContent) {
  OpenWithHeight(361);
  RECT client{};
  Page(0)->GetClientRect(&client);
  const int visible = client.bottom - client.top;
  ASSERT_GT(visible, 100);
  ASSERT_LT(visible, 361) << "the test page is shorter than the old fixed visible height";
  sheet_->DestroyWindow();
  struct Case {
    int height;
    int lines;  // ceil((height - visible) / 5)
  };
  const int over = 500 - visible;
  // (361 is the extent of a page that sets none: it shows its template whole.)
  for (const Case& c : {Case{361, 0}, Case{visible - 50, 0}, Case{visible, 0}, Case{visible + 1, 1}, Case{visible + 5, 1},
                        Case{visible + 6, 2}, Case{500, (over + 4) / 5}, Case{1050, (1050 - visible + 4) / 5}}) {
    OpenWithHeight(c.height);
    DtmLib::DtmPropertyPage* page = Page(0);
    EXPECT_EQ(page->_VisibleHeight, visible) << c.height;
    EXPECT_EQ(page->_ScrollMax, c.lines) << c.height;
    const bool bar = (::GetWindowLongW(page->m_hWnd, GWL_STYLE) & WS_VSCROLL) != 0;
    EXPECT_EQ(bar, c.lines > 0) << c.height << ": a scroll bar only where something scrolls";
    if (c.lines == 0) {
      sheet_->DestroyWindow();
      continue;
    }
    EXPECT_EQ(page->_ScrollPageStep, visible / DtmLib::DtmPropertyPage::kScrollLinePixels) << c.height;
    const int top = EditTop();
    Scroll(SB_BOTTOM);
    EXPECT_EQ(page->_ScrollPosition, c.lines);
    EXPECT_EQ(page->GetScrollPos(SB_VERT), c.lines);
    const int moved = top - EditTop();
    EXPECT_GE(moved, c.height - visible) << "the bottom of the content comes into view";
    EXPECT_LT(moved, c.height - visible + DtmLib::DtmPropertyPage::kScrollLinePixels) << "no blank space below it";
    Scroll(SB_LINEDOWN);
    EXPECT_EQ(page->_ScrollPosition, c.lines) << "clamped at the end";
    Scroll(SB_TOP);
    EXPECT_EQ(page->_ScrollPosition, 0);
    EXPECT_EQ(EditTop(), top);
    sheet_->DestroyWindow();
  }
}

// A page made taller while scrolled to its end keeps its contents in place
// at the new end; made as tall as its content, it loses its scroll bar.
TEST_F(PageInSheet, AResizedPageKeepsItsScrollRangeToWhatDoesNotFit) {
  OpenWithHeight(800);
  DtmLib::DtmPropertyPage* page = Page(0);
  const int top = EditTop();
  RECT rect{};
  page->GetClientRect(&rect);
  const int visible = rect.bottom - rect.top;
  Scroll(SB_BOTTOM);
  ASSERT_EQ(page->_ScrollPosition, (800 - visible + 4) / 5);
  page->SetWindowPos(nullptr, 0, 0, rect.right, visible + 100, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(page->_VisibleHeight, visible + 100);
  EXPECT_EQ(page->_ScrollMax, (700 - visible + 4) / 5);
  EXPECT_EQ(page->_ScrollPosition, page->_ScrollMax);
  EXPECT_EQ(top - EditTop(), page->_ScrollPosition * DtmLib::DtmPropertyPage::kScrollLinePixels)
      << "the contents follow the clamped position";
  page->SetWindowPos(nullptr, 0, 0, rect.right, 800, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(page->_ScrollMax, 0);
  EXPECT_EQ(EditTop(), top);
  EXPECT_EQ(::GetWindowLongW(page->m_hWnd, GWL_STYLE) & WS_VSCROLL, 0) << "nothing scrolls: no scroll bar";
}

TEST_F(PageInSheet, ScrollCodesMoveByLinesPagesAndThumb) {
  OpenWithHeight(1050);
  DtmLib::DtmPropertyPage* page = Page(0);
  RECT client{};
  page->GetClientRect(&client);
  const int step = (client.bottom - client.top) / 5;  // a page is the lines the page shows
  const int top = EditTop();
  Scroll(SB_PAGEDOWN);
  EXPECT_EQ(page->_ScrollPosition, step);
  EXPECT_EQ(EditTop(), top - step * 5);
  Scroll(SB_LINEUP);
  EXPECT_EQ(page->_ScrollPosition, step - 1);
  Scroll(SB_THUMBTRACK, 10);
  EXPECT_EQ(page->_ScrollPosition, 10);
  Scroll(SB_THUMBPOSITION, 50);
  EXPECT_EQ(page->_ScrollPosition, 10) << "the end of a drag moves nothing";
  Scroll(SB_PAGEUP);
  EXPECT_EQ(page->_ScrollPosition, 0) << "clamped at the top";
  EXPECT_EQ(EditTop(), top);
  Scroll(SB_BOTTOM);
  page->ResetScrollPosition();
  EXPECT_EQ(page->_ScrollPosition, 0);
  EXPECT_EQ(EditTop(), top);
}

TEST_F(PageInSheet, ARefreshTickReadsOnceAndTheCompletionRearmsTheTimer) {
  OpenWithHeight(361);
  DtmLib::DtmPropertyPage* page = Page(0);
  ASSERT_TRUE(page->_CanSubscribe);
  EXPECT_NE(page->_RefreshTimerId, 0u);
  EXPECT_EQ(page->_TimerStopped, 0) << "the first read's completion started the timer";
  ASSERT_FALSE(page->_SubscriptionItems.empty());
  page->SendMessage(WM_TIMER, page->_RefreshTimerId, 0);
  EXPECT_EQ(page->_TimerStopped, 1);
  ASSERT_EQ(gui_.pending.size(), 1u);
  EXPECT_NE(gui_.pending[0].requestId.find(L"REFRESH::"), std::wstring::npos);
  page->SendMessage(WM_TIMER, page->_RefreshTimerId + 1, 0);  // another timer: nothing
  EXPECT_EQ(gui_.pending.size(), 1u);
  AnswerReads();
  EXPECT_EQ(page->_TimerStopped, 0);

  DtmLib::DtmPropertyPage::MarkClosing(page);
  page->SendMessage(WM_TIMER, page->_RefreshTimerId, 0);
  EXPECT_TRUE(gui_.pending.empty()) << "a closing page issues no read";
  EXPECT_EQ(page->_TimerStopped, 1);
}

TEST_F(PageInSheet, DeactivationWhileActivatingIsRefusedAndEditsRunPostEditActions) {
  OpenWithHeight(361);
  DtmLib::DtmPropertyPage* page = Page(0);
  page->_IsActivating = 1;
  EXPECT_FALSE(page->OnKillActive());
  page->_IsActivating = 0;
  EXPECT_GE(gui_.connectionChecks, 2) << "dialog initialisation and activation check the connection";

  FakePageControl& damping = *SheetPlaces()[L"Process"][kFirstPlace];
  sheet_->UserValueChanged(&damping);  // not hot: no action
  EXPECT_EQ(JournalCount(L"postEdit"), 0);
  damping.hot = VARIANT_TRUE;
  sheet_->UserValueChanged(&damping);
  EXPECT_EQ(JournalCount(L"postEdit"), 1);
  EXPECT_TRUE(page->_HasHotControls);

  sheet_->DestroyWindow();
  EXPECT_EQ(sheet_->UserValueChanged(&damping), 1) << "a sheet without window does nothing";
}

TEST_F(PageInSheet, ApplyOnAPageWhoseWindowWentDuringTheWriteDropsTheResults) {
  OpenWithHeight(361);
  FakePageControl& damping = *SheetPlaces()[L"Process"][kFirstPlace];
  damping.value = com::Variant::R4(3.5f);
  damping.hot = VARIANT_TRUE;
  gui_.statuses = {{L"damping", static_cast<DtmLib::StatusCode>(0x80000002)}};
  DtmLib::DtmPropertyPage* page = Page(0);
  gui_.duringWrite = [&] { ::DestroyWindow(page->m_hWnd); };
  EXPECT_FALSE(page->OnApply());
  EXPECT_EQ(gui_.writes, (std::vector<std::vector<std::wstring>>{{L"damping"}}))
      << "the checked change reached the container, whose write took the window";
  EXPECT_TRUE(gui_.boxes.empty());
  EXPECT_TRUE(dtm_->audit->documents.empty());
  EXPECT_NE(damping.mode, 103);
}

// The features that decide whether an enumeration entry is offered have their
// refresh items read with the page, whether the enumeration's control is
// active (bound for data) or not.
TEST_F(PageInSheet, FeaturesGatingEnumerationEntriesAreRefreshedForActiveAndInactiveControls) {
  for (const VARIANT_BOOL active : {VARIANT_TRUE, VARIANT_FALSE}) {
    SCOPED_TRACE(active == VARIANT_TRUE ? "active" : "inactive");
    auto mode = FakePageControl::Make(L"mode", FakePageControl::kDataControl | FakePageControl::kEnumeration);
    mode->active = active;
    SheetPlaces()[L"Process"][kFirstPlace] = mode;
    Place(L"Process", kFirstPlace + 1, L"pv");
    Build(L"Settings");
    Open();
    const DtmLib::ItemCollection& items = Page(0)->_SubscriptionItems;
    const auto listed = [&items](const wchar_t* name) {
      return std::any_of(items.begin(), items.end(), [name](const DtmLib::Item& item) { return item.GetName() == name; });
    };
    EXPECT_TRUE(listed(L"unit"));
    EXPECT_TRUE(listed(L"checksum"));
    sheet_->DestroyWindow();
    sheet_.reset();
    container_.reset();
    SheetPlaces().clear();
  }
}

// Apply shows the wait cursor while it writes and puts the previous cursor
// back afterwards, also when the page went during the write.
TEST_F(PageInSheet, ApplyShowsTheWaitCursorWhileItWrites) {
  OpenWithHeight(361);
  FakePageControl& damping = *SheetPlaces()[L"Process"][kFirstPlace];
  DtmLib::DtmPropertyPage* page = Page(0);
  for (const bool pageGoes : {false, true}) {
    SCOPED_TRACE(pageGoes ? "the page goes during the write" : "the page stays");
    damping.value = com::Variant::R4(3.5f);
    damping.hot = VARIANT_TRUE;
    const HCURSOR arrow = ::LoadCursorW(nullptr, IDC_ARROW);
    ::SetCursor(arrow);
    HCURSOR duringWrite = nullptr;
    gui_.duringWrite = [&] {
      duringWrite = ::GetCursor();
      if (pageGoes) ::DestroyWindow(page->m_hWnd);
    };
    EXPECT_EQ(page->OnApply(), pageGoes ? FALSE : TRUE);
    EXPECT_EQ(duringWrite, ::LoadCursorW(nullptr, IDC_WAIT));
    EXPECT_EQ(::GetCursor(), arrow);
  }
  gui_.duringWrite = nullptr;
}

// Setting the page's title shows the wait cursor while it runs, and the
// cursor shown before afterwards.
TEST_F(PageInSheet, SettingTheTitleShowsTheWaitCursorWhileItRuns) {
  OpenWithHeight(361);
  DtmLib::DtmPropertyPage* page = Page(0);
  const HCURSOR arrow = ::LoadCursorW(nullptr, IDC_ARROW);
  ::SetCursor(arrow);
  std::vector<HCURSOR> shown;
  const auto previous = platform::ui::SetCursorObserver(
      [](HCURSOR cursor, void* context) { static_cast<std::vector<HCURSOR>*>(context)->push_back(cursor); }, &shown);
  page->SetPageTitle(L"Renamed");
  platform::ui::SetCursorObserver(previous.first, previous.second);
  EXPECT_EQ(shown, (std::vector<HCURSOR>{::LoadCursorW(nullptr, IDC_WAIT), arrow}));
  EXPECT_EQ(::GetCursor(), arrow);
  EXPECT_EQ(page->_PageTitle, L"Renamed");
}

}  // namespace
}  // namespace sheet_test

namespace sheet_test {
namespace {

// The number of WM_VSCROLL messages with `code` waiting for the window (taken off the queue).
int TakeScrollMessages(HWND window, WPARAM code) {
  int count = 0;
  MSG msg;
  while (PeekMessageW(&msg, window, WM_VSCROLL, WM_VSCROLL, PM_REMOVE)) count += msg.wParam == code;
  return count;
}

TEST_F(SheetTest, TheWheelScrollsTheContainerByLineSteps) {
  Build(L"Settings");
  Open();
  AnswerReads();
  HWND container = container_->m_hWnd;
  EXPECT_FALSE(sheet_->OnMouseWheel(0, -120, POINT{})) << "a container that does not scroll is left alone";
  EXPECT_EQ(TakeScrollMessages(container, SB_LINEDOWN), 0);

  ::SetScrollRange(container, SB_VERT, 0, 400, FALSE);
  // The window system's setting is 3 lines a notch: one line step per notch,
  // and at least one for a partial notch.
  struct Case {
    short delta;
    WPARAM code;
    int expected;
  };
  for (const Case& c : {Case{-120, SB_LINEDOWN, 1}, Case{120, SB_LINEUP, 1}, Case{-360, SB_LINEDOWN, 3},
                        Case{-60, SB_LINEDOWN, 1}, Case{240, SB_LINEUP, 2}}) {
    EXPECT_TRUE(sheet_->OnMouseWheel(0, c.delta, POINT{}));
    EXPECT_EQ(TakeScrollMessages(container, c.code), c.expected) << c.delta;
  }
  // The wheel reaches the handler through the window's message map too.
  platform::ui::TurnMouseWheel(sheet_->m_hWnd, -120);
  EXPECT_EQ(TakeScrollMessages(container, SB_LINEDOWN), 1);
}

TEST_F(SheetTest, TheNavigationPaneShowsTheWaitCursorWhileTheContainerIsBusy) {
  CWnd pane;
  ASSERT_TRUE(pane.CreateEx(0, L"Static", L"pane", WS_POPUP, RECT{0, 0, 50, 50}, nullptr, 0));
  HWND hwnd = pane.Detach();
  DtmLib::CNavigationWindow navigation;
  navigation._DtmGui = &gui_;
  ASSERT_TRUE(navigation.SubclassWindow(hwnd));
  gui_._Busy = true;
  EXPECT_EQ(navigation.SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd), 0), TRUE);
  EXPECT_EQ(::GetCursor(), ::LoadCursorW(nullptr, IDC_WAIT));
  gui_._Busy = false;
  navigation.SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd), 0);
  EXPECT_EQ(::GetCursor(), ::LoadCursorW(nullptr, IDC_ARROW));
  navigation.DestroyWindow();
}

}  // namespace
}  // namespace sheet_test
