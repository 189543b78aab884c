// dtmframe method PROJECT FUNCTION-ID [STEP]... [--offline] [ONLINE]
//
// Runs a method of the project's instance the way a launch button on one of
// its pages does: the launch asks what it asks (user level, a host already
// running the function, online-only functions, a method already running
// under the system tag, the user's confirmation where the frame blocks the
// DTM's own dialogs), then the frame's method host shows the method in a
// window of its own. The user's steps (as dtmframe open takes them) act on
// that window in the order given; then the host is asked to close it. A
// method that the steps leave open in the middle (they end early, or one
// fails) is first given up the way its user gives it up - Cancel, then the
// pages of its abort path as they propose; Next on a page whose Cancel stays
// disabled, where Next is the only way on - so that the device is not left
// as the middle of the method leaves it (a block Out of Service), and the
// command says so. A method that even so is closed in the middle fails the
// command. A launch that is refused says why and fails.
#include <log4cxx/appenderskeleton.h>
#include <log4cxx/spi/loggingevent.h>

#include <memory>

#include "CoreLib/DtmLib/Configuration/DtmConfigurationHelper.h"
#include "CoreLib/DtmLib/Gui/MethodLaunch.h"
#include "CoreLib/DtmLib/Log.h"
#include "frame/core/ActiveXHost.h"
#include "frame/core/CommandList.h"
#include "frame/core/CommandSupport.h"
#include "frame/core/FrameLog.h"
#include "frame/core/MethodGiveUp.h"
#include "frame/core/UserSteps.h"
#include "platform/ui/controls.h"
#include "platform/win/clock.h"
#include "platform/win/sync.h"
#include "platform/win/window.h"

namespace frame::cmd {
namespace {

// The DTM library's error lines while a launch runs: they say why a launch
// was refused, in the library's own words (they go to the log file as well).
class LaunchRefusalLines : public log4cxx::AppenderSkeleton {
 public:
  void append(const log4cxx::spi::LoggingEventPtr& event, log4cxx::helpers::Pool&) override {
    if (event->getLevel()->isGreaterOrEqual(log4cxx::Level::getError())) lines.push_back(event->getRenderedMessage());
  }
  void close() override {}
  bool requiresLayout() const override { return false; }
  std::vector<std::string> lines;
};

// Why a launch was refused, in one line for the user: the frame's method host
// tells why it could not show the method; otherwise the DTM's refusal, known
// by its log line (the line itself is for the log file).
std::string LaunchRefusal(const MethodHosts& hosts, const std::vector<std::string>& dtmLines, int functionId,
                          const std::wstring& systemTag) {
  for (const auto& host : hosts.Hosts())
    if (!host->InitFailure().empty()) return "the method host cannot show it: " + host->InitFailure();
  struct Known {
    const char* logged;
    std::string reason;
  };
  const std::string tag = platform::Narrow(systemTag);
  const Known known[] = {
      {"observer not allowed", "observer not allowed to run method " + std::to_string(functionId)},
      {"A method is already running", "A method is already running for " + tag + "; close it first"},
      {"GetOperationMode returns", "the method runs online only and the device is not connected"},
      {"clicked 'No'", "the user answered No to starting the method"},
      {"clicked 'buttonNo'", "the user answered No to starting the method"},
      {"could not be shown", "the question whether to start the method could not be asked"},
      {"gave no answer", "the question whether to start the method got no answer"},
      {"no system tag", "the instance has no system tag"},
      {"no DTM object", "the instance has no DTM object"},
      {"DtmMethodHost Class ID", "the method host is not registered"},
      {"DtmMethodHost Instance", "the method host cannot be created"},
  };
  for (const std::string& line : dtmLines)
    for (const Known& k : known)
      if (line.find(k.logged) != std::string::npos) return k.reason;
  return "the DTM refused it (the log file has its reasons)";
}

// What the DTM's user sees of the instance: its level, as a page's container reads it.
std::wstring MethodUserLevelOf(IGenericDtm* generic) {
  com::Bstr level;
  if (FAILED(generic->GetUserLevel(level.Out())) || level.is_null() || level.str().empty()) return L"observer";
  return level.str();
}

bool MethodMutexHeld(const std::wstring& systemTag) {
  HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, DtmLib::MethodMutexName(systemTag).c_str());
  if (!mutex) return false;
  CloseHandle(mutex);
  return true;
}

// The buttons of a method page.
constexpr int kNextButton = 1;
constexpr int kCancelButton = 2;

// The visible button `id` of the method's window (1 Next, 2 Cancel), or null.
HWND MethodButton(HWND window, int id) {
  for (HWND hwnd : DescendantWindows(window))
    if (platform::ui::ClassNameOf(hwnd) == platform::ui::kButtonClass && IsWindowVisible(hwnd) &&
        GetDlgCtrlID(hwnd) == id)
      return hwnd;
  return nullptr;
}

// True when the step that ran pressed the method's Cancel (a page's button
// 2), however the step named it: its caption ("Cancel", "&Cancel") or its id
// ("2", "02").
bool PressedCancel(const UserStep& step, const UserStepContext& context) {
  return step.option.option == "--press" && context.pressed != nullptr && IsWindow(context.pressed) &&
         platform::ui::ClassNameOf(context.pressed) == platform::ui::kButtonClass &&
         GetDlgCtrlID(context.pressed) == kCancelButton;
}

}  // namespace

