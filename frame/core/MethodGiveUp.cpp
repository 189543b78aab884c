#include "frame/core/MethodGiveUp.h"

#include <algorithm>
#include <ostream>

#include "frame/core/ActiveXHost.h"
#include "frame/core/CommandSupport.h"
#include "frame/core/Frame.h"
#include "interfaces/DtmControls.h"
#include "interfaces/GenericDtm.h"
#include "platform/com/bstr.h"
#include "platform/ui/control_host.h"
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

// The method shows the page it ended on: its Next reads "Finish" (or it has no Next at all).
bool OnFinishPage(HWND window) {
  HWND next = MethodButton(window, kNextButton);
  if (next == nullptr) return true;
  wchar_t caption[32] = {};
  GetWindowTextW(next, caption, 31);
  return ReadableCaption(caption) == L"Finish";
}

// The texts the visible labels of the method's window show, in the order of its windows.
std::wstring ShownTexts(HWND window) {
  std::wstring texts;
  for (HWND hwnd : DescendantWindows(window)) {
    if (!IsWindowVisible(hwnd)) continue;
    IUnknown* unknown = platform::ui::HostedControlUnknown(hwnd);
    if (unknown == nullptr) continue;
    auto control = com::ComPtr<IUnknown>(unknown).As<IDtmControl>();
    // A data control's name is its item, not a text it shows.
    if (!control || com::ComPtr<IUnknown>(unknown).As<IDTMDataControl>()) continue;
    com::Bstr name;
    if (FAILED(control->get_Name(name.Out())) || name.is_null() || name.str().empty()) continue;
    texts += (texts.empty() ? L"" : L"\n") + name.str();
  }
  return texts;
}

// The first sentence of a text: up to its first full stop that ends a word.
std::wstring FirstSentence(const std::wstring& text) {
  for (std::size_t at = text.find(L'.'); at != std::wstring::npos; at = text.find(L'.', at + 1))
    if (at + 1 == text.size() || text[at + 1] == L' ' || text[at + 1] == L'\n') return text.substr(0, at + 1);
  return text;
}

// A localised text of the DTM by its key; empty when it has none.
std::wstring DtmText(IGenericDtm* dtm, const wchar_t* key) {
  com::Bstr text;
  if (dtm == nullptr || FAILED(dtm->GetString(com::Bstr(key).get(), text.Out())) || text.is_null() ||
      text.str() == key)
    return {};
  return text.str();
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
  const auto ended = [&context] { return !IsWindow(context.window) || OnFinishPage(context.window); };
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

MethodEnds::MethodEnds(Frame& frame, const MethodHosts& hosts, IGenericDtm* dtm) : frame_(frame), hosts_(hosts) {
  // How the framework's end page begins when a method stopped, or went through
  // its steps without every change taking effect.
  for (const wchar_t* key : {L"Method_Stopped_label", L"Method_Incomplete_label"})
    if (const std::wstring text = DtmText(dtm, key); !text.empty()) failedEnds_.push_back(FirstSentence(text));
}

MethodEnds::Watched& MethodEnds::Of(const ActiveXHost* host) {
  for (Watched& watched : watched_)
    if (watched.host == host) return watched;
  watched_.push_back(Watched{host, false, {}});
  return watched_.back();
}

// The page a method shows once it has ended is the last it shows: noted
// while it is there, since a Finish of the steps closes it.
void MethodEnds::NoteFinishPages() {
  for (const auto& host : hosts_.Hosts())
    if (const HostedUserInterface* method = host->Method(); method != nullptr && IsWindow(method->window) &&
                                                            OnFinishPage(method->window))
      Of(host.get()).lastPage = ShownTexts(method->window);
}

void MethodEnds::StepRan(const UserStep& step, const UserStepContext& context) {
  // A Cancel of the steps: the button 2 of a method's page, however the step named it.
  HWND pressed = step.option.option == "--press" ? context.pressed : nullptr;
  if (pressed != nullptr && IsWindow(pressed) && platform::ui::ClassNameOf(pressed) == platform::ui::kButtonClass &&
      GetDlgCtrlID(pressed) == kCancelButton) {
    for (const auto& host : hosts_.Hosts())
      if (const HostedUserInterface* method = host->Method();
          method != nullptr && (method->window == pressed || IsChild(method->window, pressed)))
        Of(host.get()).cancelledByUser = true;
  }
  NoteFinishPages();
}

bool MethodEnds::Finish(std::ostream& out, std::ostream& err) {
  bool ok = true;
  for (const auto& host : hosts_.Hosts()) {
    const HostedUserInterface* method = host->Method();
    if (method == nullptr || !IsWindow(method->window)) continue;
    Watched& watched = Of(host.get());
    UserStepContext context{frame_, method->window, [this] { frame_.Settle(); }, out};
    const GiveUp giveUp = GiveUpOpenMethod(context, watched.cancelledByUser);
    if (giveUp.acted) out << GiveUpLine(giveUp, watched.cancelledByUser);
    if (giveUp.acted && !giveUp.reachedEnd) {
      // What the middle of the method did to the device may still be there.
      err << "dtmframe: method " << host->FunctionId() << " was closed in the middle\n";
      ok = false;
    }
  }
  NoteFinishPages();
  for (const auto& host : hosts_.Hosts()) {
    if (!host->ShowedMethod()) continue;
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
  // A method whose last page says it did not complete: a script tells it by the exit code.
  for (const Watched& watched : watched_) {
    for (const std::wstring& sentence : failedEnds_) {
      const std::size_t at = watched.lastPage.find(sentence);
      if (at == std::wstring::npos || (at > 0 && watched.lastPage[at - 1] != L'\n')) continue;
      err << "dtmframe: method " << watched.host->FunctionId() << " did not complete: " << N(sentence) << "\n";
      ok = false;
      break;
    }
  }
  return ok;
}

}  // namespace frame::cmd
