// The text field and the edited text it shares with the drop-down.
#include <algorithm>

#include "controls/common/Clipboard.h"
#include "controls/common/ConstituentKinds.h"
#include "controls/common/ConstituentPaint.h"
#include "controls/common/InputDriver.h"

namespace controls {

// ---- EditBuffer -------------------------------------------------------------------------------

void EditBuffer::SetText(std::wstring text) {
  text_ = std::move(text);
  // Old positions could lie past the end of the new text, where SelText's substr would throw, so
  // caret and selection are reset.
  selStart_ = 0;
  selLength_ = 0;
}

std::wstring EditBuffer::SelText() const {
  return text_.substr(static_cast<std::size_t>(selStart_), static_cast<std::size_t>(selLength_));
}

void EditBuffer::Select(int start, int length) {
  const int size = static_cast<int>(text_.size());
  // The start is limited first and the length then to what remains, so start plus length never
  // passes the end. In a text of 5, Select(3, 10) gives start 3 and length 2.
  selStart_ = std::clamp(start, 0, size);
  selLength_ = std::clamp(length, 0, size - selStart_);
}

bool EditBuffer::ReplaceSelection(const std::wstring& text, int maxLength) {
  std::wstring inserted = text;
  if (maxLength > 0) {
    // The selected characters are about to go, so they count as free room. With a limit of 10, a
    // text of 9 and 2 selected, 10 - (9 - 2) = 3 characters fit and the rest is cut off. A
    // maxLength of 0 means no limit.
    const int room = maxLength - (static_cast<int>(text_.size()) - selLength_);
    inserted.resize(static_cast<std::size_t>(std::clamp(room, 0, static_cast<int>(inserted.size()))));
  }
  // The result tells callers whether to raise Change: false means there was nothing to delete and
  // nothing to insert.
  if (selLength_ == 0 && inserted.empty()) return false;
  text_.replace(static_cast<std::size_t>(selStart_), static_cast<std::size_t>(selLength_), inserted);
  selStart_ += static_cast<int>(inserted.size());
  selLength_ = 0;
  return true;
}

bool EditBuffer::Backspace() {
  // With a selection, the key deletes just that and not the character before it as well.
  if (selLength_ > 0) return ReplaceSelection(L"", 0);
  if (selStart_ == 0) return false;
  text_.erase(static_cast<std::size_t>(selStart_ - 1), 1);
  --selStart_;
  return true;
}

bool EditBuffer::DeleteForward() {
  if (selLength_ > 0) return ReplaceSelection(L"", 0);
  if (selStart_ >= static_cast<int>(text_.size())) return false;
  text_.erase(static_cast<std::size_t>(selStart_), 1);
  return true;
}

// ---- painting ----------------------------------------------------------------------------------

int TextOffsetOf(HFONT font, const std::wstring& text, int position) {
  // A position past the end measures the whole text, because substr stops there by itself.
  if (position <= 0) return 0;
  return platform::ui::MeasureText(font, text.substr(0, static_cast<std::size_t>(position))).cx;
}

void PaintEditLine(CDC& dc, const RECT& area, const std::wstring& text, int selStart, int selLength, bool focused,
                   short alignment, COLORREF textColor) {
  HFONT font = dc.GetCurrentFont();
  // An empty text is measured as a space to get a line height for the caret, while its width
  // counts as 0 so that alignment places the caret correctly.
  const SIZE whole = platform::ui::MeasureText(font, text.empty() ? std::wstring(L" ") : text);
  const int width = text.empty() ? 0 : static_cast<int>(whole.cx);
  int x = area.left;
  if (alignment == 1) x = area.right - width;
  if (alignment == 2) x = area.left + (area.Width() - width) / 2;
  const int y = area.top + (area.Height() - static_cast<int>(whole.cy)) / 2;
  dc.SaveDC();
  dc.IntersectClipRect(&area);
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(textColor);
  if (!text.empty()) dc.TextOut(x, y, text);
  if (focused && selLength > 0) {
    // The selection is painted over the text already drawn: a bar from the offset of its first
    // character to that of its end, then the selected part again in the highlight colour.
    const int from = x + TextOffsetOf(font, text, selStart);
    const int to = x + TextOffsetOf(font, text, selStart + selLength);
    RECT bar{from, y, to, y + static_cast<int>(whole.cy)};
    dc.FillSolidRect(&bar, GetSysColor(COLOR_HIGHLIGHT));
    dc.SetTextColor(GetSysColor(COLOR_HIGHLIGHTTEXT));
    dc.TextOut(from, y, text.substr(static_cast<std::size_t>(selStart), static_cast<std::size_t>(selLength)));
  } else if (focused) {
    const int caret = x + TextOffsetOf(font, text, selStart);
    CPen pen(PS_SOLID, 1, textColor);
    CPen* old = dc.SelectObject(&pen);
    dc.MoveTo(caret, y);
    dc.LineTo(caret, y + static_cast<int>(whole.cy));
    // The old pen goes back before `pen` leaves scope, since a GDI object must not be deleted
    // while it is selected.
    dc.SelectObject(old);
  }
  dc.RestoreDC(-1);
}

RECT PaintDropButton(CDC& dc, const RECT& client, bool enabled) {
  // The button is 17 pixels wide, but at most half the area: a width of 100 gives 17, a width of
  // 20 gives 10.
  const int arrow = std::min<int>(17, client.Width() / 2);
  RECT button{client.right - arrow, client.top, client.right, client.bottom};
  dc.FillSolidRect(&button, GetSysColor(COLOR_BTNFACE));
  const COLORREF ink = enabled ? RGB(51, 51, 51) : RGB(160, 160, 160);
  CPen pen(PS_SOLID, 1, ink);
  CBrush brush(ink);
  CPen* oldPen = dc.SelectObject(&pen);
  CBrush* oldBrush = dc.SelectObject(&brush);
  const int cx = (button.left + button.right) / 2;
  const int cy = (button.top + button.bottom) / 2;
  const POINT triangle[] = {{cx - 3, cy - 1}, {cx + 3, cy - 1}, {cx, cy + 2}};
  dc.Polygon(triangle, 3);
  dc.SelectObject(oldBrush);
  dc.SelectObject(oldPen);
  return button;
}

// ---- TextField ---------------------------------------------------------------------------------

TextField::TextField() : Constituent(ConstituentKind::TextField, kColorWindow, kColorWindowText) {
  SetBorderStyle(1);
}

void TextField::SetText(const std::wstring& text) {
  // Putting the text it already shows changes nothing and raises nothing, so
  // a Change handler that puts a text back cannot run itself forever.
  if (text == edit_.Text()) return;
  edit_.SetText(text);
  Repaint();
  RaiseChange();
}

void TextField::SetSelStart(int start) {
  edit_.Select(start, 0);
  Repaint();
}

void TextField::SetSelLength(int length) {
  edit_.Select(edit_.SelStart(), length);
  Repaint();
}

void TextField::SetSelText(const std::wstring& text) {
  // Neither the lock nor the maximum length applies to text put in by code; the 0 turns the limit
  // off.
  if (edit_.ReplaceSelection(text, 0)) ChangedByUser();
}

void TextField::SetAlignment(short alignment) {
  alignment_ = alignment;
  Repaint();
}

void TextField::SetPasswordChar(const std::wstring& character) {
  // Only the first character is kept. An empty string turns masking off, and with it the block on
  // copying and cutting.
  passwordChar_ = character.substr(0, 1);
  Repaint();
}

void TextField::SetMultiLine(bool multiLine) {
  multiLine_ = multiLine;
  Repaint();
}

void TextField::ChangedByUser() {
  Repaint();
  RaiseChange();
}

bool TextField::ClaimClipboardAction() {
  // Lets one clipboard action through per keystroke. If a KeyDown handler already called Copy for
  // Ctrl+C, the character 3 that follows finds the claim taken and does nothing. Outside a
  // keystroke each call goes through.
  if (!inKeystroke_) return true;
  if (clipboardActed_) return false;
  clipboardActed_ = true;
  return true;
}

void TextField::Copy() {
  // The claim is tested first, so an attempt uses it up even when there is nothing to copy. Masked
  // text never reaches the clipboard.
  if (!ClaimClipboardAction() || edit_.SelLength() == 0 || !passwordChar_.empty()) return;
  clipboard::SetText(edit_.SelText());
}

void TextField::CopyAfterClearing() {
  if (!ClaimClipboardAction()) return;
  // Unlike Copy, this empties the clipboard even when nothing is selected or the text is masked.
  clipboard::Clear();
  if (edit_.SelLength() == 0 || !passwordChar_.empty()) return;
  clipboard::SetText(edit_.SelText());
}

void TextField::Cut() {
  // A locked field refuses the whole cut, so nothing is copied either.
  if (!ClaimClipboardAction() || edit_.SelLength() == 0 || locked_ || !passwordChar_.empty()) return;
  clipboard::SetText(edit_.SelText());
  if (edit_.ReplaceSelection(L"", 0)) ChangedByUser();
}

void TextField::Paste() {
  if (!ClaimClipboardAction() || locked_ || !clipboard::HasText()) return;
  std::wstring text = clipboard::GetText();
  // A single line takes the clipboard's text up to its first line break.
  if (!multiLine_) text = text.substr(0, text.find_first_of(L"\r\n"));
  if (edit_.ReplaceSelection(text, maxLength_)) ChangedByUser();
}

void TextField::OnKeyDown(short keyCode, short shift) {
  // Set before the event, so that clipboard calls made by its handler count as part of this
  // keystroke. Each key-down, a repeated one included, allows one new action.
  inKeystroke_ = true;
  clipboardActed_ = false;
  const short key = RaiseKeyDown(keyCode, shift);
  if (!::IsWindow(m_hWnd)) return;
  const int size = static_cast<int>(edit_.Text().size());
  switch (key) {
    case kKeyDelete:
      if (!locked_ && edit_.DeleteForward()) ChangedByUser();
      break;
    case kKeyLeft:
      // With a selection, the arrows collapse it to the near end: with start 2 and length 3, Left
      // goes to 2 and Right to 5. Otherwise the caret moves by one, and Select's clamp holds it at
      // either end.
      edit_.Select(edit_.SelLength() > 0 ? edit_.SelStart() : edit_.SelStart() - 1, 0);
      Repaint();
      break;
    case kKeyRight:
      edit_.Select(edit_.SelLength() > 0 ? edit_.SelStart() + edit_.SelLength() : edit_.SelStart() + 1, 0);
      Repaint();
      break;
    case kKeyHome:
      // Shift+Home selects from the start of the text up to the current selection start; Shift+End
      // selects from there to the end.
      edit_.Select(0, (shift & kShiftMask) != 0 ? edit_.SelStart() : 0);
      Repaint();
      break;
    case kKeyEnd:
      if ((shift & kShiftMask) != 0) edit_.Select(edit_.SelStart(), size - edit_.SelStart());
      else edit_.Select(size, 0);
      Repaint();
      break;
    default:
      break;
  }
}

void TextField::OnChar(short keyAscii) {
  const short key = RaiseKeyPress(keyAscii);
  // A handler cancels the character by making it 0.
  if (key == 0 || !::IsWindow(m_hWnd)) return;
  switch (key) {
    case 3: Copy(); return;
    case 22: Paste(); return;
    case 24: Cut(); return;
    case 8:
      if (!locked_ && edit_.Backspace()) ChangedByUser();
      return;
    case 13:
      if (multiLine_ && !locked_ && edit_.ReplaceSelection(L"\r\n", maxLength_)) ChangedByUser();
      return;
    default:
      break;
  }
  if (key < 32 || locked_) return;
  if (edit_.ReplaceSelection(std::wstring(1, static_cast<wchar_t>(static_cast<unsigned short>(key))), maxLength_))
    ChangedByUser();
}

void TextField::OnKeyUp(short keyCode, short shift) {
  RaiseKeyUp(keyCode, shift);
  // Cleared only after the event, so a KeyUp handler still shares the keystroke's single clipboard
  // action.
  inKeystroke_ = false;
  clipboardActed_ = false;
}

int TextField::CaretAt(int x) const {
  const std::wstring& text = edit_.Text();
  const int textLeft = 3;
  for (int i = 1; i <= static_cast<int>(text.size()); ++i) {
    const int before = TextOffsetOf(Font(), text, i - 1);
    const int after = TextOffsetOf(Font(), text, i);
    // A click left of a character's middle puts the caret before it, otherwise after it. With
    // characters 10 wide, x = 7 gives 4 < 5 and position 0, while x = 9 gives 6 and position 1.
    if (x - textLeft < (before + after) / 2) return i - 1;
  }
  return static_cast<int>(text.size());
}

void TextField::OnMouseDown(POINT at, short) {
  if (::GetFocus() != m_hWnd) ::SetFocus(m_hWnd);
  if (!::IsWindow(m_hWnd)) return;
  // CaretAt measures one line from the left edge, so other alignments and multi-line text keep
  // their caret where it was.
  if (alignment_ == 0 && !multiLine_) edit_.Select(CaretAt(at.x), 0);
  Repaint();
}

void TextField::Paint(CDC& dc, const RECT& client) {
  FillBackground(dc, client);
  const RECT inner = DrawBorder(dc, client);
  // The mask has as many characters as the text, so selection and caret positions hold for both.
  const std::wstring shown =
      passwordChar_.empty() ? edit_.Text() : std::wstring(edit_.Text().size(), passwordChar_.front());
  const bool focused = ::GetFocus() == m_hWnd;
  RECT area{inner.left + 2, inner.top, inner.right - 2, inner.bottom};
  if (multiLine_) {
    dc.SetTextColor(PaintTextColor());
    RECT box{area.left, area.top + 1, area.right, area.bottom};
    const UINT align = alignment_ == 1 ? DT_RIGHT : alignment_ == 2 ? DT_CENTER : DT_LEFT;
    // Multi-line text is wrapped by DrawText, since PaintEditLine lays out a single line.
    dc.DrawText(shown, &box, align | DT_WORDBREAK | DT_NOPREFIX);
    return;
  }
  PaintEditLine(dc, area, shown, edit_.SelStart(), edit_.SelLength(), focused, alignment_, PaintTextColor());
}

}  // namespace controls
