/*
 * Puts the communication reference into a loaded disconnect request, the one value this class sets
 * itself.
 */
#include "xmldocs/fieldbus/H1DisConnectRequest.h"

#include "xmldocs/fieldbus/FieldbusDocument.h"

namespace fieldbusdocs {
namespace {

class H1DisConnectRequest : public FieldbusDocument<_H1DisConnectRequest> {
 public:
  H1DisConnectRequest()
      : FieldbusDocument({.label = L"H1DisConnectRequest", .form = xmldocs::ParseForm::kFixedList,
                          .selectionNamespaces = kDisconnectSelection,
                          .loadFailureLabel = L"DisConnectRequest"}) {}

  HRESULT put_CommunicationReference(BSTR value) override {
    return Untrapped([&] {
      // XPath 1.0 has no default namespace, so the path needs the x prefix that
      // kDisconnectSelection binds.
      xml::Node request = SelectNode(L"x:FDT/x:DisconnectRequest");
      // A missing element is logged and nothing is written; a missing attribute goes through
      // Required in SetText instead.
      if (request.isNull()) {
        LogError(L"DisconnectRequest ", L"fftypes:CommunicationReference xmlNode null");
        return;
      }
      SetText(request, L"fftypes:communicationReference", Text(value));
    });
  }
};

}  // namespace
}  // namespace fieldbusdocs

XMLDOCS_REGISTER_CLASS(fieldbusdocs::H1DisConnectRequest, L"H1DisConnectRequest", CLSID_H1DisConnectRequest)
