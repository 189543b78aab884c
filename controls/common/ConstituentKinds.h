// The constituent kinds: their properties, methods and user behaviour.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/common/Constituent.h"
#include "platform/com/variant.h"

namespace controls {

// Text with a selection, edited as a text field edits it. Positions and
// lengths count characters; the selection always lies inside the text.
class EditBuffer {
 public:
  const std::wstring& Text() const { return text_; }
  // Replaces the whole text; the caret goes to the start.
  void SetText(std::wstring text);
  int SelStart() const { return selStart_; }
  int SelLength() const { return selLength_; }
  std::wstring SelText() const;
  // Clamped into the text (a start past the end is the end).
  void Select(int start, int length);
  // Puts `text` in place of the selection, the caret after it. With a
  // positive `maxLength` only as much of `text` goes in as keeps the whole
  // within that many characters. Returns whether the text changed.
  bool ReplaceSelection(const std::wstring& text, int maxLength);
  // The backspace key: removes the selection, else the character before the caret.
  bool Backspace();
  // The delete key: removes the selection, else the character after the caret.
  bool DeleteForward();

 private:
  std::wstring text_;
  int selStart_ = 0;
  int selLength_ = 0;
};

// ---- text field -------------------------------------------------------------------

class TextField : public Constituent {
 public:
  TextField();
  const std::wstring& Text() const { return edit_.Text(); }
  // Sets the text; raises Change when it differs from the text shown.
  void SetText(const std::wstring& text);
  int SelStart() const { return edit_.SelStart(); }
  void SetSelStart(int start);  // the selection becomes empty
  int SelLength() const { return edit_.SelLength(); }
  void SetSelLength(int length);
  std::wstring SelText() const { return edit_.SelText(); }
  // Replaces the selection (raises Change when the text changes).
  void SetSelText(const std::wstring& text);
  int MaxLength() const { return maxLength_; }  // 0: no limit; limits what the user types and pastes
  void SetMaxLength(int length) { maxLength_ = length < 0 ? 0 : length; }
  bool Locked() const { return locked_; }  // the user cannot change the text
  void SetLocked(bool locked) { locked_ = locked; }
  short Alignment() const { return alignment_; }  // 0 left, 1 right, 2 centre
  void SetAlignment(short alignment);
  std::wstring PasswordChar() const { return passwordChar_; }
  void SetPasswordChar(const std::wstring& character);
  bool MultiLine() const { return multiLine_; }
  void SetMultiLine(bool multiLine);  // a creation setting
  bool HideSelection() const { return true; }
  short ScrollBars() const { return 0; }

  // The clipboard keys' actions; each acts once per keystroke, whoever asks
  // for it first (a KeyDown handler, or the field's own Ctrl+C/V/X).
  void Copy();
  // Copy that empties the clipboard first, so that copying with nothing
  // selected leaves the clipboard empty.
  void CopyAfterClearing();
  void Cut();
  void Paste();

  std::wstring WindowText() const override { return Text(); }

 protected:
  void Paint(CDC& dc, const RECT& client) override;
  void OnKeyDown(short keyCode, short shift) override;
  void OnChar(short keyAscii) override;
  void OnKeyUp(short keyCode, short shift) override;
  void OnMouseDown(POINT at, short shift) override;
  void SetWindowTextFromMessage(const std::wstring& text) override { SetText(text); }

 private:
  int CaretAt(int x) const;
  bool ClaimClipboardAction();
  void ChangedByUser();
  EditBuffer edit_;
  int maxLength_ = 0;
  bool locked_ = false;
  short alignment_ = 0;
  std::wstring passwordChar_;
  bool multiLine_ = false;
  bool inKeystroke_ = false;
  bool clipboardActed_ = false;
};

// ---- items of the list kinds ---------------------------------------------------------------

// The items of a list box or drop-down, with their data and the selection.
class ItemList {
 public:
  // Adds at `index` (-1: at the end); returns the position, -1 when the index is out of range.
  int Add(const std::wstring& text, int index);
  bool Remove(int index);
  void Clear();
  int Count() const { return static_cast<int>(items_.size()); }
  std::wstring Item(int index) const;  // "" out of range
  bool SetItem(int index, const std::wstring& text);
  long ItemData(int index) const;
  bool SetItemData(int index, long data);
  int Selected() const { return selected_; }
  // Selects an item (-1: none); false when out of range (nothing changes then).
  bool Select(int index);
  int NewIndex() const { return newIndex_; }

