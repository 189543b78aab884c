// dtmframe: the FDT frame stand-in on the command line (see frame/core/Commands.h).
#include <unistd.h>

#include <log4cxx/helpers/loglog.h>

#include <iostream>
#include <string>
#include <vector>

#include "frame/core/CommandSupport.h"
#include "frame/core/Commands.h"
#include "frame/core/FrameLog.h"
#include "frame/core/Registration.h"

int main(int argc, char** argv) {
  // The settings say where the log goes, so reading them logs nowhere yet
  // (what goes wrong there, the command itself reports).
  log4cxx::helpers::LogLog::setQuietMode(true);
  auto settings = frame::ReadDtmSettings();
  frame::ConfigureFrameLogging(settings ? settings->logDirectory : std::wstring());
  frame::cmd::SetOutputIsTerminal(::isatty(STDOUT_FILENO) == 1);
  std::vector<std::string> args(argv + 1, argv + argc);
  return frame::RunDtmFrame(args, std::cout, std::cerr);
}
