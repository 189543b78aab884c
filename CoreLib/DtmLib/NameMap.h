#pragma once
// Maps keyed by item, type or class names that are looked up on every
// transaction: hashed, and searchable by any wide string or view without
// building a std::wstring for the key.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace DtmLib {

struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::wstring_view name) const noexcept { return std::hash<std::wstring_view>{}(name); }
};

template <class Value>
using NameMap = std::unordered_map<std::wstring, Value, NameHash, std::equal_to<>>;

}  // namespace DtmLib
