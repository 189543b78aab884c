#include "platform/com/classreg.h"

#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "platform/com/git.h"

#include "platform/log.h"
#include "platform/win/module.h"
#include "platform/win/registry.h"

namespace {

namespace reg = platform::registry;

std::wstring ClassKey(REFCLSID clsid) { return L"CLSID\\" + com::FormatGuid(clsid); }

std::optional<CLSID> ClsidOfProgIdKey(const std::wstring& progId) {
  auto text = reg::GetString(HKEY_CLASSES_ROOT, progId + L"\\CLSID");
  if (!text) return std::nullopt;
  return com::ParseGuid(*text);
}

// A ProgID key names one registry key: no separators, not empty.
bool IsProgIdText(const std::wstring& text) {
  return !text.empty() && text.find(L'\\') == std::wstring::npos;
}

// What creation by ProgID found in the store, kept until the store changes:
// a class (un)registered by this process, the file rewritten by another
// process or another file named all move the store's change count, and the
// next lookup then starts afresh. Only successful lookups are kept, so
// failures are looked up (and logged) every time as before.
class ClassCache {
 public:
  static ClassCache& Instance() {
    static ClassCache* cache = new ClassCache();  // lives for the process; used from static destructors too
    return *cache;
  }

  // The store's change count now (one check of the file); pass it to the
  // calls below so that a value found meanwhile is kept only when nothing
  // changed since.
  static std::uint64_t Now() { return reg::ChangeCount(); }

  std::optional<CLSID> FindClass(std::uint64_t now, const std::wstring& progId) {
    std::lock_guard lock(mu_);
    Refresh(now);
    auto it = classes_.find(Fold(progId));
    if (it == classes_.end()) return std::nullopt;
    return it->second;
  }
  void KeepClass(std::uint64_t now, const std::wstring& progId, const CLSID& clsid) {
    std::lock_guard lock(mu_);
    Refresh(now);
    if (changeCount_ == now) classes_[Fold(progId)] = clsid;
  }

  DllGetClassObjectFunction FindServer(std::uint64_t now, const CLSID& clsid) {
    std::lock_guard lock(mu_);
    Refresh(now);
    auto it = servers_.find(clsid);
    return it == servers_.end() ? nullptr : it->second;
  }
  void KeepServer(std::uint64_t now, const CLSID& clsid, DllGetClassObjectFunction entry) {
    std::lock_guard lock(mu_);
    Refresh(now);
    if (changeCount_ == now) servers_[clsid] = entry;
  }

 private:
  // Drops everything found under an older change count. A caller that took
  // its count before another caller's newer one keeps nothing.
  void Refresh(std::uint64_t now) {
    if (now <= changeCount_) return;
    changeCount_ = now;
    classes_.clear();
    servers_.clear();
  }
  // ProgIDs compare without regard to ASCII letter case, as the store's key names do.
  static std::wstring Fold(const std::wstring& text) {
    std::wstring out(text);
    for (auto& c : out)
      if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    return out;
  }

  std::mutex mu_;
  std::uint64_t changeCount_ = 0;
  std::unordered_map<std::wstring, CLSID> classes_;                    // by folded ProgID
  std::unordered_map<CLSID, DllGetClassObjectFunction> servers_;       // DllGetClassObject of the class's server
};

// The class objects the program serves itself, by CLSID.
struct RegisteredClassObjects {
  std::mutex mu;
  DWORD nextCookie = 1;
  std::unordered_map<CLSID, std::pair<DWORD, com::ComPtr<IUnknown>>> byClass;

  static RegisteredClassObjects& Instance() {
    static RegisteredClassObjects* objects = new RegisteredClassObjects();  // lives for the process
    return *objects;
  }
};

HRESULT CallServerEntry(const std::wstring& moduleName, const char* entry) {
  HMODULE module = GetModuleHandleW(moduleName.c_str());
  if (!module) module = LoadLibraryW(moduleName.c_str());
  if (!module) return CO_E_DLLNOTFOUND;
  auto function = reinterpret_cast<DllRegisterServerFunction>(GetProcAddress(module, entry));
  if (!function) {
    PLATFORM_LOG_ERROR("Server library " << platform::Narrow(moduleName) << " has no " << entry);
    return CO_E_ERRORINDLL;
  }
  return function();
}

}  // namespace

