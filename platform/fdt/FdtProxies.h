// Cross-apartment proxies of the frame-side FDT interfaces. They are
// registered with the Global Interface Table when libplatform is loaded, so a
// worker thread that takes the frame's IFdtContainer, IFdtCommunication or
// IDtmEvents out of the table (or queries one of them for another frame
// interface) gets a proxy that runs every call on the frame's thread:
//
//   IFdtContainer, IFdtCommunication, IDtmEvents, IFdtActiveX, IFdtActiveX2,
//   IFdtDialog, IFdtAuditTrailEvents, IDtmSingleDeviceDataAccessEvents.
#pragma once

#include "platform/fdt/FdtFrame.h"

namespace fdt {

// True when the proxies above are registered (always, once the library is
// loaded); lets a caller make sure the registration unit is linked in.
bool FrameProxiesRegistered();

}  // namespace fdt
