/*
 * Reads the operation phase from the root element of a parsed GetFunctions request. A failure is
 * trapped and logged, and leaves the result a null BSTR, which by COM convention counts as an
 * empty string.
 */
#include "xmldocs/generic/DTMGetFunctions.h"

#include "xmldocs/common/XmlDocumentObject.h"

namespace {

class DTMGetFunctions : public xmldocs::XmlDocumentObject<_DTMGetFunctions> {
 public:
  DTMGetFunctions() : XmlDocumentObject({.label = L"DTMGetFunctions"}) {}

  HRESULT get_OperationPhase(BSTR* value) override {
    if (!value) return E_POINTER;
    *value = nullptr;
    return Trapped(L"DTMGetFunctions", L"OperationPhase ", [&] {
      xml::Node root = Required(SelectNode(L"fdt:FDT"));
      *value = com::AllocBstr(TextValue(Required(AttributeByName(root, L"operationPhase"))));
    });
  }
};

}  // namespace

XMLDOCS_REGISTER_CLASS(DTMGetFunctions, L"DTMGetFunctions", CLSID_DTMGetFunctions)
