#include "frame/core/FrameLog.h"

namespace frame {

log4cxx::LoggerPtr& FrameLogger() {
  static log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("dtmframe");
  return logger;
}

}  // namespace frame
