// SelectNewUnitsForConfigureHotBackup: the units page registered under the method's name; no
// page of the method shows it by name.
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include "device/methods/hotbackup/SelectNewUnitsHotBackupPage.h"

namespace dtmvarn {

class SelectNewUnitsForConfigureHotBackup : public SelectNewUnitsHotBackupPage {
  DECLARE_DYNCREATE(SelectNewUnitsForConfigureHotBackup)
};

}  // namespace dtmvarn
