// The reference-counted object model: IUnknown, interface identifiers,
// the smart pointer ComPtr, the object base ComObject and ComError.
#pragma once

#include <atomic>
#include <stdexcept>
#include <tuple>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/com/guid.h"
#include "platform/com/hresult.h"

// Every interface declares its identifier as `static constexpr GUID kIID`.
// An interface derived from another declares `using BaseInterface = Parent;`
// so that ComObject answers QueryInterface for the parent too.
struct IUnknown {
  static constexpr GUID kIID{0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  virtual HRESULT QueryInterface(REFIID riid, void** object) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  // Not virtual: an interface's table holds exactly its methods (slots 0-2 here),
  // as callers that count slots expect. Objects are destroyed by their own Release.
  ~IUnknown() = default;
};

template <class T>
constexpr const GUID& uuidof() {
  return T::kIID;
}

namespace com {

// The COM error exception (the role of _com_error): an HRESULT and a description.
class ComError : public std::runtime_error {
 public:
  explicit ComError(HRESULT hr, std::wstring description = {});
  HRESULT Error() const { return hr_; }
  const std::wstring& Description() const { return description_; }
  bool IsNoInterface() const { return hr_ == E_NOINTERFACE; }

 private:
  HRESULT hr_;
  std::wstring description_;
};

// Raises ComError for a failed HRESULT; returns it otherwise.
HRESULT ThrowIfFailed(HRESULT hr, std::wstring description = {});

template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(std::nullptr_t) {}  // NOLINT
  // Adds a reference (like the original smart pointers constructed from a raw pointer).
  ComPtr(T* p) : p_(p) {  // NOLINT
    if (p_) p_->AddRef();
  }
  ComPtr(const ComPtr& o) : ComPtr(o.p_) {}
  ComPtr(ComPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  ComPtr(const ComPtr<U>& o) : ComPtr(static_cast<T*>(o.get())) {}  // NOLINT
  ~ComPtr() { Reset(); }

  ComPtr& operator=(const ComPtr& o) {
    ComPtr(o).Swap(*this);
    return *this;
  }
  ComPtr& operator=(ComPtr&& o) noexcept {
    ComPtr(std::move(o)).Swap(*this);
    return *this;
  }
  ComPtr& operator=(T* p) {
    ComPtr(p).Swap(*this);
    return *this;
  }
  ComPtr& operator=(std::nullptr_t) {
    Reset();
    return *this;
  }

  // Takes over a reference the caller already owns.
  static ComPtr Adopt(T* p) {
    ComPtr r;
    r.p_ = p;
    return r;
  }
  T* Detach() { return std::exchange(p_, nullptr); }
  void Reset() {
    if (T* p = std::exchange(p_, nullptr)) p->Release();
  }
  void Swap(ComPtr& o) noexcept { std::swap(p_, o.p_); }

  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // Releases the current object and returns the slot for an out-parameter.
  T** Out() {
    Reset();
    return &p_;
  }
  void** OutVoid() { return reinterpret_cast<void**>(Out()); }

  // Queries another interface; an empty pointer and the failing HRESULT on failure.
  template <class U>
  HRESULT As(ComPtr<U>* out) const {
    if (!p_) {
      out->Reset();
      return E_POINTER;
    }
    return p_->QueryInterface(uuidof<U>(), out->OutVoid());
  }
  template <class U>
  ComPtr<U> As() const {
    ComPtr<U> out;
    As(&out);
    return out;
  }

  // Creates an object by ProgID ("Library.Class") or CLSID text through the class registry.
  HRESULT CreateInstance(const wchar_t* progIdOrClsid);
  HRESULT CreateInstance(REFCLSID clsid);

  friend bool operator==(const ComPtr& a, const ComPtr& b) { return a.p_ == b.p_; }
  friend bool operator==(const ComPtr& a, std::nullptr_t) { return a.p_ == nullptr; }

 private:
  T* p_ = nullptr;
};

namespace detail {

template <class I, class = void>
struct BaseInterfaceOf {
  using type = void;
};
template <class I>
struct BaseInterfaceOf<I, std::void_t<typename I::BaseInterface>> {
  using type = typename I::BaseInterface;
};

template <class I, class Self>
bool QueryChain(Self* self, REFIID riid, void** object) {
  if (riid == uuidof<I>()) {
    *object = static_cast<I*>(self);
    return true;
  }
  using Base = typename BaseInterfaceOf<I>::type;
  if constexpr (!std::is_void_v<Base> && !std::is_same_v<Base, IUnknown>) {
    if (riid == uuidof<Base>()) {
      *object = static_cast<Base*>(static_cast<I*>(self));
      return true;
    }
    return QueryChain<Base>(static_cast<I*>(self), riid, object);
  }
  return false;
}

}  // namespace detail

// Implements IUnknown for a class deriving from one or more interfaces.
// Objects start with a reference count of 0; create them with MakeObject.
// A class may answer further identifiers by overriding QueryExtraInterface.
template <class... Interfaces>
class ComObject : public Interfaces... {
 public:
  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (riid == uuidof<IUnknown>()) {
      *object = static_cast<IUnknown*>(static_cast<First*>(this));
    } else if (!(detail::QueryChain<Interfaces>(this, riid, object) || ...)) {
      if (!QueryExtraInterface(riid, object)) return E_NOINTERFACE;
    }
    static_cast<IUnknown*>(*object)->AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  ULONG RefCount() const { return refs_.load(); }

 protected:
  using First = std::tuple_element_t<0, std::tuple<Interfaces...>>;
  virtual ~ComObject() = default;
  // Sets *object (without AddRef) and returns true for further identifiers.
  virtual bool QueryExtraInterface(REFIID /*riid*/, void** /*object*/) { return false; }
  IUnknown* UnknownSelf() { return static_cast<IUnknown*>(static_cast<First*>(this)); }

 private:
  std::atomic<ULONG> refs_{0};
};

template <class T, class... Args>
ComPtr<T> MakeObject(Args&&... args) {
  return ComPtr<T>(new T(std::forward<Args>(args)...));
}

// Class-registry creation (see classreg.h); declared here for ComPtr::CreateInstance.
HRESULT CreateInstanceByName(const wchar_t* progIdOrClsid, REFIID riid, void** object);
HRESULT CreateInstanceByClsid(REFCLSID clsid, REFIID riid, void** object);

template <class T>
HRESULT ComPtr<T>::CreateInstance(const wchar_t* progIdOrClsid) {
  return CreateInstanceByName(progIdOrClsid, uuidof<T>(), OutVoid());
}
template <class T>
HRESULT ComPtr<T>::CreateInstance(REFCLSID clsid) {
  return CreateInstanceByClsid(clsid, uuidof<T>(), OutVoid());
}

}  // namespace com
