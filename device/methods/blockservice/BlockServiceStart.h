// The start both block service-state wizards share: the write-lock check,
// the resource block's tag as the wizard variable "blocktag", and the first
// page; and the target modes they hold as found.
//
// Home thread: the frame's user-interface thread.
#pragma once

#include <string>

#include "CoreLib/DtmLib/Gui/DtmMethodWizard.h"
#include "device/methods/generic/FoundValues.h"

namespace dtmvarn {

// What both block service-state wizards hold: the target modes found
// (BlockServiceSteps.h), put back by the one put-back rule. A class that
// derives from it is a DtmMethodWizard too.
class BlockServiceFoundModes : public HoldsFoundValues {
 public:
  FoundValues& Found() override { return _Found; }
  void UndoHeldChanges() override;

 private:
  FoundValues _Found;
};

// `wizardClass` names the wizard in the log line of a failed tag read.
void StartBlockServiceWizard(DtmLib::DtmMethodWizard& wizard, const char* wizardClass, const std::wstring& firstPage);

}  // namespace dtmvarn
