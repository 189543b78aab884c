// dtmframe: the FDT frame stand-in on the command line (see frame/core/Commands.h).
#include <unistd.h>

#include <log4cxx/helpers/loglog.h>
#include <log4cxx/level.h>
#include <log4cxx/logger.h>

#include <chrono>
#include <iostream>
#include <string>
#include <vector>

#include "frame/core/CommandSupport.h"
#include "frame/core/Commands.h"
#include "frame/core/FrameLog.h"
#include "frame/core/Registration.h"
#include "platform/win/message.h"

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
  // A worker releasing the DTM (a transfer, the transaction manager) may still
  // be ending: it must not run into the exit.
  platform::win::AwaitThreadsEnded(0, std::chrono::seconds(10));
  return code;
}
