#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/controls.h"
#include "platform/ui/ctl_color.h"
#include "platform/log.h"
#include "platform/ui/dc.h"
#include "platform/ui/geometric_pen.h"
#include "platform/ui/render.h"
#include "tests/platform/ui/ui_fixture.h"
#include "tests/support/KeptFileWriter.h"

namespace {


using ui_test::UiTest;

// Paints its owner-drawn button yellow with a black caption.
class OwnerDrawParent : public CWnd {
 public:
  void OnDrawItem(int, LPDRAWITEMSTRUCT item) {
    CDC* dc = CDC::FromHandle(item->hDC);
    dc->FillSolidRect(&item->rcItem, RGB(255, 255, 0));
    dc->SetTextColor(RGB(0, 0, 0));
    RECT r = item->rcItem;
    dc->DrawText(L"Owner", &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    ++drawn;
  }
  int drawn = 0;
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(OwnerDrawParent, CWnd)
ON_WM_DRAWITEM()
END_MESSAGE_MAP()

HWND Add(HWND parent, const wchar_t* cls, const wchar_t* text, DWORD style, int id, RECT r, DWORD exStyle = 0) {
  HWND h = CreateWindowExW(exStyle, cls, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.Width(), r.Height(),
                           parent, reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(id)));
  ::SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(platform::ui::DialogFont()), 0);
  return h;
}

const DrawCall* FindCall(const std::vector<DrawCall>& calls, DrawCall::Op op, HWND window) {
  auto it = std::find_if(calls.begin(), calls.end(), [&](const DrawCall& c) { return c.op == op && c.window == window; });
  return it == calls.end() ? nullptr : &*it;
}

TEST_F(UiTest, DeviceContextRecordsStateSavesAndRestoresIt) {
  CDC dc;
  CPen red(PS_SOLID, 1, RGB(255, 0, 0));
  CPen blue(PS_SOLID, 1, RGB(0, 0, 255));
  dc.SelectObject(&red);
  const int level = dc.SaveDC();
  dc.SelectObject(&blue);
  dc.LineTo(10, 0);
  ASSERT_TRUE(dc.RestoreDC(level));
  dc.LineTo(20, 0);
  EXPECT_FALSE(dc.RestoreDC(level));  // already restored
  std::vector<COLORREF> lineColors;
  for (const auto& call : dc.Calls())
    if (call.op == DrawCall::Op::LineTo) lineColors.push_back(call.penColor);
  EXPECT_EQ(lineColors, (std::vector<COLORREF>{RGB(0, 0, 255), RGB(255, 0, 0)}));

  // Extents, measuring DrawText and the text metrics agree (one font, one layout).
  const SIZE extent = dc.GetTextExtent(L"Temperature");
  RECT calc{0, 0, 0, 0};
  dc.DrawText(L"Temperature", &calc, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_GT(extent.cx, 40);
  EXPECT_EQ(calc.right, extent.cx);
  EXPECT_EQ(extent, platform::ui::MeasureText(platform::ui::DialogFont(), L"Temperature"));
  CFont bold;
  LOGFONTW lf = platform::ui::FontOf(platform::ui::DialogFont());
  lf.lfWeight = FW_BOLD;
  bold.CreateFontIndirect(&lf);
  dc.SelectObject(&bold);
  EXPECT_GT(dc.GetTextExtent(L"Temperature").cx, extent.cx);
}

// A long text is wrapped piece by piece; its lines break where a layout of
// the whole text breaks them, and it measures the same: words, a word longer
// than many lines, runs of spaces, line breaks of both kinds, empty lines,
// letters of more than one byte and a right-to-left run.
TEST_F(UiTest, ALongTextWrapsAsTheWholeTextLaidOutAtOnceWraps) {
  auto repeat = [](const std::wstring& part, std::size_t times) {
    std::wstring text;
    for (std::size_t i = 0; i < times; ++i) text += part;
    return text;
  };
  std::wstring word;
  for (int i = 0; i < 1500; ++i) word += static_cast<wchar_t>(L'a' + i % 26);
  struct Case {
    const char* what;
    std::wstring text;
    int width;
  };
  const Case cases[] = {
      {"words", repeat(L"Sensor drift alarm limit ", 160), 200},
      {"one long word", word, 200},
      {"one long word, narrow", word, 9},
      {"words and a long word", repeat(L"span ", 100) + word + repeat(L" of  two   spaces", 60), 157},
      {"lines", repeat(L"first line\nsecond line is longer than the box\r\n\n", 60), 120},
      {"letters of several bytes", repeat(L"\u00c4nderung \u20ac \u00fcber Stra\u00dfe ", 120), 180},
      {"right to left", repeat(L"\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd ", 150), 150},
      {"wide", repeat(L"a line of text ", 400), 1000},
  };
  const HFONT font = platform::ui::DialogFont();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const platform::ui::WrappedLines pieced = platform::ui::WrapLines(font, c.text, c.width);
    const platform::ui::WrappedLines whole = platform::ui::WrapLines(font, c.text, c.width, /*inOnePiece=*/true);
    EXPECT_GT(whole.starts.size(), 20u) << "the case wraps";
    EXPECT_EQ(pieced.starts, whole.starts);
    EXPECT_EQ(pieced.size, whole.size);
    EXPECT_EQ(platform::ui::MeasureLayout(font, c.text, c.width, false), whole.size);
  }
}

TEST_F(UiTest, ControlsDrawDisabledTextGreyedAndOwnerDrawingGoesToTheParent) {
  OwnerDrawParent top;
  ASSERT_TRUE(top.CreateEx(0, L"Plain", L"", WS_VISIBLE, RECT{0, 0, 200, 100}, nullptr, 0));
  HWND label = Add(top, platform::ui::kStaticClass, L"Label", 0, 1, RECT{5, 5, 100, 20});
  HWND owner = Add(top, platform::ui::kButtonClass, L"", BS_OWNERDRAW, 2, RECT{5, 30, 100, 60});
  ::EnableWindow(label, FALSE);
  ::UpdateWindow(label);
  ::UpdateWindow(owner);
  const CDC* labelPaint = platform::ui::LastPaint(label);
  ASSERT_NE(labelPaint, nullptr);
  const DrawCall* state = FindCall(labelPaint->Calls(), DrawCall::Op::DrawStateText, label);
  ASSERT_NE(state, nullptr);
  EXPECT_TRUE(state->disabled);
  EXPECT_EQ(state->text, L"Label");
  EXPECT_EQ(top.drawn, 1);
  const DrawCall* fill = nullptr;
  for (const auto& call : platform::ui::LastPaint(owner)->Calls())
    if (call.op == DrawCall::Op::FillRect && call.brushColor == RGB(255, 255, 0)) fill = &call;
  ASSERT_NE(fill, nullptr);
  EXPECT_EQ(fill->rect, (RECT{0, 0, 95, 30}));
  ::UpdateWindow(owner);  // painted: nothing to do
  EXPECT_EQ(top.drawn, 1);
}

TEST_F(UiTest, RendererDrawsEveryStandardControlIntoAPicture) {
  OwnerDrawParent top;
  ASSERT_TRUE(top.CreateEx(0, L"Plain", L"Controls", WS_CAPTION | WS_VISIBLE, RECT{0, 0, 420, 300}, nullptr, 0));
  Add(top, platform::ui::kButtonClass, L"&Apply", BS_DEFPUSHBUTTON, 1, RECT{10, 10, 90, 33});
  HWND disabled = Add(top, platform::ui::kButtonClass, L"Disabled", BS_PUSHBUTTON, 2, RECT{100, 10, 180, 33});
  ::EnableWindow(disabled, FALSE);
  HWND check = Add(top, platform::ui::kButtonClass, L"Checked box", BS_AUTOCHECKBOX, 3, RECT{10, 45, 150, 62});
  ::SendMessageW(check, BM_SETCHECK, BST_CHECKED, 0);
  Add(top, platform::ui::kButtonClass, L"Radio", BS_AUTORADIOBUTTON | WS_GROUP, 4, RECT{160, 45, 250, 62});
  Add(top, platform::ui::kButtonClass, L"Group", BS_GROUPBOX, 5, RECT{5, 70, 410, 250});
  Add(top, platform::ui::kStaticClass, L"Sensor 1 value:", 0, 6, RECT{15, 92, 120, 108});
  Add(top, platform::ui::kEditClass, L"23.5 \u00b0C", ES_AUTOHSCROLL, 7, RECT{125, 90, 250, 111}, WS_EX_CLIENTEDGE);
  HWND combo = Add(top, platform::ui::kComboBoxClass, L"", CBS_DROPDOWNLIST, 8, RECT{260, 90, 400, 111});
  ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"Pt100"));
  ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"Thermocouple K"));
  ::SendMessageW(combo, CB_SETCURSEL, 1, 0);
  HWND list = Add(top, platform::ui::kListBoxClass, L"", 0, 9, RECT{15, 120, 130, 190});
  for (const wchar_t* item : {L"First", L"Second", L"Third"})
    ::SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  ::SendMessageW(list, LB_SETCURSEL, 1, 0);
  HWND owner = Add(top, platform::ui::kButtonClass, L"", BS_OWNERDRAW, 10, RECT{140, 120, 250, 150});
  HWND bar = Add(top, platform::ui::kScrollBarClass, L"", SBS_HORZ, 11, RECT{140, 160, 400, 177});
  SCROLLINFO info;
  info.fMask = SIF_ALL;
  info.nMax = 99;
  info.nPage = 20;
  info.nPos = 40;
  ::SendMessageW(bar, SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&info));
  (void)owner;

  const platform::ui::Picture picture = platform::ui::RenderWindow(top);
  ASSERT_EQ(picture.Width(), 420);
  ASSERT_TRUE(picture.SavePng(ui_test::PicturePath("standard_controls.png")));
  EXPECT_EQ(picture.EncodePng().substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  EXPECT_FALSE(picture.SavePng("/proc/no-such-folder/standard_controls.png"));
  EXPECT_FALSE(platform::ui::Picture().SavePng(ui_test::PicturePath("empty.png")));
  {
    // A picture is a kept file: written through the one atomic writer.
    std::string pattern = (std::filesystem::temp_directory_path() / "dtm-png-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    kept_file_test::ExpectTheAtomicWriter(pattern, [&](const std::filesystem::path& file) {
      return picture.SavePng(file.string());
    });
    EXPECT_EQ(kept_file_test::Bytes(std::filesystem::path(pattern) / "target.out"), picture.EncodePng());
    std::filesystem::remove_all(pattern);
  }

  POINT client{0, 0};
  top.ClientToScreen(&client);
  // The owner-drawn button is yellow, the edit white, the dialog face grey.
  EXPECT_EQ(picture.Pixel(client.x + 145, client.y + 123), RGB(255, 255, 0));
  EXPECT_EQ(picture.Pixel(client.x + 245, client.y + 108), RGB(255, 255, 255));
  EXPECT_EQ(picture.Pixel(client.x + 300, client.y + 260), GetSysColor(COLOR_BTNFACE));
  // The selected list line is highlighted.
  const int line = platform::ui::MeasureText(platform::ui::DialogFont(), L"Ag").cy + 2;
  EXPECT_EQ(picture.Pixel(client.x + 100, client.y + 120 + 2 + line + line / 2), GetSysColor(COLOR_HIGHLIGHT));
  // The picture's calls name each window: the disabled button drew greyed text.
  const DrawCall* grey = FindCall(picture.Calls(), DrawCall::Op::DrawStateText, disabled);
  ASSERT_NE(grey, nullptr);
  EXPECT_TRUE(grey->disabled);
  EXPECT_NE(FindCall(picture.Calls(), DrawCall::Op::DrawText, combo), nullptr);
}

