#include "frame/core/MethodGiveUp.h"

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "CoreLib/DtmLib/ChangeOutcome.h"
#include "CoreLib/DtmLib/Configuration/DtmConfigurationHelper.h"
#include "CoreLib/DtmLib/Configuration/UseCaseDefinition.h"
#include "frame/core/ActiveXHost.h"
#include "frame/core/CommandSupport.h"
#include "frame/core/Frame.h"
#include "frame/core/InstanceSettings.h"
#include "frame/core/ItemTexts.h"
#include "interfaces/GenericDtm.h"
#include "platform/com/bstr.h"
#include "platform/log.h"
#include "platform/ui/controls.h"
#include "platform/win/clock.h"
#include "platform/win/window.h"

namespace frame::cmd {
namespace {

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

// The name a line gives an item: "LABEL (ITEM)", or the item alone without a label.
std::string ItemName(const std::wstring& item, const std::function<std::wstring(const std::wstring&)>& label) {
  const std::wstring text = label ? label(item) : std::wstring();
  return text.empty() || text == item ? platform::Narrow(item) : N(text) + " (" + platform::Narrow(item) + ")";
}

std::string ItemNames(const std::vector<std::wstring>& items,
                      const std::function<std::wstring(const std::wstring&)>& label,
                      const std::function<std::wstring(const std::wstring&)>& block = {}) {
  std::string names;
  for (const std::wstring& item : items) {
    // Every block's target mode has the same label: the block tells which it is.
    const std::wstring blockName = block ? block(item) : std::wstring();
    names += (names.empty() ? "" : ", ") +
             (blockName.empty() ? ItemName(item, label)
                                : "the target mode of " + N(blockName) + " (" + platform::Narrow(item) + ")");
  }
  return names;
}

}  // namespace

std::optional<MethodOutcome> ReportedOutcome(IGenericDtm* dtm, const std::wstring& invokeId) {
  if (invokeId.empty()) return std::nullopt;
  const std::optional<com::Variant> value = ReadInstanceSetting(dtm, kMethodOutcomeKeyPrefix + invokeId);
  if (!value || value->vt() != VT_BSTR) return std::nullopt;
  return MethodOutcomeFromText(com::BstrToWString(value->raw().bstrVal));
}

std::optional<MethodOutcome> ReportedOutcome(Frame& frame, const ActiveXHost& host) {
  for (const auto& instance : frame.Instances())
    if (auto outcome = ReportedOutcome(instance->As<IGenericDtm>().get(), host.InvokeId())) return outcome;
  return std::nullopt;
}

bool GiveUp::ReachedEnd() const {
  switch (end) {
    case GiveUpEnd::kNotOpen:
    case GiveUpEnd::kRanOnByItself:
    case GiveUpEnd::kOnlyWayToEnd:
    case GiveUpEnd::kCancelledToEnd:
    case GiveUpEnd::kAfterStepsCancelToEnd:
    case GiveUpEnd::kWayOutToEnd:
      return true;
    case GiveUpEnd::kOnlyWayShort:
    case GiveUpEnd::kCancelledShort:
    case GiveUpEnd::kAfterStepsCancelShort:
    case GiveUpEnd::kWayOutShort:
    case GiveUpEnd::kNoCancel:
      return false;
  }
  return false;
}

// Gives up a method that is still in the middle. On its way forward: Cancel
// as soon as the page allows it; then, on its way out, Next on each page
// (with the choice the page proposes) while virtual time runs for the pages
// that wait, until the method's record says it has reached its end or the
// method is gone. A method on its way out already (it stopped, the steps
// cancelled it, or it runs its abort steps, as its DTM reports; without a
// report, after a Cancel of the steps) gets no Cancel: on a page of the way
// out a Cancel cuts it short. A method at its end has ended: nothing is done.
// Before a Cancel, Next is pressed only where it is the only way on: a page
// whose Cancel stays disabled while its Next is enabled; elsewhere on the
// method's way forward Next would go on with the method (and write what
// that page writes) instead of giving it up. Such a Next that leaves the
// method on the same page led nowhere: it is not pressed again.
GiveUp GiveUpOpenMethod(UserStepContext& context, bool cancelledByUser, const OutcomeSource& outcome) {
  GiveUp result;
  const auto record = [&outcome]() -> std::optional<MethodOutcome> { return outcome ? outcome() : std::nullopt; };
  const auto ended = [&context, &record] {
    if (!IsWindow(context.window)) return true;
    const std::optional<MethodOutcome> reported = record();
    return reported.has_value() && reported->AtEnd();
  };
  const auto leaving = [&record](bool cancelled) {
    const std::optional<MethodOutcome> reported = record();
    return reported ? reported->Leaving() : cancelled;
  };
  if (!IsWindow(context.window)) return result;
  bool cancelled = cancelledByUser;
  bool pressedCancel = false;
  int presses = 0;
  long waited = 0;
  context.settle();
  if (ended()) return result;
  const bool wasLeaving = leaving(cancelled);
  long nextAlone = 0;         // how long the page has shown Next without Cancel
  HWND ledNowhere = nullptr;  // the Next an only-way press left where it was
  while (!ended() && waited < kGiveUpLongestWaitMilliseconds && presses < kGiveUpMostPresses) {
    HWND next = MethodButton(context.window, kNextButton);
    HWND cancel = MethodButton(context.window, kCancelButton);
    const bool nextOn = next != nullptr && IsWindowEnabled(next);
    const bool cancelOn = cancel != nullptr && IsWindowEnabled(cancel);
    const bool onWayOut = leaving(cancelled);
    HWND press = nullptr;
    if (onWayOut) {
      press = nextOn ? next : nullptr;
    } else if (cancelOn) {
      press = cancel;
    } else if (nextOn && nextAlone >= kGiveUpOnlyWayAfterMilliseconds && next != ledNowhere) {
      press = next;
    }
    if (press != nullptr) {
      platform::ui::ClickControl(press);
      if (press == cancel) {
        pressedCancel = true;
        cancelled = true;
      } else if (onWayOut) {
        ++result.nextPresses;
      } else {
        ++result.onlyWayPresses;
      }
      ++presses;
      nextAlone = 0;
      context.settle();
      // Each page has buttons of its own: the same Next enabled again means the page stayed.
      if (!onWayOut && press == next && MethodButton(context.window, kNextButton) == next) ledNowhere = next;
      continue;
    }
    platform::Clock::Advance(std::chrono::milliseconds(kGiveUpSliceMilliseconds));
    waited += kGiveUpSliceMilliseconds;
    nextAlone = nextOn && !cancelOn ? nextAlone + kGiveUpSliceMilliseconds : 0;
    context.settle();
  }
  const bool reachedEnd = ended();
  if (pressedCancel) {
    result.end = reachedEnd ? GiveUpEnd::kCancelledToEnd : GiveUpEnd::kCancelledShort;
  } else if (result.onlyWayPresses > 0) {
    result.end = reachedEnd ? GiveUpEnd::kOnlyWayToEnd : GiveUpEnd::kOnlyWayShort;
  } else if (wasLeaving && cancelledByUser) {
    result.end = reachedEnd ? GiveUpEnd::kAfterStepsCancelToEnd : GiveUpEnd::kAfterStepsCancelShort;
  } else if (wasLeaving) {
    result.end = reachedEnd ? GiveUpEnd::kWayOutToEnd : GiveUpEnd::kWayOutShort;
  } else {
    result.end = reachedEnd ? GiveUpEnd::kRanOnByItself : GiveUpEnd::kNoCancel;
  }
  return result;
}

std::string GiveUpLine(const GiveUp& giveUp) {
  const std::string onlyWay =
      "its Cancel was disabled and Next the only way on (pressed " + std::to_string(giveUp.onlyWayPresses) + " times)";
  // Before a Cancel the give-up pressed, the Next presses where Next was the only way on.
  const std::string before = giveUp.onlyWayPresses > 0 ? onlyWay + "; then " : "";
  const std::string presses = "(Next pressed " + std::to_string(giveUp.nextPresses) + " times";
  const std::string toEnd = " " + presses + ", each page's proposed choice taken) before it was closed";
  const std::string short_ = ", but its way out did not reach the method's end " + presses + "); it was closed in the middle";
  std::string sentence;
  switch (giveUp.end) {
    case GiveUpEnd::kNotOpen:
      return {};
    case GiveUpEnd::kRanOnByItself:
      sentence = "nothing was pressed; it went on to its end by itself before it was closed";
      break;
    case GiveUpEnd::kOnlyWayToEnd:
      sentence = onlyWay + ", and it ran on to its end before it was closed";
      break;
    case GiveUpEnd::kOnlyWayShort:
      sentence = onlyWay + ", but it did not reach the method's end; it was closed in the middle";
      break;
    case GiveUpEnd::kCancelledToEnd:
      sentence = before + "it was cancelled and its abort path ran" + toEnd;
      break;
    case GiveUpEnd::kCancelledShort:
      sentence = before + "it was cancelled" + short_;
      break;
    case GiveUpEnd::kAfterStepsCancelToEnd:
      sentence = "it was on its abort path after the Cancel of the steps, which ran on to its end" + toEnd;
      break;
    case GiveUpEnd::kAfterStepsCancelShort:
      sentence = "it was on its abort path after the Cancel of the steps" + short_;
      break;
    case GiveUpEnd::kWayOutToEnd:
      sentence = "it was on its way out, which ran on to its end" + toEnd;
      break;
    case GiveUpEnd::kWayOutShort:
      sentence = "it was on its way out" + short_;
      break;
    case GiveUpEnd::kNoCancel:
      sentence = "Cancel could not be pressed; it was closed in the middle, nothing of its abort path ran";
      break;
  }
  return "The method was still open: " + sentence + "\n";
}

std::string OutcomeFailure(const MethodOutcome& outcome,
                           const std::function<std::wstring(const std::wstring&)>& label,
                           const std::function<std::wstring(const std::wstring&)>& block) {
  if (!outcome.FailsCommand()) return {};
  std::vector<std::string> parts;
  const std::vector<std::wstring> failed = outcome.RefusedItems();
  const bool stopped = outcome.Stopped();
  if (!failed.empty()) {
    parts.push_back((stopped ? "it stopped: the device refused or did not answer " : "the device refused or did not answer ") +
                    std::string("a read or write of ") + ItemNames(failed, label, block));
  } else if (stopped && outcome.faults.empty()) {
    parts.push_back("it stopped before it was complete");
  }
  for (const std::wstring& fault : outcome.faults)
    parts.push_back((failed.empty() && fault == outcome.faults.front() ? "it stopped: " : "") + platform::Narrow(fault));
  if (outcome.end == MethodEnd::kIncomplete || outcome.end == MethodEnd::kCancelledIncomplete)
    parts.push_back("not every change took effect");
  if (!outcome.notTakenBack.empty())
    parts.push_back("the device did not take back the value found for " +
                    ItemNames(outcome.notTakenBack, label, block));
  for (const std::wstring& target : outcome.notReached) {
    const std::wstring blockName = block ? block(target) : std::wstring();
    parts.push_back(blockName.empty()
                        ? "a block never reached the mode written to " + ItemName(target, label)
                        : N(blockName) + " never reached the mode written to its target (" +
                              platform::Narrow(target) + ")");
  }
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : "; ") + part;
  return text;
}

