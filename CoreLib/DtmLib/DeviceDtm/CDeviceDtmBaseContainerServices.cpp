// CDeviceDtmBase: the small services IGenericDtm offers the user-interface
// containers, the controls and the document objects - running an exported
// function by name, the frame's interfaces,
// the folders, the system tag, the communication reference and the data
// files of the data folder (optionally through a cache).
//
// Everything here runs on the DTM object's home thread; callers on worker
// threads reach it through the Global Interface Table. The file cache
// therefore takes no lock.
#include "CoreLib/DtmLib/Binder.h"
#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Configuration/CallbackDefinitions.h"
#include "CoreLib/DtmLib/Configuration/DataItemDefinition.h"
#include "CoreLib/DtmLib/DeviceDtm/CDeviceDtmBase.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "platform/com/git.h"

namespace DtmLib {
// ---------------------------------------------------------------------------
// Exported functions
// ---------------------------------------------------------------------------

HRESULT CDeviceDtmBase::DtmFunctionCall(BSTR moduleName, BSTR functionName, BSTR /*data*/) {
  BlockEntryLog trace("CDeviceDtmBase::DtmFunctionCall");
  const std::wstring module = com::BstrToWString(moduleName);
  const std::wstring function = com::BstrToWString(functionName);
  try {
    auto call = reinterpret_cast<DtmFunction>(GetModuleFunction(_AppPath.str(), module, function));
    if (call == nullptr) {
      DTM_LOG_ERROR("CDeviceDtmBase::DtmFunctionCall DtmFunction Null for ModuleName : " << Narrow(module)
                                                                                      << " FunctionName "
                                                                                      << Narrow(function));
      return S_OK;
    }
    com::Variant result;
    com::Bstr text(L"");
    call(result.get(), nullptr, _GenericDtm.get(), text.get());
  } catch (...) {
    DTM_LOG_ERROR("Exception occured in CDeviceDtmBase::DtmFunctionCall ");
  }
  return S_OK;
}

// ---------------------------------------------------------------------------
// Frame interfaces, folders, tag and reference
// ---------------------------------------------------------------------------

HRESULT CDeviceDtmBase::GetFrameApplication(IUnknown** frame) {
  BlockEntryLog trace("CDeviceDtmBase::GetFrameApplication");
  if (frame == nullptr) return E_POINTER;
  if (!_FdtContainer) {
    DTM_LOG_ERROR("CDeviceDtmBase::GetFrameApplication _FdtContainer Null");
    return S_OK;
  }
  HRESULT hr = _FdtContainer->QueryInterface(uuidof<IUnknown>(), reinterpret_cast<void**>(frame));
  if (FAILED(hr)) {
    DTM_LOG_ERROR("CDeviceDtmBase::GetFrameApplication Query interface failed");
    return S_FALSE;
  }
  return S_OK;
}

HRESULT CDeviceDtmBase::GetCommunicationDtm(IUnknown** communication) {
  BlockEntryLog trace("CDeviceDtmBase::GetCommunicationDtm");
  if (communication == nullptr) return E_POINTER;
  if (!_GIT) {
    DTM_LOG_ERROR("CDeviceDtmBase::GetCommunicationDtm _GIT Null");
    return S_OK;
  }
  // Offline the frame has given no communication: nothing to look up, and no fault.
  if (_CommunicationCookie == 0) {
    DTM_LOG_DEBUG("CDeviceDtmBase::GetCommunicationDtm no communication given by the frame");
    return S_FALSE;
  }
  HRESULT hr = _GIT->GetInterfaceFromGlobal(_CommunicationCookie, uuidof<IFdtCommunication>(),
                                            reinterpret_cast<void**>(communication));
  if (FAILED(hr)) {
    DTM_LOG_ERROR("CDeviceDtmBase::GetCommunicationDtm Query interface failed");
    return S_FALSE;
  }
  DTM_LOG_DEBUG("CDeviceDtmBase::GetCommunicationDtm Query interface Success");
  return S_OK;
}

HRESULT CDeviceDtmBase::GetDtmInstanceManager(IUnknown** /*manager*/) {
  BlockEntryLog trace("CDeviceDtmBase::GetDtmInstanceManager");
  DTM_LOG_ERROR("CDeviceDtmBase::GetDtmInstanceManager function is obsolute please remove this function defenition");
  return S_FALSE;
}

HRESULT CDeviceDtmBase::GetCommunicationReference(BSTR* reference) {
  BlockEntryLog trace("CDeviceDtmBase::GetCommunicationReference");
  if (reference == nullptr) return E_POINTER;
  *reference = _CommunicationReference.Copy();
  return S_OK;
}

HRESULT CDeviceDtmBase::GetApplicationPath(BSTR* path) {
  BlockEntryLog trace("CDeviceDtmBase::GetApplicationPath");
  if (path == nullptr) return E_POINTER;
  *path = _AppPath.Copy();
  return S_OK;
}

HRESULT CDeviceDtmBase::GetAppDataPath(BSTR* path) {
  BlockEntryLog trace("CDeviceDtmBase::GetAppDataPath");
  if (path == nullptr) return E_POINTER;
  *path = _AppDataPath.Copy();
  return S_OK;
}

HRESULT CDeviceDtmBase::GetSystemTag(BSTR* systemTag) {
  BlockEntryLog trace("CDeviceDtmBase::GetSystemTag");
  if (systemTag == nullptr) return E_POINTER;
  *systemTag = _SystemTag.Copy();
  return S_OK;
}

// ---------------------------------------------------------------------------
// Data files
// ---------------------------------------------------------------------------

bool CDeviceDtmBase::GetFileContent(const std::wstring& fileName, BSTR* content) {
  BlockEntryLog trace("CDeviceDtmBase::GetFileContent");
  if (content == nullptr) return false;
  const std::wstring path = _AppDataFolder + fileName;
  bool available = true;
  auto it = _FileContentCache.find(path);
  if (it == _FileContentCache.end()) {
    // Entered after a failed read too: later cached readers get the empty text.
    std::wstring text;
    available = ReadFileToString(path, text);
    if (!available) text.clear();
    it = _FileContentCache.emplace(path, std::move(text)).first;
  }
  *content = com::AllocBstr(it->second);
  return available;
}

HRESULT CDeviceDtmBase::GetFileContentAsBSTR(BSTR fileName, BSTR* content, VARIANT_BOOL useCache) {
  BlockEntryLog trace("CDeviceDtmBase::GetFileContentAsBSTR");
  if (content == nullptr) return E_POINTER;
  const std::wstring name = com::BstrToWString(fileName);
  if (useCache == VARIANT_TRUE) {
    GetFileContent(name, content);
    return S_OK;
  }
  std::wstring text;
  if (!ReadFileToString(_AppDataFolder + name, text)) text.clear();
  *content = com::AllocBstr(text);
  return S_OK;
}

}  // namespace DtmLib