// Whatever height a font was made with, its text is drawn within the sizes the
// text layer handles: a huge one would leave the process unable to draw text
// or fills in any later picture.
TEST_F(UiTest, AnyFontHeightIsDrawnAndLaterPicturesKeepTheirTextAndFills) {
  const LONG heights[] = {-66667, 66667, -286000, INT_MIN, INT_MAX};
  for (const LONG height : heights) {
    SCOPED_TRACE(height);
    CWnd top;
    ASSERT_TRUE(top.CreateEx(0, L"Plain", L"", WS_VISIBLE, RECT{0, 0, 200, 60}, nullptr, 0));
    LOGFONTW lf = platform::ui::FontOf(platform::ui::DialogFont());
    lf.lfHeight = height;
    HWND label = Add(top, platform::ui::kStaticClass, L"Huge", 0, 1, RECT{0, 0, 200, 60});
    ::SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(CreateFontIndirectW(&lf)), 0);
    const SIZE measured = platform::ui::MeasureText(CreateFontIndirectW(&lf), L"Huge");
    EXPECT_LE(measured.cy, 4000);  // drawn no larger than a 2048-point font
    (void)platform::ui::RenderWindow(top);
  }
  OwnerDrawParent next;
  ASSERT_TRUE(next.CreateEx(0, L"Plain", L"", WS_VISIBLE, RECT{0, 0, 200, 80}, nullptr, 0));
  Add(next, platform::ui::kStaticClass, L"Sensor 1", 0, 1, RECT{5, 5, 150, 25});
  Add(next, platform::ui::kButtonClass, L"", BS_OWNERDRAW, 2, RECT{5, 40, 100, 70});
  const platform::ui::Picture picture = platform::ui::RenderWindow(next);
  EXPECT_EQ(picture.Pixel(8, 43), RGB(255, 255, 0));
  int dark = 0;
  for (int y = 5; y < 25; ++y)
    for (int x = 5; x < 150; ++x) dark += GetRValue(picture.Pixel(x, y)) < 128 ? 1 : 0;
  EXPECT_GT(dark, 10);
}

