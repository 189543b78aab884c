// CDeviceDtmBase: construction and destruction, the registry settings,
// logging set-up, the Global Interface Table hooks of the COM object, the
// state setter and the hidden-window message handler.
#include "CoreLib/DtmLib/DeviceDtm/CDeviceDtmBase.h"

#include <cwctype>

#include <log4cxx/level.h>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/DataSetHandler.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/Logging.h"
#include "CoreLib/DtmLib/TransactionManager.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "platform/com/classreg.h"
#include "platform/com/git.h"
#include "platform/com/recordinfo.h"
#include "platform/win/clock.h"
#include "platform/win/paths.h"
#include "platform/win/registry.h"
#include "platform/win/sync.h"

namespace DtmLib {
namespace {

// The registry value buffers hold 129 characters and the terminator (what a
// data size of 260 bytes of two-byte characters holds); a longer text is not read.
constexpr DWORD kRegistryBufferChars = 130;

// Reads a string value as the original buffers did; nothing when the value
// is missing, not a string, or too long for the buffer.
std::optional<std::wstring> QueryRegistryText(HKEY key, const wchar_t* name) {
  wchar_t buffer[kRegistryBufferChars] = {};
  DWORD size = sizeof(buffer);
  DWORD type = REG_NONE;
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  if (type != REG_SZ && type != REG_EXPAND_SZ) return std::nullopt;
  buffer[kRegistryBufferChars - 1] = L'\0';
  return std::wstring(buffer);
}

// Trimmed, with one trailing backslash unless empty or already there.
std::wstring FolderText(const std::wstring& text) {
  std::wstring folder = TrimString(text);
  if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
  return folder;
}

LONG ToInteger(const std::wstring& text) {
  try {
    std::size_t used = 0;
    return static_cast<LONG>(std::stol(text, &used, 10));
  } catch (...) {
    return 0;
  }
}

}  // namespace

CDeviceDtmBase::CDeviceDtmBase() {
  BlockEntryLog trace("CDeviceDtmBase::CDeviceDtmBase");
  SetDtmState(DtmStateCreated);
  _InstanceGuid = com::NewGuid();
  _InstanceGuidText = GuidToString(_InstanceGuid);
  _LanguageId = 1033;
  _StorageState = L"transient";
  _DataStage = L"default";
  _EventOnline = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  LARGE_INTEGER frequency{};
  QueryPerformanceFrequency(&frequency);
  _PerformanceFrequency = frequency.QuadPart;
  _TransactionTimeOut = 15000;
  _OperationalMode = L"OnlineOffline";
  _LogLife = 7;
  _WriteFromDtm = 1;
}

CDeviceDtmBase::~CDeviceDtmBase() {
  BlockEntryLog trace("CDeviceDtmBase::~CDeviceDtmBase");
  if (_EventOnline != nullptr) {
    CloseHandle(_EventOnline);
    _EventOnline = nullptr;
  }
  if (_EventCancelUpdownloadOperation != nullptr) {
    CloseHandle(_EventCancelUpdownloadOperation);
    _EventCancelUpdownloadOperation = nullptr;
  }
  // The last transfer's thread handle (the thread itself holds a reference
  // to this object through its own IGenericDtm proxy while it runs).
  if (_UpDownloadThread != nullptr) {
    CloseHandle(_UpDownloadThread);
    _UpDownloadThread = nullptr;
  }
  // Single-device workers still running send no answer any more. They are
  // not waited for here: a worker that uses this object holds a reference to
  // it through its IGenericDtm proxy (so the object cannot be going while it
  // does), and the last release may be that worker's own, served on this
  // thread while the worker waits for it. Their cancel events are shared
  // with them and stay open until they end.
  _SingleDeviceRequests.CancelAll();
  if (_DtmMutex != nullptr) {
    ReleaseMutex(_DtmMutex);
    CloseHandle(_DtmMutex);
    _DtmMutex = nullptr;
  }
  // A transaction manager that was never told to stop (the frame skipped
  // IDtm::PrepareToRelease) would keep calling this object: stop it now. Its
  // worker deletes it; its NotifyPreparedToRelease then finds no object.
  if (_TransactionManager != nullptr) {
    _TransactionManager->StopThread();
    _TransactionManager = nullptr;
  }
  DeletePendingReadObjects();
  // Interfaces still registered in the table (a frame that destroys the
  // object without releasing the communication first) would stay alive in
  // it for the rest of the process.
  if (_GIT) {
    for (DWORD* cookie : {&_CommunicationCookie, &_FdtContainerCookie, &_GenericDtmCookie}) {
      if (*cookie != 0) _GIT->RevokeInterfaceFromGlobal(*cookie);
      *cookie = 0;
    }
  }
  std::unique_lock dataSources(_DataSourceLock);
  _OffLineDataStore.reset();
}

// ---------------------------------------------------------------------------
// Final construction and release
// ---------------------------------------------------------------------------

void CDeviceDtmBase::SetGenericDtm(IUnknown* dtm) {
  BlockEntryLog trace("CDeviceDtmBase::SetGenericDtm");
  HRESULT hr = CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER,
                                uuidof<IGlobalInterfaceTable>(), _GIT.OutVoid());
  if (FAILED(hr) || !_GIT) {
    _GIT = nullptr;
    DTM_LOG_ERROR("CDeviceDtmBase::SetGenericDtm CoCreateInstance of Global Interface Table failed, hr = " << hr);
    return;
  }
  if (dtm == nullptr) {
    DTM_LOG_ERROR("CDeviceDtmBase::SetGenericDtm: In parameter Null");
    return;
  }
  hr = dtm->QueryInterface(uuidof<IGenericDtm>(), _GenericDtm.OutVoid());
  if (FAILED(hr) || !_GenericDtm) {
    _GenericDtm = nullptr;
    DTM_LOG_ERROR("CDeviceDtmBase::SetGenericDtm: Query interface failed for  GenericDtm");
    return;
  }
  hr = _GIT->RegisterInterfaceInGlobal(_GenericDtm.get(), uuidof<IGenericDtm>(), &_GenericDtmCookie);
  if (FAILED(hr)) {
    _GenericDtmCookie = 0;
    DTM_LOG_ERROR("CDeviceDtmBase::SetGenericDtm RegisterInterfaceInGlobal fialed for GenericDtm hr = " << hr);
    return;
  }
  hr = dtm->QueryInterface(uuidof<IGenericAuditTrail>(), _AuditTrail.OutVoid());
  if (FAILED(hr) || !_AuditTrail) {
    _AuditTrail = nullptr;
    DTM_LOG_ERROR("CDeviceDtmBase::SetGenericDtm: Query interface failed for  GenericDtm");
  }
}

