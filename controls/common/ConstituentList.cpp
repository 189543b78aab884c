// The list kinds: list box and drop-down.
#include <algorithm>
#include <cwctype>

#include "controls/common/Clipboard.h"
#include "controls/common/ConstituentKinds.h"
#include "controls/common/ConstituentPaint.h"
#include "controls/common/InputDriver.h"

namespace controls {

// ---- ItemList ---------------------------------------------------------------------------------

int ItemList::Add(const std::wstring& text, int index) {
  // Valid positions run from 0 to Count(), plus -1 for the end. With three items, both -1 and 3
  // append, while 4 is refused and changes nothing.
  if (index < -1 || index > Count()) return -1;
  const int at = index == -1 ? Count() : index;
  items_.insert(items_.begin() + at, text);
  // Item data lives in a parallel vector, so each insert and erase must hit both at the same
  // position or the data would belong to the wrong text.
  data_.insert(data_.begin() + at, 0);
  // The selection follows its item rather than its number: with item 2 selected, an insert at 1
  // moves it to 3. No selection (-1) is never moved, since `at` is at least 0.
  if (selected_ >= at) ++selected_;
  newIndex_ = at;
  return at;
}

bool ItemList::Remove(int index) {
  if (index < 0 || index >= Count()) return false;
  items_.erase(items_.begin() + index);
  data_.erase(data_.begin() + index);
  // Removing the selected item leaves nothing selected; removing one before it shifts the index
  // down, so with 3 selected, removing 1 gives 2.
  if (selected_ == index) selected_ = -1;
  else if (selected_ > index) --selected_;
  newIndex_ = -1;
  return true;
}

void ItemList::Clear() {
  items_.clear();
  data_.clear();
  selected_ = -1;
  newIndex_ = -1;
}

// An index out of range gives an empty string. The drop-down relies on this when it asks for the
// item at Selected() while that is -1.
std::wstring ItemList::Item(int index) const {
  return index >= 0 && index < Count() ? items_[static_cast<std::size_t>(index)] : std::wstring();
}

bool ItemList::SetItem(int index, const std::wstring& text) {
  if (index < 0 || index >= Count()) return false;
  items_[static_cast<std::size_t>(index)] = text;
  return true;
}

long ItemList::ItemData(int index) const {
  return index >= 0 && index < Count() ? data_[static_cast<std::size_t>(index)] : 0;
}

bool ItemList::SetItemData(int index, long data) {
  if (index < 0 || index >= Count()) return false;
  data_[static_cast<std::size_t>(index)] = data;
  return true;
}

bool ItemList::Select(int index) {
  if (index < -1 || index >= Count()) return false;
  selected_ = index;
  return true;
}

namespace {

// Paints one row: through the painter when it takes the item, else the text
// on the row (highlighted when selected). A row with the keyboard focus is
// handed to the painter as such, which marks it.
void PaintListRow(CDC& dc, const ItemPainter& painter, UINT ownerDrawType, HWND window, int index,
                  const std::wstring& text, long data, const RECT& row, bool selected, bool enabled,
                  COLORREF textColor, bool focus = false) {
  if (painter) {
    DRAWITEMSTRUCT item;
    item.CtlType = ownerDrawType;
    item.CtlID = static_cast<UINT>(::GetDlgCtrlID(window));
    item.itemID = static_cast<UINT>(index);
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = (selected ? ODS_SELECTED : 0) | (focus ? ODS_FOCUS : 0) | (enabled ? 0 : ODS_DISABLED);
    item.hwndItem = window;
    item.hDC = dc.GetSafeHdc();
    item.rcItem = row;
    item.itemData = static_cast<ULONG_PTR>(data);
    // The painter may change fonts, colours or clipping on the shared device context. Saving and
    // restoring around the call keeps those changes out of the default drawing below, used when it
    // returns false, and out of the rows that follow.
    dc.SaveDC();
    const bool painted = painter(item);
    dc.RestoreDC(-1);
    if (painted) return;
  }
  if (selected) {
    dc.FillSolidRect(&row, GetSysColor(COLOR_HIGHLIGHT));
    dc.SetTextColor(GetSysColor(COLOR_HIGHLIGHTTEXT));
  } else {
    // An unselected row fills no background of its own; the caller must have painted it already,
    // as both Paint methods do with FillBackground.
    dc.SetTextColor(textColor);
  }
  RECT textRect{row.left + 2, row.top, row.right - 2, row.bottom};
  dc.DrawText(text, &textRect, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
}

// Index of the first item after `from` (wrapping) whose text starts with the character.
int NextItemStartingWith(const ItemList& items, int from, wchar_t c) {
  const int count = items.Count();
  for (int step = 1; step <= count; ++step) {
    // Adding `count` keeps the remainder from going negative when `from` is -1: with three items
    // the first step gives (-1 + 1 + 3) % 3 = 0. From item 1 the order is 2, 0, 1, so the current
    // item is tried last and is found again if it is the sole match.
    const int i = (from + step + count) % count;
    const std::wstring text = items.Item(i);
    if (!text.empty() && std::towlower(text.front()) == std::towlower(c)) return i;
  }
  return -1;
}

// Borders of the list kinds: a sunken edge of two pixels on each side.
constexpr int kListBorder = 2;

}  // namespace

// ---- ListBoxField ------------------------------------------------------------------------------

ListBoxField::ListBoxField() : Constituent(ConstituentKind::ListBox, kColorWindow, kColorWindowText) {
  SetBorderStyle(1);
}

int ListBoxField::RowHeight() const { return static_cast<int>(platform::ui::MeasureText(Font(), L"Ag").cy) + 2; }

int ListBoxField::VisibleRows() const {
  // Without a window there is no client area to measure, so the answer is 0. Callers raise the
  // result to at least 1 before they compute with it.
  if (m_hWnd == nullptr) return 0;
  RECT client;
  GetClientRect(&client);
  return std::max(0, (static_cast<int>(client.Height()) - 2 * kListBorder) / RowHeight());
}

int ListBoxField::FittedHeight(int requested) const {
  // Rounds the height down to whole rows, but never below one. With rows of 15 pixels, a request
  // for 100 gives (100 - 4) / 15 = 6 rows and a height of 94; a request for 10 still gives one
  // row, 19.
  const int rows = std::max(1, (requested - 2 * kListBorder) / RowHeight());
  return rows * RowHeight() + 2 * kListBorder;
}

bool ListBoxField::AddItem(const std::wstring& text, int index) {
  if (items_.Add(text, index) < 0) return false;
  Repaint();
  return true;
}

bool ListBoxField::RemoveItem(int index) {
  if (!items_.Remove(index)) return false;
  // Fewer items may leave the old top row too far down, so it is put through the clamp again.
  SetTopIndex(topIndex_);
  Repaint();
  return true;
}

void ListBoxField::Clear() {
  items_.Clear();
  topIndex_ = 0;
  Repaint();
}

bool ListBoxField::SetList(int index, const std::wstring& text) {
  if (!items_.SetItem(index, text)) return false;
  Repaint();
  return true;
}

bool ListBoxField::SetListIndex(int index) {
  if (!items_.Select(index)) return false;
  // A refused index has returned by now with nothing changed. Scrolling comes before the repaint
  // because KeepSelectionInView only moves topIndex_ and draws nothing itself.
  KeepSelectionInView();
  Repaint();
  // Click is raised for selections made by code, key or mouse alike, even when the index was
  // already selected, but not for clearing with -1. It comes last so that a handler sees the
  // finished state.
  if (index >= 0) RaiseClick();
  return true;
}

void ListBoxField::SetTopIndex(int index) {
  // The last allowed top row is the one that still fills the view: ten items with four visible
  // rows give 6. A list shorter than its view stays at 0.
  const int lastTop = std::max(0, ListCount() - std::max(1, VisibleRows()));
  topIndex_ = std::clamp(index, 0, lastTop);
  Repaint();
}

void ListBoxField::KeepSelectionInView() {
  const int selected = items_.Selected();
  if (selected < 0) return;
  const int rows = std::max(1, VisibleRows());
  // Scrolls by the least amount needed. With top 0 and four rows, selecting item 5 gives a top of
  // 5 - 4 + 1 = 2, which puts it on the last row.
  if (selected < topIndex_) topIndex_ = selected;
  else if (selected >= topIndex_ + rows) topIndex_ = selected - rows + 1;
}

int ListBoxField::RowAt(POINT at) const {
  const int row = (static_cast<int>(at.y) - kListBorder) / RowHeight();
  const int index = topIndex_ + row;
  // The test on y is needed because integer division rounds toward zero: a click at y = 1 would
  // otherwise give (1 - 2) / 15 = 0 and hit the first row. Points below the last item also give
  // -1.
  return at.y >= kListBorder && index < ListCount() ? index : -1;
}

void ListBoxField::OnKeyDown(short keyCode, short shift) {
  const short key = RaiseKeyDown(keyCode, shift);
  // Checked after the event, since its handler may have emptied the list or destroyed the window.
  if (ListCount() == 0 || !::IsWindow(m_hWnd)) return;
  const int selected = ListIndex();
  switch (key) {
    case kKeyUp: SetListIndex(std::max(0, selected - 1)); break;
    // With nothing selected, -1 + 1 picks the first item. At the last row the index stays put, yet
    // SetListIndex still raises Click.
    case kKeyDown: SetListIndex(std::min(ListCount() - 1, selected + 1)); break;
    case kKeyHome: SetListIndex(0); break;
    case kKeyEnd: SetListIndex(ListCount() - 1); break;
    default: break;
  }
}

void ListBoxField::OnMouseDown(POINT at, short) {
  if (::GetFocus() != m_hWnd) ::SetFocus(m_hWnd);
  // Moving the focus can run other code that destroys this window, so it is checked again before
  // the row is worked out.
  if (!::IsWindow(m_hWnd)) return;
  if (const int row = RowAt(at); row >= 0) SetListIndex(row);
}

void ListBoxField::OnDoubleClick(POINT at, short) {
  if (RowAt(at) >= 0) RaiseDblClick();
}

void ListBoxField::Paint(CDC& dc, const RECT& client) {
  FillBackground(dc, client);
  const RECT inner = DrawBorder(dc, client);
  dc.SaveDC();
  dc.IntersectClipRect(&inner);
  const int height = RowHeight();
  // The current row has the focus while the list has it, and always in a
  // drop-down's open list, whose keys the list takes while it is open.
  const bool focus = ::GetFocus() == m_hWnd || ownerDrawType_ == kOwnerDrawComboBox;
  int y = inner.top;
  // Starts at the top row and goes on until a row would begin below the inner area; a row that
  // only partly fits is drawn and cut off by the clip set above.
  for (int i = topIndex_; i < ListCount() && y < inner.bottom; ++i, y += height) {
    const RECT row{inner.left, y, inner.right, y + height};
    const bool current = i == items_.Selected();
    PaintListRow(dc, painter_, ownerDrawType_, m_hWnd, i, items_.Item(i), items_.ItemData(i), row, current, Enabled(),
                 PaintTextColor(), current && focus);
  }
  dc.RestoreDC(-1);
}

// ---- DropDownField -----------------------------------------------------------------------------

DropDownField::DropDownField(short style) : Constituent(ConstituentKind::DropDown, kColorWindow, kColorWindowText),
                                            style_(style == 0 ? short{0} : short{2}) {
  SetBorderStyle(1);
}

DropDownField::~DropDownField() = default;

void DropDownField::SetStyle(short style) {
  // Only 0 (editable text) and 2 (pick from the list) exist here; any other value is stored as 2.
  style_ = style == 0 ? short{0} : short{2};
  // Turning editable takes over the selected item's text, or none if nothing is selected. In style
  // 2 the buffer is left empty, because Text() then reads the item directly.
  edit_.SetText(style_ == 0 ? items_.Item(items_.Selected()) : std::wstring());
  Repaint();
}

int DropDownField::FittedHeight(int) const {
  return static_cast<int>(platform::ui::MeasureText(Font(), L"Ag").cy) + 8;
}

bool DropDownField::AddItem(const std::wstring& text, int index) {
  if (items_.Add(text, index) < 0) return false;
  // Once created, the list window keeps its own copy of the items, so changes are repeated there.
  // The same index, -1 included, is passed on so that both copies keep the same order.
  if (list_ != nullptr) list_->AddItem(text, index);
  Repaint();
  return true;
}

bool DropDownField::RemoveItem(int index) {
  if (!items_.Remove(index)) return false;
  if (list_ != nullptr) list_->RemoveItem(index);
  Repaint();
  return true;
}

void DropDownField::Clear() {
  items_.Clear();
  topIndex_ = 0;
  if (list_ != nullptr) list_->Clear();
  if (style_ == 0) edit_.SetText(L"");
  Repaint();
}

bool DropDownField::SetListIndex(int index) {
  if (!items_.Select(index)) return false;
  if (style_ == 0 && index >= 0) {
    edit_.SetText(items_.Item(index));
    // SetText has just put the caret at the start with nothing selected, so selecting the whole
    // text must follow it; the next typed character then replaces the item's text.
    edit_.Select(0, static_cast<int>(edit_.Text().size()));
  }
  // Goes straight to the list's items instead of its SetListIndex, which would raise the list's
  // Click, whose handler calls back into this method.
  if (list_ != nullptr) list_->items_.Select(index);
  Repaint();
  if (index >= 0) RaiseClick();
  return true;
}

bool DropDownField::SetTopIndex(int index) {
  // Index 0 is accepted even for an empty list. Other values must name an existing item; they are
  // not limited to the last full page until the list itself applies them.
  if (index < 0 || index >= std::max(1, items_.Count())) return false;
  topIndex_ = index;
  if (DroppedDown()) list_->SetTopIndex(index);
  return true;
}

std::wstring DropDownField::Text() const { return style_ == 0 ? edit_.Text() : items_.Item(items_.Selected()); }

bool DropDownField::SetText(const std::wstring& text) {
  // Style 2 can only show its own items: the first exact match, case included, is selected and
  // raises Click, not Change. Text that matches no item is refused.
  if (style_ == 2) {
    for (int i = 0; i < items_.Count(); ++i)
      if (items_.Item(i) == text) return SetListIndex(i);
    return false;
  }
  // In style 0 equal text raises nothing, and new text leaves the selected index as it was.
  if (text == edit_.Text()) return true;
  edit_.SetText(text);
  Repaint();
  RaiseChange();
  return true;
}

void DropDownField::SetItemPainter(ItemPainter painter) {
  painter_ = std::move(painter);
  if (list_ != nullptr) list_->SetItemPainter(painter_);
  Repaint();
}

void DropDownField::ShowDropDown(bool show) {
  if (show == DroppedDown() || m_hWnd == nullptr) return;
  if (!show) {
    list_->SetVisible(false);
    return;
  }
  // The event comes before the items are copied and the position is read, so items added by the
  // handler show in the list that is about to open. The handler may also destroy the window, hence
  // the check after it.
  if (auto& handler = Events().DropDown) handler();
  if (!::IsWindow(m_hWnd)) return;
  const RECT field = platform::ui::WindowRectInParent(m_hWnd);
  if (list_ == nullptr) {
    list_ = std::make_unique<ListBoxField>();
    list_->ownerDrawType_ = kOwnerDrawComboBox;
    // The list is created once, in the field's container, and reused at later openings. The height
    // of 20 is provisional: MovePixels sets the real one before the list is shown.
    if (!list_->CreateIn(Container(), RECT{field.left, field.bottom, field.right, field.bottom + 20}, 0)) {
      list_.reset();
      return;
    }
    // A pick in the open list selects the item here and closes the list.
    list_->Events().Click = [this] {
      const int picked = list_->ListIndex();
      list_->SetVisible(false);
      SetListIndex(picked);
    };
  }
  list_->SetFont(Font());
  // Copies texts, data and selection afresh at each opening, so the list starts out equal to the
  // field whatever changed while it was closed.
  list_->items_ = items_;
  list_->SetItemPainter(painter_);
  // Shows between one and eight rows: an empty list still gets one, and twenty items get eight and
  // scroll.
  const int rows = std::clamp(items_.Count(), 1, 8);
  list_->MovePixels(RECT{field.left, field.bottom, field.right, field.bottom + rows * list_->RowHeight() + 2 * kListBorder});
  // The size must be set first, because the visible rows limit the top index. The value read back
  // below may differ from the one asked for, as the list clamps it and scrolls to the selection.
  list_->SetTopIndex(topIndex_);
  list_->KeepSelectionInView();
  topIndex_ = list_->TopIndex();
  list_->SetVisible(true);
}

bool DropDownField::PickItem(int index) {
  // A disabled field takes no pick, as it takes no click.
  if (!Enabled() || !DroppedDown() || index < 0 || index >= items_.Count()) return false;
  list_->SetVisible(false);
  return SetListIndex(index);
}

LRESULT DropDownField::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case CB_SHOWDROPDOWN:
      ShowDropDown(wParam != 0);
      return TRUE;
    case CB_GETCURSEL:
      // No selection is -1, which equals CB_ERR, the answer callers of this message expect then.
      return items_.Selected();
    case CB_GETCOUNT:
      return items_.Count();
    case CB_GETLBTEXTLEN:
      // wParam is unsigned, so a negative index arrives as a huge value and fails this one
      // comparison too.
      return wParam < static_cast<WPARAM>(items_.Count()) ? static_cast<LRESULT>(items_.Item(static_cast<int>(wParam)).size()) : CB_ERR;
    case CB_GETITEMDATA:
      return wParam < static_cast<WPARAM>(items_.Count()) ? items_.ItemData(static_cast<int>(wParam)) : CB_ERR;
    default:
      return Constituent::WindowProc(message, wParam, lParam);
  }
}

