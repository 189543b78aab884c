/*
 * Fills a parsed identify template in place with the communication reference and the three parts
 * of the data-link address. Both elements must already be in the template, as nothing here creates
 * them.
 */
#include "xmldocs/fieldbus/H1SmIdentifyRequest.h"

#include "xmldocs/fieldbus/FieldbusDocument.h"

namespace fieldbusdocs {
namespace {

class H1SmIdentifyRequest : public FieldbusDocument<_H1SmIdentifyRequest> {
 public:
  H1SmIdentifyRequest()
      : FieldbusDocument({.label = L"H1SmIdentifyRequest", .form = xmldocs::ParseForm::kFixedList,
                          .selectionNamespaces = kIdentifySelection}) {}

  HRESULT SmIdentifyRequest(BSTR comRef, LONG linkId, LONG nodeId, LONG selector) override {
    return Trapped(L"H1SmIdentifyRequest::SmIdentifyRequest", L"", [&] {
      // The reference is written before the address is looked up, so a template without
      // fftypes:DataLinkAddress keeps the new reference but gets none of the three numbers.
      SetText(Required(FindElementByName(L"SmIdentifyRequest")), L"fftypes:communicationReference", Text(comRef));
      xml::Node address = Required(FindElementByName(L"fftypes:DataLinkAddress"));
      SetLong(address, L"linkId", linkId);
      SetLong(address, L"nodeId", nodeId);
      SetLong(address, L"selector", selector);
    });
  }
};

}  // namespace
}  // namespace fieldbusdocs

XMLDOCS_REGISTER_CLASS(fieldbusdocs::H1SmIdentifyRequest, L"H1SmIdentifyRequest", CLSID_H1SmIdentifyRequest)
