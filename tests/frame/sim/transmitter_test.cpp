#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "frame/sim/Transmitter.h"
#include "platform/win/clock.h"
#include "tests/frame/sim/SimFixture.h"

using frame::sim::Bytes;
using frame::sim::FmsError;
using frame::sim::Transmitter;
using namespace std::chrono_literals;

namespace {

std::string N(const std::wstring& w) { return std::string(w.begin(), w.end()); }

class TransmitterTest : public ::testing::Test {
 protected:
  const frame::sim::ItemSpec& Item(const wchar_t* name) {
    const auto* item = DeviceTable().Item(name);
    if (!item) throw std::runtime_error("no item " + N(name));
    return *item;
  }
  // Writes an item through FMS by its index and sub-index.
  frame::sim::FmsResult WriteItem(const wchar_t* name, const wchar_t* text) {
    const auto& item = Item(name);
    auto bytes = frame::sim::EncodeText(item.type, item.length, text);
    if (!bytes) throw std::runtime_error("bad value");
    return device.Write(item.index, static_cast<std::uint32_t>(item.subIndex), *bytes);
  }
  std::uint32_t Index(const wchar_t* item) { return Item(item).index; }
  double Number(const wchar_t* item) { return device.ItemNumber(item).value_or(-12345); }

  Transmitter device{DeviceTable()};
};

TEST_F(TransmitterTest, ReadsObjectsByIndexAndSubIndexAsAHealthyDualRtdTransmitter) {
  // Whole objects and single members, in bus byte order.
  EXPECT_EQ(device.Read(Index(L"rb_manufac_id"), 0).data, (Bytes{0x00, 0x00, 0x11, 0x7E}));
  const auto mode = device.Read(Index(L"rb_mode_blk_target"), 0);
  ASSERT_TRUE(mode.ok());
  EXPECT_EQ(mode.data, (Bytes{0x08, 0x08, 0x88, 0x08}));  // target, actual Auto; permitted OOS|Auto; normal Auto
  EXPECT_EQ(device.Read(Index(L"rb_mode_blk_actual"), 2).data, (Bytes{0x08}));
  EXPECT_EQ(device.Read(Index(L"tb1_mode_blk_actual"), 2).data, (Bytes{0x08}));
  EXPECT_EQ(device.Read(Index(L"tb1_block_err"), 0).data, (Bytes{0x00, 0x00}));
  const auto pv = device.Read(Index(L"tb1_primary_value_1_value"), 0);
  ASSERT_EQ(pv.data.size(), 5u);
  EXPECT_EQ(pv.data[0], 0x80);  // status good
  EXPECT_NEAR(*frame::sim::DecodeNumber(L"Float", std::span(pv.data).subspan(1)), 21.53, 1e-4);
  // Two RTD sensors in use: ohmic type 128 (not 0xFFFE, not used).
  EXPECT_EQ(Number(L"tb1_sensor_type_1"), 128);
  EXPECT_EQ(Number(L"tb1_sensor_type_2"), 128);
  EXPECT_EQ(device.Read(Index(L"rb_block_tag"), 1).data.size(), 32u);
}

TEST_F(TransmitterTest, RefusedServicesAnswerWithFmsErrorClassAndCode) {
  const auto* rb = DeviceTable().Block(L"rb");
  struct Case {
    const char* what;
    std::function<frame::sim::FmsResult()> call;
    FmsError expected;
  };
  const Case cases[] = {
      {"no object at the index", [&] { return device.Read(3, 0); }, frame::sim::fms::ObjectNonExistent()},
      {"index beyond the last block", [&] { return device.Write(60000, 0, Bytes{1}); },
       frame::sim::fms::ObjectNonExistent()},
      {"sub-index beyond the record", [&] { return device.Read(Index(L"rb_mode_blk_target"), 5); },
       frame::sim::fms::InvalidAddress()},
      {"sub-index of a simple variable", [&] { return device.Read(Index(L"rb_write_lock"), 1); },
       frame::sim::fms::InvalidAddress()},
      {"read-only parameter", [&] { return device.Write(Index(L"rb_manufac_id"), 0, Bytes{0, 0, 0, 1}); },
       frame::sim::fms::ObjectAccessDenied()},
      {"read-only member", [&] { return device.Write(Index(L"rb_mode_blk_actual"), 2, Bytes{0x80}); },
       frame::sim::fms::ObjectAccessDenied()},
      {"data longer than the object", [&] { return device.Write(Index(L"rb_write_lock"), 0, Bytes{1, 1}); },
       frame::sim::fms::TypeConflict()},
      {"data shorter than the record", [&] { return device.Write(Index(L"rb_mode_blk_target"), 0, Bytes{0x08}); },
       frame::sim::fms::TypeConflict()},
      {"value not among the accepted ones", [&] { return WriteItem(L"rb_write_lock", L"3"); },
       frame::sim::fms::ObjectConstraintConflict()},
      {"value above the maximum", [&] { return WriteItem(L"tb1_primary_value_damping1", L"33"); },
       frame::sim::fms::ObjectConstraintConflict()},
      {"target mode the block does not permit", [&] { return WriteItem(L"tb1_mode_blk_target", L"0x10"); },
       frame::sim::fms::ObjectConstraintConflict()},
      {"no target mode at all", [&] { return WriteItem(L"tb1_mode_blk_target", L"0"); },
       frame::sim::fms::ObjectConstraintConflict()},
      {"out-of-service parameter while in Auto", [&] { return WriteItem(L"tb1_sensor_type_1", L"129"); },
       frame::sim::fms::ObjectStateConflict()},
  };
  for (const auto& c : cases) {
    const auto result = c.call();
    ASSERT_FALSE(result.ok()) << c.what;
    EXPECT_EQ(*result.error, c.expected) << c.what << ": got " << int(result.error->errorClass) << "/"
                                         << int(result.error->errorCode);
    EXPECT_TRUE(result.data.empty()) << c.what;
  }
  // None of them changed the device.
  EXPECT_EQ(Number(L"rb_st_rev"), 0);
  EXPECT_EQ(Number(L"tb1_st_rev"), 0);
  EXPECT_EQ(Number(L"tb1_sensor_type_1"), 128);
  EXPECT_EQ(Number(L"rb_write_lock"), 1);
  EXPECT_EQ(device.GetCounters().failedServices, static_cast<int>(std::size(cases)));
  (void)rb;
}

TEST_F(TransmitterTest, WriteLockRefusesEveryWriteButTheUnlock) {
  ASSERT_TRUE(WriteItem(L"rb_write_lock", L"2").ok());
  EXPECT_EQ(*WriteItem(L"tb1_primary_value_damping1", L"3").error, frame::sim::fms::ObjectAccessDenied());
  EXPECT_EQ(*WriteItem(L"ai1_mode_blk_target", L"0x80").error, frame::sim::fms::ObjectAccessDenied());
  EXPECT_TRUE(device.Read(Index(L"tb1_primary_value_damping1"), 0).ok());  // reads still work
  ASSERT_TRUE(WriteItem(L"rb_write_lock", L"1").ok());
  EXPECT_TRUE(WriteItem(L"tb1_primary_value_damping1", L"3").ok());
  EXPECT_EQ(Number(L"tb1_primary_value_damping1"), 3);
}

TEST_F(TransmitterTest, StaticWritesIncrementTheBlocksStRev) {
  struct Case {
    const wchar_t* item;
    const wchar_t* value;
    const wchar_t* stRev;
    int increment;
  };
  const Case cases[] = {
      {L"tb1_primary_value_damping1", L"2.5", L"tb1_st_rev", 1},  // static
      {L"tb1_tc_resistance_snsr1_trigger_level", L"5000", L"tb1_st_rev", 1},  // static record member, same value
      {L"tb1_mode_blk_target", L"0x88", L"tb1_st_rev", 0},        // non-volatile
      {L"tb1_minmax_track_reset", L"1", L"tb1_st_rev", 0},        // dynamic
      {L"ai2_alert_key", L"7", L"ai2_st_rev", 1},
      {L"rb_tag_desc", L"BOILER 3", L"rb_st_rev", 1},
  };
  for (const auto& c : cases) {
    const double before = Number(c.stRev);
    ASSERT_TRUE(WriteItem(c.item, c.value).ok()) << N(c.item);
    EXPECT_EQ(Number(c.stRev), before + c.increment) << N(c.item);
  }
  // The update event reports the last static change: its revision and relative index.
  EXPECT_EQ(Number(L"ai2_update_evt_static_revision"), Number(L"ai2_st_rev"));
  EXPECT_EQ(Number(L"ai2_update_evt_relative_index"), 4);
  // A refused write leaves ST_REV alone; other blocks are not touched.
  const double tb1 = Number(L"tb1_st_rev");
  EXPECT_FALSE(WriteItem(L"tb1_primary_value_damping1", L"99").ok());
  EXPECT_EQ(Number(L"tb1_st_rev"), tb1);
  EXPECT_EQ(Number(L"tb2_st_rev"), 0);
}

TEST_F(TransmitterTest, ActualModeFollowsTheTargetAfterTheModeDelay) {
  device.SetModeDelay(30s);
  ASSERT_TRUE(WriteItem(L"tb1_mode_blk_target", L"0x80").ok());
  EXPECT_EQ(Number(L"tb1_mode_blk_target"), 0x80);
  EXPECT_EQ(Number(L"tb1_mode_blk_actual"), 0x08);  // still Auto
  // Out-of-service parameters stay refused until the block is really out of service.
  EXPECT_EQ(*WriteItem(L"tb1_sensor_type_1", L"129").error, frame::sim::fms::ObjectStateConflict());
  platform::Clock::Advance(29s);
  EXPECT_EQ(Number(L"tb1_mode_blk_actual"), 0x08);
  platform::Clock::Advance(2s);
  EXPECT_EQ(Number(L"tb1_mode_blk_actual"), 0x80);
  EXPECT_EQ(device.Read(Index(L"tb1_block_err"), 0).data, (Bytes{0x00, 0x01}));  // out of service
  EXPECT_TRUE(WriteItem(L"tb1_sensor_type_1", L"129").ok());
  EXPECT_EQ(Number(L"tb1_sensor_type_1"), 129);

  // The resource block out of service takes every other block out of service.
  device.SetModeDelay(0s);
  ASSERT_TRUE(WriteItem(L"rb_mode_blk_target", L"0x80").ok());
  EXPECT_EQ(Number(L"rb_mode_blk_actual"), 0x80);
  EXPECT_EQ(Number(L"ai1_mode_blk_actual"), 0x80);
  EXPECT_EQ(Number(L"ai1_mode_blk_target"), 0x08);
  ASSERT_TRUE(WriteItem(L"rb_mode_blk_target", L"0x08").ok());
  EXPECT_EQ(Number(L"ai1_mode_blk_actual"), 0x08);
  EXPECT_EQ(device.Read(Index(L"ai1_block_err"), 0).data, (Bytes{0x00, 0x00}));
}

// A block is in one mode at a time: a target that names several (two mode
// boxes ticked at once) gives the actual mode of the highest bit, Out of
// Service over every other, and the block's error says out of service
// exactly when that is the mode it is in.
TEST_F(TransmitterTest, TheActualModeIsOneModeWhateverTheTargetNames) {
  struct Case {
    const wchar_t* permitted;
    const wchar_t* target;
    int actual;
  };
  const Case cases[] = {
      {L"0x88", L"0x88", 0x80},  // Out of Service and Auto
      {L"0x98", L"0x18", 0x10},  // Manual and Auto
      {L"0x98", L"0x98", 0x80},  // all three
      {L"0x88", L"0x08", 0x08},  // Auto alone
      {L"0x88", L"0x80", 0x80},  // Out of Service alone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(N(c.target));
    ASSERT_TRUE(WriteItem(L"ai1_mode_blk_permitted", L"0x98").ok());  // every mode of the cases
    ASSERT_TRUE(WriteItem(L"ai1_mode_blk_target", c.target).ok());
    ASSERT_TRUE(WriteItem(L"ai1_mode_blk_permitted", c.permitted).ok());
    EXPECT_EQ(Number(L"ai1_mode_blk_target"), std::stoi(N(c.target), nullptr, 16));
    EXPECT_EQ(Number(L"ai1_mode_blk_actual"), c.actual);
    const Bytes outOfService = c.actual == 0x80 ? Bytes{0x00, 0x01} : Bytes{0x00, 0x00};
    EXPECT_EQ(device.Read(Index(L"ai1_block_err"), 0).data, outOfService);
  }
}

TEST_F(TransmitterTest, HeldModesStayAndLateModesFollowAfterTheirReads) {
  const std::string state = device.SaveState();
  ASSERT_TRUE(device.HoldMode(L"tb2"));
  EXPECT_EQ(device.SaveState(), state) << "a fault is no part of the device's state";
  ASSERT_TRUE(WriteItem(L"tb2_mode_blk_target", L"0x80").ok());
  EXPECT_EQ(Number(L"tb2_mode_blk_actual"), 0x08);
  // Not even the resource block takes a held block out of service.
  ASSERT_TRUE(WriteItem(L"rb_mode_blk_target", L"0x80").ok());
  EXPECT_EQ(Number(L"tb1_mode_blk_actual"), 0x80);
  EXPECT_EQ(Number(L"tb2_mode_blk_actual"), 0x08);
  device.ClearModeFaults();
  EXPECT_EQ(Number(L"tb2_mode_blk_actual"), 0x80);
  ASSERT_TRUE(WriteItem(L"rb_mode_blk_target", L"0x08").ok());

  // Late: the block shows the new target on the read after the N it waits for.
  ASSERT_TRUE(device.FollowModeAfterReads(L"tb1", 2));
  ASSERT_TRUE(WriteItem(L"tb1_mode_blk_target", L"0x80").ok());
  const auto& actual = Item(L"tb1_mode_blk_actual");
  std::vector<std::uint8_t> seen;
  for (int read = 0; read < 4; ++read)
    seen.push_back(device.Read(actual.index, static_cast<std::uint32_t>(actual.subIndex)).data.at(0));
  EXPECT_EQ(seen, (std::vector<std::uint8_t>{0x08, 0x08, 0x80, 0x80}));
  // Reads of other objects do not count.
  ASSERT_TRUE(WriteItem(L"tb1_mode_blk_target", L"0x08").ok());
  device.Read(Index(L"tb1_block_err"), 0);
  device.Read(Index(L"tb1_block_err"), 0);
  EXPECT_EQ(device.Read(actual.index, static_cast<std::uint32_t>(actual.subIndex)).data.at(0), 0x80);

  EXPECT_FALSE(device.HoldMode(L"tb9"));
  EXPECT_FALSE(device.FollowModeAfterReads(L"tb9", 1));
  EXPECT_FALSE(device.FollowModeAfterReads(L"tb1", -1));
  const auto prefixes = device.BlockPrefixes();
  ASSERT_GE(prefixes.size(), 4u);
  EXPECT_EQ(std::vector<std::wstring>(prefixes.begin(), prefixes.begin() + 4),
            (std::vector<std::wstring>{L"rb", L"tb1", L"tb2", L"tb3"}));
}

TEST_F(TransmitterTest, EveryServiceIsRecordedByItemWithItsValueAndClockTime) {
  // Nothing is kept until the record is asked for.
  device.Read(Index(L"tb2_block_err"), 0);
  EXPECT_TRUE(device.Services().empty());
  device.RecordServices(true);
  const auto before = platform::Clock::Now();
  ASSERT_TRUE(WriteItem(L"tb2_mode_blk_target", L"0x80").ok());
  const auto& actual = Item(L"tb2_mode_blk_actual");
  device.Read(actual.index, static_cast<std::uint32_t>(actual.subIndex));
  EXPECT_FALSE(WriteItem(L"tb2_mode_blk_actual", L"0x08").ok());  // read-only member
  device.Read(Index(L"tb2_block_err"), 0);

  const auto services = device.Services();
  ASSERT_EQ(services.size(), 4u);
  EXPECT_TRUE(services[0].write);
  EXPECT_EQ(services[0].item, L"tb2_mode_blk_target");
  EXPECT_EQ(services[0].data, (Bytes{0x80}));
  EXPECT_TRUE(services[0].ok);
  EXPECT_GE(services[0].time, before);
  EXPECT_FALSE(services[1].write);
  EXPECT_EQ(services[1].item, L"tb2_mode_blk_actual");
  EXPECT_TRUE(services[2].write);
  EXPECT_FALSE(services[2].ok);
  EXPECT_EQ(services[3].item, L"tb2_block_err");

  EXPECT_EQ(device.ServicesOf(L"tb2_mode_blk_target").size(), 1u);
  EXPECT_EQ(device.ServicesOf(L"tb2_mode_blk_actual").size(), 2u);
  device.Read(actual.index, 0);  // the whole mode record reaches its members too
  EXPECT_EQ(device.ServicesOf(L"tb2_mode_blk_actual").size(), 3u);
  EXPECT_EQ(device.ServicesOf(L"tb2_mode_blk_target").size(), 2u);
  EXPECT_TRUE(device.ServicesOf(L"no_such_item").empty());
  const std::string log = device.ServiceLog();
  EXPECT_NE(log.find("write tb2_mode_blk_target = 128 at "), std::string::npos) << log;
  EXPECT_NE(log.find("read tb2_mode_blk_actual = "), std::string::npos) << log;
  EXPECT_NE(log.find("write tb2_mode_blk_actual failed at "), std::string::npos) << log;
  // Values are written whole: neighbouring 32-bit values stay apart, a float
  // keeps the digits that tell it from its neighbours.
  device.ClearServices();
  ASSERT_TRUE(WriteItem(L"rb_shed_rcas", L"2147483647").ok());
  ASSERT_TRUE(WriteItem(L"rb_shed_rcas", L"2147483648").ok());
  ASSERT_TRUE(WriteItem(L"tb1_primary_value_damping1", L"12.345678").ok());
  const std::string values = device.ServiceLog();
  EXPECT_NE(values.find("write rb_shed_rcas = 2147483647 at "), std::string::npos) << values;
  EXPECT_NE(values.find("write rb_shed_rcas = 2147483648 at "), std::string::npos) << values;
  EXPECT_NE(values.find("write tb1_primary_value_damping1 = 12.345678 at "), std::string::npos) << values;
  device.ClearServices();
  EXPECT_TRUE(device.Services().empty());
  device.RecordServices(false);
  device.Read(Index(L"tb2_block_err"), 0);
  EXPECT_TRUE(device.Services().empty());
}

TEST_F(TransmitterTest, WholeRecordWriteKeepsReadOnlyMembers) {
  ASSERT_TRUE(device.Write(Index(L"ai3_mode_blk_target"), 0, Bytes{0x10, 0x80, 0x98, 0x08}).ok());
  EXPECT_EQ(device.Read(Index(L"ai3_mode_blk_target"), 0).data, (Bytes{0x10, 0x10, 0x98, 0x08}));
}

TEST_F(TransmitterTest, InjectedObjectFaultsAndRestart) {
  const std::uint32_t index = Index(L"rb_manufac_id");
  device.InjectError(index, FmsError{6, 2, L"hardware fault"}, 1);
  auto failed = device.Read(index, 0);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error->errorClass, 6);
  EXPECT_EQ(failed.error->errorCode, 2);
  EXPECT_TRUE(device.Read(index, 0).ok());  // once only

