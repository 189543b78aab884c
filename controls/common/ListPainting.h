// The item painting of the list-based data controls' drop-down lists: the
// item that holds the control's current value is painted on white, every
// other item on yellow. The controls register, per list window, the index
// of the item that holds their value; the painting reads that registry.
//
// The painting is attached to a drop-down as its owner-draw callback (the
// drop-down hands each item's draw record to it); each control attaches it
// to its own drop-down and takes it off again, so no control's termination
// touches another control's list.
//
// The state exists once per user-interface thread and is shared by the
// controls of that thread; nothing is locked.
#pragma once

#include <string>
#include <vector>

#include "controls/common/ConstituentKinds.h"

namespace controls {

// The background of the item that holds the current value, and of the others.
inline constexpr COLORREF kListItemCurrentColor = 0x00FFFFFF;
inline constexpr COLORREF kListItemOtherColor = 0x0000FFFF;
// Item texts are read up to this many characters.
inline constexpr std::size_t kListItemTextLimit = 255;

class ComboListPainting {
 public:
  // The state of the calling thread.
  static ComboListPainting& ForThread();

  // Records `index` as the item holding the value of the list `window`:
  // replaces the entry of that window, or appends one. Never fails; when the
  // registry is full the append is left out.
  void RegisterSelectedItem(HWND window, short index);
  // Position of the window's entry, -1 when it has none.
  short FindWindowEntry(HWND window) const;
  // The registered index of the window, -1 when it has none.
  short GetSelectedItem(HWND window) const;
  // The registered index of the list whose item was painted last.
  short CurrentIndex() const { return currentIndex_; }

  // Paints one item of the combo `combo` (whose items' texts `itemText`
  // gives) by the colour rule. Items of any other kind than a combo's
  // (record's control type) are left to the default painting: false.
  bool PaintItem(HWND combo, DRAWITEMSTRUCT& item, const std::wstring& itemText);

  // Attaches the painting to the drop-down as its owner-draw callback;
  // Detach takes it off that drop-down only.
  void Attach(DropDownField& combo);
  static void Detach(DropDownField& combo);

 private:
  struct Entry {
    HWND window;
    short index;
  };
  std::vector<Entry> registry_;
  short currentIndex_ = 0;
};

}  // namespace controls
