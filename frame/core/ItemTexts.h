// What a DTM instance's configuration and language file say about its items,
// asked of the DTM itself: each item's definition and enumeration
// (IGenericDtm::GetConfigurationChildXml), labels, units and display formats
// (IGenericDtm::GetString). The commands that show or take item values share
// it, so a value looks the same in read, write, compare and items.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "frame/core/Connection.h"
#include "frame/core/Frame.h"
#include "interfaces/GenericDtm.h"
#include "platform/xml/dom.h"

namespace frame {

// One entry of an enumeration: the value text that selects it and its label key.
struct EnumEntry {
  std::wstring code;
  std::wstring label;
  std::wstring condition;  // the feature of the DTM that offers the entry; empty: always offered
  bool conditional() const { return !condition.empty(); }
};

// What the DTM's configuration says about an item.
struct ItemInfo {
  std::wstring type;
  std::wstring access;  // "Read", "Write", "ReadWrite"
  std::wstring label;   // the label's language key
  std::wstring enumeration;
  std::wstring unit;
  std::wstring unitItem;
  std::wstring formatString;
  std::vector<EnumEntry> entries;
  bool Writable() const { return access == L"Write" || access == L"ReadWrite"; }
};

// The item descriptions and texts of one DTM instance, asked once per name.
class ItemTexts {
 public:
  explicit ItemTexts(DtmInstance& instance) : generic_(instance.As<IGenericDtm>()) {}

  // Null when the configuration has no such item.
  const ItemInfo* Describe(const std::wstring& name);
  // The item's label as the DTM shows it; empty for an unknown item.
  std::wstring Label(const std::wstring& name);
  // The value as the DTM shows it: "Bit" items as read, enumerated values by
  // the label of the entry the DTM offers now (entries of one code can name
  // different things under different features: the feature that holds
  // decides; a value no entry offers: the value followed by "[Undefined]"),
  // "Float" values with the item's format ("NaN" for not-a-number).
  std::wstring ValueText(const ItemInfo& info, const std::wstring& text, const com::Variant& value);
  std::wstring ValueText(const ItemInfo& info, const ReadValue& read) { return ValueText(info, read.text, read.value); }
  // The unit shown after a value: the label of the unit item's value when the
  // item names one and `read` holds it read well, otherwise the item's unit text.
  std::wstring Unit(const ItemInfo& info, const std::map<std::wstring, ReadValue>& read);
  // The code of an enumerated item whose label (as the DTM shows it) is
  // `text`; nothing when `text` is a code itself or no label matches.
  std::optional<std::wstring> CodeOfLabel(const ItemInfo& info, const std::wstring& text);
  // The items the features of an enumerated item's entries read (the block
  // type a list of block parameters follows): read with the item, its text
  // is decided on their values.
  std::vector<std::wstring> ConditionItems(const ItemInfo& info);
  // Whether `text` selects an entry of an enumerated item (its code or its label).
  bool IsEntry(const ItemInfo& info, const std::wstring& text);
  // A text of the DTM's language file; the key itself when it has none.
  std::wstring String(const std::wstring& key);
  // A whole section of the DTM's configuration (alertSection, downloadSection ...).
  std::optional<xml::Document> Section(const wchar_t* name);

 private:
  std::optional<std::wstring> ChildXml(const wchar_t* section, const std::wstring& name);
  std::vector<EnumEntry> Entries(const std::wstring& enumeration);
  std::wstring EnumerationText(const ItemInfo& info, const std::wstring& value);
  // Whether a feature of the DTM holds in its present state.
  bool Holds(const std::wstring& condition);

  com::ComPtr<IGenericDtm> generic_;
  std::map<std::wstring, std::optional<ItemInfo>> items_;
  std::optional<std::map<std::wstring, std::vector<std::wstring>>> featureItems_;  // feature -> items it reads
};

}  // namespace frame
