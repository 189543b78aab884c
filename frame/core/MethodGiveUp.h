// How `dtmframe method` gives up a method that its user's steps leave in the
// middle (CmdMethod.cpp tells the way); also a step of the method scenario
// tests, which look at the page it ends on.
//
// Home thread: the frame's thread; it drives the method's window.
#pragma once

#include "frame/core/UserSteps.h"

namespace frame::cmd {

// What the give-up did to a method that was still open.
struct GiveUp {
  bool acted = false;      // the method was still open and the host acted on it
  bool pressedCancel = false;  // the host pressed Cancel (the user's steps had not)
  int onlyWayPresses = 0;  // Next pressed before any Cancel, on pages where it was the only way on
  int nextPresses = 0;     // Next pressed on the pages of the abort path
  bool reachedEnd = false;  // the method showed its Finish page or closed
};

// Gives up the method shown in `context.window` as its user gives it up;
// `cancelledByUser`: a Cancel of the steps has already put it on its abort path.
GiveUp GiveUpOpenMethod(UserStepContext& context, bool cancelledByUser);

}  // namespace frame::cmd
