// The alert screen base lays the set alerts of a read response out as launch
// buttons in one column, 45 pixels apart; the group box paints an etched
// frame with a gap for its caption.
#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <functional>
#include <string>

#include "CoreLib/DtmLib/Configuration/AlertDefinition.h"
#include "CoreLib/DtmLib/Gui/ActiveAlertBase.h"
#include "platform/com/classreg.h"
#include "platform/ui/ctl_color.h"
#include "platform/ui/geometric_pen.h"
#include "tests/CoreLib/DtmLib/sheet/SheetFixture.h"
#include "tests/platform/registry/registry_fixture.h"

namespace sheet_test {
namespace {

class TestAlertScreen : public DtmLib::ActiveAlertBase {
 public:
  void Customize() override { ++customized; }
  int customized = 0;
};

class AlertScreenTest : public SheetTestBase {
 protected:
  void SetUp() override {
    SheetTestBase::SetUp();
    registry_.SetUp();
    library_ = LoadLibraryW(L"SheetLaunchButton");
    HMODULE library = library_;
    ASSERT_NE(library, nullptr);
    auto registerServer = reinterpret_cast<DllRegisterServerFunction>(GetProcAddress(library, "DllRegisterServer"));
    ASSERT_EQ(registerServer(), S_OK);
    auto log = reinterpret_cast<std::vector<std::wstring>* (*)()>(GetProcAddress(library, "SheetLaunchButtonLog"));
    ASSERT_NE(log, nullptr);
    buttonLog_ = log();
    buttonLog_->clear();
    dtm_->strings[L"SENSOR_FAIL_LABEL"] = L"Sensor failure";
    dtm_->strings[L"POWER_LABEL"] = L"Power low";
    dtm_->strings[L"MEMORY_LABEL"] = L"Memory fault";
    screen_._ConfigurationHelper = &helper_;
    screen_.SetGenericDtm(dtm_.get());
    ASSERT_TRUE(screen_.CreateEx(0, L"Static", L"alerts", WS_POPUP, RECT{0, 0, 400, 400}, nullptr, 0));
    screen_._WndHandle = screen_.m_hWnd;
    screen_._NextControlId = 100000;
    group_ = helper_.GetAlertDefinition(L"alertFailed");
    ASSERT_NE(group_, nullptr);
  }
  void TearDown() override {
    screen_.CleanAlerts(&buttons_);
    screen_.DestroyWindow();
    registry_.TearDown();
    SheetTestBase::TearDown();
  }
  // The registry store of this test alone.
  class Registry : public registry_test::RegistryFixture {
   public:
    void SetUp() override { RegistryFixture::SetUp(); }
    void TearDown() override { RegistryFixture::TearDown(); }
    void TestBody() override {}
  } registry_;

  HRESULT UnregisterLaunchButton() {
    auto unregister = reinterpret_cast<DllUnregisterServerFunction>(GetProcAddress(library_, "DllUnregisterServer"));
    return unregister != nullptr ? unregister() : E_FAIL;
  }

