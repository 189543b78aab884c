// dtmframe open PROJECT FUNCTION-ID [STEP]... [--offline] [ONLINE]
//
// Opens the user interface of one function of the project's instance in a
// frame window (the control the DTM names for it), lets the user's steps act
// on it in the order they are given (UserSteps.h), then closes it the way a
// frame does (PrepareToRelease first). A method a launch control of it
// started (in the frame's method host, or in a frame window of its own) is
// ended first, as `dtmframe method` ends one (MethodGiveUp.h); so is the
// function itself where the DTM runs it as a method. Online unless --offline: the instance
// then works on its data set without the device. The function the DTM lists
// as its offline parameterization is opened offline in any case. The frame prints the
// dialogs, audit-trail events, error messages and save requests it sees as
// they arrive (every event with --verbose). A DTM that asked to be saved
// (its save request granted) is saved with the project at the end.
#include <algorithm>

#include "frame/core/ActiveXHost.h"
#include "frame/core/CommandList.h"
#include "frame/core/CommandSupport.h"
#include "frame/core/DtmQueries.h"
#include "frame/core/FrameDocuments.h"
#include "frame/core/MethodGiveUp.h"
#include "frame/core/UserSteps.h"
#include "interfaces/GenericDtm.h"

namespace frame::cmd {
namespace {

// The events a person at the frame sees without --verbose: the audit trail
// of what was written, the DTM's error messages and its save requests (each
// dialog is printed on its own line, with its text and answer).
bool PrintedForOpen(FrameEventKind kind) {
  switch (kind) {
    case FrameEventKind::AuditSequenceStart:
    case FrameEventKind::AuditTrailEvent:
    case FrameEventKind::AuditSequenceEnd:
    case FrameEventKind::ErrorMessage:
    case FrameEventKind::SaveRequest:
      return true;
    default:
      return false;
  }
}

int RefusalsOf(Frame& frame, const std::wstring& invokeId) {
  const HostedUserInterface* ui = frame.UserInterfaces().Find(invokeId);
  return ui != nullptr ? ui->refusedCloses : 0;
}

// The dialogs asked as a user interface closed (`closing`, in order): after
// a question to apply the changed values answered Yes, the first warning or
// error the DTM showed (the Apply refused, in part or whole), in one line;
// empty when there is none.
std::string ApplyOnCloseRefusal(const std::vector<DialogRecord>& closing) {
  bool applied = false;
  for (const DialogRecord& record : closing) {
    const std::vector<std::wstring>& buttons = record.request.buttons;
    const bool question = std::find(buttons.begin(), buttons.end(), L"buttonYes") != buttons.end() &&
                          std::find(buttons.begin(), buttons.end(), L"buttonNo") != buttons.end() &&
                          std::find(buttons.begin(), buttons.end(), L"buttonCancel") != buttons.end();
    if (question && record.answer == L"buttonYes") {
      applied = true;
      continue;
    }
    if (!applied || (record.request.kind != L"messageExclamation" && record.request.kind != L"messageStop"))
      continue;
    std::wstring text = record.request.message;
    std::replace(text.begin(), text.end(), L'\n', L' ');
    std::replace(text.begin(), text.end(), L'\r', L' ');
    return N(text);
  }
  return {};
}

// Opens the function, runs the steps, closes it; kOk, or kFailed with the reason on `err`.
int ShowFunction(Frame& frame, DtmInstance& instance, int functionId, const std::vector<UserStep>& steps,
                 std::ostream& out, std::ostream& err) {
  std::string error;
  // A launch from the user interface starts its method in the frame's own
  // method host; without it the user interface still works, its launches fail.
  MethodHosts hosts(frame.Container().Events());
  if (!hosts.Register(&error)) err << "dtmframe: " << error << " (methods cannot be launched)\n";
  error.clear();
  const std::wstring invokeId = frame.OpenFunction(instance, functionId, &error);
  if (invokeId.empty()) {
    err << "dtmframe: " << error << "\n";
    return kFailed;
  }
  const HostedUserInterface* ui = frame.UserInterfaces().Find(invokeId);
  out << "Function " << functionId << " of " << N(instance.SystemTag()) << " open as " << N(invokeId) << " ("
      << N(ui->control) << ")\n";
  UserStepContext context{frame, ui->window, [&frame] { frame.Settle(); }, out};
  context.methodWindows = [&hosts] {
    std::vector<std::pair<int, HWND>> windows;
    for (const auto& host : hosts.Hosts())
      if (const HostedUserInterface* method = host->Method(); method != nullptr && IsWindow(method->window))
        windows.emplace_back(method->functionId, method->window);
    return windows;
  };
  int code = kOk;
  MethodEnds methods(frame, hosts, instance);
  if (!RunUserSteps(steps, context, &error,
                    [&methods, &context](const UserStep& step) { methods.StepRan(step, context); })) {
    err << "dtmframe: " << error << "\n";
    code = kFailed;
  }
  // A method a launch control started ends as one `dtmframe method` runs
  // ends, in the method host or in a frame window of its own alike: given up
  // if the steps left it in the middle, then closed, before the user
  // interface that launched it closes.
  if (!methods.Finish(out, err)) code = kFailed;
  // A method a launch button asked for that the host would not show (its
  // lock of the tag cannot be shared with other processes, ...) did not run.
  for (const auto& host : hosts.Hosts()) {
    if (host->ShowedMethod() || host->InitFailure().empty()) continue;
    err << "dtmframe: a method launched from function " << functionId << " was not shown: " << host->InitFailure()
        << "\n";
    code = kFailed;
  }
  // A method's function opened directly is a method: MethodEnds gave it up,
  // closed it and judged it as `dtmframe method` does; nothing of a screen's
  // close is left to do.
  if (methods.Ends(invokeId)) {
    error.clear();
    if (!frame.ServiceSaveRequests(&error)) {
      err << "dtmframe: " << error << "\n";
      code = kFailed;
    }
    return code;
  }
  // The user closes the window: values changed but not applied are named,
  // and a question whether to apply them, unless the steps answer it, gets
  // No (see ScriptedUser::SetLeaving): they are discarded and the command fails.
  std::vector<std::string> unapplied;
  if (const HostedUserInterface* shown = frame.UserInterfaces().Find(invokeId); shown != nullptr)
    unapplied = UnappliedValues(shown->window);
  const std::uint64_t asked = frame.User().Asked();
  frame.User().SetLeaving(true);
  CloseOutcome closed = frame.CloseFunction(invokeId);
  if (closed == CloseOutcome::Refused) {
    // Whatever kept it busy may finish once the frame serves it; then it is asked once more.
    frame.Settle();
    closed = frame.CloseFunction(invokeId);
  }
  frame.User().SetLeaving(false);
  const std::vector<DialogRecord> closing = frame.User().Since(asked);
  if (const auto left = std::find_if(closing.begin(), closing.end(), [](const DialogRecord& record) { return record.leaving; });
      left != closing.end()) {
    std::string names;
    for (const std::string& value : unapplied) names += (names.empty() ? "" : ", ") + value;
    err << "dtmframe: the user interface of function " << functionId << " was closed with values changed but not applied ("
        << (names.empty() ? std::string("which ones, it does not show") : names)
        << "); they were discarded. To write them, --press the button that applies them; to discard them and "
           "succeed, --answer \"not applied=buttonNo\"";
    // An answer the command line gave for this question that an earlier
    // dialog took: each --answer answers one dialog.
    if (const auto spent = frame.User().SpentLineFitting(left->request))
      err << " (the --answer \"" << N(spent->line) << "\" given was used by an earlier dialog, \"" << N(spent->usedBy)
          << "\": each --answer answers one dialog, so give it once more for this one)";
    err << "\n";
    code = kFailed;
  }
  // The user chose to apply them as the window closed: a warning or an error
  // the DTM showed after that answer says the Apply did not write them all.
  if (const std::string refused = ApplyOnCloseRefusal(closing); !refused.empty()) {
    std::string names;
    for (const std::string& value : unapplied) names += (names.empty() ? "" : ", ") + value;
    err << "dtmframe: the values changed in the user interface of function " << functionId
        << (names.empty() ? std::string() : " (" + names + ")")
        << " were to be applied as it closed, but the DTM did not write them: " << refused << "\n";
    code = kFailed;
  }
  if (closed == CloseOutcome::Refused) {
    // The frame takes it down without its consent (with its DTM); what the
    // user had not applied is lost, so the command fails.
    err << "dtmframe: the user interface of function " << functionId << " refused to close ("
        << RefusalsOf(frame, invokeId) << " refusals); it was closed without its consent\n";
    out << "The user interface refused to close; it is released with its DTM\n";
    code = kFailed;
  } else {
    out << "Function " << functionId << " closed\n";
  }
  // What the user applied is kept when the DTM asked to be saved.
  error.clear();
  if (!frame.ServiceSaveRequests(&error)) {
    err << "dtmframe: " << error << "\n";
    code = kFailed;
  }
  return code;
}

// Whether the DTM lists the function as its offline parameterization
// (fdtOfflineParameterize), which a frame opens without going online.
bool IsOfflineFunction(DtmInstance& instance, int functionId) {
  std::wstring document;
  std::string error;
  if (!QueryFunctions(instance, kEngineeringPhase, &document, &error)) return false;
  const auto functions = ReadFunctionList(document);
  if (!functions) return false;
  return std::any_of(functions->begin(), functions->end(), [functionId](const DtmFunction& function) {
    return function.functionId == functionId && function.applicationId == L"fdtOfflineParameterize";
  });
}

}  // namespace

int OpenFunctionCommand(const CommandArgs& args, std::ostream& out, std::ostream& err) {
  FunctionCommand command;
  if (!ParseFunctionCommand(args, &command, err)) return kUsage;
  if (!PicturesReplaceNothingElse(command, err)) return kFailed;
  const Arguments& a = command.arguments;
  const std::vector<UserStep>& steps = command.steps;
  const std::filesystem::path& project = command.project;
  const int functionId = command.functionId;
  auto printEvents = [&](Frame& frame) {
    const bool all = a.Has("--verbose");
    frame.Container().Events().SetObserver([&out, &frame, all](const FrameEvent& event) {
      if (all || PrintedForOpen(event.kind)) out << "  event: " << DescribeFrameEvent(event) << "\n";
      if (event.kind == FrameEventKind::UserDialog) out << DescribeLastDialog(frame);
    });
  };

  if (a.Has("--offline")) {
    ProjectSession session(a, out, err);
    bool usage = false;
    DtmInstance* instance = OpenOfflineInstance(a, session, project, "open", &usage);
    if (instance == nullptr) return usage ? kUsage : session.Finish(kFailed);
    printEvents(session.GetFrame());
    return session.Finish(
        ShowFunction(session.GetFrame(), *instance, functionId, steps, out, err));
  }

  OnlineSession session(a, out, err);
  if (!session.Open(project)) return session.Finish(kFailed);
  if (IsOfflineFunction(session.Instance(), functionId)) {
    // The DTM's offline parameterization works on the data set: a frame opens it without the device.
    out << "Function " << functionId << " works on the data set: opened offline\n";
  } else if (!session.Connect()) {
    return session.Finish(kFailed);
  }
  printEvents(session.GetFrame());
  return session.Finish(
      ShowFunction(session.GetFrame(), session.Instance(), functionId, steps, out, err));
}

}  // namespace frame::cmd
