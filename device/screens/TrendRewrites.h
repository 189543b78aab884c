// The read-response rewrites of the trend screens: the thermocouple resistance
// screens show the baseline and trigger level on which the diagnostic acts,
// and the statistical process monitoring screens put the limit lines of their
// charts where the diagnostics draw them.
//
// A rewrite replaces a result only when every result it computes from is
// good (neither negative nor with the warning bit) and reads as a float; a
// failed read passes unchanged, so the controls and charts keep showing the
// failure rather than a good-looking computed value.
//
// Home thread: the frame's user-interface thread (called from the pages' response step).
#pragma once

#include <string>

#include "CoreLib/DtmLib/ItemCollection.h"

namespace dtmvarn {

// The baseline and trigger-level items of one sensor's thermocouple diagnostic.
struct TcResistanceItems {
  const wchar_t* baseline;
  const wchar_t* triggerLevel;
};
inline constexpr TcResistanceItems kTcResistanceSensor1{L"tb1_tc_resistance_snsr1_baseline_value",
                                                        L"tb1_tc_resistance_snsr1_trigger_level"};
inline constexpr TcResistanceItems kTcResistanceSensor2{L"tb1_tc_resistance_snsr2_baseline_value",
                                                        L"tb1_tc_resistance_snsr2_trigger_level"};

// A negative baseline b is shown as b - 1.0 and the trigger level t as
// t - 0.1 x (b - 1.0); any other baseline as 0.0 with t unchanged. Both
// results are replaced (baseline first) by single-precision floats of status 0.
void RewriteTcResistance(DtmLib::ItemValueResultCollection& results, const TcResistanceItems& items);

// The mean pages: the high-variation and low-dynamics limits of monitor 1 both
// become M + (L / 100) x M (M the baseline mean, L the mean limit in percent).
void RewriteSpmMeanLimits(DtmLib::ItemValueResultCollection& results);

// The standard-deviation pages of monitors 2 to 4 (on monitor 1's items): the
// high-variation limit becomes 100.0 and the low-dynamics limit 0.0.
void RewriteSpmStdevLimits(DtmLib::ItemValueResultCollection& results);

}  // namespace dtmvarn