  HMODULE library_ = nullptr;
  TestAlertScreen screen_;
  DtmLib::AlertDefinition* group_ = nullptr;
  std::list<CWnd*> buttons_;
  std::vector<std::wstring>* buttonLog_ = nullptr;
};

DtmLib::ItemValueResult Alert(const std::wstring& name, com::Variant value) {
  return DtmLib::ItemValueResult(name, value.raw(), 0);
}

TEST_F(AlertScreenTest, SetAlertsBecomeAColumnOfLaunchButtons) {
  DtmLib::ItemValueResultCollection results;
  results.Add(Alert(L"power", com::Variant::I2(1)));
  results.Add(Alert(L"drift", com::Variant::I2(2)));          // not set
  results.Add(Alert(L"not_an_alert", com::Variant::I2(1)));   // not in the group
  results.Add(Alert(L"sensor_fail", com::Variant::I4(1)));    // set, as a 32-bit integer
  results.Add(Alert(L"memory", com::Variant::R8(1.0)));       // set, as a double
  screen_.ShowAlerts(10, 20, results, group_, &buttons_);

  ASSERT_EQ(buttons_.size(), 3u);
  EXPECT_EQ(screen_.customized, 1);
  EXPECT_EQ(screen_._NextControlId, 100003);
  const std::wstring captions[] = {L"Power low", L"Sensor failure", L"Memory fault"};
  const int functions[] = {403, 401, 404};
  int index = 0;
  for (CWnd* button : buttons_) {
    RECT rect;
    button->GetWindowRect(&rect);
    screen_.ScreenToClient(&rect);
    EXPECT_EQ(rect.left, 10);
    EXPECT_EQ(rect.top, 20 + 45 * index);
    EXPECT_EQ(rect.right - rect.left, 238);
    EXPECT_EQ(rect.bottom - rect.top, 35);
    EXPECT_EQ(button->GetDlgCtrlID(), 100000 + index);
    EXPECT_NE(std::find(buttonLog_->begin(), buttonLog_->end(), L"IDTMControl_Caption=" + captions[index]),
              buttonLog_->end());
    EXPECT_NE(std::find(buttonLog_->begin(), buttonLog_->end(),
                        L"IDTMControl_FunctionID=" + std::to_wstring(functions[index])),
              buttonLog_->end());
    ++index;
  }
  EXPECT_EQ(std::count(buttonLog_->begin(), buttonLog_->end(), L"IDtmControl_LaunchType=1"), 3);
  EXPECT_EQ(std::count(buttonLog_->begin(), buttonLog_->end(), L"IDTMControl_Init=<object>"), 3);
  EXPECT_EQ(std::count(buttonLog_->begin(), buttonLog_->end(), L"Update"), 3);

  // A second response replaces the buttons of the group.
  std::vector<HWND> before;
  for (CWnd* button : buttons_) before.push_back(button->m_hWnd);
  DtmLib::ItemValueResultCollection cleared;
  cleared.Add(Alert(L"power", com::Variant::I2(0)));
  screen_.ShowAlerts(10, 20, cleared, group_, &buttons_);
  EXPECT_TRUE(buttons_.empty());
  for (HWND gone : before) EXPECT_FALSE(::IsWindow(gone));
  EXPECT_EQ(screen_.customized, 2);
}

TEST_F(AlertScreenTest, AButtonThatCannotBeCreatedEndsTheCallAfterOneErrorEntry) {
  ASSERT_EQ(UnregisterLaunchButton(), S_OK);
  DtmLogCapture log;
  DtmLib::ItemValueResultCollection results;
  results.Add(Alert(L"power", com::Variant::I2(1)));
  results.Add(Alert(L"memory", com::Variant::I2(1)));
  EXPECT_THROW(screen_.ShowAlerts(0, 0, results, group_, &buttons_), com::ComError);
  EXPECT_EQ(log.At("ERROR", "ActiveAlertBase::CreateButton CreateControl Failed").size(), 1u);
  EXPECT_EQ(screen_._NextControlId, 100001) << "the failed button used up its id";
  EXPECT_TRUE(buttons_.empty());
}

// The recorded drawing of a group box: the frame's lines with both pens and
// the caption in the gap.
class GroupBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::win::EnsureMessageQueue();
    ASSERT_TRUE(parent_.CreateEx(0, L"Static", L"page", WS_POPUP | WS_VISIBLE, RECT{0, 0, 300, 200}, nullptr, 0));
  }
  std::vector<DrawCall> Paint(DtmGroupBox& box, DWORD style, DWORD exStyle, const wchar_t* caption = L"Range") {
    EXPECT_TRUE(box.CreateEx(exStyle, L"Button", caption, WS_CHILD | WS_VISIBLE | BS_GROUPBOX | style,
                             RECT{10, 10, 210, 110}, &parent_, 7));
    std::vector<DrawCall> calls;
    const platform::ui::Picture picture = platform::ui::RenderWindow(parent_.m_hWnd);
    for (const DrawCall& call : picture.Calls())
      if (call.window == box.m_hWnd) calls.push_back(call);
    return calls;
  }
  static std::vector<const DrawCall*> Of(const std::vector<DrawCall>& calls, DrawCall::Op op) {
    std::vector<const DrawCall*> out;
    for (const DrawCall& call : calls)
      if (call.op == op) out.push_back(&call);
    return out;
  }
  CWnd parent_;
};

