// Constituents: the child windows a user control is built from (text field,
// drop-down, list box, check element, label, frame, image, push button, date
// picker, tree, shortcut bar).
//
// Each constituent is a window of the headless window system (platform/ui)
// with its state kept in the object: it paints itself through the recording
// device context, so the renderer draws it into pictures and tests can read
// what it drew. Input reaches it as window messages (see InputDriver.h for
// the drivers that play keystrokes, clicks and focus changes), and it raises
// the events of the control runtime (Change, Click, KeyDown ...) through the
// handlers of its `Events()`.
//
// Lengths: the extender properties (`Left`, `Top`, `Width`, `Height`) are in
// twips, 15 twips to a pixel; `Move` and the factory take pixels as well.
// Colours are 32-bit colour values: 0x00BBGGRR, or with the top bit set a
// system colour by its index (0x80000005 window background ...).
//
// Home thread: a constituent and its window belong to the thread that
// created them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/com/unknown.h"
#include "platform/ui/dc.h"
#include "platform/ui/wnd.h"

namespace controls {

using OleColor = std::uint32_t;
inline constexpr OleColor kColorWindow = 0x80000005;
inline constexpr OleColor kColorWindowText = 0x80000008;
inline constexpr OleColor kColorHighlight = 0x8000000D;
inline constexpr OleColor kColorButtonFace = 0x8000000F;
inline constexpr OleColor kColorButtonText = 0x80000012;

// The screen colour of a colour value (system colours looked up).
COLORREF TranslateOleColor(OleColor color);

// The rectangle moved in by (dx, dy) on every side (out for negative values).
inline RECT Inset(RECT r, int dx, int dy) { return RECT{r.left + dx, r.top + dy, r.right - dx, r.bottom - dy}; }

inline constexpr int kTwipsPerPixel = 15;
inline int TwipsToPixels(int twips) { return twips / kTwipsPerPixel; }
inline int PixelsToTwips(int pixels) { return pixels * kTwipsPerPixel; }

// Shift state bits of the key and mouse events.
inline constexpr short kShiftMask = 1;
inline constexpr short kCtrlMask = 2;
inline constexpr short kAltMask = 4;

// Window messages the input drivers send beyond those of platform/ui/defs.h.
inline constexpr UINT kKeyUpMessage = 0x0101;
inline constexpr UINT kDoubleClickMessage = 0x0203;

enum class ConstituentKind {
  TextField,
  DropDown,
  ListBox,
  Check,
  Label,
  Frame,
  Image,
  PushButton,
  DatePicker,
  Tree,
  ShortcutBar,
  ChartViewer,
  OptionButton,
  ScrollBar,
};
// "TextField", "DropDown" ...
const wchar_t* ConstituentKindName(ConstituentKind kind);

// The event handlers of a constituent; an empty handler is not called. The
// key events take their arguments by reference: a handler may change them
// (a KeyPress handler that sets KeyAscii to 0 cancels the key).
struct ConstituentEvents {
  std::function<void()> Change;
  std::function<void()> Click;
  std::function<void()> DblClick;
  std::function<void(short& keyCode, short& shift)> KeyDown;
  std::function<void(short& keyAscii)> KeyPress;
  std::function<void(short& keyCode, short& shift)> KeyUp;
  std::function<void(short button, short shift, int x, int y)> MouseDown;
  std::function<void(short button, short shift, int x, int y)> MouseUp;
  std::function<void()> GotFocus;
  std::function<void()> LostFocus;
  std::function<void()> DropDown;
};

class Constituent : public CWnd {
 public:
  ~Constituent() override;

  ConstituentKind Kind() const { return kind_; }
  const std::wstring& Name() const { return name_; }
  void SetName(std::wstring name) { name_ = std::move(name); }
  ConstituentEvents& Events() { return events_; }

  // ---- extender properties ------------------------------------------------
  bool Visible() const;
  void SetVisible(bool visible);
  int Left() const;
  int Top() const;
  int Width() const;
  int Height() const;
  void SetLeft(int twips);
  void SetTop(int twips);
  void SetWidth(int twips);
  void SetHeight(int twips);
  // Place and size in twips / in pixels (relative to the container's client area).
  void MoveTwips(int left, int top, int width, int height);
  void MovePixels(const RECT& rect);
  int TabIndex() const { return tabIndex_; }
  void SetTabIndex(int index) { tabIndex_ = index; }
  const std::wstring& Tag() const { return tag_; }
  void SetTag(std::wstring tag) { tag_ = std::move(tag); }
  const std::wstring& ToolTipText() const { return toolTipText_; }
  void SetToolTipText(std::wstring text) { toolTipText_ = std::move(text); }
  // Kept as put; the constituent draws nothing differently for them.
  short MousePointer() const { return mousePointer_; }
  void SetMousePointer(short pointer) { mousePointer_ = pointer; }
  IUnknown* MouseIcon() const { return mouseIcon_.get(); }
  void SetMouseIcon(IUnknown* icon) { mouseIcon_ = icon; }
  bool RightToLeft() const { return rightToLeft_; }
  void SetRightToLeft(bool rightToLeft) { rightToLeft_ = rightToLeft; }
  std::int32_t WhatsThisHelpID() const { return whatsThisHelpId_; }
  void SetWhatsThisHelpID(std::int32_t id) { whatsThisHelpId_ = id; }

