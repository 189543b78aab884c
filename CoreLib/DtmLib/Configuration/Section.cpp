/*
 * Supplies the dynamic-creation definition of Section, which inherits all its parsing.
 */
#include "CoreLib/DtmLib/Configuration/Section.h"

namespace DtmLib {

DTM_IMPLEMENT_DYNCREATE(Section, ConfigurationElementDefinition);

}  // namespace DtmLib
