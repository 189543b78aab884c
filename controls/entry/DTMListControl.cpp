/*
 * Selects the list kind of EnumListControl for this class and holds its member table, which is
 * built at the first Table call and shared afterwards.
 */
#include "controls/entry/DTMListControl.h"

#include "controls/library/ControlClasses.h"

namespace controls {

DTMListControl::DTMListControl()
    : EnumListControl(DtmControls::CLSID_DTMListControl, kEventsIID, L"DTMDataComboBox", L"ListControl",
                      EnumListKind::List, L"List1") {}

const DtmControls::MemberTable<DTMListControl>& DTMListControl::Table() {
  static const DtmControls::MemberTable<DTMListControl> table = EnumListMembers<DTMListControl>();
  return table;
}

}  // namespace controls
