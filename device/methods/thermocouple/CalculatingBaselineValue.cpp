/*
 * Waits out a baseline calculation with timers, so the user interface stays responsive. Activation
 * resets the poll and starts a delay; each later tick runs one poll round.
 */
#include "device/methods/thermocouple/CalculatingBaselineValue.h"

#include <string>

#include "device/methods/generic/MessagePages.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(CalculatingBaselineValue, CVarnPDtmMethodPage)
DTMVARN_REGISTER_PAGE(CalculatingBaselineValue, static_cast<std::int32_t>(thermocouple::kMessageTemplate))

CalculatingBaselineValue::CalculatingBaselineValue() : CalculatingBaselineValue(thermocouple::kSensor1, "CalculatingBaselineValue") {}

// Only the pointer to the class name is kept, so the text must outlive the page; both constructors
// pass string literals.
CalculatingBaselineValue::CalculatingBaselineValue(const thermocouple::SensorItems& sensor, const char* pageClass)
    : CVarnPDtmMethodPage(thermocouple::kMessageTemplate), poll_(sensor), pageClass_(pageClass) {}

BOOL CalculatingBaselineValue::OnSetActive() {
  CVarnPDtmMethodPage::OnSetActive();
  const std::string where = std::string(pageClass_) + "::OnSetActive";
  RunGuarded(where.c_str(), [this] {
    thermocouple::ShowMessageInLabel(*this);
    thermocouple::DisableNextAndCancel(*this);
    // The poll is reset before the timer starts, so a second activation does not continue an
    // earlier wait.
    poll_.Begin();
    SetDelayInterval(static_cast<int>(thermocouple::kCalculationStartDelayMs), 0);
    StartDelayTimer();
    // The delay is the page's own: the next activation starts it again, once.
    _DelayInterval = 0;
  });
  return TRUE;
}

void CalculatingBaselineValue::OnTimer(UINT_PTR timerId) {
  // One round per tick: the timer that fired (the delay or the poll) is done.
  if (!TakeDelayTimer(timerId)) {
    // Timers that are neither the delay nor the poll belong to the base class.
    if (timerId != thermocouple::kBaselinePollTimerId) {
      CVarnPDtmMethodPage::OnTimer(timerId);
      return;
    }
    // A Windows timer repeats until it is stopped; left running, it would tick again without
    // waiting for the round to finish.
    StopPageTimer(timerId);
  }
  const std::string where = std::string(pageClass_) + "::OnTimer";
  RunGuarded(where.c_str(), [this] { poll_.Round(*this); });
}

}  // namespace dtmvarn
