/*
 * Looks up alerts by name within a group and copies an alert's XML attributes into typed fields.
 * The group keeps no list of its own: its methods work on the children held by the base class.
 */
#include "CoreLib/DtmLib/Configuration/AlertDefinition.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"

namespace DtmLib {

DTM_IMPLEMENT_DYNCREATE(AlertDefinition, ConfigurationElementDefinition);
DTM_IMPLEMENT_DYNCREATE(Alert, ConfigurationElementDefinition);

Alert* AlertDefinition::GetAlert(const std::wstring& name) const {
  // The child list is not limited to alerts, so the kind is checked before the static_cast.
  BlockEntryLog trace("AlertDefinition::GetAlert");
  ConfigurationElementDefinition* child = GetChildElement(name);
  return child && child->IsKindOf(&Alert::kClass) ? static_cast<Alert*>(child) : nullptr;
}

const ConfigurationElementList& AlertDefinition::GetAlertCollection() const {
  BlockEntryLog trace("AlertDefinition::GetAlertCollection");
  return GetChildren();
}

// Tests the name only, not the kind: for a child that is not an Alert this is true while GetAlert
// returns null.
bool AlertDefinition::HasAlert(const std::wstring& name) const {
  BlockEntryLog trace("AlertDefinition::HasAlert");
  return GetChildElement(name) != nullptr;
}

void Alert::ParseXML(const XmlNode& node) {
  // The base parse comes first: the getters below are not handed the node and depend on what it
  // took in.
  ConfigurationElementDefinition::ParseXML(node);
  alertName_ = GetAttribute(L"name");
  itemName_ = GetAttribute(L"itemName");
  includeIf_ = GetAttribute(L"includeIf");
  alertLabel_ = GetAttribute(L"label");
  help_ = GetAttribute(L"help");
  description_ = GetAttribute(L"description");
  recommendedAction_ = GetAttribute(L"recommendedAction");
  functionId_ = GetIntAttribute(L"functionId");
  height_ = GetIntAttribute(L"height");
  controlName_ = GetAttribute(L"controlName");
  statusImageName_ = GetAttribute(L"statusImageName");
  controlType_ = GetAttribute(L"controlType");
  labelHeight_ = GetIntAttribute(L"labelHeight");
  descriptionHeight_ = GetIntAttribute(L"descriptionHeight");
  raHeight_ = GetIntAttribute(L"rAHeight");
  controlUnitItem_ = GetAttribute(L"controlUnitItem");
  controlLabel_ = GetAttribute(L"controlLabel");
  isDetailAvailable_ = GetAttribute(L"isDetailAvailable");
  // The comparison is exact: "InsideContainer" gives 2, while "insidecontainer" or an empty value
  // gives 1.
  launchType_ = GetAttribute(L"launchType") == L"InsideContainer" ? 2 : 1;
  // This key and "gaugestatusimage" are all lower case, unlike "controlLabel"; XML attribute names
  // are case-sensitive.
  textBoxLabel_ = GetAttribute(L"textboxlabel");
  gaugeStatusImage_ = GetAttribute(L"gaugestatusimage");
}

}  // namespace DtmLib
