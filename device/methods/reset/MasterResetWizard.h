// MasterResetWizard: the method that restarts the device with a reset type
// the user chooses from the restart item's enumeration. With the write lock
// on it shows "DtmMethodMessage" and writes nothing; otherwise it opens on
// "RemoveLoopWarning". Nothing is read or written at start but the lock.
//
// Home thread: the frame's user-interface thread.
#pragma once

#include "CoreLib/DtmLib/Gui/DtmMethodWizard.h"

namespace dtmvarn {

class MasterResetWizard : public DtmLib::DtmMethodWizard {
  DECLARE_DYNCREATE(MasterResetWizard)

 public:
  BOOL OnInitDialog() override;
};

}  // namespace dtmvarn
