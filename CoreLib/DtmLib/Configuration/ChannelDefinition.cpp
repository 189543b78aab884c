/*
 * Turns channel elements into typed fields and answers look-ups of a channel module's options. A
 * channel's numbers pass through the 32-bit attribute conversion and are then cut to 16 bits. The
 * module queries go through GetChildElement, which first builds children that the parse had
 * deferred.
 */
#include "CoreLib/DtmLib/Configuration/ChannelDefinition.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"

namespace DtmLib {

DTM_IMPLEMENT_DYNCREATE(ChannelDefinition, ConfigurationElementDefinition);
DTM_IMPLEMENT_DYNCREATE(ChannelModuleDefinition, ConfigurationElementDefinition);
DTM_IMPLEMENT_DYNCREATE(ChannelModuleOptionDefinition, ConfigurationElementDefinition);
DTM_IMPLEMENT_DYNCREATE(ChannelElementDefinition, ConfigurationElementDefinition);

namespace {
// Keeps the low 16 bits and reads them as signed: 70000 becomes 4464 and 40000 becomes -25536.
std::int16_t Low16(std::int32_t v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v & 0xFFFF)); }
}  // namespace

void ChannelDefinition::ParseXML(const XmlNode& node) {
  // Must come first: it stores the node, and GetAttribute throws without one.
  ConfigurationElementDefinition::ParseXML(node);
  dataType_ = GetAttribute(L"dataType");
  channelType_ = GetAttribute(L"channelType");
  slot_ = Low16(GetIntAttribute(L"slot"));
  index_ = Low16(GetIntAttribute(L"index"));
  bitPosition_ = Low16(GetIntAttribute(L"bitPosition"));
  bitLength_ = Low16(GetIntAttribute(L"bitLength"));
  byteCount_ = Low16(GetIntAttribute(L"byteCount"));
  protected_ = GetBoolAttribute(L"protected");
  api_ = Low16(GetIntAttribute(L"api"));
  commandNumber_ = Low16(GetIntAttribute(L"commandNumber"));
  operation_ = GetAttribute(L"operation");
}

ChannelModuleOptionDefinition* ChannelModuleDefinition::GetOption(const std::wstring& optionName) const {
  BlockEntryLog trace("ChannelModuleDefinition::GetOption");
  ConfigurationElementDefinition* child = GetChildElement(optionName);
  // A child of that name but of another class gives null as well.
  return child && child->IsKindOf(&ChannelModuleOptionDefinition::kClass)
             ? static_cast<ChannelModuleOptionDefinition*>(child)
             : nullptr;
}

HRESULT ChannelModuleDefinition::GetChannelCollection(const std::wstring& optionName,
                                                      std::vector<std::wstring>& channels) const {
  BlockEntryLog trace("ChannelModuleDefinition::GetChannelCollection");
  // The option's class is not checked here, unlike in GetOption, so the children of any element
  // with that name are listed.
  if (ConfigurationElementDefinition* option = GetChildElement(optionName)) {
    for (ConfigurationElementDefinition* entry : option->GetChildren()) channels.push_back(entry->GetName());
  }
  return S_OK;
}

}  // namespace DtmLib
