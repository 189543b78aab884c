/*
 * Reads two values out of a parsed FMS read answer. Both getters check the out pointer, empty the
 * result and search the document afresh, so nothing is kept between calls and the document has to
 * be parsed first. A missing element ends in the getter's own trap, which settles what the caller
 * is left with.
 */
#include "xmldocs/fieldbus/H1ReadResponse.h"

#include <string>

#include "xmldocs/fieldbus/FieldbusDocument.h"

namespace fieldbusdocs {
namespace {

class H1ReadResponse : public FieldbusDocument<_H1ReadResponse> {
 public:
  H1ReadResponse()
      : FieldbusDocument({.label = L"H1ReadResponse", .form = xmldocs::ParseForm::kFixedList,
                          .selectionNamespaces = kFmsSelection}) {}

  HRESULT get_CommunicationReference(BSTR* value) override {
    if (!value) return E_POINTER;
    xmldocs::ClearOut(value);
    return Trapped(L"H1ReadResponse ==> Get CommunicationReference", L"", [&] {
      xml::Node response = Required(FirstElementByName(L"fms:FmsReadResponse"));
      *value = TextOf(response, L"fftypes:communicationReference");
    });
  }

  // The value bytes in document order; an empty array when there are none.
  HRESULT get_CommunicationByteData(SAFEARRAY** value) override {
    if (!value) return E_POINTER;
    *value = nullptr;
    return TrappedWith(
        [&] {
          // The array is assigned only after both lookups and the conversion have succeeded, and
          // Detach hands its ownership to the caller. The trap can therefore put its empty array
          // in *value without losing an earlier one.
          xml::Node data = Required(FirstElementByName(L"fdt:CommunicationData"));
          *value = BytesValue(Required(AttributeByName(data, L"byteArray"))).Detach();
        },
        [&](const xmldocs::DocError& error) {
          *value = SafeArrayCreateVector(VT_UI1, 0, 0);
          LogError(L"CommunicationByteData", std::to_wstring(error.Number()) + L"  " + error.Description());
        });
  }
};

}  // namespace
}  // namespace fieldbusdocs

XMLDOCS_REGISTER_CLASS(fieldbusdocs::H1ReadResponse, L"H1ReadResponse", CLSID_H1ReadResponse)
