// The project's value of an item against the device's, as the online compare
// and the download compare them: each value in one text form for the item's
// type, so that two values the device holds alike give the same text.
#pragma once

#include <string>

#include "CoreLib/DtmLib/Configuration/DataItemDefinition.h"
#include "CoreLib/DtmLib/Item.h"

namespace DtmLib {

// The text of a value as ItemValue::GetStringValue gives it; "" for an empty
// value or one without a text form.
std::wstring ItemValueText(const ItemValue& value);

// The compare form of a value: a Float as the shortest text of the 32-bit
// float it holds (FloatValueText; "inf" or "-inf" for a text that names an
// infinity, InfinityOfText; "NaN" for a not-a-number text; a text that is no
// number keeps its trimmed text), a
// whole number of a whole-number type as the device holds it ("7" for
// "007"), any other value as its text without leading and trailing white
// space. An empty value, or one without a text form, gives "".
std::wstring CompareText(const ItemValue& value, DataItemType type);

// A stored value a download can write: read without failure, and for an item
// that is not a text not empty or blank.
bool HoldsValue(const ItemValueResult& value, DataItemType type);

}  // namespace DtmLib
