// DTMDataComboBox: an enumerated item as a drop-down list of its localised
// entry texts; the entry whose code equals the value is selected, a pick of
// another code than the device's marks the value hot, and every pick is
// reported to the page's container.
//
// Home thread: the user-interface thread of the page.
#pragma once

#include "controls/entry/EnumListControl.h"

namespace controls {

class DTMDataComboBox : public EnumListControl<DTMDataComboBox, DropDownField> {
 public:
  // The event interface __DTMDataComboBox (declares no events).
  static constexpr IID kEventsIID{0x3d7b2c91, 0x55e0, 0x4f0a, {0x8c, 0x6e, 0x12, 0xa4, 0x9b, 0x70, 0xd3, 0x5e}};

  DTMDataComboBox();

  bool LockedValue() const override { return ListPart() != nullptr && ListPart()->Locked(); }
  void PutLocked(bool locked) override {
    if (ListPart() != nullptr) ListPart()->SetLocked(locked);
  }

  static const DtmControls::MemberTable<DTMDataComboBox>& Table();

 protected:
  ~DTMDataComboBox() override = default;
};

}  // namespace controls
