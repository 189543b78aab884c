/*
 * Answers yes-or-no questions about the device's configuration as exported functions that return 1
 * or 0. They read sensor types, connections, device options or block types from the item cache
 * through ReadCached, which turns a failed read into an empty optional and keeps exceptions
 * inside. Most one-item questions go through Single, where an empty optional becomes 0; the
 * two-item ones go through ReadOhmicPair or ReadScreen, which treat failures differently. The
 * block predicates and their rows in the name table are generated from one macro list, so the two
 * stay in step. No state is kept between calls, so each answer reflects the cache at that moment.
 */
#include "device/rules/FeaturePredicates.h"

#include <optional>
#include <string>

namespace dtmvarn {

namespace {

constexpr const wchar_t* kWriteLock = L"rb_write_lock";
constexpr const wchar_t* kDeviceOptions = L"rb_dev_options";
constexpr const wchar_t* kSensorType1 = L"tb1_sensor_type_1";
constexpr const wchar_t* kSensorType2 = L"tb1_sensor_type_2";
constexpr const wchar_t* kConnection1 = L"tb1_sensor_connection_1";
constexpr const wchar_t* kConnection2 = L"tb1_sensor_connection_2";
constexpr LONG kWriteLocked = 2;
// The options are separate bits of one item, so they are tested with a mask and not by equality: a
// value of 5 has min/max tracking and process monitoring on and sensor diagnostics off.
constexpr LONG kOptionMinMaxTracking = 0x1;
constexpr LONG kOptionSensorDiagnostics = 0x2;
constexpr LONG kOptionProcessMonitoring = 0x4;

// Which results count as read.
enum class Acceptance {
  Good,         // status not negative and without bit 0x04000000
  NotNegative,  // status not negative
};

// One item from the cache; nothing when the read failed (by `acceptance`) or
// the value does not convert.
std::optional<LONG> ReadCached(DtmLib::IReadWrite* dataAccess, const wchar_t* name,
                               Acceptance acceptance = Acceptance::Good) {
  if (dataAccess == nullptr) return std::nullopt;
  try {
    DtmLib::ItemValueResult result;
    const DtmLib::StatusCode status = dataAccess->ReadItemFromCache(name, result);
    const DtmLib::StatusCode itemStatus = result.GetStatus();
    const bool read = acceptance == Acceptance::Good ? status >= 0 && DtmLib::IsGoodStatus(itemStatus)
                                                     : status >= 0 && itemStatus >= 0;
    if (!read) return std::nullopt;
    return rules::IntValueOf(result);
  } catch (...) {
    // A cache read that raised (a value that could not be copied) is a failed
    // read; nothing may leave an export.
    return std::nullopt;
  }
}

int Bool(bool value) { return value ? 1 : 0; }

// A single-item predicate: 0 when the read failed, else the test.
template <class Test>
int Single(DtmLib::IReadWrite* dataAccess, const wchar_t* name, Test test) {
  const std::optional<LONG> value = ReadCached(dataAccess, name);
  return value ? Bool(test(*value)) : 0;
}

bool IsCalibrationRange(LONG type) { return IsOhmCalibrationSensorType(type); }

// Sensor 1 ohmic with sensor 2 read only then; nothing when either read failed
// or sensor 1 is not ohmic.
struct OhmicPair {
  LONG type1;
  LONG type2;
};
// An empty result covers three cases: type 1 unread, type 1 not ohmic, type 2 unread. Callers
// cannot tell them apart and answer 0 for all three.
std::optional<OhmicPair> ReadOhmicPair(DtmLib::IReadWrite* dataAccess) {
  const std::optional<LONG> type1 = ReadCached(dataAccess, kSensorType1);
  if (!type1 || !IsOhmicSensorType(*type1)) return std::nullopt;
  const std::optional<LONG> type2 = ReadCached(dataAccess, kSensorType2);
  if (!type2) return std::nullopt;
  return OhmicPair{*type1, *type2};
}

// A sensor's type and connection, both always read; a failed read gives 0.
struct SensorScreen {
  LONG type;
  LONG connection;
  // Both conditions are needed: an ohmic type with another connection is not a match, nor is a
  // two-wire connection on a type that is not ohmic.
  bool OhmicTwoWire() const { return IsOhmicSensorType(type) && connection == kConnectionTwoWire; }
};
SensorScreen ReadScreen(DtmLib::IReadWrite* dataAccess, int sensor) {
  const std::optional<LONG> type = ReadCached(dataAccess, sensor == 1 ? kSensorType1 : kSensorType2);
  const std::optional<LONG> connection = ReadCached(dataAccess, sensor == 1 ? kConnection1 : kConnection2);
  // Unlike in Single, a failed read does not settle the answer here: it goes on as code 0, and the
  // caller's rule is applied to that 0 like to any other code.
  return SensorScreen{type.value_or(0), connection.value_or(0)};
}

// This test and the one in TbStandardOne1 are opposites on the same item, and two exports share
// each of them. A change here alters both IsTBStandardOne and IsOverview.
int TbStandardOne(DtmLib::IReadWrite* dataAccess) {
  return Single(dataAccess, kSensorType2, [](LONG t) { return t != kSensorNotUsed; });
}
int TbStandardOne1(DtmLib::IReadWrite* dataAccess) {
  return Single(dataAccess, kSensorType2, [](LONG t) { return t == kSensorNotUsed; });
}

int BlockIs(DtmLib::IReadWrite* dataAccess, const std::wstring& item, LONG code) {
  return Single(dataAccess, item.c_str(), [code](LONG value) { return value == code; });
}

}  // namespace

// The ranges have deliberate-looking gaps that matter: 0x8002 and 0x8009 are not in the list,
// while 0x8001, 0x8003 and 0x800A are. 148 is accepted on its own.
bool IsOhmicSensorType(LONG type) {
  return type == kSensorOhm || (type >= 128 && type <= 133) || type == 148 || type == 0x8000 || type == 0x8001 ||
         (type >= 0x8003 && type <= 0x8008) || type == 0x800A;
}

// Not a subset of the ohmic types: of the codes listed here, 128 to 133 also appear in the ranges
// of IsOhmicSensorType, but 145 to 147 and 149 to 154 do not. 148 is the reverse case, ohmic there
// and left out here.
bool IsOhmCalibrationSensorType(LONG type) {
  return (type >= 128 && type <= 133) || (type >= 145 && type <= 147) || (type >= 149 && type <= 154);
}

// The table is static, so the returned span stays valid after the call. Each row is built from one
// macro argument that supplies both the text and the function address, so a name cannot drift from
// its function. The block macros take CODE only because the shared list passes three arguments;
// the rows do not use it.
std::span<const NamedFeaturePredicate> FeaturePredicateExports() {
  static const NamedFeaturePredicate kExports[] = {
#define DTMVARN_NAMED_PREDICATE(NAME) {L"" #NAME, &::NAME},
#define DTMVARN_NAMED_SPM(BLOCK, CODE, N) {L"Is" #BLOCK "BlockSPM" #N "Enabled", &::Is##BLOCK##BlockSPM##N##Enabled},
#define DTMVARN_NAMED_TYPE(BLOCK, CODE, N) {L"Is" #BLOCK "BlockType" #N "Enabled", &::Is##BLOCK##BlockType##N##Enabled},
      DTMVARN_PLAIN_PREDICATES(DTMVARN_NAMED_PREDICATE)
      DTMVARN_BLOCK_PREDICATES(DTMVARN_NAMED_SPM)
      DTMVARN_BLOCK_PREDICATES(DTMVARN_NAMED_TYPE)
#undef DTMVARN_NAMED_PREDICATE
#undef DTMVARN_NAMED_SPM
#undef DTMVARN_NAMED_TYPE
  };
  return kExports;
}

}  // namespace dtmvarn

