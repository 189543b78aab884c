// The COM server side of a library of user controls: its class table, the
// class objects DllGetClassObject hands out, and the registration of the
// classes under "<Library>.<Class>" with their fixed class identifiers.
#pragma once

#include <span>
#include <string>

#include "platform/com/classreg.h"

namespace DtmControls {

// One class of a control library. `create` is null for a class the library
// names but does not build (yet): it is neither registered nor served.
struct ControlClassInfo {
  const wchar_t* name;  // the class name ("DTMDataTextBox")
  CLSID clsid;
  HRESULT (*create)(REFIID riid, void** object);
};

// The class object of `clsid` from the table (CLASS_E_CLASSNOTAVAILABLE for
// a class the table does not build).
HRESULT GetControlClassObject(std::span<const ControlClassInfo> classes, REFCLSID clsid, REFIID riid, void** object);
// Registers (unregisters) every class of the table that is built, with the
// ProgID "<library>.<name>", served by the library file holding `anyAddress`.
// Stops at the first failure and returns it.
HRESULT RegisterControlClasses(std::span<const ControlClassInfo> classes, const std::wstring& library,
                               const void* anyAddress);
HRESULT UnregisterControlClasses(std::span<const ControlClassInfo> classes, const std::wstring& library);

}  // namespace DtmControls
