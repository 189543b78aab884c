/*
 * Loads an identification text with validation on and keeps the outcome in a flag. Parsing answers
 * success even for a bad text, so callers must ask for the flag afterwards.
 */
#include "xmldocs/fieldbus/H1DeviceIdentification.h"

#include "xmldocs/fieldbus/FieldbusDocument.h"

namespace fieldbusdocs {
namespace {

// Loads its text with schema validation and remembers whether any parse on
// this object failed; the flag never goes back to false.
class H1DeviceIdentification : public FieldbusDocument<_H1DeviceIdentification> {
 public:
  H1DeviceIdentification()
      : FieldbusDocument({.label = L"FieldBusDeviceIdentification", .form = xmldocs::ParseForm::kFixedList,
                          .selectionNamespaces = kIdentificationSelection, .validateOnParse = true}) {}

  HRESULT ParseDocument(BSTR xmlData) override {
    HRESULT hr = TrappedWith(
        [&] {
          // A false result does not throw, so the selection settings below are still applied.
          if (!LoadText(Text(xmlData))) parseError_ = true;
          SetSelectionLanguage();
          SetSelectionNamespaces(kIdentificationSelection);
        },
        [&](const xmldocs::DocError& error) {
          // Set before logging, so a failure while logging cannot lose it.
          parseError_ = true;
          LogError(L"FieldBusDeviceIdentification", L"IXmlParser_Parse " + xmldocs::TrapText(error));
        });
    // Covers a failure that the trap returns itself.
    if (FAILED(hr)) parseError_ = true;
    return S_OK;
  }

  HRESULT IsParseError(VARIANT_BOOL* value) override {
    if (!value) return E_POINTER;
    *value = parseError_ ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }

 private:
  // Before the first parse this reads as no error, which does not mean a document is loaded.
  bool parseError_ = false;
};

}  // namespace
}  // namespace fieldbusdocs

XMLDOCS_REGISTER_CLASS(fieldbusdocs::H1DeviceIdentification, L"H1DeviceIdentification", CLSID_H1DeviceIdentification)
