// RestartProcessorWizard: the method that restarts the device's processor
// after a 30 s wait. With the write lock on it shows "DtmMethodMessage" and
// writes nothing; otherwise it opens on "RestartProcessorMsg". Nothing is
// read or written at start but the lock.
//
// Home thread: the frame's user-interface thread.
#pragma once

#include "CoreLib/DtmLib/Gui/DtmMethodWizard.h"

namespace dtmvarn {

class RestartProcessorWizard : public DtmLib::DtmMethodWizard {
  DECLARE_DYNCREATE(RestartProcessorWizard)

 public:
  BOOL OnInitDialog() override;
};

}  // namespace dtmvarn
