#include "CoreLib/DtmLib/Log.h"

namespace DtmLib {

log4cxx::LoggerPtr& Logger() {
  static log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("zq.fieldbus.dtmvarn");
  return logger;
}

}  // namespace DtmLib
