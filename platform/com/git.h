// The Global Interface Table and cross-apartment proxies.
//
// RegisterInterfaceInGlobal keeps a reference to the interface and records
// the caller's apartment as the object's owner. GetInterfaceFromGlobal in the
// owner apartment (or for an object of the multithreaded apartment) returns
// the object itself; in another apartment it returns a proxy that runs each
// call on the owner thread (com::RunInApartment) while the caller blocks.
//
// Proxies are written per interface that crosses threads, with ComProxy:
//
//   class TestProxy : public com::ComProxy<ITest> {
//    public:
//     using ComProxy::ComProxy;
//     HRESULT Add(LONG a, LONG b, LONG* sum) override {
//       return Call([&](ITest* real) { return real->Add(a, b, sum); });
//     }
//   };
//   static com::ProxyRegistration<TestProxy> registerTestProxy;
//
// Arguments are passed as they are: the caller blocks until the call has
// run, so pointers to its locals stay valid, and out-values allocated on the
// owner thread (BSTR, SAFEARRAY, interfaces) are the caller's to free. An
// interface handed out by a proxied call is the owner apartment's object;
// code that keeps it and calls it from its own thread must go through the
// table as well.
//
// For an interface without a registered proxy, GetInterfaceFromGlobal from
// another apartment fails with E_NOINTERFACE and logs the identifier.
#pragma once

#include <functional>
#include <type_traits>
#include <utility>

#include "platform/com/apartment.h"
#include "platform/com/unknown.h"

struct IGlobalInterfaceTable : IUnknown {
  static constexpr GUID kIID{0x00000146, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  // Cookies are never 0. CO_E_NOTINITIALIZED when the calling thread has not
  // initialised COM; E_INVALIDARG for a null interface or cookie pointer;
  // E_NOINTERFACE when the object does not answer riid.
  virtual HRESULT RegisterInterfaceInGlobal(IUnknown* unknown, REFIID riid, DWORD* cookie) = 0;
  // E_INVALIDARG for an unknown cookie.
  virtual HRESULT RevokeInterfaceFromGlobal(DWORD cookie) = 0;
  // E_INVALIDARG for an unknown cookie; E_NOINTERFACE (logged) when a proxy is
  // needed and none is registered for riid; CO_E_NOTINITIALIZED without COM
  // on the calling thread; RPC_E_DISCONNECTED when the owner has ended.
  virtual HRESULT GetInterfaceFromGlobal(DWORD cookie, REFIID riid, void** object) = 0;
};

inline constexpr CLSID CLSID_StdGlobalInterfaceTable{0x00000323, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

namespace com {

// The process's one table.
ComPtr<IGlobalInterfaceTable> GetGlobalInterfaceTable();
// Creation entry for CoCreateInstance of CLSID_StdGlobalInterfaceTable.
HRESULT CreateStdGlobalInterfaceTable(REFIID riid, void** object);

// Makes a proxy for `real` (a pointer of interface riid, owned by `owner`)
// and stores a new reference to it in *proxy. The factory takes over the
// reference that `real` carries (the proxy releases it on the owner thread).
// It runs on the calling thread; `real` must only be used through
// RunInApartment.
using ProxyFactory = std::function<HRESULT(const ApartmentPtr& owner, void* real, void** proxy)>;
void RegisterProxyFactory(REFIID iid, ProxyFactory factory);
bool HasProxyFactory(REFIID iid);
// A proxy from the registered factory, or E_NOINTERFACE.
HRESULT CreateProxy(const ApartmentPtr& owner, REFIID iid, void* real, void** proxy);

// The base of every proxy class: holds the owner apartment and a reference to
// the real interface, runs calls in the owner apartment, answers
// QueryInterface for I (and its bases) itself and for other identifiers with
// a QueryInterface run on the owner followed by that identifier's proxy. The
// real reference is released on the owner thread (directly when the owner
// has ended).
template <class I>
class ComProxy : public ComObject<I> {
 public:
  using Interface = I;

  ComProxy(ApartmentPtr owner, ComPtr<I> real) : owner_(std::move(owner)), real_(std::move(real)) {}

 protected:
  ~ComProxy() override {
    if (real_ && owner_ && owner_->IsAlive()) RunInApartment(owner_, [this] { real_.Reset(); });
    real_.Reset();  // the owner has ended: released here
  }

  // Runs `f(real)` in the owner apartment; a method returning HRESULT passes
  // its result on, a failure to reach the owner (RPC_E_DISCONNECTED) comes
  // back instead.
  template <class F>
  HRESULT Call(F&& f) {
    HRESULT result = E_FAIL;
    HRESULT hr = RunInApartment(owner_, [&] { result = f(real_.get()); });
    return FAILED(hr) ? hr : result;
  }
  // For methods that do not return HRESULT: raises ComError when the owner
  // cannot be reached.
  template <class F>
  auto Invoke(F&& f) -> decltype(f(std::declval<I*>())) {
    using R = decltype(f(std::declval<I*>()));
    if constexpr (std::is_void_v<R>) {
      ThrowIfFailed(RunInApartment(owner_, [&] { f(real_.get()); }));
    } else {
      R result{};
      ThrowIfFailed(RunInApartment(owner_, [&] { result = f(real_.get()); }));
      return result;
    }
  }

  const ApartmentPtr& Owner() const { return owner_; }

  HRESULT QueryInterface(REFIID riid, void** object) override {
    HRESULT own = ComObject<I>::QueryInterface(riid, object);
    if (own != E_NOINTERFACE) return own;
    // Another interface of the real object: asked on the owner, wrapped in
    // that interface's proxy.
    void* other = nullptr;
    HRESULT hr = E_NOINTERFACE;
    HRESULT rc = RunInApartment(owner_, [&] { hr = real_->QueryInterface(riid, &other); });
    if (FAILED(rc)) return rc;
    if (FAILED(hr) || other == nullptr) return FAILED(hr) ? hr : E_NOINTERFACE;
    return CreateProxy(owner_, riid, other, object);  // takes over `other`
  }

 private:
  ApartmentPtr owner_;
  ComPtr<I> real_;
};

// Registers the factory of a proxy class P (derived from ComProxy<I>) for
// the identifier of I, at static initialisation.
template <class P>
struct ProxyRegistration {
  ProxyRegistration() {
    using I = typename P::Interface;
    RegisterProxyFactory(uuidof<I>(), [](const ApartmentPtr& owner, void* real, void** proxy) -> HRESULT {
      ComPtr<I> typed = ComPtr<I>::Adopt(static_cast<I*>(real));
      if (proxy == nullptr) return E_POINTER;
      ComPtr<P> made(new P(owner, std::move(typed)));
      *proxy = static_cast<I*>(made.Detach());
      return S_OK;
    });
  }
};

}  // namespace com
