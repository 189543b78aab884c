/*
 * Makes print and block groups and their entries creatable by class name, and exposes a group's
 * entries. The entry classes add no parsing of their own and rely on IncludeIfElementDefinition.
 */
#include "CoreLib/DtmLib/Configuration/PrintBlockDefinition.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"

namespace DtmLib {

DTM_IMPLEMENT_DYNCREATE(PrintDefinition, ConfigurationElementDefinition);
DTM_IMPLEMENT_DYNCREATE(PrintItemDefinition, IncludeIfElementDefinition);
DTM_IMPLEMENT_DYNCREATE(BlockDefinition, ConfigurationElementDefinition);
DTM_IMPLEMENT_DYNCREATE(BlockItemDefinition, IncludeIfElementDefinition);

const ConfigurationElementList& PrintDefinition::GetPrintItemCollection() const {
  BlockEntryLog trace("PrintDefinition::GetPrintItemCollection");
  // The whole child list, not filtered by class, so check an entry's class before casting it. The
  // reference is tied to this definition's lifetime.
  return GetChildren();
}

const ConfigurationElementList& BlockDefinition::GetBlockItemCollection() const {
  BlockEntryLog trace("BlockDefinition::GetBlockItemCollection");
  return GetChildren();
}

}  // namespace DtmLib
