/*
 * Parses the groups and entries of the navigation trees. Both classes let the base class read the
 * node, then copy their own attributes as text, without evaluating conditions or checking function
 * ids.
 */
#include "CoreLib/DtmLib/Configuration/MenuDefinition.h"

namespace DtmLib {

DTM_IMPLEMENT_DYNCREATE(MenuGroupDefinition, ConfigurationElementDefinition);
DTM_IMPLEMENT_DYNCREATE(MenuItem, ConfigurationElementDefinition);

void MenuGroupDefinition::ParseXML(const XmlNode& node) {
  ConfigurationElementDefinition::ParseXML(node);
  key_ = GetAttribute(L"key");
  treeName_ = GetAttribute(L"treeName");
  iconPath_ = GetAttribute(L"iconPath");
  functionId_ = GetAttribute(L"functionId");
}

void MenuItem::ParseXML(const XmlNode& node) {
  ConfigurationElementDefinition::ParseXML(node);
  key_ = GetAttribute(L"key");
  action_ = GetAttribute(L"action");
  includeIf_ = GetAttribute(L"includeIf");
  functionId_ = GetAttribute(L"functionId");
}

}  // namespace DtmLib
