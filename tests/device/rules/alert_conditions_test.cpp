// The 31 conditions of the four alert families: group bits, detail tests,
// simulation, the guarded third monitor, conversion and failed inputs.
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>

#include "device/rules/AlertConditions.h"
#include "platform/log.h"
#include "tests/device/rules/RuleFixtures.h"

namespace device_rules_test {
namespace {

using dtmvarn::AlertCondition;
using dtmvarn::kAlertActive;
using dtmvarn::kAlertNotActive;
using dtmvarn::kAlertNotEvaluable;

constexpr const wchar_t* kSim = L"rb_simulate_enable_disable";
constexpr const wchar_t* kDet = L"tb1_sensr_detailed_status";
constexpr const wchar_t* kTc1 = L"tb1_tc_resistance_snsr1_tc_status";
constexpr const wchar_t* kTc2 = L"tb1_tc_resistance_snsr2_tc_status";
// Bits 0 to 21, the highest being the 0x200000 that the hot backup rows test. Masking one bit out
// of this value shows that no other detail bit can stand in for it.
constexpr LONG kAllDetailBits = 0x3FFFFF;

// The prefix joined to a condition's name gives the export's name, and the mask is the item that
// holds this family's group bits. GroupBitDetailTestAndSimulation compares masks by pointer, which
// works because both sides come from kFamilies.
struct Family {
  const wchar_t* prefix;
  const wchar_t* mask;
};
constexpr std::array<Family, 4> kFamilies{{{L"FailedAlert", L"rb_fd_failed_active"},
                                           {L"OffspecAlert", L"rb_fd_offspec_active"},
                                           {L"MaintAlert", L"rb_fd_maint_active"},
                                           {L"CheckAlert", L"rb_fd_check_active"}}};

// Looks the function up by a linear search of the export table. An unknown name records a test
// failure here and yields null, so callers have to check the pointer before they use it.
AlertCondition Export(const std::wstring& name) {
  for (const auto& entry : dtmvarn::AlertConditionExports()) {
    if (name == entry.name) return entry.function;
  }
  ADD_FAILURE() << "no export " << platform::Narrow(name);
  return nullptr;
}

// The -99 only keeps a null function from being called. Export has already failed the test by
// then, so a misspelt name shows up as a missing export and not as a crash.
int Call(const std::wstring& name, const DtmLib::ItemValueResultCollection& results) {
  AlertCondition condition = Export(name);
  return condition ? condition(results) : -99;
}

// A condition: its group bit, detail inputs that make its detail test hold
// and detail inputs that do not (simulation off in both).
struct Row {
  const wchar_t* condition;
  // The bit of the family's mask item that has to be set before the detail inputs count at all.
  // Several conditions share one group, such as 0x100 for the six sensor failures, so the detail
  // inputs have to tell them apart.
  LONG group;
  // Each entry is a complete set of detail inputs to be tried on its own. The group mask and the
  // simulation item are left out because the tests add them.
  std::vector<IntInputs> active;
  std::vector<IntInputs> inactive;
};

IntInputs Det(LONG bits) { return {{kDet, bits}}; }
IntInputs OtherDetailBits(LONG bit) { return Det(kAllDetailBits & ~bit); }
// A row for a condition decided by a single detailed status bit. It holds with the bit alone and
// with all 22 bits set, and fails with all the others set or with none. For 0x40 the failing value
// is 0x3FFFFF & ~0x40 = 0x3FFFBF, which catches a test of the wrong bit as well as a test for any
// non-zero status.
Row BitRow(const wchar_t* condition, LONG group, LONG bit) {
  return {condition, group, {Det(bit), Det(kAllDetailBits)}, {OtherDetailBits(bit), Det(0)}};
}
// A row for one anomaly bit of one monitor, all of them under group 0x2. For bit 0x20 the failing
// inputs give the same monitor 0x70 & ~0x20 = 0x50 and the three other monitors 0x70.
Row MonitorRow(const wchar_t* condition, const wchar_t* item, LONG bit) {
  // The other two anomaly bits of the same monitor and every bit of the others do not count.
  IntInputs others{{item, 0x70 & ~bit}};
  // The comparison goes through std::wstring so that it looks at the text. Comparing the two
  // literals as pointers would depend on whether they share storage.
  for (const wchar_t* spm : {L"tb3_spm1_status", L"tb3_spm2_status", L"tb3_spm3_status", L"tb3_spm4_status"}) {
    if (std::wstring(spm) != item) others.push_back({spm, 0x70});
  }
  // The third monitor's status is supplied in every active row. When the item under test is that
  // monitor, its name appears twice with the same bit, so it makes no difference which entry is
  // read.
  return {condition, 0x2, {{{item, bit}, {L"tb3_spm3_status", item == std::wstring(L"tb3_spm3_status") ? bit : 0}}},
          {others}};
}

// Plain Degraded and TCDegraded share a detail bit (0x2000 for sensor 1, 0x80000 for sensor 2) and
// are split by bit 0x4 of that sensor's own tc_status: clear means the first, set the second. The
// value ~0x4 sets every other bit, so only 0x4 may matter. HotBackup needs 0x200000 plus either a
// selection of 0x2 or 0x4, or feature bit 0x1 with default sensor 1. HotBackupSensor2 needs
// feature bit 0x1 with default sensor 2 and ignores the selection. HotBackupNone holds while
// 0x200000 is clear.
const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = {
      BitRow(L"Sensor1Failure1", 0x100, 0x40),
      BitRow(L"Sensor1Failure2", 0x100, 0x80),
      BitRow(L"Sensor1Failure3", 0x100, 0x400),
      BitRow(L"Sensor2Failure1", 0x100, 0x8000),
      BitRow(L"Sensor2Failure2", 0x100, 0x10000),
      BitRow(L"Sensor2Failure3", 0x100, 0x40000),
      BitRow(L"TermTempFailure1", 0x80, 0x100),
      BitRow(L"TermTempFailure2", 0x80, 0x1000),
      BitRow(L"Sensor1OutOfRange", 0x40, 0x200),
      {L"Sensor1Degraded", 0x40, {{{kDet, 0x2000}, {kTc1, 0}}, {{kDet, 0x2000}, {kTc1, ~0x4}}},
       {{{kDet, 0x2000}, {kTc1, 0x4}}, {{kDet, kAllDetailBits & ~0x2000}, {kTc1, 0}}, {{kDet, 0x80000}, {kTc2, 0}}}},
      {L"Sensor1TCDegraded", 0x40, {{{kDet, 0x2000}, {kTc1, 0x4}}},
       {{{kDet, 0x2000}, {kTc1, ~0x4}}, {{kDet, kAllDetailBits & ~0x2000}, {kTc1, 0x4}}, {{kDet, 0x2000}, {kTc2, 0x4}}}},
      BitRow(L"Sensor2OutOfRange", 0x40, 0x20000),
      {L"Sensor2Degraded", 0x40, {{{kDet, 0x80000}, {kTc2, 0}}},
       {{{kDet, 0x80000}, {kTc2, 0x4}}, {{kDet, kAllDetailBits & ~0x80000}, {kTc2, 0}}}},
      {L"Sensor2TCDegraded", 0x40, {{{kDet, 0x80000}, {kTc2, 0x4}}},
       {{{kDet, 0x80000}, {kTc2, 0}}, {{kDet, 0x2000}, {kTc1, 0x4}, {kTc2, 0x4}}}},
      BitRow(L"TermTempDegraded", 0x20, 0x800),
      BitRow(L"SensorDrift", 0x40, 0x100000),
      MonitorRow(L"ProcessMonitoringAnomalyDetected1", L"tb3_spm1_status", 0x10),
      MonitorRow(L"ProcessMonitoringAnomalyDetected2", L"tb3_spm1_status", 0x20),
      MonitorRow(L"ProcessMonitoringAnomalyDetected3", L"tb3_spm1_status", 0x40),
      MonitorRow(L"ProcessMonitoringAnomalyDetected4", L"tb3_spm2_status", 0x10),
      MonitorRow(L"ProcessMonitoringAnomalyDetected5", L"tb3_spm2_status", 0x20),
      MonitorRow(L"ProcessMonitoringAnomalyDetected6", L"tb3_spm2_status", 0x40),
      MonitorRow(L"ProcessMonitoringAnomalyDetected7", L"tb3_spm3_status", 0x10),
      MonitorRow(L"ProcessMonitoringAnomalyDetected8", L"tb3_spm3_status", 0x20),
      MonitorRow(L"ProcessMonitoringAnomalyDetected9", L"tb3_spm3_status", 0x40),
      MonitorRow(L"ProcessMonitoringAnomalyDetected10", L"tb3_spm4_status", 0x10),
      MonitorRow(L"ProcessMonitoringAnomalyDetected11", L"tb3_spm4_status", 0x20),
      MonitorRow(L"ProcessMonitoringAnomalyDetected12", L"tb3_spm4_status", 0x40),
      {L"HotBackupNone", 0x4, {Det(0), Det(kAllDetailBits & ~0x200000), {}}, {Det(0x200000)}},
      {L"HotBackup", 0x4,
       {{{kDet, 0x200000}, {L"isel_select_type", 0x2}},
        {{kDet, 0x200000}, {L"isel_select_type", 0x4}},
        {{kDet, 0x200000}, {L"tb1_feature_enable", 0x1}, {L"tb1_default_sensor", 0x1}}},
       {{{kDet, 0x200000}, {L"isel_select_type", 0x9}, {L"tb1_feature_enable", 0x1}, {L"tb1_default_sensor", 0x2}},
        {{kDet, 0x200000}, {L"tb1_feature_enable", 0x0}, {L"tb1_default_sensor", 0x1}},
        {{kDet, kAllDetailBits & ~0x200000}, {L"isel_select_type", 0x6}, {L"tb1_feature_enable", 1}, {L"tb1_default_sensor", 1}}}},
      {L"HotBackupSensor2", 0x4, {{{kDet, 0x200000}, {L"tb1_feature_enable", 0x1}, {L"tb1_default_sensor", 0x2}}},
       {{{kDet, 0x200000}, {L"tb1_feature_enable", 0x1}, {L"tb1_default_sensor", 0x1}},
        {{kDet, 0x200000}, {L"tb1_feature_enable", 0x2}, {L"tb1_default_sensor", 0x2}},
        {{kDet, 0x200000}, {L"isel_select_type", 0x6}, {L"tb1_feature_enable", 0x0}, {L"tb1_default_sensor", 0x2}},
        {{kDet, kAllDetailBits & ~0x200000}, {L"tb1_feature_enable", 0x1}, {L"tb1_default_sensor", 0x2}}}},
  };
  return rows;
}

// Takes the first list by value, so the row's detail inputs are left as they were for the next
// family.
IntInputs With(IntInputs inputs, const IntInputs& more) {
  inputs.insert(inputs.end(), more.begin(), more.end());
  return inputs;
}

// Comparing whole sets catches an export that is missing as well as one that is not expected. With
// 31 conditions in four families there must be 124 names.
TEST(AlertConditions, ExportsAreTheFourFamiliesOfTheThirtyOneConditions) {
  ASSERT_EQ(Rows().size(), 31u);
  std::set<std::wstring> expected;
  for (const Family& family : kFamilies) {
    for (const Row& row : Rows()) expected.insert(std::wstring(family.prefix) + row.condition);
  }
  std::set<std::wstring> exported;
  std::set<AlertCondition> functions;
  for (const auto& entry : dtmvarn::AlertConditionExports()) {
    exported.insert(entry.name);
    functions.insert(entry.function);
  }
  EXPECT_EQ(exported, expected);
  EXPECT_EQ(functions.size(), expected.size());  // one function per export
}

// Every condition of every family: group bit and detail test, simulation
// alternative, and the mask of its own family only.
TEST(AlertConditions, GroupBitDetailTestAndSimulation) {
  for (const Family& family : kFamilies) {
    for (const Row& row : Rows()) {
      const std::wstring name = std::wstring(family.prefix) + row.condition;
      SCOPED_TRACE(platform::Narrow(name));
      const bool hotBackupNone = std::wstring(row.condition) == L"HotBackupNone";
      // Every bit but the row's own group and the sign bit, which keeps the value a positive LONG.
      // For group 0x100 it is 0x7FFFFEFF.
      const LONG otherGroups = 0x7FFFFFFF & ~row.group;
      for (const IntInputs& detail : row.active) {
        EXPECT_EQ(Call(name, Results(With({{family.mask, row.group}, {kSim, 1}}, detail))), kAlertActive);
        // Simulation is on and the detail test holds, yet the result must stay not active: neither
        // can replace the group bit.
        EXPECT_EQ(Call(name, Results(With({{family.mask, otherGroups}, {kSim, 2}}, detail))), kAlertNotActive);
        // The other families' masks do not count.
        IntInputs foreign = detail;
        // The family's own mask is left out of these inputs, so it reads as zero while the other
        // three carry the group bit. A function wired to the wrong family would answer active.
        for (const Family& other : kFamilies) {
          if (other.mask != family.mask) foreign.push_back({other.mask, row.group});
        }
        EXPECT_EQ(Call(name, Results(foreign)), kAlertNotActive);
      }
      // The same failing details are tried with simulation at 1, which is off, and at 2, which is
      // on. HotBackupNone is the exception because its test asks for the absence of a backup,
      // which simulation does not supply.
      for (const IntInputs& detail : row.inactive) {
        EXPECT_EQ(Call(name, Results(With({{family.mask, row.group}, {kSim, 1}}, detail))), kAlertNotActive);
        // Simulation enabled: the group bit alone decides, except for HotBackupNone.
        EXPECT_EQ(Call(name, Results(With({{family.mask, row.group}, {kSim, 2}, {L"tb3_spm3_status", 0}}, detail))),
                  hotBackupNone ? kAlertNotActive : kAlertActive);
      }
    }
  }
}

TEST(AlertConditions, SimulationMakesEveryConditionButHotBackupNoneActive) {
  for (const Family& family : kFamilies) {
    // The mask 0x1FF covers all the group bits in the table. Detail 0x200000 alone satisfies none
    // of the other conditions and defeats HotBackupNone, so simulation is the only thing that can
    // make the rest active. The third monitor's status is there because its conditions are not
    // decided without it.
    const auto results = Results({{family.mask, 0x1FF}, {kSim, 2}, {kDet, 0x200000}, {L"tb3_spm3_status", 0}});
    for (const Row& row : Rows()) {
      const std::wstring name = std::wstring(family.prefix) + row.condition;
      SCOPED_TRACE(platform::Narrow(name));
      EXPECT_EQ(Call(name, results), std::wstring(row.condition) == L"HotBackupNone" ? kAlertNotActive : kAlertActive);
    }
  }
}

TEST(AlertConditions, MissingItemsReadAsZero) {
  for (const auto& entry : dtmvarn::AlertConditionExports()) {
    // Even HotBackupNone, whose detail test holds on a zero status, is not active here, since its
    // group bit reads as zero too.
    EXPECT_EQ(entry.function(DtmLib::ItemValueResultCollection()), kAlertNotActive) << platform::Narrow(entry.name);
  }
  // A missing detailed status leaves HotBackupNone active and the others to simulation.
  EXPECT_EQ(Call(L"MaintAlertHotBackupNone", Results({{L"rb_fd_maint_active", 0x4}, {kSim, 2}})), kAlertActive);
  EXPECT_EQ(Call(L"MaintAlertSensor1Failure1", Results({{L"rb_fd_maint_active", 0x100}})), kAlertNotActive);
  EXPECT_EQ(Call(L"MaintAlertSensor1Failure1", Results({{L"rb_fd_maint_active", 0x100}, {kSim, 2}})), kAlertActive);
}

// The third monitor is decided only when its mask, status and simulation
// items are all present; the others take a missing simulation as off.
TEST(AlertConditions, GuardedThirdMonitorNeedsItsThreeItems) {
  // The simulation item is left out on purpose. Monitors 1 and 3 carry the same bit 0x10, so the
  // different answers below come from the guard alone.
  const IntInputs all{{L"rb_fd_check_active", 0x2}, {L"tb3_spm3_status", 0x10}, {L"tb3_spm1_status", 0x10}};
  EXPECT_EQ(Call(L"CheckAlertProcessMonitoringAnomalyDetected7", Results(all)), kAlertNotActive);
  EXPECT_EQ(Call(L"CheckAlertProcessMonitoringAnomalyDetected1", Results(all)), kAlertActive);
  EXPECT_EQ(Call(L"CheckAlertProcessMonitoringAnomalyDetected7", Results(With(all, {{kSim, 0}}))), kAlertActive);
  // Group bit and simulation would be enough for any unguarded monitor, but the missing
  // tb3_spm3_status keeps this one not active.
  EXPECT_EQ(Call(L"CheckAlertProcessMonitoringAnomalyDetected8",
                 Results({{L"rb_fd_check_active", 0x2}, {kSim, 2}})),
            kAlertNotActive);
}

// A result that was not read is not a zero: the condition cannot decide.
TEST(AlertConditions, FailedInputsAreNotEvaluable) {
  // The last two cases leave out the third monitor's status as well. That alone would give not
  // active, so they pin down that a failed input outranks the guard for missing items.
  struct Case {
    const char* name;
    const wchar_t* condition;
    const wchar_t* failed;
    DtmLib::StatusCode status;
    const wchar_t* missing = nullptr;  // an input the response does not carry
  } cases[] = {
      {"detailed status timed out", L"FailedAlertSensor1Failure1", kDet, Status::kTimeout},
      {"mask with a warning", L"FailedAlertSensor1Failure1", L"rb_fd_failed_active", Status::kNoReadConverter},
      {"guarded mask negative", L"FailedAlertProcessMonitoringAnomalyDetected8", L"rb_fd_failed_active",
       Status::kCommunicationError},
      {"guarded simulation negative", L"FailedAlertProcessMonitoringAnomalyDetected9", kSim, Status::kGeneralFailure},
      {"hot backup selection failed", L"FailedAlertHotBackup", L"isel_select_type", Status::kTimeout},
      {"guarded mask failed, monitor status missing", L"FailedAlertProcessMonitoringAnomalyDetected7",
       L"rb_fd_failed_active", Status::kTimeout, L"tb3_spm3_status"},
      {"guarded simulation failed, monitor status missing", L"FailedAlertProcessMonitoringAnomalyDetected9", kSim,
       Status::kGeneralFailure, L"tb3_spm3_status"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    IntInputs inputs;
    // A set of good inputs from which only the case's missing item is dropped, so the failed
    // result added below is the sole reason for the expected answer.
    for (const auto& input : IntInputs{{L"rb_fd_failed_active", 0x1FF}, {kSim, 1}, {kDet, 0}, {L"tb3_spm3_status", 0},
                                       {L"isel_select_type", 0}}) {
      if (c.missing == nullptr || std::wstring(c.missing) != input.first) inputs.push_back(input);
    }
    auto results = Results(inputs);
    DtmLib::ItemValueResult failed(c.failed, *com::Variant::Int(0).get(), c.status);
    // The name already has a good result in the collection. The expectation holds only if that
    // earlier entry does not hide the failed one.
    results.Add(failed);
    EXPECT_EQ(Call(c.condition, results), kAlertNotEvaluable);
  }
}

TEST(AlertConditions, ValuesAreTakenAsSigned32BitIntegers) {
  // The mask needs bit 0x100, so 256 is active in any type that converts, and 255 = 0xFF is not.
  // The value 0x80000100 has the bit too but exceeds the largest signed 32-bit value, 0x7FFFFFFF,
  // and must be refused, not wrapped to a negative number.
  struct Case {
    const char* name;
    com::Variant mask;
    int expected;
  } cases[] = {
      {"text of 256", com::Variant::Str(L"256"), kAlertActive},
      {"unsigned 256", com::Variant::UI4(256), kAlertActive},
      {"short 255", com::Variant::I2(255), kAlertNotActive},
      {"text that is no number", com::Variant::Str(L"sensor"), kAlertNotEvaluable},
      {"null", com::Variant::Null(), kAlertNotEvaluable},
      {"unsigned with bit 31", com::Variant::UI4(0x80000100u), kAlertNotEvaluable},
      {"interface", com::Variant::Unknown(nullptr), kAlertNotEvaluable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // With simulation on, the group bit alone decides, so each outcome depends only on how the
    // mask value converts.
    auto results = Results({{kSim, 2}});
    results.Add(DtmLib::ItemValueResult(L"rb_fd_offspec_active", c.mask.raw(), Status::kSuccess));
    EXPECT_EQ(Call(L"OffspecAlertSensor1Failure1", results), c.expected);
  }
  // Every input is converted: a null detail item is refused even though the
  // clear group bit already decides.
  auto results = Results({{L"rb_fd_offspec_active", 0}});
  results.Add(DtmLib::ItemValueResult(kDet, com::Variant::Null().raw(), Status::kSuccess));
  EXPECT_EQ(Call(L"OffspecAlertSensor1Failure1", results), kAlertNotEvaluable);
}

// HotBackup looks at several items that this collection lacks. Reading them as zero must not add
// entries for them, either to the results or to their index.
TEST(AlertConditions, TheCallersResultsAreNotChanged) {
  const auto results = Results({{L"rb_fd_failed_active", 0x100}});
  EXPECT_EQ(Call(L"FailedAlertHotBackup", results), kAlertNotActive);
  EXPECT_EQ(results.size(), 1u);
  EXPECT_EQ(results.Index().size(), 1u);
  EXPECT_FALSE(results.Contains(kDet));
}

}  // namespace
}  // namespace device_rules_test
