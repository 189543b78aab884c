#include "CoreLib/DtmLib/ItemValueCompare.h"

#include <exception>
#include <optional>

#include "CoreLib/DtmLib/DeviceDtm/CDeviceDtmBase.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "CoreLib/DtmLib/ValueRules.h"

namespace DtmLib {

std::wstring ItemValueText(const ItemValue& value) {
  try {
    return value.GetStringValue();
  } catch (const std::exception&) {
    return {};
  }
}

namespace {

// A Float as the shortest text of the 32-bit float it holds, so that two
// values equal as floats give the same text whatever their stored form (text
// or number, "25.50000000000000000000" or "25.5"), and two floats that
// differ give different texts however close to 0 they are; "inf" or "-inf"
// for an infinity, kept ("inf") or held by the device (its text form
// "1.#INF") alike; "NaN" for a value that is not a number (as every message
// spells it).
std::wstring FloatCompareText(const ItemValue& value) {
  const std::wstring text = ItemValueText(value);
  // Before the not-a-number texts, which "1.#INF" would pass for.
  if (const std::optional<float> infinity = InfinityOfText(TrimString(text))) return FloatValueText(*infinity);
  if (IsNotANumberText(text)) return L"NaN";
  float number = 0;
  try {
    number = value.GetFloatValue();
  } catch (const std::exception&) {
    return TrimString(text);
  }
  return FloatValueText(number);
}

// A whole number as the device holds it ("7" for "007", "0" for "-0"), so
// that two texts of one number compare equal; a text that is no whole number
// of the type keeps its trimmed text.
std::wstring WholeNumberCompareText(const ItemValue& value, DataItemType type) {
  const std::wstring text = TrimString(ItemValueText(value));
  if (text.empty() || !WholeNumberRefusal(type, com::Variant::Str(text).raw()).empty()) return text;
  return HeldValueText(type, com::Variant::Str(text).raw()).value_or(text);
}

}  // namespace

std::wstring CompareText(const ItemValue& value, DataItemType type) {
  if (type == DataItemType_Float) return FloatCompareText(value);
  if (WholeNumberRangeOf(type)) return WholeNumberCompareText(value, type);
  return TrimString(ItemValueText(value));
}

bool HoldsValue(const ItemValueResult& value, DataItemType type) {
  if (IsFailedStatus(value.GetStatus()) || value.Value().vt == VT_EMPTY || value.Value().vt == VT_NULL) return false;
  const bool text = type == DataItemType_String || type == DataItemType_PackedAscii;
  return text || !TrimString(ItemValueText(value)).empty();
}

}  // namespace DtmLib
