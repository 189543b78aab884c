// dtmframe: the FDT frame stand-in on the command line (see frame/core/Commands.h).
#include <iostream>
#include <string>
#include <vector>

#include "frame/core/Commands.h"
#include "frame/core/FrameLog.h"
#include "frame/core/Registration.h"

int main(int argc, char** argv) {
  auto settings = frame::ReadDtmSettings();
  frame::ConfigureFrameLogging(settings ? settings->logDirectory : std::wstring());
  std::vector<std::string> args(argv + 1, argv + argc);
  return frame::RunDtmFrame(args, std::cout, std::cerr);
}
