// A test double of a user-interface container's IDtmContainerControl as the
// controls on its pages call it: UserValueChanged records the name of the
// calling control (read through its IDtmControl Name) and can be made to
// fail. Every other method answers E_NOTIMPL.
#pragma once

#include <string>
#include <vector>

#include "interfaces/DtmContainerControl.h"
#include "interfaces/DtmControls.h"
#include "platform/com/bstr.h"
#include "tests/support/DispatchObject.h"

class FakeDtmContainerControl : public test_support::DispatchObject<IDtmContainerControl> {
 public:
  // Names of the controls that reported an edit, in call order.
  const std::vector<std::wstring>& UserValueChangedCalls() const { return calls_; }
  void ClearCalls() { calls_.clear(); }
  void FailUserValueChanged(HRESULT hr) { failure_ = hr; }

  HRESULT UserValueChanged(IDtmControl* control) override {
    std::wstring name = L"<null>";
    if (control != nullptr) {
      com::Bstr text;
      if (SUCCEEDED(control->get_Name(text.Out()))) name = text.str();
    }
    calls_.push_back(name);
    return failure_;
  }
  HRESULT GetInvokeID(BSTR*) override { return E_NOTIMPL; }
  HRESULT Notify(INT) override { return E_NOTIMPL; }
  HRESULT NotifyPage(INT, BSTR, INT) override { return E_NOTIMPL; }
  HRESULT GetFunctionId(INT*) override { return E_NOTIMPL; }
  HRESULT RefreshWindow() override { return E_NOTIMPL; }
  HRESULT RefreshItems(SAFEARRAY**) override { return E_NOTIMPL; }
  HRESULT LaunchUI(INT) override { return E_NOTIMPL; }
  HRESULT IsChangingView(VARIANT_BOOL*) override { return E_NOTIMPL; }

 private:
  std::vector<std::wstring> calls_;
  HRESULT failure_ = S_OK;
};