using DtmLib::FeatureDefinition;
using DtmLib::IReadWrite;
using namespace dtmvarn;

int IsWriteLock(IReadWrite* dataAccess, FeatureDefinition*) {
  // The looser acceptance matters here: a lock value whose status carries bit 0x04000000 is still
  // used, whereas the default acceptance would reject it and report the device as not locked.
  const std::optional<LONG> lock = ReadCached(dataAccess, kWriteLock, Acceptance::NotNegative);
  return lock ? Bool(*lock == kWriteLocked) : 0;
}

int IsCalUnit1OhmEnabled(IReadWrite* dataAccess, FeatureDefinition*) {
  return Single(dataAccess, kSensorType1, [](LONG t) { return t == kSensorOhm; });
}
int IsCalUnit1WithOhmEnabled(IReadWrite* dataAccess, FeatureDefinition*) {
  return Single(dataAccess, kSensorType1, IsCalibrationRange);
}
int IsCalUnit1MillivoltEnabled(IReadWrite* dataAccess, FeatureDefinition*) {
  return Single(dataAccess, kSensorType1, [](LONG t) { return t == kSensorMillivolt; });
}
// The complement of the three predicates above: for a type that was read, it gives 1 exactly when
// none of them does. A new type added to one of those tests must be excluded here as well, or two
// features would be on together.
int IsCalUnit1MillivoltWithEnabled(IReadWrite* dataAccess, FeatureDefinition*) {
  return Single(dataAccess, kSensorType1,
                [](LONG t) { return t != kSensorMillivolt && t != kSensorOhm && !IsCalibrationRange(t); });
}
int IsCalUnit2OhmEnabled(IReadWrite* dataAccess, FeatureDefinition*) {
  return Single(dataAccess, kSensorType2, [](LONG t) { return t == kSensorOhm; });
}
int IsCalUnit2WithOhmEnabled(IReadWrite* dataAccess, FeatureDefinition*) {
  return Single(dataAccess, kSensorType2, IsCalibrationRange);
}
int IsCalUnit2MillivoltEnabled(IReadWrite* dataAccess, FeatureDefinition*) {
  return Single(dataAccess, kSensorType2, [](LONG t) { return t == kSensorMillivolt; });
}
// Same rule as for sensor 1, applied to sensor 2's type; the two lambdas are separate copies and
// have to be changed together.
int IsCalUnit2MillivoltWithEnabled(IReadWrite* dataAccess, FeatureDefinition*) {
  return Single(dataAccess, kSensorType2,
                [](LONG t) { return t != kSensorMillivolt && t != kSensorOhm && !IsCalibrationRange(t); });
}

