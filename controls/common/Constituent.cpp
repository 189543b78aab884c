#include "controls/common/Constituent.h"

#include <algorithm>
#include <utility>

#include "controls/common/ChartConstituents.h"
#include "controls/common/ChartViewer.h"
#include "controls/common/ConstituentKinds.h"
#include "controls/common/InputDriver.h"

namespace controls {

COLORREF TranslateOleColor(OleColor color) {
  if ((color & 0x80000000u) != 0) return GetSysColor(static_cast<int>(color & 0xFFu));
  return static_cast<COLORREF>(color & 0x00FFFFFFu);
}

const wchar_t* ConstituentKindName(ConstituentKind kind) {
  switch (kind) {
    case ConstituentKind::TextField: return L"TextField";
    case ConstituentKind::DropDown: return L"DropDown";
    case ConstituentKind::ListBox: return L"ListBox";
    case ConstituentKind::Check: return L"Check";
    case ConstituentKind::Label: return L"Label";
    case ConstituentKind::Frame: return L"Frame";
    case ConstituentKind::Image: return L"Image";
    case ConstituentKind::PushButton: return L"PushButton";
    case ConstituentKind::DatePicker: return L"DatePicker";
    case ConstituentKind::Tree: return L"Tree";
    case ConstituentKind::ShortcutBar: return L"ShortcutBar";
    case ConstituentKind::ChartViewer: return L"ChartViewer";
    case ConstituentKind::OptionButton: return L"OptionButton";
    case ConstituentKind::ScrollBar: return L"ScrollBar";
  }
  return L"";
}

Constituent::Constituent(ConstituentKind kind, OleColor backColor, OleColor foreColor)
    : kind_(kind), backColor_(backColor), foreColor_(foreColor), font_(platform::ui::DialogFont()) {}

Constituent::~Constituent() = default;

bool Constituent::CreateIn(HWND parent, const RECT& rect, UINT id) {
  CWnd* parentObject = CWnd::FromHandle(parent);
  if (parentObject == nullptr) return false;
  DWORD style = WS_CHILD | WS_TABSTOP;
  if (visible_) style |= WS_VISIBLE;
  if (!enabled_) style |= WS_DISABLED;
  const std::wstring className = std::wstring(L"Ctl") + ConstituentKindName(kind_);
  if (!CreateEx(0, className.c_str(), L"", style, rect, parentObject, id)) return false;
  id_ = id;
  SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font_), 0);
  FitHeight();
  rect_ = platform::ui::WindowRectInParent(m_hWnd);
  return true;
}

bool Constituent::Visible() const { return m_hWnd != nullptr ? (GetStyle() & WS_VISIBLE) != 0 : visible_; }

void Constituent::SetVisible(bool visible) {
  visible_ = visible;
  if (m_hWnd != nullptr) ShowWindow(visible ? SW_SHOW : SW_HIDE);
}

bool Constituent::Enabled() const { return m_hWnd != nullptr ? IsWindowEnabled() != FALSE : enabled_; }

void Constituent::SetEnabled(bool enabled) {
  enabled_ = enabled;
  if (m_hWnd != nullptr) EnableWindow(enabled ? TRUE : FALSE);
  Repaint();
}

int Constituent::Left() const { return PixelsToTwips(m_hWnd ? platform::ui::WindowRectInParent(m_hWnd).left : rect_.left); }
int Constituent::Top() const { return PixelsToTwips(m_hWnd ? platform::ui::WindowRectInParent(m_hWnd).top : rect_.top); }
int Constituent::Width() const {
  return PixelsToTwips(m_hWnd ? platform::ui::WindowRectInParent(m_hWnd).Width() : rect_.Width());
}
int Constituent::Height() const {
  return PixelsToTwips(m_hWnd ? platform::ui::WindowRectInParent(m_hWnd).Height() : rect_.Height());
}

void Constituent::MovePixels(const RECT& rect) {
  rect_ = rect;
  if (m_hWnd != nullptr) MoveWindow(rect.left, rect.top, std::max<int>(0, rect.Width()), std::max<int>(0, rect.Height()));
}

void Constituent::MoveTwips(int left, int top, int width, int height) {
  const int x = TwipsToPixels(left);
  const int y = TwipsToPixels(top);
  MovePixels(RECT{x, y, x + TwipsToPixels(std::max(0, width)), y + TwipsToPixels(std::max(0, height))});
}

void Constituent::SetLeft(int twips) { MoveTwips(twips, Top(), Width(), Height()); }
void Constituent::SetTop(int twips) { MoveTwips(Left(), twips, Width(), Height()); }
void Constituent::SetWidth(int twips) { MoveTwips(Left(), Top(), twips, Height()); }
void Constituent::SetHeight(int twips) { MoveTwips(Left(), Top(), Width(), twips); }

