// How the frame ends the methods its method host shows, whichever command
// launched them (`dtmframe method` directly, `dtmframe open` from a launch
// button of a screen): one way for both.
//
// MethodEnds watches the methods while the user's steps run (a Cancel the
// steps pressed on a method's page, the last page each method showed). When
// the steps have run, each method still open in the middle is given up as its
// user gives it up (GiveUpOpenMethod) and a line says what was done; then
// each is closed. The command fails for a method that could only be closed in
// the middle, and for one whose last page says it stopped before it was
// complete or that not every change took effect: a line names that page's
// first sentence. A method that ended as cancelled after a Cancel of the
// steps is no failure. GiveUpOpenMethod is also a step of the method
// scenario tests, which look at the page it ends on.
//
// Home thread: the frame's thread; it drives the methods' windows.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "frame/core/UserSteps.h"

struct IGenericDtm;

namespace frame {
class ActiveXHost;
class MethodHosts;
}  // namespace frame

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

// The line that tells what GiveUpOpenMethod did ("The method was still open: ...").
std::string GiveUpLine(const GiveUp& giveUp, bool cancelledByUser);

class MethodEnds {
 public:
  // `dtm` (may be null) gives the texts with which a method's last page says
  // it stopped or did not take every change, in the DTM's language.
  MethodEnds(Frame& frame, const MethodHosts& hosts, IGenericDtm* dtm);

  // Told of each step that ran (RunUserSteps' `ran`).
  void StepRan(const UserStep& step, const UserStepContext& context);

  // Gives up each method still open in the middle, closes every method still
  // open, and says how each ended; false when one of them fails the command
  // (the reason on `err`).
  bool Finish(std::ostream& out, std::ostream& err);

 private:
  struct Watched {
    const ActiveXHost* host = nullptr;
    bool cancelledByUser = false;
    std::wstring lastPage;  // the text of the last Finish page it showed
  };
  Watched& Of(const ActiveXHost* host);
  void NoteFinishPages();

  Frame& frame_;
  const MethodHosts& hosts_;
  std::vector<std::wstring> failedEnds_;  // first sentences of the pages that end a method short of complete
  std::vector<Watched> watched_;
};

}  // namespace frame::cmd
