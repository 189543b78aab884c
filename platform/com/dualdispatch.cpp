/*
 * Answers the IDispatch methods of dual interfaces from a type library in the program folder. Name
 * lookups and calls first obtain the interface's type information from InterfaceTypeInfo::Get,
 * which loads and checks the library on first use and caches the result under a mutex. The lookup
 * or call then runs on that type information after the mutex is released.
 */
#include "platform/com/dualdispatch.h"

#include "platform/log.h"
#include "platform/win/module.h"

namespace com {

HRESULT InterfaceTypeInfo::Get(ITypeInfo** info) {
  if (info == nullptr) return E_POINTER;
  *info = nullptr;
  // Held through the whole load, so threads that arrive together wait and then find info_ set
  // instead of loading the file twice.
  std::lock_guard<std::mutex> guard(lock_);
  if (!info_) {
    const std::wstring file = platform::GetProgramFolder() + library_.file;
    ComPtr<ITypeLib> library;
    HRESULT hr = LoadTypeLib(file.c_str(), library.Out());
    if (FAILED(hr)) return hr;
    GUID guid{};
    WORD major = 0;
    WORD minor = 0;
    // The minor version is not compared: when 1.0 is expected, a 1.3 file passes and a 2.0 file is
    // refused.
    if (FAILED(library->GetLibraryGuid(&guid)) || !(guid == library_.guid) ||
        FAILED(library->GetVersion(&major, &minor)) || major != library_.major) {
      PLATFORM_LOG_ERROR("type information: " << platform::Narrow(file) << " is not the expected type library");
      return TYPE_E_CANTLOADLIBRARY;
    }
    ComPtr<ITypeInfo> found;
    hr = library->GetTypeInfoOfGuid(iid_, found.Out());
    TYPEKIND kind = TKIND_RECORD;
    if (FAILED(hr) || FAILED(found->GetTypeKind(&kind)) || kind != TKIND_DISPATCH) {
      PLATFORM_LOG_ERROR("type information: " << platform::Narrow(file) << " does not describe interface "
                                              << platform::Narrow(FormatGuid(iid_)));
      return TYPE_E_ELEMENTNOTFOUND;
    }
    info_ = found;
  }
  *info = ComPtr<ITypeInfo>(info_).Detach();
  return S_OK;
}

HRESULT DualGetTypeInfoCount(UINT* count) {
  if (count == nullptr) return E_POINTER;
  *count = 1;
  return S_OK;
}

HRESULT DualGetTypeInfo(InterfaceTypeInfo& typeInfo, UINT index, ITypeInfo** info) {
  if (info == nullptr) return E_POINTER;
  *info = nullptr;
  if (index != 0) return DISP_E_BADINDEX;
  return typeInfo.Get(info);
}

HRESULT DualGetIDsOfNames(InterfaceTypeInfo& typeInfo, REFIID riid, const wchar_t** names, UINT count,
                          DISPID* ids) {
  // IDispatch reserves riid, so anything but the null GUID is refused before the library is
  // touched.
  if (!(riid == GUID{})) return DISP_E_UNKNOWNINTERFACE;
  ComPtr<ITypeInfo> info;
  HRESULT hr = typeInfo.Get(info.Out());
  if (FAILED(hr)) return hr;
  return info->GetIDsOfNames(names, count, ids);
}

HRESULT DualInvoke(InterfaceTypeInfo& typeInfo, void* instance, DISPID id, REFIID riid, WORD flags,
                   DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception, UINT* argError) {
  if (!(riid == GUID{})) return DISP_E_UNKNOWNINTERFACE;
  ComPtr<ITypeInfo> info;
  HRESULT hr = typeInfo.Get(info.Out());
  if (FAILED(hr)) return hr;
  // instance must be the pointer of the described interface itself, which is why DualInterface
  // passes static_cast<I*>(this).
  return info->Invoke(instance, id, flags, params, result, exception, argError);
}

}  // namespace com
