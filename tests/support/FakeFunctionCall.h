// The function-call document as the user-interface containers read it: only
// its function id.
#pragma once

#include "interfaces/XmlObject.h"
#include "tests/support/DispatchObject.h"
#include "xmldocs/generic/DTMFunctionCall.h"

namespace test_support {

class FakeFunctionCall : public DispatchObject<IXmlObject, _DTMFunctionCall> {
 public:
  explicit FakeFunctionCall(SHORT id) : id_(id) {}
  HRESULT Init(IGenericDtm*, IUnknown*) override { return S_OK; }
  HRESULT get_functionID(SHORT* value) override {
    *value = id_;
    return S_OK;
  }
  HRESULT put_functionID(SHORT value) override {
    id_ = value;
    return S_OK;
  }

 private:
  SHORT id_;
};

}  // namespace test_support