  device.InjectTruncatedData(index, 3);
  EXPECT_EQ(device.Read(index, 0).data, (Bytes{0x00, 0x00, 0x11}));
  EXPECT_EQ(device.Read(index, 0).data.size(), 3u);  // until cleared
  device.ClearObjectFaults();
  EXPECT_EQ(device.Read(index, 0).data.size(), 4u);

  // RESTART with defaults puts static parameters back; RESTART reads back as run.
  ASSERT_TRUE(WriteItem(L"tb1_primary_value_damping2", L"9").ok());
  const double stRev = Number(L"tb1_st_rev");
  ASSERT_TRUE(WriteItem(L"rb_restart", L"3").ok());
  EXPECT_EQ(Number(L"tb1_primary_value_damping2"), 5);
  EXPECT_GT(Number(L"tb1_st_rev"), stRev);
  EXPECT_EQ(Number(L"rb_restart"), 1);

  const auto counters = device.GetCounters();
  EXPECT_EQ(counters.reads, 5);
  EXPECT_EQ(counters.writes, 2);
  EXPECT_EQ(counters.failedServices, 1);
}

TEST_F(TransmitterTest, IdentifiesAndInitiatesForItsOwnNodeOnly) {
  device.SetPdTag(L"TT-202");
  auto id = device.Identify(0);
  ASSERT_TRUE(id);
  EXPECT_EQ(id->pdTag, L"TT-202");
  EXPECT_EQ(id->deviceId, DeviceTable().Identity().deviceId);
  EXPECT_TRUE(device.Identify(device.NodeAddress()));
  EXPECT_FALSE(device.Identify(device.NodeAddress() + 1));
  EXPECT_TRUE(device.Initiate(0));
  EXPECT_FALSE(device.Initiate(device.NodeAddress() + 1));
  EXPECT_EQ(device.GetCounters().identifies, 3);
  EXPECT_EQ(device.GetCounters().initiates, 2);
}

