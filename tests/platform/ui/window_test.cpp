/*
 * Exercises the window layer with real windows: message maps, window trees, geometry, focus,
 * subclassing, radio groups, message pumping, menus, the wheel and painting. Small CWnd classes
 * count or record what reaches them, and the tests then compare those records with the expected
 * order or number. Most checks go through both the CWnd methods and the global window functions,
 * so the object and its handle must agree. The destruction journal is shared by the whole process
 * and has to be cleared before it is used.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/controls.h"
#include "platform/ui/dc.h"
#include "tests/platform/ui/ui_fixture.h"

namespace {

using ui_test::UiTest;

// Records the messages of interest that reach it.
std::vector<std::wstring>& Journal() {
  // Created on first use and kept until the program ends, so entries from an earlier test would
  // remain without the clear.
  static std::vector<std::wstring> journal;
  return journal;
}

class JournalWnd : public CWnd {
 public:
  explicit JournalWnd(std::wstring name = L"") : name_(std::move(name)) {}
  // Writes the entry before passing the message on, so the journal shows the order of arrival even
  // when the default handling destroys children in between.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_DESTROY) Journal().push_back(L"destroy " + name_);
    if (message == WM_NCDESTROY) Journal().push_back(L"ncdestroy " + name_);
    return CWnd::WindowProc(message, wParam, lParam);
  }
  // Runs as the last step of destruction and only records; it does not delete the object, so these
  // windows may live on the stack.
  void PostNcDestroy() override { Journal().push_back(L"post " + name_); }

 private:
  std::wstring name_;
};

class BaseWnd : public CWnd {
 public:
  // Adding 100 shows both that wParam arrived and that the handler's result came back to the
  // sender.
  LRESULT OnOne(WPARAM w, LPARAM) { return static_cast<LRESULT>(w) + 100; }
  LRESULT OnTwo(WPARAM, LPARAM) { return 2; }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(BaseWnd, CWnd)
ON_MESSAGE(WM_USER + 1, OnOne)
ON_MESSAGE(WM_USER + 2, OnTwo)
END_MESSAGE_MAP()

class DerivedWnd : public BaseWnd {
 public:
  // OnTwo is not virtual. The derived class answers WM_USER + 2 only because its own message map
  // is searched before the base's.
  LRESULT OnTwo(WPARAM, LPARAM) { return 22; }
  void OnButton() { ++clicks; }
  void OnTabChange(NMHDR* header, LRESULT* result) {
    tabChanges.push_back(static_cast<int>(header->idFrom));
    *result = 0;
  }
  // TRUE means the message is used up and is not dispatched to its window; all others return FALSE
  // and take the normal way.
  BOOL PreTranslateMessage(MSG* msg) override {
    if (msg->message == WM_USER + 7) {
      ++pretranslated;
      return TRUE;
    }
    return FALSE;
  }
  int clicks = 0;
  int pretranslated = 0;
  std::vector<int> tabChanges;
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(DerivedWnd, BaseWnd)
ON_MESSAGE(WM_USER + 2, OnTwo)
ON_BN_CLICKED(100, OnButton)
ON_NOTIFY(TCN_SELCHANGE, 200, OnTabChange)
END_MESSAGE_MAP()

// A button subclassed by the dialog: sees the click first, then lets the
// button do its own work.
class CountingButton : public CWnd {
 public:
  int seen = 0;
  // Default hands the current message to the button's original procedure. Without that call the
  // check box would neither toggle nor notify its parent.
  LRESULT OnClick(WPARAM, LPARAM) {
    ++seen;
    return Default();
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CountingButton, CWnd)
ON_MESSAGE(BM_CLICK, OnClick)
END_MESSAGE_MAP()

HWND Child(HWND parent, const wchar_t* cls, const wchar_t* text, DWORD style, int id, RECT r = {10, 10, 110, 30}) {
  // A child's id is passed in the menu parameter; the detour over uintptr_t widens the int to
  // pointer size first. The default rectangle makes a control of 100 by 20.
  return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.Width(), r.Height(), parent,
                         reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id)));
}

TEST_F(UiTest, MessageMapsFallBackToBaseClassesAndRouteCommandsAndNotifications) {
  DerivedWnd wnd;
  ASSERT_TRUE(wnd.CreateEx(0, L"Plain", L"main", WS_VISIBLE, RECT{0, 0, 300, 200}, nullptr, 0));
  EXPECT_EQ(wnd.SendMessage(WM_USER + 1, 5), 105);  // only the base maps it
  EXPECT_EQ(wnd.SendMessage(WM_USER + 2), 22);      // the derived entry hides the base's
  EXPECT_EQ(wnd.SendMessage(WM_USER + 3), 0);       // nobody: default handling

  HWND button = Child(wnd, platform::ui::kButtonClass, L"Go", BS_PUSHBUTTON, 100);
  HWND other = Child(wnd, platform::ui::kButtonClass, L"Other", BS_PUSHBUTTON, 101);
  ASSERT_TRUE(platform::ui::ClickControl(button));
  // Id 101 has no entry in the map, so this click succeeds at the button but does not count at the
  // parent.
  ASSERT_TRUE(platform::ui::ClickControl(other));
  EXPECT_EQ(wnd.clicks, 1);
  ::EnableWindow(button, FALSE);
  // A disabled button does not take the click, so the parent gets no command and the count stays
  // at 1.
  EXPECT_FALSE(platform::ui::ClickControl(button));
  EXPECT_EQ(wnd.clicks, 1);

  // The notification is made by hand, without a sending window; the map matches on code and id.
  // The second one, from id 201, finds no entry, so only 200 is recorded.
  NMHDR header{nullptr, 200, TCN_SELCHANGE};
  wnd.SendMessage(WM_NOTIFY, 200, reinterpret_cast<LPARAM>(&header));
  header.idFrom = 201;
  wnd.SendMessage(WM_NOTIFY, 201, reinterpret_cast<LPARAM>(&header));
  EXPECT_EQ(wnd.tabChanges, std::vector<int>{200});
}

TEST_F(UiTest, ChildrenKeepCreationOrderAndDestroyGoesParentFirstThenChildren) {
  Journal().clear();
  // The children are stack objects whose windows are destroyed along with the parent's window,
  // long before the objects go out of scope.
  auto* parent = new JournalWnd(L"parent");
  JournalWnd first(L"first");
  JournalWnd second(L"second");
  JournalWnd grandchild(L"grandchild");
  ASSERT_TRUE(parent->CreateEx(0, L"Plain", L"p", WS_VISIBLE, RECT{0, 0, 200, 200}, nullptr, 0));
  ASSERT_TRUE(first.Create(L"Plain", L"1", WS_CHILD | WS_VISIBLE, RECT{0, 0, 10, 10}, parent, 11));
  ASSERT_TRUE(second.Create(L"Plain", L"2", WS_CHILD, RECT{0, 0, 10, 10}, parent, 12));
  ASSERT_TRUE(grandchild.Create(L"Plain", L"3", WS_CHILD | WS_VISIBLE, RECT{0, 0, 10, 10}, &first, 13));

  EXPECT_EQ(::GetDlgItem(*parent, 12), second.m_hWnd);
  // The grandchild belongs to first, so a search among the parent's own children does not find id
  // 13.
  EXPECT_EQ(::GetDlgItem(*parent, 13), nullptr);  // only direct children
  EXPECT_EQ(::GetWindow(*parent, GW_CHILD), first.m_hWnd);
  EXPECT_EQ(::GetWindow(first, GW_HWNDNEXT), second.m_hWnd);
  std::vector<HWND> order;
  ::EnumChildWindows(
      *parent, [](HWND h, LPARAM l) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(l)->push_back(h);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&order));
  // Enumeration goes down before it goes sideways: the grandchild comes right after its parent and
  // ahead of second.
  EXPECT_EQ(order, (std::vector<HWND>{first.m_hWnd, grandchild.m_hWnd, second.m_hWnd}));
  // Second was created without WS_VISIBLE; the grandchild below has the style, and so do all its
  // ancestors.
  EXPECT_FALSE(second.IsWindowVisible());
  EXPECT_FALSE(::IsWindowVisible(grandchild) == FALSE);

  // Copied now because the object loses its handle when the window is destroyed.
  HWND parentHandle = *parent;
  ASSERT_TRUE(parent->DestroyWindow());
  // WM_DESTROY travels downwards and WM_NCDESTROY back up, and one child's whole subtree is
  // finished before the next sibling starts. PostNcDestroy follows each window's own WM_NCDESTROY.
  EXPECT_EQ(Journal(), (std::vector<std::wstring>{L"destroy parent", L"destroy first", L"destroy grandchild",
                                                  L"ncdestroy grandchild", L"post grandchild", L"ncdestroy first",
                                                  L"post first", L"destroy second", L"ncdestroy second", L"post second",
                                                  L"ncdestroy parent", L"post parent"}));
  EXPECT_FALSE(::IsWindow(parentHandle));
  // Objects of children lose their handles as well, though only the parent was destroyed
  // explicitly.
  EXPECT_EQ(first.m_hWnd, nullptr);
  delete parent;
}

TEST_F(UiTest, GeometryFollowsFramesCaptionsAndMoves) {
  CWnd top;
  ASSERT_TRUE(top.CreateEx(0, L"Plain", L"Frame", WS_CAPTION | WS_VISIBLE, RECT{100, 50, 500, 350}, nullptr, 0));
  RECT client;
  top.GetClientRect(&client);
  // The frame takes 3 pixels on each side: 400 - 6 = 394 across, and 300 - 6 less the caption
  // height down.
  EXPECT_EQ(client, (RECT{0, 0, 394, 300 - 6 - GetSystemMetrics(SM_CYCAPTION)}));

  CWnd child;
  ASSERT_TRUE(child.CreateEx(WS_EX_CLIENTEDGE, L"Plain", L"", WS_CHILD | WS_VISIBLE, RECT{20, 30, 120, 80}, &top, 5));
  child.GetClientRect(&client);
  // The client edge takes 2 pixels on each side, so 100 by 50 leaves 96 by 46.
  EXPECT_EQ(client, (RECT{0, 0, 96, 46}));
  POINT p{0, 0};
  child.ClientToScreen(&p);
  // Adds up from the outside in: window position, frame, caption (vertically only), child
  // position, client edge. Horizontally that is 100 + 3 + 20 + 2 = 125.
  EXPECT_EQ(p, (POINT{100 + 3 + 20 + 2, 50 + 3 + GetSystemMetrics(SM_CYCAPTION) + 30 + 2}));
  child.ScreenToClient(&p);
  EXPECT_EQ(p, (POINT{0, 0}));
  RECT screen;
  child.GetWindowRect(&screen);
  // Converting the outer rectangle into the parent's client coordinates must give back the
  // rectangle used at creation.
  top.ScreenToClient(&screen);
  EXPECT_EQ(screen, (RECT{20, 30, 120, 80}));

  // The last two arguments are width and height of the whole window, not the right and bottom
  // edges.
  child.MoveWindow(0, 0, 50, 40);
  RECT moved;
  child.GetWindowRect(&moved);
  top.ScreenToClient(&moved);
  EXPECT_EQ(moved, (RECT{0, 0, 50, 40}));
}

TEST_F(UiTest, EnableShowFocusStylesTextAndFont) {
  CWnd top;
  ASSERT_TRUE(top.CreateEx(0, L"Plain", L"", WS_VISIBLE, RECT{0, 0, 200, 100}, nullptr, 0));
  HWND edit = Child(top, platform::ui::kEditClass, L"abc", WS_TABSTOP, 7);
  HWND other = Child(top, platform::ui::kEditClass, L"", 0, 8);

  // The result tells whether the window was disabled before the call, not whether the call
  // succeeded.
  EXPECT_FALSE(::EnableWindow(edit, FALSE));  // was enabled
  EXPECT_TRUE(::EnableWindow(edit, FALSE));   // was disabled
  EXPECT_EQ(::SetFocus(edit), nullptr);
  EXPECT_EQ(::GetFocus(), nullptr);  // a disabled window takes no focus
  ::EnableWindow(edit, TRUE);
  ::SetFocus(edit);
  EXPECT_EQ(::GetFocus(), edit);
  // SetFocus returns the window that had the focus until now.
  EXPECT_EQ(::SetFocus(other), edit);
  ::EnableWindow(other, FALSE);
  // Disabling the focused window takes the focus away without giving it to another.
  EXPECT_EQ(::GetFocus(), nullptr);

  // The result is the earlier visibility: hiding a visible window gives TRUE, showing a hidden one
  // FALSE.
  EXPECT_TRUE(::ShowWindow(edit, SW_HIDE));
  EXPECT_FALSE(::ShowWindow(edit, SW_SHOW));
  CWnd* wrapped = CWnd::FromHandle(edit);
  EXPECT_TRUE(wrapped->ModifyStyle(0, ES_READONLY));
  // ModifyStyle reports whether anything changed, so setting the same bit a second time gives
  // FALSE.
  EXPECT_FALSE(wrapped->ModifyStyle(0, ES_READONLY));
  EXPECT_NE(wrapped->GetStyle() & ES_READONLY, 0u);
  EXPECT_TRUE(wrapped->ModifyStyleEx(0, WS_EX_CLIENTEDGE));
  EXPECT_EQ(::GetWindowLongW(edit, GWL_EXSTYLE), static_cast<LONG>(WS_EX_CLIENTEDGE));
  EXPECT_EQ(::GetDlgCtrlID(edit), 7);

  EXPECT_EQ(wrapped->GetWindowText(), L"abc");
  wrapped->SetWindowText(L"longer text");
  wchar_t small[5];
  // Five places hold four characters and the terminator; the terminator is not part of the
  // returned length.
  EXPECT_EQ(::GetWindowTextW(edit, small, 5), 4);
  EXPECT_STREQ(small, L"long");

  CFont font;
  // The size is in tenths of a point, so 90 means 9 points.
  font.CreatePointFont(90, L"Tahoma");
  wrapped->SetFont(&font);
  EXPECT_EQ(reinterpret_cast<HFONT>(::SendMessageW(edit, WM_GETFONT, 0, 0)), font.m_hObject);
  EXPECT_EQ(wrapped->GetFont()->m_hObject, font.m_hObject);
}

TEST_F(UiTest, SubclassingPutsTheObjectBeforeTheControlsOwnBehaviour) {
  DerivedWnd top;
  ASSERT_TRUE(top.CreateEx(0, L"Plain", L"", WS_VISIBLE, RECT{0, 0, 200, 100}, nullptr, 0));
  // Id 100 is the one DerivedWnd maps for clicks, so the parent's count shows whether the
  // notification got through.
  HWND check = Child(top, platform::ui::kButtonClass, L"Check", BS_AUTOCHECKBOX, 100);
  CountingButton button;
  ASSERT_TRUE(button.SubclassDlgItem(100, &top));
  EXPECT_EQ(CWnd::FromHandlePermanent(check), &button);
  platform::ui::ClickControl(check);
  EXPECT_EQ(button.seen, 1);
  EXPECT_EQ(::IsDlgButtonChecked(top, 100), BST_CHECKED);  // the button still toggled
  EXPECT_EQ(top.clicks, 1);                                // and told its parent
  CountingButton again;
  // The window already has a permanent object, and a second one is refused without disturbing the
  // first.
  EXPECT_FALSE(again.SubclassWindow(check));  // one object per window
  EXPECT_EQ(button.UnsubclassWindow(), check);
  // The object no longer sees the click, so seen stays at 1, but the button's own procedure still
  // toggles the check back off.
  platform::ui::ClickControl(check);
  EXPECT_EQ(button.seen, 1);
  EXPECT_EQ(::IsDlgButtonChecked(top, 100), BST_UNCHECKED);
}

// Notes each set-up from its window: the handle it had then and whether the
// window had seen WM_CREATE yet.
class SetUpRecorder : public CWnd {
 public:
  struct SetUp {
    HWND hwnd;
    bool afterCreate;
  };
  // The handle must already be set here, because derived classes read their window's state in this
  // call. The created flag shows whether WM_CREATE had come by then.
  void PreSubclassWindow() override {
    CWnd::PreSubclassWindow();
    setUps.push_back({m_hWnd, created});
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_CREATE) created = true;
    return CWnd::WindowProc(message, wParam, lParam);
  }
  std::vector<SetUp> setUps;
  bool created = false;
};

// Every way an object comes to a window sets it up from the window once,
// with the handle in place: creation (before WM_CREATE), subclassing a
// window or a dialog item, and attaching; a refused subclassing does not.
TEST_F(UiTest, AnObjectIsSetUpFromItsWindowHoweverItIsAttached) {
  SetUpRecorder created;
  ASSERT_TRUE(created.CreateEx(0, L"Plain", L"", WS_VISIBLE, RECT{0, 0, 200, 100}, nullptr, 0));
  ASSERT_EQ(created.setUps.size(), 1u);
  EXPECT_EQ(created.setUps[0].hwnd, created.m_hWnd);
  // Creation sets the object up early enough for it to handle WM_CREATE itself.
  EXPECT_FALSE(created.setUps[0].afterCreate) << "set up before the window's first message";
  EXPECT_TRUE(created.created);

  HWND first = Child(created, platform::ui::kButtonClass, L"One", BS_PUSHBUTTON, 101);
  HWND second = Child(created, platform::ui::kButtonClass, L"Two", BS_PUSHBUTTON, 102);
  HWND third = Child(created, platform::ui::kButtonClass, L"Three", BS_PUSHBUTTON, 103);
  // One way of joining an object to an existing window; every way must lead to exactly one set-up
  // with that window's handle.
  struct Way {
    const char* what;
    HWND window;
    std::function<BOOL(SetUpRecorder&)> attach;
  };
  const Way ways[] = {
      {"subclassed", first, [first](SetUpRecorder& r) { return r.SubclassWindow(first); }},
      {"dialog item", second, [&created](SetUpRecorder& r) { return r.SubclassDlgItem(102, &created); }},
      {"attached", third, [third](SetUpRecorder& r) { return r.Attach(third); }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.what);
    SetUpRecorder recorder;
    ASSERT_TRUE(way.attach(recorder));
    ASSERT_EQ(recorder.setUps.size(), 1u);
    EXPECT_EQ(recorder.setUps[0].hwnd, way.window);
    // Tries to take the same window while the recorder still holds it. The refusal must come
    // before the set-up, so nothing is recorded.
    SetUpRecorder refused;
    EXPECT_FALSE(refused.SubclassWindow(way.window));  // the window has its object
    EXPECT_TRUE(refused.setUps.empty());
    // Gives the window up before the recorder goes out of scope, so that the object's end leaves
    // the button alone.
    recorder.Detach();
  }
}

TEST_F(UiTest, AutoRadioButtonsClearTheirGroupOnly) {
  CWnd top;
  ASSERT_TRUE(top.CreateEx(0, L"Plain", L"", WS_VISIBLE, RECT{0, 0, 200, 200}, nullptr, 0));
  // WS_GROUP opens a group that runs until the next control with that style: A and B form one
  // group, and C starts another.
  HWND a = Child(top, platform::ui::kButtonClass, L"A", BS_AUTORADIOBUTTON | WS_GROUP, 1);
  HWND b = Child(top, platform::ui::kButtonClass, L"B", BS_AUTORADIOBUTTON, 2);
  HWND c = Child(top, platform::ui::kButtonClass, L"C", BS_AUTORADIOBUTTON | WS_GROUP, 3);
  platform::ui::ClickControl(a);
  platform::ui::ClickControl(c);
  // Clicking B clears A, its group neighbour, but not C.
  platform::ui::ClickControl(b);
  EXPECT_EQ(::SendMessageW(a, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(::SendMessageW(b, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(::SendMessageW(c, BM_GETCHECK, 0, 0), BST_CHECKED);  // another group
}

TEST_F(UiTest, CheckedRadioButtonOfARangeIsFoundOrZero) {
  CWnd top;
  ASSERT_TRUE(top.CreateEx(0, L"Plain", L"", WS_VISIBLE, RECT{0, 0, 200, 200}, nullptr, 0));
  HWND a = Child(top, platform::ui::kButtonClass, L"A", BS_AUTORADIOBUTTON | WS_GROUP, 11);
  Child(top, platform::ui::kButtonClass, L"B", BS_AUTORADIOBUTTON, 12);
  HWND c = Child(top, platform::ui::kButtonClass, L"C", BS_AUTORADIOBUTTON, 13);
  // Opens its own group with an id outside 11 to 13, so checking it leaves the first three buttons
  // as they were.
  HWND other = Child(top, platform::ui::kButtonClass, L"D", BS_AUTORADIOBUTTON | WS_GROUP, 20);
  EXPECT_EQ(top.GetCheckedRadioButton(11, 13), 0) << "none checked";
  platform::ui::ClickControl(other);
  EXPECT_EQ(top.GetCheckedRadioButton(11, 13), 0) << "a button outside the range does not count";
  // The range goes by id alone: it may span groups and contain ids for which no control exists.
  EXPECT_EQ(top.GetCheckedRadioButton(11, 20), 20);
  platform::ui::ClickControl(c);
  EXPECT_EQ(top.GetCheckedRadioButton(11, 13), 13);
  // Checks 12 and clears the rest of the range, so the button with id 13 chosen by the click above
  // is no longer found.
  top.CheckRadioButton(11, 13, 12);
  EXPECT_EQ(top.GetCheckedRadioButton(11, 13), 12);
  EXPECT_EQ(::GetCheckedRadioButton(top, 12, 12), 12);
  EXPECT_EQ(::GetCheckedRadioButton(top, 13, 11), 0) << "an empty range";
  platform::ui::ClickControl(a);
  EXPECT_EQ(top.GetCheckedRadioButton(11, 13), 11);
}

TEST_F(UiTest, PreTranslateMessageSeesPostedMessagesOfChildrenFirst) {
  DerivedWnd top;
  ASSERT_TRUE(top.CreateEx(0, L"Plain", L"", WS_VISIBLE, RECT{0, 0, 200, 100}, nullptr, 0));
  // The child has no PreTranslateMessage override of its own, so the message posted to it is
  // offered to its parent next.
  BaseWnd child;
  ASSERT_TRUE(child.Create(L"Plain", L"", WS_CHILD, RECT{0, 0, 10, 10}, &top, 1));
  ::PostMessageW(child, WM_USER + 7, 0, 0);
  ::PostMessageW(child, WM_USER + 1, 0, 0);
  ::PostQuitMessage(0);
  // Both user messages count as pumped, the one swallowed by the parent as well as the dispatched
  // one. The posted quit then makes PumpMessage return false and ends the loop.
  int pumped = 0;
  while (platform::ui::PumpMessage()) ++pumped;
  MSG quit;
  // Taking the quit message out also keeps it from ending the message loop of a later test on this
  // thread.
  ASSERT_TRUE(::PeekMessageW(&quit, nullptr, 0, 0, PM_REMOVE));  // PumpMessage left the WM_QUIT for the outer loop
  EXPECT_EQ(quit.message, WM_QUIT);
  EXPECT_EQ(pumped, 2);
  EXPECT_EQ(top.pretranslated, 1);
}

TEST_F(UiTest, SystemMenuItemsReportTheirPreviousState) {
  CWnd top;
  ASSERT_TRUE(top.CreateEx(0, L"Plain", L"", WS_CAPTION | WS_SYSMENU, RECT{0, 0, 200, 100}, nullptr, 0));
  CMenu* menu = top.GetSystemMenu(FALSE);
  ASSERT_NE(menu, nullptr);
  // EnableMenuItem returns the item's state before the call, so each result shows what the
  // previous step left behind.
  EXPECT_EQ(menu->EnableMenuItem(SC_CLOSE, MF_BYCOMMAND | MF_GRAYED), MF_ENABLED);
  EXPECT_EQ(menu->EnableMenuItem(SC_CLOSE, MF_BYCOMMAND | MF_ENABLED), MF_GRAYED);
  // The menu has no item with this id, which gives -1 instead of a state.
  EXPECT_EQ(::EnableMenuItem(menu->m_hMenu, 0x1234, MF_GRAYED), -1);
  // Kept separately, since neither the window nor its menu wrapper should be used after the
  // destruction.
  HMENU handle = menu->m_hMenu;
  top.DestroyWindow();
  EXPECT_EQ(::EnableMenuItem(handle, SC_CLOSE, MF_GRAYED), -1);  // the window has gone
}

}  // namespace

namespace {

class WheelParent : public CWnd {
 public:
  BOOL OnMouseWheel(UINT, short delta, POINT) {
    UINT lines = 0;
    ::SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    // A delta of -240 gives 240 / 120 = 2 notches, times 3 lines per notch = 6. The minus makes
    // turning towards the user count downwards as positive, and the integer division drops
    // anything below a full notch.
    scrolledLines += -delta / WHEEL_DELTA * static_cast<int>(lines);
    return TRUE;
  }
  void OnPaint() {
    // Needed although nothing is drawn: it validates the marked area. Without it WM_PAINT would
    // keep coming and the paint count would mean nothing.
    CPaintDC dc(this);
    ++paints;
  }
  int scrolledLines = 0;
  int paints = 0;
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(WheelParent, CWnd)
ON_WM_MOUSEWHEEL()
ON_WM_PAINT()
END_MESSAGE_MAP()

TEST_F(UiTest, WheelCursorAndRepaintingFollowTheSystemValues) {
  WheelParent parent;
  ASSERT_TRUE(parent.CreateEx(0, L"Plain", L"", WS_VISIBLE, RECT{0, 0, 200, 100}, nullptr, 0));
  // The plain child does not handle the wheel, so its default handling passes the turn up to the
  // parent.
  HWND child = Child(parent, L"Plain", L"", 0, 1);
  // An unhandled wheel turn over a child reaches the parent.
  platform::ui::TurnMouseWheel(child, -2 * WHEEL_DELTA);
  EXPECT_EQ(parent.scrolledLines, 6);
  EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), 17);

  // SetCursor returns the cursor it replaces, so the original one can be put back and the wait
  // cursor is seen in the second result.
  HCURSOR first = ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
  EXPECT_EQ(::SetCursor(first), IDC_WAIT);
  EXPECT_EQ(::GetCursor(), first);

  platform::win::PumpPendingMessages();  // the first paint
  // Taken after the first paint has been drained, so the checks below count only the paints they
  // cause themselves.
  const int painted = parent.paints;
  ::UpdateWindow(parent);  // nothing marked: no paint
  EXPECT_EQ(parent.paints, painted);
  // Only marks the window; the UpdateWindow that follows paints at once instead of waiting for the
  // queue.
  parent.Invalidate();
  ::UpdateWindow(parent);
  EXPECT_EQ(parent.paints, painted + 1);
  // Marks and paints in one call, which makes the second paint since the baseline.
  parent.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  EXPECT_EQ(parent.paints, painted + 2);
  platform::win::PumpPendingMessages();  // painted already: no WM_PAINT left in the queue
  EXPECT_EQ(parent.paints, painted + 2);
}

}  // namespace
