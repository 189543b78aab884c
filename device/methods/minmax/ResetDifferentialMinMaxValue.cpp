/*
 * Makes the differential page creatable at run time; showing and writing are left to
 * ResetMinMaxPage.
 */
#include "device/methods/minmax/ResetDifferentialMinMaxValue.h"

#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(ResetDifferentialMinMaxValue, CVarnPDtmMethodPage)
DTMVARN_REGISTER_PAGE(ResetDifferentialMinMaxValue, static_cast<std::int32_t>(kMinMaxMessageTemplate))

}  // namespace dtmvarn
