#include "xmldocs/generic/DeviceType.h"

#include <string>

#include "xmldocs/common/XmlDocumentObject.h"

namespace {

// The list index is a 16-bit signed counter: more elements than it can
// count fail with an overflow rather than wrapping.
constexpr long kMaxListEntries = 32767;

class DeviceType : public xmldocs::XmlDocumentObject<_DeviceType> {
 public:
  DeviceType() : XmlDocumentObject({.label = L"DeviceType", .loadFailureLabel = L"DTMFunctionCall"}) {}

  HRESULT get_BusCategory(SAFEARRAY** result) override {
    return List(result, L"fdt:BusCategory", L"busCategory");
  }
  HRESULT get_Language(SAFEARRAY** result) override { return List(result, L"fdt:LanguageId", L"languageId"); }

 private:
  HRESULT List(SAFEARRAY** result, const wchar_t* elementName, const wchar_t* attributeName) {
    if (!result) return E_POINTER;
    *result = nullptr;
    return Untrapped([&] {
      xml::NodeList elements = Doc().getElementsByTagName(elementName);
      long count = elements.length();
      if (count > kMaxListEntries) xmldocs::Raise(xmldocs::kErrOverflow);
      // One entry more than values: the last stays a null string.
      com::SafeArray list(SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(count) + 1));
      if (!list) xmldocs::Raise(E_OUTOFMEMORY);
      for (LONG index = 0; index < count; ++index) {
        com::Bstr text(TextValue(Required(AttributeByName(elements.item(index), attributeName))));
        xmldocs::Check(SafeArrayPutElement(list.get(), &index, text.get()));
      }
      *result = list.Detach();
    });
  }
};

}  // namespace

XMLDOCS_REGISTER_CLASS(DeviceType, L"DeviceType", CLSID_DeviceType)