int IsNotUsedSensorOne(IReadWrite* dataAccess, FeatureDefinition*) {
  return Single(dataAccess, kSensorType1, [](LONG t) { return t == kSensorNotUsed; });
}
int IsMVTypeSensorsOne(IReadWrite* dataAccess, FeatureDefinition*) {
  return Single(dataAccess, kSensorType1, [](LONG t) { return !IsOhmicSensorType(t) && t != kSensorNotUsed; });
}
// The sensor-2 names do not mirror the sensor-1 ones; their rules are their own.
int IsOhmicTypeSensorsTwo(IReadWrite* dataAccess, FeatureDefinition*) {
  return Single(dataAccess, kSensorType2, [](LONG t) { return t == kSensorUserCallendarVanDusen; });
}
// Goes by the ohmic types other than kSensorUserCallendarVanDusen. The test for kSensorNotUsed on
// sensor 2 is in IsMVTypeSensorsTwo, so look at the conditions and not at the names before
// changing either.
int IsNotUsedSensorTwo(IReadWrite* dataAccess, FeatureDefinition*) {
  return Single(dataAccess, kSensorType2,
                [](LONG t) { return IsOhmicSensorType(t) && t != kSensorUserCallendarVanDusen; });
}
int IsMVTypeSensorsTwo(IReadWrite* dataAccess, FeatureDefinition*) {
  return Single(dataAccess, kSensorType2, [](LONG t) { return t == kSensorNotUsed; });
}
// The counterpart for sensor 2 of IsMVTypeSensorsOne: neither ohmic nor unused.
int IsMVTypeNotSensorsTwo(IReadWrite* dataAccess, FeatureDefinition*) {
  return Single(dataAccess, kSensorType2, [](LONG t) { return !IsOhmicSensorType(t) && t != kSensorNotUsed; });
}

int IsTBStandard(IReadWrite* dataAccess, FeatureDefinition*) {
  return Single(dataAccess, kSensorType1, [](LONG t) { return t != kSensorNotUsed; });
}
// Opposite of IsTBStandard, but both give 0 when sensor 1's type cannot be read.
int IsTBStandard1(IReadWrite* dataAccess, FeatureDefinition*) {
  return Single(dataAccess, kSensorType1, [](LONG t) { return t == kSensorNotUsed; });
}
int IsTBStandardOne(IReadWrite* dataAccess, FeatureDefinition*) { return TbStandardOne(dataAccess); }
int IsOverview(IReadWrite* dataAccess, FeatureDefinition*) { return TbStandardOne(dataAccess); }
int IsTBStandardOne1(IReadWrite* dataAccess, FeatureDefinition*) { return TbStandardOne1(dataAccess); }
int IsOverviewPV(IReadWrite* dataAccess, FeatureDefinition*) { return TbStandardOne1(dataAccess); }

