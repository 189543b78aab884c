// ChangeRESModeWizard: the method that toggles the resource block's mode: Out of
// Service (128) to Auto, any other mode to Out of Service. With the write
// lock on only "DtmMethodMessage" is shown. A failed read of the start shows
// "Abort_On_Builtin_Error_Label" on the abort page.
// The resource block's own mode decides; no other block is checked.
//
// Home thread: the frame's user-interface thread.
#pragma once

#include "CoreLib/DtmLib/Gui/DtmMethodWizard.h"

namespace dtmvarn {

class ChangeRESModeWizard : public DtmLib::DtmMethodWizard {
  DECLARE_DYNCREATE(ChangeRESModeWizard)

 public:
  BOOL OnInitDialog() override;
};

}  // namespace dtmvarn
