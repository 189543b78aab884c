#include "platform/com/guid.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

#include "platform/com/unknown.h"

namespace {

constexpr wchar_t kHexDigits[] = L"0123456789ABCDEF";
// Characters of the unbraced form: 8-4-4-4-12 hexadecimal digits.
constexpr std::size_t kUnbracedLength = 36;
constexpr std::size_t kBracedLength = 38;

void AppendHex(std::wstring& out, std::uint64_t value, int digits) {
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kHexDigits[(value >> shift) & 0xF];
}

int HexValue(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  return -1;
}

// Reads `digits` hexadecimal digits at `pos`; false when any is not one.
bool ReadHex(std::wstring_view text, std::size_t pos, int digits, std::uint64_t* value) {
  std::uint64_t v = 0;
  for (int i = 0; i < digits; ++i) {
    int d = HexValue(text[pos + static_cast<std::size_t>(i)]);
    if (d < 0) return false;
    v = (v << 4) | static_cast<std::uint64_t>(d);
  }
  *value = v;
  return true;
}

std::optional<GUID> ParseUnbraced(std::wstring_view t) {
  if (t.size() != kUnbracedLength) return std::nullopt;
  if (t[8] != L'-' || t[13] != L'-' || t[18] != L'-' || t[23] != L'-') return std::nullopt;
  GUID g;
  std::uint64_t v = 0;
  if (!ReadHex(t, 0, 8, &v)) return std::nullopt;
  g.Data1 = static_cast<std::uint32_t>(v);
  if (!ReadHex(t, 9, 4, &v)) return std::nullopt;
  g.Data2 = static_cast<std::uint16_t>(v);
  if (!ReadHex(t, 14, 4, &v)) return std::nullopt;
  g.Data3 = static_cast<std::uint16_t>(v);
  constexpr std::size_t kBytePos[8] = {19, 21, 24, 26, 28, 30, 32, 34};
  for (int i = 0; i < 8; ++i) {
    if (!ReadHex(t, kBytePos[i], 2, &v)) return std::nullopt;
    g.Data4[i] = static_cast<std::uint8_t>(v);
  }
  return g;
}

}  // namespace

HRESULT CoCreateGuid(GUID* guid) {
  if (guid == nullptr) return E_INVALIDARG;
  unsigned char bytes[16];
  std::size_t filled = 0;
  while (filled < sizeof(bytes)) {
    ssize_t got = getrandom(bytes + filled, sizeof(bytes) - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return HRESULT_FROM_WIN32(static_cast<DWORD>(errno));
    }
    filled += static_cast<std::size_t>(got);
  }
  GUID g;
  std::memcpy(&g.Data1, bytes, 4);
  std::memcpy(&g.Data2, bytes + 4, 2);
  std::memcpy(&g.Data3, bytes + 6, 2);
  std::memcpy(g.Data4, bytes + 8, 8);
  // Version 4 (random) in the high nibble of Data3, the RFC 4122 variant in Data4[0].
  g.Data3 = static_cast<std::uint16_t>((g.Data3 & 0x0FFF) | 0x4000);
  g.Data4[0] = static_cast<std::uint8_t>((g.Data4[0] & 0x3F) | 0x80);
  *guid = g;
  return S_OK;
}

namespace com {

std::wstring FormatGuid(const GUID& guid, bool braces) {
  std::wstring out;
  out.reserve(kBracedLength);
  if (braces) out += L'{';
  AppendHex(out, guid.Data1, 8);
  out += L'-';
  AppendHex(out, guid.Data2, 4);
  out += L'-';
  AppendHex(out, guid.Data3, 4);
  out += L'-';
  AppendHex(out, guid.Data4[0], 2);
  AppendHex(out, guid.Data4[1], 2);
  out += L'-';
  for (int i = 2; i < 8; ++i) AppendHex(out, guid.Data4[i], 2);
  if (braces) out += L'}';
  return out;
}

std::optional<GUID> ParseGuid(std::wstring_view text) {
  if (text.size() == kBracedLength) {
    if (text.front() != L'{' || text.back() != L'}') return std::nullopt;
    return ParseUnbraced(text.substr(1, kUnbracedLength));
  }
  return ParseUnbraced(text);
}

GUID NewGuid() {
  GUID g;
  ThrowIfFailed(CoCreateGuid(&g), L"GUID creation failed");
  return g;
}

}  // namespace com

int StringFromGUID2(REFGUID guid, wchar_t* buffer, int capacity) {
  if (buffer == nullptr || capacity < static_cast<int>(kBracedLength + 1)) return 0;
  std::wstring text = com::FormatGuid(guid, true);
  std::wmemcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<int>(text.size() + 1);
}

HRESULT CLSIDFromString(const wchar_t* text, CLSID* clsid) {
  if (clsid == nullptr) return E_INVALIDARG;
  *clsid = GUID_NULL;
  if (text == nullptr) return CO_E_CLASSSTRING;
  std::wstring_view view(text);
  if (view.size() != kBracedLength) return CO_E_CLASSSTRING;  // only the braced form
  auto parsed = com::ParseGuid(view);
  if (!parsed) return CO_E_CLASSSTRING;
  *clsid = *parsed;
  return S_OK;
}

HRESULT IIDFromString(const wchar_t* text, IID* iid) {
  if (iid == nullptr) return E_INVALIDARG;
  HRESULT hr = CLSIDFromString(text, iid);
  return hr == CO_E_CLASSSTRING ? E_INVALIDARG : hr;
}
