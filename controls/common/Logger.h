// The controls' logger: hands each message, with the control's logger name, to
// the logging of the DTM object. A logger without DTM object (made before the
// control was initialised) drops every message.
#pragma once

#include <string>
#include <string_view>

#include "interfaces/GenericDtm.h"
#include "platform/com/unknown.h"

namespace DtmControls {

class Logger {
 public:
  Logger() = default;

  // Keeps both (no check of either); may be called again to replace them.
  void Init(IGenericDtm* dtmLog, std::wstring loggerName);

  // Each forwards (logger name, text) to the DTM object's operation of that
  // level; a failure result of the DTM object is raised as a RuntimeError.
  void DebugL(std::wstring_view logData) const;
  void Info(std::wstring_view logData) const;
  void Error(std::wstring_view logData) const;
  void Fatel(std::wstring_view logData) const;

  IGenericDtm* dtm() const { return dtm_.get(); }
  const std::wstring& name() const { return name_; }

 private:
  using Level = HRESULT (IGenericDtm::*)(BSTR, BSTR);
  void Forward(Level level, std::wstring_view logData) const;

  com::ComPtr<IGenericDtm> dtm_;
  std::wstring name_;
};

namespace Log {
// A new logger with Init(dtmLog, loggerName) done.
Logger CreateLogger(IGenericDtm* dtmLog, std::wstring loggerName);
}  // namespace Log

}  // namespace DtmControls