void DropDownField::ClipboardKey(short keyAscii) {
  // 3, 24 and 22 are the characters that Ctrl+C, Ctrl+X and Ctrl+V send. Copying alone is allowed
  // in a locked field, so it is handled before the check.
  if (keyAscii == 3 && edit_.SelLength() > 0) clipboard::SetText(edit_.SelText());
  if (locked_) return;
  bool changed = false;
  if (keyAscii == 24 && edit_.SelLength() > 0) {
    clipboard::SetText(edit_.SelText());
    changed = edit_.ReplaceSelection(L"", 0);
  }
  if (keyAscii == 22 && clipboard::HasText()) {
    const std::wstring text = clipboard::GetText();
    // The field holds one line, so the paste stops at the first line break: "ab\r\ncd" inserts
    // "ab". Without a break the whole text is taken.
    changed = edit_.ReplaceSelection(text.substr(0, text.find_first_of(L"\r\n")), 0);
  }
  if (changed) {
    Repaint();
    RaiseChange();
  }
}

void DropDownField::OnKeyDown(short keyCode, short shift) {
  // The key the event returns is used from here on, not the one that came in, so a handler can
  // replace it.
  const short key = RaiseKeyDown(keyCode, shift);
  if (!::IsWindow(m_hWnd)) return;
  const bool altDown = (shift & kAltMask) != 0 && (key == kKeyDown || key == kKeyUp);
  if (key == 115 || altDown) {  // F4 or Alt+arrow opens and closes the list
    ShowDropDown(!DroppedDown());
    return;
  }
  if ((key == kKeyReturn || key == kKeyEscape) && DroppedDown()) {
    ShowDropDown(false);
    return;
  }
  const int selected = ListIndex();
  if (key == kKeyDown && items_.Count() > 0) SetListIndex(std::min(items_.Count() - 1, selected + 1));
  else if (key == kKeyUp && items_.Count() > 0) SetListIndex(std::max(0, selected - 1));
  else if (style_ == 0 && key == kKeyDelete && !locked_ && edit_.DeleteForward()) {
    Repaint();
    RaiseChange();
  }
}