HRESULT CLSIDFromProgID(LPCWSTR progId, CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = GUID_NULL;
  if (!progId) return E_INVALIDARG;
  std::wstring text(progId);
  if (!text.empty() && text.front() == L'{') {
    auto parsed = com::ParseGuid(text);
    if (!parsed) return CO_E_CLASSSTRING;
    *clsid = *parsed;
    return S_OK;
  }
  if (!IsProgIdText(text)) return CO_E_CLASSSTRING;
  ClassCache& cache = ClassCache::Instance();
  const std::uint64_t now = ClassCache::Now();
  if (auto kept = cache.FindClass(now, text)) {
    *clsid = *kept;
    return S_OK;
  }
  auto found = ClsidOfProgIdKey(text);
  if (!found) {
    // A ProgID that names its current version only.
    auto current = reg::GetString(HKEY_CLASSES_ROOT, text + L"\\CurVer");
    if (current && IsProgIdText(*current)) found = ClsidOfProgIdKey(*current);
  }
  if (!found) return CO_E_CLASSSTRING;
  cache.KeepClass(now, text, *found);
  *clsid = *found;
  return S_OK;
}

HRESULT ProgIDFromCLSID(REFCLSID clsid, std::wstring* progId) {
  if (!progId) return E_POINTER;
  progId->clear();
  auto text = reg::GetString(HKEY_CLASSES_ROOT, ClassKey(clsid) + L"\\ProgID");
  if (!text || text->empty()) return REGDB_E_CLASSNOTREG;
  *progId = *text;
  return S_OK;
}

HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void*, REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (context & CLSCTX_LOCAL_SERVER) {
    com::ComPtr<IUnknown> served;
    {
      RegisteredClassObjects& objects = RegisteredClassObjects::Instance();
      std::lock_guard lock(objects.mu);
      auto it = objects.byClass.find(clsid);
      if (it != objects.byClass.end()) served = it->second.second;
    }
    if (served) return served->QueryInterface(riid, object);
  }
  if ((context & CLSCTX_INPROC_SERVER) == 0) return REGDB_E_CLASSNOTREG;  // no other servers exist
  ClassCache& cache = ClassCache::Instance();
  const std::uint64_t now = ClassCache::Now();
  if (DllGetClassObjectFunction kept = cache.FindServer(now, clsid)) return kept(clsid, riid, object);

  auto serverFile = reg::GetString(HKEY_CLASSES_ROOT, ClassKey(clsid) + L"\\InprocServer32");
  if (!serverFile || serverFile->empty()) return REGDB_E_CLASSNOTREG;
  // The server is loaded with a reference of its own (also when another part
  // of the process had loaded it already): a kept entry point must not
  // outlive its library when that part frees its reference.
  HMODULE module = LoadLibraryW(serverFile->c_str());
  if (!module) return CO_E_DLLNOTFOUND;
  auto getClassObject = reinterpret_cast<DllGetClassObjectFunction>(GetProcAddress(module, "DllGetClassObject"));
  if (!getClassObject) {
    PLATFORM_LOG_ERROR("Server " << platform::Narrow(*serverFile) << " has no DllGetClassObject");
    return CO_E_ERRORINDLL;
  }
  cache.KeepServer(now, clsid, getClassObject);
  return getClassObject(clsid, riid, object);
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // The process's Global Interface Table is built in, not served by a library.
  if (clsid == CLSID_StdGlobalInterfaceTable) {
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    return com::CreateStdGlobalInterfaceTable(riid, object);
  }
  com::ComPtr<IClassFactory> factory;
  HRESULT hr = CoGetClassObject(clsid, context, nullptr, uuidof<IClassFactory>(), factory.OutVoid());
  if (FAILED(hr)) return hr;
  if (!factory) return E_UNEXPECTED;
  return factory->CreateInstance(outer, riid, object);
}

namespace com {

HRESULT CreateInstanceByName(const wchar_t* progIdOrClsid, REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  CLSID clsid;
  HRESULT hr = CLSIDFromProgID(progIdOrClsid, &clsid);
  if (FAILED(hr)) return hr;
  return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, riid, object);
}

HRESULT CreateInstanceByClsid(REFCLSID clsid, REFIID riid, void** object) {
  return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, riid, object);
}

