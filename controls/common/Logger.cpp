/*
 * Each level method only picks a member function pointer of the DTM interface; Forward makes the
 * call through it.
 */
#include "controls/common/Logger.h"

#include "controls/common/RuntimeError.h"
#include "platform/com/bstr.h"

namespace DtmControls {

void Logger::Init(IGenericDtm* dtmLog, std::wstring loggerName) {
  dtm_ = dtmLog;
  name_ = std::move(loggerName);
}

// Without a DTM object it returns before either string is allocated. Both BSTRs live until the
// call has returned; a failed HRESULT raises, so logging can throw into its caller.
void Logger::Forward(Level level, std::wstring_view logData) const {
  if (!dtm_) return;
  com::Bstr name(name_);
  com::Bstr text(logData);
  RaiseIfFailed((dtm_.get()->*level)(name.get(), text.get()));
}

void Logger::DebugL(std::wstring_view logData) const { Forward(&IGenericDtm::Debug, logData); }
void Logger::Info(std::wstring_view logData) const { Forward(&IGenericDtm::Info, logData); }
void Logger::Error(std::wstring_view logData) const { Forward(&IGenericDtm::Error, logData); }
void Logger::Fatel(std::wstring_view logData) const { Forward(&IGenericDtm::Fatal, logData); }

Logger Log::CreateLogger(IGenericDtm* dtmLog, std::wstring loggerName) {
  Logger logger;
  logger.Init(dtmLog, std::move(loggerName));
  return logger;
}

}  // namespace DtmControls
