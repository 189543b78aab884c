// TEST DOUBLE of the DTM object's services for the method host
// (IGenericDtmExternal): a host registry that keeps what is registered and
// hands it out by function id, function-call documents and host settings
// made from the function id, and a private-dialog setting. The test decides
// whether registration fails; it sees every registration.
#pragma once

#include <string>
#include <vector>

#include "interfaces/GenericDtm.h"
#include "platform/com/bstr.h"
#include "platform/com/unknown.h"
#include "tests/support/DispatchObject.h"

namespace test_support {

class FakeDtmExternal : public test_support::DispatchObject<IGenericDtmExternal> {
 public:
  struct Registration {
    com::ComPtr<IUnknown> host;
    std::wstring invokeId;
    INT functionId;
  };
  HRESULT GetFunctionCallDocument(INT functionId, BSTR* xml) override {
    *xml = com::AllocBstr(L"<FDT><FDTFunctionCall functionId=\"" + std::to_wstring(functionId) + L"\"/></FDT>");
    return S_OK;
  }
  HRESULT GetMeta(INT functionId, BSTR* text) override {
    *text = com::AllocBstr(L"[DtmHostGui]\nFunction=" + std::to_wstring(functionId) + L"\n");
    return S_OK;
  }
  HRESULT RegisterMethodHost(IUnknown* host, BSTR invokeId, INT functionId) override {
    if (FAILED(registerResult)) return registerResult;
    registrations.push_back({com::ComPtr<IUnknown>(host), com::BstrToWString(invokeId), functionId});
    return S_OK;
  }
  HRESULT UnRegisterMethodHost(BSTR) override { return E_NOTIMPL; }
  HRESULT GetMethodHostByFunctionId(INT functionId, IUnknown** host) override {
    *host = nullptr;
    for (auto& r : registrations) {
      if (r.functionId != functionId) continue;
      *host = r.host.get();
      (*host)->AddRef();
    }
    return S_OK;
  }
  HRESULT IsPrivateDialogEnabled(VARIANT_BOOL* enabled) override {
    *enabled = privateDialogs ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }

  bool privateDialogs = true;
  HRESULT registerResult = S_OK;
  std::vector<Registration> registrations;
};

}  // namespace test_support
