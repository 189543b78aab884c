/*
 * Reads and writes one number, the function identifier, in a parsed function-call document. Both
 * accessors reach it through the same attribute lookup, and their failures go to the caller
 * untrapped.
 */
#include "xmldocs/generic/DTMFunctionCall.h"

#include <string>

#include "xmldocs/common/XmlDocumentObject.h"

namespace {

constexpr const wchar_t* kCallPath = L"fdt:FDT/fdt:FDTFunctionCall";
constexpr const wchar_t* kFunctionIdAttribute = L"func:functionId";

class DTMFunctionCall : public xmldocs::XmlDocumentObject<_DTMFunctionCall> {
 public:
  DTMFunctionCall() : XmlDocumentObject({.label = L"DTMFunctionCall"}) {}

  HRESULT get_functionID(SHORT* value) override {
    if (!value) return E_POINTER;
    *value = 0;
    // A failed read leaves 0 in *value, so the caller has to check the HRESULT to tell it from a
    // stored 0.
    return Untrapped([&] { *value = ShortValue(Required(FunctionIdAttribute())); });
  }

  HRESULT put_functionID(SHORT value) override {
    return Untrapped([&] { PutText(Required(FunctionIdAttribute()), std::to_wstring(value)); });
  }

 private:
  // A missing element fails here, while a missing attribute comes back as a null node that the
  // callers reject with Required.
  xml::Node FunctionIdAttribute() { return AttributeByName(Required(SelectNode(kCallPath)), kFunctionIdAttribute); }
};

}  // namespace

XMLDOCS_REGISTER_CLASS(DTMFunctionCall, L"DTMFunctionCall", CLSID_DTMFunctionCall)
