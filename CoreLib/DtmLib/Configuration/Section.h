// A plain grouping element: the configuration's sections and the list elements
// (such as "validators") that only hold entries.
#pragma once

#include "CoreLib/DtmLib/Configuration/ConfigurationElementDefinition.h"

namespace DtmLib {

class Section : public ConfigurationElementDefinition {
  DTM_DECLARE_DYNAMIC_CLASS()
};

}  // namespace DtmLib
