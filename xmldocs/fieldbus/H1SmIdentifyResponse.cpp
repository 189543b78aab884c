/*
 * Answers questions about a parsed identify response by searching it on each call. The text
 * getters share one lookup that lets a failure reach the caller, while the communication-error
 * test traps and logs its failures. Parsing is trapped as well, with its log text built by this
 * class.
 */
#include "xmldocs/fieldbus/H1SmIdentifyResponse.h"

#include <string>

#include "xmldocs/fieldbus/FieldbusDocument.h"

namespace fieldbusdocs {
namespace {

class H1SmIdentifyResponse : public FieldbusDocument<_H1SmIdentifyResponse> {
 public:
  H1SmIdentifyResponse()
      : FieldbusDocument({.label = L"H1SmIdentifyResponse", .form = xmldocs::ParseForm::kFixedListTrapped,
                          .selectionNamespaces = kIdentifySelection,
                          .parseTrapLabel = L"H1SmIdentifyResponse::Parse"}) {}

  // The three text gets are untrapped: a missing node fails the call.
  HRESULT get_CommunicationReference(BSTR* value) override {
    return EntryText(value, L"SmIdentifyResponse", L"fftypes:communicationReference");
  }
  HRESULT get_ResponseEntryTag(BSTR* value) override { return EntryText(value, L"SmIdentifyResponseEntry", L"fdt:tag"); }
  HRESULT get_DeviceID(BSTR* value) override { return EntryText(value, L"SmIdentifyResponseEntry", L"fftypes:devID"); }

  HRESULT get_IsCommunicationError(VARIANT_BOOL* value) override {
    if (!value) return E_POINTER;
    *value = VARIANT_FALSE;
    // The lookup is not wrapped in Required because an absent fdt:CommunicationError is an
    // ordinary answer and means false. A trapped failure also leaves the VARIANT_FALSE set above,
    // so false alone does not show that the search worked.
    return TrappedWith(
        [&] { *value = FindElementByName(L"fdt:CommunicationError").isNull() ? VARIANT_FALSE : VARIANT_TRUE; },
        [&](const xmldocs::DocError& error) {
          LogError(L"H1smIdentifyResponse IsCommunicationError",
                   L"Error in IsCommunicationError: " + std::to_wstring(error.Number()) + L"  " + error.Description());
        });
  }

 protected:
  // Joins number and description with two spaces: number 91 gives "...IXmlParser_Parse: 91  "
  // followed by the description.
  std::wstring ParseTrapText(const xmldocs::DocError& error) override {
    return L"Error in H1SmIdentifyResponse IXmlParser_Parse: " + std::to_wstring(error.Number()) + L"  " +
           error.Description();
  }

 private:
  // The result is cleared before the search, so a failed call does not leave the caller with a
  // text from this document.
  HRESULT EntryText(BSTR* value, std::wstring_view element, std::wstring_view attribute) {
    if (!value) return E_POINTER;
    xmldocs::ClearOut(value);
    return Untrapped([&] { *value = TextOf(Required(FindElementByName(element)), attribute); });
  }
};

}  // namespace
}  // namespace fieldbusdocs

XMLDOCS_REGISTER_CLASS(fieldbusdocs::H1SmIdentifyResponse, L"H1SmIdentifyResponse", CLSID_H1SmIdentifyResponse)
