// The IDispatch part of a dual interface, answered from the interface's type
// information in a type library file of the program folder (the role of ATL's
// IDispatchImpl). One implementation serves every dual interface: an object
// derives from DualInterface<I, Library> instead of I, and its late-bound
// calls (GetIDsOfNames, Invoke) follow the description of I in that library.
//
//   inline constexpr com::TypeLibraryFile kMyLibrary{L"My.tlb", LIBID_My, 1, 0};
//   class CThing : public com::DualInterface<IThing, kMyLibrary> { ... };
#pragma once

#include <mutex>

#include "platform/com/dispatch.h"
#include "platform/com/recordinfo.h"
#include "platform/com/unknown.h"

namespace com {

// A type library file of the program folder, with the identity and major
// version it must have.
struct TypeLibraryFile {
  const wchar_t* file;
  GUID guid;
  WORD major;
  WORD minor;
};

// The type information of one interface, loaded on first use and then kept
// for the life of the process. A load that fails is tried again on the next
// use (and its reason logged each time). Safe to use from any thread.
class InterfaceTypeInfo {
 public:
  InterfaceTypeInfo(const TypeLibraryFile& library, REFIID iid) : library_(library), iid_(iid) {}
  InterfaceTypeInfo(const InterfaceTypeInfo&) = delete;
  InterfaceTypeInfo& operator=(const InterfaceTypeInfo&) = delete;

  // S_OK with a reference for the caller, or why the description is missing
  // (TYPE_E_CANTLOADLIBRARY, TYPE_E_INVDATAREAD, TYPE_E_ELEMENTNOTFOUND).
  HRESULT Get(ITypeInfo** info);

 private:
  const TypeLibraryFile& library_;
  GUID iid_;
  std::mutex lock_;
  ComPtr<ITypeInfo> info_;
};

// The four IDispatch methods over an interface's type information.
HRESULT DualGetTypeInfoCount(UINT* count);
HRESULT DualGetTypeInfo(InterfaceTypeInfo& typeInfo, UINT index, ITypeInfo** info);
HRESULT DualGetIDsOfNames(InterfaceTypeInfo& typeInfo, REFIID riid, const wchar_t** names, UINT count,
                          DISPID* ids);
HRESULT DualInvoke(InterfaceTypeInfo& typeInfo, void* instance, DISPID id, REFIID riid, WORD flags,
                   DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception, UINT* argError);

template <class I, const TypeLibraryFile& Library>
class DualInterface : public I {
 public:
  HRESULT GetTypeInfoCount(UINT* count) override { return DualGetTypeInfoCount(count); }
  HRESULT GetTypeInfo(UINT index, LCID, ITypeInfo** info) override {
    return DualGetTypeInfo(TypeInfoOfInterface(), index, info);
  }
  HRESULT GetIDsOfNames(REFIID riid, const wchar_t** names, UINT count, LCID, DISPID* ids) override {
    return DualGetIDsOfNames(TypeInfoOfInterface(), riid, names, count, ids);
  }
  HRESULT Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* exception, UINT* argError) override {
    return DualInvoke(TypeInfoOfInterface(), static_cast<I*>(this), id, riid, flags, params, result, exception,
                      argError);
  }

  // The holder of I's type information (one per interface).
  static InterfaceTypeInfo& TypeInfoOfInterface() {
    static InterfaceTypeInfo holder(Library, uuidof<I>());
    return holder;
  }

 protected:
  ~DualInterface() = default;
};

}  // namespace com