 private:
  std::vector<std::wstring> items_;
  std::vector<long> data_;
  int selected_ = -1;
  int newIndex_ = -1;
};

// Paints one item of a list instead of the default painting; returns false
// to let the default painting draw it. The record names the item
// (itemID), its rectangle, its state (ODS_SELECTED) and the context (hDC).
using ItemPainter = std::function<bool(DRAWITEMSTRUCT& item)>;
inline constexpr UINT kOwnerDrawListBox = 2;
inline constexpr UINT kOwnerDrawComboBox = 3;

// ---- list box --------------------------------------------------------------------------

class ListBoxField : public Constituent {
 public:
  ListBoxField();
  // AddItem: at the end, or at `index`; false when `index` is out of range.
  bool AddItem(const std::wstring& text, int index = -1);
  bool RemoveItem(int index);
  void Clear();
  int ListCount() const { return items_.Count(); }
  std::wstring List(int index) const { return items_.Item(index); }
  bool SetList(int index, const std::wstring& text);
  long ItemData(int index) const { return items_.ItemData(index); }
  bool SetItemData(int index, long data) { return items_.SetItemData(index, data); }
  int NewIndex() const { return items_.NewIndex(); }
  int ListIndex() const { return items_.Selected(); }
  // Selects an item (-1: none) and raises Click; false (nothing raised) when out of range.
  bool SetListIndex(int index);
  int TopIndex() const { return topIndex_; }
  void SetTopIndex(int index);
  // The selected item's text ("" without selection).
  std::wstring Text() const { return items_.Item(items_.Selected()); }
  bool IntegralHeight() const { return true; }
  bool Sorted() const { return false; }
  // Height of one item row in pixels.
  int RowHeight() const;
  // The rows shown whole in the client area.
  int VisibleRows() const;
  void SetItemPainter(ItemPainter painter) { painter_ = std::move(painter); }

  std::wstring WindowText() const override { return Text(); }

 protected:
  void Paint(CDC& dc, const RECT& client) override;
  void OnKeyDown(short keyCode, short shift) override;
  void OnMouseDown(POINT at, short shift) override;
  void OnMouseUp(POINT, short) override {}  // the press selected (and raised Click)
  void OnDoubleClick(POINT at, short shift) override;
  void SetWindowTextFromMessage(const std::wstring&) override {}
  int FittedHeight(int requested) const override;

 private:
  friend class DropDownField;
  int RowAt(POINT at) const;
  void KeepSelectionInView();
  ItemList items_;
  int topIndex_ = 0;
  ItemPainter painter_;
  UINT ownerDrawType_ = kOwnerDrawListBox;
};

// ---- drop-down ----------------------------------------------------------------------------

class DropDownField : public Constituent {
 public:
  // Style 0: an edit part the user types into, with a list; 2: a list the user only picks from.
  explicit DropDownField(short style = 2);
  ~DropDownField() override;
  short Style() const { return style_; }
  // 0 or 2 (any other value is 2); the edit part starts with the selected item's text.
  void SetStyle(short style);
  bool AddItem(const std::wstring& text, int index = -1);
  bool RemoveItem(int index);
  void Clear();
  int ListCount() const { return items_.Count(); }
  std::wstring List(int index) const { return items_.Item(index); }
  long ItemData(int index) const { return items_.ItemData(index); }
  bool SetItemData(int index, long data) { return items_.SetItemData(index, data); }
  int NewIndex() const { return items_.NewIndex(); }
  int ListIndex() const { return items_.Selected(); }
  // Selects an item (-1: none), shows its text and raises Click; false
  // (nothing raised) when out of range.
  bool SetListIndex(int index);
  // The first item the open list shows (the list scrolls on to show the selection).
  int TopIndex() const { return topIndex_; }
  bool SetTopIndex(int index);
  // The text shown: the edit part's (style 0) or the selected item's (style 2).
  std::wstring Text() const;
  // Style 0: sets the edit part's text (Change when it differs); style 2:
  // selects the item of that text, false when there is none.
  bool SetText(const std::wstring& text);
  int SelStart() const { return edit_.SelStart(); }
  int SelLength() const { return edit_.SelLength(); }
  std::wstring SelText() const { return edit_.SelText(); }
  void SetSelStart(int start) { edit_.Select(start, 0); }
  void SetSelLength(int length) { edit_.Select(edit_.SelStart(), length); }
  bool Locked() const { return locked_; }
  void SetLocked(bool locked) { locked_ = locked; }
  bool IntegralHeight() const { return true; }
  bool Sorted() const { return false; }

