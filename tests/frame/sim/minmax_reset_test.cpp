// The simulated transmitter's min/max tracking reset: each code written to
// tb1_minmax_track_reset makes the tracked minimum and maximum it names start
// again from the value they track, and leaves the others as they were.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/sim/Transmitter.h"
#include "tests/frame/sim/SimFixture.h"

namespace minmax_reset_sim_test {

// The item names of one minimum, its maximum and the live value both follow.
struct Tracked {
  const wchar_t* min;
  const wchar_t* max;
  const wchar_t* value;
};
const Tracked kSensor1{L"tb1_float_min_1", L"tb1_float_max_1", L"tb1_primary_value_1_value"};
const Tracked kSensor2{L"tb1_float_min_2", L"tb1_float_max_2", L"tb1_primary_value_2_value"};
const Tracked kDifferential{L"tb1_float_min_diff", L"tb1_float_max_diff", L"tb1_differential_temperature_value"};
const Tracked kTerminal{L"tb1_float_min_sv", L"tb1_float_max_sv", L"tb1_secondary_value"};
const std::vector<Tracked> kAll = {kSensor1, kSensor2, kDifferential, kTerminal};

class MinMaxResetTest : public ::testing::Test {
 protected:
  // An item without a number reads as -12345, which makes a missing minimum or maximum differ from
  // a value that is present.
  double Number(const wchar_t* item) { return device.ItemNumber(item).value_or(-12345); }
  // The comparison is exact: after a reset both extremes must hold the tracked value itself, not
  // one close to it.
  bool Cleared(const Tracked& t) { return Number(t.min) == Number(t.value) && Number(t.max) == Number(t.value); }
  // Sends the code as encoded bytes to the item's index and subindex, so the caller gets the
  // device's own answer. The checks are EXPECT because GoogleTest's ASSERT macros need a function
  // that returns void.
  frame::sim::FmsResult WriteCode(const wchar_t* code) {
    const frame::sim::ItemSpec* item = DeviceTable().Item(L"tb1_minmax_track_reset");
    EXPECT_NE(item, nullptr);
    auto bytes = frame::sim::EncodeText(item->type, item->length, code);
    EXPECT_TRUE(bytes.has_value());
    return device.Write(item->index, static_cast<std::uint32_t>(item->subIndex), *bytes);
  }

  frame::sim::Transmitter device{DeviceTable()};
};

TEST_F(MinMaxResetTest, EachCodeClearsWhatItNamesAndNothingElse) {
  struct Row {
    const wchar_t* code;
    std::vector<Tracked> cleared;
  };
  const Row rows[] = {
      {L"0", {kSensor1}},
      {L"1", {kSensor2}},
      {L"2", {kDifferential}},
      {L"3", {kTerminal}},
      {L"6", kAll},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::wstring(row.code));
    // Without the reset, the extremes cleared by the previous row would still equal their values
    // and the ASSERT_FALSE below would stop the test.
    device.Reset();
    // The initial values are a history: nothing has been cleared yet.
    for (const Tracked& t : kAll) ASSERT_FALSE(Cleared(t));
    ASSERT_TRUE(WriteCode(row.code).ok());
    for (const Tracked& t : kAll) {
      bool named = false;
      // This compares pointers, not text. It works because the copies of a Tracked in the rows and
      // in kAll keep the pointer to the same literal.
      for (const Tracked& c : row.cleared) named = named || c.min == t.min;
      EXPECT_EQ(Cleared(t), named) << std::wstring(t.min);
    }
  }
}

TEST_F(MinMaxResetTest, ACodeTheDeviceDoesNotKnowIsRefusedAndChangesNothing) {
  // The minimum is read before the write, so the last check compares with the device's own earlier
  // value.
  const double min1 = Number(kSensor1.min);
  const frame::sim::FmsResult refused = WriteCode(L"4");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(*refused.error, frame::sim::fms::ObjectConstraintConflict());
  EXPECT_EQ(Number(kSensor1.min), min1);
}

}  // namespace minmax_reset_sim_test