MethodEnds::MethodEnds(Frame& frame, const MethodHosts& hosts, DtmInstance& instance)
    : frame_(frame), hosts_(hosts), instance_(instance) {}

MethodEnds::Watched& MethodEnds::Of(const ActiveXHost* host) {
  for (Watched& watched : watched_)
    if (watched.host == host) return watched;
  watched_.push_back(Watched{host, host->InvokeId(), host->FunctionId(), false});
  return watched_.back();
}

bool MethodEnds::IsMethod(int functionId) {
  for (const auto& [id, method] : methodFunctions_)
    if (id == functionId) return method;
  // The DTM's own rule: a function whose use case is no screen ("Tab") and
  // opens the DTM's method control runs as a method (the DTM counts its
  // open methods by that control); a navigation or other container is none.
  bool method = false;
  if (const com::ComPtr<IGenericDtm> generic = instance_.As<IGenericDtm>()) {
    DtmLib::DtmConfigurationHelper configuration;
    configuration.SetGenericDtm(generic);
    try {
      configuration.Initialize();
      const std::wstring name = configuration.GetUseCaseNameByID(std::to_wstring(functionId));
      const DtmLib::UseCaseDefinition* useCase = name.empty() ? nullptr : configuration.GetUseCaseDefinition(name);
      method = useCase != nullptr && useCase->GetScreenKind() == 1 &&
               useCase->GetProgId().find(L"DtmMethod") != std::wstring::npos;
    } catch (const com::ComError&) {
      method = false;  // without its configuration the DTM opens no method either
    }
  }
  methodFunctions_.emplace_back(functionId, method);
  return method;
}

