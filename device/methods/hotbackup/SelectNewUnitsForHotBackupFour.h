// SelectNewUnitsForHotBackupFour: the units of AI block 4 (see SelectNewUnitsHotBackupPage).
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include "device/methods/hotbackup/SelectNewUnitsHotBackupPage.h"

namespace dtmvarn {

class SelectNewUnitsForHotBackupFour : public SelectNewUnitsHotBackupPage {
  DECLARE_DYNCREATE(SelectNewUnitsForHotBackupFour)
};

}  // namespace dtmvarn
