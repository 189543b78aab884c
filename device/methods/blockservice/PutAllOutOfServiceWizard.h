// PutAllOutOfServiceWizard: the method that puts the resource, sensor transducer, LCD
// and advanced diagnostics blocks Out of Service, one after the other.
//
// Start: with the device's write lock on, only "DtmMethodMessage" is shown
// and nothing is read or written. Otherwise the resource block's tag
// (rb_block_tag) becomes the wizard variable "blocktag" - whatever came back,
// empty after a failed read, which is logged - and "OutOfServiceMsg" is shown; its
// configured next page is the resource block's page. No abort method is
// registered at the start: Cancel leads to the cancel page until a block
// page holds its block's mode as found, and from then on through the
// put-back page (BlockServiceSteps.h).
//
// Home thread: the frame's user-interface thread.
#pragma once

#include "CoreLib/DtmLib/Gui/DtmMethodWizard.h"
#include "device/methods/blockservice/BlockServiceStart.h"

namespace dtmvarn {

class PutAllOutOfServiceWizard : public DtmLib::DtmMethodWizard, public BlockServiceFoundModes {
  DECLARE_DYNCREATE(PutAllOutOfServiceWizard)

 public:
  BOOL OnInitDialog() override;
};

}  // namespace dtmvarn
