// BlockServicePutBack (template 8251, instance "BlockServicePutBack"): the
// abort page of the block service-state methods. Shown when the user
// cancels a run that has changed a block's mode, it writes back every target
// mode the run kept (BlockServiceSteps.h) and says whether all went back,
// which it also notes for the end page; Next goes on along the abort path
// (to the cancel page).
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include "device/methods/generic/MessagePages.h"

namespace dtmvarn {

class BlockServicePutBack : public DtmMethodMessage {
  DECLARE_DYNCREATE(BlockServicePutBack)

 public:
  BOOL OnSetActive() override;
};

}  // namespace dtmvarn
