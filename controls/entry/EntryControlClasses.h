// The classes of the data-entry controls and the status icon control under
// their registered class names ("DTMControlsVarnP." + class name) and class
// identifiers, for the library's class registry and for hosts that create
// controls by name at run time.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "controls/common/DataControlBase.h"

namespace controls {

struct EntryControlClass {
  const wchar_t* progId;
  GUID clsid;
  // A new object of the class (its windows not made yet), as IUnknown.
  std::function<com::ComPtr<IUnknown>()> create;
};

const std::vector<EntryControlClass>& EntryControlClasses();

// The class of a registered class name or of its class name alone (letter
// case ignored); null when there is none.
const EntryControlClass* FindEntryControlClass(std::wstring_view name);
const EntryControlClass* FindEntryControlClass(REFCLSID clsid);

// The data-control logic behind a data control object of this library
// (null for any other object).
DataControlCore* DataControlCoreOf(IUnknown* object);

}  // namespace controls
