/*
 * Fills the screen-related configuration elements from their XML nodes. Each ParseXML here runs
 * the base class's parse first and then copies attributes into members, which the getters in the
 * header return. Child elements are not copied: the three list getters look them up by tag on
 * every call. ScreenItemsDefinition has no parse of its own and relies on the inherited one.
 */
#include "CoreLib/DtmLib/Configuration/ScreenDefinition.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"

namespace DtmLib {

DTM_IMPLEMENT_DYNCREATE(ScreenDefinition, ConfigurationElementDefinition);
DTM_IMPLEMENT_DYNCREATE(ScreenPostprocessorDefinition, ConfigurationElementDefinition);
DTM_IMPLEMENT_DYNCREATE(ScreenPreWriteActionDefinition, ConfigurationElementDefinition);
DTM_IMPLEMENT_DYNCREATE(ScreenItemsDefinition, ConfigurationElementDefinition);
DTM_IMPLEMENT_DYNCREATE(ScreenItemDefinition, ConfigurationElementDefinition);

// GetAttribute and GetIntAttribute are not given the node. The base parse is the only call that
// receives it, so it has to stay first.
void ScreenDefinition::ParseXML(const XmlNode& node) {
  ConfigurationElementDefinition::ParseXML(node);
  screenType_ = GetAttribute(L"type");
  description_ = GetAttribute(L"description");
  recommendedAction_ = GetAttribute(L"recommendedAction");
  deviceImage_ = GetAttribute(L"deviceImage");
  status_ = GetAttribute(L"status");
  functionId_ = GetIntAttribute(L"functionId");
  popupFunctionId_ = GetIntAttribute(L"popupFunctionId");
  buttonText_ = GetAttribute(L"buttonText");
  alertName_ = GetAttribute(L"alertName");
  alertGroup_ = GetAttribute(L"alertGroup");
  // These two attribute names are all lower case, unlike the camel case ones above. XML names are
  // case-sensitive, so the spelling matters.
  textBoxLabel_ = GetAttribute(L"textboxlabel");
  gaugeStatusImage_ = GetAttribute(L"gaugestatusimage");
}

const ConfigurationElementList* ScreenDefinition::GetSubscriptionItems() const {
  BlockEntryLog trace("ScreenDefinition::GetSubscriptionItems");
  return GetChildList(L"subscriptionItems");
}

const ConfigurationElementList* ScreenDefinition::GetScreenPostProcessors() const {
  BlockEntryLog trace("ScreenDefinition::GetScreenPostProcessors");
  return GetChildList(L"screenPostProcessors");
}

const ConfigurationElementList* ScreenDefinition::GetScreenPreWriteActions() const {
  BlockEntryLog trace("ScreenDefinition::GetScreenPreWriteActions");
  return GetChildList(L"preWriteActions");
}

void ScreenPostprocessorDefinition::ParseXML(const XmlNode& node) {
  ConfigurationElementDefinition::ParseXML(node);
  module_ = GetAttribute(L"module");
  includeIf_ = GetAttribute(L"includeIf");
}

void ScreenPreWriteActionDefinition::ParseXML(const XmlNode& node) {
  ConfigurationElementDefinition::ParseXML(node);
  module_ = GetAttribute(L"module");
}

void ScreenItemDefinition::ParseXML(const XmlNode& node) {
  ConfigurationElementDefinition::ParseXML(node);
  itemType_ = GetAttribute(L"type");
  // Kept as text; no data item is looked up while parsing.
  unitItem_ = GetAttribute(L"unitItem");
}

}  // namespace DtmLib