  // Opens the list under the field (raising DropDown) or closes it.
  void ShowDropDown(bool show);
  bool DroppedDown() const { return list_ != nullptr && list_->Visible(); }
  // The open list's window (null while closed).
  ListBoxField* DroppedList() const { return list_.get(); }
  // The user picks an item of the open list: it is selected (Click) and the
  // list closes. False (nothing picked) while the field is disabled.
  bool PickItem(int index);
  // Paints the field's item and the items of the open list.
  void SetItemPainter(ItemPainter painter);

  std::wstring WindowText() const override { return Text(); }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  void Paint(CDC& dc, const RECT& client) override;
  void OnKeyDown(short keyCode, short shift) override;
  void OnChar(short keyAscii) override;
  void OnMouseDown(POINT at, short shift) override;
  void OnMouseUp(POINT, short) override {}
  void SetWindowTextFromMessage(const std::wstring& text) override { SetText(text); }
  int FittedHeight(int requested) const override;
  // The open list lived beside the old window; the next opening makes it anew.
  void OnRecreated() override { list_.reset(); }

 private:
  void ClipboardKey(short keyAscii);
  short style_;
  ItemList items_;
  int topIndex_ = 0;
  EditBuffer edit_;
  bool locked_ = false;
  ItemPainter painter_;
  std::unique_ptr<ListBoxField> list_;
};

// ---- check element ------------------------------------------------------------------------

class CheckElement : public Constituent {
 public:
  CheckElement();
  // 0 unchecked, 1 checked, 2 greyed.
  short Value() const { return value_; }
  // Sets the state; raises Click when it changes. False for a value outside 0 to 2.
  bool SetValue(short value);
  const std::wstring& Caption() const { return caption_; }
  void SetCaption(const std::wstring& caption);
  short Alignment() const { return alignment_; }  // 0 box left of the caption, 1 right of it
  void SetAlignment(short alignment);
  std::wstring WindowText() const override { return caption_; }

 protected:
  void Paint(CDC& dc, const RECT& client) override;
  void OnChar(short keyAscii) override;
  void OnMouseDown(POINT at, short shift) override;
  void OnMouseUp(POINT at, short shift) override;
  void SetWindowTextFromMessage(const std::wstring& text) override { SetCaption(text); }

 private:
  void Toggle();
  short value_ = 0;
  std::wstring caption_;
  short alignment_ = 0;
};

// ---- label ---------------------------------------------------------------------------------

class LabelElement : public Constituent {
 public:
  LabelElement();
  const std::wstring& Caption() const { return caption_; }
  void SetCaption(const std::wstring& caption);
  short Alignment() const { return alignment_; }  // 0 left, 1 right, 2 centre
  void SetAlignment(short alignment);
  short BackStyle() const { return backStyle_; }  // 0 transparent, 1 opaque
  void SetBackStyle(short style);
  std::wstring WindowText() const override { return caption_; }

 protected:
  void Paint(CDC& dc, const RECT& client) override;
  void SetWindowTextFromMessage(const std::wstring& text) override { SetCaption(text); }

 private:
  std::wstring caption_;
  short alignment_ = 0;
  short backStyle_ = 1;
};

// ---- frame ---------------------------------------------------------------------------------

// A container with a border and a caption; constituents placed in it
// (SetContainer) are its child windows.
class FrameElement : public Constituent {
 public:
  FrameElement();
  const std::wstring& Caption() const { return caption_; }
  void SetCaption(const std::wstring& caption);
  std::wstring WindowText() const override { return caption_; }

