// The user's steps on an open user interface, as the command line gives them:
// options taken in the order they stand, each one action of the person in
// front of the frame window (set a value, press a button, pick a tab or an
// item of the navigation pane, let time pass, answer the next dialog, take a
// picture).
//
// The steps are one table (UserStepOptions): a row names the option, its
// value form, its help line and the function that carries it out. A command
// that offers further steps appends rows with AddUserStepOption before it
// parses its command line.
//
// Home thread: the frame's thread; the steps drive its windows.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/wnd.h"

struct IDTMDataControl;

namespace frame {

class Frame;

// What a step works on: the frame, the frame window of the user interface,
// and a way to let the user interface finish what the step started.
struct UserStepContext {
  Frame& frame;
  HWND window;
  // Serves the frame's messages until the user interface is quiet.
  std::function<void()> settle;
  std::ostream& out;
  // The frame windows of the methods the frame's method host shows now
  // (function id and window); a press that starts a method hands the next
  // steps to its window, and they come back here once it has closed. Null:
  // the steps stay on `window`.
  std::function<std::vector<std::pair<int, HWND>>()> methodWindows = nullptr;
  // The control the step that ran last pressed (--press), however the step
  // named it; null after any other step. Set by RunUserSteps' steps.
  HWND pressed = nullptr;
};

struct UserStep;
// Carries a step out; false with `error` when it cannot be done.
using UserStepRunner = bool (*)(const UserStep& step, UserStepContext& context, std::string* error);

struct UserStepOption {
  std::string option;     // "--press"
  std::string valueForm;  // "ID|CAPTION"
  std::string help;       // one line
  UserStepRunner run;
  // Checks the value on the command line; empty when it is fine, else why not.
  std::function<std::string(const std::string& value)> check;
};

struct UserStep {
  UserStepOption option;
  std::string value;
};

// Every step option, in the order the help text lists them.
const std::vector<UserStepOption>& UserStepOptions();
// Adds a step option (an option already in the table is replaced).
void AddUserStepOption(UserStepOption option);
// "  --press ID|CAPTION  press a button ..." lines for a command's help.
std::string UserStepHelp();

// Takes the step options out of `args` in their order; the other arguments
// are left in `rest` for the command's own parser. False with the reason on
// `err` for a step option without a value or with a value its check refuses.
bool ExtractUserSteps(const std::vector<std::string>& args, std::vector<std::string>* rest,
                      std::vector<UserStep>* steps, std::ostream& err);

// Runs the steps in order; stops at the first that fails (false, `error`
// names the step and why). `ran`, when set, is told of each step that ran.
bool RunUserSteps(const std::vector<UserStep>& steps, UserStepContext& context, std::string* error,
                  const std::function<void(const UserStep&)>& ran = {});

// The values the user changed on the controls under `root` and that are not
// applied yet (the controls show them as changed), as "ITEM=TEXT".
std::vector<std::string> UnappliedValues(HWND root);

// --- Finding what the user points at (for step runners) ---------------------

// Every window under `root`, depth first in creation order (root excluded).
std::vector<HWND> DescendantWindows(HWND root);
// A caption as a person reads it: without the '&' of access keys ("&&" is '&').
std::wstring ReadableCaption(const std::wstring& text);
// The codes of the entries of a list control's enumeration, in its order
// (empty when it has none); --set takes an entry by its code too.
std::vector<std::wstring> EnumerationCodes(IDTMDataControl& data);

}  // namespace frame
