#include "xmldocs/fieldbus/H1WriteRequest.h"

#include "xmldocs/fieldbus/FieldbusDocument.h"

namespace fieldbusdocs {
namespace {

class H1WriteRequest : public FieldbusDocument<_H1WriteRequest> {
 public:
  H1WriteRequest()
      : FieldbusDocument({.label = L"H1WriteRequest", .form = xmldocs::ParseForm::kFixedList,
                          .selectionNamespaces = kFmsSelection}) {}

  // data is read, not changed; the caller keeps its array. A missing array,
  // node or attribute is logged and refused with the failure.
  HRESULT WriteRequest(BSTR comRef, LONG index, LONG subIndex, SAFEARRAY** data) override {
    return Refusing(L"H1WriteRequest::WriteRequest", [&] {
      xml::Node request = WriteObjectAddress(L"fms:FmsWriteRequest", comRef, index, subIndex);
      xml::Node communication = Required(SelectNode(request, L"fdt:CommunicationData"));
      PutBytes(Required(AttributeByName(communication, L"byteArray")), data ? *data : nullptr);
    });
  }
};

}  // namespace
}  // namespace fieldbusdocs

XMLDOCS_REGISTER_CLASS(fieldbusdocs::H1WriteRequest, L"H1WriteRequest", CLSID_H1WriteRequest)
