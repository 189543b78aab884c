/*
 * Checks the way from dialog template text to a running dialog. The reader tests parse template
 * text held in strings and need no windows. The window tests open dialogs by template id: child
 * windows and hosted COM controls are created first, then OnInitDialog runs, and data exchange
 * binds members to controls from there. Expected failures are checked through the return value
 * and, for controls and classes that cannot be created, through the log the fixture captures.
 * Controls and classes made by name, outside a template, are covered too.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/com/classreg.h"
#include "platform/ui/control_host.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/property_sheet.h"
#include "tests/platform/registry/registry_fixture.h"
#include "tests/platform/ui/test_control.h"
#include "tests/platform/ui/ui_fixture.h"
#include "tests/platform/ui/ui_test_doubles.h"

namespace {

struct BadTemplateCase {
  const char* text;
  const char* reason;
};

// Each message starts with the name passed to the parser and the line at fault. A button at x 8
// with width 5 ends at 13, past the dialog's width of 10; "stream 4" followed by 0A0B0C brings 3
// of its 4 bytes. A missing "end" is reported at the line that opened the dialog, not where the
// text stops.
TEST(DialogTemplateReader, RejectsBadTemplatesWithTheLineAndReason) {
  const BadTemplateCase cases[] = {
      {"dialog 1 \"x\" 0 0 10 10\n  slider 5 \"\" 0 0 5 5\nend\n", "t.dlg:2: unknown control class or statement \"slider\""},
      {"dialog 1 \"x\" 0 0 10 10\n  button 5 \"\" 8 0 5 5\nend\n", "t.dlg:2: control 5 lies outside dialog 1"},
      {"dialog 1 \"x\" 0 0 10 10\n  activex 5 \"{a}\" 0 0 5 5\n    stream 4 0A0B0C\nend\n",
       "t.dlg:3: truncated property stream: 3 of 4 bytes"},
      {"dialog 1 \"x\" 0 0 10 10\n  stream 1 0A\nend\n", "t.dlg:2: \"stream\" must follow an activex control"},
      {"dialog 1 \"x\" 0 0 10 10\n  button 5 \"\" 0 0 5 5 WS_BOGUS\nend\n", "t.dlg:2: unknown style \"WS_BOGUS\""},
      {"dialog 1 \"x\" 0 0 10 10\n  button 5 \"\" 0 0 5 5 WS_GROUP |\nend\n", "t.dlg:2: a style is missing after \"|\""},
      {"dialog 1 \"x\" 0 0 10 10\n  button 5 \"\" 0 0 5 5 WS_GROUP | NOT\nend\n",
       "t.dlg:2: a style is missing after \"NOT\""},
      {"dialog 1 \"x 0 0 10 10\nend\n", "t.dlg:1: unterminated text"},
      {"dialog 1 \"x\" 0 0 10 10\n", "t.dlg:1: dialog 1 has no \"end\""},
      {"dialog 1 \"x\" 0 0 10 99999\nend\n", "t.dlg:1: \"99999\" is out of range"},
      {"dialog 1 \"x\" 0 0 10 10\nend\ndialog 1 \"y\" 0 0 10 10\nend\n", "t.dlg:3: dialog 1 is defined twice"},
      {"button 5 \"\" 0 0 5 5\n", "t.dlg:1: \"button\" outside a dialog"},
  };
  for (const auto& c : cases) {
    // A fresh string per case, so that a message left by the case before cannot satisfy this one.
    std::string error;
    EXPECT_FALSE(platform::ui::ParseDialogTemplates(c.text, "t.dlg", &error)) << c.text;
    EXPECT_EQ(error, c.reason) << c.text;
  }
}

// Positions and sizes are rounded separately when units become pixels: y 2 gives 3.25, so 3, and
// height 10 gives 16.25, so 16, which puts the bottom at 19. Converting the bottom edge 12 in one
// go would give 19.5 and so 20.
TEST(DialogTemplateReader, ReadsControlsStylesStreamsAndUnits) {
  const char* text =
      "# comment\n"
      "dialog 7 \"Caption \\\"q\\\"\" 0 0 100 50\n"
      "  style WS_CHILD | 0x4\n"
      "  font 9 \"Tahoma\"\n"
      "  radio 10 \"A\" 1 2 30 10 WS_GROUP | WS_TABSTOP ex WS_EX_CLIENTEDGE\n"
      "  activex 11 \"UiTest.Gauge\" 0 20 40 20\n"
      "    stream 2 0aFF\n"
      "  static 12 \"\" 50 2 10 10 NOT WS_VISIBLE | 0x1000\n"
      "end\n";
  std::string error;
  auto dialogs = platform::ui::ParseDialogTemplates(text, "t.dlg", &error);
  ASSERT_TRUE(dialogs) << error;
  // Asserted rather than expected, since front() on an empty vector is undefined.
  ASSERT_EQ(dialogs->size(), 1u);
  const auto& d = dialogs->front();
  EXPECT_EQ(d.caption, L"Caption \"q\"");
  // The dialog's style is exactly what its "style" line lists; unlike a control's, it gets no
  // visible bit by default.
  EXPECT_EQ(d.style, WS_CHILD | 0x4u);
  EXPECT_EQ(d.pointSize, 9);
  EXPECT_EQ(d.face, L"Tahoma");
  // Three items from four indented lines after the font: "stream" adds its bytes to the activex
  // control before it and makes no item.
  ASSERT_EQ(d.items.size(), 3u);
  EXPECT_EQ(d.items[0].className, L"Button");
  EXPECT_EQ(d.items[0].style, WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP);
  EXPECT_EQ(d.items[0].exStyle, WS_EX_CLIENTEDGE);
  EXPECT_TRUE(d.items[1].hosted);
  EXPECT_EQ(d.items[1].stream, (std::vector<BYTE>{0x0A, 0xFF}));
  // "NOT" takes a style away: a control created hidden.
  EXPECT_EQ(d.items[2].style, WS_CHILD | 0x1000u);
  // 6 x 13 pixel base units: x * 6 / 4 and y * 13 / 8, rounded.
  EXPECT_EQ(platform::ui::DialogUnitsToPixels(1, 2, 30, 10), (RECT{2, 3, 47, 19}));
  EXPECT_EQ(platform::ui::DialogUnitsToPixelsY(8), 13);
}

// A dialog whose owner-drawn tab control draws yellow tabs and whose edit is bound.
class SampleDialog : public CDialog {
 public:
  SampleDialog() : CDialog(100) {}
  // The children are counted before the base class runs, so the number shows what existed on
  // arrival. The base call must come before the tabs are inserted: its data exchange attaches
  // `tabs` to control 1011, and until then the object has no window to insert into.
  BOOL OnInitDialog() override {
    childrenAtInit = static_cast<int>(platform::ui::ChildWindows(m_hWnd).size());
    CDialog::OnInitDialog();
    tabs.InsertItem(0, L"Measurement");
    tabs.InsertItem(1, L"Alarms");
    // TRUE leaves the first focus to the dialog, which the focus check on control 1002 relies on.
    return TRUE;
  }
  // Runs in both directions: on initialisation it puts `value` into the edit, and UpdateData(TRUE)
  // reads the edit back into it.
  void DoDataExchange(CDataExchange* dx) override {
    DDX_Control(dx, 1011, tabs);
    DDX_Text(dx, 1002, value);
  }
  ui_test::TwoColourTabs tabs{RGB(255, 255, 0), RGB(255, 240, 160)};
  std::wstring value = L"42.0";
  // Stays -1 if OnInitDialog never ran, which a count of 0 children could not tell apart.
  int childrenAtInit = -1;
};

class HostedControlTest : public ui_test::HostedControlFixture {
 protected:
  static com::ComPtr<ui_test::ITestGauge> GaugeOf(HWND host) {
    com::ComPtr<ui_test::ITestGauge> gauge;
    if (IUnknown* unknown = platform::ui::HostedControlUnknown(host)) unknown->QueryInterface(ui_test::ITestGauge::kIID, gauge.OutVoid());
    return gauge;
  }
  static std::wstring CaptionOf(HWND host) {
    BSTR caption = nullptr;
    // The returned string belongs to the caller, so it is copied before being freed; a null
    // caption reads as empty text, and SysFreeString accepts null.
    GaugeOf(host)->GetCaption(&caption);
    std::wstring text = caption ? caption : L"";
    SysFreeString(caption);
    return text;
  }
};

TEST_F(HostedControlTest, TemplateDialogCreatesEveryControlInOrderThenInitialises) {
  SampleDialog dialog;
  ASSERT_TRUE(dialog.Create(100, nullptr)) << ::testing::PrintToString(capture_->messages);
  const auto children = platform::ui::ChildWindows(dialog);
  // The control of the unknown class is left out, logged; everything else is there, in order.
  EXPECT_TRUE(Logged("control {00000000-1111-2222-3333-444444444444} (id 1014) cannot be created"));
  // Ids 1000 to 1013, 1015 and 1 make 16 children; the gap at 1014 is the control that could not
  // be created.
  std::vector<int> ids;
  for (HWND child : children) ids.push_back(::GetDlgCtrlID(child));
  EXPECT_EQ(ids, (std::vector<int>{1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009, 1010, 1011, 1012,
                                   1013, 1015, 1}));
  EXPECT_EQ(dialog.childrenAtInit, 16);  // WM_INITDIALOG came after the children
  EXPECT_EQ(platform::ui::ClassNameOf(::GetDlgItem(dialog, 1008)), L"SysTreeView32");
  EXPECT_EQ(::GetFocus(), ::GetDlgItem(dialog, 1002));  // the first tab stop

  // Bound: the tab control is the dialog's object, the edit shows the member.
  EXPECT_EQ(CWnd::FromHandlePermanent(::GetDlgItem(dialog, 1011)), &dialog.tabs);
  // FromHandlePermanent finds only attached objects, so the check above proves the binding; the
  // edit has no object of its own and is reached through FromHandle.
  EXPECT_EQ(CWnd::FromHandle(::GetDlgItem(dialog, 1002))->GetWindowText(), L"42.0");
  ::SetDlgItemTextW(dialog, 1002, L"17.25");
  ASSERT_TRUE(dialog.UpdateData(TRUE));
  EXPECT_EQ(dialog.value, L"17.25");

  // Hosted controls got their persisted properties and their extent in HIMETRIC.
  HWND fromStream = ::GetDlgItem(dialog, 1012);
  HWND fromBag = ::GetDlgItem(dialog, 1013);
  EXPECT_EQ(CaptionOf(fromStream), L"Gauge");
  EXPECT_EQ(CaptionOf(fromBag), L"From properties");
  EXPECT_EQ(CWnd::FromHandle(fromStream)->GetControlUnknown(), platform::ui::HostedControlUnknown(fromStream));
  LONG cx = 0, cy = 0;
  GaugeOf(fromStream)->GetExtentSeen(&cx, &cy);
  // 100 units across are 150 pixels; 30 down are 48.75, rounded to 49. The control must have been
  // told that size in HIMETRIC.
  EXPECT_EQ(cx, platform::ui::PixelsToHimetric(platform::ui::DialogUnitsToPixelsX(100)));
  EXPECT_EQ(cy, platform::ui::PixelsToHimetric(platform::ui::DialogUnitsToPixelsY(30)));
  EXPECT_EQ(::GetParent(GaugeOf(fromStream)->GetWindow()), fromStream);  // the control's own window

  const platform::ui::Picture picture = platform::ui::RenderWindow(dialog);
  ASSERT_TRUE(picture.SavePng(ui_test::PicturePath("sample_dialog.png")));
  RECT tab;
  dialog.tabs.GetItemRect(0, &tab);
  // GetItemRect answers in the tab control's own coordinates, so the point is mapped to the dialog
  // before the dialog's picture is read.
  POINT at{tab.left + 3, tab.top + 3};
  ::MapWindowPoints(dialog.tabs, dialog, &at, 1);
  EXPECT_EQ(picture.Pixel(at.x, at.y), RGB(255, 255, 0));  // the owner-drawn selected tab
  POINT gauge{4, 4};
  ::MapWindowPoints(fromStream, dialog, &gauge, 1);
  EXPECT_EQ(picture.Pixel(gauge.x, gauge.y), RGB(255, 128, 0));  // drawn by the control itself
}

TEST_F(HostedControlTest, ControlsCreatedByProgIdAtRunTimeFireEventsToTheirSink) {
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, L"Plain", L"", WS_VISIBLE, RECT{0, 0, 300, 200}, nullptr, 0));
  CWnd control;
  ASSERT_TRUE(control.CreateControl(ui_test::kGaugeProgId, L"", WS_VISIBLE, RECT{10, 10, 106, 58}, &parent, 77));
  EXPECT_EQ(control.GetDlgCtrlID(), 77);
  EXPECT_EQ(CaptionOf(control), L"(new)");  // no persisted properties: InitNew
  std::vector<std::pair<DISPID, std::wstring>> events;
  ASSERT_EQ(platform::ui::AdviseControlEvents(control, ui_test::kGaugeEvents,
                                              [&](DISPID id, DISPPARAMS* params) {
                                                ASSERT_EQ(params->cArgs, 1u);
                                                // The text is copied, because the sender frees its
                                                // string before the events are compared.
                                                events.emplace_back(id, params->rgvarg[0].bstrVal);
                                              }),
            S_OK);
  EXPECT_EQ(platform::ui::AdviseControlEvents(control, GUID{}, nullptr), CONNECT_E_NOCONNECTION);
  BSTR text = SysAllocString(L"changed");
  GaugeOf(control)->Fire(text);
  SysFreeString(text);
  EXPECT_EQ(events, (std::vector<std::pair<DISPID, std::wstring>>{{1, L"changed"}}));

  CWnd unknown;
  EXPECT_FALSE(unknown.CreateControl(L"UiTest.Nothing", L"", WS_VISIBLE, RECT{0, 0, 10, 10}, &parent, 78));
  // A failed creation must not leave a host window behind under the id.
  EXPECT_EQ(::GetDlgItem(parent, 78), nullptr);

  // A stream too short for the control: logged, left out.
  auto stream = com::CreateMemoryStream({0x01});
  CWnd truncated;
  EXPECT_FALSE(truncated.CreateControl(ui_test::kGaugeProgId, L"", WS_VISIBLE, RECT{0, 0, 10, 10}, &parent, 79, stream.get()));
  EXPECT_TRUE(Logged("(id 79) cannot load its properties"));
}

TEST_F(HostedControlTest, ClassesOfOneLibraryAreCreatedByNameFromAnother) {
  // The class lives in libUiTestControl (loaded by the fixture), not in this program.
  std::unique_ptr<CObject> object(CRuntimeClass::CreateObject("UiTestCrossLibraryPage"));
  ASSERT_NE(object, nullptr);
  EXPECT_STREQ(object->GetRuntimeClass()->m_lpszClassName, "UiTestCrossLibraryPage");
  EXPECT_TRUE(object->IsKindOf(RUNTIME_CLASS(CPropertyPage)));
  EXPECT_TRUE(object->IsKindOf(RUNTIME_CLASS(CWnd)));
  // Only a typed view of the same object; `object` still owns it.
  auto* page = DYNAMIC_DOWNCAST(CPropertyPage, object.get());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->m_nIDTemplate, 202u);
  EXPECT_EQ(DYNAMIC_DOWNCAST(CTabCtrl, object.get()), nullptr);
  EXPECT_EQ(CRuntimeClass::CreateObject("NoSuchClass"), nullptr);
  EXPECT_TRUE(Logged("run-time class \"NoSuchClass\" is not registered"));
  EXPECT_EQ(CRuntimeClass::CreateObject("CDialog"), nullptr);  // known, but not creatable by name
  // The lookup by name succeeds and gives the very record RUNTIME_CLASS names, so the null above
  // comes from creation, not from an unknown class.
  EXPECT_EQ(CRuntimeClass::FromName(L"CDialog"), RUNTIME_CLASS(CDialog));
}

TEST_F(HostedControlTest, ModalDialogRunsUntilItsButtonEndsIt) {
  class Small : public CDialog {
   public:
    Small() : CDialog(101) {}
    // The click is posted, not sent: it waits in the queue until the modal loop takes it. Sent
    // from here, it would end the dialog before that loop had started.
    BOOL OnInitDialog() override {
      CDialog::OnInitDialog();
      ::PostMessageW(::GetDlgItem(m_hWnd, IDOK), BM_CLICK, 0, 0);
      return TRUE;
    }
    void DoDataExchange(CDataExchange* dx) override { DDX_Text(dx, 2001, text); }
    std::wstring text = L"typed";
  } small;
  EXPECT_EQ(small.DoModal(), IDOK);
  EXPECT_EQ(small.m_hWnd, nullptr);
  // The text went into the edit on initialisation and is unchanged after OK.
  EXPECT_EQ(small.text, L"typed");
  // No dialog can be created from id 999, so DoModal returns -1 without waiting for a button.
  CDialog missing(999);
  EXPECT_EQ(missing.DoModal(), -1);
}

}  // namespace
