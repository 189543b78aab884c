// Print groups ("printGroup"/"printItem") and block groups ("blockGroup"/"blockItem").
#pragma once

#include "CoreLib/DtmLib/Configuration/DataItemEntryDefinitions.h"

namespace DtmLib {

class PrintDefinition : public ConfigurationElementDefinition {
  DTM_DECLARE_DYNAMIC_CLASS()

 public:
  const ConfigurationElementList& GetPrintItemCollection() const;
};

// Entry name: a data item name.
class PrintItemDefinition : public IncludeIfElementDefinition {
  DTM_DECLARE_DYNAMIC_CLASS()
};

class BlockDefinition : public ConfigurationElementDefinition {
  DTM_DECLARE_DYNAMIC_CLASS()

 public:
  const ConfigurationElementList& GetBlockItemCollection() const;
};

class BlockItemDefinition : public IncludeIfElementDefinition {
  DTM_DECLARE_DYNAMIC_CLASS()
};

}  // namespace DtmLib
