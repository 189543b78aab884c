// Feature rules of the documentation tests: one never present, one always
// present; each counts how often it was run.
#include <atomic>
#include <cstdint>

#define EXPORT __attribute__((visibility("default")))

namespace DtmLib {
class IReadWrite;
class FeatureDefinition;
}  // namespace DtmLib

namespace {
std::atomic<std::int32_t> absentRuns{0};
std::atomic<std::int32_t> presentRuns{0};
}  // namespace

extern "C" EXPORT int DocFeatureAbsent(DtmLib::IReadWrite*, DtmLib::FeatureDefinition*) {
  ++absentRuns;
  return 0;
}
extern "C" EXPORT int DocFeaturePresent(DtmLib::IReadWrite*, DtmLib::FeatureDefinition*) {
  ++presentRuns;
  return 7;
}
extern "C" EXPORT std::int32_t DocAbsentRuns() { return absentRuns.load(); }
extern "C" EXPORT std::int32_t DocPresentRuns() { return presentRuns.load(); }
extern "C" EXPORT void DocResetRuns() {
  absentRuns = 0;
  presentRuns = 0;
}
