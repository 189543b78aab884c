// The classes of the picture function button and the launch label by class
// name, with the creation function the library's class table serves them with.
#pragma once

#include <span>

#include "controls/entry/EntryControlClasses.h"

namespace controls {

std::span<const EntryControlCreator> LaunchControlCreators();

}  // namespace controls
