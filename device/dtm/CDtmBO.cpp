/*
 * Ties the COM class to the device DTM object it owns: the object is created with the class,
 * initialised in FinalConstruct and deleted with the class. Registration describes the class as
 * data, and UpdateRegistry uses that one description to register and to unregister. Read
 * completions are sorted by request id, so that the validation read reaches the device DTM object
 * together with its status.
 */
#include "device/dtm/CDtmBO.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/ModuleContext.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "device/module/DTMVarnModule.h"
#include "platform/com/guid.h"
#include "platform/win/registry.h"

namespace dtmvarn {
namespace {

namespace reg = platform::registry;

struct CategoryName {
  const GUID* category;
  const wchar_t* name;
};
// Registration takes the identifiers from this table and UpdateRegistry the names, so a category
// added here reaches both.
constexpr CategoryName kCategories[] = {
    {&CATID_FdtDtm, L"FDT DTM"},
    {&CATID_FdtDtmDevice, L"FDT DTM Device"},
    {&CATID_FdtFfH1, L"FDT FF H1"},
};

}  // namespace

CDtmBO::CDtmBO() { _DeviceDtm = new CVarnDeviceDtm(); }

CDtmBO::~CDtmBO() {
  delete _DeviceDtm;
  _DeviceDtm = nullptr;
}

HRESULT CDtmBO::FinalConstruct() {
  DtmFinalConstruct(kRegistrySubKey);
  DtmLib::ModuleContextScope context;
  _DeviceDtm->UpdateDtmDeviceTypeID(DtmLib::GuidToString(CLSID_DtmBO), L"1");
  return S_OK;
}

com::ServerClass CDtmBO::Registration() {
  com::ServerClass serverClass;
  serverClass.clsid = CLSID_DtmBO;
  serverClass.description = kDtmBODescription;
  serverClass.progId = kDtmBOProgId;
  serverClass.versionedProgId = kDtmBOVersionedProgId;
  for (const CategoryName& entry : kCategories) serverClass.implementedCategories.push_back(*entry.category);
  return serverClass;
}

HRESULT CDtmBO::UpdateRegistry(BOOL registerClass) {
  if (!registerClass) return DtmLib::UnregisterDtmClass<CDtmBO>(Registration());
  HRESULT hr = DtmLib::RegisterDtmClass<CDtmBO>(Registration());
  if (FAILED(hr)) return hr;
  // What the class registry does not write by itself: the Programmable mark,
  // the type library and the category names.
  const std::wstring classKey = L"CLSID\\" + com::FormatGuid(CLSID_DtmBO);
  // The results are chained through ok: after the first failed write the later ones are skipped,
  // and the caller gets REGDB_E_WRITEREGDB.
  bool ok = reg::CreateKey(HKEY_CLASSES_ROOT, classKey + L"\\Programmable") == ERROR_SUCCESS;
  ok = ok && reg::SetString(HKEY_CLASSES_ROOT, classKey + L"\\TypeLib", L"", com::FormatGuid(LIBID_DTMVarn)) ==
                 ERROR_SUCCESS;
  for (const CategoryName& entry : kCategories) {
    ok = ok && reg::SetString(HKEY_CLASSES_ROOT,
                              classKey + L"\\Implemented Categories\\" + com::FormatGuid(*entry.category), L"",
                              entry.name) == ERROR_SUCCESS;
  }
  return ok ? S_OK : REGDB_E_WRITEREGDB;
}

HRESULT CDtmBO::ReadAsyncCallback(SAFEARRAY* results, BSTR requestId, ULONG status) {
  // IsValidDevice queues its read under this same id, which is how its completion is told from
  // other reads.
  if (com::BstrToWString(requestId) == DtmLib::kDeviceValidationId) {
    DtmLib::ModuleContextScope context;
    return GetVarnDeviceDtm()->OnDeviceValidationRead(results, status);
  }
  return DtmImpl::ReadAsyncCallback(results, requestId, status);
}

}  // namespace dtmvarn
