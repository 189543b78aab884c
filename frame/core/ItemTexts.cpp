/*
 * Turns a DTM item's raw values into the texts a user sees, and labels back into codes, with the
 * help of the DTM's configuration XML and string table. Describe loads an item's attributes and
 * enumeration entries; ValueText, Unit, CodeOfLabel and IsEntry work from that description.
 * Descriptions and the relations between features and items are cached after the first request,
 * while strings and conditions are asked of the DTM each time.
 */
#include "frame/core/ItemTexts.h"

#include <algorithm>
#include <cmath>
#include <cwctype>

#include "CoreLib/DtmLib/SetOfModes.h"
#include "platform/com/bstr.h"
#include "platform/text/checked_format.h"

namespace frame {

const ItemInfo* ItemTexts::Describe(const std::wstring& name) {
  auto known = items_.find(name);
  // An item that could not be described is cached as an empty entry, so later calls return null
  // without asking the DTM again. The returned pointer refers to the cache, not to a copy.
  if (known != items_.end()) return known->second ? &*known->second : nullptr;
  std::optional<ItemInfo> info;
  xml::Document dom;
  if (const auto text = ChildXml(L"dataItemSection", name); text && dom.loadXML(*text)) {
    const xml::Node item = dom.documentElement();
    // The name in the returned element must equal the requested one; otherwise the item counts as
    // unknown.
    if (item && item.getAttribute(L"name").value_or(L"") == name) {
      info.emplace();
      info->type = item.getAttribute(L"type").value_or(L"");
      info->access = item.getAttribute(L"access").value_or(L"");
      info->label = item.getAttribute(L"label").value_or(L"");
      info->enumeration = item.getAttribute(L"enumeration").value_or(L"");
      info->unit = item.getAttribute(L"unit").value_or(L"");
      info->unitItem = item.getAttribute(L"unitItem").value_or(L"");
      info->formatString = item.getAttribute(L"formatString").value_or(L"");
      if (!info->enumeration.empty()) info->entries = Entries(info->enumeration);
    }
  }
  auto& slot = items_[name];
  slot = std::move(info);
  return slot ? &*slot : nullptr;
}

std::wstring ItemTexts::Label(const std::wstring& name) {
  const ItemInfo* info = Describe(name);
  return info == nullptr || info->label.empty() ? std::wstring() : String(info->label);
}

std::wstring ItemTexts::ValueText(const ItemInfo& info, const std::wstring& read, const com::Variant& value) {
  // A Bit stays as read, even when the item names an enumeration. Other types go through their
  // enumeration first, and only Float continues to number formatting.
  if (info.type == L"Bit") return read;
  std::wstring text = read;
  if (!info.enumeration.empty()) text = EnumerationText(info, text);
  if (info.type != L"Float") return text;
  std::wstring lower = text;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](wchar_t c) { return static_cast<wchar_t>(towlower(c)); });
  // The values no display format shows: infinities by their sign, everything else not a number.
  const bool negative = lower.find(L'-') != std::wstring::npos;
  // This test must come before the one for '#': "-1.#INF" contains both and has to become "-inf",
  // while "-1.#IND" contains no "inf" and falls through to "NaN".
  if (lower.find(L"inf") != std::wstring::npos) return negative ? L"-inf" : L"inf";
  if (text.find(L'#') != std::wstring::npos || lower.find(L"nan") != std::wstring::npos) return L"NaN";
  std::wstring format = String(info.formatString);
  if (format.empty()) format = String(L"DEFAULT_DISPLAY_FORMAT");
  // Without a typed value, the number is parsed from the text that was read. If the conversion
  // fails, the text is returned unformatted.
  com::Variant number(value.vt() == VT_EMPTY ? com::Variant::Str(read) : value);
  if (FAILED(number.ChangeType(VT_R4))) return text;
  // Checks the number itself as well, since the typed value or its conversion to a 32-bit float
  // can be infinite or not a number where the text gave no sign of it.
  if (std::isinf(number.raw().fltVal)) return number.raw().fltVal < 0 ? L"-inf" : L"inf";
  if (std::isnan(number.raw().fltVal)) return L"NaN";
  return platform::text::CheckedFormat(format, {static_cast<double>(number.raw().fltVal)});
}

std::wstring ItemTexts::Unit(const ItemInfo& info, const std::map<std::wstring, ReadValue>& read) {
  if (!info.unitItem.empty()) {
    // The unit item is not read here: the caller has to include it in `read`. If it is absent, was
    // read badly or has no description, the item's fixed unit is used.
    auto unit = read.find(info.unitItem);
    const ItemInfo* unitInfo = Describe(info.unitItem);
    if (unit != read.end() && unit->second.good() && unitInfo != nullptr) return ValueText(*unitInfo, unit->second);
  }
  return String(info.unit);
}

std::optional<std::wstring> ItemTexts::CodeOfLabel(const ItemInfo& info, const std::wstring& text) {
  // Codes take precedence over labels. If one entry has code "2" and another has the label "2",
  // the text "2" is already a code and nothing is returned. Nothing is also the answer for a text
  // that matches neither; IsEntry tells the two cases apart.
  for (const EnumEntry& entry : info.entries)
    if (entry.code == text) return std::nullopt;
  for (const EnumEntry& entry : info.entries)
    if (String(entry.label) == text) return entry.code;
  return std::nullopt;
}

