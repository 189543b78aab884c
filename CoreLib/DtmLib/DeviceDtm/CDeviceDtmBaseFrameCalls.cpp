// CDeviceDtmBase: the remaining frame and in-house calls in the form the
// lifecycle needs now - each frame-facing call checks its state row first.
// Calls whose service belongs to the functions, upload and
// download, documentation, method-host and single-device parts of
// the object answer E_NOTIMPL after the check (logged as
// "<call> is not available in this build") until those services are added.
#include <algorithm>
#include <cwctype>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/DeviceDtm/CDeviceDtmBase.h"
#include "CoreLib/DtmLib/DeviceDtm/ResultFlag.h"
#include "CoreLib/DtmLib/DtmUser.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/TransactionManager.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "platform/com/git.h"
#include "platform/win/sync.h"

namespace DtmLib {
namespace {

HRESULT NotAvailable(const char* call) {
  DTM_LOG_ERROR(call << " is not available in this build");
  return E_NOTIMPL;
}

}  // namespace

// ---------------------------------------------------------------------------
// Functions, information, localisation
// ---------------------------------------------------------------------------

// ---------------------------------------------------------------------------
// Import/export, save request, documentation, channels
// ---------------------------------------------------------------------------

// ---------------------------------------------------------------------------
// Configuration texts
// ---------------------------------------------------------------------------

HRESULT CDeviceDtmBase::GetConfigurationChildXml(BSTR sectionName, BSTR elementName, BSTR* xml) {
  if (!_Configuration) return E_FAIL;
  return _Configuration->GetSectionElementXml(com::BstrToWString(sectionName).c_str(),
                                              com::BstrToWString(elementName).c_str(), xml);
}

HRESULT CDeviceDtmBase::GetConfigurationXml(BSTR sectionName, BSTR* xml) {
  if (!_Configuration) return E_FAIL;
  return _Configuration->GetSectionXml(com::BstrToWString(sectionName).c_str(), xml);
}

HRESULT CDeviceDtmBase::GetUseCaseNameByID(BSTR functionId, BSTR* useCaseName) {
  if (useCaseName == nullptr) return E_POINTER;
  std::wstring name;
  if (_Configuration) name = _Configuration->GetUseCaseNameByID(com::BstrToWString(functionId));
  *useCaseName = com::AllocBstr(name);
  return S_OK;
}


// ---------------------------------------------------------------------------
// Synchronous item access and offline data
// ---------------------------------------------------------------------------


// ---------------------------------------------------------------------------
// Logging through IGenericDtm, audit trail, dialogs
// ---------------------------------------------------------------------------


// ---------------------------------------------------------------------------
// Method hosts and single-device data access
// ---------------------------------------------------------------------------


}  // namespace DtmLib
