// BlockServiceDone (template 8251): the result pages of the last block of
// the block service-state methods ("ADBBlkIsInService" ...). A message page
// like the other result pages; its Next completes the method: the modes the
// run held to put back are forgotten, so the blocks stay as the user chose,
// and the configured next page follows. Cancel still puts them back.
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include "device/methods/generic/MessagePages.h"

namespace dtmvarn {

class BlockServiceDone : public DtmMethodMessage {
  DECLARE_DYNCREATE(BlockServiceDone)

 public:
  int HandleOKBtnClick() override;
};

}  // namespace dtmvarn
