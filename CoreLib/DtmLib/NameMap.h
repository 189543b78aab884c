#pragma once
// Maps keyed by item, type or class names that are looked up on every
// transaction: hashed, and searchable by any wide string or view without
// building a std::wstring for the key.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace DtmLib {

// A multiply-and-shift hash over the name's characters, two of them (eight
// bytes) a step: a name is hashed on every look-up, and the library's byte
// hash costs about twice as much for the short ASCII names used here.
struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::wstring_view name) const noexcept {
    constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
    std::uint64_t hash = name.size() * kMultiplier;
    const wchar_t* at = name.data();
    std::size_t left = name.size();
    static_assert(sizeof(wchar_t) == 4);
    for (; left >= 2; left -= 2, at += 2) {
      std::uint64_t pair;
      std::memcpy(&pair, at, sizeof pair);
      hash = (hash ^ pair) * kMultiplier;
      hash ^= hash >> 29;
    }
    if (left != 0) hash = (hash ^ static_cast<std::uint32_t>(*at)) * kMultiplier;
    return static_cast<std::size_t>(hash ^ (hash >> 32));
  }
};

template <class Value>
using NameMap = std::unordered_map<std::wstring, Value, NameHash, std::equal_to<>>;

}  // namespace DtmLib
