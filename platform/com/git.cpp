/*
 * Keeps a process-wide table from cookies to interface references, each with the apartment that
 * registered it, and a separate map from interface identifiers to proxy factories. Fetching shares
 * the entry out of the table, then either queries the object directly or queries it on its owner
 * and wraps the answer through CreateProxy. Each map has its own mutex, held for the map access
 * and not while objects or factories are called. A factory must be registered before its interface
 * can be fetched across apartments.
 */
#include "platform/com/git.h"

#include <mutex>
#include <unordered_map>
#include <utility>

#include "platform/log.h"
#include "platform/win/sync.h"

namespace com {
namespace {

// Runs `call` on the owner when the owner is alive and another apartment,
// else here (an ended owner cannot run it any more).
void RunOnOwnerOrHere(const ApartmentPtr& owner, const std::function<void()>& call) {
  // The owner can end between the IsAlive test and the call; the failed RunInApartment then falls
  // through to running here.
  if (owner && owner->IsAlive() && SUCCEEDED(RunInApartment(owner, call))) return;
  call();
}

// One registered interface. The reference is released on the owner thread,
// whichever thread lets the entry go last.
struct Entry {
  Entry(IUnknown* object, const IID& iid, ApartmentPtr owner) : object(object), iid(iid), owner(std::move(owner)) {}
  ~Entry() {
    if (object) RunOnOwnerOrHere(owner, [this] { std::exchange(object, nullptr)->Release(); });
  }
  Entry(const Entry&) = delete;
  Entry& operator=(const Entry&) = delete;

  IUnknown* object;  // a reference of interface `iid`
  IID iid;
  ApartmentPtr owner;
};

struct ProxyFactories {
  std::mutex mutex;
  std::unordered_map<GUID, ProxyFactory> factories;
};

ProxyFactories& Factories() {
  // Created on first use, so proxy registrations made during static initialisation find it ready,
  // and never deleted, so it outlasts static destruction.
  static auto* factories = new ProxyFactories();
  return *factories;
}

class GlobalInterfaceTable final : public ComObject<IGlobalInterfaceTable> {
 public:
  HRESULT RegisterInterfaceInGlobal(IUnknown* unknown, REFIID riid, DWORD* cookie) override {
    if (unknown == nullptr || cookie == nullptr) return E_INVALIDARG;
    *cookie = 0;
    ApartmentPtr owner = CurrentApartment();
    if (!owner) return CO_E_NOTINITIALIZED;
    void* typed = nullptr;
    HRESULT hr = unknown->QueryInterface(riid, &typed);
    if (FAILED(hr)) return hr;
    // QueryInterface already added the reference, so the entry takes it over without an AddRef.
    auto entry = std::make_shared<Entry>(static_cast<IUnknown*>(typed), riid, std::move(owner));
    std::lock_guard lock(mutex_);
    DWORD id = next_++;
    // Skips 0 on wrap-around: after cookie 0xFFFFFFFF the next one is 1.
    if (next_ == 0) next_ = 1;
    entries_.emplace(id, std::move(entry));
    *cookie = id;
    return S_OK;
  }

  HRESULT RevokeInterfaceFromGlobal(DWORD cookie) override {
    // Releasing can block on the owner thread, which may itself need the table. A concurrent fetch
    // may still share the entry; the reference then goes when that fetch finishes.
    std::shared_ptr<Entry> entry;  // let go outside the lock
    {
      std::lock_guard lock(mutex_);
      auto it = entries_.find(cookie);
      if (it == entries_.end()) return E_INVALIDARG;
      entry = std::move(it->second);
      entries_.erase(it);
    }
    return S_OK;
  }

  HRESULT GetInterfaceFromGlobal(DWORD cookie, REFIID riid, void** object) override {
    if (object == nullptr) return E_INVALIDARG;
    *object = nullptr;
    ApartmentPtr here = CurrentApartment();
    if (!here) return CO_E_NOTINITIALIZED;
    std::shared_ptr<Entry> entry;
    {
      std::lock_guard lock(mutex_);
      auto it = entries_.find(cookie);
      if (it == entries_.end()) return E_INVALIDARG;
      // This share keeps the object referenced during the unlocked calls below, even if the cookie
      // is revoked meanwhile.
      entry = it->second;
    }
    const ApartmentPtr& owner = entry->owner;
    if (owner == here || owner->IsMultithreaded()) return entry->object->QueryInterface(riid, object);
    if (!owner->IsAlive()) return RPC_E_DISCONNECTED;
    // Tested first, so a missing proxy fails without a trip to the owner thread.
    if (!HasProxyFactory(riid)) {
      PLATFORM_LOG_ERROR("GetInterfaceFromGlobal: no proxy for interface " << platform::Narrow(FormatGuid(riid))
                                                                          << " to cross to thread "
                                                                          << GetCurrentThreadId());
      return E_NOINTERFACE;
    }
    void* real = nullptr;
    HRESULT qi = E_NOINTERFACE;
    // rc tells whether the owner ran the query, qi what the object answered; real holds a
    // reference only when both succeeded.
    HRESULT rc = RunInApartment(owner, [&] { qi = entry->object->QueryInterface(riid, &real); });
    if (FAILED(rc)) return rc;
    if (FAILED(qi)) return qi;
    return CreateProxy(owner, riid, real, object);  // takes over `real`
  }

 private:
  std::mutex mutex_;
  std::unordered_map<DWORD, std::shared_ptr<Entry>> entries_;
  DWORD next_ = 0x100;
};

IGlobalInterfaceTable* Table() {
  static IGlobalInterfaceTable* table = [] {
    auto* t = new GlobalInterfaceTable();
    t->AddRef();  // the process keeps it
    return t;
  }();
  return table;
}

}  // namespace

ComPtr<IGlobalInterfaceTable> GetGlobalInterfaceTable() { return ComPtr<IGlobalInterfaceTable>(Table()); }

HRESULT CreateStdGlobalInterfaceTable(REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  return Table()->QueryInterface(riid, object);
}

void RegisterProxyFactory(REFIID iid, ProxyFactory factory) {
  auto& f = Factories();
  std::lock_guard lock(f.mutex);
  // Registering an identifier again replaces its earlier factory.
  f.factories[iid] = std::move(factory);
}

bool HasProxyFactory(REFIID iid) {
  auto& f = Factories();
  std::lock_guard lock(f.mutex);
  return f.factories.count(iid) != 0;
}

HRESULT CreateProxy(const ApartmentPtr& owner, REFIID iid, void* real, void** proxy) {
  if (proxy != nullptr) *proxy = nullptr;
  ProxyFactory factory;
  {
    auto& f = Factories();
    std::lock_guard lock(f.mutex);
    auto it = f.factories.find(iid);
    // Copied so that the factory runs unlocked and may use the factory map itself; the mutex is
    // not recursive.
    if (it != f.factories.end()) factory = it->second;
  }
  if (!factory) {
    // The reference in real is consumed on failure too, so callers must not release it afterwards.
    RunOnOwnerOrHere(owner, [real] { static_cast<IUnknown*>(real)->Release(); });
    PLATFORM_LOG_ERROR("no proxy registered for interface " << platform::Narrow(FormatGuid(iid)));
    return E_NOINTERFACE;
  }
  return factory(owner, real, proxy);
}

}  // namespace com
