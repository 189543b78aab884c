// CDeviceDtmBase: the remaining frame and in-house calls in the form the
// lifecycle needs now - each frame-facing call checks its state row first.
// Calls whose service belongs to the functions, upload and
// download, diagnosis, documentation, method-host and single-device parts of
// the object answer E_NOTIMPL after the check (logged as
// "<call> is not available in this build") until those services are added.
#include <algorithm>
#include <cwctype>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/DeviceDtm/CDeviceDtmBase.h"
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

void SetFlag(VARIANT_BOOL* result, bool value) {
  if (result != nullptr) *result = value ? VARIANT_TRUE : VARIANT_FALSE;
}

}  // namespace

// ---------------------------------------------------------------------------
// Upload and download
// ---------------------------------------------------------------------------

HRESULT CDeviceDtmBase::DownloadRequest(BSTR, BSTR, VARIANT_BOOL* result) {
  BlockEntryLog trace("CDeviceDtmBase::DownloadRequest");
  SetFlag(result, false);
  if (!CheckDtmState(DtmOperation::DownloadRequest, _DtmState)) return S_OK;
  return NotAvailable("CDeviceDtmBase::DownloadRequest");
}

HRESULT CDeviceDtmBase::UploadRequest(BSTR, BSTR, VARIANT_BOOL* result) {
  BlockEntryLog trace("CDeviceDtmBase::UploadRequest");
  SetFlag(result, false);
  if (!CheckDtmState(DtmOperation::UploadRequest, _DtmState)) return S_OK;
  return NotAvailable("CDeviceDtmBase::UploadRequest");
}

HRESULT CDeviceDtmBase::CreateDownloadHandler() { return NotAvailable("CDeviceDtmBase::CreateDownloadHandler"); }

// ---------------------------------------------------------------------------
// Functions, information, localisation
// ---------------------------------------------------------------------------

// ---------------------------------------------------------------------------
// Import/export, save request, diagnosis, documentation, channels
// ---------------------------------------------------------------------------

HRESULT CDeviceDtmBase::Compare(BSTR*) {
  BlockEntryLog trace("IDtmOnlineDiagnosis::Compare");
  if (!CheckDtmState(DtmOperation::OnlineCompare, _DtmState)) return S_OK;
  return NotAvailable("IDtmOnlineDiagnosis::Compare");
}

HRESULT CDeviceDtmBase::GetDeviceStatus(BSTR*) {
  BlockEntryLog trace("CDeviceDtmBase::GetDeviceStatus");
  if (!CheckDtmState(DtmOperation::GetDeviceStatus, _DtmState)) return S_OK;
  return NotAvailable("IDtmOnlineDiagnosis::GetDeviceStatus");
}

HRESULT CDeviceDtmBase::Verify(VARIANT_BOOL* result) {
  SetFlag(result, false);
  return NotAvailable("CDeviceDtmBase::Verify");
}

HRESULT CDeviceDtmBase::InitCompare(BSTR, VARIANT_BOOL* result) {
  SetFlag(result, false);
  if (_DtmState == DtmStatePreparedToDelete) {
    LogStateRefusal("CDeviceDtmBase::InitCompare", _DtmState);
    return S_OK;
  }
  return NotAvailable("CDeviceDtmBase::InitCompare");
}

HRESULT CDeviceDtmBase::DiagnosisCompare(VARIANT_BOOL* result) {
  SetFlag(result, false);
  return NotAvailable("CDeviceDtmBase::Compare");
}

HRESULT CDeviceDtmBase::ReleaseCompare(VARIANT_BOOL* result) {
  SetFlag(result, false);
  return NotAvailable("CDeviceDtmBase::ReleaseCompare");
}

HRESULT CDeviceDtmBase::OnChildParameterChanged(BSTR) { return S_OK; }
HRESULT CDeviceDtmBase::OnParameterChanged(BSTR, BSTR) { return S_OK; }

HRESULT CDeviceDtmBase::OnLockDataSet(BSTR systemTag, BSTR userName) {
  return NotAvailable("CDeviceDtmBase::OnLockDataSet");
}

