#include "device/rules/AlertConditions.h"

#include <array>
#include <optional>
#include <string>

namespace dtmvarn {

namespace {

constexpr const wchar_t* kSimulation = L"rb_simulate_enable_disable";
constexpr const wchar_t* kDetailedStatus = L"tb1_sensr_detailed_status";
constexpr const wchar_t* kFeatureEnable = L"tb1_feature_enable";
constexpr const wchar_t* kDefaultSensor = L"tb1_default_sensor";
constexpr const wchar_t* kSelectType = L"isel_select_type";
constexpr LONG kSimulationEnabled = 2;
constexpr LONG kHotBackupActive = 0x200000;
constexpr LONG kThermocoupleBit = 0x4;

// What a condition tests besides its group bit.
enum class Detail {
  DetailedBit,        // tb1_sensr_detailed_status & bit
  DegradedResistive,  // detailed & bit, and the sensor's TC status & 0x4 = 0
  DegradedThermocouple,  // detailed & bit, and the sensor's TC status & 0x4
  MonitorBit,         // the monitor's status & bit
  MonitorBitGuarded,  // the same, after presence and status tests of its three items
  HotBackupNone,      // detailed & 0x200000 = 0; no simulation alternative
  HotBackup,          // detailed & 0x200000, and (select type & 0x6, or feature & 0x1 and default & 0x1)
  HotBackupSensor2,   // detailed & 0x200000, feature & 0x1 and default & 0x2
};

struct Rule {
  LONG group;
  Detail detail;
  LONG bit;              // detailed-status or monitor-status bit
  const wchar_t* item;   // the TC status or monitor status item, where the detail names one
};

constexpr const wchar_t* kTc1 = L"tb1_tc_resistance_snsr1_tc_status";
constexpr const wchar_t* kTc2 = L"tb1_tc_resistance_snsr2_tc_status";
constexpr const wchar_t* kSpm1 = L"tb3_spm1_status";
constexpr const wchar_t* kSpm2 = L"tb3_spm2_status";
constexpr const wchar_t* kSpm3 = L"tb3_spm3_status";
constexpr const wchar_t* kSpm4 = L"tb3_spm4_status";

// Indexed by AlertConditionId.
constexpr std::array<Rule, 31> kRules{{
    {0x100, Detail::DetailedBit, 0x40, nullptr},       // Sensor1Failure1
    {0x100, Detail::DetailedBit, 0x80, nullptr},       // Sensor1Failure2
    {0x100, Detail::DetailedBit, 0x400, nullptr},      // Sensor1Failure3
    {0x100, Detail::DetailedBit, 0x8000, nullptr},     // Sensor2Failure1
    {0x100, Detail::DetailedBit, 0x10000, nullptr},    // Sensor2Failure2
    {0x100, Detail::DetailedBit, 0x40000, nullptr},    // Sensor2Failure3
    {0x80, Detail::DetailedBit, 0x100, nullptr},       // TermTempFailure1
    {0x80, Detail::DetailedBit, 0x1000, nullptr},      // TermTempFailure2
    {0x40, Detail::DetailedBit, 0x200, nullptr},       // Sensor1OutOfRange
    {0x40, Detail::DegradedResistive, 0x2000, kTc1},   // Sensor1Degraded
    {0x40, Detail::DegradedThermocouple, 0x2000, kTc1},  // Sensor1TCDegraded
    {0x40, Detail::DetailedBit, 0x20000, nullptr},     // Sensor2OutOfRange
    {0x40, Detail::DegradedResistive, 0x80000, kTc2},  // Sensor2Degraded
    {0x40, Detail::DegradedThermocouple, 0x80000, kTc2},  // Sensor2TCDegraded
    {0x20, Detail::DetailedBit, 0x800, nullptr},       // TermTempDegraded
    {0x40, Detail::DetailedBit, 0x100000, nullptr},    // SensorDrift
    {0x2, Detail::MonitorBit, 0x10, kSpm1},            // ProcessMonitoringAnomalyDetected1
    {0x2, Detail::MonitorBit, 0x20, kSpm1},            // 2
    {0x2, Detail::MonitorBit, 0x40, kSpm1},            // 3
    {0x2, Detail::MonitorBit, 0x10, kSpm2},            // 4
    {0x2, Detail::MonitorBit, 0x20, kSpm2},            // 5
    {0x2, Detail::MonitorBit, 0x40, kSpm2},            // 6
    {0x2, Detail::MonitorBitGuarded, 0x10, kSpm3},     // 7
    {0x2, Detail::MonitorBitGuarded, 0x20, kSpm3},     // 8
    {0x2, Detail::MonitorBitGuarded, 0x40, kSpm3},     // 9
    {0x2, Detail::MonitorBit, 0x10, kSpm4},            // 10
    {0x2, Detail::MonitorBit, 0x20, kSpm4},            // 11
    {0x2, Detail::MonitorBit, 0x40, kSpm4},            // 12
    {0x4, Detail::HotBackupNone, kHotBackupActive, nullptr},     // HotBackupNone
    {0x4, Detail::HotBackup, kHotBackupActive, nullptr},         // HotBackup
    {0x4, Detail::HotBackupSensor2, kHotBackupActive, nullptr},  // HotBackupSensor2
}};

// Raised inside a condition when an input cannot be taken; never leaves this file.
struct NotEvaluable {};

// Takes the condition's inputs from its copy of the results.
class Inputs {
 public:
  explicit Inputs(DtmLib::ItemValueResultCollection& results) : results_(results) {}

