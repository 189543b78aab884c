/*
 * Pairs the class name of each entry control, and of the status control, with the function that
 * creates it, in one fixed table.
 */
#include "controls/entry/EntryControlClasses.h"

#include "controls/entry/CheckBox.h"
#include "controls/entry/DTMDataComboBox.h"
#include "controls/entry/DTMDataComboBox2.h"
#include "controls/entry/DTMListControl.h"
#include "controls/entry/DateTimeControl.h"
#include "controls/entry/TextBox.h"

namespace controls {

std::span<const EntryControlCreator> EntryControlCreators() {
  // Static, because the returned span only points at the array and must stay valid after the call.
  // A further control needs a row here and its header above, since the creation template is
  // instantiated with the class.
  static const EntryControlCreator creators[] = {
      {L"DTMDataTextBox", &DtmControls::CreateUserControl<DTMDataTextBox>},
      {L"DTMDataMultiLnTextBox", &DtmControls::CreateUserControl<DTMDataMultiLnTextBox>},
      {L"DTMDataCheckBox", &DtmControls::CreateUserControl<DTMDataCheckBox>},
      {L"DTMDateTimeControl", &DtmControls::CreateUserControl<DTMDateTimeControl>},
      {L"DTMStatusControl", &DtmControls::CreateUserControl<DTMStatusControl>},
      // The list-based controls.
      {L"DTMDataComboBox", &DtmControls::CreateUserControl<DTMDataComboBox>},
      {L"DTMDataComboBox2", &DtmControls::CreateUserControl<DTMDataComboBox2>},
      {L"DTMListControl", &DtmControls::CreateUserControl<DTMListControl>},
  };
  return creators;
}

}  // namespace controls
