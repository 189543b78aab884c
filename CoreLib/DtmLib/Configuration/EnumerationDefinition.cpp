/*
 * Parses enumeration entries and answers questions about their codes. GetEnumLabel searches the
 * parsed child objects, while CodesChangeMeaning works directly on an XML node and needs no
 * definition object.
 */
#include "CoreLib/DtmLib/Configuration/EnumerationDefinition.h"

#include <map>
#include <set>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Utilities.h"

namespace DtmLib {

DTM_IMPLEMENT_DYNCREATE(EnumerationDefinition, ConfigurationElementDefinition);
DTM_IMPLEMENT_DYNCREATE(EnumItem, ConfigurationElementDefinition);

std::wstring EnumerationDefinition::GetEnumLabel(const std::wstring& code) const {
  BlockEntryLog trace("EnumerationDefinition::GetEnumLabel");
  for (ConfigurationElementDefinition* child : GetChildren()) {
    // Children of another class are skipped, which also makes the cast below valid.
    if (child->IsKindOf(&EnumItem::kClass)) {
      auto* item = static_cast<EnumItem*>(child);
      if (item->GetCode() == code) return item->GetEnumLabelText();
    }
  }
  return {};
}

bool EnumerationDefinition::CodesChangeMeaning(const XmlNode& enumeration) {
  if (!enumeration) return false;
  // Gathers the distinct labels of each code, so entries that repeat both code and label do not
  // count as a change.
  std::map<std::wstring, std::set<std::wstring>> labels;  // by code
  for (const XmlNode& entry : enumeration.selectNodes(L"enum")) {
    const std::wstring code = TrimString(entry.getAttribute(L"code").value_or(L""));
    auto& named = labels[code];
    // The name stands in only when the label attribute is absent; a label that is present but
    // empty is used as it is.
    named.insert(entry.getAttribute(L"label").value_or(entry.getAttribute(L"name").value_or(L"")));
    // For example, code 1 labelled "Gain" and later "Limit" makes a set of two and ends the
    // search.
    if (named.size() > 1) return true;
  }
  return false;
}

void EnumItem::ParseXML(const XmlNode& node) {
  ConfigurationElementDefinition::ParseXML(node);
  enumName_ = GetAttribute(L"name");
  enumLabel_ = GetAttribute(L"label");
  code_ = GetAttribute(L"code");
  functionId_ = GetIntAttribute(L"functionId");
}

}  // namespace DtmLib
