// The classes of the display and launch controls by class name, with the
// creation function the library's class table serves them with.
#pragma once

#include <span>

#include "controls/entry/EntryControlClasses.h"

namespace controls {

std::span<const EntryControlCreator> DisplayControlCreators();

}  // namespace controls
