// How the frame ends the methods its method host shows, whichever command
// launched them (`dtmframe method` directly, `dtmframe open` from a launch
// button of a screen): one way for both.
//
// The frame learns how a method goes from its DTM, as data: the outcome
// record the method reports under the invoke id of its user interface
// (interfaces/MethodOutcome.h): whether it is on its way out, whether it
// met a failure, whether a change did not take effect, which found values
// the device did not take back.
//
// MethodEnds watches the methods while the user's steps run (a Cancel the
// steps pressed on a method's page). When the steps have run, each method
// still open in the middle is given up as its user gives it up
// (GiveUpOpenMethod) and a line says what was done; then each is closed.
// The command fails for a method that could only be closed in the middle,
// and for one whose outcome says it met a failure, a change did not take
// effect or a found value was not taken back: a line names what and which
// items. A method cancelled with its device as found is no failure.
// GiveUpOpenMethod is also a step of the method scenario tests, which look
// at the page it ends on.
//
// Home thread: the frame's thread; it drives the methods' windows.
#pragma once

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "frame/core/UserSteps.h"
#include "interfaces/MethodOutcome.h"

struct IGenericDtm;

namespace frame {
class ActiveXHost;
class DtmInstance;
class MethodHosts;
}  // namespace frame

namespace frame::cmd {

// The outcome record a DTM holds for the method of `invokeId`; nothing when it holds none.
std::optional<MethodOutcome> ReportedOutcome(IGenericDtm* dtm, const std::wstring& invokeId);
// The outcome record of the method shown in the frame window `window` (its
// user interface's invoke id, asked of each instance's DTM); nothing when
// none reports one.
std::optional<MethodOutcome> ReportedOutcome(Frame& frame, HWND window);

// What the give-up did to a method that was still open.
struct GiveUp {
  bool acted = false;          // the method was still open and the host acted on it
  bool wasLeaving = false;     // it was on its way out already (its DTM said so, or a Cancel of the steps)
  bool pressedCancel = false;  // the host pressed Cancel (the user's steps had not)
  int onlyWayPresses = 0;      // Next pressed before any Cancel, on pages where it was the only way on
  int nextPresses = 0;         // Next pressed on the pages of the way out
  bool reachedEnd = false;     // the method showed its Finish page or closed
};

// Asked for the method's outcome record as the give-up goes (null, or
// nothing answered: the method does not report one).
using OutcomeSource = std::function<std::optional<MethodOutcome>()>;

// Gives up the method shown in `context.window` as its user gives it up:
// on its way forward Cancel, on its way out the choice each page proposes.
// `cancelledByUser`: a Cancel of the steps has already put it on its abort
// path (what tells it when the method reports no outcome).
GiveUp GiveUpOpenMethod(UserStepContext& context, bool cancelledByUser, const OutcomeSource& outcome);

// The line that tells what GiveUpOpenMethod did ("The method was still open: ...").
std::string GiveUpLine(const GiveUp& giveUp, bool cancelledByUser);

// Why a method's outcome fails the command, in words for the user, naming
// the items (by `label`, which gives the label a DTM shows for an item, or
// empty); empty when it does not fail the command.
std::string OutcomeFailure(const MethodOutcome& outcome, const std::function<std::wstring(const std::wstring&)>& label);

class MethodEnds {
 public:
  // `instance` runs the methods: its DTM tells how each went.
  MethodEnds(Frame& frame, const MethodHosts& hosts, DtmInstance& instance);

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
  };
  Watched& Of(const ActiveXHost* host);

  Frame& frame_;
  const MethodHosts& hosts_;
  DtmInstance& instance_;
  std::vector<Watched> watched_;
};

}  // namespace frame::cmd
