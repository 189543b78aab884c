// SelectNewUnitsForHotBackupOne: the units of AI block 1 (see SelectNewUnitsHotBackupPage).
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include "device/methods/hotbackup/SelectNewUnitsHotBackupPage.h"

namespace dtmvarn {

class SelectNewUnitsForHotBackupOne : public SelectNewUnitsHotBackupPage {
  DECLARE_DYNCREATE(SelectNewUnitsForHotBackupOne)
};

}  // namespace dtmvarn
