/*
 * Writes the numeric attributes of a connect request into a document that must already be loaded.
 * Both setters go through one helper that looks the element up anew, so they can be called in
 * either order.
 */
#include "xmldocs/fieldbus/H1ConnectRequest.h"

#include <string>

#include "xmldocs/fieldbus/FieldbusDocument.h"

namespace fieldbusdocs {
namespace {

class H1ConnectRequest : public FieldbusDocument<_H1ConnectRequest> {
 public:
  H1ConnectRequest()
      : FieldbusDocument({.label = L"H1ConnectRequest", .form = xmldocs::ParseForm::kRootNamespace}) {}

  // Both store the 16-bit value as its decimal text.
  HRESULT put_api(SHORT value) override { return SetConnectAttribute(L"api", value); }
  HRESULT put_BusAddress(SHORT value) override { return SetConnectAttribute(L"busAddress", value); }

 private:
  HRESULT SetConnectAttribute(std::wstring_view attribute, SHORT value) {
    return Untrapped([&] {
      xml::Node request = Required(SelectNode(L"fdt:FDT/fdt:ConnectRequest"));
      // The SHORT promotes to int, so 20 becomes "20" and -1 becomes "-1", without padding.
      SetText(request, attribute, std::to_wstring(value));
    });
  }
};

}  // namespace
}  // namespace fieldbusdocs

XMLDOCS_REGISTER_CLASS(fieldbusdocs::H1ConnectRequest, L"H1ConnectRequest", CLSID_H1ConnectRequest)
