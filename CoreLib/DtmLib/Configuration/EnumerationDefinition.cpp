#include "CoreLib/DtmLib/Configuration/EnumerationDefinition.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"

namespace DtmLib {

DTM_IMPLEMENT_DYNCREATE(EnumerationDefinition, ConfigurationElementDefinition);
DTM_IMPLEMENT_DYNCREATE(EnumItem, ConfigurationElementDefinition);

std::wstring EnumerationDefinition::GetEnumLabel(const std::wstring& code) const {
  BlockEntryLog trace("EnumerationDefinition::GetEnumLabel");
  for (ConfigurationElementDefinition* child : GetChildren()) {
    if (child->IsKindOf(&EnumItem::kClass)) {
      auto* item = static_cast<EnumItem*>(child);
      if (item->GetCode() == code) return item->GetEnumLabelText();
    }
  }
  return {};
}

void EnumItem::ParseXML(const XmlNode& node) {
  ConfigurationElementDefinition::ParseXML(node);
  enumName_ = GetAttribute(L"name");
  enumLabel_ = GetAttribute(L"label");
  code_ = GetAttribute(L"code");
  functionId_ = GetIntAttribute(L"functionId");
}

}  // namespace DtmLib
