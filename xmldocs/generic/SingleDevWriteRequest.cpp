/*
 * Reads the items of a write request into two parallel arrays, ids and values, that callers then
 * fetch by zero-based index. The arrays are filled after a parse and again whenever
 * ParseRequestData is called; the getters look only at the stored copies and do not touch the
 * document.
 */
#include "xmldocs/generic/SingleDevWriteRequest.h"

#include <limits>
#include <vector>

#include "xmldocs/common/XmlDocumentObject.h"

namespace {

constexpr const wchar_t* kSingleDevWriteRequestLabel = L"SingleDeviceWriteRequest";

class SingleDevWriteRequest : public xmldocs::XmlDocumentObject<_SingleDevWriteRequest> {
 public:
  SingleDevWriteRequest() : XmlDocumentObject({.label = kSingleDevWriteRequestLabel, .validateOnParse = true}) {}

  HRESULT ParseRequestData() override { return Untrapped([&] { ReadRequestData(); }); }

  HRESULT GetItemListSize(SHORT* count) override {
    if (!count) return E_POINTER;
    *count = count_;
    return S_OK;
  }

  HRESULT GetItemID(SHORT* index, SHORT* id) override {
    if (!index || !id) return E_POINTER;
    *id = 0;
    if (*index < 0 || static_cast<std::size_t>(*index) >= ids_.size()) return xmldocs::kErrSubscriptOutOfRange;
    *id = ids_[static_cast<std::size_t>(*index)];
    return S_OK;
  }

  HRESULT GetItemValue(SHORT* index, VARIANT* value) override {
    if (!index || !value) return E_POINTER;
    // Sets the output to VT_EMPTY without freeing what it held, so the caller must pass a variant
    // that owns nothing.
    VariantInit(value);
    if (*index < 0 || static_cast<std::size_t>(*index) >= values_.size()) return xmldocs::kErrSubscriptOutOfRange;
    // VariantCopy gives the caller its own copy, to be released with VariantClear.
    return VariantCopy(value, values_[static_cast<std::size_t>(*index)].get());
  }

 protected:
  void OnParsed() override { ReadRequestData(); }

 private:
  void ReadRequestData() {
    xml::Node list = SelectNode(L"fdt:FDT/fdt:DtmItemList");
    if (list.isNull()) {
      LogError(kSingleDevWriteRequestLabel, L"Failed to get DtmItemList");
      return;
    }
    xml::NodeList items = list.childNodes();
    // Checked before any member changes: 32767 items still fit the SHORT count, 32768 raise an
    // overflow.
    if (items.length() > std::numeric_limits<SHORT>::max()) xmldocs::Raise(xmldocs::kErrOverflow);
    items_ = items;
    count_ = static_cast<SHORT>(items.length());
    if (count_ == 0) {
      // The arrays are dimensioned from 0 to count - 1.
      ids_.clear();
      values_.clear();
      xmldocs::Raise(xmldocs::kErrSubscriptOutOfRange);
    }
    // Both arrays get their full size first, so a raise at item 1 of 3 leaves entry 2 at id 0 with
    // an empty value.
    ids_.assign(static_cast<std::size_t>(count_), 0);
    values_.assign(static_cast<std::size_t>(count_), com::Variant());
    for (SHORT index = 0; index < count_; ++index) {
      const xml::Node item = items.item(index);
      ids_[static_cast<std::size_t>(index)] = ShortValue(Required(AttributeByName(item, L"fdt:id")));
      values_[static_cast<std::size_t>(index)] = ReadItemValue(item);
    }
  }

  // The value of an FDT DtmItem: its third child (the fdt:Variant after
  // TimeStamp and Quality) holds NumberData{number} or StringData{string}.
  com::Variant ReadItemValue(const xml::Node& item) {
    xml::Node variant = item.childNodes().item(2);
    // An item with fewer than three children has no value and yields an empty variant instead of
    // raising.
    if (variant.isNull()) return com::Variant();
    xml::Node data = Required(variant.firstChild());
    // baseName drops the prefix, so fdt:NumberData matches; a kind other than the two below yields
    // an empty variant.
    std::wstring kind = data.baseName();
    if (kind == L"NumberData") return TypedValue(Required(AttributeByName(data, L"number")));
    if (kind == L"StringData") return TypedValue(Required(AttributeByName(data, L"string")));
    return com::Variant();
  }

  xml::NodeList items_;
  SHORT count_ = 0;
  std::vector<SHORT> ids_;
  std::vector<com::Variant> values_;
};

}  // namespace

XMLDOCS_REGISTER_CLASS(SingleDevWriteRequest, L"SingleDevWriteRequest", CLSID_SingleDevWriteRequest)
