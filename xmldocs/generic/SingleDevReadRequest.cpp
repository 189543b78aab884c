/*
 * Turns the item list of a read request into an array of 16-bit ids for the caller. The array is
 * built in a local owner and handed over only once each id has been read and stored.
 */
#include "xmldocs/generic/SingleDevReadRequest.h"

#include <string>

#include "xmldocs/common/XmlDocumentObject.h"

namespace {

constexpr const wchar_t* kSingleDevReadRequestLabel = L"SingleDeviceReadRequest";

class SingleDevReadRequest : public xmldocs::XmlDocumentObject<_SingleDevReadRequest> {
 public:
  SingleDevReadRequest() : XmlDocumentObject({.label = kSingleDevReadRequestLabel, .validateOnParse = true}) {}

  HRESULT GetDtmItemSelectionList(SAFEARRAY** ids) override {
    if (!ids) return E_POINTER;
    *ids = nullptr;
    return Untrapped([&] {
      xml::Node list = SelectNode(L"fdt:FDT/fdt:DtmItemSelectionList");
      if (list.isNull()) {
        LogError(kSingleDevReadRequestLabel, L"Failed to get dtmItemSelectionList");
        return;
      }
      xml::NodeList items = list.childNodes();
      // An empty list raises the subscript error instead of giving an empty array; *ids stays
      // null.
      if (items.empty()) xmldocs::Raise(xmldocs::kErrSubscriptOutOfRange);
      com::SafeArray result(SafeArrayCreateVector(VT_I2, 0, static_cast<ULONG>(items.length())));
      if (!result) xmldocs::Raise(E_OUTOFMEMORY);
      for (LONG index = 0; index < items.length(); ++index) {
        // Children with ids 5 and 9 give elements 0 and 1; a child without fdt:id raises, and no
        // partial array is returned.
        SHORT id = ShortValue(Required(AttributeByName(items.item(index), L"fdt:id")));
        xmldocs::Check(SafeArrayPutElement(result.get(), &index, &id));
        LogDebug(L"SingleDeviceReadResponse::GetDtmItemSelectionList -> ", std::to_wstring(id));
      }
      *ids = result.Detach();
    });
  }
};

}  // namespace

XMLDOCS_REGISTER_CLASS(SingleDevReadRequest, L"SingleDevReadRequest", CLSID_SingleDevReadRequest)
