// How the frame ends the methods its method host shows, whichever command
// launched them (`dtmframe method` directly, `dtmframe open` from a launch
// button of a screen): one way for both.
//
// The frame learns how a method goes from its DTM, as data: the outcome
// record the method reports under the invoke id of its user interface, which
// the method host holds (interfaces/MethodOutcome.h): one value that says
// whether it is on its way forward, on its way out or at its end, and how it
// ended, with the items that failed and the found values the device did not
// take back. No caption or page text decides any of it.
//
// A method is judged so however it was launched: in the method host (a
// launch through the page's container), or in a frame window of its own (a
// launch control that asks the DTM to open the function, as a dialog or not:
// the DTM's configuration runs that function as a method, not as a screen).
//
// MethodEnds watches the methods while the user's steps run (a Cancel the
// steps pressed on a method's page, a method a step opened in a frame
// window). When the steps have run, each method
// still open in the middle is given up as its user gives it up
// (GiveUpOpenMethod) and a line says what was done; then each is closed.
// The command fails for a method that could only be closed in the middle,
// for one whose record cannot be found (its DTM never took one, or dropped
// it: no one knows how it went), and for one whose outcome says it met a
// failure, a change did not take effect or a found value was not taken
// back: a line names what and which items. A method cancelled with its
// device as found is no failure.
// GiveUpOpenMethod is also a step of the method scenario tests, which look
// at the page it ends on.
//
// Home thread: the frame's thread; it drives the methods' windows.
#pragma once

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <utility>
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
// The outcome record of the method `host` shows, as the frame's instances
// hold it under the host's invoke id; nothing when none holds one.
std::optional<MethodOutcome> ReportedOutcome(Frame& frame, const ActiveXHost& host);

// How the give-up left a method; GiveUpLine says each in one sentence.
enum class GiveUpEnd {
  kNotOpen,                // closed already, or at its end: nothing was done
  kRanOnByItself,          // nothing pressed: its pages went on to its end by themselves
  kOnlyWayToEnd,           // its Cancel stayed disabled, Next the only way on: it ran on to its end
  kOnlyWayShort,           // the same, but it did not reach its end
  kCancelledToEnd,         // the give-up cancelled it; its abort path ran to its end
  kCancelledShort,         // the same, but its way out did not reach its end
  kAfterStepsCancelToEnd,  // on its abort path after the steps' Cancel; the way out ran to its end
  kAfterStepsCancelShort,  // the same, but its way out did not reach its end
  kWayOutToEnd,            // on its way out already (its record said so); the way out ran to its end
  kWayOutShort,            // the same, but its way out did not reach its end
  kNoCancel,               // on its way forward Cancel could not be pressed: nothing of its abort path ran
};

// What the give-up did to a method that was still open.
struct GiveUp {
  GiveUpEnd end = GiveUpEnd::kNotOpen;
  int onlyWayPresses = 0;  // Next pressed before any Cancel, on pages where it was the only way on
  int nextPresses = 0;     // Next pressed on the pages of the way out

  // The method was still open and the host acted on it.
  bool Acted() const { return end != GiveUpEnd::kNotOpen; }
  // The host pressed Cancel (the user's steps had not).
  bool PressedCancel() const { return end == GiveUpEnd::kCancelledToEnd || end == GiveUpEnd::kCancelledShort; }
  // The method reached its end (its Finish page, or it closed) - or was there already.
  bool ReachedEnd() const;
};

// Asked for the method's outcome record as the give-up goes (null, or
// nothing answered: the method does not report one).
using OutcomeSource = std::function<std::optional<MethodOutcome>()>;

// How long the give-up lets the clock run in one slice while a page waits,
// how long it waits at most, how long a page shows Next alone before Next
// counts as the only way on (a page's own wait may enable its Cancel again
// meanwhile), and how many presses it makes at most.
inline constexpr long kGiveUpSliceMilliseconds = 500;
inline constexpr long kGiveUpLongestWaitMilliseconds = 180000;
inline constexpr long kGiveUpOnlyWayAfterMilliseconds = 5000;
inline constexpr int kGiveUpMostPresses = 50;

// Gives up the method shown in `context.window` as its user gives it up:
// on its way forward Cancel, on its way out the choice each page proposes.
// `cancelledByUser`: a Cancel of the steps has already put it on its abort
// path (what tells it when the method reports no outcome). The method has
// reached its end when its record says so (or its window is gone): a method
// without a record is given up until its window closes.
GiveUp GiveUpOpenMethod(UserStepContext& context, bool cancelledByUser, const OutcomeSource& outcome);

// The line that tells what GiveUpOpenMethod did ("The method was still open: ...").
std::string GiveUpLine(const GiveUp& giveUp);

// Why a method's outcome fails the command, in words for the user, naming
// the items (by `label`, which gives the label a DTM shows for an item, or
// empty) and a block's target mode by its block (`block` gives the block of
// a target mode item, or empty); empty when it does not fail the command.
std::string OutcomeFailure(const MethodOutcome& outcome, const std::function<std::wstring(const std::wstring&)>& label,
                           const std::function<std::wstring(const std::wstring&)>& block = {});

class MethodEnds {
 public:
  // `instance` runs the methods: its DTM tells how each went. Every user
  // interface of the instance in a frame window whose function the DTM runs
  // as a method is watched - the one the command itself opened as well
  // (`dtmframe open` of a method's function id): it is given up, closed and
  // judged here like any other (Ends says so); a screen is closed by the
  // command.
  MethodEnds(Frame& frame, const MethodHosts& hosts, DtmInstance& instance);

  // Whether `invokeId` is a user interface in a frame window this ends as a
  // method (known from the steps' run on, and after Finish).
  bool Ends(const std::wstring& invokeId) const;

  // Told of each step that ran (RunUserSteps' `ran`).
  void StepRan(const UserStep& step, const UserStepContext& context);

  // Gives up each method still open in the middle, closes every method still
  // open, and says how each ended; false when one of them fails the command
  // (the reason on `err`).
  bool Finish(std::ostream& out, std::ostream& err);

 private:
  // A method the frame shows: in the method host (`host`), or in a frame
  // window of its own (no host).
  struct Watched {
    const ActiveXHost* host = nullptr;
    std::wstring invokeId;
    int functionId = 0;
    bool cancelledByUser = false;
  };
  Watched& Of(const ActiveXHost* host);
  // Notes each user interface a frame window shows that runs a method.
  void NoteFramedMethods();
  // Whether the DTM runs `functionId` as a method (its use case is no screen).
  bool IsMethod(int functionId);
  // The method's window while it is open, else null.
  HWND WindowOf(const Watched& watched) const;

  Frame& frame_;
  const MethodHosts& hosts_;
  DtmInstance& instance_;
  std::vector<Watched> watched_;
  std::vector<std::pair<int, bool>> methodFunctions_;  // IsMethod's answers so far
};

}  // namespace frame::cmd
