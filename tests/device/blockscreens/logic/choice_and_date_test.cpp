// The logic of the block parameter and dependent-choice screens without a
// window: the resource block's date-and-time check, the watches that rebuild
// a choice list when the value it depends on changes (with the tables the
// screens run), and the sensor-type watch of the transducer block's pages.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "device/screens/ChoiceWatches.h"
#include "device/screens/RBStandard.h"

namespace {

using dtmvarn::ChoiceWatch;
using dtmvarn::ChoiceWatches;
using dtmvarn::RBStandard;
using dtmvarn::SensorTypeWatch;
using DtmLib::ItemValueResult;
using DtmLib::ItemValueResultCollection;

TEST(RBStandardDateTime, AcceptsOnlyMonthDayYearHourMinuteSecond) {
  struct Case {
    const wchar_t* text;
    bool valid;
  };
  const Case cases[] = {
      {L"12/31/2023 23:59:59", true},   // a four-digit year counts by its last two digits
      {L"12/31/23 23:59:59", true},
      {L"1/2/3 0:0:0", true},           // single digits, each field from its own place
      {L"1/1/09 10::00", false},        // a minute without digits cannot be read
      {L"1/1/09 10:00:", false},        // nor a second
      {L"/1/09 10:00:00", false},       // nor a month
      {L"12/31/09 23:59:591", false},   // a second of three digits, never cut to its first two
      {L"01/01/00 00:00:00", true},
      {L"13/01/23 10:00:00", false},    // month
      {L"0/01/23 10:00:00", false},
      {L"12/32/23 10:00:00", false},    // day
      {L"12/00/23 10:00:00", false},
      {L"12/31/23 24:00:00", false},    // hour
      {L"12/31/23 10:60:00", false},    // minute
      {L"12/31/23 10:00:60", false},    // second
      {L"12/31/23", false},             // no time
      {L"12-31-23 10:00:00", false},    // no slashes
      {L"1/2/123 10:00:00", false},     // a three-digit year above 99
      {L"1/2/099 10:00:00", true},      // a three-digit year up to 99
      {L"12/31/12345 10:00:00", false}, // a year of five digits
      {L"12/31/23  10:00:00", false},   // two blanks
      {L"12/31/23 10:00:00:00", false}, // three colons
      {L"", false},
      // Fields are taken in full: a month that a 32-bit conversion would wrap to 1 stays out of range.
      {L"4294967297/1/23 10:00:00", false},
      {L"99999999999999999999/1/23 10:00:00", false},
      {L"1 /2/3:4:5", false},           // the blank before the year
      // Fields are read as the converter that writes them reads them (a sign counts): a negative
      // field is refused, not written as its low byte (-1 as 255).
      {L"01/01/09 -1:-5:-7", false},
      {L"-1/01/09 10:00:00", false},
      {L"01/-5/09 10:00:00", false},
      {L"12/31/23 10:00:-1", false},
      {L"12/31/-9 10:00:00", false},
      {L"+1/+2/23 +3:+4:+5", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RBStandard::IsValidDateTime(c.text), c.valid) << std::wstring(c.text).c_str();
  }
}

// A read response: items with integer values, or with a value of another kind.
ItemValueResultCollection Response(std::vector<std::pair<const wchar_t*, com::Variant>> values) {
  ItemValueResultCollection results;
  for (auto& [name, value] : values) results.Add(ItemValueResult(name, value.raw(), 0));
  return results;
}
com::Variant I(LONG value) { return com::Variant::I4(value); }

struct Recorder {
  std::vector<std::pair<int, std::wstring>> rebuilt;
  dtmvarn::RebuildChoices Callback() {
    return [this](int id, const wchar_t* item) { rebuilt.emplace_back(id, item); };
  }
};

TEST(ChoiceWatches, EachScreenRebuildsItsListOnceWhenItsSelectorsFirstDifferFromZero) {
  struct Case {
    const char* screen;
    std::span<const ChoiceWatch> watches;
    std::vector<std::pair<int, std::wstring>> rebuilt;
  };
  const Case cases[] = {
      {"ConfigureMonitor1/SPMChannel1", dtmvarn::kMonitor1Watches, {{8146, L"tb3_spm1_param_index"}}},
      {"ConfigureMonitor2/SPMChannel2", dtmvarn::kMonitor2Watches, {{7124, L"tb3_spm2_param_index"}}},
      {"ConfigureMonitor3/SPMChannel3", dtmvarn::kMonitor3Watches, {{7030, L"tb3_spm3_param_index"}}},
      {"ConfigureMonitor4/SPMChannel4", dtmvarn::kMonitor4Watches, {{7033, L"tb3_spm4_param_index"}}},
      {"Display/LCDCustom",
       dtmvarn::kDisplayWatches,
       {{7060, L"tb2_param_index_1"}, {7066, L"tb2_param_index_2"}, {7074, L"tb2_param_index_3"},
        {7082, L"tb2_param_index_4"}}},
      {"Sensor1/Sensor1Page", dtmvarn::kSensor1Watches, {{8145, L"tb1_sensor_connection_1"}}},
      {"Sensor2/Sensor2Page", dtmvarn::kSensor2Watches, {{8145, L"tb1_sensor_connection_2"}}},
      {"Sensor1Info", dtmvarn::kSensor1InfoWatches, {{8145, L"tb1_sensor_connection_1"}}},
      {"Sensor2Info", dtmvarn::kSensor2InfoWatches, {{8145, L"tb1_sensor_connection_2"}}},
      {"InvalidConfig",
       dtmvarn::kInvalidConfigWatches,
       {{8145, L"tb1_sensor_connection_1"}, {8146, L"tb1_sensor_connection_2"}}},
  };
  // Every selector of every table with a value that is not 0.
  const ItemValueResultCollection response =
      Response({{L"tb3_spm1_block_type", I(1400)}, {L"tb3_spm2_block_type", I(1400)},
                {L"tb3_spm3_block_type", I(1400)}, {L"tb3_spm4_block_type", I(1400)}, {L"tb2_blk_type_1", I(1)},
                {L"tb2_blk_type_2", I(2)}, {L"tb2_blk_type_3", I(3)}, {L"tb2_blk_type_4", I(4)},
                {L"tb1_sensor_type_1", I(3)}, {L"tb1_sensor_type_2", I(4)}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen);
    ChoiceWatches watches(c.watches);
    Recorder recorder;
    watches.Apply(response, recorder.Callback());
    EXPECT_EQ(recorder.rebuilt, c.rebuilt);
    watches.Apply(response, recorder.Callback());  // nothing changed since
    EXPECT_EQ(recorder.rebuilt, c.rebuilt) << "an unchanged selector rebuilt the list again";
  }
}

TEST(ChoiceWatches, OnlyAChangedSelectorRebuildsAndOnlyItsOwnList) {
  struct Step {
    std::vector<std::pair<const wchar_t*, com::Variant>> response;
    std::vector<std::pair<int, std::wstring>> rebuilt;  // by this response
  };
  struct Case {
    const char* name;
    std::span<const ChoiceWatch> watches;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"sensor 1 screen: the second sensor's type alone",
       dtmvarn::kSensor1Watches,
       {{{{L"tb1_sensor_type_1", I(3)}, {L"tb1_sensor_type_2", I(4)}}, {{8145, L"tb1_sensor_connection_1"}}},
        {{{L"tb1_sensor_type_1", I(3)}, {L"tb1_sensor_type_2", I(65534)}}, {{8145, L"tb1_sensor_connection_1"}}}}},
      {"sensor 1 information screen: the second sensor's type alone",
       dtmvarn::kSensor1InfoWatches,
       {{{{L"tb1_sensor_type_1", I(3)}, {L"tb1_sensor_type_2", I(4)}}, {{8145, L"tb1_sensor_connection_1"}}},
        {{{L"tb1_sensor_type_1", I(3)}, {L"tb1_sensor_type_2", I(65534)}}, {}}}},
      {"display: the third line's block type",
       dtmvarn::kDisplayWatches,
       {{{{L"tb2_blk_type_1", I(0)}, {L"tb2_blk_type_2", I(0)}, {L"tb2_blk_type_3", I(0)}, {L"tb2_blk_type_4", I(0)}},
         {}},
        {{{L"tb2_blk_type_1", I(0)}, {L"tb2_blk_type_2", I(0)}, {L"tb2_blk_type_3", I(2)}, {L"tb2_blk_type_4", I(0)}},
         {{7074, L"tb2_param_index_3"}}}}},
      {"a response without the selector changes neither list nor last seen value",
       dtmvarn::kMonitor1Watches,
       {{{{L"tb3_spm1_param_index", I(5)}}, {}},
        {{{L"tb3_spm1_block_type", I(1400)}}, {{8146, L"tb3_spm1_param_index"}}}}},
      {"the second selector missing skips the watch",
       dtmvarn::kSensor2Watches,
       {{{{L"tb1_sensor_type_1", I(3)}}, {}},
        {{{L"tb1_sensor_type_1", I(3)}, {L"tb1_sensor_type_2", I(0)}}, {{8145, L"tb1_sensor_connection_2"}}}}},
      {"a selector without a value or of no integer skips the watch",
       dtmvarn::kInvalidConfigWatches,
       {{{{L"tb1_sensor_type_1", com::Variant()}, {L"tb1_sensor_type_2", com::Variant::Str(L"RTD")}}, {}},
        {{{L"tb1_sensor_type_1", I(3)}, {L"tb1_sensor_type_2", I(0)}}, {{8145, L"tb1_sensor_connection_1"}}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChoiceWatches watches(c.watches);
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      Recorder recorder;
      watches.Apply(Response(c.steps[i].response), recorder.Callback());
      EXPECT_EQ(recorder.rebuilt, c.steps[i].rebuilt) << "response " << i;
    }
  }
}

TEST(ChoiceWatches, ASkippedWatchKeepsItsLastSeenValues) {
  ChoiceWatches watches(dtmvarn::kSensor1Watches);
  Recorder recorder;
  watches.Apply(Response({{L"tb1_sensor_type_1", I(3)}, {L"tb1_sensor_type_2", I(4)}}), recorder.Callback());
  watches.Apply(Response({{L"tb1_sensor_type_1", I(7)}, {L"tb1_sensor_type_2", com::Variant()}}),
                recorder.Callback());
  EXPECT_EQ(watches.LastSeen(0, 0), 3);
  EXPECT_EQ(watches.LastSeen(0, 1), 4);
  EXPECT_EQ(recorder.rebuilt.size(), 1u);
}

TEST(SensorTypeWatch, TheFirstResponseIsKeptAndOnlyALaterChangeWithTheFirstTypeRebuilds) {
  struct Step {
    std::vector<std::pair<const wchar_t*, com::Variant>> response;
    bool rebuilds;
  };
  const std::vector<Step> steps = {
      {{{L"tb1_sensor_type_1", I(3)}, {L"tb1_sensor_type_2", I(4)}}, false},  // kept, never rebuilt
      {{{L"tb1_sensor_type_1", I(3)}, {L"tb1_sensor_type_2", I(4)}}, false},
      {{{L"tb1_sensor_type_2", I(9)}}, false},  // without the first type: nothing
      {{{L"tb1_sensor_type_1", I(3)}, {L"tb1_sensor_type_2", I(9)}}, true},
      {{{L"tb1_sensor_type_1", I(3)}}, true},    // a missing second type counts as 0
      {{{L"tb1_sensor_type_1", com::Variant()}}, false},  // no value: skipped
      {{{L"tb1_sensor_type_1", I(5)}}, true},
  };
  SensorTypeWatch watch(L"tb1_sensor_connection_1", 4199);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    Recorder recorder;
    watch.Apply(Response(steps[i].response), recorder.Callback());
    const std::vector<std::pair<int, std::wstring>> expected =
        steps[i].rebuilds ? std::vector<std::pair<int, std::wstring>>{{4199, L"tb1_sensor_connection_1"}}
                          : std::vector<std::pair<int, std::wstring>>{};
    EXPECT_EQ(recorder.rebuilt, expected) << "response " << i;
  }
}

TEST(SensorTypeWatch, AFirstResponseWithoutAValueLeavesTheTypesUnknown) {
  SensorTypeWatch watch(L"tb1_sensor_connection_2", 4204);
  Recorder recorder;
  watch.Apply(Response({{L"tb1_sensor_type_1", com::Variant()}}), recorder.Callback());
  EXPECT_FALSE(watch.Known());
  watch.Apply(Response({{L"tb1_sensor_type_1", I(3)}}), recorder.Callback());
  EXPECT_TRUE(watch.Known());
  EXPECT_TRUE(recorder.rebuilt.empty());
}

}  // namespace
