#include "xmldocs/fieldbus/H1FmsInitiateResponse.h"

#include "xmldocs/fieldbus/FieldbusDocument.h"

namespace fieldbusdocs {
namespace {

class H1FmsInitiateResponse : public FieldbusDocument<_H1FmsInitiateResponse> {
 public:
  H1FmsInitiateResponse()
      : FieldbusDocument({.label = L"H1FmsInitiateResponse", .form = xmldocs::ParseForm::kFixedListTrapped,
                          .selectionNamespaces = kIdentifySelection,
                          .parseTrapLabel = L"H1FmsInitiateResponse::Parse"}) {}

  // The reference that replaces the connection's reference for every later
  // request. An answer that reports a communication error, or whose reference
  // is empty or missing, is a failed initiate: it is logged and answered with
  // a failure and no text (null), so the caller keeps the device offline
  // instead of sending every later request with an unusable reference.
  HRESULT get_CommunicationReference(BSTR* value) override {
    if (!value) return E_POINTER;
    xmldocs::ClearOut(value);
    return Refusing(L"H1FmsInitiateResponse::CommunicationReference", [&] {
      if (!FindElementByName(L"fdt:CommunicationError").isNull()) {
        xmldocs::Raise(E_FAIL, L"The FMS initiate response reports a communication error");
      }
      xml::Node response = Required(FindElementByName(L"fms:FmsInitiateResponse"));
      std::wstring reference = TextValue(Required(AttributeByName(response, L"fftypes:communicationReference")));
      if (reference.empty()) xmldocs::Raise(E_FAIL, L"The FMS initiate response carries an empty communication reference");
      *value = com::AllocBstr(reference);
    });
  }

  HRESULT get_VersionOd(SHORT* value) override { return ShortOf(value, L"fftypes:versionOd", L"H1FmsInitiateResponse::VersionOd"); }
  HRESULT get_ProfileNumberCalled(SHORT* value) override {
    return ShortOf(value, L"profileNumberCalled", L"H1FmsInitiateResponse::ProfileNumberCalled");
  }

 private:
  HRESULT ShortOf(SHORT* value, std::wstring_view attribute, std::wstring_view label) {
    if (!value) return E_POINTER;
    *value = 0;
    return Trapped(label, L"", [&] {
      xml::Node response = Required(FindElementByName(L"fms:FmsInitiateResponse"));
      *value = ShortValue(Required(AttributeByName(response, attribute)));
    });
  }
};

}  // namespace
}  // namespace fieldbusdocs

XMLDOCS_REGISTER_CLASS(fieldbusdocs::H1FmsInitiateResponse, L"H1FmsInitiateResponse", CLSID_H1FmsInitiateResponse)
