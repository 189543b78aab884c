// Test doubles of dual interfaces: a COM object whose IDispatch has no type
// information (no type info, no names, no late-bound calls), as the
// libraries' own objects answer it. One set of the four members serves every
// dual interface the object implements.
#pragma once

#include "platform/com/dispatch.h"
#include "platform/com/unknown.h"

namespace test_support {

template <class... Interfaces>
class DispatchObject : public com::ComObject<Interfaces...> {
 public:
  HRESULT GetTypeInfoCount(UINT* count) override {
    if (count) *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, const wchar_t**, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }
};

}  // namespace test_support
