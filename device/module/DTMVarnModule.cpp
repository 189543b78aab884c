/*
 * Serves the library's COM entry points from one constant class table, which class object
 * requests, registration and unregistration all search or walk. While the library's static objects
 * are initialised, the application object stores the type library identifier in the module; the
 * type library keys are built from that stored value later. Registering handles the AppID keys
 * first, then the classes, then the type library, and unregistering keeps the same order. The
 * module stores no lock count of its own: the unload check asks the framework for it.
 */
#include "device/module/DTMVarnModule.h"

#include "CoreLib/DtmLib/DtmImpl.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/ModuleContext.h"
#include "CoreLib/DtmLib/Gui/DtmGuiImpl.h"
#include "device/containers/CDtmGuiContainer.h"
#include "device/dtm/CDtmBO.h"
#include "device/module/DTMVarnIds.h"
#include "platform/win/registry.h"

namespace dtmvarn {
namespace {

namespace reg = platform::registry;

// A class must have an entry here to be both creatable and registered. Registration and
// unregistration both run from top to bottom and stop at the first failure, so the order decides
// which classes are left untouched when one fails.
constexpr ObjectMapEntry kObjectMap[] = {
    {&CLSID_DtmBO, &DtmLib::GetDtmClassObject<CDtmBO>, &CDtmBO::UpdateRegistry},
    // The user-interface containers.
    {&CLSID_DtmGuiContainer, &DtmLib::GetContainerClassObject<CDtmGuiContainer>, &CDtmGuiContainer::UpdateRegistry},
    {&CLSID_DtmMethod, &DtmLib::GetContainerClassObject<CDtmMethod>, &CDtmMethod::UpdateRegistry},
};

// The AppID key named after the module file. Its "AppID" value holds the GUID, which leads to the
// other key, the one named by the GUID itself.
constexpr wchar_t kAppIdModuleKey[] = L"AppID\\DTMVarn.DLL";

std::wstring TypeLibKey(const GUID& libId) { return L"TypeLib\\" + com::FormatGuid(libId); }

// Made when the library is loaded, in this order; the application object
// then initialises itself, as it does when the library is attached.
CDTMVarnModule g_module;
CDTMVarnApp g_app;
// Objects in one source file are initialised in the order of their definitions, so g_module is
// already constructed when InitInstance stores the identifier in it. Keep g_module above this
// line, or its own GUID_NULL initialiser could run afterwards and replace the identifier.
[[maybe_unused]] const bool g_appInitialized = g_app.InitInstance();

}  // namespace

CDTMVarnModule& Module() { return g_module; }
CDTMVarnApp& App() { return g_app; }

BOOL CDTMVarnApp::InitInstance() {
  g_module.SetTypeLibId(LIBID_DTMVarn);
  return TRUE;
}

const GUID& CDTMVarnModule::AppId() const { return APPID_DTMVarn; }

LONG CDTMVarnModule::GetLockCount() const { return DtmLib::dtmimpl::ModuleLockCount(); }

std::span<const ObjectMapEntry> CDTMVarnModule::ObjectMap() const { return kObjectMap; }

// Looks the class up by a linear search and leaves the creation to the entry's own function. The
// out pointer is cleared before the search, so a caller asking for an unknown class gets null
// together with CLASS_E_CLASSNOTAVAILABLE.
HRESULT CDTMVarnModule::GetClassObject(REFCLSID clsid, REFIID riid, void** object) const {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  for (const ObjectMapEntry& entry : ObjectMap()) {
    // The table holds pointers to the identifiers; the comparison is by GUID value, not by
    // address.
    if (*entry.clsid == clsid) return entry.getClassObject(clsid, riid, object);
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT CDTMVarnModule::UpdateRegistryAppId(BOOL registerAppId) const {
  const std::wstring appIdKey = L"AppID\\" + com::FormatGuid(AppId());
  if (!registerAppId) {
    // Both deletions are attempted even if the first one fails. A key that is already gone counts
    // as deleted, so unregistering a second time still gives S_OK.
    const LSTATUS first = reg::DeleteTree(HKEY_CLASSES_ROOT, appIdKey);
    const LSTATUS second = reg::DeleteTree(HKEY_CLASSES_ROOT, kAppIdModuleKey);
    const bool ok = (first == ERROR_SUCCESS || first == ERROR_FILE_NOT_FOUND) &&
                    (second == ERROR_SUCCESS || second == ERROR_FILE_NOT_FOUND);
    return ok ? S_OK : REGDB_E_WRITEREGDB;
  }
  // The second key is written only if the first write succeeded, and a key already written is not
  // taken back.
  const bool ok = reg::SetString(HKEY_CLASSES_ROOT, appIdKey, L"", kLibraryName) == ERROR_SUCCESS &&
                  reg::SetString(HKEY_CLASSES_ROOT, kAppIdModuleKey, L"AppID", com::FormatGuid(AppId())) ==
                      ERROR_SUCCESS;
  return ok ? S_OK : REGDB_E_WRITEREGDB;
}

// Nothing is rolled back on failure. If the second entry fails, DtmBO stays registered, the third
// entry is not tried and the type library keys are not written.
HRESULT CDTMVarnModule::RegisterServer() const {
  for (const ObjectMapEntry& entry : ObjectMap()) {
    const HRESULT hr = entry.updateRegistry(TRUE);
    if (FAILED(hr)) return hr;
  }
  return RegisterTypeLib();
}

HRESULT CDTMVarnModule::UnregisterServer() const {
  for (const ObjectMapEntry& entry : ObjectMap()) {
    const HRESULT hr = entry.updateRegistry(FALSE);
    if (FAILED(hr)) return hr;
  }
  // Reached only when each class was unregistered; after a failure the type library keys stay in
  // place.
  return UnRegisterTypeLib();
}

HRESULT CDTMVarnModule::RegisterTypeLib() const {
  // Uses the identifier stored by InitInstance, not the constant, so that must have run before.
  const std::wstring versionKey = TypeLibKey(TypeLibId()) + L"\\1.0";
  const bool ok = reg::SetString(HKEY_CLASSES_ROOT, versionKey, L"", kLibraryName) == ERROR_SUCCESS &&
                  reg::SetString(HKEY_CLASSES_ROOT, versionKey + L"\\0\\lin64", L"", DtmLib::ThisServerFile()) ==
                      ERROR_SUCCESS &&
                  reg::SetString(HKEY_CLASSES_ROOT, versionKey + L"\\FLAGS", L"", L"0") == ERROR_SUCCESS;
  return ok ? S_OK : REGDB_E_WRITEREGDB;
}

HRESULT CDTMVarnModule::UnRegisterTypeLib() const {
  // Deletes the whole key of the library identifier, with whatever versions lie below it, not just
  // the 1.0 branch that RegisterTypeLib writes.
  const LSTATUS status = reg::DeleteTree(HKEY_CLASSES_ROOT, TypeLibKey(TypeLibId()));
  return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND ? S_OK : REGDB_E_WRITEREGDB;
}

}  // namespace dtmvarn

// ---------------------------------------------------------------------------
// The server entry points
// ---------------------------------------------------------------------------

extern "C" DTM_SERVER_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
  return dtmvarn::Module().GetClassObject(clsid, riid, object);
}

extern "C" DTM_SERVER_EXPORT HRESULT DllCanUnloadNow() {
  DtmLib::ModuleContextScope context;
  // S_FALSE tells COM to keep the library loaded while objects, factories or server locks remain.
  return dtmvarn::Module().GetLockCount() > 0 ? S_FALSE : S_OK;
}

extern "C" DTM_SERVER_EXPORT HRESULT DllRegisterServer() {
  DtmLib::ModuleContextScope context;
  dtmvarn::Module().UpdateRegistryAppId(TRUE);  // result not examined
  return dtmvarn::Module().RegisterServer();
}

extern "C" DTM_SERVER_EXPORT HRESULT DllUnregisterServer() {
  DtmLib::ModuleContextScope context;
  dtmvarn::Module().UpdateRegistryAppId(FALSE);  // result not examined
  return dtmvarn::Module().UnregisterServer();
}