// Gives up a method that is still in the middle: Cancel as soon as the page
// allows it - unless a Cancel of the user's steps ran and left it on its
// abort path, which a second Cancel would cut short - then Next on each
// page of the abort path (with the choice the page proposes) while virtual
// time runs for the pages that wait, until the method shows a Finish page or
// is gone. A method on its Finish page, or without a Next button, has ended:
// nothing is done. Before a Cancel, Next is pressed only where it is the
// only way on: a page whose Cancel stays disabled while its Next is enabled
// (an abort page that asks how to leave the block, reached by a Next of the
// steps); elsewhere on the method's way forward Next would go on with the
// method (and write what that page writes) instead of giving it up. Such a
// Next that leaves the method on the same page led nowhere: it is not
// pressed again.
GiveUp GiveUpOpenMethod(UserStepContext& context, bool cancelledByUser) {
  constexpr long kSliceMilliseconds = 500;
  constexpr long kLongestWaitMilliseconds = 180000;
  // How long a page shows Next alone before Next counts as the only way on
  // (a page's own wait may enable its Cancel again meanwhile).
  constexpr long kOnlyWayAfterMilliseconds = 5000;
  constexpr int kMostPresses = 50;
  GiveUp outcome;
  const auto ended = [&context] {
    if (!IsWindow(context.window)) return true;
    HWND next = MethodButton(context.window, 1);
    if (next == nullptr) return true;
    wchar_t caption[32] = {};
    GetWindowTextW(next, caption, 31);
    return ReadableCaption(caption) == L"Finish";
  };
  if (!IsWindow(context.window)) return outcome;
  bool cancelled = cancelledByUser;
  int presses = 0;
  long waited = 0;
  context.settle();
  if (ended()) return outcome;
  outcome.acted = true;
  long nextAlone = 0;            // how long the page has shown Next without Cancel
  HWND ledNowhere = nullptr;      // the Next an only-way press left where it was
  while (!ended() && waited < kLongestWaitMilliseconds && presses < kMostPresses) {
    HWND next = MethodButton(context.window, kNextButton);
    HWND cancel = MethodButton(context.window, kCancelButton);
    const bool nextOn = next != nullptr && IsWindowEnabled(next);
    const bool cancelOn = cancel != nullptr && IsWindowEnabled(cancel);
    HWND press = nullptr;
    if (cancelled) {
      press = nextOn ? next : nullptr;
    } else if (cancelOn) {
      press = cancel;
    } else if (nextOn && nextAlone >= kOnlyWayAfterMilliseconds && next != ledNowhere) {
      press = next;
    }
    if (press != nullptr) {
      platform::ui::ClickControl(press);
      if (press == cancel) {
        outcome.pressedCancel = true;
        cancelled = true;
      } else if (cancelled) {
        ++outcome.nextPresses;
      } else {
        ++outcome.onlyWayPresses;
      }
      ++presses;
      nextAlone = 0;
      context.settle();
      // Each page has buttons of its own: the same Next enabled again means the page stayed.
      if (!cancelled && press == next && MethodButton(context.window, kNextButton) == next) ledNowhere = next;
      continue;
    }
    platform::Clock::Advance(std::chrono::milliseconds(kSliceMilliseconds));
    waited += kSliceMilliseconds;
    nextAlone = nextOn && !cancelOn ? nextAlone + kSliceMilliseconds : 0;
    context.settle();
  }
  outcome.reachedEnd = ended();
  return outcome;
}

