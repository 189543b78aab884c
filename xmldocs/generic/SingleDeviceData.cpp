/*
 * Adds one item description to the document's item list per call. The item's own properties become
 * attributes of a new DtmItemInfo element, the semantic pair goes on its first child and the item
 * kind on its second. Failures in these steps come back to the caller through Untrapped's HRESULT.
 */
#include "xmldocs/generic/SingleDeviceData.h"

#include <string>

#include "xmldocs/common/XmlDocumentObject.h"

namespace {

class SingleDeviceData : public xmldocs::XmlDocumentObject<_SingleDeviceData> {
 public:
  SingleDeviceData() : XmlDocumentObject({.label = L"SingleDeviceData"}) {}

  HRESULT AddDtmItemInfo(SHORT id, BSTR name, BSTR dataType, BSTR itemType, BSTR label, SHORT readAccess,
                         SHORT writeAccess, BSTR applicationDomain, BSTR semanticId, BSTR itemKind) override {
    return Untrapped([&] {
      xml::Node list = SelectNode(L"fdt:FDT/fdt:DtmItemInfoList");
      if (list.isNull()) return;
      // Existing entries are not searched for the same id, so two calls with id 5 leave two
      // entries, in call order.
      xml::Node info = AppendElementNS(list, L"DtmItemInfo", kItemListNamespace);
      // Written as signed decimal text: 12 becomes "12" and -1 becomes "-1".
      AddAttributeText(info, L"fdt:id", std::to_wstring(id));
      AddAttributeText(info, L"fdt:name", com::BstrToWString(name));
      AddAttributeText(info, L"fdt:dataType", com::BstrToWString(dataType));
      AddAttributeText(info, L"itemType", com::BstrToWString(itemType));
      AddAttributeText(info, L"label", com::BstrToWString(label));
      AddAttributeText(info, L"fdt:readAccess", std::to_wstring(readAccess));
      AddAttributeText(info, L"fdt:writeAccess", std::to_wstring(writeAccess));
      xml::Node semantic = AppendElement(info, L"fdt:SemanticInformation");
      AddAttributeText(semantic, L"applicationDomain", com::BstrToWString(applicationDomain));
      AddAttributeText(semantic, L"semanticId", com::BstrToWString(semanticId));
      xml::Node kind = AppendElementNS(info, L"ItemKind", kItemListNamespace);
      AddAttributeText(kind, L"itemKind", com::BstrToWString(itemKind));
    });
  }
};

}  // namespace

XMLDOCS_REGISTER_CLASS(SingleDeviceData, L"SingleDeviceData", CLSID_SingleDeviceData)