  // Moves the constituent into another container window (a frame, the
  // control's own window), keeping its state and its place in pixels
  // relative to the new container. False when the window cannot be made.
  bool SetContainer(HWND container);
  HWND Container() const;

  // ---- common appearance ----------------------------------------------------
  bool Enabled() const;
  void SetEnabled(bool enabled);
  OleColor BackColor() const { return backColor_; }
  void SetBackColor(OleColor color);
  OleColor ForeColor() const { return foreColor_; }
  void SetForeColor(OleColor color);
  HFONT Font() const { return font_; }
  void SetFont(HFONT font);
  short Appearance() const { return appearance_; }  // 0 flat, 1 three-dimensional
  void SetAppearance(short appearance);
  short BorderStyle() const { return borderStyle_; }  // 0 none, 1 fixed single
  void SetBorderStyle(short style);

  // The text a window message reads (WM_GETTEXT); the caption or the text.
  virtual std::wstring WindowText() const = 0;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  Constituent(ConstituentKind kind, OleColor backColor, OleColor foreColor);
  friend std::unique_ptr<Constituent> CreateConstituent(ConstituentKind, HWND, const RECT&, UINT, const std::wstring&);
  bool CreateIn(HWND parent, const RECT& rect, UINT id);

  // Paints the client area.
  virtual void Paint(CDC& dc, const RECT& client) = 0;
  // Input; the defaults raise the events and do nothing else (a press and
  // release of the button raise Click).
  virtual void OnKeyDown(short keyCode, short shift);
  virtual void OnChar(short keyAscii);
  virtual void OnKeyUp(short keyCode, short shift);
  virtual void OnMouseDown(POINT at, short shift);
  virtual void OnMouseUp(POINT at, short shift);
  virtual void OnDoubleClick(POINT at, short shift);
  virtual void OnFocus(bool gained);
  // WM_SETTEXT from outside (SetWindowText): sets the caption or the text.
  virtual void SetWindowTextFromMessage(const std::wstring& text) = 0;
  // Called after the window was made anew by SetContainer.
  virtual void OnRecreated() {}
  // The height in pixels the kind takes for a requested height (a list
  // shows whole rows, a drop-down one line of its font).
  virtual int FittedHeight(int requested) const { return requested; }

  void Repaint();
  // Raise the events (each checks for a handler).
  void RaiseChange();
  void RaiseClick();
  void RaiseDblClick();
  short RaiseKeyDown(short keyCode, short shift);
  short RaiseKeyPress(short keyAscii);
  void RaiseKeyUp(short keyCode, short shift);
  // Paint helpers.
  COLORREF PaintBackColor() const { return TranslateOleColor(backColor_); }
  COLORREF PaintTextColor() const;
  void FillBackground(CDC& dc, const RECT& client) const;
  // Draws the border for BorderStyle / Appearance and returns the inner rectangle.
  RECT DrawBorder(CDC& dc, const RECT& client) const;
  bool mouseDown_ = false;

 private:
  void FitHeight();
  bool fitting_ = false;
  ConstituentKind kind_;
  std::wstring name_;
  ConstituentEvents events_;
  OleColor backColor_;
  OleColor foreColor_;
  HFONT font_ = nullptr;
  short appearance_ = 1;
  short borderStyle_ = 0;
  int tabIndex_ = 0;
  std::wstring tag_;
  std::wstring toolTipText_;
  short mousePointer_ = 0;
  com::ComPtr<IUnknown> mouseIcon_;
  bool rightToLeft_ = false;
  std::int32_t whatsThisHelpId_ = 0;
  UINT id_ = 0;
  // Kept for a window made anew (SetContainer) and for a window that has gone.
  RECT rect_;
  bool visible_ = true;
  bool enabled_ = true;
};

// Makes a constituent of `kind` as a visible child of `parent` at `rect`
// (pixels, relative to the parent's client area) with the control id `id`.
// Null when the window cannot be made (no such parent, another thread's
// window). The object owns its window: destroying it removes the window.
std::unique_ptr<Constituent> CreateConstituent(ConstituentKind kind, HWND parent, const RECT& rect, UINT id,
                                               const std::wstring& name = L"");

// The constituent a window belongs to (null for other windows).
Constituent* ConstituentFromWindow(HWND hwnd);

}  // namespace controls
