/*
 * Joins an error's number and description into the controls' fixed log texts, and moves the
 * pending error into the log.
 */
#include "controls/common/ErrorTrap.h"

namespace DtmControls {

std::wstring ErrorOnLogText(std::wstring_view operation, const RuntimeError& error) {
  std::wstring text = L"Error on ";
  text += operation;
  text += std::to_wstring(error.number());
  text += L" ,Description = ";
  text += error.description();
  return text;
}

std::wstring TooltipErrorLogText(std::wstring_view kind, const RuntimeError& error) {
  std::wstring text = L"Error in CreateTooltip of ";
  text += kind;
  text += L' ';
  text += std::to_wstring(error.number());
  text += L':';
  text += error.description();
  return text;
}

std::wstring PendingErrorLogText(const RuntimeError& error) {
  return std::to_wstring(error.number()) + L" : " + error.description();
}

void LogAndClearPendingError(const Logger& logger) {
  // The copy comes first because clearing loses the error, and clearing precedes logging so that
  // nothing stays pending even when the logger raises.
  const RuntimeError pending = PendingRuntimeError();
  ClearPendingRuntimeError();
  logger.Error(PendingErrorLogText(pending));
}

}  // namespace DtmControls
