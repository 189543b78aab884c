// Feature predicates the enumeration tests bind by name.
#include <atomic>
#include <cstdint>

#define EXPORT __attribute__((visibility("default")))

namespace DtmLib {
class IReadWrite;
class FeatureDefinition;
}  // namespace DtmLib

namespace {
std::atomic<std::int32_t> absentCalls{0};
}

// A feature that is never present; counts its calls.
extern "C" EXPORT int FeatureAbsent(DtmLib::IReadWrite*, DtmLib::FeatureDefinition*) {
  ++absentCalls;
  return 0;
}

// A feature that is always present.
extern "C" EXPORT int FeaturePresent(DtmLib::IReadWrite*, DtmLib::FeatureDefinition*) { return 1; }

extern "C" EXPORT std::int32_t AbsentCalls() { return absentCalls.load(); }
extern "C" EXPORT void ResetAbsentCalls() { absentCalls = 0; }
