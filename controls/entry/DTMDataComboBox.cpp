/*
 * Gives EnumListControl the identity and element kind of the combo box; the base carries the
 * behaviour, and one member table serves all instances.
 */
#include "controls/entry/DTMDataComboBox.h"

#include "controls/library/ControlClasses.h"

namespace controls {

DTMDataComboBox::DTMDataComboBox()
    : EnumListControl(DtmControls::CLSID_DTMDataComboBox, kEventsIID, L"DTMDataComboBox", L"DtmDataCombo",
                      EnumListKind::Combo, L"Combo1") {}

const DtmControls::MemberTable<DTMDataComboBox>& DTMDataComboBox::Table() {
  static const DtmControls::MemberTable<DTMDataComboBox> table = EnumListMembers<DTMDataComboBox>();
  return table;
}

}  // namespace controls
