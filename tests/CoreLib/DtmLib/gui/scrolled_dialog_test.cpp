// The sample dialog (every standard control and hosted test controls) inside
// a container window smaller than the dialog: created, bound, scrolled with
// the container's scroll helper and drawn to a picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "CoreLib/DtmLib/Gui/DtmGui.h"
#include "platform/com/classreg.h"
#include "platform/ui/control_host.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/render.h"
#include "tests/platform/ui/ui_test_doubles.h"

namespace {

class ScrolledContainer : public CWnd {
 public:
  DtmLib::ScrollHelper helper;
  void OnHScroll(UINT code, UINT, CScrollBar* bar) { helper.OnHScroll(bar, code); }
  void OnVScroll(UINT code, UINT, CScrollBar* bar) { helper.OnVScroll(bar, code); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(ScrolledContainer, CWnd)
ON_WM_HSCROLL()
ON_WM_VSCROLL()
END_MESSAGE_MAP()

class SamplePage : public CDialog {
 public:
  SamplePage() : CDialog(100) {}
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    tabs.InsertItem(0, L"Sensor 1");
    tabs.InsertItem(1, L"Sensor 2");
    combo.AddString(L"Pt100");
    combo.AddString(L"Thermocouple K");
    combo.SetCurSel(0);
    return TRUE;
  }
  void DoDataExchange(CDataExchange* dx) override {
    DDX_Control(dx, 1011, tabs);
    DDX_Control(dx, 1003, combo);
    DDX_Text(dx, 1002, value);
    DDX_Check(dx, 1006, squareRoot);
  }
  ui_test::TwoColourTabs tabs{RGB(255, 255, 0), RGB(200, 200, 255)};
  CComboBox combo;
  std::wstring value = L"23.75";
  int squareRoot = BST_CHECKED;
};

using ScrolledDialogTest = ui_test::HostedControlFixture;

TEST_F(ScrolledDialogTest, SampleDialogIsCreatedBoundScrolledAndDrawn) {
  ScrolledContainer container;
  ASSERT_TRUE(container.CreateEx(WS_EX_CLIENTEDGE, L"Container", L"", WS_VISIBLE, RECT{0, 0, 300, 220}, nullptr, 0));
  SamplePage page;
  ASSERT_TRUE(page.Create(100, &container));
  page.ShowWindow(SW_SHOW);
  RECT pageRect;
  page.GetWindowRect(&pageRect);
  container.helper.AttachWnd(&container);
  container.helper.SetDisplaySize(pageRect.right - pageRect.left, pageRect.bottom - pageRect.top);
  container.helper.OnSize();
  ASSERT_NE(container.GetStyle() & WS_VSCROLL, 0u);
  EXPECT_EQ(page.combo.GetCurSel(), 0);
  EXPECT_EQ(::IsDlgButtonChecked(page, 1006), BST_CHECKED);  // bound member shown

  // Scroll right a line and back, then down a line: the page moves up by 60.
  container.SendMessage(WM_HSCROLL, SB_LINERIGHT);
  EXPECT_EQ(platform::ui::WindowRectInParent(page).left, -60);
  container.SendMessage(WM_HSCROLL, SB_LINELEFT);
  container.SendMessage(WM_VSCROLL, SB_LINEDOWN);
  EXPECT_EQ(platform::ui::WindowRectInParent(page).top, -60);
  EXPECT_EQ(platform::ui::WindowRectInParent(page).left, 0);

  const platform::ui::Picture picture = platform::ui::RenderWindow(container);
  std::filesystem::create_directories(DTM_UI_PICTURE_DIR);
  ASSERT_TRUE(picture.SavePng(std::string(DTM_UI_PICTURE_DIR) + "/scrolled_sample_dialog.png"));

  // The owner-drawn selected tab is yellow where the scrolled page puts it.
  RECT tab;
  page.tabs.GetItemRect(0, &tab);
  POINT at{tab.left + 4, tab.top + 4};
  ::MapWindowPoints(page.tabs, container, &at, 1);
  const RECT in = platform::ui::ClientInsets(container);
  EXPECT_EQ(picture.Pixel(at.x + in.left, at.y + in.top), RGB(255, 255, 0));
  // The hosted gauge drew itself (its own window, its persisted colour).
  HWND gauge = ::GetDlgItem(page, 1012);
  const auto& calls = picture.Calls();
  const bool gaugeDrawn = std::any_of(calls.begin(), calls.end(), [&](const DrawCall& c) {
    return c.op == DrawCall::Op::FillRect && c.brushColor == RGB(255, 128, 0) &&
           ::GetParent(c.window) == gauge;
  });
  EXPECT_TRUE(gaugeDrawn);
  // The vertical bar is drawn at the right edge: there lies its top arrow button.
  EXPECT_EQ(picture.Pixel(300 - 2 - 8, 3), RGB(236, 236, 236));
  page.DestroyWindow();
}

}  // namespace
