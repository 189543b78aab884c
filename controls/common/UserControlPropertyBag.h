// The property bag a user control reads and writes its persisted properties
// through (ReadProperties / WriteProperties), over the container's bag.
#pragma once

#include <optional>
#include <string_view>

#include "controls/common/RuntimeVariant.h"
#include "platform/com/persist.h"

namespace DtmControls {

class PropertyBag {
 public:
  // A new in-memory bag, or one over the container's bag.
  PropertyBag();
  explicit PropertyBag(IPropertyBag* bag);

  // The stored value of `name` (letter case ignored) in the type it was
  // stored with, or `defaultValue` when there is none.
  Variant ReadProperty(std::wstring_view name, const Variant& defaultValue = {}) const;
  // Adds the entry unless `value` equals `defaultValue`: numbers (Booleans
  // count as -1 and 0) by value across widths, texts exactly; objects and
  // values of different kinds are always stored. Without a default the entry
  // is always stored. A bag that refuses the entry raises its run-time error.
  void WriteProperty(std::wstring_view name, const Variant& value,
                     const std::optional<Variant>& defaultValue = std::nullopt);

  IPropertyBag* Bag() const { return bag_.get(); }
  // The in-memory bag, when this bag is one (null over a container's bag).
  com::MemoryPropertyBag* Memory() const { return memory_.get(); }

  // Whether WriteProperty leaves out `value` for `defaultValue`.
  static bool EqualsDefault(const VARIANT& value, const VARIANT& defaultValue);

 private:
  com::ComPtr<IPropertyBag> bag_;
  com::ComPtr<com::MemoryPropertyBag> memory_;
};

}  // namespace DtmControls