std::vector<std::wstring> ItemTexts::ConditionItems(const ItemInfo& info) {
  if (!featureItems_) {
    // Filled in before the section is loaded, so a DTM without a readable feature section leaves
    // an empty map and is not asked again.
    featureItems_.emplace();
    if (const std::optional<xml::Document> features = Section(L"featureSection")) {
      for (const xml::Node& feature : features->documentElement().selectNodes(L"feature")) {
        auto& items = (*featureItems_)[feature.getAttribute(L"name").value_or(L"")];
        for (const xml::Node& related : feature.selectNodes(L"refreshRelation/refreshItem"))
          items.push_back(related.getAttribute(L"name").value_or(L""));
      }
    }
  }
  std::vector<std::wstring> items;
  for (const EnumEntry& entry : info.entries) {
    if (!entry.conditional()) continue;
    auto feature = featureItems_->find(entry.condition);
    if (feature == featureItems_->end()) continue;
    // Features can share refresh items. If one lists A and B and the next B and C, the result is
    // A, B, C: each name once, in the order first met.
    for (const std::wstring& name : feature->second)
      if (!name.empty() && std::find(items.begin(), items.end(), name) == items.end()) items.push_back(name);
  }
  return items;
}

bool ItemTexts::IsEntry(const ItemInfo& info, const std::wstring& text) {
  return std::any_of(info.entries.begin(), info.entries.end(), [&](const EnumEntry& entry) {
    return entry.code == text || String(entry.label) == text;
  });
}

std::wstring ItemTexts::String(const std::wstring& key) {
  // The key doubles as the fallback text: without a DTM, or when it has no string for the key,
  // callers get the key back instead of an empty text.
  if (key.empty() || !generic_) return key;
  com::Bstr text;
  if (FAILED(generic_->GetString(com::Bstr(key).get(), text.Out())) || text.is_null()) return key;
  return text.str();
}

std::optional<xml::Document> ItemTexts::Section(const wchar_t* name) {
  com::Bstr text;
  if (!generic_ || FAILED(generic_->GetConfigurationXml(com::Bstr(name).get(), text.Out())) || text.is_null())
    return std::nullopt;
  xml::Document document;
  if (!document.loadXML(text.str())) return std::nullopt;
  return document;
}

std::optional<std::wstring> ItemTexts::ChildXml(const wchar_t* section, const std::wstring& name) {
  if (!generic_) return std::nullopt;
  com::Bstr xml;
  if (generic_->GetConfigurationChildXml(com::Bstr(section).get(), com::Bstr(name).get(), xml.Out()) != S_OK ||
      xml.is_null())
    return std::nullopt;
  // Only fetches the text; the callers parse it and handle text that is not XML.
  return xml.str();
}

std::vector<EnumEntry> ItemTexts::Entries(const std::wstring& enumeration) {
  std::vector<EnumEntry> entries;
  xml::Document dom;
  const auto text = ChildXml(L"enumerationSection", enumeration);
  if (!text || !dom.loadXML(*text)) return entries;
  const xml::Node root = dom.documentElement();
  if (!root) return entries;
  for (const xml::Node& child : root.childNodes()) {
    if (child.nodeType() != xml::NodeType::Element) continue;
    // Entries keep the order of the document, which EnumerationText relies on when several of them
    // fit.
    entries.push_back({child.getAttribute(L"code").value_or(L""), child.getAttribute(L"label").value_or(L""),
                       child.getAttribute(L"includeIf").value_or(L"")});
  }
  return entries;
}

// An unconditional entry of the code wins, and so does the one label of
// entries that only filter what is offered (a 3-wire connection is 3-wire
// whatever the sensor). Where entries of one code name different things (the
// list of a block's parameters follows the block's type: code 18 is CAS_IN
// of a PID block and IN_3 of an Arithmetic block), the entry whose feature
// holds in the DTM's present state names it; where none holds, the code has
// no meaning now.
std::wstring ItemTexts::EnumerationText(const ItemInfo& info, const std::wstring& value) {
  // Collects the conditional entries of this code; an unconditional one found anywhere in the list
  // returns at once.
  std::vector<const EnumEntry*> offered;
  for (const EnumEntry& entry : info.entries) {
    if (entry.code != value) continue;
    if (!entry.conditional()) return String(entry.label);
    offered.push_back(&entry);
  }
  if (!offered.empty()) {
    // Compares the label keys, not the displayed strings, so no condition has to be evaluated when
    // all keys agree.
    const bool oneMeaning = std::all_of(offered.begin(), offered.end(),
                                        [&](const EnumEntry* entry) { return entry->label == offered.front()->label; });
    if (oneMeaning) return String(offered.front()->label);
    // If several conditions hold, the first entry in list order names the value. If none does,
    // code 18 becomes "18[Undefined]".
    for (const EnumEntry* entry : offered)
      if (Holds(entry->condition)) return String(entry->label);
    return value + L"[Undefined]";
  }
  // A set of block modes the list does not name: the names of its modes.
  if (DtmLib::IsSetOfModesEnumeration(info.enumeration)) {
    std::vector<DtmLib::ModeEntry> modes;
    // Labels are resolved to display strings first, so the combined text uses the same names as
    // single modes do.
    for (const EnumEntry& entry : info.entries) modes.push_back({entry.code, String(entry.label)});
    if (std::optional<std::wstring> text = DtmLib::SetOfModesText(value, modes)) return *text;
  }
  return value + L"[Undefined]";
}

bool ItemTexts::Holds(const std::wstring& condition) {
  // Asked each time: a command that writes changes what holds.
  VARIANT_BOOL holds = VARIANT_FALSE;
  // A condition that cannot be evaluated counts as not holding, so its entry is passed over.
  if (!generic_ || FAILED(generic_->EvaluateExpression(com::Bstr(condition).get(), &holds))) return false;
  return holds == VARIANT_TRUE;
}

}  // namespace frame