TEST_F(GroupBoxTest, AnEtchedFrameWithTheCaptionInItsGap) {
  DtmGroupBox box;
  const std::vector<DrawCall> calls = Paint(box, 0, 0);
  EXPECT_EQ(box._Caption, L"Range");
  EXPECT_EQ(box._Alignment, 0x100);
  const auto moves = Of(calls, DrawCall::Op::MoveTo);
  const auto lines = Of(calls, DrawCall::Op::LineTo);
  ASSERT_EQ(moves.size(), 4u);
  ASSERT_EQ(lines.size(), 10u);
  const SIZE caption = platform::ui::MeasureText(box._CaptionFont->m_hObject, L" Range ");
  // The dark rectangle with the gap from 8 pixels in, as wide as " Range ".
  const int x1 = 8;
  const int x2 = x1 + caption.cx;
  EXPECT_EQ(moves[0]->points.back().x, x1);
  EXPECT_EQ(lines[4]->points.back().x, x2);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(lines[i]->penColor, GetSysColor(COLOR_BTNSHADOW)) << i;
  for (int i = 5; i < 10; ++i) EXPECT_EQ(lines[i]->penColor, box._HighlightColor) << i;
  // Both pens are geometric with square end caps.
  for (const DrawCall* line : lines) EXPECT_EQ(line->penStyle, PS_GEOMETRIC | PS_ENDCAP_SQUARE | PS_SOLID);
  // The light lines lie one pen width inside on the left and top, outside on the right and bottom.
  EXPECT_EQ(moves[1]->points.back().y, moves[0]->points.back().y + 1);
  EXPECT_EQ(lines[7]->points.back().x, box._FrameRect.right);
  const auto texts = Of(calls, DrawCall::Op::DrawText);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0]->text, L" Range ");
  EXPECT_EQ(texts[0]->rect.left, x1);
  EXPECT_EQ(texts[0]->rect.right, x2);
  EXPECT_EQ(texts[0]->bkMode, TRANSPARENT);
}

// The caption font reads back with its whole description: 8 points on the
// screen, normal weight, not italic, stroke output and clip precision, proof
// quality, "MS Sans Serif"; also where a font of the same face, size and
// weight but another description was made before.
TEST_F(GroupBoxTest, TheCaptionFontHasItsWholeDescription) {
  LOGFONTW plain{};
  plain.lfHeight = -11;
  std::wcsncpy(plain.lfFaceName, L"MS Sans Serif", LF_FACESIZE - 1);
  CFont other;
  other.CreateFontIndirect(&plain);
  DtmGroupBox box;
  LOGFONTW font{};
  ASSERT_NE(box._CaptionFont->GetLogFont(&font), 0);
  EXPECT_EQ(font.lfHeight, -11);  // 8 points at 96 dots per inch
  EXPECT_EQ(font.lfWidth, 0);
  EXPECT_EQ(font.lfEscapement, 0);
  EXPECT_EQ(font.lfOrientation, 0);
  EXPECT_EQ(font.lfWeight, FW_NORMAL);
  EXPECT_EQ(font.lfItalic, 0);
  EXPECT_EQ(font.lfUnderline, 0);
  EXPECT_EQ(font.lfStrikeOut, 0);
  EXPECT_EQ(font.lfCharSet, 0);
  EXPECT_EQ(font.lfOutPrecision, 3);   // stroke
  EXPECT_EQ(font.lfClipPrecision, 2);  // stroke
  EXPECT_EQ(font.lfQuality, 2);        // proof
  EXPECT_EQ(font.lfPitchAndFamily, 0);
  EXPECT_EQ(std::wstring(font.lfFaceName), L"MS Sans Serif");
  EXPECT_NE(box._CaptionFont->m_hObject, other.m_hObject);
}

TEST_F(GroupBoxTest, AlignmentDisabledLookAndHiddenCaption) {
  DtmGroupBox right;
  const auto rightCalls = Paint(right, 0x200 /* BS_RIGHT */, 0);
  const SIZE caption = platform::ui::MeasureText(right._CaptionFont->m_hObject, L" Range ");
  const auto rightLines = Of(rightCalls, DrawCall::Op::LineTo);
  ASSERT_FALSE(rightLines.empty());
  EXPECT_EQ(rightLines[4]->points.back().x, right._FrameRect.right - 8) << "the gap ends 8 pixels before the right edge";
  EXPECT_EQ(Of(rightCalls, DrawCall::Op::MoveTo).at(0)->points.back().x, right._FrameRect.right - 8 - caption.cx);
  right.DestroyWindow();

  DtmGroupBox disabled;
  const auto disabledCalls = Paint(disabled, WS_DISABLED, 0);
  EXPECT_TRUE(Of(disabledCalls, DrawCall::Op::DrawText).empty());
  const auto embossed = Of(disabledCalls, DrawCall::Op::DrawStateText);
  ASSERT_EQ(embossed.size(), 1u);
  EXPECT_TRUE(embossed[0]->disabled);
  EXPECT_EQ(embossed[0]->flags & 0xF, DST_PREFIXTEXT) << "the caption is prefixed text";
  disabled.DestroyWindow();

  DtmGroupBox tool;
  const auto toolCalls = Paint(tool, 0, 0x80 /* WS_EX_TOOLWINDOW */);
  EXPECT_EQ(tool._HideCaption, 1);
  EXPECT_TRUE(Of(toolCalls, DrawCall::Op::DrawText).empty());
  EXPECT_EQ(Of(toolCalls, DrawCall::Op::MoveTo).at(0)->points.back().x, 8) << "the gap stays";
}