void DropDownField::OnChar(short keyAscii) {
  const short key = RaiseKeyPress(keyAscii);
  if (key == 0 || !::IsWindow(m_hWnd)) return;
  if (style_ == 2) {
    if (key < 32 || locked_) return;
    // Typing a letter jumps to the next item that starts with it, regardless of case; repeating
    // the letter cycles through the matches.
    if (const int next = NextItemStartingWith(items_, items_.Selected(), static_cast<wchar_t>(key)); next >= 0)
      SetListIndex(next);
    return;
  }
  if (key == 3 || key == 22 || key == 24) {
    ClipboardKey(key);
    return;
  }
  if (locked_) return;
  bool changed = false;
  if (key == 8) changed = edit_.Backspace();
  else if (key >= 32) changed = edit_.ReplaceSelection(std::wstring(1, static_cast<wchar_t>(static_cast<unsigned short>(key))), 0);
  if (changed) {
    Repaint();
    RaiseChange();
  }
}

void DropDownField::OnMouseDown(POINT at, short) {
  if (::GetFocus() != m_hWnd) ::SetFocus(m_hWnd);
  if (!::IsWindow(m_hWnd)) return;
  RECT client;
  GetClientRect(&client);
  const bool onButton = at.x >= client.right - std::min<int>(17, client.Width() / 2);
  // In style 2 a click anywhere toggles the list; in style 0 only one on the arrow at the right
  // does.
  if (style_ == 2 || onButton) ShowDropDown(!DroppedDown());
}