HWND Constituent::Container() const { return m_hWnd != nullptr ? ::GetParent(m_hWnd) : nullptr; }

bool Constituent::SetContainer(HWND container) {
  if (container == nullptr || container == m_hWnd) return false;
  if (m_hWnd != nullptr) {
    rect_ = platform::ui::WindowRectInParent(m_hWnd);
    visible_ = (GetStyle() & WS_VISIBLE) != 0;
    enabled_ = IsWindowEnabled() != FALSE;
    if (container == ::GetParent(m_hWnd)) return true;
    if (IsChild(m_hWnd, container)) return false;  // a window cannot go inside itself
    DestroyWindow();
  }
  if (!CreateIn(container, rect_, id_)) return false;
  OnRecreated();
  return true;
}

void Constituent::SetBackColor(OleColor color) {
  backColor_ = color;
  Repaint();
}

void Constituent::SetForeColor(OleColor color) {
  foreColor_ = color;
  Repaint();
}

void Constituent::SetFont(HFONT font) {
  font_ = font != nullptr ? font : platform::ui::DialogFont();
  if (m_hWnd != nullptr) SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font_), 0);
  Repaint();
}

void Constituent::SetAppearance(short appearance) {
  appearance_ = appearance;
  Repaint();
}

void Constituent::SetBorderStyle(short style) {
  borderStyle_ = style;
  Repaint();
}

void Constituent::Repaint() {
  if (m_hWnd != nullptr) ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

COLORREF Constituent::PaintTextColor() const {
  return Enabled() ? TranslateOleColor(foreColor_) : GetSysColor(COLOR_GRAYTEXT);
}

void Constituent::FillBackground(CDC& dc, const RECT& client) const { dc.FillSolidRect(&client, PaintBackColor()); }

RECT Constituent::DrawBorder(CDC& dc, const RECT& client) const {
  RECT inner = client;
  if (borderStyle_ == 0) return inner;
  if (appearance_ == 0) {
    CBrush frame(RGB(0, 0, 0));
    dc.FrameRect(&inner, &frame);
    inner = Inset(inner, 1, 1);
    return inner;
  }
  // Sunken edge: a darker outer line, a dark inner line.
  CBrush outer(RGB(160, 160, 160));
  dc.FrameRect(&inner, &outer);
  inner = Inset(inner, 1, 1);
  CBrush in(RGB(105, 105, 105));
  dc.FrameRect(&inner, &in);
  inner = Inset(inner, 1, 1);
  return inner;
}

void Constituent::RaiseChange() {
  if (events_.Change) events_.Change();
}
void Constituent::RaiseClick() {
  if (events_.Click) events_.Click();
}
void Constituent::RaiseDblClick() {
  if (events_.DblClick) events_.DblClick();
}
short Constituent::RaiseKeyDown(short keyCode, short shift) {
  if (events_.KeyDown) events_.KeyDown(keyCode, shift);
  return keyCode;
}
short Constituent::RaiseKeyPress(short keyAscii) {
  if (events_.KeyPress) events_.KeyPress(keyAscii);
  return keyAscii;
}
void Constituent::RaiseKeyUp(short keyCode, short shift) {
  if (events_.KeyUp) events_.KeyUp(keyCode, shift);
}

void Constituent::OnKeyDown(short keyCode, short shift) { RaiseKeyDown(keyCode, shift); }
void Constituent::OnChar(short keyAscii) { RaiseKeyPress(keyAscii); }
void Constituent::OnKeyUp(short keyCode, short shift) { RaiseKeyUp(keyCode, shift); }
void Constituent::OnMouseDown(POINT, short) {}
void Constituent::OnMouseUp(POINT, short) { RaiseClick(); }

void Constituent::FitHeight() {
  if (fitting_ || m_hWnd == nullptr) return;
  const RECT rect = platform::ui::WindowRectInParent(m_hWnd);
  const int fitted = FittedHeight(rect.Height());
  if (fitted == rect.Height()) return;
  fitting_ = true;
  MoveWindow(rect.left, rect.top, rect.Width(), fitted);
  fitting_ = false;
}
void Constituent::OnDoubleClick(POINT, short) { RaiseDblClick(); }

void Constituent::OnFocus(bool gained) {
  if (gained && events_.GotFocus) events_.GotFocus();
  if (!gained && events_.LostFocus) events_.LostFocus();
}

LRESULT Constituent::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const POINT at{static_cast<short>(lParam & 0xFFFF), static_cast<short>((lParam >> 16) & 0xFFFF)};
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC hdc = ::BeginPaint(m_hWnd, &paint);
      if (hdc != nullptr) {
        CDC& dc = *CDC::FromHandle(hdc);
        dc.SelectFont(font_);
        dc.SetBkMode(TRANSPARENT);
        RECT client;
        GetClientRect(&client);
        Paint(dc, client);
      }
      ::EndPaint(m_hWnd, &paint);
      return 0;
    }
    case WM_ERASEBKGND:
      return TRUE;
    case WM_SIZE:
      FitHeight();
      return CWnd::WindowProc(message, wParam, lParam);
    case WM_SETTEXT:
      SetWindowTextFromMessage(lParam != 0 ? reinterpret_cast<LPCWSTR>(lParam) : L"");
      return TRUE;
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(WindowText().size());
    case WM_GETTEXT: {
      if (wParam == 0 || lParam == 0) return 0;
      const std::wstring text = WindowText();
      const std::size_t n = std::min<std::size_t>(text.size(), wParam - 1);
      auto* buffer = reinterpret_cast<LPWSTR>(lParam);
      std::copy_n(text.data(), n, buffer);
      buffer[n] = L'\0';
      return static_cast<LRESULT>(n);
    }
    case WM_KEYDOWN:
      if (!Enabled()) return 0;
      OnKeyDown(static_cast<short>(wParam), CurrentShiftState());
      return 0;
    case WM_CHAR:
      if (!Enabled()) return 0;
      OnChar(static_cast<short>(wParam));
      return 0;
    case kKeyUpMessage:
      if (!Enabled()) return 0;
      OnKeyUp(static_cast<short>(wParam), CurrentShiftState());
      return 0;
    case WM_LBUTTONDOWN:
      if (!Enabled()) return 0;
      mouseDown_ = true;
      if (events_.MouseDown) events_.MouseDown(1, CurrentShiftState(), at.x, at.y);
      OnMouseDown(at, CurrentShiftState());
      return 0;
    case WM_LBUTTONUP: {
      if (!Enabled()) return 0;
      const bool wasDown = std::exchange(mouseDown_, false);
      if (events_.MouseUp) events_.MouseUp(1, CurrentShiftState(), at.x, at.y);
      if (wasDown) OnMouseUp(at, CurrentShiftState());
      return 0;
    }
    case kDoubleClickMessage:
      if (!Enabled()) return 0;
      OnDoubleClick(at, CurrentShiftState());
      return 0;
    case WM_SETFOCUS:
      OnFocus(true);
      return 0;
    case WM_KILLFOCUS:
      OnFocus(false);
      return 0;
    default:
      return CWnd::WindowProc(message, wParam, lParam);
  }
}

