/*
 * Builds the answer document for a single-device read or write by appending one item per call to
 * the list in a parsed template. Parsing removes the template's first list entry, so the document
 * must be parsed before answers are added. The three add methods share one private helper for the
 * id, time stamp and quality, then append either a value or an error below the item. One class
 * template serves both COM interfaces, which differ in type and log label.
 */
#include "xmldocs/generic/SingleDevResponse.h"

#include <string>

#include "xmldocs/common/XmlDocumentObject.h"
#include "xmldocs/generic/SingleDeviceData.h"

namespace {

// The base depends on Interface, so inherited members are reached through this->; without it the
// compiler does not look them up in the base.
template <class Interface>
class SingleDevResponse : public xmldocs::XmlDocumentObject<Interface> {
  using Base = xmldocs::XmlDocumentObject<Interface>;

 public:
  explicit SingleDevResponse(const wchar_t* label) : Base({.label = label, .validateOnParse = true}) {}

  HRESULT AddDtmItemInfo(SHORT id, BSTR timeStamp, BSTR qualityBits, BSTR dataType, BSTR numberData) override {
    return this->Untrapped([&] {
      xml::Node item = AppendItem(L"AddDtmItemInfo dtmItemList Node is empty", id, timeStamp, qualityBits);
      // A null item means the list was missing and that has already been logged, so the call ends
      // without raising.
      if (item.isNull()) return;
      // The variant follows TimeStamp and Quality, which makes it the third child of the item.
      xml::Node variant = this->AppendElement(item, L"fdt:Variant");
      this->AddAttributeText(variant, L"dataType", com::BstrToWString(dataType));
      xml::Node number = this->AppendElement(variant, L"fdt:NumberData");
      this->AddAttributeText(number, L"number", com::BstrToWString(numberData));
    });
  }

  HRESULT AddDtmItemInfoWithComError(SHORT id, BSTR timeStamp, BSTR qualityBits, BSTR communicationError,
                                     BSTR tag) override {
    return this->Untrapped([&] {
      xml::Node item =
          AppendItem(L"AddDtmItemInfoWithComError dtmItemList Node is empty", id, timeStamp, qualityBits);
      if (item.isNull()) return;
      // The error takes the place of the value: this item gets no fdt:Variant.
      xml::Node error = this->AppendElementNS(item, L"ItemError", kItemListNamespace);
      xml::Node communication = this->AppendElement(error, L"fdt:CommunicationError");
      this->AddAttributeText(communication, L"communicationError", com::BstrToWString(communicationError));
      this->AddAttributeText(communication, L"tag", com::BstrToWString(tag));
    });
  }

  HRESULT AddDtmItemInfoWithError(SHORT id, BSTR timeStamp, BSTR qualityBits, BSTR ErrorDescription) override {
    return this->Untrapped([&] {
      xml::Node item = AppendItem(L"AddDtmItemInfoWithError dtmItemList Node is empty", id, timeStamp, qualityBits);
      if (item.isNull()) return;
      xml::Node error = this->AppendElementNS(item, L"ItemError", kItemListNamespace);
      xml::Node description = this->AppendElementNS(error, L"ItemErrorDescription", kItemListNamespace);
      this->AddAttributeText(description, L"itemErrorDescription", com::BstrToWString(ErrorDescription));
    });
  }

 protected:
  // The template's list holds one placeholder item; it goes before the first answer item.
  void OnParsed() override {
    // OnParsed returns nothing, so the trap's result is dropped and a failed cleanup shows only in
    // the log.
    this->TrappedWith(
        [&] {
          xml::Node list = this->SelectNode(L"fdt:FDT/fdt:DtmItemList");
          if (list.isNull()) return;
          // Only the first child goes: a list holding A and B keeps B, and an empty list is left
          // alone.
          xml::Node first = list.firstChild();
          if (!first.isNull()) this->RemoveNode(first);
        },
        [&](const xmldocs::DocError&) { this->LogError(this->Label(), L"CleanupDomDocument Failed"); });
  }

 private:
  // DtmItem{fdt:id} with TimeStamp{fdt:time} and Quality{qualityBits}
  // appended to the list; null (logged) when the document has no list.
  xml::Node AppendItem(const wchar_t* missingListText, SHORT id, BSTR timeStamp, BSTR qualityBits) {
    xml::Node list = this->SelectNode(L"fdt:FDT/fdt:DtmItemList");
    if (list.isNull()) {
      this->LogError(this->Label(), missingListText);
      // The null list node doubles as the null item the callers test for.
      return list;
    }
    xml::Node item = this->AppendElementNS(list, L"DtmItem", kItemListNamespace);
    this->AddAttributeText(item, L"fdt:id", std::to_wstring(id));
    xml::Node time = this->AppendElementNS(item, L"TimeStamp", kItemListNamespace);
    this->AddAttributeText(time, L"fdt:time", com::BstrToWString(timeStamp));
    xml::Node quality = this->AppendElementNS(item, L"Quality", kItemListNamespace);
    this->AddAttributeText(quality, L"qualityBits", com::BstrToWString(qualityBits));
    return item;
  }
};

class SingleDevReadResponse : public SingleDevResponse<_SingleDevReadResponse> {
 public:
  SingleDevReadResponse() : SingleDevResponse(L"SingleDeviceReadResponse") {}
};

class SingleDevWriteResponse : public SingleDevResponse<_SingleDevWriteResponse> {
 public:
  SingleDevWriteResponse() : SingleDevResponse(L"SingleDeviceWriteResponse") {}
};

}  // namespace

XMLDOCS_REGISTER_CLASS(SingleDevReadResponse, L"SingleDevReadResponse", CLSID_SingleDevReadResponse)
XMLDOCS_REGISTER_CLASS(SingleDevWriteResponse, L"SingleDevWriteResponse", CLSID_SingleDevWriteResponse)