TEST_F(TransmitterTest, SetItemChangesValuesWithoutTheFmsChecks) {
  std::wstring error;
  ASSERT_TRUE(device.SetItem(L"tb1_sensr_detailed_status", L"0x40", &error)) << N(error);
  EXPECT_EQ(Number(L"tb1_sensr_detailed_status"), 0x40);
  EXPECT_EQ(Number(L"tb1_st_rev"), 0);
  ASSERT_TRUE(device.SetItem(L"pid1_mode_blk_actual", L"0x08"));
  EXPECT_EQ(device.Read(Index(L"pid1_block_err"), 0).data, (Bytes{0x00, 0x00}));
  EXPECT_FALSE(device.SetItem(L"tb1_no_such_item", L"1", &error));
  EXPECT_FALSE(device.SetItem(L"tb1_sensor_type_1", L"70000", &error));
  device.Reset();
  EXPECT_EQ(Number(L"tb1_sensr_detailed_status"), 0);
}

// While simulation is enabled (the jumper, BLOCK_ERR bit 3, and the switch set
// to 2), each field-diagnostics category's active word is the simulated
// conditions its map selects, read whole or as the item; otherwise the device's
// own conditions, also again once simulation is switched off.
TEST_F(TransmitterTest, SimulatedConditionsDriveTheActiveWordsOnlyWhileSimulationIsEnabled) {
  struct Category {
    const wchar_t* active;
    const wchar_t* map;
  };
  const Category categories[] = {{L"rb_fd_failed_active", L"rb_fd_failed_map"},
                                 {L"rb_fd_offspec_active", L"rb_fd_offspec_map"},
                                 {L"rb_fd_maint_active", L"rb_fd_maint_map"},
                                 {L"rb_fd_check_active", L"rb_fd_check_map"}};
  constexpr double kOwn = 0x2;  // the device's own condition
  struct Case {
    const char* name;
    const wchar_t* jumper;
    const wchar_t* enable;
    const wchar_t* simulated;
    const wchar_t* map;
    double active;
  };
  const Case cases[] = {
      {"simulated and mapped", L"1", L"2", L"0x400", L"0x400", 0x400},
      {"only the mapped conditions", L"1", L"2", L"0x540", L"0x140", 0x140},
      {"nothing simulated hides the own", L"1", L"2", L"0", L"0x402", 0},
      {"switch off", L"1", L"1", L"0x400", L"0x400", kOwn},
      {"no jumper", L"0", L"2", L"0x400", L"0x400", kOwn},
  };
  for (const Case& c : cases) {
    for (const Category& category : categories) {
      SCOPED_TRACE(std::string(c.name) + " " + N(category.active));
      device.Reset();
      for (const auto& [item, value] : {std::pair{L"rb_block_err_3", c.jumper}, {L"rb_simulate_enable_disable", c.enable},
                                        {L"rb_fd_simulate_value", c.simulated}, {category.map, c.map},
                                        {category.active, L"0x2"}}) {
        std::wstring error;
        ASSERT_TRUE(device.SetItem(item, value, &error)) << N(item) << ": " << N(error);
      }
      const auto read = device.Read(Index(category.active), 0);
      ASSERT_TRUE(read.ok());
      EXPECT_EQ(frame::sim::DecodeNumber(L"Int32", read.data), c.active);
      EXPECT_EQ(Number(category.active), c.active);
      // Switched off by a write, as the method does: the own conditions again.
      ASSERT_TRUE(WriteItem(L"rb_simulate_enable_disable", L"1").ok());
      EXPECT_EQ(Number(category.active), kOwn);
    }
  }
}

}  // namespace

