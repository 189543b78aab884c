// A stand-in of the DTM's FDT interface for tests that hand it on but call
// none of its life-cycle members: each answers E_NOTIMPL. `Others` are the
// further interfaces the stand-in implements itself.
#pragma once

#include "platform/fdt/Dtm.h"
#include "tests/support/DispatchObject.h"

namespace test_support {

template <class... Others>
class UnusedDtm : public DispatchObject<IDtm, Others...> {
 public:
  HRESULT Environment(BSTR, IFdtContainer*, VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT InitNew(BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT Config(BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT SetCommunication(IFdtCommunication*, VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT PrepareToRelease(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT PrepareToReleaseCommunication(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT ReleaseCommunication(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT PrepareToDelete(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT SetLanguage(LONG, VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT GetFunctions(BSTR, BSTR*) override { return E_NOTIMPL; }
  HRESULT InvokeFunctionRequest(BSTR, BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT PrivateDialogEnabled(VARIANT_BOOL, VARIANT_BOOL*) override { return E_NOTIMPL; }
};

}  // namespace test_support
