/*
 * Checks the default behaviour of the window and data-access base classes through minimal
 * subclasses, and the position arithmetic of the scroll helper on real windows. The scroll tests
 * share a fixture with a content window of 500 by 400 inside a container of 200 by 150. A scroll
 * message reaches the container's message map, which passes it to the helper; the helper computes
 * the new position, sets the scroll bar and moves the content to minus that position. The
 * container maps no size message, so a test that resizes it must call OnSize itself before it
 * checks anything.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <type_traits>

#include "CoreLib/DtmLib/Gui/CDtmWindow.h"
#include "CoreLib/DtmLib/Gui/DtmGui.h"
#include "interfaces/DtmContainerControl.h"
#include "platform/ui/controls.h"
#include "platform/ui/property_sheet.h"
#include "platform/ui/render.h"
#include "tests/support/FakeGenericDtm.h"

namespace {

using DtmLib::CDtmWindow;
using DtmLib::ScrollHelper;

static_assert(std::is_abstract_v<CDtmWindow>, "a window class must decide PrepareToRelease");

// A container's data access that counts Close; everything else is unused here.
class CountingGui : public DtmLib::DtmGui {
 public:
  DtmLib::StatusCode ReadItems(const DtmLib::ItemCollection&, DtmLib::ItemValueResultCollection&) override { return 0; }
  DtmLib::StatusCode ReadDataFromCache(const DtmLib::ItemCollection&, DtmLib::ItemValueResultCollection&) override {
    return 0;
  }
  DtmLib::StatusCode WriteDataToCache(DtmLib::ItemValueCollection) override { return 0; }
  void Close() override { ++closes; }
  void Launch() override {}
  void CancelCallback(std::wstring) override {}
  void ShowUserDialog(BSTR, BSTR, BSTR, BSTR, BSTR, BSTR*) override {}
  long WriteItemsAsync(DtmLib::ItemValueCollection&, DtmLib::ItemResultCollection&,
                       DtmLib::ReadWriteCallbackInterface*) override {
    return 0;
  }
  long ReadItem(std::wstring, DtmLib::Item&, DtmLib::ItemValueResult&) override { return 0; }
  long ReadItem(DtmLib::Item&, DtmLib::ItemValueResult&) override { return 0; }
  long ReadItems(std::wstring, DtmLib::ItemCollection&, DtmLib::ItemValueResultCollection&) override { return 0; }
  long ReadItems(DtmLib::ItemCollection&, DtmLib::ItemValueResultCollection&) override { return 0; }
  long WriteItem(DtmLib::ItemValue&, DtmLib::ItemResult&) override { return 0; }
  long WriteItems(DtmLib::ItemValueCollection&, DtmLib::ItemResultCollection&) override { return 0; }
  DtmLib::ItemCollection GetFeatureRelationItems(std::vector<std::wstring>&) override { return {}; }
  DtmLib::ItemCollection GetFeatureRelationItems(std::wstring) override { return {}; }
  int CheckConnection() override { return 0; }
  bool IsDeviceConnected() override { return false; }
  int closes = 0;
};

// A window class as the page registry hands them out: MFC window first, the
// window interface second, created by run-time class name.
class GuiTestSheet : public CPropertySheet, public CDtmWindow {
  // This and the matching IMPLEMENT line register the class under its name, which is what lets
  // CreateObject build it from the string "GuiTestSheet".
  DECLARE_DYNCREATE(GuiTestSheet)

 public:
  bool PrepareToRelease() override {
    _Closing = true;
    return true;
  }
  BOOL DestroyWindow() override { return CPropertySheet::DestroyWindow(); }
};
IMPLEMENT_DYNCREATE(GuiTestSheet, CPropertySheet)

TEST(DtmWindow, DefaultsLinksAndTheCheckedCastFromTheRunTimeClass) {
  std::unique_ptr<CObject> object(CRuntimeClass::CreateObject("GuiTestSheet"));
  ASSERT_NE(object, nullptr);
  // The window interface is no base of CObject, so it can be reached only by a cast that looks at
  // the object's real type. The result is a second view of the same object: it owns nothing and
  // ends with it.
  CDtmWindow* window = DtmLib::DtmWindowOf(object.get());
  ASSERT_NE(window, nullptr);
  CWnd plain;
  EXPECT_EQ(DtmLib::DtmWindowOf(&plain), nullptr);  // a window, but no window interface
  EXPECT_EQ(DtmLib::DtmWindowOf(nullptr), nullptr);

  EXPECT_EQ(window->_WaitCursor, 0);
  EXPECT_FALSE(window->_Closing);
  EXPECT_FALSE(window->HasHotPage());
  std::wstring screen = L"Overview";
  EXPECT_FALSE(window->HasPage(screen));
  EXPECT_EQ(window->HasDirtyPage(), 0);
  EXPECT_EQ(window->Notify(111), 0);
  EXPECT_EQ(window->NotifyPage(1, L"x", 0), 0);
  EXPECT_EQ(window->UserValueChanged(nullptr), 0);
  window->SetWaitCursor(1);
  EXPECT_EQ(window->GetWaitCursor(), 1);
  window->SetApplicationPath(L"/opt/dtm/");
  EXPECT_EQ(window->_ApplicationPath, L"/opt/dtm/");

  CountingGui gui;
  // A plain pointer to a local. The window is destroyed further down by the reset, while gui still
  // exists.
  window->_DtmGui = &gui;
  window->Close();
  EXPECT_EQ(gui.closes, 1);
  window->SetClosing();
  EXPECT_TRUE(window->_Closing);

  // The held reference: one per distinct object, none added for the same one.
  auto dtm = com::MakeObject<FakeGenericDtm>();
  // The later counts are compared with this one, so the test does not depend on how many
  // references creation leaves.
  const ULONG before = dtm->RefCount();
  window->SetGenericDtm(dtm.get());
  EXPECT_EQ(dtm->RefCount(), before + 1);
  // Setting the same object again must leave the count alone; an extra reference here would never
  // be given back by the single release in the destructor.
  window->SetGenericDtm(dtm.get());
  EXPECT_EQ(dtm->RefCount(), before + 1);
  // From here on the window pointer is dangling, so only the DTM's count is examined.
  object.reset();  // the destructor releases it
  EXPECT_EQ(dtm->RefCount(), before);
}

TEST(DtmGui, DefaultsOfReadWriteAndThePostProcessorRegistry) {
  CountingGui gui;
  EXPECT_FALSE(gui._ApplyInProgress);
  EXPECT_FALSE(gui._Busy);
  EXPECT_EQ(gui._ReadCounter, 0);
  // The test class does not override Read or Write, so this is the base class's answer, 1, which
  // it gives even for null arguments.
  EXPECT_EQ(gui.Read(nullptr, L"id", nullptr, 0), 1);
  EXPECT_EQ(gui.Write(nullptr, L"id", nullptr, 2), 1);
  gui.SetApplyInProgress();
  EXPECT_TRUE(gui._ApplyInProgress);
  gui.ResetApplyInProgress();
  EXPECT_FALSE(gui._ApplyInProgress);
  gui.AddPostProcessor(L"Limits", CWnd::GetThisClass());
  // Adding under an existing name replaces the entry: the map keeps one element, and it holds the
  // later class.
  gui.AddPostProcessor(L"Limits", CPropertySheet::GetThisClass());
  ASSERT_EQ(gui._PostProcessorMap.size(), 1u);
  EXPECT_EQ(gui._PostProcessorMap[L"Limits"], CPropertySheet::GetThisClass());
}

// A container window: its scroll messages go to its scroll helper.
class ScrollingContainer : public CWnd {
 public:
  ScrollHelper helper;
  // The helper takes the bar first and the code second, the reverse of the message handler. The
  // position that comes with the message is not passed on.
  void OnHScroll(UINT code, UINT, CScrollBar* bar) { helper.OnHScroll(bar, code); }
  void OnVScroll(UINT code, UINT, CScrollBar* bar) { helper.OnVScroll(bar, code); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(ScrollingContainer, CWnd)
ON_WM_HSCROLL()
ON_WM_VSCROLL()
END_MESSAGE_MAP()

class ScrollHelperTest : public ::testing::Test {
 protected:
  // The order is needed: both windows must exist before the helper is attached, and OnSize comes
  // last because it works out the page and the scroll range from the attached window and the
  // display size.
  void SetUp() override {
    platform::win::EnsureMessageQueue();
    ASSERT_TRUE(container.CreateEx(0, L"Container", L"", WS_VISIBLE, RECT{0, 0, 200, 150}, nullptr, 0));
    ASSERT_TRUE(content.Create(L"Content", L"", WS_CHILD | WS_VISIBLE, RECT{0, 0, 500, 400}, &container, 1));
    container.helper.AttachWnd(&container);
    container.helper.SetDisplaySize(500, 400);
    container.helper.OnSize();
  }
  // The content's corner in the parent's coordinates; it is zero or negative when scrolled, for
  // example -60 after one line to the right.
  POINT ContentAt() const { return POINT{platform::ui::WindowRectInParent(content).left, platform::ui::WindowRectInParent(content).top}; }
  // Sends the code with a position of 0, so it suits line and page steps; dragging the thumb goes
  // through DragScrollThumb instead.
  void Step(int bar, UINT code) {
    container.SendMessage(bar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(static_cast<WORD>(code), 0), 0);
  }
  ScrollingContainer container;
  CWnd content;
};

TEST_F(ScrollHelperTest, StepsStopAtTheEndsAndMoveTheContent) {
  const ScrollHelper& h = container.helper;
  EXPECT_EQ(h._PageSize, (SIZE{200, 150}));  // the size without scroll bars
  EXPECT_NE(container.GetStyle() & WS_HSCROLL, 0u);
  SCROLLINFO info;
  container.GetScrollInfo(SB_HORZ, &info);
  // The range is 0 to 499 for 500 pixels. With a page of 200 the furthest position is 499 - 200 +
  // 1 = 300, which is where the steps below stop.
  EXPECT_EQ(info.nMax, 499);
  EXPECT_EQ(info.nPage, 200u);

  struct StepCase {
    int bar;
    UINT code;
    // The value -1 means that the step sends its code. In the row with 100 the code 0 is not sent.
    int trackTo;  // >= 0: drag the thumb there instead
    LONG expected;
  };
  // Each row starts where the one before ended, so the order matters. A line is 60 and a page is
  // the visible size: 0, 60, 260, then 460 is cut to 300. The codes for top, bottom and end of
  // scroll leave 240 unchanged. From 100 a page to the left would be -100 and stops at 0.
  // Vertically, 150 plus 150 is cut to 400 - 150 = 250, and a line up gives 190.
  const StepCase steps[] = {
      {SB_HORZ, SB_LINERIGHT, -1, 60},   {SB_HORZ, SB_PAGERIGHT, -1, 260}, {SB_HORZ, SB_PAGERIGHT, -1, 300},
      {SB_HORZ, SB_LINERIGHT, -1, 300},  {SB_HORZ, SB_LINELEFT, -1, 240},  {SB_HORZ, SB_TOP, -1, 240},
      {SB_HORZ, SB_BOTTOM, -1, 240},     {SB_HORZ, SB_ENDSCROLL, -1, 240}, {SB_HORZ, 0, 100, 100},
      {SB_HORZ, SB_PAGELEFT, -1, 0},     {SB_HORZ, SB_LINELEFT, -1, 0},    {SB_VERT, SB_PAGEDOWN, -1, 150},
      {SB_VERT, SB_PAGEDOWN, -1, 250},   {SB_VERT, SB_LINEUP, -1, 190},
  };
  for (const StepCase& s : steps) {
    SCOPED_TRACE(::testing::Message() << "bar " << s.bar << " code " << s.code << " track " << s.trackTo);
    if (s.trackTo >= 0)
      platform::ui::DragScrollThumb(container, s.bar, s.trackTo);
    else
      Step(s.bar, s.code);
    const LONG position = s.bar == SB_HORZ ? h._ScrollPos.x : h._ScrollPos.y;
    EXPECT_EQ(position, s.expected);
    // The helper's own position, the scroll bar and the place of the content are three separate
    // states that have to agree after each step.
    EXPECT_EQ(container.GetScrollPos(s.bar), s.expected);
    EXPECT_EQ(s.bar == SB_HORZ ? ContentAt().x : ContentAt().y, -s.expected);  // the content moved by the step
  }
}

TEST_F(ScrollHelperTest, ResizingScalesOrResetsThePositionAndScrollsTheContentBack) {
  ScrollHelper& h = container.helper;
  // Goes to 200 and back to 140, a position away from both ends, so that the scaling below is not
  // hidden by a limit.
  Step(SB_HORZ, SB_PAGERIGHT);  // 200
  Step(SB_HORZ, SB_LINELEFT);   // 140
  ASSERT_EQ(h._ScrollPos.x, 140);
  // Shrinking: the position follows the page (140 * 150 / 200 = 105) and the content moves by the difference.
  container.MoveWindow(0, 0, 150, 150);
  h.OnSize();
  EXPECT_EQ(h._PageSize.cx, 150);
  EXPECT_EQ(h._ScrollPos.x, 105);
  EXPECT_EQ(ContentAt().x, -105);
  // Growing past the content: no scrolling along that axis, content back at 0.
  container.MoveWindow(0, 0, 600, 150);
  h.OnSize();
  // A page of 0 marks an axis that does not scroll: 600 is wider than the content's 500.
  EXPECT_EQ(h._PageSize.cx, 0);
  EXPECT_EQ(h._ScrollPos.x, 0);
  // The content must be moved back as well; otherwise its left 105 pixels would stay out of reach
  // with no bar to bring them back.
  EXPECT_EQ(ContentAt().x, 0);
  EXPECT_EQ(container.GetStyle() & WS_HSCROLL, 0u);
  // A page step while the axis does not scroll is no step.
  Step(SB_HORZ, SB_PAGERIGHT);
  EXPECT_EQ(h._ScrollPos.x, 0);
}

TEST_F(ScrollHelperTest, ScrollToOriginAndAStepPastBothEnds) {
  ScrollHelper& h = container.helper;
  Step(SB_HORZ, SB_LINERIGHT);
  Step(SB_VERT, SB_LINEDOWN);
  // Both axes stand at 60 here, so the call has to reset each of them along with the content and
  // the bars.
  h.ScrollToOrigin();
  EXPECT_EQ(h._ScrollPos.x, 0);
  EXPECT_EQ(h._ScrollPos.y, 0);
  EXPECT_EQ(ContentAt(), (POINT{0, 0}));
  EXPECT_EQ(container.GetScrollPos(SB_VERT), 0);
  // Content smaller than the page (left from before a resize): the step stops at content minus page.
  h._DisplaySize.cx = 150;
  Step(SB_HORZ, SB_LINERIGHT);
  // The size was changed without OnSize, so the page is still 200 and the limit is 150 - 200 =
  // -50. The step ends there and not at 60.
  EXPECT_EQ(h._ScrollPos.x, -50);
  ScrollHelper detached;
  detached.OnHScroll(nullptr, SB_LINERIGHT);  // no window: nothing happens
  detached.OnSize();
  EXPECT_EQ(detached._ScrollPos.x, 0);
}

}  // namespace
