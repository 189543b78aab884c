// Trapping run-time errors in the members that handle their own errors: the
// error is logged through the control's logger at error level in one of the
// controls' fixed forms and the member ends normally. An error raised by the
// logging itself reaches the caller.
#pragma once

#include <string>
#include <string_view>

#include "controls/common/Logger.h"
#include "controls/common/RuntimeError.h"

namespace DtmControls {

// "Error on " + operation + number + " ,Description = " + description. The
// operation text is used as given (a control's kind and a blank before the
// member name where the control writes one; no blank before the number).
std::wstring ErrorOnLogText(std::wstring_view operation, const RuntimeError& error);

// "Error in CreateTooltip of " + kind + " " + number + ":" + description.
std::wstring TooltipErrorLogText(std::wstring_view kind, const RuntimeError& error);

// number + " : " + description: the form in which a control reports the
// thread's pending error ("0 : " when none is pending).
std::wstring PendingErrorLogText(const RuntimeError& error);

// Runs body; a run-time error it raises ends it and is logged as ErrorOnLogText.
template <class Body>
void TrapErrorsOn(const Logger& logger, std::wstring_view operation, Body&& body) {
  std::wstring line;
  try {
    body();
    return;
  } catch (...) {
    line = ErrorOnLogText(operation, RuntimeError::FromCurrentException());
  }
  logger.Error(line);
}

// Runs body; a run-time error it raises ends it and is logged as TooltipErrorLogText.
template <class Body>
void TrapTooltipErrors(const Logger& logger, std::wstring_view kind, Body&& body) {
  std::wstring line;
  try {
    body();
    return;
  } catch (...) {
    line = TooltipErrorLogText(kind, RuntimeError::FromCurrentException());
  }
  logger.Error(line);
}

// Logs the thread's pending error as PendingErrorLogText at error level and clears it.
void LogAndClearPendingError(const Logger& logger);

// Runs a member that returns its failure to the caller: S_OK, or the HRESULT
// of the run-time error that ended it.
template <class Body>
HRESULT ReturnErrors(Body&& body) {
  try {
    body();
    return S_OK;
  } catch (...) {
    return RuntimeError::FromCurrentException().ToHresult();
  }
}

}  // namespace DtmControls
