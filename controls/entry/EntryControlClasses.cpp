#include "controls/entry/EntryControlClasses.h"

#include "controls/entry/CheckBox.h"
#include "controls/entry/DateTimeControl.h"
#include "controls/entry/TextBox.h"

namespace controls {

std::span<const EntryControlCreator> EntryControlCreators() {
  static const EntryControlCreator creators[] = {
      {L"DTMDataTextBox", &DtmControls::CreateUserControl<DTMDataTextBox>},
      {L"DTMDataMultiLnTextBox", &DtmControls::CreateUserControl<DTMDataMultiLnTextBox>},
      {L"DTMDataCheckBox", &DtmControls::CreateUserControl<DTMDataCheckBox>},
      {L"DTMDateTimeControl", &DtmControls::CreateUserControl<DTMDateTimeControl>},
      {L"DTMStatusControl", &DtmControls::CreateUserControl<DTMStatusControl>},
  };
  return creators;
}

}  // namespace controls
