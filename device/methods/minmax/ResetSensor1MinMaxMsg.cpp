/*
 * Makes the sensor 1 page creatable at run time; ResetMinMaxPage does its work.
 */
#include "device/methods/minmax/ResetSensor1MinMaxMsg.h"

#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(ResetSensor1MinMaxMsg, CVarnPDtmMethodPage)
DTMVARN_REGISTER_PAGE(ResetSensor1MinMaxMsg, static_cast<std::int32_t>(kMinMaxMessageTemplate))

}  // namespace dtmvarn
