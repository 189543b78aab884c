// The dtmframe program's commands, callable in-process (the program's main is
// a thin wrapper, so tests run exactly what a user runs):
//
//   dtmframe register [--data DIR] [--log-dir DIR] [--no-log] [--function-log]
//                     [--log-life DAYS] [--library NAME]...
//       registers the four DTM libraries that are in the program folder (and
//       any further --library), reports the missing ones, and writes the DTM's
//       settings (AppPath, AppData, EnableLog, EnableFunctionLog, LogDirectory,
//       LogLife) to the registry store named by DTM_REGISTRY.
//   dtmframe new PROJECT [--progid PROGID] [--tag TAG] [--persistence stream|bag] [SESSION]
//       a new project file with one new DTM instance, saved; an existing file is
//       not overwritten.
//   dtmframe info PROJECT [SESSION]
//       opens the project and prints each instance's DTM information and state.
//   dtmframe functions PROJECT [--phase PHASE] [--xml] [SESSION]
//       opens the project and prints each instance's function list for the
//       operation phase (engineering unless told), with --xml also the document.
//   dtmframe items PROJECT [--block PREFIX] [SESSION]
//       the device's items from the DTM's single-device item list.
//   dtmframe connect | status | compare | upload | download | read | write | doc | open PROJECT ... [ONLINE]
//       the commands that go online with the simulated transmitter (one file
//       each, Cmd*.cpp); `dtmframe COMMAND --help` describes each.
//
//   SESSION: [--user-level LEVEL] [--language ID] [--fdt-version VERSION] [--answer MATCH=BUTTON]... [--verbose]
//       --fdt-version is the frame's own FDT version: 1.2 (the default; the DTM
//       describes itself in its FDT 1.2 form) or 1.2.1 (the DTM gets the
//       version with IDtm2::Environment2 and adds its FDT 1.2.1 details).
//       --verbose prints every event the DTM reports to the frame.
//   ONLINE: SESSION [--timeout SECONDS] [--sim ITEM=VALUE]... [--sim-reset]
//       --sim sets a parameter of the simulated transmitter before the session
//       (for example --sim rb_manufac_id=4660); the transmitter's state is kept
//       beside the project between commands, --sim-reset starts afresh.
//
// A command holds its project for its whole run (ProjectLock): a second
// command on the same project waits briefly, then fails.
//
// Clock time. A command is a script of a user's steps, each taken at one
// instant; its outcome must not depend on how fast the machine runs it. So
// the process's clock is stopped for the command's run (platform/win/clock.h):
// clock time does not follow real time, it moves by what the steps say
// (--wait), by the time each transaction takes on the bus (20 ms), and,
// whenever every thread of the process waits, to the first time-out among
// their waits (a page's Sleep, a time-out waited for, a timer of a thread
// waiting for its messages), at once. Waits bounded in real time stay real:
// the wait for a project another command holds, the connect time-out (which
// bounds the clock time the connection may take as well).
// dtmframe stops the clock before anything reads it, so that it stands at 0
// from the program's start and a command starts at 0 however long the start
// took. What ages by time (a cached value) counts clock time, not wall time:
// the same command reads the same items at the same clock times in every run,
// whatever the millisecond of the wall clock it starts at.
//
// The commands themselves are in CommandList.h (one file each, Cmd*.cpp), what
// they share in CommandSupport.h.
//
// Exit codes: 0 success; 1 the command failed (the message says why);
// 2 wrong usage (also an option value that is none of its choices).
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace frame {

// The DTM class the frame creates unless told otherwise.
inline constexpr wchar_t kDefaultDtmProgId[] = L"DTMVarn.DtmBO";

// `args` without the program name. Requires nothing of the caller: COM is
// initialised on the calling thread for the command's duration.
int RunDtmFrame(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The data folder `register` writes when --data is not given.
std::wstring DefaultDataFolder();

}  // namespace frame