// Answers the colour requests of its children with a pale blue brush and
// notes who asked as what.
class ColouringParent : public CWnd {
 public:
  CBrush* OnCtlColor(CDC*, CWnd* window, UINT kind) {
    asked.emplace_back(window ? window->m_hWnd : nullptr, kind);
    return &brush;
  }
  CBrush brush{RGB(200, 220, 255)};
  std::vector<std::pair<HWND, UINT>> asked;
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(ColouringParent, CWnd)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

// Statics, buttons and edits ask their parent for their colours as they paint,
// each as its kind, and the brush answered is their background.
TEST_F(UiTest, ChildrenAskTheirParentForTheirColoursAsTheyPaint) {
  ColouringParent top;
  ASSERT_TRUE(top.CreateEx(0, L"Plain", L"", WS_VISIBLE, RECT{0, 0, 300, 140}, nullptr, 0));
  struct Case {
    const wchar_t* cls;
    DWORD style;
    UINT kind;
    POINT background;  // a pixel of the child's background (picture coordinates), or {-1, -1}
    HWND hwnd = nullptr;
  };
  Case cases[] = {
      {platform::ui::kStaticClass, 0, CTLCOLOR_STATIC, {280, 8}},
      {platform::ui::kButtonClass, BS_AUTOCHECKBOX, CTLCOLOR_STATIC, {280, 28}},
      {platform::ui::kButtonClass, BS_PUSHBUTTON, CTLCOLOR_BTN, {-1, -1}},
      {platform::ui::kEditClass, 0, CTLCOLOR_EDIT, {280, 68}},
      {platform::ui::kEditClass, ES_READONLY, CTLCOLOR_STATIC, {280, 88}},
  };
  int id = 1;
  for (Case& c : cases) {
    c.hwnd = Add(top, c.cls, L"Text", c.style, id, RECT{5, 2 + (id - 1) * 20, 290, 2 + (id - 1) * 20 + 16});
    ++id;
  }
  const platform::ui::Picture picture = platform::ui::RenderWindow(top);
  ASSERT_TRUE(picture.SavePng(ui_test::PicturePath("colour_requests.png")));
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::Narrow(c.cls) + " " + std::to_string(c.style));
    auto it = std::find_if(top.asked.begin(), top.asked.end(), [&](const auto& a) { return a.first == c.hwnd; });
    ASSERT_NE(it, top.asked.end());
    EXPECT_EQ(it->second, c.kind);
    if (c.background.x >= 0) {
      EXPECT_EQ(picture.Pixel(c.background.x, c.background.y), RGB(200, 220, 255));
    }
  }
}

