// The COM server entry points of libDTMControlsVarnP.so.
#include "controls/library/ControlClasses.h"

extern "C" HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
  // Serving, registering and unregistering are all given the same table, which
  // ControlLibraryClasses builds once at its first call, so the three work from one list of
  // classes.
  return DtmControls::GetControlClassObject(DtmControls::ControlLibraryClasses(), clsid, riid, object);
}

extern "C" HRESULT DllCanUnloadNow() { return S_FALSE; }  // server libraries stay loaded

extern "C" HRESULT DllRegisterServer() {
  return DtmControls::RegisterControlClasses(DtmControls::ControlLibraryClasses(), DtmControls::kControlLibraryName,
                                             reinterpret_cast<const void*>(&DllGetClassObject));
}

extern "C" HRESULT DllUnregisterServer() {
  // The name must match the one DllRegisterServer passes, because it prefixes the ProgIDs.
  return DtmControls::UnregisterControlClasses(DtmControls::ControlLibraryClasses(), DtmControls::kControlLibraryName);
}
