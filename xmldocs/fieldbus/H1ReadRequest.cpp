#include "xmldocs/fieldbus/H1ReadRequest.h"

#include "xmldocs/fieldbus/FieldbusDocument.h"

namespace fieldbusdocs {
namespace {

class H1ReadRequest : public FieldbusDocument<_H1ReadRequest> {
 public:
  H1ReadRequest()
      : FieldbusDocument({.label = L"H1ReadRequest", .form = xmldocs::ParseForm::kFixedList,
                          .selectionNamespaces = kFmsSelection}) {}

  // A request that cannot be completed is logged and refused with the
  // failure, so that no half-built request is sent as a good one.
  HRESULT ReadRequest(BSTR comRef, LONG index, LONG subIndex) override {
    return Refusing(L"H1ReadRequest::ReadRequest",
                    [&] { WriteObjectAddress(L"fms:FmsReadRequest", comRef, index, subIndex); });
  }
};

}  // namespace
}  // namespace fieldbusdocs

XMLDOCS_REGISTER_CLASS(fieldbusdocs::H1ReadRequest, L"H1ReadRequest", CLSID_H1ReadRequest)
