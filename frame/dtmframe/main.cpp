// dtmframe: the FDT frame stand-in on the command line (see frame/core/Commands.h).
#include <langinfo.h>
#include <unistd.h>

#include <log4cxx/helpers/loglog.h>
#include <log4cxx/level.h>
#include <log4cxx/logger.h>

#include <chrono>
#include <clocale>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "frame/core/CommandSupport.h"
#include "frame/core/Commands.h"
#include "frame/core/FrameLog.h"
#include "frame/core/Registration.h"
#include "platform/win/clock.h"
#include "platform/win/message.h"

namespace {

// The character type of the process: the environment's when it names a UTF-8
// one, else C.UTF-8. log4cxx turns each narrow (UTF-8) line into its own
// text through this character type, so under the C library's default one
// every non-ASCII letter of a tag or a typed name would reach the log as "?".
// Only the character type is set: numbers keep the C conventions ("." as the
// decimal separator) in every text conversion.
void TakeUtf8CharacterType() {
  const char* fromEnvironment = std::setlocale(LC_CTYPE, "");
  if (fromEnvironment != nullptr) {
    const char* codeset = ::nl_langinfo(CODESET);
    if (codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0)) return;
  }
  if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) std::setlocale(LC_CTYPE, "C.utf8");
}

}  // namespace

int main(int argc, char** argv) {
  // The command's clock times follow from its steps alone (frame/core/Commands.h),
  // not from the real time the program's start took: stopped before anything
  // reads it, the clock stands at 0 from the first, for the whole run.
  platform::Clock::SetFollowsRealTime(false);
  TakeUtf8CharacterType();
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
