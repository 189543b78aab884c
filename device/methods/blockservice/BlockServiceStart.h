// The start both block service-state wizards share: the write-lock check,
// the resource block's tag as the wizard variable "blocktag", and the first
// page.
//
// Home thread: the frame's user-interface thread.
#pragma once

#include <string>

#include "CoreLib/DtmLib/Gui/DtmMethodWizard.h"

namespace dtmvarn {

// `wizardClass` names the wizard in the log line of a failed tag read.
void StartBlockServiceWizard(DtmLib::DtmMethodWizard& wizard, const char* wizardClass, const std::wstring& firstPage);

}  // namespace dtmvarn
