/*
 * Fills in a loaded FMS initiate request. Each method finds its own element and overwrites
 * attributes that must already exist there, so the methods can be called in any order once the
 * document is loaded.
 */
#include "xmldocs/fieldbus/H1FmsInitiateRequest.h"

#include "xmldocs/fieldbus/FieldbusDocument.h"

namespace fieldbusdocs {
namespace {

class H1FmsInitiateRequest : public FieldbusDocument<_H1FmsInitiateRequest> {
 public:
  H1FmsInitiateRequest()
      : FieldbusDocument({.label = L"H1FmsInitiateRequest", .form = xmldocs::ParseForm::kFixedListTrapped,
                          .selectionNamespaces = kIdentifySelection,
                          .parseTrapLabel = L"H1FmsInitiateRequest::Parse"}) {}

  // connectOption is the kind of connection asked for (the DTM sends "VCRSelector").
  HRESULT FmsInitiateRequest(BSTR connectOption, BSTR comRef, BSTR tag) override {
    return Trapped(L"H1FmsInitiateRequest::FmsInitiateRequest", L"", [&] {
      xml::Node request = Required(FindElementByName(L"fms:FmsInitiateRequest"));
      // The attributes are written one by one without rollback: if fdt:tag is missing, the first
      // two keep their new values.
      SetText(request, L"connectOption", Text(connectOption));
      SetText(request, L"fftypes:communicationReference", Text(comRef));
      SetText(request, L"fdt:tag", Text(tag));
    });
  }

  HRESULT DataLinkAddress(LONG linkId, LONG nodeId, LONG selector) override {
    return Trapped(L"H1FmsInitiateRequest::DataLinkAddress", L"", [&] {
      // The lookup uses the name with its prefix, so the document must write it as
      // fftypes:DataLinkAddress.
      xml::Node address = Required(FindElementByName(L"fftypes:DataLinkAddress"));
      SetLong(address, L"linkId", linkId);
      SetLong(address, L"nodeId", nodeId);
      SetLong(address, L"selector", selector);
    });
  }

  // Inside the body the parameter hides the method of the same name, so the lambda captures the
  // text passed in.
  HRESULT vfdTag(BSTR vfdTag) override {
    return Trapped(L"H1FmsInitiateRequest::vfdTag", L"",
                   [&] { SetText(Required(FindElementByName(L"fftypes:VfdTag")), L"vfdTag", Text(vfdTag)); });
  }
};

}  // namespace
}  // namespace fieldbusdocs

XMLDOCS_REGISTER_CLASS(fieldbusdocs::H1FmsInitiateRequest, L"H1FmsInitiateRequest", CLSID_H1FmsInitiateRequest)
