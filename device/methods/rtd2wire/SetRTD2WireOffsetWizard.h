// SetRTD2WireOffsetWizard: the method that sets the 2-wire offset (0 to 100)
// of the RTD on sensor 1, sensor 2 or both.
//
// Start: with the device's write lock on, only "DtmMethodMessageWriteLock" is
// shown. Otherwise "AbortSendConfigSnsr" becomes the first abort method; the
// sensor types, the two sensors' upper values and the transducer block's
// target mode are read in one request, and the upper values are written back
// (1 for a sensor that is not used, type 0xFFFE). The target mode is kept as
// "OrigianlMode" (and as the mode a Cancel proposes to leave the block in,
// "TransducerModeFound"): a block already Out of Service starts on the choice
// ("SetRTD2WireOffset"), any other on "GoOOSMethodPage", which takes it out
// of service first. A failed read or write shows the status's text on
// "AbortOnError".
//
// Then the method loops: choice, entry ("SetRTD2WireOffsetValue"), read-back
// ("SetRTD2WireOffsetValueRead"), outcome ("SetRTD2WireOffsetMessage"), back
// to the choice, until the user picks Exit or cancels.
//
// Home thread: the frame's user-interface thread.
#pragma once

#include "CoreLib/DtmLib/Gui/DtmMethodWizard.h"

namespace dtmvarn {

class SetRTD2WireOffsetWizard : public DtmLib::DtmMethodWizard {
  DECLARE_DYNCREATE(SetRTD2WireOffsetWizard)

 public:
  BOOL OnInitDialog() override;
};

}  // namespace dtmvarn
