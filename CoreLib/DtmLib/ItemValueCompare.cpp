#include "CoreLib/DtmLib/ItemValueCompare.h"

#include <cstdio>
#include <exception>

#include "CoreLib/DtmLib/DeviceDtm/CDeviceDtmBase.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "CoreLib/DtmLib/ValueRules.h"
#include "platform/log.h"

namespace DtmLib {

std::wstring ItemValueText(const ItemValue& value) {
  try {
    return value.GetStringValue();
  } catch (const std::exception&) {
    return {};
  }
}

namespace {

// A Float as "%.20f" of the 32-bit float widened to 64 bits, so that two
// values equal as floats give the same text whatever their stored form
// (text or number).
std::wstring FloatCompareText(const ItemValue& value) {
  const std::wstring text = ItemValueText(value);
  if (IsNotANumberText(text)) return L"0";
  float number = 0;
  try {
    number = value.GetFloatValue();
  } catch (const std::exception&) {
    return TrimString(text);
  }
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, "%.20f", static_cast<double>(number));
  return platform::Widen(buffer);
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
