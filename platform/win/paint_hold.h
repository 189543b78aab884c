// Holding back the painting of a thread's windows while work that no one
// watches runs through: a script that lets an hour of clock time pass runs
// every timer tick of that hour, and what the ticks change is seen once, at
// the end, not redrawn after each tick.
//
// While a hold is in place on a thread, neither its message pump nor
// UpdateWindow paints: windows marked for painting stay marked, and are
// painted by the first pump after the last hold on the thread has ended. A
// rendering of a window (a picture of it) is not held. Controls that draw
// ahead of painting (charts) may ask PaintsHeld and leave their drawing to
// the paint.
#pragma once

namespace platform::win {

// True while a ScopedPaintHold is in place on the calling thread.
bool PaintsHeld();

class ScopedPaintHold {
 public:
  ScopedPaintHold();
  ~ScopedPaintHold();
  ScopedPaintHold(const ScopedPaintHold&) = delete;
  ScopedPaintHold& operator=(const ScopedPaintHold&) = delete;
};

}  // namespace platform::win
