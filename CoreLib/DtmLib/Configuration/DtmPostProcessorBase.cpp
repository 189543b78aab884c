/*
 * Defines the base's class descriptor without a create operation, because Execute is pure virtual.
 */
#include "CoreLib/DtmLib/Configuration/DtmPostProcessorBase.h"

namespace DtmLib {

DTM_IMPLEMENT_DYNAMIC(DtmPostProcessorBase, DynamicObject);

}  // namespace DtmLib
