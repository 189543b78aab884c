// The standard controls: their messages, notifications and plain look.
#include "platform/ui/controls.h"

#include <algorithm>
#include <cstring>
#include <cwctype>

#include "platform/ui/bitmap_resource.h"
#include "platform/ui/dc.h"
#include "platform/ui/window_record.h"

namespace platform::ui {
namespace {

// Outline shared by the edit field, the combo box and the line lists. Push buttons use the lighter
// kButtonBorder below unless they are the default button, which gets a blue border.
constexpr COLORREF kFrameColor = RGB(122, 122, 122);
constexpr COLORREF kButtonBorder = RGB(173, 173, 173);

// Sends WM_COMMAND as Win32 controls do: control id in the low word of wParam, notification code
// in the high word, window handle in lParam. SendMessageW is synchronous, so the parent's handler
// has finished by the time this returns, and it may have sent messages back to this control
// meanwhile. A control without a parent notifies nobody.
void NotifyParentCommand(UiWindowRecord& record, UINT code) {
  if (record.parent == nullptr) return;
  const int id = GetDlgCtrlID(record.hwnd);
  SendMessageW(record.parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), static_cast<WORD>(code)),
               reinterpret_cast<LPARAM>(record.hwnd));
}

// The WM_NOTIFY counterpart of NotifyParentCommand, which also hands back the parent's answer. The
// header lives on this stack frame, so the parent may use it only during the call. Without a
// parent the result is 0, which SelectTab reads as permission to go on.
LRESULT NotifyParent(UiWindowRecord& record, UINT code) {
  if (record.parent == nullptr) return 0;
  NMHDR header;
  header.hwndFrom = record.hwnd;
  header.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(record.hwnd));
  header.code = code;
  return SendMessageW(record.parent, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
}

// Looks at this window's own WS_DISABLED bit only; a disabled ancestor does not count here.
bool Enabled(const UiWindowRecord& record) { return (record.style & WS_DISABLED) == 0; }

// Client coordinates start at 0,0, so right and bottom are also the width and height. Some
// painting code below relies on that and leaves out client.left or client.top.
RECT ClientOf(const UiWindowRecord& record) {
  RECT client;
  GetClientRect(record.hwnd, &client);
  return client;
}

// Draws the window's text in the given rectangle. The enabled case leaves placement to DrawText,
// while the disabled case has to work out the position itself, because DrawState takes a point and
// not alignment flags.
void DrawLabel(CDC& dc, const UiWindowRecord& record, RECT rect, UINT format) {
  if (Enabled(record)) {
    dc.SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
    dc.DrawText(record.text, &rect, format);
    return;
  }
  // Disabled text: laid out as DrawText would place it, drawn greyed out.
  RECT measure = rect;
  // DT_CALCRECT only measures: it shrinks or grows the copy to fit the text and draws nothing, so
  // `rect` keeps the full area needed for centring below.
  dc.DrawText(record.text, &measure, format | DT_CALCRECT);
  int x = rect.left;
  int y = rect.top;
  // Centring example: a rectangle from 0 to 100 with text 40 wide gives x = 0 + (100 - 40) / 2 =
  // 30. Without a centre or right flag the text starts at the left edge, and without DT_VCENTER at
  // the top.
  if ((format & DT_CENTER) != 0) x = rect.left + (rect.Width() - measure.Width()) / 2;
  else if ((format & DT_RIGHT) != 0) x = rect.right - measure.Width();
  if ((format & DT_VCENTER) != 0) y = rect.top + (rect.Height() - measure.Height()) / 2;
  dc.DrawState(POINT{x, y}, SIZE{measure.Width(), measure.Height()}, record.text.c_str(), DST_TEXT | DSS_DISABLED);
}

// Paints through the window's paint context; `body` draws the control.
template <class Body>
LRESULT PaintWith(UiWindowRecord& record, Body body) {
  // BeginPaint and EndPaint must stay paired, so they are kept here and not in the individual
  // controls. A `return` inside `body` leaves only the lambda, which lets the paint code stop
  // early and still reach EndPaint. With no device context the body is skipped.
  PAINTSTRUCT paint;
  HDC hdc = BeginPaint(record.hwnd, &paint);
  if (hdc != nullptr) {
    CDC& dc = *CDC::FromHandle(hdc);
    dc.SetBkMode(TRANSPARENT);
    body(dc, ClientOf(record));
  }
  EndPaint(record.hwnd, &paint);
  return 0;
}

// Fills first and frames second, because FrameRect draws its one-pixel border inside the same
// rectangle; in the other order the fill would cover the border.
void DrawBox(CDC& dc, RECT rect, COLORREF fill, COLORREF border) {
  dc.FillSolidRect(&rect, fill);
  CBrush frame(border);
  dc.FrameRect(&rect, &frame);
}

// ---- Button -----------------------------------------------------------------------------------

void UncheckRadioGroup(UiWindowRecord& record) {
  // The group: from the nearest sibling at or before this one with WS_GROUP
  // to the next sibling with WS_GROUP.
  const auto siblings = ChildWindows(record.parent);
  // Unchecks the other radio buttons of the record's group, leaving the record itself alone; the
  // caller checks that one afterwards. Example with siblings A (WS_GROUP), B, C, D (WS_GROUP) and
  // a click on C: the search walks back from C to A, then the loop goes through A, B and C and
  // stops at D.
  auto self = std::find(siblings.begin(), siblings.end(), record.hwnd);
  if (self == siblings.end()) return;
  auto first = self;
  while (first != siblings.begin() && (GetWindowLongW(*first, GWL_STYLE) & WS_GROUP) == 0) --first;
  for (auto it = first; it != siblings.end(); ++it) {
    // The `it != first` test is needed because the first window normally carries WS_GROUP itself
    // and would otherwise end the loop at once. If no earlier sibling has the style, the group
    // starts at the first child.
    if (it != first && (GetWindowLongW(*it, GWL_STYLE) & WS_GROUP) != 0) break;
    auto* sibling = RecordOf(*it);
    // A group can hold windows other than buttons; they are passed over but do not end the group.
    // The style bits tested next mean a radio button only for the button class.
    if (sibling == nullptr || sibling == &record || sibling->className != kButtonClass) continue;
    const DWORD type = sibling->style & BS_TYPEMASK;
    // Goes through BM_SETCHECK instead of writing the field, so the sibling repaints itself if its
    // state really changes.
    if (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) SendMessageW(*it, BM_SETCHECK, BST_UNCHECKED, 0);
  }
}

