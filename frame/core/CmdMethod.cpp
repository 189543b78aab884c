// dtmframe method PROJECT FUNCTION-ID [STEP]... [--offline] [ONLINE]
//
// Runs a method of the project's instance the way a launch button on one of
// its pages does: the launch asks what it asks (user level, a host already
// running the function, online-only functions, a method already running
// under the system tag, the user's confirmation where the frame blocks the
// DTM's own dialogs), then the frame's method host shows the method in a
// window of its own. The user's steps (as dtmframe open takes them) act on
// that window in the order given; then the method is ended as every method
// the frame's method host shows is ended (MethodGiveUp.h): one the steps
// leave open in the middle is given up the way its user gives it up, so that
// the device is not left as the middle of the method leaves it (a block Out
// of Service), then it is closed; the command fails for a method closed in
// the middle and for one whose DTM reports that it met a failure, that a
// change did not take effect or that a found value was not taken back. A
// launch that is refused says why and fails.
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

// Every dialog the user answers is printed as it is answered (every event with --verbose).
void PrintDialogs(const Arguments& a, Frame& frame, std::ostream& out) {
  const bool all = a.Has("--verbose");
  frame.Container().Events().SetObserver([&out, &frame, all](const FrameEvent& event) {
    if (all) out << "  event: " << DescribeFrameEvent(event) << "\n";
    if (event.kind == FrameEventKind::UserDialog) out << DescribeLastDialog(frame);
  });
}

// Launches the method, runs the steps on its window, closes it; kOk, or kFailed with the reason on `err`.
int RunMethodInHost(Frame& frame, DtmInstance& instance, int functionId, const std::vector<UserStep>& steps,
              std::ostream& out, std::ostream& err) {
  // One method at a time per system tag holds only where the method's lock
  // is seen by every process: a lock only this process could see would let
  // a second dtmframe run a method on the same device at the same time.
  // (The method host refuses such a method too, whoever launches it: this
  // says so before anything is started.)
  if (const std::string unshared = UnsharedMethodLock(instance.SystemTag()); !unshared.empty()) {
    err << "dtmframe: method " << functionId << " of " << N(instance.SystemTag()) << " was not launched: " << unshared
        << "\n";
    return kFailed;
  }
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
  MethodEnds ends(frame, hosts, instance);
  if (const HostedUserInterface* method = host->Method()) {
    UserStepContext context{frame, method->window, [&frame] { frame.Settle(); }, out};
    if (!RunUserSteps(steps, context, &error, [&ends, &context](const UserStep& step) { ends.StepRan(step, context); })) {
      err << "dtmframe: " << error << "\n";
      code = kFailed;
    }
  } else {
    out << "The method closed itself\n";
  }
  if (!ends.Finish(out, err)) code = kFailed;
  frame.Settle();
  return code;
}

}  // namespace

int MethodCommand(const CommandArgs& args, std::ostream& out, std::ostream& err) {
  FunctionCommand command;
  if (!ParseFunctionCommand(args, &command, err)) return kUsage;
  if (!PicturesReplaceNothingElse(command, err)) return kFailed;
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