void MethodEnds::NoteFramedMethods() {
  for (const HostedUserInterface& ui : frame_.UserInterfaces().Hosted()) {
    // The user interface the command opened is watched too where its function is a method (`open` of a
    // method's function id): a method is one however it was opened.
    if (ui.systemTag != instance_.SystemTag()) continue;
    if (std::any_of(watched_.begin(), watched_.end(),
                    [&ui](const Watched& watched) { return watched.host == nullptr && watched.invokeId == ui.invokeId; }))
      continue;
    if (IsMethod(ui.functionId)) watched_.push_back(Watched{nullptr, ui.invokeId, ui.functionId, false});
  }
}

bool MethodEnds::Ends(const std::wstring& invokeId) const {
  return std::any_of(watched_.begin(), watched_.end(),
                     [&invokeId](const Watched& watched) { return watched.host == nullptr && watched.invokeId == invokeId; });
}

HWND MethodEnds::WindowOf(const Watched& watched) const {
  if (watched.host != nullptr) {
    const HostedUserInterface* method = watched.host->Method();
    return method != nullptr && IsWindow(method->window) ? method->window : nullptr;
  }
  const HostedUserInterface* ui = frame_.UserInterfaces().Find(watched.invokeId);
  return ui != nullptr && IsWindow(ui->window) ? ui->window : nullptr;
}