// Handles push buttons, check boxes, radio buttons, group boxes and owner-drawn buttons, told
// apart by the BS_TYPEMASK bits of the style. The check state lives in record.check; BM_SETCHECK
// is the place that changes it and asks for a repaint, and BM_CLICK goes through it too.
LRESULT ButtonProcedure(UiWindowRecord& record, UINT message, WPARAM wParam, LPARAM lParam) {
  const DWORD type = record.style & BS_TYPEMASK;
  switch (message) {
    case BM_GETCHECK:
      return record.check;
    case BM_SETCHECK:
      // Setting the state it already has causes no repaint. No notification is sent in either
      // case: the parent hears about clicks, not about changes made by code.
      if (record.check != wParam) {
        record.check = static_cast<UINT>(wParam);
        InvalidateRect(record.hwnd, nullptr, TRUE);
      }
      return 0;
    case BM_CLICK:
      if (!Enabled(record) || !IsWindowVisible(record.hwnd)) return 0;
      // Only the AUTO types change their own state. A plain BS_CHECKBOX or BS_RADIOBUTTON just
      // notifies, and the parent decides what to check. Any state other than BST_CHECKED, the
      // indeterminate one included, becomes checked.
      if (type == BS_AUTOCHECKBOX) SendMessageW(record.hwnd, BM_SETCHECK, record.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
      if (type == BS_AUTORADIOBUTTON) {
        UncheckRadioGroup(record);
        SendMessageW(record.hwnd, BM_SETCHECK, BST_CHECKED, 0);
      }
      // Sent last, so that a parent asking for the check state in its BN_CLICKED handler gets the
      // new one.
      NotifyParentCommand(record, BN_CLICKED);
      return 0;
    case WM_ERASEBKGND:
      // A group box is transparent: its parent's background shows inside it.
      if (type == BS_GROUPBOX) return TRUE;
      return DefaultProcedure(record, message, wParam, lParam);
    case WM_SETTEXT:
      // A group box clears its old caption with its parent's colours.
      if (type == BS_GROUPBOX && IsWindowVisible(record.hwnd)) {
        CDC dc;
        dc.BeginWindow(record.hwnd, POINT{}, ClientOf(record));
        if (CBrush* brush = AskColours(record, dc, WM_CTLCOLORSTATIC)) {
          // Measured before DefaultProcedure handles the new text, so this is the extent of the
          // old caption. The rectangle must match the caption gap used in WM_PAINT: for text 50
          // wide both cover x from 6 to 60.
          const SIZE text = MeasureText(record.font, record.text);
          const RECT caption{6, 0, 6 + text.cx + 4, text.cy};
          dc.FillSolidRect(&caption, brush->m_color);
        }
      }
      return DefaultProcedure(record, message, wParam, lParam);
    case WM_PAINT:
      return PaintWith(record, [&](CDC& dc, RECT client) {
        // The parent paints the whole button while SendMessageW runs, so `item` and the device
        // context in it are valid only during that call. An owner-drawn button without a parent
        // falls through to the push button look at the end.
        if (type == BS_OWNERDRAW && record.parent != nullptr) {
          DRAWITEMSTRUCT item;
          item.CtlType = ODT_BUTTON;
          item.CtlID = static_cast<UINT>(GetDlgCtrlID(record.hwnd));
          item.itemAction = ODA_DRAWENTIRE;
          item.itemState = Enabled(record) ? 0 : ODS_DISABLED;
          item.hwndItem = record.hwnd;
          item.hDC = dc.GetSafeHdc();
          item.rcItem = client;
          SendMessageW(record.parent, WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
          return;
        }
        // Push buttons ask as buttons; check boxes, radio buttons and group
        // boxes as statics, whose brush is their background.
        const bool push = type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
        CBrush* brush = AskColours(record, dc, push ? WM_CTLCOLORBTN : WM_CTLCOLORSTATIC);
        const COLORREF background = brush != nullptr ? brush->m_color : GetSysColor(COLOR_BTNFACE);
        if (type == BS_GROUPBOX) {
          const SIZE text = MeasureText(record.font, record.text);
          // The frame's top edge runs through the middle of the caption: with text 16 high it
          // starts 8 pixels down. The caption is filled with the background after the frame is
          // drawn, which cuts the gap in the line; the text then starts 2 pixels inside that gap.
          RECT frame{client.left, client.top + text.cy / 2, client.right, client.bottom};
          CBrush border(RGB(220, 220, 220));
          dc.FrameRect(&frame, &border);
          if (!record.text.empty()) {
            RECT caption{client.left + 6, client.top, client.left + 6 + text.cx + 4, client.top + text.cy};
            dc.FillSolidRect(&caption, background);
            caption.left += 2;
            DrawLabel(dc, record, caption, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
          }
          return;
        }
        if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) {
          if (brush != nullptr) dc.FillSolidRect(&client, background);
          const int box = 13;
          // The 13-pixel mark is centred vertically: in a client area 20 high, top is (20 - 13) /
          // 2 = 3 and the mark covers rows 3 to 15. The label starts 4 pixels to the right of it,
          // at x = 17.
          const int top = client.top + (client.Height() - box) / 2;
          RECT mark{client.left, top, client.left + box, top + box};
          const bool radio = type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
          CPen pen(PS_SOLID, 1, Enabled(record) ? RGB(51, 51, 51) : RGB(188, 188, 188));
          CBrush white(RGB(255, 255, 255));
          // The previous pen and brush are kept and selected back before `pen` and `white` go out
          // of scope; otherwise the device context would be left holding destroyed objects.
          CPen* oldPen = dc.SelectObject(&pen);
          CBrush* oldBrush = dc.SelectObject(&white);
          if (radio) dc.Ellipse(mark.left, mark.top, mark.right, mark.bottom);
          else dc.Rectangle(&mark);
          if (record.check == BST_CHECKED) {
            CBrush dot(RGB(51, 51, 51));
            // The dark brush fills the radio button's inner dot. The check mark is made of lines
            // and so uses only the pen selected above.
            dc.SelectObject(&dot);
            if (radio) {
              dc.Ellipse(mark.left + 3, mark.top + 3, mark.right - 3, mark.bottom - 3);
            } else {
              const POINT tick[] = {{mark.left + 3, mark.top + 6}, {mark.left + 5, mark.top + 9}, {mark.left + 10, mark.top + 3}};
              dc.MoveTo(tick[0].x, tick[0].y);
              dc.LineTo(tick[1].x, tick[1].y);
              dc.LineTo(tick[2].x, tick[2].y);
            }
            // `dot` dies at the end of this block, so the brush that outlives it has to be
            // selected again first.
            dc.SelectObject(&white);
          }
          dc.SelectObject(oldBrush);
          dc.SelectObject(oldPen);
          RECT label{client.left + box + 4, client.top, client.right, client.bottom};
          DrawLabel(dc, record, label, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
          return;
        }
        const bool isDefault = type == BS_DEFPUSHBUTTON;
        // Reached by push buttons, default push buttons and the types not handled above. The face
        // colour depends only on the enabled state; the parent's brush is not used here.
        DrawBox(dc, client, Enabled(record) ? RGB(225, 225, 225) : RGB(204, 204, 204),
                isDefault ? RGB(0, 120, 215) : kButtonBorder);
        DrawLabel(dc, record, client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
      });
    default:
      return DefaultProcedure(record, message, wParam, lParam);
  }
}

// ---- Static -----------------------------------------------------------------------------------

LRESULT StaticProcedure(UiWindowRecord& record, UINT message, WPARAM wParam, LPARAM lParam) {
  // For this message lParam is a BitmapResource pointer, not a GDI bitmap handle. The control
  // stores the pointer without copying or freeing the bitmap, so the bitmap must live as long as
  // it is set here. The previous pointer goes back to the caller, as STM_SETIMAGE does in Win32.
  if (message == STM_SETIMAGE && wParam == IMAGE_BITMAP) {
    const BitmapResource* previous = record.bitmap;
    record.bitmap = reinterpret_cast<const BitmapResource*>(lParam);
    return reinterpret_cast<LRESULT>(previous);
  }
  if (message == STM_GETIMAGE && wParam == IMAGE_BITMAP) return reinterpret_cast<LRESULT>(record.bitmap);
  if (message != WM_PAINT) return DefaultProcedure(record, message, wParam, lParam);
  return PaintWith(record, [&](CDC& dc, RECT client) {
    const DWORD type = record.style & SS_TYPEMASK;
    if (type == SS_BITMAP) {
      if (record.bitmap != nullptr) DrawBitmap(dc, client.left, client.top, *record.bitmap);
      return;
    }
    // Types other than SS_CENTER and SS_RIGHT are drawn left-aligned. If the parent supplies no
    // brush, nothing is filled and the text goes over whatever is already there.
    const UINT align = type == SS_CENTER ? DT_CENTER : type == SS_RIGHT ? DT_RIGHT : DT_LEFT;
    if (CBrush* brush = AskColours(record, dc, WM_CTLCOLORSTATIC)) dc.FillSolidRect(&client, brush->m_color);
    DrawLabel(dc, record, client, align | DT_WORDBREAK);
  });
}

// ---- Edit -------------------------------------------------------------------------------------

LRESULT EditProcedure(UiWindowRecord& record, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETTEXT: {
      // The default handling comes first, so the parent already finds the new text when it reads
      // the field in its EN_CHANGE handler. The notification is sent even when the text is the
      // same as before, so a handler that sets this field's text again re-enters here and needs
      // its own stop condition.
      const LRESULT result = DefaultProcedure(record, message, wParam, lParam);
      NotifyParentCommand(record, EN_CHANGE);
      return result;
    }
    case WM_ERASEBKGND:
      // WM_PAINT fills the whole client area, so erasing first would only add flicker.
      return TRUE;
    case WM_PAINT:
      return PaintWith(record, [&](CDC& dc, RECT client) {
        // An editable field asks as an edit, a read-only or disabled one as a static.
        const bool plain = Enabled(record) && (record.style & ES_READONLY) == 0;
        CBrush* brush = AskColours(record, dc, plain ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC);
        dc.FillSolidRect(&client, brush != nullptr ? brush->m_color
                                                   : plain ? RGB(255, 255, 255) : GetSysColor(COLOR_BTNFACE));
        // The flat frame is drawn only when the window has neither a sunken client edge nor a
        // WS_BORDER, so that the field does not end up with two borders.
        if ((record.exStyle & WS_EX_CLIENTEDGE) == 0 && (record.style & WS_BORDER) == 0) {
          CBrush frame(kFrameColor);
          dc.FrameRect(&client, &frame);
        }
        RECT text{client.left + 3, client.top, client.right - 2, client.bottom};
        UINT format = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
        if (Enabled(record)) {
          dc.SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
          dc.DrawText(record.text, &text, format);
        } else {
          dc.SetTextColor(GetSysColor(COLOR_GRAYTEXT));
          dc.DrawText(record.text, &text, format);
        }
      });
    default:
      return DefaultProcedure(record, message, wParam, lParam);
  }
}

// ---- ComboBox and ListBox -------------------------------------------------------------------

LRESULT ItemText(const UiWindowRecord& record, WPARAM index, LPARAM buffer) {
  if (index >= record.items.size()) return CB_ERR;
  const std::wstring& text = record.items[index];
  if (buffer != 0) {
    std::wmemcpy(reinterpret_cast<LPWSTR>(buffer), text.c_str(), text.size() + 1);
  }
  return static_cast<LRESULT>(text.size());
}

// Messages common to combo and list boxes (the list box numbers are mapped
// to the combo box ones by the caller).
LRESULT ListMessage(UiWindowRecord& record, UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  *handled = true;
  // `items` and `itemData` are parallel vectors: index i in one belongs to index i in the other. A
  // case that adds, removes or clears entries must do so in both, otherwise item data ends up
  // attached to the wrong text. `curSel` is -1 when nothing is selected.
  switch (message) {
    case CB_ADDSTRING:
      // A null string is stored as an empty item, since building a std::wstring from a null
      // pointer is undefined. The new item's data starts at 0.
      record.items.emplace_back(lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"");
      record.itemData.push_back(0);
      InvalidateRect(record.hwnd, nullptr, TRUE);
      return static_cast<LRESULT>(record.items.size() - 1);
    case CB_INSERTSTRING: {
      // A negative index appends, and one past the end is cut back to the end. With 3 items, -1
      // and 10 both give position 3, while 1 inserts before the second item. The position really
      // used is returned.
      const std::size_t at = static_cast<int>(wParam) < 0 ? record.items.size() : std::min<std::size_t>(wParam, record.items.size());
      record.items.insert(record.items.begin() + static_cast<std::ptrdiff_t>(at), lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"");
      record.itemData.insert(record.itemData.begin() + static_cast<std::ptrdiff_t>(at), 0);
      return static_cast<LRESULT>(at);
    }
    case CB_DELETESTRING:
      if (wParam >= record.items.size()) return CB_ERR;
      record.items.erase(record.items.begin() + static_cast<std::ptrdiff_t>(wParam));
      record.itemData.erase(record.itemData.begin() + static_cast<std::ptrdiff_t>(wParam));
      if (record.curSel >= static_cast<int>(record.items.size())) record.curSel = -1;
      return static_cast<LRESULT>(record.items.size());
    case CB_RESETCONTENT:
      record.items.clear();
      record.itemData.clear();
      record.curSel = -1;
      InvalidateRect(record.hwnd, nullptr, TRUE);
      return 0;
    case CB_GETCOUNT:
      return static_cast<LRESULT>(record.items.size());
    case CB_GETCURSEL:
      return record.curSel;
    case CB_SETCURSEL:
      // An index out of range, normally -1, clears the selection. CB_ERR is returned even then, so
      // for -1 it is the expected answer and not a sign of failure. The parent is not notified of
      // a selection made by message.
      if (static_cast<int>(wParam) < 0 || wParam >= record.items.size()) {
        record.curSel = -1;
        InvalidateRect(record.hwnd, nullptr, TRUE);
        return CB_ERR;
      }
      record.curSel = static_cast<int>(wParam);
      InvalidateRect(record.hwnd, nullptr, TRUE);
      return record.curSel;
    case CB_GETLBTEXT:
      return ItemText(record, wParam, lParam);
    case CB_GETLBTEXTLEN:
      return ItemText(record, wParam, 0);
    case CB_GETITEMDATA:
      return wParam < record.itemData.size() ? record.itemData[wParam] : CB_ERR;
    case CB_SETITEMDATA:
      if (wParam >= record.itemData.size()) return CB_ERR;
      record.itemData[wParam] = lParam;
      return TRUE;
    default:
      *handled = false;
      return 0;
  }
}

LRESULT ComboProcedure(UiWindowRecord& record, UINT message, WPARAM wParam, LPARAM lParam) {
  bool handled = false;
  // The shared list messages come first; `handled` is needed because 0 and -1 are also valid
  // results and cannot mark a message as unknown. The date picker forwards its remaining messages
  // here as well, so changes to the painting affect both controls.
  const LRESULT result = ListMessage(record, message, wParam, lParam, &handled);
  if (handled) return result;
  const bool dropList = (record.style & 0x3) == CBS_DROPDOWNLIST;
  switch (message) {
    case CB_SHOWDROPDOWN:
      return TRUE;
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
      if (dropList) {
        // A drop-down list has no text of its own: its window text is the selected item, or empty
        // without a selection. The other combo styles have an editable text, kept in record.text.
        const std::wstring text = record.curSel >= 0 ? record.items[static_cast<std::size_t>(record.curSel)] : L"";
        if (message == WM_GETTEXTLENGTH) return static_cast<LRESULT>(text.size());
        // A zero size must leave here, because wParam - 1 below would wrap round to a huge count.
        if (wParam == 0 || lParam == 0) return 0;
        // Leaves room for the null: "Monday" with a buffer of 4 characters copies "Mon", writes
        // the terminator at index 3 and returns 3.
        const std::size_t n = std::min<std::size_t>(text.size(), wParam - 1);
        std::wmemcpy(reinterpret_cast<LPWSTR>(lParam), text.c_str(), n);
        reinterpret_cast<LPWSTR>(lParam)[n] = L'\0';
        return static_cast<LRESULT>(n);
      }
      return DefaultProcedure(record, message, wParam, lParam);
    case WM_ERASEBKGND:
      return TRUE;
    case WM_PAINT:
      return PaintWith(record, [&](CDC& dc, RECT client) {
        DrawBox(dc, client, Enabled(record) ? RGB(255, 255, 255) : GetSysColor(COLOR_BTNFACE), kFrameColor);
        // The arrow button is 17 pixels wide but takes at most half of a narrow control. For a
        // client width of 100 it covers x from 83 to 99, one pixel short of the right edge so the
        // frame stays visible, and the text area ends at 82.
        const int arrow = std::min<int>(17, client.Width() / 2);
        RECT button{client.right - arrow, client.top + 1, client.right - 1, client.bottom - 1};
        dc.FillSolidRect(&button, RGB(225, 225, 225));
        CPen pen(PS_SOLID, 1, Enabled(record) ? RGB(51, 51, 51) : RGB(160, 160, 160));
        CBrush brush(Enabled(record) ? RGB(51, 51, 51) : RGB(160, 160, 160));
        CPen* oldPen = dc.SelectObject(&pen);
        CBrush* oldBrush = dc.SelectObject(&brush);
        const int cx = (button.left + button.right) / 2;
        const int cy = (button.top + button.bottom) / 2;
        const POINT triangle[] = {{cx - 3, cy - 1}, {cx + 3, cy - 1}, {cx, cy + 2}};
        dc.Polygon(triangle, 3);
        dc.SelectObject(oldBrush);
        dc.SelectObject(oldPen);
        std::wstring text = dropList ? (record.curSel >= 0 ? record.items[static_cast<std::size_t>(record.curSel)] : L"")
                                     : record.text;
        RECT area{client.left + 3, client.top, button.left - 1, client.bottom};
        dc.SetTextColor(Enabled(record) ? GetSysColor(COLOR_WINDOWTEXT) : GetSysColor(COLOR_GRAYTEXT));
        dc.DrawText(text, &area, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
      });
    default:
      return DefaultProcedure(record, message, wParam, lParam);
  }
}

// List box messages have their own numbers, so they are translated before ListMessage sees them. 0
// means there is no counterpart, and ListProcedure then treats the message as an ordinary window
// message. A new entry here also needs a case in ListMessage, because ListProcedure ignores
// `handled`.
UINT ListToComboMessage(UINT message) {
  switch (message) {
    case LB_ADDSTRING: return CB_ADDSTRING;
    case LB_RESETCONTENT: return CB_RESETCONTENT;
    case LB_SETCURSEL: return CB_SETCURSEL;
    case LB_GETCURSEL: return CB_GETCURSEL;
    case LB_GETTEXT: return CB_GETLBTEXT;
    case LB_GETCOUNT: return CB_GETCOUNT;
    default: return 0;
  }
}

// Draws the rows of the list box and the tree view. Each pair holds the indent level and the text;
// `selected` is an index into `lines`, and -1 highlights nothing.
void PaintLines(CDC& dc, const UiWindowRecord& record, RECT client, const std::vector<std::pair<int, std::wstring>>& lines,
                int selected) {
  DrawBox(dc, client, Enabled(record) ? RGB(255, 255, 255) : GetSysColor(COLOR_BTNFACE), kFrameColor);
  // The row height comes from a fixed sample with a capital and a descender, so rows are equally
  // high whatever their text. A text height of 16 gives rows of 18 pixels.
  const int lineHeight = MeasureText(record.font, L"Ag").cy + 2;
  int y = client.top + 2;
  for (std::size_t i = 0; i < lines.size() && y < client.bottom; ++i, y += lineHeight) {
    // Each level indents the text by 16 pixels: level 2 starts at 3 + 2 * 16 = 35. The highlight
    // bar below ignores the indent and spans the width inside the frame.
    RECT line{client.left + 3 + lines[i].first * 16, y, client.right - 2, y + lineHeight};
    if (static_cast<int>(i) == selected) {
      RECT bar{client.left + 1, y, client.right - 1, y + lineHeight};
      dc.FillSolidRect(&bar, GetSysColor(COLOR_HIGHLIGHT));
      dc.SetTextColor(GetSysColor(COLOR_HIGHLIGHTTEXT));
    } else {
      dc.SetTextColor(Enabled(record) ? GetSysColor(COLOR_WINDOWTEXT) : GetSysColor(COLOR_GRAYTEXT));
    }
    dc.DrawText(lines[i].second, &line, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  }
}

LRESULT ListProcedure(UiWindowRecord& record, UINT message, WPARAM wParam, LPARAM lParam) {
  if (const UINT mapped = ListToComboMessage(message); mapped != 0) {
    bool handled = false;
    return ListMessage(record, mapped, wParam, lParam, &handled);
  }
  if (message == WM_ERASEBKGND) return TRUE;
  if (message != WM_PAINT) return DefaultProcedure(record, message, wParam, lParam);
  return PaintWith(record, [&](CDC& dc, RECT client) {
    std::vector<std::pair<int, std::wstring>> lines;
    for (const auto& item : record.items) lines.emplace_back(0, item);
    PaintLines(dc, record, client, lines, record.curSel);
  });
}

// ---- Tree view --------------------------------------------------------------------------------

int TreeDepth(const UiWindowRecord& record, int index) {
  // Counts the steps up to the root, whose parent index is -1, so a top-level item has depth 0.
  // The walk ends because an item can only be inserted under one that already exists: a parent's
  // index is always lower than its child's.
  int depth = 0;
  for (int p = record.treeItems[static_cast<std::size_t>(index)].parent; p >= 0; p = record.treeItems[static_cast<std::size_t>(p)].parent) ++depth;
  return depth;
}

// Collects the rows depth first: an item, then its whole subtree, then its next sibling in
// insertion order. With A, B and then C inserted under A, the rows are A (0), C (1), B (0). The
// text "\x1" marks a deleted item; skipping it also leaves out everything below it.
void TreeVisit(const UiWindowRecord& record, int parent, std::vector<std::pair<int, std::wstring>>& lines) {
  for (std::size_t i = 0; i < record.treeItems.size(); ++i) {
    if (record.treeItems[i].parent != parent || record.treeItems[i].text == L"\x1") continue;
    lines.emplace_back(TreeDepth(record, static_cast<int>(i)), record.treeItems[i].text);
    TreeVisit(record, static_cast<int>(i), lines);
  }
}

LRESULT TreeProcedure(UiWindowRecord& record, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case TVM_INSERTITEMW: {
      const auto* insert = reinterpret_cast<const TVINSERTSTRUCTW*>(lParam);
      if (insert == nullptr) return 0;
      int parent = -1;
      if (insert->hParent != nullptr && insert->hParent != TVI_ROOT) {
        // An item handle is the index plus one, so that a null handle never means a real item.
        // Handle 3 is index 2. A parent outside the present items makes the insertion fail with 0.
        parent = static_cast<int>(reinterpret_cast<std::intptr_t>(insert->hParent)) - 1;
        if (parent < 0 || parent >= static_cast<int>(record.treeItems.size())) return 0;
      }
      record.treeItems.push_back(TreeItem{insert->item.pszText ? insert->item.pszText : L"", parent});
      InvalidateRect(record.hwnd, nullptr, TRUE);
      // The size after the insertion is the new item's index plus one, which is its handle.
      return static_cast<LRESULT>(record.treeItems.size());
    }
    case TVM_GETCOUNT: {
      LRESULT count = 0;
      for (const auto& item : record.treeItems) count += item.text != L"\x1";
      return count;
    }
    case TVM_DELETEITEM: {
      // Deleting the root, or null, removes the slots themselves. Handles given out earlier no
      // longer apply, and the next item inserted gets handle 1 again.
      if (lParam == reinterpret_cast<LPARAM>(TVI_ROOT) || lParam == 0) {
        record.treeItems.clear();
        return TRUE;
      }
      // The conversion to unsigned turns a negative value into a very large one, so the single
      // check below rejects bad handles on both sides of the range.
      const auto index = static_cast<std::size_t>(lParam - 1);
      if (index >= record.treeItems.size()) return FALSE;
      record.treeItems[index].text = L"\x1";  // a deleted item keeps its slot, so handles stay valid
      return TRUE;
    }
    case WM_ERASEBKGND:
      return TRUE;
    case WM_PAINT:
      return PaintWith(record, [&](CDC& dc, RECT client) {
        std::vector<std::pair<int, std::wstring>> lines;
        TreeVisit(record, -1, lines);
        PaintLines(dc, record, client, lines, -1);
      });
    default:
      return DefaultProcedure(record, message, wParam, lParam);
  }
}

// ---- Date picker ------------------------------------------------------------------------------

LRESULT DatePickerProcedure(UiWindowRecord& record, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case DTM_SETSYSTEMTIME: {
      const auto* time = reinterpret_cast<const SYSTEMTIME*>(lParam);
      if (wParam == GDT_NONE || time == nullptr) {
        record.text.clear();
      } else {
        // The date picker uses itemData for its own purpose: exactly three entries, year, month
        // and day. DTM_GETSYSTEMTIME takes a size of 3 as the sign that a date is there. The text
        // has no leading zeros: 5 March 2024 is shown as 3/5/2024.
        record.itemData = {static_cast<LPARAM>(time->wYear), static_cast<LPARAM>(time->wMonth), static_cast<LPARAM>(time->wDay)};
        record.text = std::to_wstring(time->wMonth) + L"/" + std::to_wstring(time->wDay) + L"/" + std::to_wstring(time->wYear);
      }
      InvalidateRect(record.hwnd, nullptr, TRUE);
      return TRUE;
    }
    case DTM_GETSYSTEMTIME: {
      auto* time = reinterpret_cast<SYSTEMTIME*>(lParam);
      if (time == nullptr) return GDT_NONE;
      if (record.itemData.size() != 3) return GDT_NONE;
      *time = SYSTEMTIME{};
      // Only the date is kept. The time of day and the day of the week are returned as 0, whatever
      // was passed in when the date was set.
      time->wYear = static_cast<WORD>(record.itemData[0]);
      time->wMonth = static_cast<WORD>(record.itemData[1]);
      time->wDay = static_cast<WORD>(record.itemData[2]);
      return GDT_VALID;
    }
    default:
      return ComboProcedure(record, message, wParam, lParam);
  }
}

// ---- Tab control ------------------------------------------------------------------------------

std::vector<RECT> TabRects(const UiWindowRecord& record) {
  std::vector<RECT> rects;
  const int height = TabRowHeight(record.hwnd);
  int x = 2;
  for (const auto& tab : record.tabs) {
    // The text width plus 12 pixels of padding, but at least 40. A text 50 wide gives 62, so the
    // first tab spans x from 2 to 64 and the next one starts at 64; a text 10 wide gives 40
    // instead of 22.
    const int width = std::max<int>(MeasureText(record.font, tab.text).cx + 12, 40);
    rects.push_back(RECT{x, 2, x + width, height});
    x += width;
  }
  return rects;
}

// The index of the tab at the point (client coordinates), or -1; a tab
// takes the two pixels above it too (the selected tab is drawn that much higher).
int TabAt(UiWindowRecord& record, POINT at) {
  const auto rects = TabRects(record);
  for (std::size_t i = 0; i < rects.size(); ++i)
    if (at.x >= rects[i].left && at.x < rects[i].right && at.y >= rects[i].top - 2 && at.y < rects[i].bottom)
      return static_cast<int>(i);
  return -1;
}

// Selection as a user would make it: ask the parent with TCN_SELCHANGING, change the index, then
// report TCN_SELCHANGE. The order matters, because the first handler must still see the old
// selection and the second one the new. Returns false, with nothing changed, for an index out of
// range, for the tab already selected and for a refusal.
bool SelectTab(UiWindowRecord& record, int index) {
  if (index < 0 || index >= static_cast<int>(record.tabs.size()) || index == record.curSel) return false;
  if (NotifyParent(record, TCN_SELCHANGING) != 0) return false;  // the parent refused
  record.curSel = index;
  InvalidateRect(record.hwnd, nullptr, TRUE);
  NotifyParent(record, TCN_SELCHANGE);
  return true;
}

LRESULT TabProcedure(UiWindowRecord& record, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case TCM_GETITEMCOUNT:
      return static_cast<LRESULT>(record.tabs.size());
    case TCM_INSERTITEMW: {
      const auto* item = reinterpret_cast<const TCITEMW*>(lParam);
      if (item == nullptr) return -1;
      const std::size_t at = std::min<std::size_t>(wParam, record.tabs.size());
      TabItem tab;
      if ((item->mask & TCIF_TEXT) != 0 && item->pszText != nullptr) tab.text = item->pszText;
      if ((item->mask & TCIF_PARAM) != 0) tab.param = item->lParam;
      record.tabs.insert(record.tabs.begin() + static_cast<std::ptrdiff_t>(at), tab);
      // The first tab inserted becomes the selected one. After that the selection follows its tab:
      // with tab 1 selected, inserting at 0 moves curSel to 2, while inserting at 2 leaves it at
      // 1. The parent is not notified, since the same tab stays selected.
      if (record.curSel < 0) record.curSel = 0;
      else if (static_cast<int>(at) <= record.curSel && record.tabs.size() > 1) ++record.curSel;
      InvalidateRect(record.hwnd, nullptr, TRUE);
      return static_cast<LRESULT>(at);
    }
    case TCM_SETITEMW: {
      const auto* item = reinterpret_cast<const TCITEMW*>(lParam);
      if (item == nullptr || wParam >= record.tabs.size()) return FALSE;
      if ((item->mask & TCIF_TEXT) != 0) record.tabs[wParam].text = item->pszText ? item->pszText : L"";
      if ((item->mask & TCIF_PARAM) != 0) record.tabs[wParam].param = item->lParam;
      InvalidateRect(record.hwnd, nullptr, TRUE);
      return TRUE;
    }
    case TCM_GETITEMW: {
      auto* item = reinterpret_cast<TCITEMW*>(lParam);
      if (item == nullptr || wParam >= record.tabs.size()) return FALSE;
      const TabItem& tab = record.tabs[wParam];
      // Copies into the caller's buffer, cut to fit: cchTextMax = 5 gives at most 4 characters and
      // the null. The size test comes first because cchTextMax - 1 would turn into a huge count
      // for 0.
      if ((item->mask & TCIF_TEXT) != 0 && item->pszText != nullptr && item->cchTextMax > 0) {
        const std::size_t n = std::min<std::size_t>(tab.text.size(), static_cast<std::size_t>(item->cchTextMax - 1));
        std::wmemcpy(item->pszText, tab.text.c_str(), n);
        item->pszText[n] = L'\0';
      }
      if ((item->mask & TCIF_PARAM) != 0) item->lParam = tab.param;
      return TRUE;
    }
    case TCM_DELETEITEM:
      if (wParam >= record.tabs.size()) return FALSE;
      record.tabs.erase(record.tabs.begin() + static_cast<std::ptrdiff_t>(wParam));
      // Removing the selected tab selects the first one left, or none when the control is empty.
      // Removing an earlier tab shifts the index down so the same tab stays selected: curSel 2
      // becomes 1 when tab 0 goes.
      if (record.curSel == static_cast<int>(wParam)) record.curSel = record.tabs.empty() ? -1 : 0;
      else if (record.curSel > static_cast<int>(wParam)) --record.curSel;
      InvalidateRect(record.hwnd, nullptr, TRUE);
      return TRUE;
    case TCM_DELETEALLITEMS:
      record.tabs.clear();
      record.curSel = -1;
      return TRUE;
    case TCM_GETCURSEL:
    case TCM_GETCURFOCUS:
      return record.curSel;
    case TCM_SETCURSEL:
    case TCM_SETCURFOCUS: {
      if (wParam >= record.tabs.size()) return -1;
      // A selection made by code sends no TCN_SELCHANGING or TCN_SELCHANGE, unlike SelectTab, so
      // the caller has to switch the pages itself. The previous index is returned, which is -1 if
      // nothing was selected.
      const int previous = record.curSel;
      record.curSel = static_cast<int>(wParam);
      InvalidateRect(record.hwnd, nullptr, TRUE);
      return previous;
    }
    case TCM_GETITEMRECT: {
      auto rects = TabRects(record);
      if (wParam >= rects.size() || lParam == 0) return FALSE;
      *reinterpret_cast<RECT*>(lParam) = rects[wParam];
      return TRUE;
    }
    case TCM_ADJUSTRECT: {
      auto* rect = reinterpret_cast<RECT*>(lParam);
      if (rect == nullptr) return 0;
      // The two directions must stay exact opposites. With a row height of 24, the window
      // rectangle 0,0,200,100 gives the display area 4,26,196,96, and the other branch turns that
      // back into the first. Without tabs there is no row, and only the margins remain.
      const int row = record.tabs.empty() ? 0 : TabRowHeight(record.hwnd);
      if (wParam == FALSE) {  // window rectangle -> display area
        rect->left += 4;
        rect->top += row + 2;
        rect->right -= 4;
        rect->bottom -= 4;
      } else {
        rect->left -= 4;
        rect->top -= row + 2;
        rect->right += 4;
        rect->bottom += 4;
      }
      return 0;
    }
    case TCM_HITTEST: {
      auto* info = reinterpret_cast<TCHITTESTINFO*>(lParam);
      if (info == nullptr) return -1;
      const int index = TabAt(record, info->pt);
      info->flags = index < 0 ? TCHT_NOWHERE : TCHT_ONITEMLABEL;
      return index;
    }
    case WM_LBUTTONDOWN: {
      // The coordinates are signed 16-bit values. Without the cast to short, a position left of or
      // above the window, such as -5, would arrive as 65531.
      const POINT at{static_cast<short>(lParam & 0xFFFF), static_cast<short>((lParam >> 16) & 0xFFFF)};
      if (const int index = TabAt(record, at); index >= 0) SelectTab(record, index);
      return 0;
    }
    case WM_PAINT:
      return PaintWith(record, [&](CDC& dc, RECT client) {
        const auto rects = TabRects(record);
        const int row = record.tabs.empty() ? 0 : TabRowHeight(record.hwnd);
        RECT body{client.left, client.top + row, client.right, client.bottom};
        // The body goes first so that the tabs are painted over its edge. With a row height of 24
        // the selected tab covers rows 0 to 24 and overlaps the body's top border by one row,
        // while the others cover rows 2 to 23.
        DrawBox(dc, body, RGB(255, 255, 255), RGB(217, 217, 217));
        const bool ownerDraw = (record.style & TCS_OWNERDRAWFIXED) != 0;
        for (std::size_t i = 0; i < rects.size(); ++i) {
          const bool selected = static_cast<int>(i) == record.curSel;
          RECT tab = rects[i];
          if (selected) {
            tab.top -= 2;
            tab.bottom += 1;
          }
          if (ownerDraw && record.parent != nullptr) {
            DRAWITEMSTRUCT item;
            item.CtlType = ODT_TAB;
            item.CtlID = static_cast<UINT>(GetDlgCtrlID(record.hwnd));
            item.itemID = static_cast<UINT>(i);
            item.itemAction = ODA_DRAWENTIRE;
            item.itemState = (selected ? ODS_SELECTED : 0) | (Enabled(record) ? 0 : ODS_DISABLED);
            item.hwndItem = record.hwnd;
            item.hDC = dc.GetSafeHdc();
            item.rcItem = tab;
            // The parent gets the value stored with TCIF_PARAM and can find its own data for the
            // tab through it. The box is drawn before the message is sent, so the parent's drawing
            // goes on top of the background.
            item.itemData = static_cast<ULONG_PTR>(record.tabs[i].param);
            DrawBox(dc, tab, selected ? RGB(255, 255, 255) : RGB(240, 240, 240), RGB(217, 217, 217));
            SendMessageW(record.parent, WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
            continue;
          }
          DrawBox(dc, tab, selected ? RGB(255, 255, 255) : RGB(240, 240, 240), RGB(217, 217, 217));
          dc.SetTextColor(Enabled(record) ? GetSysColor(COLOR_BTNTEXT) : GetSysColor(COLOR_GRAYTEXT));
          dc.DrawText(record.tabs[i].text, &tab, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        }
      });
    default:
      return DefaultProcedure(record, message, wParam, lParam);
  }
}

// ---- Scroll bar -------------------------------------------------------------------------------

LRESULT ScrollBarProcedure(UiWindowRecord& record, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case SBM_SETSCROLLINFO:
      // Position, range and page are kept by the general scroll functions under SB_CTL, the same
      // slot that WM_PAINT reads. wParam is the redraw flag.
      return SetScrollInfo(record.hwnd, SB_CTL, reinterpret_cast<const SCROLLINFO*>(lParam), static_cast<BOOL>(wParam));
    case SBM_GETSCROLLINFO:
      return GetScrollInfo(record.hwnd, SB_CTL, reinterpret_cast<SCROLLINFO*>(lParam));
    case WM_PAINT:
      return PaintWith(record, [&](CDC& dc, RECT client) {
        dc.FillSolidRect(&client, RGB(240, 240, 240));
        const SCROLLINFO& s = record.scroll[SB_CTL];
        const bool vertical = (record.style & SBS_VERT) != 0;
        const int length = vertical ? client.Height() : client.Width();
        // Computed in 64 bits, since nMax - nMin can exceed an int when the limits are far apart.
        // Both ends count: 0 to 99 is a range of 100.
        const long long range = static_cast<long long>(s.nMax) - s.nMin + 1;
        if (range <= 0 || length <= 0) return;
        // The thumb takes the page's share of the length, or an eighth if no page is set, but at
        // least 8 pixels. With length 200, range 100 and page 10 it is 20 long; the travel is 100
        // - 10 = 90, so position 45 puts its start at (200 - 20) * 45 / 90 = 90. Limiting the
        // travel to at least 1 avoids a division by zero when the page covers the whole range.
        const int thumb = std::max<int>(8, s.nPage > 0 ? static_cast<int>(length * static_cast<long long>(s.nPage) / range) : length / 8);
        const long long travel = std::max<long long>(1, range - std::max<long long>(s.nPage, 1));
        const int start = static_cast<int>((length - thumb) * static_cast<long long>(s.nPos - s.nMin) / travel);
        RECT box = vertical ? RECT{client.left + 2, start, client.right - 2, start + thumb}
                            : RECT{start, client.top + 2, start + thumb, client.bottom - 2};
        dc.FillSolidRect(&box, RGB(192, 192, 192));
      });
    default:
      return DefaultProcedure(record, message, wParam, lParam);
  }
}

}  // namespace

// Height of the tab row: the text height plus 8, so 24 for a 16-pixel font. Tab rectangles, the
// display area and painting all take it from here. A window without a record is measured with a
// null font.
int TabRowHeight(HWND tab) {
  auto* record = RecordOf(tab);
  return MeasureText(record ? record->font : nullptr, L"Ag").cy + 8;
}

// Acts as a user's click. Returns false when the window is unknown, disabled or hidden; for a tab
// control it also returns false if the selection did not change. For other classes true means only
// that BM_CLICK was sent, not that the control did anything with it. `tabIndex` matters only for
// tab controls.
bool ClickControl(HWND control, int tabIndex) {
  auto* record = RecordOf(control);
  if (record == nullptr || !IsWindowEnabled(control) || !IsWindowVisible(control)) return false;
  if (record->className == kTabControlClass) {
    // The user clicks the tab: the cursor is over it as the selection changes.
    const auto rects = TabRects(*record);
    // The check protects the indexing here; SelectTab rejects a bad index by itself afterwards.
    // For a tab at 2,2,42,24 the cursor goes to client point 22,13, converted to screen
    // coordinates for SetCursorPos.
    if (tabIndex >= 0 && tabIndex < static_cast<int>(rects.size())) {
      POINT centre{(rects[tabIndex].left + rects[tabIndex].right) / 2, (rects[tabIndex].top + rects[tabIndex].bottom) / 2};
      ::ClientToScreen(control, &centre);
      ::SetCursorPos(centre.x, centre.y);
    }
    return SelectTab(*record, tabIndex);
  }
  SendMessageW(control, BM_CLICK, 0, 0);
  return true;
}

// Maps a standard class name in any letter case to the spelling of its constant, and returns other
// names unchanged. ProcedureOfClass and the className tests in this code compare exactly, so they
// depend on names having this spelling.
std::wstring CanonicalClassName(const std::wstring& className) {
  static const wchar_t* const kStandard[] = {kButtonClass,    kStaticClass,     kEditClass,       kComboBoxClass,
                                             kListBoxClass,   kTreeViewClass,   kDatePickerClass, kTabControlClass,
                                             kScrollBarClass, kDialogClass,     kControlHostClass};
  for (const wchar_t* name : kStandard) {
    // The lengths must be compared first: std::equal reads as many characters from `name` as
    // className has, which would run past the end of a shorter constant.
    if (className.size() == std::wcslen(name) &&
        std::equal(className.begin(), className.end(), name,
                   [](wchar_t a, wchar_t b) { return std::towlower(a) == std::towlower(b); }))
      return name;
  }
  return className;
}

// Plays a whole thumb drag to `pos`: tracking, release, end of scrolling. A scroll bar control
// (SB_CTL) reports to its parent with its own handle in lParam; a window's built-in bar reports to
// the window itself with lParam 0.
void DragScrollThumb(HWND hwnd, int bar, int pos) {
  auto* record = RecordOf(hwnd);
  if (record == nullptr || bar < SB_HORZ || bar > SB_CTL) return;
  const bool vertical = bar == SB_VERT || (bar == SB_CTL && (record->style & SBS_VERT) != 0);
  const UINT message = vertical ? WM_VSCROLL : WM_HSCROLL;
  HWND target = bar == SB_CTL ? record->parent : hwnd;
  const LPARAM control = bar == SB_CTL ? reinterpret_cast<LPARAM>(hwnd) : 0;
  // The messages carry only the low 16 bits of the position, so 70000 would arrive as 4464. The
  // full value is stored first, where it can be read while the messages are being handled.
  record->scroll[bar].nTrackPos = pos;
  SendMessageW(target, message, MAKEWPARAM(SB_THUMBTRACK, static_cast<WORD>(pos)), control);
  SendMessageW(target, message, MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(pos)), control);
  // Looked up again because a handler may have destroyed the window during the two messages, which
  // would leave `record` dangling. The track position then returns to the position the handler
  // settled on.
  if (auto* again = RecordOf(hwnd)) again->scroll[bar].nTrackPos = again->scroll[bar].nPos;
  SendMessageW(target, message, MAKEWPARAM(SB_ENDSCROLL, 0), control);
}

LRESULT TurnMouseWheel(HWND hwnd, int delta) {
  POINT at;
  ClientToScreen(hwnd, &at);
  // The wheel message carries screen coordinates, unlike the button messages, which use client
  // ones. The low word of wParam, the key state, is 0. The cast through short keeps the sign of a
  // downward turn: -120 travels as 0xFF88.
  return SendMessageW(hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(static_cast<short>(delta))),
                      MAKELPARAM(static_cast<WORD>(at.x), static_cast<WORD>(at.y)));
}

// Chooses the procedure by exact, case-sensitive comparison, so the name should have gone through
// CanonicalClassName. Names without a branch, the dialog class among them, get DefaultProcedure,
// so the result is never null.
ClassProcedure ProcedureOfClass(const std::wstring& className) {
  auto is = [&](const wchar_t* name) { return className == name; };
  if (is(kButtonClass)) return ButtonProcedure;
  if (is(kStaticClass)) return StaticProcedure;
  if (is(kEditClass)) return EditProcedure;
  if (is(kComboBoxClass)) return ComboProcedure;
  if (is(kListBoxClass)) return ListProcedure;
  if (is(kTreeViewClass)) return TreeProcedure;
  if (is(kDatePickerClass)) return DatePickerProcedure;
  if (is(kTabControlClass)) return TabProcedure;
  if (is(kScrollBarClass)) return ScrollBarProcedure;
  if (is(kControlHostClass)) return HostedControlProcedure;
  return DefaultProcedure;
}

}  // namespace platform::ui