void CDeviceDtmBase::DtmFinalConstruct(std::wstring subKey) {
  BlockEntryLog trace("CDeviceDtmBase::DtmFinalConstruct");
  if (Initialize(subKey) != TRUE) {
    DTM_LOG_ERROR("CDeviceDtmBase::DtmFinalConstruct : Initialize Failed");
  }
}

void CDeviceDtmBase::DtmFinalRelease() { BlockEntryLog trace("CDeviceDtmBase::DtmFinalRelease"); }

BOOL CDeviceDtmBase::Initialize(const std::wstring& subKey) {
  BlockEntryLog trace("CDeviceDtmBase::Initialize");
  UpdateRegistryInfo(subKey);
  InitializeLogging();
  LoadTypeLibrary();
  HRESULT hr = LoadConfiguration(_AppDataPath.str() + L"DtmConfiguration.xml");
  if (hr != S_OK) {
    DTM_LOG_ERROR(" CDeviceDtmBase::Initialize DtmConfiguration Load failed: hResult =" << hr);
    return FALSE;
  }
  InitializeDataSource();
  InitializeProtocolConfiguration();
  InitializeProtocolErrorDescription();
  _PrepareToReleaseCalled = 0;
  return TRUE;
}

void CDeviceDtmBase::UpdateRegistryInfo(const std::wstring& subKey) {
  _RegistrySubKey = subKey;
  // A key that cannot be opened or a missing value leaves empty folders and
  // the function trace switched off.
  std::wstring appData;
  std::wstring appPath;
  bool functionLog = false;
  HKEY key = nullptr;
  const std::wstring path = L"SOFTWARE\\" + subKey;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
    if (auto text = QueryRegistryText(key, L"AppData")) appData = FolderText(*text);
    if (auto text = QueryRegistryText(key, L"AppPath")) appPath = FolderText(*text);
    if (auto text = QueryRegistryText(key, L"EnableFunctionLog")) functionLog = ToInteger(TrimString(*text)) == 1;
    if (auto text = QueryRegistryText(key, L"LogLife")) {
      std::wstring trimmed = TrimString(*text);
      if (!trimmed.empty()) _LogLife = ToInteger(trimmed);
    }
    if (auto text = QueryRegistryText(key, L"LogDirectory")) _LogDirectory = TrimString(*text);
    if (auto text = QueryRegistryText(key, L"EnableLog")) {
      std::wstring trimmed = TrimString(*text);
      if (trimmed.empty()) trimmed = L"0";
      _EnableLog = ToInteger(trimmed) == 1;
    }
    RegCloseKey(key);
  }
  _AppDataPath = com::Bstr(appData);
  _AppDataFolder = appData;
  _AppPath = com::Bstr(appPath);
  SetFunctionTraceEnabled(functionLog);
  DTM_LOG_INFO("Function Log: " << (functionLog ? "Enabled" : "Disabled"));
  DTM_LOG_INFO("Application Path: " << Narrow(_AppPath.str()));
  DTM_LOG_INFO("Application Data Path: " << Narrow(_AppDataPath.str()));
}