void MethodEnds::StepRan(const UserStep& step, const UserStepContext& context) {
  for (const auto& host : hosts_.Hosts())
    if (host->ShowedMethod()) Of(host.get());
  NoteFramedMethods();
  // A Cancel of the steps: the button 2 of a method's page, however the step named it.
  HWND pressed = step.option.option == "--press" ? context.pressed : nullptr;
  if (pressed != nullptr && IsWindow(pressed) && platform::ui::ClassNameOf(pressed) == platform::ui::kButtonClass &&
      GetDlgCtrlID(pressed) == kCancelButton) {
    for (Watched& watched : watched_)
      if (HWND window = WindowOf(watched); window != nullptr && (window == pressed || IsChild(window, pressed)))
        watched.cancelledByUser = true;
  }
}

bool MethodEnds::Finish(std::ostream& out, std::ostream& err) {
  bool ok = true;
  const com::ComPtr<IGenericDtm> dtm = instance_.As<IGenericDtm>();
  for (const auto& host : hosts_.Hosts())
    if (host->ShowedMethod()) Of(host.get());
  NoteFramedMethods();
  for (const Watched& watched : watched_) {
    HWND window = WindowOf(watched);
    if (window == nullptr) continue;
    UserStepContext context{frame_, window, [this] { frame_.Settle(); }, out};
    const std::wstring invokeId = watched.invokeId;
    const GiveUp giveUp = GiveUpOpenMethod(context, watched.cancelledByUser,
                                           [&dtm, &invokeId] { return ReportedOutcome(dtm.get(), invokeId); });
    out << GiveUpLine(giveUp);
    if (!giveUp.ReachedEnd()) {
      // What the middle of the method did to the device may still be there.
      err << "dtmframe: method " << watched.functionId << " was closed in the middle\n";
      ok = false;
    }
  }
  for (const Watched& watched : watched_) {
    if (watched.host == nullptr) {
      // A method in a frame window closes as the frame closes a user interface (once more after the frame
      // served what kept it busy); one that refuses goes with its DTM. One its own Finish closed is told too.
      if (frame_.UserInterfaces().Find(watched.invokeId) == nullptr) {
        out << "Method " << watched.functionId << " closed\n";
        continue;
      }
      CloseOutcome closed = frame_.CloseFunction(watched.invokeId);
      if (closed == CloseOutcome::Refused) {
        frame_.Settle();
        closed = frame_.CloseFunction(watched.invokeId);
      }
      out << (closed == CloseOutcome::Refused ? "The method refused to close; it is closed with its DTM\n"
                                              : "Method " + std::to_string(watched.functionId) + " closed\n");
      frame_.Settle();
      continue;
    }
    ActiveXHost* host = nullptr;
    for (const auto& made : hosts_.Hosts())
      if (made.get() == watched.host) host = made.get();
    if (host == nullptr) continue;
    VARIANT_BOOL closed = VARIANT_FALSE;
    host->CloseActiveXHostWindow(0, &closed);
    if (closed != VARIANT_TRUE) {
      // Whatever kept it busy may finish once the frame serves it; then it is asked once more, and told.
      frame_.Settle();
      host->CloseActiveXHostWindow(0, &closed);
    }
    if (closed != VARIANT_TRUE) {
      host->CloseActiveXHostWindow(1, &closed);
      out << "The method refused to close; its window was closed all the same\n";
    } else {
      out << "Method " << host->FunctionId() << " closed\n";
    }
    frame_.Settle();
  }
  // How each method went, as its DTM tells it: a script learns a failure by the exit code.
  ItemTexts texts(instance_);
  for (const Watched& watched : watched_) {
    const std::optional<MethodOutcome> outcome = ReportedOutcome(dtm.get(), watched.invokeId);
    if (!outcome) {
      // Every method reports its record from its start: without one, no one knows what it did to the device.
      err << "dtmframe: method " << watched.functionId << " left no record of how it went (its DTM holds none "
          << "under " << platform::Narrow(watched.invokeId) << "): what it did to the device is not known\n";
      ok = false;
      continue;
    }
    const std::string failure = OutcomeFailure(
        *outcome, [&texts](const std::wstring& item) { return texts.Label(item); },
        [&texts](const std::wstring& item) {
          return DtmLib::BlockNameOfTarget([&texts](const std::wstring& key) { return texts.String(key); }, item);
        });
    if (failure.empty()) continue;
    err << "dtmframe: method " << watched.functionId << " did not complete: " << failure << "\n";
    ok = false;
  }
  return ok;
}

}  // namespace frame::cmd