// A dialog asks itself for its background.
TEST_F(UiTest, ADialogsBackgroundIsWhatItsOwnColourRequestAnswers) {
  ColouringParent dialog;
  ASSERT_TRUE(dialog.CreateEx(0, platform::ui::kDialogClass, L"", WS_VISIBLE, RECT{0, 0, 100, 60}, nullptr, 0));
  const platform::ui::Picture picture = platform::ui::RenderWindow(dialog);
  ASSERT_FALSE(dialog.asked.empty());
  EXPECT_EQ(dialog.asked.front(), std::make_pair(dialog.m_hWnd, CTLCOLOR_DLG));
  EXPECT_EQ(picture.Pixel(50, 30), RGB(200, 220, 255));
}

// A window's vertical scroll bar shows its track between two arrow buttons,
// so that a short thumb over a long content still says there is more; a
// window whose content fits shows no bar at all.
TEST_F(UiTest, AVerticalScrollBarShowsItsTrackAndThumbAndGoesWhenNothingScrolls) {
  CWnd top;
  ASSERT_TRUE(top.CreateEx(0, L"Plain", L"Scrolling", WS_CAPTION | WS_VISIBLE, RECT{0, 0, 300, 400}, nullptr, 0));
  HWND page = Add(top, platform::ui::kStaticClass, L"", 0, 1, RECT{0, 0, 200, 300});
  ::SetScrollRange(page, SB_VERT, 0, 1000, FALSE);  // a long content: the thumb is at its shortest
  ::SetScrollPos(page, SB_VERT, 0, TRUE);
  const platform::ui::Picture picture = platform::ui::RenderWindow(top);
  ASSERT_TRUE(picture.SavePng(ui_test::PicturePath("vertical_scroll_bar.png")));
  POINT client{0, 0};
  top.ClientToScreen(&client);
  const int bar = GetSystemMetrics(SM_CXVSCROLL);
  const int x = client.x + 200 - bar / 2;  // the middle of the bar (the page's client area is narrower by it)
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  const COLORREF track = picture.Pixel(x, client.y + 200);
  const COLORREF thumb = picture.Pixel(x, client.y + bar + 4);
  EXPECT_NE(track, face) << "the track is not told from the page";
  EXPECT_NE(thumb, track) << "the thumb is not told from the track";
  // The arrow buttons: each holds a dark arrow in its middle, at both ends.
  EXPECT_NE(picture.Pixel(x, client.y + bar / 2), track);
  EXPECT_NE(picture.Pixel(x, client.y + 300 - bar / 2), track);
  EXPECT_NE(picture.Pixel(x, client.y + 300 - bar / 2), picture.Pixel(x - bar / 2 + 2, client.y + 300 - bar / 2));

  ::SetScrollRange(page, SB_VERT, 0, 0, TRUE);  // everything fits
  const platform::ui::Picture fits = platform::ui::RenderWindow(top);
  EXPECT_EQ(fits.Pixel(x, client.y + 200), face);
  EXPECT_EQ(fits.Pixel(x, client.y + bar + 4), face);
}

