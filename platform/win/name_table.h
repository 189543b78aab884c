// The process's table of named events and mutexes, seen from outside.
#pragma once

#include <cstddef>

namespace platform::win {

// Names of events and mutexes the process holds in its name table: a name
// stays while a handle of its object is open.
std::size_t NamedObjectCount();

}  // namespace platform::win