int IsMinMaxTracking(IReadWrite* dataAccess, FeatureDefinition*) {
  return Single(dataAccess, kDeviceOptions, [](LONG o) { return (o & kOptionMinMaxTracking) != 0; });
}
int IsSensor1TC(IReadWrite* dataAccess, FeatureDefinition*) {
  return Single(dataAccess, kDeviceOptions, [](LONG o) { return (o & kOptionSensorDiagnostics) != 0; });
}
int IsSPMEnable(IReadWrite* dataAccess, FeatureDefinition*) {
  return Single(dataAccess, kDeviceOptions, [](LONG o) { return (o & kOptionProcessMonitoring) != 0; });
}
// True unless both options are on: option values 0, 1 and 2 give 1, while 3 gives 0. Other bits
// are masked out, so 7 gives 0 as well.
int IsDiagnostic1(IReadWrite* dataAccess, FeatureDefinition*) {
  constexpr LONG both = kOptionMinMaxTracking | kOptionSensorDiagnostics;
  return Single(dataAccess, kDeviceOptions, [](LONG o) { return (o & both) != both; });
}
int IsDiagnostic2(IReadWrite* dataAccess, FeatureDefinition*) {
  constexpr LONG both = kOptionMinMaxTracking | kOptionSensorDiagnostics;
  // Comparing with the full mask requires both bits; a test against zero would already accept one
  // of them.
  return Single(dataAccess, kDeviceOptions, [](LONG o) { return (o & both) == both; });
}

// With a pair at hand, this and IsOhmicTypeSensorsNotUsedOne are exact opposites, so one of them
// is 1. Without a pair both are 0, for example when sensor 1 is not ohmic.
int IsOhmicTypeSensorsOne(IReadWrite* dataAccess, FeatureDefinition*) {
  const std::optional<OhmicPair> pair = ReadOhmicPair(dataAccess);
  return pair ? Bool(pair->type1 != kSensorUserCallendarVanDusen && pair->type2 != kSensorNotUsed) : 0;
}
int IsOhmicTypeSensorsNotUsedOne(IReadWrite* dataAccess, FeatureDefinition*) {
  const std::optional<OhmicPair> pair = ReadOhmicPair(dataAccess);
  return pair ? Bool(pair->type2 == kSensorNotUsed || pair->type1 == kSensorUserCallendarVanDusen) : 0;
}

int IsScreen1(IReadWrite* dataAccess, FeatureDefinition*) {
  const SensorScreen s = ReadScreen(dataAccess, 1);
  // Gives 1 exactly when IsSensor1NotUsed and IsSensor1Page would both give 0 for the same
  // readings, so the three together leave no reading without a feature.
  return Bool(!s.OhmicTwoWire() && s.type != kSensorNotUsed);
}
int IsSensor1NotUsed(IReadWrite* dataAccess, FeatureDefinition*) { return Bool(ReadScreen(dataAccess, 1).type == kSensorNotUsed); }
int IsSensor1Page(IReadWrite* dataAccess, FeatureDefinition*) { return Bool(ReadScreen(dataAccess, 1).OhmicTwoWire()); }
// No configuration of the device shows a page for an unused sensor with
// two-wire offsets: the items are read as for the page itself and the feature
// stays off.
int IsSensor1PageNotUsed(IReadWrite* dataAccess, FeatureDefinition*) {
  ReadScreen(dataAccess, 1);
  return 0;
}
// Same rule as IsScreen1 with sensor 2's type and connection; keep the two in step.
int IsScreen2(IReadWrite* dataAccess, FeatureDefinition*) {
  const SensorScreen s = ReadScreen(dataAccess, 2);
  return Bool(!s.OhmicTwoWire() && s.type != kSensorNotUsed);
}
int IsSensor2NotUsed(IReadWrite* dataAccess, FeatureDefinition*) { return Bool(ReadScreen(dataAccess, 2).type == kSensorNotUsed); }
int IsSensor2Page(IReadWrite* dataAccess, FeatureDefinition*) { return Bool(ReadScreen(dataAccess, 2).OhmicTwoWire()); }
int IsSensor2PageNotUsed(IReadWrite* dataAccess, FeatureDefinition*) {
  ReadScreen(dataAccess, 2);
  return 0;
}

// Defines two exports for each list entry, which compare different items with the same CODE. The
// item name is joined from adjacent literals: an N of 1 gives tb3_spm1_block_type for the SPM
// predicate and tb2_blk_type_1 for the type predicate.
#define DTMVARN_DEFINE_BLOCK_PREDICATES(BLOCK, CODE, N)                                            \
  int Is##BLOCK##BlockSPM##N##Enabled(IReadWrite* dataAccess, FeatureDefinition*) {                \
    return BlockIs(dataAccess, L"tb3_spm" #N "_block_type", CODE);                                 \
  }                                                                                                \
  int Is##BLOCK##BlockType##N##Enabled(IReadWrite* dataAccess, FeatureDefinition*) {               \
    return BlockIs(dataAccess, L"tb2_blk_type_" #N, CODE);                                         \
  }
// Expanded at global scope because the name table takes the addresses with a leading "::"; inside
// a namespace these definitions would not be the functions the table refers to.
DTMVARN_BLOCK_PREDICATES(DTMVARN_DEFINE_BLOCK_PREDICATES)
#undef DTMVARN_DEFINE_BLOCK_PREDICATES
