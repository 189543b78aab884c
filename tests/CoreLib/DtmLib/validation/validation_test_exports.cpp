// Feature predicates bound by name from the validation tests' configuration.
// The module is loaded into a test program that links the DTM library
// statically and exports its symbols to the modules it loads.
#include "CoreLib/DtmLib/ReadWrite.h"
#include "platform/com/variant.h"

#define EXPORT __attribute__((visibility("default")))

namespace DtmLib {
class FeatureDefinition;
}

// Any non-zero answer means present.
extern "C" EXPORT int AlwaysPresent(DtmLib::IReadWrite*, DtmLib::FeatureDefinition*) { return 2; }
extern "C" EXPORT int NeverPresent(DtmLib::IReadWrite*, DtmLib::FeatureDefinition*) { return 0; }

// Present when the cached "rb_flag" reads as 1; absent when it is not cached.
extern "C" EXPORT int FlagSet(DtmLib::IReadWrite* readWrite, DtmLib::FeatureDefinition*) {
  DtmLib::ItemValueResult result;
  if (readWrite == nullptr || readWrite->ReadItemFromCache(L"rb_flag", result) != 0) return 0;
  com::Variant number;
  if (FAILED(VariantChangeType(number.get(), &result.Value(), 0, VT_I4))) return 0;
  return number.raw().lVal == 1 ? 1 : 0;
}
