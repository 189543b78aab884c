/*
 * Paints the items of owner-drawn combo boxes, choosing the background by the index registered for
 * the window, not by the selection flag in the item state. RegisterSelectedItem keeps one entry
 * per window, and PaintItem looks the index up anew for each item it draws. Attach routes a
 * field's item painting here, with the text taken from the field's own list; the painter keeps
 * pointers to both objects, so both must outlive it.
 */
#include "controls/common/ListPainting.h"

#include <limits>

namespace controls {

ComboListPainting& ComboListPainting::ForThread() {
  static thread_local ComboListPainting state;
  return state;
}

short ComboListPainting::FindWindowEntry(HWND window) const {
  for (std::size_t i = 0; i < registry_.size(); ++i) {
    if (registry_[i].window == window) return static_cast<short>(i);
  }
  return -1;
}

short ComboListPainting::GetSelectedItem(HWND window) const {
  const short position = FindWindowEntry(window);
  return position < 0 ? short{-1} : registry_[static_cast<std::size_t>(position)].index;
}

void ComboListPainting::RegisterSelectedItem(HWND window, short index) {
  const short position = FindWindowEntry(window);
  if (position >= 0) {
    registry_[static_cast<std::size_t>(position)].index = index;
    return;
  }
  // Positions are 16-bit: a full registry takes no further window.
  if (registry_.size() > static_cast<std::size_t>(std::numeric_limits<short>::max())) return;
  // The last window accepted arrives at size 32767 and gets position 32767, so the cast to short
  // in FindWindowEntry cannot overflow.
  registry_.push_back(Entry{window, index});
}

bool ComboListPainting::PaintItem(HWND combo, DRAWITEMSTRUCT& item, const std::wstring& itemText) {
  if (item.CtlType != kOwnerDrawComboBox) return false;
  currentIndex_ = GetSelectedItem(combo);
  std::wstring text = itemText.substr(0, std::min(itemText.size(), kListItemTextLimit));
  if (const auto nul = text.find(L'\0'); nul != std::wstring::npos) text.resize(nul);
  // The sign test comes first because -1 cast to UINT is 4294967295, the itemID Windows sends for
  // an empty combo box.
  const bool current = currentIndex_ >= 0 && item.itemID == static_cast<UINT>(currentIndex_);
  const COLORREF colour = current ? kListItemCurrentColor : kListItemOtherColor;
  CDC* dc = CDC::FromHandle(item.hDC);
  if (dc == nullptr) return true;
  {
    CBrush brush(colour);
    dc->FillRect(&item.rcItem, &brush);
    dc->SetBkColor(colour);
    dc->TextOut(1, item.rcItem.top + 1, text);
    if ((item.itemState & ODS_FOCUS) != 0) {
      // The focus mark: a dotted rectangle on the item's edge.
      const int saved = dc->SaveDC();
      CPen dotted(PS_DOT, 1, dc->GetTextColor());
      dc->SelectObject(&dotted);
      dc->SelectNullBrush();
      dc->Rectangle(&item.rcItem);
      // Restoring here takes the dotted pen out of the device context before its destructor runs.
      dc->RestoreDC(saved);
    }
  }
  return true;
}

void ComboListPainting::Attach(DropDownField& combo) {
  DropDownField* field = &combo;
  combo.SetItemPainter([this, field](DRAWITEMSTRUCT& item) {
    return PaintItem(field->m_hWnd, item, field->List(static_cast<int>(item.itemID)));
  });
}

void ComboListPainting::Detach(DropDownField& combo) { combo.SetItemPainter(nullptr); }

}  // namespace controls
