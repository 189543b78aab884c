// The simulated transmitter's thermocouple baseline calculation: switching a
// sensor's diagnostic from 1 to 2 sets bit 0x08 of its status for the
// calculation time, after which the baseline takes the loop resistance of
// that moment; other writes start nothing; switching off stops it; a held
// calculation never ends.
// Bit 0x01 of the status (Enabled) shows whether the diagnostic is on.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "frame/sim/Transmitter.h"
#include "platform/win/clock.h"
#include "tests/frame/sim/SimFixture.h"

namespace tc_baseline_sim_test {
namespace {

using frame::sim::Transmitter;
using namespace std::chrono_literals;

std::wstring Item(int sensor, const wchar_t* member) {
  return L"tb1_tc_resistance_snsr" + std::to_wstring(sensor) + L"_" + member;
}

class TcBaselineSimTest : public ::testing::Test {
 protected:
  // Writes the sensor's on/off member through FMS, as the DTM does.
  bool WriteActive(int sensor, const wchar_t* value) {
    const auto* spec = DeviceTable().Item(Item(sensor, L"active"));
    if (spec == nullptr) return false;
    auto bytes = frame::sim::EncodeText(spec->type, spec->length, value);
    return bytes && device.Write(spec->index, static_cast<std::uint32_t>(spec->subIndex), *bytes).ok();
  }
  int Status(int sensor) { return static_cast<int>(device.ItemNumber(Item(sensor, L"tc_status")).value_or(-1)); }
  double Baseline(int sensor) { return device.ItemNumber(Item(sensor, L"baseline_value")).value_or(-1); }
  void SetResistance(int sensor, const wchar_t* ohms) {
    ASSERT_TRUE(device.SetItem(Item(sensor, L"tc_resistance"), ohms));
  }

  Transmitter device{DeviceTable()};
};

TEST_F(TcBaselineSimTest, OffThenOnCalculatesTheBaselineFromTheResistanceAtItsEnd) {
  for (int sensor : {1, 2}) {
    SCOPED_TRACE(sensor);
    ASSERT_TRUE(device.SetItem(Item(sensor, L"tc_status"), L"32"));  // the option bit stays as it is
    SetResistance(sensor, L"12.5");
    ASSERT_TRUE(WriteActive(sensor, L"1"));
    EXPECT_EQ(Status(sensor), 32) << "switching off starts nothing";
    ASSERT_TRUE(WriteActive(sensor, L"2"));
    EXPECT_EQ(Status(sensor), 32 | 0x08 | 0x01) << "calculating, and enabled";
    EXPECT_TRUE(device.BaselineCalculating(sensor));
    EXPECT_FALSE(device.BaselineCalculating(3 - sensor)) << "the other sensor is not touched";
    SetResistance(sensor, L"14.75");
    platform::Clock::Advance(19s);
    EXPECT_EQ(Status(sensor), 32 | 0x08 | 0x01);
    EXPECT_DOUBLE_EQ(Baseline(sensor), 0.25);
    platform::Clock::Advance(2s);
    EXPECT_EQ(Status(sensor), 32 | 0x01);
    EXPECT_DOUBLE_EQ(Baseline(sensor), 14.75);
    ASSERT_TRUE(WriteActive(sensor, L"1"));
    EXPECT_EQ(Status(sensor), 32) << "switched off: no longer enabled";
    EXPECT_FALSE(device.BaselineCalculating(sensor));
  }
}

TEST_F(TcBaselineSimTest, OnlyAChangeFromOneToTwoStartsACalculation) {
  struct Case {
    const wchar_t* before;
    const wchar_t* written;
    bool starts;
    bool taken = true;  // 0 is no code of the on/off list (1 Off, 2 On)
  };
  const Case cases[] = {{L"1", L"2", true}, {L"2", L"2", false}, {L"0", L"2", false}, {L"2", L"1", false},
                        {L"1", L"0", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.before, c.before + 1) + "->" + std::string(c.written, c.written + 1));
    device.Reset();
    ASSERT_TRUE(device.SetItem(Item(1, L"active"), c.before));
    EXPECT_EQ(WriteActive(1, c.written), c.taken);
    EXPECT_EQ((Status(1) & 0x08) != 0, c.starts);
    // Enabled shows the diagnostic on, whatever it was before.
    EXPECT_EQ((Status(1) & 0x01) != 0, c.taken && c.written[0] == L'2');
  }
}

// A diagnostic switched on and off again (a change put back) leaves the
// sensor's record as it was before: no calculation runs on, none ends later
// with a new baseline, and a later switch-on runs its full time.
TEST_F(TcBaselineSimTest, SwitchedOffDuringItsCalculationTheSensorIsAsBeforeTheSwitchOn) {
  for (int sensor : {1, 2}) {
    SCOPED_TRACE(sensor);
    device.Reset();
    ASSERT_TRUE(device.SetItem(Item(sensor, L"tc_status"), L"32"));
    SetResistance(sensor, L"12.5");
    ASSERT_TRUE(WriteActive(sensor, L"2"));
    platform::Clock::Advance(5s);
    ASSERT_EQ(Status(sensor) & 0x08, 0x08);
    ASSERT_TRUE(WriteActive(sensor, L"1"));
    EXPECT_EQ(Status(sensor), 32);
    EXPECT_FALSE(device.BaselineCalculating(sensor));
    platform::Clock::Advance(30s);
    EXPECT_EQ(Status(sensor), 32);
    EXPECT_DOUBLE_EQ(Baseline(sensor), 0.25);
    ASSERT_TRUE(WriteActive(sensor, L"2"));
    platform::Clock::Advance(19s);
    EXPECT_EQ(Status(sensor), 32 | 0x08 | 0x01) << "started anew: its full time";
    platform::Clock::Advance(2s);
    EXPECT_EQ(Status(sensor), 32 | 0x01);
    EXPECT_DOUBLE_EQ(Baseline(sensor), 12.5);
  }
}

TEST_F(TcBaselineSimTest, AHeldCalculationNeverEndsAndASetTimeIsKept) {
  EXPECT_FALSE(device.HoldBaselineCalculation(0));
  EXPECT_FALSE(device.HoldBaselineCalculation(3));
  const std::string state = device.SaveState();
  ASSERT_TRUE(device.HoldBaselineCalculation(2));
  EXPECT_EQ(device.SaveState(), state) << "a hold is no part of the device's state";
  ASSERT_TRUE(WriteActive(2, L"1"));
  ASSERT_TRUE(WriteActive(2, L"2"));
  platform::Clock::Advance(3600s);
  EXPECT_EQ(Status(2) & 0x08, 0x08);
  EXPECT_DOUBLE_EQ(Baseline(2), 0.25);
  device.ClearBaselineHolds();
  EXPECT_EQ(Status(2) & 0x08, 0);
  EXPECT_DOUBLE_EQ(Baseline(2), 0.25) << "the resistance the device had";

  device.SetBaselineCalculationTime(5s);
  SetResistance(1, L"20");
  ASSERT_TRUE(WriteActive(1, L"1"));
  ASSERT_TRUE(WriteActive(1, L"2"));
  platform::Clock::Advance(4s);
  EXPECT_EQ(Status(1) & 0x08, 0x08);
  platform::Clock::Advance(2s);
  EXPECT_EQ(Status(1) & 0x08, 0);
  EXPECT_DOUBLE_EQ(Baseline(1), 20.0);
}

}  // namespace
}  // namespace tc_baseline_sim_test