HRESULT CDeviceDtmBase::OnUnlockDataSet(BSTR, BSTR, VARIANT_BOOL* result) {
  SetFlag(result, false);
  return NotAvailable("CDeviceDtmBase::OnUnlockDataSet");
}

HRESULT CDeviceDtmBase::GetDocumentation(BSTR, BSTR*) {
  BlockEntryLog trace("CDeviceDtmBase::GetDocumentation");
  if (!CheckDtmState(DtmOperation::GetDocumentation, _DtmState)) return S_OK;
  return NotAvailable("CDeviceDtmBase::GetDocumentation");
}

HRESULT CDeviceDtmBase::SetRootElement() { return NotAvailable("CDeviceDtmBase::SetRootElement"); }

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

HRESULT CDeviceDtmBase::GetFunctionCallDocument(INT, BSTR* functionCallXml) {
  if (functionCallXml != nullptr) *functionCallXml = nullptr;
  return NotAvailable("CDeviceDtmBase::GetFunctionCallDocument");
}
HRESULT CDeviceDtmBase::GetMeta(INT, BSTR* text) {
  if (text != nullptr) *text = nullptr;
  return NotAvailable("CDeviceDtmBase::GetMeta");
}
HRESULT CDeviceDtmBase::IsPrivateDialogEnabled(VARIANT_BOOL* enabled) {
  if (enabled == nullptr) return E_POINTER;
  SetFlag(enabled, _PrivateDialogEnabled != 0);
  return S_OK;
}
HRESULT CDeviceDtmBase::RegisterMethodHost(IUnknown* host, BSTR invokeId, INT functionId) {
  const std::wstring id = com::BstrToWString(invokeId);
  if (host == nullptr || _DtmExternalHostMap.contains(id)) return S_FALSE;
  _DtmExternalHostMap[id] = MethodHostRecord{com::ComPtr<IUnknown>(host), functionId};
  return S_OK;
}
HRESULT CDeviceDtmBase::UnRegisterMethodHost(BSTR invokeId) {
  return _DtmExternalHostMap.erase(com::BstrToWString(invokeId)) != 0 ? S_OK : S_FALSE;
}
HRESULT CDeviceDtmBase::GetMethodHostByInvokeId(INT functionId, IUnknown** host) {
  if (host == nullptr) return E_POINTER;
  PollDtmMethodHostAndRemove();
  *host = nullptr;
  for (auto& [id, record] : _DtmExternalHostMap) {
    if (record.functionId == functionId && record.host) {
      *host = com::ComPtr<IUnknown>(record.host).Detach();
      break;
    }
  }
  return S_OK;
}
// Asking a host for its process needs the method-host interface; until it is
// part of the build no host is taken for gone.
void CDeviceDtmBase::PollDtmMethodHostAndRemove() {}
void CDeviceDtmBase::CloseMethodHostsForDelete() {
  if (!_DtmExternalHostMap.empty()) {
    DTM_LOG_ERROR("CDeviceDtmBase::PrepareToDelete method hosts cannot be closed in this build");
  }
}

HRESULT CDeviceDtmBase::ItemListRequest(BSTR, VARIANT_BOOL* result) {
  SetFlag(result, false);
  return NotAvailable("CDeviceDtmBase::ItemListRequest");
}
HRESULT CDeviceDtmBase::ReadRequest(BSTR, BSTR, VARIANT_BOOL* result) {
  SetFlag(result, false);
  return NotAvailable("CDeviceDtmBase::ReadRequest");
}
HRESULT CDeviceDtmBase::WriteRequest(BSTR, BSTR, VARIANT_BOOL* result) {
  SetFlag(result, false);
  return NotAvailable("CDeviceDtmBase::WriteRequest");
}
HRESULT CDeviceDtmBase::CancelRequest(BSTR invokeId, VARIANT_BOOL* result) {
  if (result == nullptr) return E_POINTER;
  auto it = _SingleDeviceRequestMap.find(com::BstrToWString(invokeId));
  if (it == _SingleDeviceRequestMap.end() || it->second == nullptr) {
    SetFlag(result, false);
    return S_OK;
  }
  SetEvent(it->second);
  SetFlag(result, true);
  return S_OK;
}

}  // namespace DtmLib
