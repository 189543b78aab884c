// The device status command over the data folder's alert groups, and the
// computed status commands over the data folder's command definitions, with
// their inputs served by a table data source.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <map>
#include <memory>

#include "CoreLib/DtmLib/Configuration/DataItemDefinition.h"
#include "CoreLib/DtmLib/Configuration/DtmConfiguration.h"
#include "CoreLib/DtmLib/Configuration/DtmConfigurationHelper.h"
#include "CoreLib/FieldbusLib/FieldbusConfiguration.h"
#include "device/rules/ComputedStatusCommands.h"
#include "device/rules/DeviceStatusCommand.h"
#include "platform/log.h"
#include "platform/win/module.h"
#include "tests/device/rules/RuleFixtures.h"
#include "tests/support/FakeGenericDtm.h"

namespace device_rules_test {
namespace {

// Initialised at namespace scope, before a test runs. DataFolder reads it only when first
// requested, so the path is ready by then.
const std::filesystem::path kData = std::filesystem::path(DTM_SOURCE_DIR) / "data";

// The DTM object as the status commands use it: its configuration text and
// its application path.
class RulesDtm : public FakeGenericDtm {
 public:
  // Shares ownership of the configuration, so the object stays valid however long a command keeps
  // the DTM.
  explicit RulesDtm(DtmLib::DtmConfigurationPtr configuration) : configuration_(std::move(configuration)) {}
  // Answers from the loaded configuration, so the alert groups a command sees are those of the
  // data folder. The converted strings are temporaries that live until the call returns, which is
  // long enough for the lookup.
  HRESULT GetConfigurationChildXml(BSTR section, BSTR element, BSTR* xml) override {
    return configuration_->GetSectionElementXml(com::BstrToWString(section).c_str(),
                                                com::BstrToWString(element).c_str(), xml);
  }
  // On success the caller owns the string: Detach releases it from the wrapper, which would
  // otherwise free it on return. On the simulated failure the output is left untouched.
  HRESULT GetApplicationPath(BSTR* path) override {
    if (failPath_) return E_FAIL;
    *path = com::Bstr(platform::GetProgramFolder()).Detach();
    return S_OK;
  }
  // Public so that a case can switch the path lookup to failure. SetUp creates a new object, which
  // returns it to false.
  bool failPath_ = false;

 private:
  DtmLib::DtmConfigurationPtr configuration_;
};

// The data folder's configurations, loaded once.
struct DataFolder {
  // Held by shared pointer because the DTM object and the configuration helper are both given this
  // same instance.
  DtmLib::DtmConfigurationPtr dtm = std::make_shared<DtmLib::DtmConfiguration>();
  FieldbusLib::FieldbusConfiguration fieldbus;
  // The element map is set up before each load, and the fieldbus configuration is initialised only
  // after its file is loaded. A load failure is reported in whichever test first asks for the
  // folder; a fatal assertion cannot be used in a constructor.
  DataFolder() {
    dtm->InitializeElementMap();
    EXPECT_EQ(dtm->LoadConfiguration((kData / "DtmConfiguration.xml").wstring()), S_OK);
    fieldbus.InitializeElementMap();
    EXPECT_EQ(fieldbus.LoadConfiguration((kData / "FieldbusConfiguration.xml").wstring()), S_OK);
    fieldbus.Initialize();
  }
  // Built on the first call and then shared by all tests of the program, so a test must not alter
  // it: the change would carry over into later tests.
  static DataFolder& Get() {
    static DataFolder folder;
    return folder;
  }
};

// The device status command with its alert conditions taken from this
// program's copy of the rules (by export name), recording the calls.
class TestDeviceStatusCommand : public dtmvarn::DeviceStatusReadCommand {
 public:
  // Names in the order they were requested, including those that end up unbound. Tests read the
  // evaluation order and the early stop from it.
  std::vector<std::wstring> bound;
  // Substitutes by export name. An entry holding null is meaningful: it makes that condition fail
  // to bind.
  std::map<std::wstring, dtmvarn::AlertCondition> replaced;

