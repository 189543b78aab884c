/*
 * Holds one static table that pairs two control class names with the functions that create them,
 * so the returned span stays valid until the program ends.
 */
#include "controls/display/LaunchControlClasses.h"

#include "controls/display/LaunchLabel.h"
#include "controls/display/PictureFnButton.h"

namespace controls {

std::span<const EntryControlCreator> LaunchControlCreators() {
  static const EntryControlCreator creators[] = {
      {L"DTMDataPictureFnButton", &DtmControls::CreateUserControl<DTMDataPictureFnButton>},
      {L"DTMDataLaunchLabel", &DtmControls::CreateUserControl<DTMDataLaunchLabel>},
  };
  return creators;
}

}  // namespace controls