 protected:
  void Paint(CDC& dc, const RECT& client) override;
  void SetWindowTextFromMessage(const std::wstring& text) override { SetCaption(text); }

 private:
  std::wstring caption_;
};

// ---- image ---------------------------------------------------------------------------------

// A picture in memory: pixels 0x00RRGGBB row by row; `transparent` pixels
// (when set) are not drawn.
struct PictureData {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  bool hasTransparent = false;
  std::uint32_t transparent = 0;
};

class ImageElement : public Constituent {
 public:
  ImageElement();
  const std::shared_ptr<const PictureData>& Picture() const { return picture_; }
  // Shows the picture (null: none). Without Stretch the element takes the picture's size.
  void SetPicture(std::shared_ptr<const PictureData> picture);
  bool Stretch() const { return stretch_; }
  void SetStretch(bool stretch);
  std::wstring WindowText() const override { return L""; }

 protected:
  void Paint(CDC& dc, const RECT& client) override;
  void SetWindowTextFromMessage(const std::wstring&) override {}
  void OnRecreated() override { FitToPicture(); }

 private:
  void FitToPicture();
  std::shared_ptr<const PictureData> picture_;
  bool stretch_ = false;
};

// ---- push button ---------------------------------------------------------------------------

class PushButtonElement : public Constituent {
 public:
  PushButtonElement();
  const std::wstring& Caption() const { return caption_; }
  void SetCaption(const std::wstring& caption);
  short Style() const { return style_; }  // 0 standard (button face), 1 graphical (BackColor, picture)
  void SetStyle(short style);
  const std::shared_ptr<const PictureData>& Picture() const { return picture_; }
  void SetPicture(std::shared_ptr<const PictureData> picture);
  // The button pressed by code: raises Click when it is enabled.
  void PressByCode();
  std::wstring WindowText() const override { return caption_; }

 protected:
  void Paint(CDC& dc, const RECT& client) override;
  void OnChar(short keyAscii) override;
  void OnMouseDown(POINT at, short shift) override;
  void OnMouseUp(POINT at, short shift) override;
  void SetWindowTextFromMessage(const std::wstring& text) override { SetCaption(text); }

 private:
  std::wstring caption_;
  short style_ = 0;
  std::shared_ptr<const PictureData> picture_;
  bool pressed_ = false;
};

// ---- date picker ---------------------------------------------------------------------------

// Formats an automation date with a display pattern: yyyy, yy, MMMM, MMM,
// MM, M, dddd, ddd, dd, d, HH, H, hh, h, mm, m, ss, s, tt, t; text in single
// quotes and every other character stand as they are. Empty for a date
// outside the valid range.
std::wstring FormatDatePattern(DATE date, const std::wstring& pattern);

class DatePickerField : public Constituent {
 public:
  DatePickerField();
  DATE Value() const { return value_; }
  // Shows the date; false (nothing changes) for a date outside the valid range.
  bool SetValue(DATE date);
  short Format() const { return format_; }  // 0 long date, 1 short date, 2 time, 3 custom
  void SetFormat(short format);
  const std::wstring& CustomFormat() const { return customFormat_; }
  void SetCustomFormat(const std::wstring& pattern);
  OleColor CalendarBackColor() const { return calendarBackColor_; }
  void SetCalendarBackColor(OleColor color);
  // The text shown for the current value.
  std::wstring Text() const;
  // The user picks a date from the calendar: DropDown, the new value, Change when it differs.
  bool PickByUser(DATE date);
  std::wstring WindowText() const override { return Text(); }

 protected:
  void Paint(CDC& dc, const RECT& client) override;
  void OnKeyDown(short keyCode, short shift) override;
  void SetWindowTextFromMessage(const std::wstring&) override {}

