// GUIDs: creation from a strong random source, parsing and formatting.
#pragma once

#include <compare>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/com/hresult.h"

struct GUID {
  std::uint32_t Data1 = 0;
  std::uint16_t Data2 = 0;
  std::uint16_t Data3 = 0;
  std::uint8_t Data4[8] = {0, 0, 0, 0, 0, 0, 0, 0};

  friend constexpr bool operator==(const GUID& a, const GUID& b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i)
      if (a.Data4[i] != b.Data4[i]) return false;
    return true;
  }
  friend constexpr bool operator<(const GUID& a, const GUID& b) {
    if (a.Data1 != b.Data1) return a.Data1 < b.Data1;
    if (a.Data2 != b.Data2) return a.Data2 < b.Data2;
    if (a.Data3 != b.Data3) return a.Data3 < b.Data3;
    for (int i = 0; i < 8; ++i)
      if (a.Data4[i] != b.Data4[i]) return a.Data4[i] < b.Data4[i];
    return false;
  }
};

using IID = GUID;
using CLSID = GUID;
using REFIID = const GUID&;
using REFCLSID = const GUID&;
using REFGUID = const GUID&;

constexpr GUID GUID_NULL{};

// A new random (version 4) GUID from the operating system's random source.
HRESULT CoCreateGuid(GUID* guid);

namespace com {

// Upper-case registry form: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" or, unbraced, 36 characters.
std::wstring FormatGuid(const GUID& guid, bool braces = true);
// The same text written to `out` (38 characters braced, 36 unbraced; no
// terminator); returns the number of characters written.
std::size_t WriteGuidText(const GUID& guid, bool braces, wchar_t* out);
// Accepts the braced or the unbraced form, any letter case; nothing else.
std::optional<GUID> ParseGuid(std::wstring_view text);
GUID NewGuid();

}  // namespace com

// The original platform's text forms.
int StringFromGUID2(REFGUID guid, wchar_t* buffer, int capacity);  // braced; returns chars incl. terminator, 0 if too small
HRESULT CLSIDFromString(const wchar_t* text, CLSID* clsid);         // braced form only; CO_E_CLASSSTRING otherwise
HRESULT IIDFromString(const wchar_t* text, IID* iid);

template <>
struct std::hash<GUID> {
  std::size_t operator()(const GUID& g) const noexcept {
    std::size_t h = g.Data1;
    h = h * 1000003u ^ g.Data2;
    h = h * 1000003u ^ g.Data3;
    for (auto b : g.Data4) h = h * 1000003u ^ b;
    return h;
  }
};
