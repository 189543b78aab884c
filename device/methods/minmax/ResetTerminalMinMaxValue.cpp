/*
 * Makes the terminal temperature page creatable at run time; ResetMinMaxPage does its work.
 */
#include "device/methods/minmax/ResetTerminalMinMaxValue.h"

#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(ResetTerminalMinMaxValue, CVarnPDtmMethodPage)
DTMVARN_REGISTER_PAGE(ResetTerminalMinMaxValue, static_cast<std::int32_t>(kMinMaxMessageTemplate))

}  // namespace dtmvarn
