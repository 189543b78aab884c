// The registration of the container classes under HKEY_CLASSES_ROOT.
#include "CoreLib/DtmLib/DtmImpl.h"
#include "CoreLib/DtmLib/Gui/DtmGuiContainerBase.h"
#include "device/containers/ContainerIds.h"
#include "device/module/DTMVarnIds.h"
#include "platform/com/classreg.h"
#include "platform/win/registry.h"

namespace dtmvarn {

namespace {

// Registering and unregistering both use this description, so they address the same class and
// ProgIDs. The record's clsid pointer is dereferenced and must not be null.
com::ServerClass ContainerServerClass(const ContainerRegistration& registration) {
  com::ServerClass serverClass;
  serverClass.clsid = *registration.clsid;
  serverClass.description = registration.description;
  serverClass.progId = registration.progId;
  serverClass.versionedProgId = registration.versionedProgId;
  serverClass.threadingModel = L"Apartment";
  return serverClass;
}

}  // namespace

HRESULT UpdateContainerRegistry(const ContainerRegistration& registration, BOOL registerClass) {
  namespace reg = platform::registry;
  const com::ServerClass serverClass = ContainerServerClass(registration);
  const std::wstring classKey = L"CLSID\\" + com::FormatGuid(*registration.clsid);
  // Removal ends here and rests wholly on UnregisterServerClass; the steps below are for
  // registering only.
  if (!registerClass) return com::UnregisterServerClass(serverClass);
  // The class key is removed and written anew; the CLSID key itself stays.
  reg::DeleteTree(HKEY_CLASSES_ROOT, classKey);
  const std::wstring module = DtmLib::ThisServerFile();
  // This has to follow the deletion of the class key, which would otherwise wipe out what is
  // written here.
  HRESULT hr = com::RegisterServerClass(serverClass, module);
  if (FAILED(hr)) return hr;
  // From here each write runs only if the one before it succeeded. The first failure skips the
  // rest and gives REGDB_E_WRITEREGDB; keys written by then stay, and the next registration starts
  // by deleting them.
  bool ok = reg::CreateKey(HKEY_CLASSES_ROOT, classKey + L"\\Programmable") == ERROR_SUCCESS;
  ok = ok && reg::CreateKey(HKEY_CLASSES_ROOT, classKey + L"\\Control") == ERROR_SUCCESS;
  ok = ok && reg::SetString(HKEY_CLASSES_ROOT, classKey, L"AppID", com::FormatGuid(APPID_DTMVarn)) == ERROR_SUCCESS;
  // The value is the module's file, a comma and the bitmap's resource number, so the screen
  // container's ends in ", 7004".
  ok = ok && reg::SetString(HKEY_CLASSES_ROOT, classKey + L"\\ToolboxBitmap32", L"",
                            module + L", " + std::to_wstring(registration.toolboxBitmapId)) == ERROR_SUCCESS;
  // The 0 is the general default; the subkey "1" holds the flags for the content aspect
  // (DVASPECT_CONTENT), as decimal text.
  ok = ok && reg::SetString(HKEY_CLASSES_ROOT, classKey + L"\\MiscStatus", L"", L"0") == ERROR_SUCCESS;
  ok = ok && reg::SetString(HKEY_CLASSES_ROOT, classKey + L"\\MiscStatus\\1", L"",
                            std::to_wstring(DtmLib::kContainerOleMisc)) == ERROR_SUCCESS;
  ok = ok && reg::SetString(HKEY_CLASSES_ROOT, classKey + L"\\TypeLib", L"", com::FormatGuid(LIBID_DTMVarn)) ==
                 ERROR_SUCCESS;
  ok = ok && reg::SetString(HKEY_CLASSES_ROOT, classKey + L"\\Version", L"", L"1.0") == ERROR_SUCCESS;
  return ok ? S_OK : REGDB_E_WRITEREGDB;
}

}  // namespace dtmvarn
