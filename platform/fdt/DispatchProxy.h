// The base of the Global Interface Table proxies of dual interfaces: a
// com::ComProxy that also runs the four IDispatch methods in the owner
// apartment. A proxy of a dual interface I derives from DispatchProxy<I> and
// adds I's own methods, each one line through Call:
//
//   class ContainerProxy final : public fdt::DispatchProxy<IFdtContainer> {
//    public:
//     using DispatchProxy::DispatchProxy;
//     HRESULT SaveRequest(BSTR tag, VARIANT_BOOL* result) override {
//       return Call([&](IFdtContainer* real) { return real->SaveRequest(tag, result); });
//     }
//     ...
//   };
//   static com::ProxyRegistration<ContainerProxy> registerContainerProxy;
#pragma once

#include "platform/com/dispatch.h"
#include "platform/com/git.h"

namespace fdt {

template <class I>
class DispatchProxy : public com::ComProxy<I> {
 public:
  using com::ComProxy<I>::ComProxy;

  HRESULT GetTypeInfoCount(UINT* count) override {
    return this->Call([&](I* real) { return real->GetTypeInfoCount(count); });
  }
  HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override {
    return this->Call([&](I* real) { return real->GetTypeInfo(index, lcid, info); });
  }
  HRESULT GetIDsOfNames(REFIID riid, const wchar_t** names, UINT count, LCID lcid, DISPID* ids) override {
    return this->Call([&](I* real) { return real->GetIDsOfNames(riid, names, count, lcid, ids); });
  }
  HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* exception, UINT* argError) override {
    return this->Call(
        [&](I* real) { return real->Invoke(id, riid, lcid, flags, params, result, exception, argError); });
  }
};

}  // namespace fdt
