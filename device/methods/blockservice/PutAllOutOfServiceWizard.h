// PutAllOutOfServiceWizard: the method that puts the resource, sensor transducer, LCD
// and advanced diagnostics blocks Out of Service, one after the other.
//
// Start: with the device's write lock on, only "DtmMethodMessage" is shown
// and nothing is read or written. Otherwise the resource block's tag
// (rb_block_tag) becomes the wizard variable "blocktag" - whatever came back,
// empty after a failed read, which is logged - and "OutOfServiceMsg" is shown; its
// configured next page is the resource block's page. No abort method is
// registered: Cancel leads to the cancel page.
//
// Home thread: the frame's user-interface thread.
#pragma once

#include "CoreLib/DtmLib/Gui/DtmMethodWizard.h"

namespace dtmvarn {

class PutAllOutOfServiceWizard : public DtmLib::DtmMethodWizard {
  DECLARE_DYNCREATE(PutAllOutOfServiceWizard)

 public:
  BOOL OnInitDialog() override;
};

}  // namespace dtmvarn
