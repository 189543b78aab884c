// Small helpers shared by the request tests: requests made with ids and a
// priority, and a fake IDtmDataExchange that counts its references.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "CoreLib/DtmLib/Request.h"
#include "interfaces/GenericDtm.h"
#include "platform/com/unknown.h"
#include "tests/support/DispatchObject.h"

namespace requests_test {

// A read request with the given priority and ids (the request id doubles as
// a label in the tests).
inline std::unique_ptr<DtmLib::DtmReadRequest> MakeRead(LONG priority, const std::wstring& requestId,
                                                         const std::wstring& invokeId = L"ui") {
  auto r = std::make_unique<DtmLib::DtmReadRequest>();
  r->SetPriority(priority);
  r->SetRequestId(requestId.c_str());
  r->SetInvokeId(invokeId.c_str());
  return r;
}

inline std::wstring IdOf(const DtmLib::Request* r) { return r ? com::BstrToWString(r->GetRequestId()) : L"<null>"; }

// A requester that records nothing: only its reference count matters.
class FakeDataExchange : public test_support::DispatchObject<IDtmDataExchange> {
 public:
  HRESULT ReadAsyncCallback(SAFEARRAY*, BSTR, ULONG) override { return S_OK; }
  HRESULT WriteAsyncCallback(SAFEARRAY*, BSTR, ULONG) override { return S_OK; }
};

}  // namespace requests_test
