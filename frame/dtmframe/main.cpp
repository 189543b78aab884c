// dtmframe: the FDT frame stand-in on the command line (see frame/core/Commands.h).
#include <unistd.h>

#include <log4cxx/helpers/loglog.h>
#include <log4cxx/level.h>
#include <log4cxx/logger.h>

#include <chrono>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "frame/core/CommandSupport.h"
#include "frame/core/Commands.h"
#include "frame/core/FrameLog.h"
#include "frame/core/Registration.h"
#include "platform/win/message.h"
#include "platform/win/sync.h"

namespace {

// A worker that releases the last reference to a DTM object (a transfer, the
// transaction manager) ends a little after the command that started it. The
// process waits for it, bounded, before it exits: a worker left running into
// the exit would meet the libraries' static objects (libxml2's, log4cxx's)
// already destroyed. A worker may end with a call into this thread's
// apartment, so the wait serves this thread's messages meanwhile.
void WaitForWorkersToEnd() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (platform::win::RunningThreadCount() > 0 && std::chrono::steady_clock::now() < deadline) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The settings say where the log goes, so reading them logs nowhere yet
  // (what goes wrong there, the command itself reports).
  log4cxx::helpers::LogLog::setQuietMode(true);
  auto settings = frame::ReadDtmSettings();
  frame::ConfigureFrameLogging(settings ? settings->logDirectory : std::wstring());
  // A DTM whose logging is off leaves log4cxx unconfigured, and an
  // unconfigured logger takes every level: each of the DTM's lines would be
  // formatted (documents and all, on every refresh) and then handed to no
  // appender. The process turns them off at the root instead; a DTM that logs
  // sets the levels from its own configuration, and the frame's loggers keep
  // theirs.
  if (settings && !settings->enableLog) log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
  frame::cmd::SetOutputIsTerminal(::isatty(STDOUT_FILENO) == 1);
  std::vector<std::string> args(argv + 1, argv + argc);
  const int code = frame::RunDtmFrame(args, std::cout, std::cerr);
  WaitForWorkersToEnd();
  return code;
}
