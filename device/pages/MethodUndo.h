// MethodUndo: a wizard that changes the device on its way and has to put it
// back when the method is given up before the change is complete. The
// method pages call it before they show the abort page, so that the device
// is as the user found it whatever the abort page says; the wizard calls it
// itself when the user cancels.
//
// Home thread: the frame's user-interface thread (the wizard's).
#pragma once

#include "CoreLib/DtmLib/Gui/DtmMethodWizard.h"

namespace dtmvarn {

class MethodUndo {
 public:
  virtual ~MethodUndo() = default;
  // Puts back what the method holds changed; nothing when it holds nothing.
  // Failed writes are logged; the caller goes on to its abort page.
  virtual void UndoHeldChanges() = 0;
};

// The wizard's undo, or null when the wizard keeps none.
inline MethodUndo* MethodUndoOf(DtmLib::DtmMethodWizard* wizard) { return dynamic_cast<MethodUndo*>(wizard); }

}  // namespace dtmvarn
