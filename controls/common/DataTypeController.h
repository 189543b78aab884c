// Converts a value to the variant type named by an item's data-type name,
// keeps a data-type value of its own, and maps the access texts of item
// definitions to AccessType. Plain logic: no window, no DTM object.
#pragma once

#include <string_view>

#include "controls/common/RuntimeVariant.h"
#include "interfaces/DtmControls.h"

namespace DtmControls {

class DataTypeController {
 public:
  // Stores a copy of the value as given.
  void SetDataType(const Variant& value) { dataType_ = value; }
  // "String" when the stored value equals the number 1 (a number 1, or a text
  // that reads as 1), the stored value otherwise. Raises type mismatch (13)
  // for a stored text that does not read as a number.
  Variant DataType() const;

  // newValue converted by the lower-cased type name: "int16" to a 16-bit
  // integer, "int32" to a 32-bit integer, "float" to a double, "bool" and
  // "boolean" to a Boolean, "byte" to an unsigned byte; any other name (and
  // none) to its text form. Raises 6, 13 or 94 when the value does not convert.
  // The stored data type takes no part.
  Variant MatchType(const Variant& newValue, std::wstring_view strType = {}) const;

  // "Read", "Write", "ReadWrite" (exact, case-sensitive) give ReadOnly,
  // WriteOnly, ReadWrite; any other text gives ReadOnly.
  AccessType GetAccessType(std::wstring_view strAccessType) const;

 private:
  Variant dataType_;
};

}  // namespace DtmControls