// A group box of a page class that sets itself up further: counts its set-ups.
class CountedGroupBox : public DtmGroupBox {
 public:
  void PreSubclassWindow() override {
    DtmGroupBox::PreSubclassWindow();
    ++setUps;
  }
  int setUps = 0;
};

// However a group box comes to its window - created, subclassed from the
// page's template, attached by the plain window binding - it takes caption,
// alignment and frame from the window, once.
TEST_F(GroupBoxTest, TakesItsStateFromTheWindowHoweverItIsAttached) {
  constexpr DWORD kCentred = 0x300;  // BS_CENTER
  const HWND made = ::CreateWindowExW(0, L"Button", L"Limits", WS_CHILD | WS_VISIBLE | BS_GROUPBOX | kCentred, 20, 30,
                                      150, 80, parent_.m_hWnd, reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(21)));
  ASSERT_NE(made, nullptr);
  struct Way {
    const char* what;
    std::function<BOOL(CountedGroupBox&)> attach;
    const wchar_t* caption;
    int alignment;
  };
  constexpr DWORD kRight = 0x200;  // BS_RIGHT
  const auto create = [this](CountedGroupBox& box) {
    return box.CreateEx(0, L"Button", L"Range", WS_CHILD | WS_VISIBLE | BS_GROUPBOX | kRight, RECT{10, 10, 210, 110},
                        &parent_, 7);
  };
  const Way ways[] = {
      {"created", create, L"Range", kRight},
      {"subclassed from the page", [this](CountedGroupBox& box) { return box.SubclassDlgItem(21, &parent_); },
       L"Limits", kCentred},
      {"attached", [made](CountedGroupBox& box) { return box.Attach(made); }, L"Limits", kCentred},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.what);
    CountedGroupBox box;
    ASSERT_TRUE(way.attach(box));
    EXPECT_EQ(box.setUps, 1);
    EXPECT_EQ(box._Caption, way.caption);
    EXPECT_EQ(box._Alignment, way.alignment);
    RECT client{};
    box.GetClientRect(&client);
    EXPECT_EQ(box._FrameRect.right - box._FrameRect.left, client.right - client.left);
    if (std::string(way.what) == "created") {
      box.DestroyWindow();
    } else {
      box.Detach();
    }
  }
}

// Counts the paints of a window that paints as a plain one.
class CountingParent : public CWnd {
 public:
  void OnPaint() {
    ++paints;
    Default();
  }
  int paints = 0;
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CountingParent, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

// The group box answers its own colour request: it has its parent repainted
// and leaves the parent's colours in force (no brush). A new caption asks.
TEST_F(GroupBoxTest, ItsColourRequestRepaintsTheParentAndKeepsItsColours) {
  CountingParent parent;
  ASSERT_TRUE(parent.CreateEx(0, L"Plain", L"page", WS_POPUP | WS_VISIBLE, RECT{0, 0, 300, 200}, nullptr, 0));
  DtmGroupBox box;
  ASSERT_TRUE(box.CreateEx(0, L"Button", L"Range", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, RECT{10, 10, 210, 110}, &parent, 7));
  ::UpdateWindow(parent.m_hWnd);
  const int before = parent.paints;
  box.SetWindowText(L"Limits");
  ::UpdateWindow(parent.m_hWnd);
  EXPECT_EQ(parent.paints, before + 1);
  CDC dc;
  EXPECT_EQ(::SendMessageW(parent.m_hWnd, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc.GetSafeHdc()),
                           reinterpret_cast<LPARAM>(box.m_hWnd)),
            0);
  ::UpdateWindow(parent.m_hWnd);
  EXPECT_EQ(parent.paints, before + 2);
}

}  // namespace
}  // namespace sheet_test
