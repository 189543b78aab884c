// CDeviceDtmBase: the outside method hosts. A device method can run in a
// process of its own (the method host); the DTM's method container starts it,
// hands it the method's function-call document and the host window's settings
// (GetMeta), and registers it here by invoke id. The registry answers which
// host already runs a function, drops hosts whose process has gone (poll) and
// closes the remaining hosts when the DTM is deleted.
//
// Threads: everything here runs on the frame's thread, except that the
// transaction worker may ask to forget an invoke id whose results could not be
// delivered. The worker only queues the id; the frame thread applies it at its
// next method-host call, so the registry and the container tables are touched
// by their own thread only. Calls into a host are outgoing calls during which
// the host may call back (UnRegisterMethodHost): the poll and the delete pass
// therefore work on a snapshot and re-check the registry after each call.
// Our own UTF-8 converter below stands in for SimpleIni's.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Configuration/DeviceInformationDefinition.h"
#include "CoreLib/DtmLib/Configuration/UseCaseDefinition.h"
#include "CoreLib/DtmLib/DeviceDtm/CDeviceDtmBase.h"
#include "CoreLib/DtmLib/Log.h"
#include "interfaces/ActiveXHost.h"
#include "platform/log.h"

namespace DtmLib {
namespace {

constexpr wchar_t kHostSection[] = L"DtmHostGui";

// SimpleIni's store is UTF-8 text.
class Utf8Converter {
 public:
  explicit Utf8Converter(bool /*storeIsUtf8*/) {}
  size_t SizeFromStore(const char* input, size_t length) { return platform::Widen({input, length}).size(); }
  bool ConvertFromStore(const char* input, size_t length, wchar_t* output, size_t outputSize) {
    const std::wstring wide = platform::Widen({input, length});
    if (wide.size() > outputSize) return false;
    std::copy(wide.begin(), wide.end(), output);
    return true;
  }
  size_t SizeToStore(const wchar_t* input) { return input ? platform::Narrow(input).size() + 1 : 1; }
  bool ConvertToStore(const wchar_t* input, char* output, size_t outputSize) {
    const std::string narrow = input ? platform::Narrow(input) : std::string();
    if (narrow.size() + 1 > outputSize) return false;
    std::copy(narrow.begin(), narrow.end(), output);
    output[narrow.size()] = '\0';
    return true;
  }
};

using HostIni = CSimpleIniTempl<wchar_t, SI_GenericNoCase<wchar_t>, Utf8Converter>;

// An INI value is one line: line breaks (a language text may hold one) would
// end the value and start a line of their own, so they become blanks.
std::wstring OneLine(std::wstring value) {
  for (wchar_t& c : value) {
    if (c == L'\r' || c == L'\n') c = L' ';
  }
  return value;
}

// Every line ends with carriage return and line feed.
std::string WithCrLf(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

// The host's IActiveXHost; a query that raises counts as failed (E_FAIL).
HRESULT QueryHost(IUnknown* unknown, com::ComPtr<IActiveXHost>& host) {
  try {
    return unknown->QueryInterface(uuidof<IActiveXHost>(), host.OutVoid());
  } catch (...) {
    host = nullptr;
    return E_FAIL;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// What a new host is given
// ---------------------------------------------------------------------------

HRESULT CDeviceDtmBase::GetFunctionCallDocument(INT functionId, BSTR* functionCallXml) {
  if (functionCallXml == nullptr) return E_POINTER;
  *functionCallXml = BuildFunctionCallDocument(functionId);
  return S_OK;
}

HRESULT CDeviceDtmBase::GetMeta(INT functionId, BSTR* text) {
  if (text == nullptr) return E_POINTER;
  *text = nullptr;
  const std::wstring useCaseName =
      _Configuration ? _Configuration->GetUseCaseNameByID(std::to_wstring(functionId)) : std::wstring();
  UseCaseDefinition* useCase = _ConfigurationHelper.GetUseCaseDefinition(useCaseName);

  std::wstring methodName;
  if (useCase != nullptr) {
    if (!useCase->GetLabel().empty()) methodName = GetString(useCase->GetLabel());
    if (methodName.empty()) methodName = useCase->GetName();
  }
  std::wstring windowTitle = methodName;
  if (!_GuiLabel.empty()) {
    windowTitle += L"-" + _GuiLabel;
  } else if (DeviceInformationDefinition* deviceInfo =
                 _ConfigurationHelper.GetDeviceInformationDefinition(_DeviceInformationName)) {
    windowTitle += L"-" + deviceInfo->GetDeviceName();
  }
  windowTitle += L"-Method";
  const std::wstring iconPath = _AppDataPath.str() + L"images\\devicesmall.ico";

  HostIni ini(true, false, false);
  ini.SetSpaces(true);
  ini.SetValue(kHostSection, L"Version", L"1");
  ini.SetValue(kHostSection, L"WindowTitle", OneLine(windowTitle).c_str());
  ini.SetValue(kHostSection, L"IconPath", OneLine(iconPath).c_str());
  ini.SetValue(kHostSection, L"DtmMutexName", OneLine(_MutexName).c_str());
  ini.SetValue(kHostSection, L"MethodName", OneLine(methodName).c_str());
  std::string bytes;
  if (ini.Save(bytes, false) < 0) {
    DTM_LOG_ERROR("CDeviceDtmBase::GetMeta the host settings could not be written");
    return E_FAIL;
  }
  // The store is UTF-8: decode it as such, so that names and paths outside
  // ASCII reach the host as they are.
  *text = com::AllocBstr(platform::Widen(WithCrLf(bytes)));
  return S_OK;
}

HRESULT CDeviceDtmBase::IsPrivateDialogEnabled(VARIANT_BOOL* enabled) {
  BlockEntryLog trace("CDeviceDtmBase::IsPrivateDialogEnabled");
  if (enabled == nullptr) return E_POINTER;
  *enabled = _PrivateDialogEnabled != 0 ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

// ---------------------------------------------------------------------------
// The registry
// ---------------------------------------------------------------------------

HRESULT CDeviceDtmBase::RegisterMethodHost(IUnknown* host, BSTR invokeId, INT functionId) {
  BlockEntryLog trace("CDeviceDtmBase::RegisterMethodHost");
  DropQueuedHostReferences();
  const std::wstring id = com::BstrToWString(invokeId);
  if (host == nullptr || _DtmExternalHostMap.contains(id)) return S_FALSE;
  _DtmExternalHostMap.emplace(id, MethodHostRecord{com::ComPtr<IUnknown>(host), functionId});
  return S_OK;
}

HRESULT CDeviceDtmBase::UnRegisterMethodHost(BSTR invokeId) {
  BlockEntryLog trace("CDeviceDtmBase::UnRegisterMethodHost");
  DropQueuedHostReferences();
  auto entry = _DtmExternalHostMap.find(com::BstrToWString(invokeId));
  if (entry == _DtmExternalHostMap.end()) return S_FALSE;
  // Released after the entry is gone: the host may call back from its Release.
  MethodHostRecord record = std::move(entry->second);
  _DtmExternalHostMap.erase(entry);
  return S_OK;
}

HRESULT CDeviceDtmBase::GetMethodHostByInvokeId(INT functionId, IUnknown** host) {
  BlockEntryLog trace("DtmImpl::GetMethodHostByInvokeId");
  if (host == nullptr) return E_POINTER;
  PollDtmMethodHostAndRemove();
  *host = nullptr;
  for (auto& [id, record] : _DtmExternalHostMap) {
    if (record.functionId == functionId && record.host) {
      record.host->QueryInterface(uuidof<IUnknown>(), reinterpret_cast<void**>(host));
      break;
    }
  }
  return S_OK;
}

void CDeviceDtmBase::RemoveActiveXHostReferences(BSTR invokeId) {
  BlockEntryLog trace("CDeviceDtmBase::RemoveActiveXHostReferences");
  const std::wstring id = com::BstrToWString(invokeId);
  if (IsTransactionWorkerThread()) {
    std::lock_guard<std::mutex> lock(_HostRemovalLock);
    _QueuedHostRemovals.push_back(id);
    return;
  }
  MethodHostRecord record;  // released last, after every table is consistent
  auto entry = _DtmExternalHostMap.find(id);
  if (entry != _DtmExternalHostMap.end()) {
    record = std::move(entry->second);
    _DtmExternalHostMap.erase(entry);
  }
  _ContainerMap.erase(id);
  _OpenContainerMap.erase(id);
}

void CDeviceDtmBase::DropQueuedHostReferences() {
  if (IsTransactionWorkerThread()) return;
  std::vector<std::wstring> queued;
  {
    std::lock_guard<std::mutex> lock(_HostRemovalLock);
    queued.swap(_QueuedHostRemovals);
  }
  for (const std::wstring& id : queued) RemoveActiveXHostReferences(com::Bstr(id).get());
}

void CDeviceDtmBase::PollDtmMethodHostAndRemove() {
  DropQueuedHostReferences();
  // Snapshot: the calls below may re-enter the registry.
  std::vector<std::pair<std::wstring, com::ComPtr<IUnknown>>> hosts;
  for (const auto& [id, record] : _DtmExternalHostMap) hosts.emplace_back(id, record.host);

  for (const auto& [id, unknown] : hosts) {
    auto current = _DtmExternalHostMap.find(id);
    if (current == _DtmExternalHostMap.end() || current->second.host.get() != unknown.get()) continue;
    bool gone = !unknown;
    if (!gone) {
      com::ComPtr<IActiveXHost> host;
      HRESULT hr = QueryHost(unknown.get(), host);
      if (FAILED(hr) || !host) continue;  // kept, probed again next time
      DTM_LOG_DEBUG("DtmGuiImpl:LaunchUI Calling pAactiveX->GetProcessId...");
      LONG processId = 0;
      try {
        hr = host->GetProcessId(&processId);
      } catch (...) {
        hr = E_FAIL;
      }
      try {
        host = nullptr;
      } catch (...) {
      }
      gone = FAILED(hr);
    }
    if (!gone) continue;
    // Only the entry that was probed: a call back may have replaced it.
    current = _DtmExternalHostMap.find(id);
    if (current != _DtmExternalHostMap.end() && current->second.host.get() == unknown.get()) {
      RemoveActiveXHostReferences(com::Bstr(id).get());
    }
  }
}

// ---------------------------------------------------------------------------
// IDtm::PrepareToDelete
// ---------------------------------------------------------------------------

void CDeviceDtmBase::CloseMethodHostsForDelete() {
  // Each host registered at the start is asked once. Hosts leave the registry
  // only when they unregister themselves, so asking "the first entry" again
  // and again would never reach the others.
  std::vector<std::pair<std::wstring, com::ComPtr<IUnknown>>> hosts;
  for (const auto& [id, record] : _DtmExternalHostMap) hosts.emplace_back(id, record.host);

  for (const auto& [id, unknown] : hosts) {
    auto current = _DtmExternalHostMap.find(id);
    if (current == _DtmExternalHostMap.end()) continue;  // unregistered meanwhile
    if (!unknown) {
      DTM_LOG_ERROR("CDeviceDtmBase::PrepareToDelete ended up with pInfo == NULL || pInfo->m_pInterface == NULL");
      continue;
    }
    com::ComPtr<IActiveXHost> host;
    if (FAILED(QueryHost(unknown.get(), host)) || !host) continue;  // not a host we can ask
    try {
      VARIANT_BOOL closed = VARIANT_FALSE;
      host->CloseActiveXHostWindow(0, &closed);
      if (closed == VARIANT_TRUE) continue;
      com::Bstr pressed;
      ShowUserDialog(com::Bstr(L"messageQuestion").get(), com::Bstr(L"buttonsYesNo").get(),
                     com::Bstr(L"buttonYes").get(), com::Bstr(GetString(std::wstring(L"Abort method execution"))).get(),
                     com::Bstr(GetString(std::wstring(L"Do you want to force close the method?"))).get(),
                     pressed.Out());
      if (pressed.str() != L"buttonYes") continue;
      DTM_LOG_ERROR("CDeviceDtmBase::PrepareToDelete DtmMethodHost refused to close forfully closing the process");
      ReleaseActiveX(com::Bstr(id).get());
      host->CloseActiveXHostWindow(VARIANT_TRUE, &closed);
    } catch (const std::exception& error) {
      DTM_LOG_ERROR("CDeviceDtmBase::PrepareToDelete closing method host " << Narrow(id) << " failed: "
                                                                            << error.what());
    }
  }
}

}  // namespace DtmLib
