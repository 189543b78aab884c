// The cancel event of one transfer: a manual-reset event, not signalled, with
// two handles of its own - one for the DTM object, which signals it when the
// frame cancels, and one for the worker, which tests it. Each side closes only
// its own handle, whenever it is done; the event lives until both are closed.
#pragma once

#include "platform/win/types.h"

namespace DtmLib {

struct TransferCancelHandles {
  HANDLE owner = nullptr;   // the DTM object's
  HANDLE worker = nullptr;  // the worker's
};

// False (both handles null) when the event cannot be made.
bool CreateTransferCancelEvent(TransferCancelHandles* handles);

}  // namespace DtmLib