Constituent* ConstituentFromWindow(HWND hwnd) { return dynamic_cast<Constituent*>(platform::ui::WindowObject(hwnd)); }

std::unique_ptr<Constituent> CreateConstituent(ConstituentKind kind, HWND parent, const RECT& rect, UINT id,
                                               const std::wstring& name) {
  std::unique_ptr<Constituent> made;
  switch (kind) {
    case ConstituentKind::TextField: made = std::make_unique<TextField>(); break;
    case ConstituentKind::DropDown: made = std::make_unique<DropDownField>(); break;
    case ConstituentKind::ListBox: made = std::make_unique<ListBoxField>(); break;
    case ConstituentKind::Check: made = std::make_unique<CheckElement>(); break;
    case ConstituentKind::Label: made = std::make_unique<LabelElement>(); break;
    case ConstituentKind::Frame: made = std::make_unique<FrameElement>(); break;
    case ConstituentKind::Image: made = std::make_unique<ImageElement>(); break;
    case ConstituentKind::PushButton: made = std::make_unique<PushButtonElement>(); break;
    case ConstituentKind::DatePicker: made = std::make_unique<DatePickerField>(); break;
    case ConstituentKind::Tree: made = std::make_unique<TreeField>(); break;
    case ConstituentKind::ShortcutBar: made = std::make_unique<ShortcutBarField>(); break;
    case ConstituentKind::ChartViewer: made = std::make_unique<ChartViewerField>(); break;
    case ConstituentKind::OptionButton: made = std::make_unique<OptionButtonElement>(); break;
    case ConstituentKind::ScrollBar: made = std::make_unique<ScrollBarElement>(); break;
  }
  if (made == nullptr || !made->CreateIn(parent, rect, id)) return nullptr;
  made->SetName(name);
  return made;
}

}  // namespace controls