// Draws one black line in each pen style on white, a row apart, and a dotted
// rectangle below them.
class PenStylePainter : public CWnd {
 public:
  static constexpr int kStyles[] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT};
  static constexpr int kRowGap = 10;
  static constexpr int kLength = 120;
  void OnPaint() {
    CPaintDC dc(this);
    RECT client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, RGB(255, 255, 255));
    int y = kRowGap;
    for (int style : kStyles) {
      CPen pen(style, 1, RGB(0, 0, 0));
      CPen* previous = dc.SelectObject(&pen);
      dc.MoveTo(0, y);
      dc.LineTo(kLength, y);
      dc.SelectObject(previous);
      y += kRowGap;
    }
    CPen dotted(PS_DOT, 1, RGB(0, 0, 0));
    CPen* previous = dc.SelectObject(&dotted);
    dc.SelectNullBrush();
    dc.Rectangle(0, y, kLength, y + 20);
    dc.SelectObject(previous);
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(PenStylePainter, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

// The runs of black and white along a row of the picture, from `x` for `length` pixels.
std::vector<int> PenRuns(const platform::ui::Picture& picture, int x, int y, int length) {
  std::vector<int> runs;
  bool black = true;
  int run = 0;
  for (int i = 0; i < length; ++i) {
    const bool isBlack = picture.Pixel(x + i, y) == RGB(0, 0, 0);
    if (i == 0) black = isBlack;
    if (isBlack == black) {
      ++run;
      continue;
    }
    runs.push_back(run);
    black = isBlack;
    run = 1;
  }
  runs.push_back(run);
  return runs;
}

// Styled pens draw their pattern (dotted lines dotted, dashed lines dashed),
// a solid pen a whole line, and a dotted rectangle is dotted on every side.
TEST_F(UiTest, StyledPensDrawTheirPattern) {
  PenStylePainter top;
  ASSERT_TRUE(top.CreateEx(0, L"Plain", L"", WS_VISIBLE, RECT{0, 0, 140, 100}, nullptr, 0));
  const platform::ui::Picture picture = platform::ui::RenderWindow(top);
  ASSERT_TRUE(picture.SavePng(ui_test::PicturePath("pen_styles.png")));
  POINT client{0, 0};
  top.ClientToScreen(&client);
  struct Expected {
    const char* what;
    std::vector<int> firstRuns;  // black, white, black ... from the line's start
  };
  const Expected rows[] = {
      {"solid", {PenStylePainter::kLength}},
      {"dash", {18, 6, 18, 6}},
      {"dot", {3, 3, 3, 3, 3, 3}},
      {"dash dot", {9, 6, 3, 6, 9}},
      {"dash dot dot", {9, 3, 3, 3, 3, 3, 9}},
  };
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].what);
    const int y = client.y + PenStylePainter::kRowGap * static_cast<int>(i + 1);
    std::vector<int> runs = PenRuns(picture, client.x, y, PenStylePainter::kLength);
    ASSERT_GE(runs.size(), rows[i].firstRuns.size());
    runs.resize(rows[i].firstRuns.size());
    EXPECT_EQ(runs, rows[i].firstRuns);
  }
  // The dotted rectangle: its top edge and its left edge (read down) alternate.
  const int top0 = client.y + PenStylePainter::kRowGap * static_cast<int>(std::size(rows) + 1);
  const std::vector<int> edge = PenRuns(picture, client.x, top0, PenStylePainter::kLength);
  EXPECT_GE(edge.size(), 20u) << "the top edge is not dotted";
  int changes = 0;
  for (int yy = top0 + 1; yy < top0 + 20; ++yy)
    if (picture.Pixel(client.x, yy) != picture.Pixel(client.x, yy - 1)) ++changes;
  EXPECT_GE(changes, 4) << "the left edge is not dotted";
}

}  // namespace
