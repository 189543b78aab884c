#include "controls/display/DisplayControlClasses.h"

#include "controls/display/DataLabel.h"

namespace controls {

std::span<const EntryControlCreator> DisplayControlCreators() {
  static const EntryControlCreator creators[] = {
      {L"DTMDataLabel", &DtmControls::CreateUserControl<DTMDataLabel>},
  };
  return creators;
}

}  // namespace controls