  // The value of the name: 0 when the results do not hold it (the lookup adds
  // an empty entry to the copy's index); NotEvaluable when its result failed
  // or its value does not convert.
  LONG Int(const wchar_t* name) {
    const bool held = results_.Contains(name);
    const DtmLib::ItemValueResult& result = results_[name];
    if (!held) return 0;
    if (!DtmLib::IsGoodStatus(result.GetStatus())) throw NotEvaluable{};
    const std::optional<LONG> value = rules::IntValueOf(result);
    if (!value) throw NotEvaluable{};
    return *value;
  }

  bool Holds(const wchar_t* name) const { return results_.Contains(name); }

 private:
  DtmLib::ItemValueResultCollection& results_;
};

bool Any(LONG value, LONG mask) { return (value & mask) != 0; }

int Decide(const wchar_t* maskItem, const Rule& rule, Inputs& in) {
  if (rule.detail == Detail::HotBackupNone) {
    const LONG mask = in.Int(maskItem);
    const LONG detailed = in.Int(kDetailedStatus);
    return Any(mask, rule.group) && !Any(detailed, kHotBackupActive) ? kAlertActive : kAlertNotActive;
  }
  if (rule.detail == Detail::MonitorBitGuarded) {
    // The third monitor is decided only from results that are all present; a
    // present input that failed still makes it undecidable, as for the others.
    for (const wchar_t* name : {maskItem, rule.item, kSimulation})
      if (in.Holds(name)) in.Int(name);
    if (!in.Holds(maskItem) || !in.Holds(rule.item) || !in.Holds(kSimulation)) return kAlertNotActive;
  }

  // Every input is converted before any is tested.
  LONG mask = 0;
  LONG simulation = 0;
  LONG detailed = 0;
  LONG other = 0;
  LONG feature = 0;
  LONG defaultSensor = 0;
  LONG select = 0;
  switch (rule.detail) {
    case Detail::MonitorBit:
      mask = in.Int(maskItem);
      simulation = in.Int(kSimulation);
      other = in.Int(rule.item);
      break;
    case Detail::MonitorBitGuarded:
      mask = in.Int(maskItem);
      other = in.Int(rule.item);
      simulation = in.Int(kSimulation);
      break;
    case Detail::DegradedResistive:
    case Detail::DegradedThermocouple:
      mask = in.Int(maskItem);
      simulation = in.Int(kSimulation);
      detailed = in.Int(kDetailedStatus);
      other = in.Int(rule.item);
      break;
    case Detail::HotBackup:
      mask = in.Int(maskItem);
      simulation = in.Int(kSimulation);
      detailed = in.Int(kDetailedStatus);
      feature = in.Int(kFeatureEnable);
      defaultSensor = in.Int(kDefaultSensor);
      select = in.Int(kSelectType);
      break;
    case Detail::HotBackupSensor2:
      mask = in.Int(maskItem);
      simulation = in.Int(kSimulation);
      detailed = in.Int(kDetailedStatus);
      feature = in.Int(kFeatureEnable);
      defaultSensor = in.Int(kDefaultSensor);
      break;
    default:
      mask = in.Int(maskItem);
      simulation = in.Int(kSimulation);
      detailed = in.Int(kDetailedStatus);
      break;
  }

  bool detail = false;
  switch (rule.detail) {
    case Detail::DetailedBit: detail = Any(detailed, rule.bit); break;
    case Detail::DegradedResistive: detail = Any(detailed, rule.bit) && !Any(other, kThermocoupleBit); break;
    case Detail::DegradedThermocouple: detail = Any(detailed, rule.bit) && Any(other, kThermocoupleBit); break;
    case Detail::MonitorBit:
    case Detail::MonitorBitGuarded: detail = Any(other, rule.bit); break;
    case Detail::HotBackup:
      detail = Any(detailed, rule.bit) && (Any(select, 0x6) || (Any(feature, 0x1) && Any(defaultSensor, 0x1)));
      break;
    case Detail::HotBackupSensor2:
      detail = Any(detailed, rule.bit) && Any(feature, 0x1) && Any(defaultSensor, 0x2);
      break;
    case Detail::HotBackupNone: break;  // decided above
  }
  return Any(mask, rule.group) && (detail || simulation == kSimulationEnabled) ? kAlertActive : kAlertNotActive;
}

}  // namespace

const wchar_t* AlertMaskItem(AlertFamily family) {
  switch (family) {
    case AlertFamily::Failed: return L"rb_fd_failed_active";
    case AlertFamily::Offspec: return L"rb_fd_offspec_active";
    case AlertFamily::Maint: return L"rb_fd_maint_active";
    case AlertFamily::Check: return L"rb_fd_check_active";
  }
  return L"";
}

int EvaluateAlertCondition(AlertFamily family, AlertConditionId condition, DtmLib::ItemValueResultCollection& results) {
  const auto index = static_cast<std::size_t>(condition);
  if (index >= kRules.size()) return kAlertNotEvaluable;
  Inputs inputs(results);
  try {
    return Decide(AlertMaskItem(family), kRules[index], inputs);
  } catch (const NotEvaluable&) {
    return kAlertNotEvaluable;
  } catch (...) {
    // Nothing may leave an export; an input that could not be taken decides nothing.
    return kAlertNotEvaluable;
  }
}

std::span<const NamedAlertCondition> AlertConditionExports() {
  static const NamedAlertCondition kExports[] = {
#define DTMVARN_NAMED_ALERT(FAMILY, CONDITION) {L"" #FAMILY "Alert" #CONDITION, &::FAMILY##Alert##CONDITION},
      DTMVARN_ALERT_EXPORTS(DTMVARN_NAMED_ALERT)
#undef DTMVARN_NAMED_ALERT
  };
  return kExports;
}

}  // namespace dtmvarn

// The exports: each works on its own copy of the caller's results.
#define DTMVARN_DEFINE_ALERT(FAMILY, CONDITION)                                                     \
  int FAMILY##Alert##CONDITION(DtmLib::ItemValueResultCollection results) {                        \
    return dtmvarn::EvaluateAlertCondition(dtmvarn::AlertFamily::FAMILY, dtmvarn::AlertConditionId::CONDITION, \
                                           results);                                               \
  }
DTMVARN_ALERT_EXPORTS(DTMVARN_DEFINE_ALERT)
#undef DTMVARN_DEFINE_ALERT
