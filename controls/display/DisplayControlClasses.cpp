/*
 * Lists the display and launch controls as pairs of class name and creation function, each
 * function being the CreateUserControl template instantiated for that control's class.
 */
#include "controls/display/DisplayControlClasses.h"

#include "controls/display/DataLabel.h"
#include "controls/display/DtmNavigation.h"
#include "controls/display/LaunchButton.h"
#include "controls/display/PictureButton.h"
#include "controls/display/StaticLabel.h"

namespace controls {

std::span<const EntryControlCreator> DisplayControlCreators() {
  // The array is static because the returned span only points into it and must stay valid after
  // the call.
  static const EntryControlCreator creators[] = {
      {L"DTMDataLabel", &DtmControls::CreateUserControl<DTMDataLabel>},
      {L"DTMLaunchButton", &DtmControls::CreateUserControl<DTMLaunchButton>},
      {L"DTMFunctionButton", &DtmControls::CreateUserControl<DTMFunctionButton>},
      {L"DTMDataPictureButton", &DtmControls::CreateUserControl<DTMDataPictureButton>},
      {L"DtmStaticLabel", &DtmControls::CreateUserControl<DtmStaticLabel>},
      {L"DtmNavigation", &DtmControls::CreateUserControl<DtmNavigation>},
  };
  return creators;
}

}  // namespace controls
