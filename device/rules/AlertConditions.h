// The alert conditions of the transmitter's field diagnostics.
//
// 124 exported functions (type AlertCondition) decide, from read results that
// their caller hands them, whether one field-diagnostics alert is active. They
// form four families of the same 31 conditions; a family tests the active mask
// of one field-diagnostics category of the resource block:
//
//   FailedAlert<Condition>   rb_fd_failed_active
//   OffspecAlert<Condition>  rb_fd_offspec_active
//   MaintAlert<Condition>    rb_fd_maint_active
//   CheckAlert<Condition>    rb_fd_check_active
//
// A condition is active when the mask has the condition's group bit and either
// its detail test holds or simulation is enabled (rb_simulate_enable_disable
// = 2); HotBackupNone has no simulation alternative. Every input is converted
// before any is tested. A name the results do not hold reads as 0.
//
// Results: 1 active, 0 not active, and kAlertNotEvaluable (-1) when the
// condition cannot be decided: an input result with a failed status (a value
// that was not read says nothing about the device, and a zero left in its place
// would read as "no alert"), or a value that does not convert to a signed
// 32-bit integer. Callers that take exactly 1 as active see -1 as not active;
// the device status command reports it as a failure.
//
// The conditions keep no state, log nothing and work on their own copy of the
// results (passed by value); they may run on any thread at the same time.
#pragma once

#include <span>

#include "CoreLib/DtmLib/ItemCollection.h"
#include "device/rules/RuleValues.h"

namespace dtmvarn {

// The signature of every alert condition export.
using AlertCondition = int (*)(DtmLib::ItemValueResultCollection results);

// The result of a condition that could not be decided.
inline constexpr int kAlertNotActive = 0;
inline constexpr int kAlertActive = 1;
inline constexpr int kAlertNotEvaluable = -1;

// The 31 conditions, in the order the device's alert groups list them.
#define DTMVARN_ALERT_CONDITIONS(X, FAMILY)                                                                      \
  X(FAMILY, Sensor1Failure1) X(FAMILY, Sensor1Failure2) X(FAMILY, Sensor1Failure3) X(FAMILY, Sensor2Failure1)    \
  X(FAMILY, Sensor2Failure2) X(FAMILY, Sensor2Failure3) X(FAMILY, TermTempFailure1) X(FAMILY, TermTempFailure2)  \
  X(FAMILY, Sensor1OutOfRange) X(FAMILY, Sensor1Degraded) X(FAMILY, Sensor1TCDegraded)                           \
  X(FAMILY, Sensor2OutOfRange) X(FAMILY, Sensor2Degraded) X(FAMILY, Sensor2TCDegraded)                           \
  X(FAMILY, TermTempDegraded) X(FAMILY, SensorDrift) X(FAMILY, ProcessMonitoringAnomalyDetected1)                \
  X(FAMILY, ProcessMonitoringAnomalyDetected2) X(FAMILY, ProcessMonitoringAnomalyDetected3)                      \
  X(FAMILY, ProcessMonitoringAnomalyDetected4) X(FAMILY, ProcessMonitoringAnomalyDetected5)                      \
  X(FAMILY, ProcessMonitoringAnomalyDetected6) X(FAMILY, ProcessMonitoringAnomalyDetected7)                      \
  X(FAMILY, ProcessMonitoringAnomalyDetected8) X(FAMILY, ProcessMonitoringAnomalyDetected9)                      \
  X(FAMILY, ProcessMonitoringAnomalyDetected10) X(FAMILY, ProcessMonitoringAnomalyDetected11)                    \
  X(FAMILY, ProcessMonitoringAnomalyDetected12) X(FAMILY, HotBackupNone) X(FAMILY, HotBackup)                    \
  X(FAMILY, HotBackupSensor2)

// The four families, each with the 31 conditions.
#define DTMVARN_ALERT_EXPORTS(X)                                                                                 \
  DTMVARN_ALERT_CONDITIONS(X, Failed)                                                                            \
  DTMVARN_ALERT_CONDITIONS(X, Offspec)                                                                           \
  DTMVARN_ALERT_CONDITIONS(X, Maint)                                                                             \
  DTMVARN_ALERT_CONDITIONS(X, Check)

// One condition of the table.
enum class AlertConditionId {
#define DTMVARN_ALERT_ID(FAMILY, CONDITION) CONDITION,
  DTMVARN_ALERT_CONDITIONS(DTMVARN_ALERT_ID, _)
#undef DTMVARN_ALERT_ID
};

// The category of a family.
enum class AlertFamily { Failed, Offspec, Maint, Check };

// The mask item of a family ("rb_fd_failed_active" ...).
const wchar_t* AlertMaskItem(AlertFamily family);

// The rule behind every export: 1, 0 or kAlertNotEvaluable, as above. Works on
// `results` (names it looks up and does not find are added to its index).
int EvaluateAlertCondition(AlertFamily family, AlertConditionId condition, DtmLib::ItemValueResultCollection& results);

// An export's name and address, for the tables that check the exports.
struct NamedAlertCondition {
  const wchar_t* name;
  AlertCondition function;
};
// The 124 exports, family by family, each family in condition order.
std::span<const NamedAlertCondition> AlertConditionExports();

}  // namespace dtmvarn

// The exports themselves, under their plain names.
#define DTMVARN_DECLARE_ALERT(FAMILY, CONDITION) \
  DTMVARN_RULE_EXPORT int FAMILY##Alert##CONDITION(DtmLib::ItemValueResultCollection results);
DTMVARN_ALERT_EXPORTS(DTMVARN_DECLARE_ALERT)
#undef DTMVARN_DECLARE_ALERT
