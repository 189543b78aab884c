#include "xmldocs/fieldbus/H1ConnectResponse.h"

#include "xmldocs/common/XmlSchemaCollection.h"
#include "xmldocs/fieldbus/FieldbusDocument.h"

namespace fieldbusdocs {
namespace {

// Init and Parse depart from the contract: Init traps its failures and does
// not set async; Parse binds the selection namespaces before the text loads
// and sets no selection language.
class H1ConnectResponse : public FieldbusDocument<_H1ConnectResponse> {
 public:
  H1ConnectResponse()
      : FieldbusDocument({.label = L"H1ConnectResponse", .form = xmldocs::ParseForm::kNoSelectionLanguage,
                          .selectionNamespaces = kConnectResponseSelection}) {}

  HRESULT InitDocument(IGenericDtm* dtmLog, IUnknown* schemaCollection) override {
    HRESULT hr = FieldbusDocument::InitDocument(dtmLog, schemaCollection);
    if (SUCCEEDED(hr)) return S_OK;
    xmldocs::DocError error(hr);
    return Untrapped([&] {
      LogError(L"H1ConnectResponse", L"IXmlObject_Init::IXmlObject_Init " + xmldocs::TrapText(error));
    });
  }

  HRESULT ParseDocument(BSTR xmlData) override {
    return Untrapped([&] {
      SetSelectionNamespaces(kConnectResponseSelection);
      LoadText(Text(xmlData));
    });
  }

  // The attribute's text as written, on the first element written "ConnectResponse".
  HRESULT get_CommunicationReference(BSTR* value) override {
    if (!value) return E_POINTER;
    xmldocs::ClearOut(value);
    return Trapped(L"H1ConnectResponse::CommunicationReference", L"", [&] {
      xml::Node response = Required(FindElementByName(L"ConnectResponse"));
      xml::Node reference = Required(AttributeByName(response, L"fftypes:communicationReference"));
      *value = com::AllocBstr(reference.nodeValue().value_or(L""));
    });
  }

  HRESULT get_IsCommunicationError(VARIANT_BOOL* value) override {
    if (!value) return E_POINTER;
    *value = VARIANT_FALSE;
    return Trapped(L"H1ConnectResponse::IsCommunicationError", L"", [&] {
      *value = FirstElementByName(L"fdt:CommunicationError").isNull() ? VARIANT_FALSE : VARIANT_TRUE;
    });
  }
};

}  // namespace
}  // namespace fieldbusdocs

XMLDOCS_REGISTER_CLASS(fieldbusdocs::H1ConnectResponse, L"H1ConnectResponse", CLSID_H1ConnectResponse)
