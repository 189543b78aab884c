// The feature predicates of the transmitter: exported functions (type
// FeaturePredicate) that answer, from the DTM's item cache, whether a feature
// of the configuration applies to the connected device. 122 functions under
// 124 export names (IsOverview is IsTBStandardOne, IsOverviewPV is
// IsTBStandardOne1).
//
// A predicate reads its items one at a time with ReadItemFromCache on the data
// access it is given (the DTM object, a page or a container: they share one
// cache) and never asks the device. It returns 1 when the feature applies and
// 0 when it does not, nothing else. A result that is not good (status negative
// or with bit 0x04000000; IsWriteLock tests only the sign), and a value that
// does not convert to a signed 32-bit integer, count as a failed read: the
// predicate's failed-read rule applies (0 for most; the screen predicates take
// the value as 0). A null data access gives 0.
//
// The predicates keep no state, log nothing and never read the feature
// definition; they run on the user-interface thread.
#pragma once

#include <span>

#include "CoreLib/DtmLib/Configuration/CallbackDefinitions.h"
#include "CoreLib/DtmLib/ReadWrite.h"
#include "device/rules/RuleValues.h"

namespace dtmvarn {

// The signature of every feature predicate export.
using FeaturePredicate = int (*)(DtmLib::IReadWrite* dataAccess, DtmLib::FeatureDefinition* feature);

// Sensor type codes with a role in the rules.
inline constexpr LONG kSensorMillivolt = 103;
inline constexpr LONG kSensorOhm = 104;
inline constexpr LONG kSensorNotUsed = 0xFFFE;
inline constexpr LONG kSensorUserCallendarVanDusen = 0x8000;
// The sensor connection code of a two-wire resistive sensor.
inline constexpr LONG kConnectionTwoWire = 2;

// The ohmic sensor types: 104, 128-133, 148, 0x8000, 0x8001, 0x8003-0x8008, 0x800A.
bool IsOhmicSensorType(LONG type);
// The sensor types calibrated with the ohm unit: 128-133, 145-147, 149-154.
bool IsOhmCalibrationSensorType(LONG type);

// The single-item and two-item predicates, the screen predicates, and the two
// block-type families: Is<Block>BlockSPM<N>Enabled (tb3_spm<N>_block_type) and
// Is<Block>BlockType<N>Enabled (tb2_blk_type_<N>), N = 1..4, with the block
// codes below.
#define DTMVARN_PLAIN_PREDICATES(X)                                                                             \
  X(IsWriteLock) X(IsCalUnit1OhmEnabled) X(IsCalUnit1WithOhmEnabled) X(IsCalUnit1MillivoltEnabled)             \
  X(IsCalUnit1MillivoltWithEnabled) X(IsCalUnit2OhmEnabled) X(IsCalUnit2WithOhmEnabled)                        \
  X(IsCalUnit2MillivoltEnabled) X(IsCalUnit2MillivoltWithEnabled) X(IsNotUsedSensorOne) X(IsMVTypeSensorsOne)  \
  X(IsOhmicTypeSensorsTwo) X(IsNotUsedSensorTwo) X(IsMVTypeSensorsTwo) X(IsMVTypeNotSensorsTwo) X(IsTBStandard) \
  X(IsTBStandard1) X(IsTBStandardOne) X(IsOverview) X(IsTBStandardOne1) X(IsOverviewPV) X(IsMinMaxTracking)     \
  X(IsSensor1TC) X(IsSPMEnable) X(IsDiagnostic1) X(IsDiagnostic2) X(IsOhmicTypeSensorsOne)                     \
  X(IsOhmicTypeSensorsNotUsedOne) X(IsScreen1) X(IsSensor1NotUsed) X(IsSensor1Page) X(IsSensor1PageNotUsed)    \
  X(IsScreen2) X(IsSensor2NotUsed) X(IsSensor2Page) X(IsSensor2PageNotUsed)

// Block names of the export names and the block type codes the device reports.
#define DTMVARN_BLOCK_TYPES(X, N)                                                                                \
  X(Transducer, 281, N) X(AI, 257, N) X(AO, 258, N) X(PID, 264, N) X(CHAR, 285, N) X(INT, 288, N)              \
  X(AIRTH, 295, N) X(ISEL, 294, N) X(CSEL, 266, N) X(OSPL, 284, N) X(MF, 35842, N)

#define DTMVARN_BLOCK_PREDICATES(X) \
  DTMVARN_BLOCK_TYPES(X, 1) DTMVARN_BLOCK_TYPES(X, 2) DTMVARN_BLOCK_TYPES(X, 3) DTMVARN_BLOCK_TYPES(X, 4)

// An export's name and address, for the tables that check the exports.
struct NamedFeaturePredicate {
  const wchar_t* name;
  FeaturePredicate function;
};
// The 124 export names: the plain predicates, then the SPM family, then the
// display family (each block by block, 1 to 4).
std::span<const NamedFeaturePredicate> FeaturePredicateExports();

}  // namespace dtmvarn

#define DTMVARN_DECLARE_PREDICATE(NAME) \
  DTMVARN_RULE_EXPORT int NAME(DtmLib::IReadWrite* dataAccess, DtmLib::FeatureDefinition* feature);
#define DTMVARN_DECLARE_BLOCK_PREDICATES(BLOCK, CODE, N)                                                       \
  DTMVARN_RULE_EXPORT int Is##BLOCK##BlockSPM##N##Enabled(DtmLib::IReadWrite* dataAccess,                      \
                                                          DtmLib::FeatureDefinition* feature);                 \
  DTMVARN_RULE_EXPORT int Is##BLOCK##BlockType##N##Enabled(DtmLib::IReadWrite* dataAccess,                     \
                                                           DtmLib::FeatureDefinition* feature);
DTMVARN_PLAIN_PREDICATES(DTMVARN_DECLARE_PREDICATE)
DTMVARN_BLOCK_PREDICATES(DTMVARN_DECLARE_BLOCK_PREDICATES)
#undef DTMVARN_DECLARE_PREDICATE
#undef DTMVARN_DECLARE_BLOCK_PREDICATES