namespace {

// The state a device leaves for the next session, and the refusal of a state
// text that was spoilt by hand.
TEST_F(TransmitterTest, StateCarriesValuesModesAndIdentityIntoANewDevice) {
  ASSERT_TRUE(WriteItem(L"rb_tag_desc", L"CARRIED OVER").ok());
  ASSERT_TRUE(WriteItem(L"rb_mode_blk_target", L"0x80").ok());  // every block follows it out of service
  device.SetPdTag(L"TT-STATE");
  const std::string state = device.SaveState();

  Transmitter next{DeviceTable()};
  std::wstring error;
  ASSERT_TRUE(next.LoadState(state, &error)) << N(error);
  EXPECT_EQ(next.ItemBytes(L"rb_tag_desc"), device.ItemBytes(L"rb_tag_desc"));
  EXPECT_EQ(next.ItemNumber(L"rb_st_rev"), Number(L"rb_st_rev"));
  EXPECT_EQ(next.Identify(0)->pdTag, L"TT-STATE");
  // The modes the blocks reached: back in service with the resource block.
  EXPECT_EQ(next.ItemNumber(L"ai1_mode_blk_actual"), 0x80);
  const auto& target = Item(L"rb_mode_blk_target");
  ASSERT_TRUE(next.Write(target.index, static_cast<std::uint32_t>(target.subIndex), Bytes{0x08}).ok());
  EXPECT_EQ(next.ItemNumber(L"ai1_mode_blk_actual"), 0x08);
}

TEST_F(TransmitterTest, AStateThatDoesNotFitTheDeviceIsRefusedWhole) {
  const std::string good = device.SaveState();
  const std::string lead = "Format=dtmframe-sim 1\n";
  const std::string tag = "Object=" + std::to_string(Index(L"rb_tag_desc")) + ":" + std::string(64, '4') + "\n";
  struct Case {
    std::string text;
    std::string reason;
  };
  const Case cases[] = {
      {"", "no Format line"},
      {"Format=dtmframe-sim 3\n", "line 1: not a simulated transmitter state"},
      {lead + tag + "Object=999999:00\n", "line 3: the device has no object 999999"},
      {lead + "Object=" + std::to_string(Index(L"rb_tag_desc")) + ":4141\n", "has 2 bytes, not 32"},
      {lead + "Object=" + std::to_string(Index(L"rb_tag_desc")) + ":zz\n", "is not hexadecimal"},
      {lead + "Object=-1:00\n", "Object takes INDEX:HEX"},
      {lead + tag + tag, "line 3: object " + std::to_string(Index(L"rb_tag_desc")) + " given twice"},
      {lead + "Mode=xx1:8\n", "no block xx1"},
      {lead + "Mode=rb:256\n", "Mode takes BLOCK:MODE"},
      {lead + "PdTag=" + std::string(600, '4') + "\n", "PdTag is not the hexadecimal form of a short text"},
      {lead + "Colour=blue\n", "line 2: unknown key Colour"},
      {lead + "no equals sign\n", "expected Key=Value"},
      {std::string(Transmitter::kMaxStateSize + 1, '#'), "larger than"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    std::wstring error;
    EXPECT_FALSE(device.LoadState(c.text, &error));
    EXPECT_NE(N(error).find(c.reason), std::string::npos) << N(error);
  }
  // Nothing of a refused state was taken, not even the good line before the bad one.
  EXPECT_EQ(device.SaveState(), good);
}

// A state cut short, at a line end or within a line, is refused whole, and
// so is a text after its end line; a state of the format before, which has no
// end line, still loads.
TEST_F(TransmitterTest, AStateCutShortIsRefusedAndOneWrittenBeforeStillLoads) {
  ASSERT_TRUE(WriteItem(L"rb_tag_desc", L"BEFORE THE CUT").ok());
  const std::string state = device.SaveState();
  const std::size_t end = state.rfind("End=");
  ASSERT_NE(end, std::string::npos);
  // At line ends (after the format, after the identity, before the first
  // object, before the last object, before the end line) and within lines.
  const std::size_t lastObject = state.rfind("\nObject=", end - 2) + 1;
  const std::size_t cuts[] = {state.find('\n', state.find("Format=")) + 1, state.find("Mode="),
                              state.find("Object="), lastObject, end, lastObject + 9, end - 5, end + 2, end + 5};
  Transmitter next{DeviceTable()};
  const std::string untouched = next.SaveState();
  for (const std::size_t cut : cuts) {
    std::wstring error;
    EXPECT_FALSE(next.LoadState(state.substr(0, cut), &error)) << "cut at " << cut;
    EXPECT_NE(N(error).find("cut short"), std::string::npos) << "cut at " << cut << ": " << N(error);
  }
  EXPECT_EQ(next.SaveState(), untouched);
  // A line that is right in itself, after the end line.
  std::string moved = state;
  const std::size_t mode = moved.find("Mode=rb:");
  const std::string modeLine = moved.substr(mode, moved.find('\n', mode) + 1 - mode);
  moved.erase(mode, modeLine.size());
  std::wstring error;
  EXPECT_FALSE(next.LoadState(moved + modeLine, &error));
  EXPECT_NE(N(error).find("after the End line"), std::string::npos) << N(error);
  // Another count than the text holds: lines are missing.
  const std::string miscounted = state.substr(0, end) + "End=1\n";
  EXPECT_FALSE(next.LoadState(miscounted, &error));
  EXPECT_NE(N(error).find("lines are missing"), std::string::npos) << N(error);

  // The format before: no end line, and it loads.
  std::string before = state.substr(0, end);
  before.replace(before.find("dtmframe-sim 2"), 14, "dtmframe-sim 1");
  Transmitter old{DeviceTable()};
  ASSERT_TRUE(old.LoadState(before, &error)) << N(error);
  EXPECT_EQ(old.ItemBytes(L"rb_tag_desc"), device.ItemBytes(L"rb_tag_desc"));
}

// The line of `key` in a saved state ("" when it has none).
std::string StateLine(const std::string& state, const std::string& key) {
  const std::size_t at = state.find("\n" + key + "=");
  if (at == std::string::npos) return {};
  return state.substr(at + 1, state.find('\n', at + 1) - at - 1);
}

std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";  // as SaveState writes
  std::string hex;
  for (unsigned char c : bytes) {
    hex += digits[c >> 4];
    hex += digits[c & 0xF];
  }
  return hex;
}

// The device's identity in a state is bytes, UTF-8 or not: what a state held
// is written back as it stood, and the state written loads again.
TEST_F(TransmitterTest, IdentityBytesOfAStateAreWrittenBackAsTheyStood) {
  const std::string longest(frame::sim::DeviceIdentity::kMaxTextBytes, '\xFF');
  struct Case {
    const char* what;
    std::string deviceId;
    std::string pdTag;
  };
  const Case cases[] = {
      {"plain text", "0011FF0001-TT-SN1", "TT-101"},
      {"UTF-8 text", "Ger\xC3\xA4t \xE2\x82\xAC", "\xF0\x9F\x8C\xA1"},
      {"bytes that are not UTF-8", "\xFF\xFE\x80 id", "tag \xC0\xAF"},
      {"a cut multi-byte sequence", "\xE2\x82", "\xF0\x9F\x8C"},
      {"NUL bytes and blanks", std::string("A\0B  ", 5), std::string(32, '\0')},
      {"empty", "", ""},
      {"the longest identity, none of it UTF-8", longest, longest},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string state = "Format=dtmframe-sim 1\nDeviceId=" + Hex(c.deviceId) + "\nPdTag=" + Hex(c.pdTag) + "\n";
    Transmitter first{DeviceTable()};
    std::wstring error;
    ASSERT_TRUE(first.LoadState(state, &error)) << N(error);
    const std::string saved = first.SaveState();
    EXPECT_EQ(StateLine(saved, "DeviceId"), "DeviceId=" + Hex(c.deviceId));
    EXPECT_EQ(StateLine(saved, "PdTag"), "PdTag=" + Hex(c.pdTag));
    Transmitter next{DeviceTable()};
    ASSERT_TRUE(next.LoadState(saved, &error)) << N(error);
    EXPECT_EQ(next.SaveState(), saved);
  }
  // The bus reads the identity as text: a byte that is not UTF-8 shows as U+FFFD.
  Transmitter shown{DeviceTable()};
  ASSERT_TRUE(shown.LoadState("Format=dtmframe-sim 1\nPdTag=" + Hex("TT\xFF") + "\n"));
  EXPECT_EQ(shown.Identify(0)->pdTag, L"TT\xFFFD");
}

TEST_F(TransmitterTest, AnIdentityLongerThanADeviceKeepsIsRefused) {
  const std::wstring longest(frame::sim::DeviceIdentity::kMaxTextBytes, L'T');
  EXPECT_TRUE(device.SetPdTag(longest));
  EXPECT_FALSE(device.SetPdTag(longest + L"T"));
  EXPECT_FALSE(device.SetDeviceId(std::wstring(frame::sim::DeviceIdentity::kMaxTextBytes / 2, L'\x00E4') + L"x"));
  EXPECT_EQ(device.Identify(0)->pdTag, longest);
  EXPECT_EQ(device.Identify(0)->deviceId, DeviceTable().Identity().deviceId);
  Transmitter next{DeviceTable()};
  std::wstring error;
  EXPECT_TRUE(next.LoadState(device.SaveState(), &error)) << N(error);
  EXPECT_EQ(next.Identify(0)->pdTag, longest);
}

// Whatever state the device reaches through its services, its saved state
// loads into a new device that saves the very same state.
TEST_F(TransmitterTest, SaveLoadSaveIsTheIdentityOnTheStatesADeviceReaches) {
  struct Case {
    const char* what;
    std::function<void(Transmitter&)> act;
  };
  auto write = [this](Transmitter& d, const wchar_t* name, const wchar_t* text) {
    const auto& item = Item(name);
    auto bytes = frame::sim::EncodeText(item.type, item.length, text);
    ASSERT_TRUE(bytes);
    ASSERT_TRUE(d.Write(item.index, static_cast<std::uint32_t>(item.subIndex), *bytes).ok());
  };
  const Case cases[] = {
      {"a new device", [](Transmitter&) {}},
      {"written parameters", [&](Transmitter& d) { write(d, L"rb_tag_desc", L"KEPT"); }},
      {"the resource block out of service", [&](Transmitter& d) { write(d, L"rb_mode_blk_target", L"0x80"); }},
      {"a transducer block out of service", [&](Transmitter& d) { write(d, L"tb1_mode_blk_target", L"0x80"); }},
      {"a mode change still pending",
       [&](Transmitter& d) {
         d.SetModeDelay(std::chrono::hours(1));
         write(d, L"tb1_mode_blk_target", L"0x80");
       }},
      {"defaults restored", [&](Transmitter& d) { write(d, L"rb_restart", L"3"); }},
      {"values set directly", [&](Transmitter& d) { ASSERT_TRUE(d.SetItem(L"pid1_mode_blk_actual", L"0x10")); }},
      {"an identity set as text", [&](Transmitter& d) {
         ASSERT_TRUE(d.SetPdTag(L"T\x00E4G \x20AC"));
         ASSERT_TRUE(d.SetDeviceId(L""));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Transmitter first{DeviceTable()};
    c.act(first);
    const std::string saved = first.SaveState();
    Transmitter next{DeviceTable()};
    std::wstring error;
    ASSERT_TRUE(next.LoadState(saved, &error)) << N(error);
    EXPECT_EQ(next.SaveState(), saved);
  }
}

// ---- Hot backup and sensor drift alert methods ----

TEST_F(TransmitterTest, ABlocksOwnModeDelayOverridesTheDevicesUntilTheFaultsAreCleared) {
  device.SetModeDelay(0s);
  ASSERT_TRUE(device.SetBlockModeDelay(L"ai2", 26s));
  ASSERT_TRUE(WriteItem(L"ai2_mode_blk_target", L"0x80").ok());
  ASSERT_TRUE(WriteItem(L"ai1_mode_blk_target", L"0x80").ok());
  EXPECT_EQ(Number(L"ai1_mode_blk_actual"), 0x80);  // the device's delay: none
  platform::Clock::Advance(25s);
  EXPECT_EQ(Number(L"ai2_mode_blk_actual"), 0x08);
  platform::Clock::Advance(2s);
  EXPECT_EQ(Number(L"ai2_mode_blk_actual"), 0x80);

  EXPECT_FALSE(device.SetBlockModeDelay(L"ai9", 1s));
  EXPECT_FALSE(device.SetBlockModeDelay(L"ai2", -1s));
  device.ClearModeFaults();
  ASSERT_TRUE(WriteItem(L"ai2_mode_blk_target", L"0x08").ok());
  EXPECT_EQ(Number(L"ai2_mode_blk_actual"), 0x08);
}

TEST_F(TransmitterTest, TheDriftAlertThresholdCannotPassTheEndOfTheDifferentialRange) {
  ASSERT_TRUE(device.SetItem(L"tb1_differential_config_range_eu_100_r_1", L"20"));
  EXPECT_TRUE(WriteItem(L"tb1_drift_alert_thresh", L"20").ok());
  EXPECT_EQ(Number(L"tb1_drift_alert_thresh"), 20);
  const auto refused = WriteItem(L"tb1_drift_alert_thresh", L"20.5");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(*refused.error, frame::sim::fms::ObjectConstraintConflict());
  EXPECT_EQ(Number(L"tb1_drift_alert_thresh"), 20);
  // A wider range takes it.
  ASSERT_TRUE(device.SetItem(L"tb1_differential_config_range_eu_100_r_1", L"50"));
  EXPECT_TRUE(WriteItem(L"tb1_drift_alert_thresh", L"20.5").ok());
}

// The rules of a block's modes and of a scale, as a device of this kind
// applies them: Out of Service stays a permitted mode, the permitted modes
// keep the target's; a scale's value at 100% is not below its value at 0%,
// and its decimals are never negative. A refused write changes nothing.
TEST_F(TransmitterTest, ModesAndScalesKeepTheirRules) {
  struct Case {
    const wchar_t* item;
    const wchar_t* value;
    bool taken;
  };
  const Case cases[] = {
      {L"tb1_mode_blk_permitted", L"0x08", false},  // Auto alone: no Out of Service
      {L"tb1_mode_blk_permitted", L"0x80", false},  // Out of Service alone: not the target (Auto)
      {L"tb1_mode_blk_permitted", L"0x98", true},   // Out of Service, Manual and Auto
      {L"tb1_mode_blk_target", L"0x10", true},      // Manual, permitted now
      {L"tb1_differential_config_range_eu_0_r_1", L"900", false},  // above the value at 100% (850)
      {L"tb1_differential_config_range_eu_100_r_1", L"-900", false},  // below the value at 0% (-850)
      {L"tb1_differential_config_range_eu_0_r_1", L"850", true},  // equal ends
      {L"tb1_differential_config_range_decimal_r_1", L"-1", false},
      {L"tb1_differential_config_range_decimal_r_1", L"0", true},
      {L"tb1_differential_config_range_decimal_r_1", L"127", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(N(std::wstring(c.item) + L" = " + c.value));
    const double before = Number(c.item);
    const auto result = WriteItem(c.item, c.value);
    EXPECT_EQ(result.ok(), c.taken);
    if (!c.taken) {
      ASSERT_TRUE(result.error.has_value());
      EXPECT_EQ(*result.error, frame::sim::fms::ObjectConstraintConflict());
      EXPECT_EQ(Number(c.item), before);
    }
  }
}

// A write refused as a value outside the device's limits, or taken.
void ExpectRefusedOrTaken(const frame::sim::FmsResult& result, bool refused) {
  if (refused) {
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(*result.error, frame::sim::fms::ObjectConstraintConflict());
  } else {
    EXPECT_TRUE(result.ok());
  }
}

// A refused item: every write that reaches it - the item, or the whole record
// it belongs to - is answered with an object constraint conflict and changes
// nothing; its record's other members, reads and other items are untouched;
// the checks of mode and write lock come first.
TEST_F(TransmitterTest, RefusedValuesAreAnsweredWithAConstraintConflict) {
  EXPECT_FALSE(device.RefuseValuesOf(L"tb1_no_such_item"));
  ASSERT_TRUE(device.RefuseValuesOf(L"tb1_sensor_config_1_a0_coeff"));
  ASSERT_TRUE(device.RefuseValuesOf(L"tb1_primary_value_damping2"));
  const double coefficient = Number(L"tb1_sensor_config_1_a0_coeff");
  // The block's mode is checked first: the coefficients take writes out of service only.
  const auto inAuto = WriteItem(L"tb1_sensor_config_1_a0_coeff", L"-5.8e-7");
  ASSERT_FALSE(inAuto.ok());
  EXPECT_EQ(*inAuto.error, frame::sim::fms::ObjectStateConflict());
  ASSERT_TRUE(WriteItem(L"tb1_mode_blk_target", L"128").ok());
  struct Case {
    const char* what;
    std::function<frame::sim::FmsResult()> write;
    bool refused;
  };
  const frame::sim::ItemSpec& a0 = Item(L"tb1_sensor_config_1_a0_coeff");
  const Case cases[] = {
      {"the refused member", [&] { return WriteItem(L"tb1_sensor_config_1_a0_coeff", L"-5.8e-7"); }, true},
      {"a simple parameter", [&] { return WriteItem(L"tb1_primary_value_damping2", L"3"); }, true},
      {"the whole record", [&] { return device.Write(a0.index, 0, device.Read(a0.index, 0).data); }, true},
      {"another member of the record", [&] { return WriteItem(L"tb1_sensor_config_1_b0_coeff", L"-5.8e-7"); }, false},
      {"another parameter", [&] { return WriteItem(L"tb1_primary_value_damping1", L"3"); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectRefusedOrTaken(c.write(), c.refused);
  }
  EXPECT_EQ(Number(L"tb1_sensor_config_1_a0_coeff"), coefficient);
  EXPECT_EQ(Number(L"tb1_primary_value_damping2"), 5);
  EXPECT_TRUE(device.Read(a0.index, static_cast<std::uint32_t>(a0.subIndex)).ok());

  ASSERT_TRUE(WriteItem(L"rb_write_lock", L"2").ok());
  const auto locked = WriteItem(L"tb1_primary_value_damping2", L"3");
  ASSERT_FALSE(locked.ok());
  EXPECT_EQ(*locked.error, frame::sim::fms::ObjectAccessDenied());
  ASSERT_TRUE(WriteItem(L"rb_write_lock", L"1").ok());

  device.ClearValueRefusals();
  EXPECT_TRUE(WriteItem(L"tb1_primary_value_damping2", L"3").ok());
  EXPECT_EQ(Number(L"tb1_primary_value_damping2"), 3);
}

// A refused value: only a write that gives the item that value is refused,
// whether it writes the item or its whole record; the item takes any other
// value, and the record's other members take theirs.
TEST_F(TransmitterTest, ARefusedValueIsRefusedAndTheItemsOtherValuesTaken) {
  std::wstring why;
  EXPECT_FALSE(device.RefuseValuesOf(L"tb1_no_such_item", L"16", &why));
  EXPECT_FALSE(device.RefuseValuesOf(L"tb1_mode_blk_target", L"not a number", &why));
  EXPECT_FALSE(why.empty());
  ASSERT_TRUE(device.RefuseValuesOf(L"tb1_mode_blk_target", L"16"));
  const frame::sim::ItemSpec& target = Item(L"tb1_mode_blk_target");
  auto recordWithTarget = [&](std::uint8_t mode) {
    frame::sim::Bytes record = device.Read(target.index, 0).data;
    record[target.position] = mode;
    return device.Write(target.index, 0, record);
  };
  struct Case {
    const char* what;
    std::function<frame::sim::FmsResult()> write;
    bool refused;
    double target;  // the block's target mode afterwards
  };
  // In order: the block permits Manual (16) first, so that nothing but the
  // refusal bars that target.
  const Case cases[] = {
      {"another member of the record", [&] { return WriteItem(L"tb1_mode_blk_permitted", L"152"); }, false, 8},
      {"the refused value", [&] { return WriteItem(L"tb1_mode_blk_target", L"16"); }, true, 8},
      {"another value", [&] { return WriteItem(L"tb1_mode_blk_target", L"128"); }, false, 128},
      {"the whole record with the refused value", [&] { return recordWithTarget(16); }, true, 128},
      {"the whole record with another value", [&] { return recordWithTarget(8); }, false, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectRefusedOrTaken(c.write(), c.refused);
    EXPECT_EQ(Number(L"tb1_mode_blk_target"), c.target);
  }
  device.ClearValueRefusals();
  EXPECT_TRUE(WriteItem(L"tb1_mode_blk_target", L"16").ok());
  EXPECT_EQ(Number(L"tb1_mode_blk_target"), 16);
}

}  // namespace

namespace sim_trim_test {

// Sensor trim: a calibration point is taken out of service under user trim
// only; the factory trim puts both points of that sensor back.
TEST_F(TransmitterTest, ACalibrationPointIsTakenOnlyUnderUserTrimAndTheFactoryTrimRestoresIt) {
  ASSERT_TRUE(WriteItem(L"tb1_mode_blk_target", L"0x80").ok());
  ASSERT_EQ(Number(L"tb1_mode_blk_actual"), 0x80);
  // Factory trim (the initial method): the device refuses the point.
  auto refused = WriteItem(L"tb1_cal_point_lo_1", L"2.5");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(*refused.error, frame::sim::fms::ObjectStateConflict());
  EXPECT_EQ(Number(L"tb1_cal_point_lo_1"), 0);

  ASSERT_TRUE(WriteItem(L"tb1_sensor_cal_method_1", L"104").ok());
  EXPECT_TRUE(WriteItem(L"tb1_cal_point_lo_1", L"2.5").ok());
  EXPECT_TRUE(WriteItem(L"tb1_cal_point_hi_1", L"98").ok());
  EXPECT_EQ(Number(L"tb1_cal_point_lo_1"), 2.5);
  // Sensor 2 is still on the factory trim; a write of the point as it stands
  // changes nothing and is taken (a download of the device's own data set).
  EXPECT_FALSE(WriteItem(L"tb1_cal_point_hi_2", L"98").ok());
  EXPECT_TRUE(WriteItem(L"tb1_cal_point_hi_2", L"100").ok());
  EXPECT_EQ(Number(L"tb1_cal_point_hi_2"), 100);

  ASSERT_TRUE(WriteItem(L"tb1_sensor_cal_method_1", L"103").ok());
  EXPECT_EQ(Number(L"tb1_cal_point_lo_1"), 0);
  EXPECT_EQ(Number(L"tb1_cal_point_hi_1"), 100);

  // The active calibrator: 1 off, 2 on.
  EXPECT_EQ(Number(L"tb1_calibrator_mode"), 1);
  EXPECT_TRUE(WriteItem(L"tb1_calibrator_mode", L"2").ok());
  EXPECT_FALSE(WriteItem(L"tb1_calibrator_mode", L"0").ok());
  EXPECT_EQ(Number(L"tb1_calibrator_mode"), 2);

  // The detailed status can be set to show a trim completed with errors.
  ASSERT_TRUE(device.SetItem(L"tb1_sensr_detailed_status", L"32"));
  EXPECT_EQ(Number(L"tb1_sensr_detailed_status"), 32);
}

}  // namespace sim_trim_test
