// How the device rules take the values they decide from.
//
// Every rule takes its inputs as signed 32-bit integers (or, for the SPM
// thresholds, as 32-bit floats) through the item value's VARIANT conversion.
// That conversion raises an error for a value that does not convert (an
// interface, a null, a text that is no number, an unsigned number with bit 31
// set). The rules run on the transaction manager's worker and inside exported
// functions, where an escaping exception would end the process, so they take
// values only through these helpers: a value that does not convert is
// "nothing", and the rule reports that it could not decide.
#pragma once

#include <optional>

#include "CoreLib/DtmLib/Item.h"
#include "platform/win/types.h"

// The device rules are exported from the DTM library under their plain names.
#define DTMVARN_RULE_EXPORT extern "C" __attribute__((visibility("default")))

namespace dtmvarn::rules {

// The value as a signed 32-bit integer; nothing when it does not convert.
std::optional<LONG> IntValueOf(const DtmLib::ItemValue& value) noexcept;

// The value as a 32-bit float; nothing when it does not convert.
std::optional<float> FloatValueOf(const DtmLib::ItemValue& value) noexcept;

}  // namespace dtmvarn::rules
