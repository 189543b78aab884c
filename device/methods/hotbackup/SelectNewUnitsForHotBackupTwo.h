// SelectNewUnitsForHotBackupTwo: the units of AI block 2 (see SelectNewUnitsHotBackupPage).
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include "device/methods/hotbackup/SelectNewUnitsHotBackupPage.h"

namespace dtmvarn {

class SelectNewUnitsForHotBackupTwo : public SelectNewUnitsHotBackupPage {
  DECLARE_DYNCREATE(SelectNewUnitsForHotBackupTwo)
};

}  // namespace dtmvarn