namespace {

// The line that tells what the give-up did.
std::string GiveUpLine(const GiveUp& giveUp, bool cancelledByUser) {
  std::string line = "The method was still open: ";
  if (giveUp.onlyWayPresses > 0) {
    line += "its Cancel was disabled and Next the only way on (pressed " + std::to_string(giveUp.onlyWayPresses) +
            " times)";
    if (!giveUp.pressedCancel) {
      line += giveUp.reachedEnd ? ", and it ran on to its end before it was closed\n"
                                : ", but it did not reach the method's end; it was closed in the middle\n";
      return line;
    }
    line += "; then ";
  }
  if (giveUp.pressedCancel) {
    line += "it was cancelled";
  } else if (cancelledByUser) {
    line += "it was on its abort path after the Cancel of the steps";
  } else if (giveUp.reachedEnd) {
    // Its pages went on by themselves (a page that presses its own Next after a while).
    return line + "nothing was pressed; it went on to its end by itself before it was closed\n";
  } else {
    line += "Cancel could not be pressed";
    return line + "; it was closed in the middle, nothing of its abort path ran\n";
  }
  if (giveUp.reachedEnd) {
    line += giveUp.pressedCancel ? " and its abort path ran" : ", which ran on to its end";
    line += " (Next pressed " + std::to_string(giveUp.nextPresses) + " times) before it was closed\n";
  } else {
    line += ", but its abort path did not reach the method's end (Next pressed " +
            std::to_string(giveUp.nextPresses) + " times); it was closed in the middle\n";
  }
  return line;
}

// Launches the method, runs the steps on its window, closes it; kOk, or kFailed with the reason on `err`.
// Every dialog the user answers is printed as it is answered (every event with --verbose).
void PrintDialogs(const Arguments& a, Frame& frame, std::ostream& out) {
  const bool all = a.Has("--verbose");
  frame.Container().Events().SetObserver([&out, &frame, all](const FrameEvent& event) {
    if (all) out << "  event: " << DescribeFrameEvent(event) << "\n";
    if (event.kind == FrameEventKind::UserDialog) out << DescribeLastDialog(frame);
  });
}

int RunMethodInHost(Frame& frame, DtmInstance& instance, int functionId, const std::vector<UserStep>& steps,
              std::ostream& out, std::ostream& err) {
  MethodHosts hosts(frame.Container().Events());
  std::string error;
  if (!hosts.Register(&error)) {
    err << "dtmframe: " << error << "\n";
    return kFailed;
  }
  com::ComPtr<IGenericDtm> generic = instance.As<IGenericDtm>();
  if (!generic) {
    err << "dtmframe: the DTM of " << N(instance.SystemTag()) << " offers no method launch\n";
    return kFailed;
  }
  DtmLib::DtmConfigurationHelper configuration;
  configuration.SetGenericDtm(generic);
  try {
    configuration.Initialize();
  } catch (const com::ComError&) {
    // Without its configuration the launch skips the online check, as a container's does.
  }
  DtmLib::MethodLaunchContainer launcher;
  launcher.userLevel = MethodUserLevelOf(generic.get());
  launcher.systemTag = instance.SystemTag();
  launcher.genericDtm = generic.get();
  launcher.configurationHelper = &configuration;

  auto refusals = std::make_shared<LaunchRefusalLines>();
  const log4cxx::LevelPtr level = DtmLib::Logger()->getLevel();
  if (!level || level->toInt() > log4cxx::Level::getError()->toInt())
    DtmLib::Logger()->setLevel(log4cxx::Level::getError());  // logging off: the refusals are still wanted
  DtmLib::Logger()->addAppender(refusals);
  DtmLib::LaunchMethod(launcher, functionId);
  DtmLib::Logger()->removeAppender(refusals);
  DtmLib::Logger()->setLevel(level);

  ActiveXHost* host = nullptr;
  for (const auto& made : hosts.Hosts())
    if (made->Method()) host = made.get();
  if (host == nullptr) {
    // The DTM's own words go to the log file; the user gets one line.
    for (const std::string& line : refusals->lines)
      FRAME_LOG_INFO("method " << functionId << " refused by the DTM: " << line);
    err << "dtmframe: method " << functionId << " of " << N(instance.SystemTag())
        << " was not launched: " << LaunchRefusal(hosts, refusals->lines, functionId, instance.SystemTag()) << "\n";
    return kFailed;
  }
  frame.Settle();
  host->FitToContent();
  frame.Settle();
  out << "Method " << functionId << " of " << N(instance.SystemTag()) << " runs in the method host as "
      << N(host->InvokeId()) << " (" << N(host->Method()->control) << ")\n";
  if (MethodMutexHeld(instance.SystemTag()))
    out << "The method holds " << N(DtmLib::MethodMutexName(instance.SystemTag())) << "\n";

  int code = kOk;
  if (const HostedUserInterface* method = host->Method()) {
    UserStepContext context{frame, method->window, [&frame] { frame.Settle(); }, out};
    // Only a Cancel that ran counts as the user's: the button pressed, however the step named it.
    bool cancelledByUser = false;
    if (!RunUserSteps(steps, context, &error, [&cancelledByUser, &context](const UserStep& step) {
          cancelledByUser = cancelledByUser || PressedCancel(step, context);
        })) {
      err << "dtmframe: " << error << "\n";
      code = kFailed;
    }
    const GiveUp giveUp = GiveUpOpenMethod(context, cancelledByUser);
    if (giveUp.acted) out << GiveUpLine(giveUp, cancelledByUser);
    if (giveUp.acted && !giveUp.reachedEnd) {
      // What the middle of the method did to the device may still be there.
      err << "dtmframe: method " << functionId << " was closed in the middle\n";
      code = kFailed;
    }
  } else {
    out << "The method closed itself\n";
  }
  VARIANT_BOOL closed = VARIANT_FALSE;
  host->CloseActiveXHostWindow(0, &closed);
  if (closed != VARIANT_TRUE) {
    // Whatever kept it busy may finish once the frame serves it; then it is asked once more, and told.
    frame.Settle();
    host->CloseActiveXHostWindow(0, &closed);
  }
  if (closed != VARIANT_TRUE) {
    host->CloseActiveXHostWindow(1, &closed);
    out << "The method refused to close; its window was closed all the same\n";
  } else {
    out << "Method " << functionId << " closed\n";
  }
  frame.Settle();
  return code;
}

}  // namespace

