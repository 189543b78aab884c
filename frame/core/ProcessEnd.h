// A DTM inside dtmframe may end the whole process: the method host's forced
// end (the user confirms "Force kill method host?" or "Communication
// Failure", or the DTM object no longer answers its connection check) calls
// TerminateProcess of the current process. In dtmframe that would end the
// command at once with exit code 0, as if it had succeeded. While a command
// runs, ProcessEndWatch stands in for the end of the process: the request is
// recorded, the user's steps stop, no project is saved from then on, and the
// command ends with a message and exit code 1 after releasing what it holds.
//
// One watch at a time (dtmframe runs one command); any thread may ask.
#pragma once

#include <optional>

#include "platform/win/process.h"

namespace frame {

class ProcessEndWatch {
 public:
  ProcessEndWatch();   // installs the stand-in; forgets an earlier request
  ~ProcessEndWatch();  // puts the previous handler back
  ProcessEndWatch(const ProcessEndWatch&) = delete;
  ProcessEndWatch& operator=(const ProcessEndWatch&) = delete;

  // The exit code of the first request while the watch is installed.
  static std::optional<UINT> Requested();

 private:
  platform::win::ProcessExitHandler previous_;
};

}  // namespace frame
