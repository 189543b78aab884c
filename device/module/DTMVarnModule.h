// The library-level objects of DTMVarn: the module object (AppID, type
// library, lock count, the class table) and the application object, both
// made when the library is loaded, and the registration the entry points run.
#pragma once

#include <span>

#include "platform/com/classreg.h"
#include "platform/com/guid.h"
#include "platform/win/types.h"

namespace dtmvarn {

// One COM class the library serves, in the order the entry points walk them.
struct ObjectMapEntry {
  const CLSID* clsid;
  HRESULT (*getClassObject)(REFCLSID clsid, REFIID riid, void** object);
  HRESULT (*updateRegistry)(BOOL registerClass);
};

class CDTMVarnModule {
 public:
  const GUID& AppId() const;
  // The type library identifier; set by the application object's InitInstance.
  const GUID& TypeLibId() const { return typeLibId_; }
  void SetTypeLibId(const GUID& libId) { typeLibId_ = libId; }

  // Live objects and class factories of the library, and server locks.
  LONG GetLockCount() const;

  // The library's classes: DtmBO and the user-interface containers.
  std::span<const ObjectMapEntry> ObjectMap() const;

  HRESULT GetClassObject(REFCLSID clsid, REFIID riid, void** object) const;
  // The AppID keys (HKCR\AppID\{appid} = "DTMVarn", HKCR\AppID\DTMVarn.DLL).
  HRESULT UpdateRegistryAppId(BOOL registerAppId) const;
  // Each class's registration in object-map order; the first failure ends it.
  HRESULT RegisterServer() const;
  HRESULT UnregisterServer() const;
  // The type library keys (HKCR\TypeLib\{libid}\1.0 = "DTMVarn").
  HRESULT RegisterTypeLib() const;
  HRESULT UnRegisterTypeLib() const;

 private:
  GUID typeLibId_ = GUID_NULL;
};

class CDTMVarnApp {
 public:
  // Runs when the library is loaded: gives the module its type library identifier.
  BOOL InitInstance();
};

// The library's one module object and one application object.
CDTMVarnModule& Module();
CDTMVarnApp& App();

}  // namespace dtmvarn
