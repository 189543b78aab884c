// Stores a yes/no answer in an optional VARIANT_BOOL out-parameter of an FDT call.
#pragma once

#include "platform/com/variant.h"

namespace DtmLib {

inline void SetFlag(VARIANT_BOOL* result, bool value) {
  if (result != nullptr) *result = value ? VARIANT_TRUE : VARIANT_FALSE;
}

}  // namespace DtmLib
