// The classes of the data-entry controls and of the status icon control by
// class name, with the creation function the library's class table serves
// them with (registered as "DTMControlsVarnP." + class name).
#pragma once

#include <span>

#include "platform/com/hresult.h"
#include "platform/com/guid.h"

namespace controls {

struct EntryControlCreator {
  const wchar_t* name;  // the class name ("DTMDataTextBox")
  HRESULT (*create)(REFIID riid, void** object);
};

std::span<const EntryControlCreator> EntryControlCreators();

}  // namespace controls
