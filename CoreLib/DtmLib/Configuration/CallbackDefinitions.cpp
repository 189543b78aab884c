/*
 * Reads the "module" attribute once for the three concrete callback classes, after the base parse
 * has stored the node; those classes differ only in their run-time class.
 */
#include "CoreLib/DtmLib/Configuration/CallbackDefinitions.h"

namespace DtmLib {

DTM_IMPLEMENT_DYNAMIC(ModuleElementDefinition, ConfigurationElementDefinition);
DTM_IMPLEMENT_DYNCREATE(ModuleDefinition, ModuleElementDefinition);
DTM_IMPLEMENT_DYNCREATE(FeatureDefinition, ModuleElementDefinition);
DTM_IMPLEMENT_DYNCREATE(ValidatorDefinition, ModuleElementDefinition);

void ModuleElementDefinition::ParseXML(const XmlNode& node) {
  ConfigurationElementDefinition::ParseXML(node);
  module_ = GetAttribute(L"module");
}

}  // namespace DtmLib
