/*
 * Parses a periodic task element into its name, interval and parameter text.
 */
#include "CoreLib/DtmLib/Configuration/TaskDefinition.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"

namespace DtmLib {

DTM_IMPLEMENT_DYNCREATE(TaskDefinition, ConfigurationElementDefinition);

void TaskDefinition::ParseXML(const XmlNode& node) {
  BlockEntryLog trace("TaskDefinition::ParseXML");
  ConfigurationElementDefinition::ParseXML(node);
  // Has to follow the base parse, so that this name is the one that stays.
  SetName(GetAttribute(L"name"));
  interval_ = GetIntAttribute(L"interval");
  params_ = GetAttribute(L"params");
}

}  // namespace DtmLib