void DropDownField::Paint(CDC& dc, const RECT& client) {
  FillBackground(dc, client);
  const RECT inner = DrawBorder(dc, client);
  const RECT button = PaintDropButton(dc, inner, Enabled());
  RECT area{inner.left + 1, inner.top + 1, button.left - 1, inner.bottom - 1};
  const bool focused = ::GetFocus() == m_hWnd;
  const int selected = items_.Selected();
  if (painter_ && selected >= 0 && style_ == 2) {
    // The closed field passes its focus as the selected state, so the item is highlighted only
    // while the field has the focus.
    PaintListRow(dc, painter_, kOwnerDrawComboBox, m_hWnd, selected, items_.Item(selected), items_.ItemData(selected),
                 area, focused, Enabled(), PaintTextColor(), focused);
    return;
  }
  if (style_ == 2) {
    if (focused) dc.FillSolidRect(&area, GetSysColor(COLOR_HIGHLIGHT));
    RECT text{area.left + 2, area.top, area.right, area.bottom};
    dc.SetTextColor(focused ? GetSysColor(COLOR_HIGHLIGHTTEXT) : PaintTextColor());
    dc.DrawText(Text(), &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    return;
  }
  RECT text{area.left + 1, area.top, area.right, area.bottom};
  PaintEditLine(dc, text, edit_.Text(), edit_.SelStart(), edit_.SelLength(), focused, 0, PaintTextColor());
}

}  // namespace controls
