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
//   dtmframe connect PROJECT [ONLINE]
//       opens the project (one instance), gives its DTM the FF H1 channel to the
//       simulated transmitter, waits (30 s unless told) until the DTM is online,
//       prints the connection status and the device's identity as the DTM reads
//       it, then releases the communication.
//
//   SESSION: [--user-level LEVEL] [--language ID] [--fdt-version VERSION] [--answer MATCH=BUTTON]...
//       --fdt-version is the frame's own FDT version: 1.2 (the default; the DTM
//       describes itself in its FDT 1.2 form) or 1.2.1 (the DTM gets the
//       version with IDtm2::Environment2 and adds its FDT 1.2.1 details).
//   ONLINE: SESSION [--timeout SECONDS] [--sim ITEM=VALUE]...
//       --sim sets a parameter of the simulated transmitter before the session
//       (for example --sim rb_manufac_id=4660).
//
// The commands themselves are in CommandList.h (one file each, Cmd*.cpp), what
// they share in CommandSupport.h.
//
// Exit codes: 0 success; 1 the command failed (the message says why);
// 2 wrong usage.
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
