/*
 * Makes the sensor 2 page creatable at run time; ResetMinMaxPage does its work.
 */
#include "device/methods/minmax/ResetSensor2MinMaxMsg.h"

#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(ResetSensor2MinMaxMsg, CVarnPDtmMethodPage)
DTMVARN_REGISTER_PAGE(ResetSensor2MinMaxMsg, static_cast<std::int32_t>(kMinMaxMessageTemplate))

}  // namespace dtmvarn
