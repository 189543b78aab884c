// ChangeADBModeWizard: the method that toggles the advanced diagnostics transducer block's mode: Out of
// Service (128) to Auto, any other mode to Out of Service. With the write
// lock on only "DtmMethodMessage" is shown. A failed read of the start shows
// "Abort_On_Builtin_Error_Label" on the abort page.
// The resource block must be in Auto: otherwise the abort page shows
// "ResourceBlockOutofService" and nothing is written.
//
// Home thread: the frame's user-interface thread.
#pragma once

#include "CoreLib/DtmLib/Gui/DtmMethodWizard.h"

namespace dtmvarn {

class ChangeADBModeWizard : public DtmLib::DtmMethodWizard {
  DECLARE_DYNCREATE(ChangeADBModeWizard)

 public:
  BOOL OnInitDialog() override;
};

}  // namespace dtmvarn
