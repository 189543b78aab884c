// SelectNewUnitsForHotBackupThree: the units of AI block 3 (see SelectNewUnitsHotBackupPage).
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include "device/methods/hotbackup/SelectNewUnitsHotBackupPage.h"

namespace dtmvarn {

class SelectNewUnitsForHotBackupThree : public SelectNewUnitsHotBackupPage {
  DECLARE_DYNCREATE(SelectNewUnitsForHotBackupThree)
};

}  // namespace dtmvarn
