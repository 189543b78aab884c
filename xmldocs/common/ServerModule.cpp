/*
 * Keeps the table of COM classes that one shared library serves and answers its entry points from
 * it. Static registrars fill the table through AddServerClass; ServerGetClassObject later finds an
 * entry by CLSID and hands out a factory, whose CreateInstance calls that entry's create function.
 * Two atomic counters, one for live objects and one for server locks, decide whether the library
 * may unload.
 */
#include "xmldocs/common/ServerModule.h"

#include <atomic>

#include "platform/win/module.h"

namespace xmldocs {

namespace {

// A function-local static is built on first use, so a registrar in another source file can add its
// class before this file's own statics are initialised.
std::vector<ServerClassEntry>& Table() {
  static std::vector<ServerClassEntry> table;
  return table;
}

std::atomic<long> g_objects{0};
std::atomic<long> g_locks{0};

// The class object: a factory for one class of the table.
class ServerClassFactory : public com::ComObject<IClassFactory> {
 public:
  explicit ServerClassFactory(const ServerClassEntry& entry) : entry_(entry) {}
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    return entry_.create(riid, object);
  }
  HRESULT LockServer(BOOL lock) override {
    if (lock) ++g_locks;
    else --g_locks;
    return S_OK;
  }

 private:
  // A copy, so the factory does not depend on the vector's storage.
  ServerClassEntry entry_;
};

}  // namespace

const std::vector<ServerClassEntry>& ServerClasses() { return Table(); }

void AddServerClass(const ServerClassEntry& entry) { Table().push_back(entry); }

void ServerObjectCreated() { ++g_objects; }
void ServerObjectDestroyed() { --g_objects; }
long ServerObjectCount() { return g_objects.load(); }

HRESULT ServerGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  for (const ServerClassEntry& entry : Table()) {
    if (entry.clsid == clsid) {
      try {
        com::ComPtr<ServerClassFactory> factory = com::MakeObject<ServerClassFactory>(entry);
        // The local pointer releases its reference on return, so the factory lives on only through
        // the interface handed out here.
        return factory->QueryInterface(riid, object);
      } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
      }
    }
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT ServerCanUnloadNow() { return g_objects.load() == 0 && g_locks.load() == 0 ? S_OK : S_FALSE; }

com::ServerClass ServerClassRegistration(const wchar_t* libraryName, const ServerClassEntry& entry) {
  com::ServerClass serverClass;
  serverClass.clsid = entry.clsid;
  // "GenericVarnP" and "DTMFunctionCall" give "GenericVarnP.DTMFunctionCall".
  serverClass.progId = std::wstring(libraryName) + L"." + entry.className;
  serverClass.description = entry.className;
  serverClass.threadingModel = L"Apartment";
  return serverClass;
}

HRESULT ServerRegister(const wchar_t* libraryName, const void* moduleAddress) {
  std::wstring file = platform::ModuleFileNameOf(moduleAddress);
  if (file.empty()) return E_FAIL;
  for (const ServerClassEntry& entry : Table()) {
    HRESULT hr = com::RegisterServerClass(ServerClassRegistration(libraryName, entry), file);
    // The first failure ends the loop; classes registered before it stay registered.
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT ServerUnregister(const wchar_t* libraryName) {
  HRESULT result = S_OK;
  for (const ServerClassEntry& entry : Table()) {
    HRESULT hr = com::UnregisterServerClass(ServerClassRegistration(libraryName, entry));
    // Goes on after a failure so the remaining classes are still removed; the last failure is
    // answered.
    if (FAILED(hr)) result = hr;
  }
  return result;
}

}  // namespace xmldocs