 protected:
  // Stands in for the library lookup, so these tests run the rules linked into the program. It
  // also checks that the command passes on the path it got from the DTM.
  dtmvarn::AlertCondition BindAlertCondition(const std::wstring& path, const std::wstring& qualified) override {
    EXPECT_EQ(path, platform::GetProgramFolder());
    // Drops the library prefix: DTMVarn.FailedAlertSensor1Failure1 becomes
    // FailedAlertSensor1Failure1. Without a dot, npos + 1 wraps to 0 and the whole name is kept.
    const std::wstring name = qualified.substr(qualified.find(L'.') + 1);
    bound.push_back(name);
    // Substitutes come before the export table; otherwise a null entry would be passed over and
    // the real rule found.
    if (auto r = replaced.find(name); r != replaced.end()) return r->second;
    for (const auto& entry : dtmvarn::AlertConditionExports()) {
      if (name == entry.name) return entry.function;
    }
    return nullptr;
  }
};

// Connects a table data source, a configuration helper and a DTM object over the shared data
// folder. Tests seed the table, run a command and look at its values and its status separately,
// because a command may deliver a value together with a failure status.
class StatusCommandsTest : public ::testing::Test {
 protected:
  // Table-driven tests also call this between rows to return to the healthy state. It must
  // therefore replace everything a row can change, including the DTM object.
  void SetUp() override {
    dtm_ = com::MakeObject<RulesDtm>(DataFolder::Get().dtm);
    helper_.SetConfiguration(DataFolder::Get().dtm);
    helper_.SetGenericDtm(dtm_);
    // The source gets plain pointers to the DTM and the helper, so both must outlive its use of
    // them.
    source_.SetGenericDtm(dtm_.get());
    source_.SetConfigurationHelper(&helper_);
    // Commands are created from the class name in their definition, so each class has to be
    // registered before CreateCommand can make it.
    for (const auto& entry : dtmvarn::StatusCommandClasses()) source_.RegisterCommand(entry.name, entry.runtimeClass);
    // A healthy device: no field-diagnostics alert, simulation off.
    source_.Reset();
    // Zero is a real reading here. An input without a result fails the device status, so a healthy
    // device needs these items present and not merely left out.
    for (const wchar_t* item : {L"rb_fd_failed_active", L"rb_fd_offspec_active", L"rb_fd_maint_active",
                                L"rb_fd_check_active", L"rb_simulate_enable_disable", L"tb1_sensr_detailed_status",
                                L"tb1_tc_resistance_snsr1_tc_status", L"tb1_tc_resistance_snsr2_tc_status",
                                L"tb3_spm1_status", L"tb3_spm2_status", L"tb3_spm3_status", L"tb3_spm4_status",
                                L"tb1_feature_enable", L"tb1_default_sensor", L"isel_select_type",
                                L"tb1_calibration_error_bit"}) {
      source_.SetInt(item, 0);
    }
  }

  // DEVICE_STATUS and the status of one run.
  std::pair<LONG, DtmLib::StatusCode> DeviceStatus(TestDeviceStatusCommand& command) {
    // The command gets its source, helper and DTM before Build, as it has no other way to reach
    // the configuration or the inputs.
    command.SetDataSource(&source_);
    command.SetConfigurationHelper(&helper_);
    command.SetGenericDtm(dtm_.get());
    // The status is computed from other items, so Build asks for no exchange with the device and
    // Parse is called directly.
    EXPECT_EQ(command.Build(), Status::kNoTransactionNeeded);
    const DtmLib::StatusCode status = command.Parse(com::Bstr(L"").get());
    const auto values = command.GetResultValues();
    // DEVICE_STATUS is delivered even when the status is a failure, so exactly one value is
    // expected in either case.
    EXPECT_EQ(values.size(), 1u);
    auto value = values.find(L"DEVICE_STATUS");
    // The variant type is checked before lVal is read, since the raw variant is a union and
    // another type would give a meaningless number.
    if (value == values.end() || value->second.vt() != VT_I4) {
      ADD_FAILURE() << "DEVICE_STATUS missing or not VT_I4";
      return {-1, status};
    }
    return {value->second.raw().lVal, status};
  }
  // For tests that need neither substitutes nor the record of bound names.
  std::pair<LONG, DtmLib::StatusCode> DeviceStatus() {
    TestDeviceStatusCommand command;
    return DeviceStatus(command);
  }

