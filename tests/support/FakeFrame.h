// The frame application as the DTM object hands it to its user interfaces:
// the data-set container (SaveRequest), the DTM events and the ActiveX
// requests. It records save, close and application-closed calls and accepts
// everything else.
#pragma once

#include <string>
#include <vector>

#include "platform/com/bstr.h"
#include "platform/fdt/FdtFrame.h"
#include "tests/support/DispatchObject.h"

namespace test_support {

// Implements three frame interfaces in one object and copies the strings of save, close and
// application-closed calls into public vectors that a test reads directly. The other event
// notifications return S_OK and leave no trace, while the schema path, data-set locking and open
// requests return E_NOTIMPL. The vectors have no lock, so calls and reads must not overlap on
// different threads.
class FakeFrame : public test_support::DispatchObject<IFdtContainer, IDtmEvents, IFdtActiveX> {
 public:
  HRESULT SaveRequest(BSTR systemTag, VARIANT_BOOL* result) override {
    // The request is granted whatever the system tag; result is written unchecked, so a caller
    // must pass a valid pointer.
    saveRequests.push_back(com::BstrToWString(systemTag));
    *result = VARIANT_TRUE;
    return S_OK;
  }
  HRESULT GetXmlSchemaPath(BSTR*) override { return E_NOTIMPL; }
  HRESULT LockDataSet(BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT UnlockDataSet(BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT OnParameterChanged(BSTR, BSTR) override { return S_OK; }
  HRESULT OnErrorMessage(BSTR, BSTR) override { return S_OK; }
  HRESULT OnProgress(BSTR, BSTR, SHORT, VARIANT_BOOL) override { return S_OK; }
  HRESULT OnUploadFinished(BSTR, VARIANT_BOOL) override { return S_OK; }
  HRESULT OnDownloadFinished(BSTR, VARIANT_BOOL) override { return S_OK; }
  HRESULT OnFunctionChanged(BSTR) override { return S_OK; }
  HRESULT OnOnlineStateChanged(BSTR, VARIANT_BOOL) override { return S_OK; }
  HRESULT OnApplicationClosed(BSTR invokeId) override {
    closedApplications.push_back(com::BstrToWString(invokeId));
    return S_OK;
  }
  HRESULT OnInvokedFunctionFinished(BSTR, VARIANT_BOOL) override { return S_OK; }
  HRESULT OnPreparedToRelease(BSTR) override { return S_OK; }
  HRESULT OnPreparedToReleaseCommunication(BSTR) override { return S_OK; }
  HRESULT OpenActiveXControlRequest(BSTR, BSTR, VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT CloseActiveXControlRequest(BSTR invokeId, VARIANT_BOOL* result) override {
    closeRequests.push_back(com::BstrToWString(invokeId));
    *result = closeAnswer;
    return S_OK;
  }

  std::vector<std::wstring> saveRequests;
  std::vector<std::wstring> closedApplications;
  std::vector<std::wstring> closeRequests;
  // Copied into the result of each close request. With VARIANT_FALSE the call still returns S_OK
  // and its invoke id is still recorded, so a refusal shows only in the result.
  VARIANT_BOOL closeAnswer = VARIANT_TRUE;
};

}  // namespace test_support
