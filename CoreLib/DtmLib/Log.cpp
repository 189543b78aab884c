#include "CoreLib/DtmLib/Log.h"

namespace DtmLib {

log4cxx::LoggerPtr& Logger() {
  // Never destroyed: a worker thread that is still ending while the process
  // exits may log after static destruction, and must find the logger alive.
  static auto* logger = new log4cxx::LoggerPtr(log4cxx::Logger::getLogger("zq.fieldbus.dtmvarn"));
  return *logger;
}

}  // namespace DtmLib