HRESULT RegisterServerClass(const ServerClass& serverClass, const std::wstring& serverFile) {
  const std::wstring classKey = ClassKey(serverClass.clsid);
  const std::wstring clsidText = FormatGuid(serverClass.clsid);
  const std::wstring& progId = serverClass.progId;
  const std::wstring& versioned = serverClass.versionedProgId;
  if ((!progId.empty() && !IsProgIdText(progId)) || (!versioned.empty() && !IsProgIdText(versioned)) ||
      serverFile.empty())
    return E_INVALIDARG;

  bool ok = true;
  auto set = [&](const std::wstring& key, const std::wstring& name, const std::wstring& value) {
    ok = ok && reg::SetString(HKEY_CLASSES_ROOT, key, name, value) == ERROR_SUCCESS;
  };
  set(classKey, L"", serverClass.description);
  set(classKey + L"\\InprocServer32", L"", serverFile);
  set(classKey + L"\\InprocServer32", L"ThreadingModel", serverClass.threadingModel);
  if (!versioned.empty() || !progId.empty()) set(classKey + L"\\ProgID", L"", versioned.empty() ? progId : versioned);
  if (!progId.empty()) set(classKey + L"\\VersionIndependentProgID", L"", progId);
  for (const GUID& category : serverClass.implementedCategories)
    ok = ok && reg::CreateKey(HKEY_CLASSES_ROOT, classKey + L"\\Implemented Categories\\" + FormatGuid(category)) ==
                   ERROR_SUCCESS;
  if (!progId.empty()) {
    set(progId, L"", serverClass.description);
    set(progId + L"\\CLSID", L"", clsidText);
    if (!versioned.empty()) set(progId + L"\\CurVer", L"", versioned);
  }
  if (!versioned.empty()) {
    set(versioned, L"", serverClass.description);
    set(versioned + L"\\CLSID", L"", clsidText);
  }
  if (!ok) {
    PLATFORM_LOG_ERROR("Cannot register class " << platform::Narrow(clsidText) << " (" << platform::Narrow(serverFile) << ")");
    return REGDB_E_WRITEREGDB;
  }
  return S_OK;
}

HRESULT UnregisterServerClass(const ServerClass& serverClass) {
  bool ok = true;
  auto removeTree = [&](const std::wstring& key) {
    LSTATUS status = reg::DeleteTree(HKEY_CLASSES_ROOT, key);
    ok = ok && (status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND);
  };
  // A ProgID is removed only while it still names this class (another server may own it now).
  for (const std::wstring* progId : {&serverClass.progId, &serverClass.versionedProgId}) {
    if (!IsProgIdText(*progId)) continue;
    auto owner = ClsidOfProgIdKey(*progId);
    if (owner && *owner == serverClass.clsid) removeTree(*progId);
  }
  removeTree(ClassKey(serverClass.clsid));
  return ok ? S_OK : REGDB_E_WRITEREGDB;
}

namespace {

// A library's entries are written to the store at once, when its entry point
// returns: one write instead of one per value.
HRESULT CallServerEntryInBatch(const std::wstring& moduleName, const char* entry) {
  reg::ChangeBatch batch;
  const HRESULT result = CallServerEntry(moduleName, entry);
  if (batch.Close() != ERROR_SUCCESS) return FAILED(result) ? result : REGDB_E_WRITEREGDB;
  return result;
}

}  // namespace

HRESULT RegisterServerLibrary(const std::wstring& moduleName) {
  return CallServerEntryInBatch(moduleName, "DllRegisterServer");
}

HRESULT UnregisterServerLibrary(const std::wstring& moduleName) {
  return CallServerEntryInBatch(moduleName, "DllUnregisterServer");
}

std::vector<CLSID> ClassesImplementingCategory(const GUID& category) {
  std::vector<CLSID> classes;
  const std::wstring categoryText = FormatGuid(category);
  for (const std::wstring& name : reg::SubKeys(HKEY_CLASSES_ROOT, L"CLSID")) {
    auto clsid = ParseGuid(name);
    if (!clsid) continue;
    if (reg::KeyExists(HKEY_CLASSES_ROOT, L"CLSID\\" + name + L"\\Implemented Categories\\" + categoryText))
      classes.push_back(*clsid);
  }
  return classes;
}

}  // namespace com

HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* classObject, DWORD context, DWORD, DWORD* cookie) {
  if (!classObject || !cookie) return E_INVALIDARG;
  *cookie = 0;
  if ((context & CLSCTX_LOCAL_SERVER) == 0) return E_INVALIDARG;
  RegisteredClassObjects& objects = RegisteredClassObjects::Instance();
  std::lock_guard lock(objects.mu);
  if (objects.byClass.count(clsid)) return CO_E_OBJISREG;
  *cookie = objects.nextCookie++;
  objects.byClass.emplace(clsid, std::make_pair(*cookie, com::ComPtr<IUnknown>(classObject)));
  return S_OK;
}

HRESULT CoRevokeClassObject(DWORD cookie) {
  com::ComPtr<IUnknown> released;  // released outside the lock
  RegisteredClassObjects& objects = RegisteredClassObjects::Instance();
  std::lock_guard lock(objects.mu);
  for (auto it = objects.byClass.begin(); it != objects.byClass.end(); ++it) {
    if (it->second.first != cookie) continue;
    released = std::move(it->second.second);
    objects.byClass.erase(it);
    return S_OK;
  }
  return CO_E_OBJNOTREG;
}