void CDeviceDtmBase::InitializeLogging() {
  if (!_EnableLog) return;
  _LogConfigPath = _AppDataPath.str() + L"\\" + L"log4cxx_config.xml";
  InitializeLogger(GetLogDirectory(), _LogLife, _LogConfigPath);
  // The installed configuration keeps the DTM's logger at INFO. The function
  // trace (EnableFunctionLog 1) is written at DEBUG, so a user who asks for it
  // gets the DTM's DEBUG lines with it: every request, document and read.
  if (IsFunctionTraceEnabled() && !Logger()->isDebugEnabled()) Logger()->setLevel(log4cxx::Level::getDebug());
}

std::wstring CDeviceDtmBase::GetLogDirectory() const {
  if (!_LogDirectory.empty()) return _LogDirectory;
  return _AppPath.str() + L"\\" + L"Log";
}

void CDeviceDtmBase::SetDtmState(DtmState state) {
  _DtmState = state;
  DTM_LOG_INFO("DTM State Set To: " << static_cast<LONG>(state));
  // The synchronous waits give up now, without a poll to see it.
  if (state == Zombie) WakeSyncWaiters();
}

TransactionManager* CDeviceDtmBase::CreateTransactionManager() { return new TransactionManager(); }

void CDeviceDtmBase::LogStateRefusal(const char* prefix, LONG state) {
  DTM_LOG_ERROR(prefix << " state machine failed, current state = " << state);
}

// ---------------------------------------------------------------------------
// Type library and configuration
// ---------------------------------------------------------------------------

HRESULT CDeviceDtmBase::LoadTypeLibrary() { return _DocumentServices.LoadTypeLibrary(_AppPath.str()); }

HRESULT CDeviceDtmBase::GetRecordInfo(BSTR typeName, IRecordInfo** recordInfo) {
  return _DocumentServices.GetRecordInfo(typeName, recordInfo);
}

}  // namespace DtmLib
