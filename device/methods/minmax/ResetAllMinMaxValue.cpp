/*
 * Makes the clear-all page creatable at run time; its behaviour comes entirely from
 * ResetMinMaxPage.
 */
#include "device/methods/minmax/ResetAllMinMaxValue.h"

#include "device/pages/PageRegistry.h"

namespace dtmvarn {

// The base named here is CVarnPDtmMethodPage because ResetMinMaxPage declares no runtime class of
// its own.
IMPLEMENT_DYNCREATE(ResetAllMinMaxValue, CVarnPDtmMethodPage)
DTMVARN_REGISTER_PAGE(ResetAllMinMaxValue, static_cast<std::int32_t>(kMinMaxMessageTemplate))

}  // namespace dtmvarn