  // Runs the command of the data folder that reads `item`, made by class name.
  FieldbusLib::CommandValues Run(const std::wstring& item, DtmLib::StatusCode* status) {
    // The definition belongs to the shared configuration and is not freed here.
    FieldbusLib::FieldbusCommandDefinition* definition = DataFolder::Get().fieldbus.GetReadCommandDefinition(item);
    if (definition == nullptr) {
      ADD_FAILURE() << "no read command for " << platform::Narrow(item);
      return {};
    }
    std::unique_ptr<DtmLib::Command> made = source_.CreateCommand(definition);
    // The cast gives null both when no command was made and when it is not a read command.
    // Ownership stays with the unique pointer. The early returns leave the caller's status as it
    // was, which is why callers start it at -1.
    auto* command = dynamic_cast<FieldbusLib::ReadCommand*>(made.get());
    if (command == nullptr) {
      ADD_FAILURE() << "no status command class for " << platform::Narrow(item);
      return {};
    }
    command->SetDataSource(&source_);
    EXPECT_EQ(command->Build(), Status::kNoTransactionNeeded);
    *status = command->Parse(com::Bstr(L"").get());
    // Returned by value, because the command is destroyed at the end of this function.
    return command->GetResultValues();
  }

  // Members are destroyed in reverse order, so the source goes before the helper and the DTM it
  // was given pointers to.
  com::ComPtr<RulesDtm> dtm_;
  DtmLib::DtmConfigurationHelper helper_;
  TableSource source_;
};

TEST_F(StatusCommandsTest, DeviceStatusIsTheMostSevereActiveGroup) {
  // The result is 0 for no active alert, otherwise 1 for failed, 2 for out of specification, 3 for
  // maintenance and 4 for advisory, so the lowest active number wins. Most alerts need a mask bit
  // and a detail bit: check mask 0x100 with detailed status 0x40 gives 4. Mask bit 0x4 counts
  // without detail, which is why the second row uses 0x1FB, the nine low bits without it. The
  // calibration error bit gives 3 with no mask set at all.
  struct Case {
    const char* name;
    IntInputs seeded;
    LONG expected;
  } cases[] = {
      {"nothing active", {}, 0},
      {"check mask without detail", {{L"rb_fd_check_active", 0x1FB}}, 0},
      {"hot backup none in advisory", {{L"rb_fd_check_active", 0x4}}, 4},
      {"advisory", {{L"rb_fd_check_active", 0x100}, {L"tb1_sensr_detailed_status", 0x40}}, 4},
      {"maintenance", {{L"rb_fd_maint_active", 0x40}, {L"tb1_sensr_detailed_status", 0x200}}, 3},
      {"out of spec", {{L"rb_fd_offspec_active", 0x20}, {L"tb1_sensr_detailed_status", 0x800}}, 2},
      {"failed", {{L"rb_fd_failed_active", 0x80}, {L"tb1_sensr_detailed_status", 0x1000}}, 1},
      {"advisory and out of spec",
       {{L"rb_fd_check_active", 0x2}, {L"rb_fd_offspec_active", 0x2}, {L"tb3_spm4_status", 0x40}}, 2},
      {"every group", {{L"rb_fd_check_active", 0x4}, {L"rb_fd_maint_active", 0x4}, {L"rb_fd_offspec_active", 0x4},
                        {L"rb_fd_failed_active", 0x4}}, 1},
      {"hot backup none in maintenance", {{L"rb_fd_maint_active", 0x4}}, 3},
      {"simulation with a group bit", {{L"rb_simulate_enable_disable", 2}, {L"rb_fd_maint_active", 0x100},
                                       {L"tb1_sensr_detailed_status", 0x200000}}, 3},
      {"third monitor", {{L"rb_fd_offspec_active", 0x2}, {L"tb3_spm3_status", 0x20}}, 2},
      {"calibration error", {{L"tb1_calibration_error_bit", 1}}, 3},
      {"calibration error under a failure",
       {{L"tb1_calibration_error_bit", 1}, {L"rb_fd_failed_active", 0x100}, {L"tb1_sensr_detailed_status", 0x40}}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row starts from the healthy device again; a mask left from the previous row could
    // otherwise decide the result.
    SetUp();
    for (const auto& [name, value] : c.seeded) source_.SetInt(name, value);
    const auto [value, status] = DeviceStatus();
    EXPECT_EQ(value, c.expected);
    EXPECT_EQ(status, Status::kSuccess);
    // The inputs of all groups come from a single collection read, so the groups are judged on the
    // same set of values.
    EXPECT_EQ(source_.CollectionReads(), 1);
  }
}

TEST_F(StatusCommandsTest, EvaluationStopsAtTheFirstActiveAlertOfAGroup) {
  source_.SetInt(L"rb_fd_failed_active", 0x100);
  source_.SetInt(L"tb1_sensr_detailed_status", 0x40);
  TestDeviceStatusCommand command;
  EXPECT_EQ(DeviceStatus(command).first, 1);
  std::vector<std::wstring> failed;
  for (const auto& name : command.bound) {
    // Keeps only the names that start with the failed group's prefix, in binding order.
    if (name.rfind(L"FailedAlert", 0) == 0) failed.push_back(name);
  }
  EXPECT_EQ(failed, std::vector<std::wstring>{L"FailedAlertSensor1Failure1"});
  // The other groups were evaluated in full, least severe first.
  EXPECT_EQ(command.bound.front(), L"CheckAlertSensor1Failure1");
  // The three less severe groups bind all their 31 conditions and the failed group stops after
  // one, so 94 in total. Four full groups would be 124, the number of conditions the binding test
  // expects.
  EXPECT_EQ(command.bound.size(), 3 * 31u + 1);
}

// A condition's answer is not a plain truth value. The same alert is made to return 2 and then 1,
// and only the second raises its maintenance group to 3.
TEST_F(StatusCommandsTest, OnlyAResultOfExactlyOneIsActive) {
  TestDeviceStatusCommand command;
  // A lambda without captures converts to the plain function pointer that an alert condition is.
  command.replaced[L"MaintAlertSensorDrift"] = [](DtmLib::ItemValueResultCollection) { return 2; };
  EXPECT_EQ(DeviceStatus(command), std::make_pair(LONG{0}, Status::kSuccess));
  TestDeviceStatusCommand active;
  active.replaced[L"MaintAlertSensorDrift"] = [](DtmLib::ItemValueResultCollection) { return 1; };
  EXPECT_EQ(DeviceStatus(active), std::make_pair(LONG{3}, Status::kSuccess));
}

// A device that could not be read, or whose alerts cannot be decided, is never
// reported healthy: the status fails and DEVICE_STATUS reads as failed.
TEST_F(StatusCommandsTest, UnreadableOrUndecidableInputsFailTheDeviceStatus) {
  struct Case {
    const char* name;
    // Receives the source, the command and the DTM, so that a row can disturb exactly one of them
    // and leave the rest healthy.
    std::function<void(TableSource&, TestDeviceStatusCommand&, RulesDtm&)> arrange;
    DtmLib::StatusCode expected;
  } cases[] = {
      {"mask read timed out",
       [](TableSource& s, TestDeviceStatusCommand&, RulesDtm&) { s.Fail(L"rb_fd_failed_active", Status::kTimeout); },
       Status::kTimeout},
      {"detailed status without a result",
       [](TableSource& s, TestDeviceStatusCommand&, RulesDtm&) { s.Drop(L"tb1_sensr_detailed_status"); },
       Status::kGeneralFailure},
      {"calibration error bit without a result",
       [](TableSource& s, TestDeviceStatusCommand&, RulesDtm&) { s.Drop(L"tb1_calibration_error_bit"); },
       Status::kGeneralFailure},
      {"mask with bit 31 as unsigned",
       [](TableSource& s, TestDeviceStatusCommand&, RulesDtm&) {
         // 0x80000000 is 2147483648, one more than the largest LONG. The read itself succeeds, so
         // the failure has to come from the conversion.
         s.Set(L"rb_fd_maint_active", com::Variant::UI4(0x80000000u));
       },
       Status::kReadConversionFailed},
      {"condition not bound",
       [](TableSource&, TestDeviceStatusCommand& c, RulesDtm&) { c.replaced[L"OffspecAlertHotBackup"] = nullptr; },
       Status::kGeneralFailure},
      {"condition cannot decide",
       [](TableSource&, TestDeviceStatusCommand& c, RulesDtm&) {
         // This condition binds and runs but cannot decide, which gives a conversion failure. A
         // condition that does not bind gives a general failure instead.
         c.replaced[L"CheckAlertSensor2Failure3"] = [](DtmLib::ItemValueResultCollection) {
           return dtmvarn::kAlertNotEvaluable;
         };
       },
       Status::kReadConversionFailed},
      {"no application path", [](TableSource&, TestDeviceStatusCommand&, RulesDtm& d) { d.failPath_ = true; },
       Status::kGeneralFailure},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    TestDeviceStatusCommand command;
    // Must follow SetUp, which resets the source and replaces the DTM and would undo the
    // arrangement.
    c.arrange(source_, command, *dtm_);
    const auto [value, status] = DeviceStatus(command);
    EXPECT_EQ(status, c.expected);
    // The value is checked as well as the status, because a display that looks only at
    // DEVICE_STATUS must not see 0 here.
    EXPECT_EQ(value, dtmvarn::kDeviceStatusUnknown);
  }
}

TEST_F(StatusCommandsTest, StatusCommandClassesServeTheConfiguredItems) {
  // Pairs an item with the class that has to serve it. The table covers 14 of the 20 registered
  // classes; the final count covers the size of the registration table.
  const std::map<std::wstring, std::wstring> classOf = {
      {L"DEVICE_STATUS", L"DeviceStatusReadCommand"}, {L"VarnP_MODE_STATUS", L"ModeStatusReadCommand"},
      {L"VarnP_MODE_STATUS_NO_LINK", L"ModeStatusReadNoLinkCommand"}, {L"VarnP_RB_STATUS", L"RbStatusReadCommand"},
      {L"VarnP_TB1_STATUS", L"Tb1StatusReadCommand"}, {L"VarnP_TB2_STATUS", L"Tb2StatusReadCommand"},
      {L"VarnP_TB3_STATUS", L"Tb3StatusReadCommand"}, {L"imgResistance_1_Status", L"TC1StatusReadCommand"},
      {L"imgResistance_2_Status", L"TC2StatusReadCommand"}, {L"imgPV1Status", L"ImgPVStatusCommand"},
      {L"imgFeatureStatus", L"ImgFeatureStatusCommand"}, {L"img_pwa_simulate", L"RBblockReadCommand"},
      {L"tb3_spm2_high_stdev_threshold_calc", L"SPMTrendPM2Command"},
      {L"tb3_spm4_low_mean_threshold_calc", L"SPMTrendPM4MeanCommand"},
  };
  for (const auto& [item, className] : classOf) {
    FieldbusLib::FieldbusCommandDefinition* definition = DataFolder::Get().fieldbus.GetReadCommandDefinition(item);
    ASSERT_NE(definition, nullptr) << platform::Narrow(item);
    std::unique_ptr<DtmLib::Command> command = source_.CreateCommand(definition);
    ASSERT_NE(command, nullptr) << platform::Narrow(item);
    // Compares the class's runtime name, so a definition that names another registered class fails
    // here even if that class would deliver similar values. The commands are created but not run.
    EXPECT_EQ(std::string(command->GetRuntimeClass()->Name()), platform::Narrow(className));
  }
  EXPECT_EQ(dtmvarn::StatusCommandClasses().size(), 20u);
}

// The summary is 1 only when all four blocks report 8, and 2 otherwise. A block that cannot be
// read counts like one in another mode, so a lost reading does not appear as all Auto.
TEST_F(StatusCommandsTest, ModeSummaries) {
  struct Case {
    const char* name;
    LONG rb, tb1, tb2, tb3;
    const wchar_t* failed;
    SHORT expected;
  } cases[] = {
      {"all Auto", 8, 8, 8, 8, nullptr, 1},
      {"tb2 out of service", 8, 8, 128, 8, nullptr, 2},
      {"tb1 not read", 8, 8, 8, 8, L"tb1_mode_blk_actual", 2},
      {"tb3 not read", 8, 8, 8, 8, L"tb3_mode_blk_actual", 2},
      {"rb manual", 4, 8, 8, 8, nullptr, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Writing each mode again also removes the failure set by an earlier row, so the failure for
    // this row has to be applied afterwards.
    source_.SetInt(L"rb_mode_blk_actual", c.rb);
    source_.SetInt(L"tb1_mode_blk_actual", c.tb1);
    source_.SetInt(L"tb2_mode_blk_actual", c.tb2);
    source_.SetInt(L"tb3_mode_blk_actual", c.tb3);
    if (c.failed) source_.Fail(c.failed, Status::kTimeout);
    DtmLib::StatusCode status = -1;
    auto values = Run(L"VarnP_MODE_STATUS", &status);
    EXPECT_EQ(status, Status::kSuccess);
    // The definition has a second reply parameter for the alert, which must carry the same
    // summary.
    EXPECT_EQ(values[L"VarnP_MODE_STATUS"].raw().iVal, c.expected);
    EXPECT_EQ(values[L"VarnP_MODE_STATUS_alert"].raw().iVal, c.expected);
    EXPECT_EQ(values[L"VarnP_MODE_STATUS"].vt(), VT_I2);
    values = Run(L"VarnP_MODE_STATUS_NO_LINK", &status);
    EXPECT_EQ(values[L"VarnP_MODE_STATUS_NO_LINK"].raw().iVal, c.expected);
    // The two summaries agree on the value but not on the status. When tb3 times out, the no-link
    // command returns that timeout, while a timeout of tb1 still ends in success. The first
    // command succeeds in both cases.
    EXPECT_EQ(status, c.failed && std::wstring(c.failed) == L"tb3_mode_blk_actual" ? Status::kTimeout : Status::kSuccess);
  }
}

TEST_F(StatusCommandsTest, BlockAndThermocoupleStatus) {
  struct Case {
    const wchar_t* output;
    const wchar_t* input;
    com::Variant value;
    DtmLib::StatusCode inputStatus;
    // Empty means that the command must deliver no value for the output, which is different from
    // delivering 0.
    std::optional<SHORT> expected;
  } cases[] = {
      {L"VarnP_RB_STATUS", L"rb_mode_blk_actual", com::Variant::UI1(128), Status::kSuccess, 2},
      {L"VarnP_RB_STATUS", L"rb_mode_blk_actual", com::Variant::UI1(8), Status::kSuccess, 1},
      {L"VarnP_RB_STATUS", L"rb_mode_blk_actual", com::Variant::UI1(4), Status::kSuccess, 1},
      {L"VarnP_RB_STATUS", L"rb_mode_blk_actual", com::Variant::UI1(128), Status::kTimeout, 1},
      {L"VarnP_TB1_STATUS", L"tb1_mode_blk_actual", com::Variant::UI1(16), Status::kSuccess, 1},
      {L"VarnP_TB2_STATUS", L"tb2_mode_blk_actual", com::Variant::UI1(128), Status::kSuccess, 2},
      {L"VarnP_TB3_STATUS", L"tb3_mode_blk_actual", com::Variant::UI1(4), Status::kSuccess, std::nullopt},
      {L"VarnP_TB3_STATUS", L"tb3_mode_blk_actual", com::Variant::UI1(128), Status::kTimeout, std::nullopt},
      {L"VarnP_TB3_STATUS", L"tb3_mode_blk_actual", com::Variant::UI1(8), Status::kSuccess, 1},
      {L"imgResistance_1_Status", L"tb1_tc_resistance_snsr1_tc_status", com::Variant::I4(0x06), Status::kSuccess, 1},
      {L"imgResistance_1_Status", L"tb1_tc_resistance_snsr1_tc_status", com::Variant::I4(0x02), Status::kSuccess, 2},
      {L"imgResistance_2_Status", L"tb1_tc_resistance_snsr2_tc_status", com::Variant::I4(0x04), Status::kTimeout, 2},
      {L"imgResistance_2_Status", L"tb1_tc_resistance_snsr2_tc_status", com::Variant::Null(), Status::kSuccess, 2},
  };
  // For the resource block 128 gives 2 and other modes give 1, but a timed-out 128 also gives 1.
  // The tb3 command is stricter: only 8 and 128 can give a value, and a failed read gives none.
  // The thermocouple rows depend on bit 0x04: 0x06 has it and gives 1, 0x02 lacks it and gives 2,
  // and an unusable reading also gives 2.
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::Narrow(c.output) + " " + std::to_string(&c - cases));
    source_.Set(c.input, c.value, c.inputStatus);
    DtmLib::StatusCode status = -1;
    auto values = Run(c.output, &status);
    const bool converts = c.value.vt() != VT_NULL;
    // The input's status is passed on even where a value was still produced, so a caller has to
    // look at both. Only the null row fails in conversion, since its read was good.
    EXPECT_EQ(status, !converts ? Status::kReadConversionFailed : c.inputStatus);
    // Counted before indexing, because operator[] on the map would insert an empty entry and hide
    // a missing output.
    ASSERT_EQ(values.count(c.output) == 1, c.expected.has_value());
    if (c.expected) {
      EXPECT_EQ(values[c.output].vt(), VT_I2);
      EXPECT_EQ(values[c.output].raw().iVal, *c.expected);
    }
  }
}

TEST_F(StatusCommandsTest, ProcessItemCodes) {
  struct Case {
    LONG w;
    SHORT pv;
    SHORT feature;
  } cases[] = {{8, 3, 0},  {11, 3, 0},  {12, 0, 0},  {31, 0, 0}, {-5, 0, 0},
               {32, 1, 1}, {127, 1, 1}, {128, 2, 2}, {255, 2, 2}, {7, 0, 0}};
  // The rows sit on the edges of the ranges: 8 and 11 give 3, 12 and 31 give 0, 32 and 127 give 1,
  // 128 and 255 give 2. Values below 8, negative ones included, give 0. The feature image uses the
  // same ranges but shows 0 where the others show 3.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.w);
    // Both inputs get the same code, so one row can check two commands that read different items.
    source_.SetInt(L"tb1_differential_temperature_status", c.w);
    source_.SetInt(L"tb1_primary_value_1_status", c.w);
    DtmLib::StatusCode status = -1;
    auto values = Run(L"imgDiffStatus", &status);
    EXPECT_EQ(status, Status::kSuccess);
    ASSERT_EQ(values.size(), 2u);  // both reply parameters of the definition
    EXPECT_EQ(values[L"imgDiffStatus"].raw().iVal, c.pv);
    EXPECT_EQ(values[L"imgDifferentialStatus"].raw().iVal, c.pv);
    values = Run(L"imgFeatureStatus", &status);
    EXPECT_EQ(values[L"imgFeatureStatus"].raw().iVal, c.feature);
  }
  // Here a failed read leaves no value at all, unlike the thermocouple status, which falls back to
  // 2.
  source_.Fail(L"tb1_secondary_value_status", Status::kTimeout);
  DtmLib::StatusCode status = -1;
  EXPECT_TRUE(Run(L"imgSVStatus", &status).empty());
  EXPECT_EQ(status, Status::kTimeout);
}

// A threshold is the baseline plus a percentage of it. With baseline 2 and limits 50 and -50 the
// results are 2 + 50 * 2 / 100 = 3 and 2 - 1 = 1. The mean command has a single limit and applies
// it both ways: baseline 10 with 20 percent gives 12 and 8.
TEST_F(StatusCommandsTest, SpmThresholds) {
  source_.SetFloat(L"tb3_spm1_baseline_stdev", 2.0f);
  source_.SetFloat(L"tb3_spm1_high_variation_lim", 50.0f);
  source_.SetFloat(L"tb3_spm1_low_dynamics_lim", -50.0f);
  source_.SetFloat(L"tb3_spm3_baseline_mean", 10.0f);
  source_.SetFloat(L"tb3_spm3_mean_lim", 20.0f);
  DtmLib::StatusCode status = -1;
  auto values = Run(L"tb3_spm1_high_stdev_threshold_calc", &status);
  EXPECT_EQ(status, Status::kSuccess);
  EXPECT_EQ(values[L"tb3_spm1_high_stdev_threshold_calc"].vt(), VT_R4);
  EXPECT_FLOAT_EQ(values[L"tb3_spm1_high_stdev_threshold_calc"].raw().fltVal, 3.0f);
  EXPECT_FLOAT_EQ(values[L"tb3_spm1_low_stdev_threshold_calc"].raw().fltVal, 1.0f);
  values = Run(L"tb3_spm3_low_mean_threshold_calc", &status);
  EXPECT_FLOAT_EQ(values[L"tb3_spm3_high_mean_threshold_calc"].raw().fltVal, 12.0f);
  EXPECT_FLOAT_EQ(values[L"tb3_spm3_low_mean_threshold_calc"].raw().fltVal, 8.0f);

  // The formula in double precision, stored as float.
  const dtmvarn::Thresholds t = dtmvarn::SpmStdevThresholds(0.1f, 33.3f, 7.0f);
  // Compared exactly, since computing in float could round the last digit differently. The low
  // limit is positive here and puts the low threshold above the baseline: the sign is used as
  // given and is not forced negative.
  EXPECT_EQ(t.high, static_cast<float>(double(0.1f) + double(33.3f) * double(0.1f) / 100.0));
  EXPECT_EQ(t.low, static_cast<float>(double(0.1f) + double(7.0f) * double(0.1f) / 100.0));

  // A failed input leaves the thresholds without a value and its status is returned.
  source_.Fail(L"tb3_spm1_high_variation_lim", Status::kTimeout);
  values = Run(L"tb3_spm1_high_stdev_threshold_calc", &status);
  // Only the high limit failed, yet the low threshold is withheld too, so a reader never gets half
  // a pair.
  EXPECT_TRUE(values.empty());
  EXPECT_EQ(status, Status::kTimeout);
  // The read succeeds but the text is not a number, so the status names the conversion and not the
  // source.
  source_.Set(L"tb3_spm3_mean_lim", com::Variant::Str(L"wide"));
  values = Run(L"tb3_spm3_low_mean_threshold_calc", &status);
  EXPECT_TRUE(values.empty());
  EXPECT_EQ(status, Status::kReadConversionFailed);
}

// This command takes its value from the configuration and not from a device reading, and delivers
// it as a string.
TEST_F(StatusCommandsTest, ConfiguredValues) {
  DtmLib::StatusCode status = -1;
  auto values = Run(L"img_pwa_simulate", &status);
  EXPECT_EQ(status, Status::kSuccess);
  ASSERT_EQ(values.count(L"img_pwa_simulate"), 1u);
  EXPECT_EQ(values[L"img_pwa_simulate"].vt(), VT_BSTR);
  // The expected text is looked up in the same configuration instead of being written here, so
  // editing the data file does not break the test.
  const DtmLib::DataItemDefinition* item = helper_.GetDataItemDefinition(L"img_pwa_simulate");
  ASSERT_NE(item, nullptr);
  // The string still belongs to the variant in the map, so it is copied into a wide string for the
  // comparison and not freed.
  EXPECT_EQ(com::BstrToWString(values[L"img_pwa_simulate"].raw().bstrVal), item->GetValue());
}

}  // namespace
}  // namespace device_rules_test