 private:
  DATE value_;
  short format_ = 3;
  std::wstring customFormat_;
  OleColor calendarBackColor_ = kColorWindow;
};

// ---- tree ------------------------------------------------------------------------------------

// Relationships of a new node to its relative.
enum class TreeRelation : short { First = 0, Last = 1, Next = 2, Previous = 3, Child = 4 };

struct TreeNode {
  std::wstring key;
  std::wstring text;
  std::wstring tag;
  bool expanded = false;
  int parent = -1;            // index in the order of addition, -1 for a root
  std::vector<int> children;  // in display order
};

class TreeField : public Constituent {
 public:
  TreeField();
  // Adds a node. Without a relative key the node is a root (at the end, or
  // first for First). Null (nothing added) when the relative is unknown or
  // the key is not empty and already taken.
  TreeNode* AddNode(const std::wstring& relativeKey, TreeRelation relation, const std::wstring& key,
                    const std::wstring& text);
  void Clear();
  int NodeCount() const { return static_cast<int>(nodes_.size()); }
  // Nodes in the order of addition.
  TreeNode* Node(int index);
  const TreeNode* Node(int index) const;
  TreeNode* FindNode(const std::wstring& key);
  int IndexOf(const TreeNode* node) const;
  // The selected node (null: none); selecting a node selects no other.
  TreeNode* SelectedNode();
  bool SelectNode(const TreeNode* node);
  // Expands every ancestor so the node is shown.
  void EnsureVisible(const TreeNode* node);
  void SetExpanded(TreeNode* node, bool expanded);
  // Raised when the user clicks a node (after it was selected).
  std::function<void(TreeNode& node)> NodeClick;
  // The user clicks the node: selects it and raises NodeClick. False for a node not shown.
  bool ClickNode(const TreeNode* node);
  // The nodes shown, top to bottom (roots and the children of expanded nodes).
  std::vector<int> ShownNodes() const;
  int RowHeight() const;
  std::wstring WindowText() const override { return L""; }

 protected:
  void Paint(CDC& dc, const RECT& client) override;
  void OnMouseDown(POINT at, short shift) override;
  void OnDoubleClick(POINT at, short shift) override;
  void SetWindowTextFromMessage(const std::wstring&) override {}

 private:
  int Depth(int index) const;
  std::vector<TreeNode> nodes_;
  std::vector<int> roots_;
  int selected_ = -1;
};

// ---- shortcut bar ----------------------------------------------------------------------------

struct ShortcutBarItem {
  std::wstring key;
  std::wstring caption;
  std::wstring iconKey;
  HWND hosted = nullptr;  // the window shown inside the bar while it is open
  bool flag = false;      // a flag of the bar's owner's choosing
};

// A column of bar headers; the open bar shows its hosted window between the
// headers above and below it.
class ShortcutBarField : public Constituent {
 public:
  ShortcutBarField();
  // Adds a bar (1-based index `Count()` afterwards); null when the key is taken.
  ShortcutBarItem* AddBar(const std::wstring& key, const std::wstring& caption, const std::wstring& iconKey);
  int Count() const { return static_cast<int>(bars_.size()); }
  ShortcutBarItem* Bar(int index1);  // 1-based; null out of range
  ShortcutBarItem* FindBar(const std::wstring& key);
  // Hosts a window in the bar: it is placed into this window and shown while the bar is open.
  bool SetHosted(ShortcutBarItem* bar, HWND window);
  ShortcutBarItem* OpenBar();
  void SetOpenBar(ShortcutBarItem* bar);
  // Registers an icon picture file under a key; false when the file does not exist.
  bool AddIcon(const std::wstring& path, const std::wstring& key);
  bool HasIcon(const std::wstring& key) const;
  // While false, the bar does not lay out or paint its headers.
  bool Redraw() const { return redraw_; }
  void SetRedraw(bool redraw);
  short Align() const { return align_; }
  void SetAlign(short align) { align_ = align; }
  // Raised when the user clicks a bar's header (after the bar was opened).
  std::function<void(ShortcutBarItem& bar)> BarClick;
  bool ClickBar(ShortcutBarItem* bar);
  int HeaderHeight() const;
  std::wstring WindowText() const override { return L""; }

 protected:
  void Paint(CDC& dc, const RECT& client) override;
  void OnMouseDown(POINT at, short shift) override;
  void SetWindowTextFromMessage(const std::wstring&) override {}
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  RECT HeaderRect(int index0, const RECT& client) const;
  void Layout();
  std::vector<std::unique_ptr<ShortcutBarItem>> bars_;
  std::vector<std::pair<std::wstring, std::wstring>> icons_;  // key, path
  int open_ = -1;
  bool redraw_ = true;
  short align_ = 0;
};

}  // namespace controls
