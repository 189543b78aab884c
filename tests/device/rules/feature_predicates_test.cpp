// The feature predicates over states of the item cache.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "device/rules/FeaturePredicates.h"
#include "platform/log.h"
#include "tests/device/rules/RuleFixtures.h"

namespace device_rules_test {
namespace {

using dtmvarn::FeaturePredicate;

constexpr const wchar_t* kT1 = L"tb1_sensor_type_1";
constexpr const wchar_t* kT2 = L"tb1_sensor_type_2";
constexpr const wchar_t* kC1 = L"tb1_sensor_connection_1";
constexpr const wchar_t* kC2 = L"tb1_sensor_connection_2";
constexpr const wchar_t* kOptions = L"rb_dev_options";
// Held as a positive LONG, 65534, so it compares equal only to a value that was widened without a
// sign.
constexpr LONG kNotUsed = 0xFFFE;

// Searches the export table by name, so a test reaches a predicate the way a configuration names
// it. An unknown name is reported as a failure and gives null, which the caller must check before
// calling.
FeaturePredicate Predicate(const std::wstring& name) {
  for (const auto& entry : dtmvarn::FeaturePredicateExports()) {
    if (name == entry.name) return entry.function;
  }
  ADD_FAILURE() << "no export " << platform::Narrow(name);
  return nullptr;
}

// Runs one predicate with a null second argument. The value -99 is neither 0 nor 1, so a missing
// export also fails the comparison with an expected answer.
int Call(const std::wstring& name, FakeCache& cache) {
  FeaturePredicate predicate = Predicate(name);
  return predicate ? predicate(&cache, nullptr) : -99;
}

// A cache state: values by name; a name not listed is not in the cache.
using State = std::vector<std::pair<std::wstring, LONG>>;

// One row of the rule table: the whole cache content and the answer for it. An item left out of
// the state is a different input from an item with the value 0.
struct Case {
  const wchar_t* predicate;
  State state;
  int expected;
};

// Clears first, so an item of the previous state cannot answer for one that this state leaves out.
// The read record must start anew here too, since a later test compares it after a second load.
void Load(FakeCache& cache, const State& state) {
  cache.Clear();
  for (const auto& [name, value] : state) cache.SetInt(name, value);
}

TEST(FeaturePredicates, SingleAndTwoItemRules) {
  // Rows pair a value that satisfies a rule with neighbours that do not. For rb_dev_options they
  // use complements: 1 sets the bit for IsMinMaxTracking, while 6 sets the other two. With both
  // low bits set, as in 3 and 7, IsDiagnostic2 answers 1 and IsDiagnostic1 answers 0; an absent
  // item gives 0 for both, although a stored 0 satisfies IsDiagnostic1. The screen rules differ,
  // as a missing sensor type still lets IsScreen1 answer 1.
  const Case cases[] = {
      {L"IsWriteLock", {{L"rb_write_lock", 2}}, 1},
      {L"IsWriteLock", {{L"rb_write_lock", 1}}, 0},
      {L"IsWriteLock", {}, 0},
      {L"IsCalUnit1OhmEnabled", {{kT1, 104}}, 1},
      {L"IsCalUnit1OhmEnabled", {{kT1, 103}}, 0},
      {L"IsCalUnit1WithOhmEnabled", {{kT1, 128}}, 1},
      {L"IsCalUnit1WithOhmEnabled", {{kT1, 133}}, 1},
      {L"IsCalUnit1WithOhmEnabled", {{kT1, 145}}, 1},
      {L"IsCalUnit1WithOhmEnabled", {{kT1, 154}}, 1},
      {L"IsCalUnit1WithOhmEnabled", {{kT1, 148}}, 0},
      {L"IsCalUnit1WithOhmEnabled", {{kT1, 134}}, 0},
      {L"IsCalUnit1WithOhmEnabled", {{kT1, 155}}, 0},
      {L"IsCalUnit1MillivoltEnabled", {{kT1, 103}}, 1},
      {L"IsCalUnit1MillivoltEnabled", {}, 0},
      {L"IsCalUnit1MillivoltWithEnabled", {{kT1, kNotUsed}}, 1},
      {L"IsCalUnit1MillivoltWithEnabled", {{kT1, 0x8000}}, 1},
      {L"IsCalUnit1MillivoltWithEnabled", {{kT1, 148}}, 1},
      {L"IsCalUnit1MillivoltWithEnabled", {{kT1, 145}}, 0},
      {L"IsCalUnit1MillivoltWithEnabled", {{kT1, 103}}, 0},
      {L"IsCalUnit1MillivoltWithEnabled", {{kT1, 104}}, 0},
      {L"IsCalUnit1MillivoltWithEnabled", {}, 0},
      {L"IsCalUnit2OhmEnabled", {{kT2, 104}, {kT1, 103}}, 1},
      {L"IsCalUnit2OhmEnabled", {{kT1, 104}}, 0},
      {L"IsCalUnit2WithOhmEnabled", {{kT2, 150}}, 1},
      {L"IsCalUnit2MillivoltEnabled", {{kT2, 103}}, 1},
      {L"IsCalUnit2MillivoltWithEnabled", {{kT2, 146}}, 0},
      {L"IsCalUnit2MillivoltWithEnabled", {{kT2, 148}}, 1},
      {L"IsNotUsedSensorOne", {{kT1, kNotUsed}}, 1},
      {L"IsNotUsedSensorOne", {{kT1, 104}}, 0},
      {L"IsMVTypeSensorsOne", {{kT1, 103}}, 1},
      {L"IsMVTypeSensorsOne", {{kT1, 0x8002}}, 1},
      {L"IsMVTypeSensorsOne", {{kT1, 0x8009}}, 1},
      {L"IsMVTypeSensorsOne", {{kT1, 0x800A}}, 0},
      {L"IsMVTypeSensorsOne", {{kT1, 148}}, 0},
      {L"IsMVTypeSensorsOne", {{kT1, kNotUsed}}, 0},
      {L"IsOhmicTypeSensorsTwo", {{kT2, 0x8000}}, 1},
      {L"IsOhmicTypeSensorsTwo", {{kT2, 104}}, 0},
      {L"IsNotUsedSensorTwo", {{kT2, 104}}, 1},
      {L"IsNotUsedSensorTwo", {{kT2, 0x8000}}, 0},
      {L"IsNotUsedSensorTwo", {{kT2, kNotUsed}}, 0},
      {L"IsMVTypeSensorsTwo", {{kT2, kNotUsed}}, 1},
      {L"IsMVTypeSensorsTwo", {{kT2, 103}}, 0},
      {L"IsMVTypeNotSensorsTwo", {{kT2, 103}}, 1},
      {L"IsMVTypeNotSensorsTwo", {{kT2, 0x8001}}, 0},
      {L"IsMVTypeNotSensorsTwo", {{kT2, kNotUsed}}, 0},
      {L"IsTBStandard", {{kT1, 103}}, 1},
      {L"IsTBStandard", {{kT1, kNotUsed}}, 0},
      {L"IsTBStandard", {}, 0},
      {L"IsTBStandard1", {{kT1, kNotUsed}}, 1},
      {L"IsTBStandard1", {}, 0},
      {L"IsMinMaxTracking", {{kOptions, 1}}, 1},
      {L"IsMinMaxTracking", {{kOptions, 6}}, 0},
      {L"IsSensor1TC", {{kOptions, 2}}, 1},
      {L"IsSensor1TC", {{kOptions, 5}}, 0},
      {L"IsSPMEnable", {{kOptions, 4}}, 1},
      {L"IsSPMEnable", {{kOptions, 3}}, 0},
      {L"IsDiagnostic1", {{kOptions, 0}}, 1},
      {L"IsDiagnostic1", {{kOptions, 1}}, 1},
      {L"IsDiagnostic1", {{kOptions, 2}}, 1},
      {L"IsDiagnostic1", {{kOptions, 3}}, 0},
      {L"IsDiagnostic1", {{kOptions, 7}}, 0},
      {L"IsDiagnostic1", {}, 0},
      {L"IsDiagnostic2", {{kOptions, 0}}, 0},
      {L"IsDiagnostic2", {{kOptions, 2}}, 0},
      {L"IsDiagnostic2", {{kOptions, 3}}, 1},
      {L"IsDiagnostic2", {{kOptions, 7}}, 1},
      {L"IsDiagnostic2", {}, 0},
      {L"IsOhmicTypeSensorsOne", {{kT1, 128}, {kT2, kNotUsed}}, 0},
      {L"IsOhmicTypeSensorsOne", {{kT1, 128}, {kT2, 103}}, 1},
      {L"IsOhmicTypeSensorsOne", {{kT1, 0x8000}, {kT2, 103}}, 0},
      {L"IsOhmicTypeSensorsOne", {{kT1, 128}}, 0},
      {L"IsOhmicTypeSensorsOne", {{kT1, 103}, {kT2, 103}}, 0},
      {L"IsOhmicTypeSensorsNotUsedOne", {{kT1, 128}, {kT2, kNotUsed}}, 1},
      {L"IsOhmicTypeSensorsNotUsedOne", {{kT1, 128}, {kT2, 103}}, 0},
      {L"IsOhmicTypeSensorsNotUsedOne", {{kT1, 0x8000}, {kT2, 103}}, 1},
      {L"IsOhmicTypeSensorsNotUsedOne", {{kT1, 0x8000}}, 0},
      {L"IsOhmicTypeSensorsNotUsedOne", {{kT1, 103}, {kT2, kNotUsed}}, 0},
      // Screens: ohmic two-wire sensors have the page with the offsets.
      {L"IsScreen1", {{kT1, 104}, {kC1, 2}}, 0},
      {L"IsSensor1Page", {{kT1, 104}, {kC1, 2}}, 1},
      {L"IsScreen1", {{kT1, 104}, {kC1, 3}}, 1},
      {L"IsSensor1Page", {{kT1, 104}, {kC1, 3}}, 0},
      {L"IsScreen1", {{kT1, 103}, {kC1, 2}}, 1},
      {L"IsScreen1", {{kT1, kNotUsed}, {kC1, 3}}, 0},
      {L"IsScreen1", {{kC1, 2}}, 1},
      {L"IsSensor1NotUsed", {{kC1, 2}}, 0},
      {L"IsSensor1NotUsed", {{kT1, kNotUsed}}, 1},
      {L"IsSensor1Page", {{kT1, 0x8000}}, 0},
      {L"IsSensor1PageNotUsed", {{kT1, kNotUsed}, {kC1, 2}}, 0},
      {L"IsScreen2", {{kT2, 0x8008}, {kC2, 2}, {kC1, 3}}, 0},
      {L"IsSensor2Page", {{kT2, 0x8008}, {kC2, 2}}, 1},
      {L"IsSensor2Page", {{kT2, 0x8002}, {kC2, 2}}, 0},
      {L"IsScreen2", {{kT2, 0x8002}, {kC2, 2}}, 1},
      {L"IsSensor2NotUsed", {{kT2, kNotUsed}, {kT1, 103}}, 1},
      {L"IsSensor2NotUsed", {{kT1, kNotUsed}}, 0},
      {L"IsSensor2PageNotUsed", {{kT2, 104}, {kC2, 2}}, 0},
  };
  FakeCache cache;
  for (const Case& c : cases) {
    // Many rows share a predicate, so the trace adds the row index, taken as the distance of the
    // reference from the start of the array. This needs the loop to iterate by reference.
    SCOPED_TRACE(platform::Narrow(c.predicate) + " case " + std::to_string(&c - cases));
    Load(cache, c.state);
    EXPECT_EQ(Call(c.predicate, cache), c.expected);
  }
}

// Checks which items are read and in what order, not the answers. A rule that reads more than it
// needs would still pass the table above but fail here.
TEST(FeaturePredicates, ReadOnlyWhatTheRuleNeeds) {
  FakeCache cache;
  // Sensor 2 is given a value although it should not be read, so that skipping it follows from the
  // type of sensor 1 and not from its absence.
  Load(cache, {{kT1, 103}, {kT2, kNotUsed}});
  Call(L"IsOhmicTypeSensorsOne", cache);
  Call(L"IsOhmicTypeSensorsNotUsedOne", cache);
  EXPECT_EQ(cache.Reads(), (std::vector<std::wstring>{kT1, kT1}));  // sensor 2 not read for a millivolt sensor 1

  // An empty cache makes each read fail, which must not cut the screen rules short.
  Load(cache, {});
  for (const wchar_t* screen : {L"IsScreen1", L"IsSensor1NotUsed", L"IsSensor1Page", L"IsSensor1PageNotUsed"}) {
    Call(screen, cache);
  }
  // Each of the four screen rules reads the type and then the connection, also when the type is
  // missing: four times two reads.
  EXPECT_EQ(cache.Reads(), (std::vector<std::wstring>{kT1, kC1, kT1, kC1, kT1, kC1, kT1, kC1}));
}

TEST(FeaturePredicates, AliasesAnswerAlike) {
  FakeCache cache;
  // The states cover an absent item, the not-used code, an ordinary type and 0, so the paired
  // names are compared on failed and good reads alike.
  for (const State& state : {State{}, State{{kT2, kNotUsed}}, State{{kT2, 103}}, State{{kT2, 0}}}) {
    Load(cache, state);
    EXPECT_EQ(Call(L"IsOverview", cache), Call(L"IsTBStandardOne", cache));
    EXPECT_EQ(Call(L"IsOverviewPV", cache), Call(L"IsTBStandardOne1", cache));
    // The sum is 2 only if both answer 1, so this forbids an overlap but allows both to answer 0,
    // as they may when the type cannot be read.
    EXPECT_NE(Call(L"IsOverview", cache) + Call(L"IsOverviewPV", cache), 2);
  }
  // Agreement alone would hold if the pairs were swapped, so one state fixes which pair answers
  // for a sensor 2 that is not used.
  Load(cache, {{kT2, kNotUsed}});
  EXPECT_EQ(Call(L"IsOverviewPV", cache), 1);
  EXPECT_EQ(Call(L"IsOverview", cache), 0);
}

// The name is the part of the export name after "Is", and the code is the item value that this
// block type must match.
struct Block {
  const wchar_t* name;
  LONG code;
};
// Eleven types, two families and four positions give the 88 predicates. The code 35842 is beyond
// the signed 16-bit range, so codes have to be compared as LONG.
constexpr Block kBlocks[] = {{L"Transducer", 281}, {L"AI", 257},   {L"AO", 258},    {L"PID", 264},
                             {L"CHAR", 285},       {L"INT", 288},  {L"AIRTH", 295}, {L"ISEL", 294},
                             {L"CSEL", 266},       {L"OSPL", 284}, {L"MF", 35842}};

// Each of the 88 block predicates answers 1 for exactly one block code in its
// own item, and nothing else.
TEST(FeaturePredicates, BlockTypeFamilies) {
  // The second field is a complete item name with a %d placeholder, which takes the position: 3
  // gives tb3_spm3_block_type or tb2_blk_type_3.
  struct Family {
    const wchar_t* infix;
    const wchar_t* itemPrefix;
  } families[] = {{L"BlockSPM", L"tb3_spm%d_block_type"}, {L"BlockType", L"tb2_blk_type_%d"}};
  auto itemOf = [](const Family& f, int n) {
    std::wstring item = f.itemPrefix;
    // Replaces the two characters of the placeholder. A name without one would make replace throw,
    // because find then returns npos.
    item.replace(item.find(L"%d"), 2, std::to_wstring(n));
    return item;
  };
  FakeCache cache;
  // Seeds one item with one code at a time and calls all 88 predicates on that state, which makes
  // 88 times 88 calls. This catches a predicate that reads the wrong position or family as well as
  // one that compares with the wrong code.
  for (const Family& seeded : families) {
    for (int n = 1; n <= 4; ++n) {
      for (const Block& block : kBlocks) {
        Load(cache, {{itemOf(seeded, n), block.code}});
        for (const Family& family : families) {
          for (int m = 1; m <= 4; ++m) {
            for (const Block& other : kBlocks) {
              const std::wstring name =
                  std::wstring(L"Is") + other.name + family.infix + std::to_wstring(m) + L"Enabled";
              // Families are compared by address, which works because both loops take references
              // into the same array. With copies, no predicate would be expected to answer 1.
              const int expected = &family == &seeded && m == n && other.code == block.code ? 1 : 0;
              // Stops at the first mismatch, since one wrong item name could otherwise repeat
              // across many of the seeded states.
              ASSERT_EQ(Call(name, cache), expected) << platform::Narrow(name) << " with " << platform::Narrow(itemOf(seeded, n))
                                                     << " = " << block.code;
            }
          }
        }
      }
    }
  }
  // The 88 block predicates and 36 others. A change in the number of exports must be matched here
  // and in the binding test's total.
  EXPECT_EQ(dtmvarn::FeaturePredicateExports().size(), 124u);
  // The set drops duplicates, so an equal count proves the names distinct. The lookup by name
  // returns the first match and would hide a second entry.
  std::set<std::wstring> names;
  for (const auto& entry : dtmvarn::FeaturePredicateExports()) names.insert(entry.name);
  EXPECT_EQ(names.size(), 124u);
}

// A read that is not good, and a value that does not convert, count as a
// failed read: 0, or the value 0 for the screen predicates. Only IsWriteLock
// accepts a warning status.
TEST(FeaturePredicates, FailedReadsAndUnconvertibleValues) {
  // An input that has to be treated as unread, either because of its status or because its variant
  // does not convert to LONG.
  struct Value {
    const char* name;
    com::Variant value;
    DtmLib::StatusCode status;
  };
  // The first two rows hold 2, which would satisfy IsWriteLock, so only the status can turn the
  // answer to 0. The unsigned 0x80000002 is above the largest LONG and must not wrap to a negative
  // number.
  const Value values[] = {
      {"timed out", com::Variant::I4(2), Status::kTimeout},
      {"not in cache", com::Variant::I4(2), Status::kNotInCache},
      {"unsigned with bit 31", com::Variant::UI4(0x80000002u), Status::kSuccess},
      {"null", com::Variant::Null(), Status::kSuccess},
      {"interface", com::Variant::Unknown(nullptr), Status::kSuccess},
      {"text", com::Variant::Str(L"two"), Status::kSuccess},
  };
  FakeCache cache;
  for (const Value& v : values) {
    SCOPED_TRACE(v.name);
    // The same bad input goes into every item the calls below depend on, so that none of them gets
    // its answer from a missing item instead.
    for (const wchar_t* item : {L"rb_write_lock", kT1, kT2, kOptions, L"tb3_spm1_block_type"}) cache.Set(item, v.value, v.status);
    EXPECT_EQ(Call(L"IsWriteLock", cache), 0);
    EXPECT_EQ(Call(L"IsDiagnostic1", cache), 0);
    EXPECT_EQ(Call(L"IsTBStandard1", cache), 0);
    EXPECT_EQ(Call(L"IsAIBlockSPM1Enabled", cache), 0);
    EXPECT_EQ(Call(L"IsScreen1", cache), 1);  // type taken as 0
    EXPECT_EQ(Call(L"IsSensor1NotUsed", cache), 0);
  }
  // With this warning status the write lock is still believed. The sensor type below holds the
  // very code its predicate looks for, yet counts as unread.
  cache.Set(L"rb_write_lock", com::Variant::I4(2), Status::kNoReadConverter);
  EXPECT_EQ(Call(L"IsWriteLock", cache), 1);
  cache.Set(kT1, com::Variant::I4(kNotUsed), Status::kNoReadConverter);
  EXPECT_EQ(Call(L"IsNotUsedSensorOne", cache), 0);
  // Goes round Call, which always passes a cache, to show that a null cache gives 0.
  EXPECT_EQ(Predicate(L"IsWriteLock")(nullptr, nullptr), 0);
}

TEST(FeaturePredicates, SensorTypeGroups) {
  // These sets are the full expected membership in the range tried below, so a type outside them
  // must be rejected. The groups overlap without one containing the other: 148 is ohmic only, 145
  // is for calibration only. The ohmic codes from 0x8000 skip 0x8002 and 0x8009.
  const std::set<LONG> ohmic{104, 128, 129, 130, 131, 132, 133, 148, 0x8000, 0x8001, 0x8003, 0x8004,
                             0x8005, 0x8006, 0x8007, 0x8008, 0x800A};
  const std::set<LONG> calibration{128, 129, 130, 131, 132, 133, 145, 146, 147, 149, 150, 151, 152, 153, 154};
  // Tries 0 to 300, then jumps to 0x7FF0 and goes on to 0x8010. That covers both clusters of codes
  // with a margin on each side and skips the long stretch between them.
  for (LONG type = 0; type <= 0x8010; type = type == 300 ? 0x7FF0 : type + 1) {
    EXPECT_EQ(dtmvarn::IsOhmicSensorType(type), ohmic.count(type) == 1) << type;
    EXPECT_EQ(dtmvarn::IsOhmCalibrationSensorType(type), calibration.count(type) == 1) << type;
  }
}

}  // namespace
}  // namespace device_rules_test