int MethodCommand(const CommandArgs& args, std::ostream& out, std::ostream& err) {
  FunctionCommand command;
  if (!ParseFunctionCommand(args, &command, err)) return kUsage;
  const Arguments& a = command.arguments;
  const std::vector<UserStep>& steps = command.steps;
  const std::filesystem::path& project = command.project;
  const int functionId = command.functionId;
  if (a.Has("--offline")) {
    if (a.Get("--timeout") || a.Get("--sim") || a.Has("--sim-reset") || a.Get("--sim-mode-hold") ||
        a.Get("--sim-mode-after") || a.Get("--sim-baseline-hold") || a.Get("--sim-mode-delay") ||
        a.Get("--sim-refuse")) {
      err << "dtmframe: --timeout, --sim and --sim-reset need the device; they do not go with --offline\n";
      return kUsage;
    }
    ProjectSession session(a, out, err);
    if (!session.Open(project)) return session.Finish(kFailed);
    Frame& frame = session.GetFrame();
    if (frame.Instances().size() != 1) {
      err << "dtmframe: method runs a method of a project of one instance\n";
      return session.Finish(kFailed);
    }
    PrintDialogs(a, frame, out);
    return session.Finish(
        RunMethodInHost(frame, *frame.Instances().front(), functionId, steps, out, err));
  }
  OnlineSession session(a, out, err);
  if (!session.Open(project)) return session.Finish(kFailed);
  if (!session.Connect()) return session.Finish(kFailed);
  PrintDialogs(a, session.GetFrame(), out);
  return session.Finish(
      RunMethodInHost(session.GetFrame(), session.Instance(), functionId, steps, out, err));
}

}  // namespace frame::cmd
