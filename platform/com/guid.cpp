/*
 * Converts GUIDs between their binary and text forms and creates random ones. All formatting goes
 * through WriteGuid and all parsing through ParseUnbraced; the public functions add only their own
 * buffer rules, accepted forms and error codes. CLSIDFromString relies on com::ParseGuid, and
 * IIDFromString wraps CLSIDFromString in turn. The only shared data is a digit table built at
 * compile time, so the functions can be called in any order.
 */
#include "platform/com/guid.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

#include "platform/com/unknown.h"

namespace {

// Characters of the unbraced form: 8-4-4-4-12 hexadecimal digits.
constexpr std::size_t kUnbracedLength = 36;
// The unbraced length plus the two braces; neither length counts a terminator.
constexpr std::size_t kBracedLength = 38;

// The two upper-case hexadecimal digits of each byte value.
struct HexPairs {
  // Indexed by byte value: 0xA5 gives 'A' then '5'. The pairs are not terminated strings.
  wchar_t digits[256][2];
};

constexpr HexPairs MakeHexPairs() {
  constexpr wchar_t kHexDigits[] = L"0123456789ABCDEF";
  HexPairs pairs{};
  for (int b = 0; b < 256; ++b) {
    pairs.digits[b][0] = kHexDigits[b >> 4];
    pairs.digits[b][1] = kHexDigits[b & 0xF];
  }
  return pairs;
}

constexpr HexPairs kHexPairs = MakeHexPairs();

// Writes the text form (kBracedLength or kUnbracedLength characters, no
// terminator) to `out`; returns the number of characters written.
std::size_t WriteGuid(const GUID& guid, bool braces, wchar_t* out) {
  // The bytes in the order they are written: the three numbers most
  // significant byte first, then Data4 as it is.
  const std::uint8_t bytes[16] = {
      static_cast<std::uint8_t>(guid.Data1 >> 24), static_cast<std::uint8_t>(guid.Data1 >> 16),
      static_cast<std::uint8_t>(guid.Data1 >> 8),  static_cast<std::uint8_t>(guid.Data1),
      static_cast<std::uint8_t>(guid.Data2 >> 8),  static_cast<std::uint8_t>(guid.Data2),
      static_cast<std::uint8_t>(guid.Data3 >> 8),  static_cast<std::uint8_t>(guid.Data3),
      guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6],
      guid.Data4[7]};
  wchar_t* p = out;
  if (braces) *p++ = L'{';
  for (int i = 0; i < 16; ++i) {
    // Dashes go before bytes 4, 6, 8 and 10, which splits the 16 bytes into groups of 4-2-2-2-6,
    // that is 8-4-4-4-12 digits.
    if (i == 4 || i == 6 || i == 8 || i == 10) *p++ = L'-';
    *p++ = kHexPairs.digits[bytes[i]][0];
    *p++ = kHexPairs.digits[bytes[i]][1];
  }
  if (braces) *p++ = L'}';
  return static_cast<std::size_t>(p - out);
}

// Compares explicit ranges, so the result does not depend on the locale; -1 marks a character that
// is no hexadecimal digit.
int HexValue(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  return -1;
}

// Reads `digits` hexadecimal digits at `pos`; false when any is not one.
bool ReadHex(std::wstring_view text, std::size_t pos, int digits, std::uint64_t* value) {
  // The caller must have checked that pos + digits lies within the text. At most 16 digits fit the
  // accumulator, and *value stays untouched on failure.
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
  // Checking the length first is what makes the fixed indexes below valid.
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
  // Start of each Data4 byte's two digits; the step from 21 to 24 jumps over the dash at 23.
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
  // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop goes
  // on from where it stopped.
  while (filled < sizeof(bytes)) {
    ssize_t got = getrandom(bytes + filled, sizeof(bytes) - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return HRESULT_FROM_WIN32(static_cast<DWORD>(errno));
    }
    filled += static_cast<std::size_t>(got);
  }
  GUID g;
  // Copied in host byte order, which does not matter for random bytes.
  std::memcpy(&g.Data1, bytes, 4);
  std::memcpy(&g.Data2, bytes + 4, 2);
  std::memcpy(&g.Data3, bytes + 6, 2);
  std::memcpy(g.Data4, bytes + 8, 8);
  // Version 4 (random) in the high nibble of Data3, the RFC 4122 variant in Data4[0].
  g.Data3 = static_cast<std::uint16_t>((g.Data3 & 0x0FFF) | 0x4000);
  // Keeps the low six bits and sets the top two to 10, so 0xFF becomes 0xBF and the fourth group
  // starts with 8, 9, A or B.
  g.Data4[0] = static_cast<std::uint8_t>((g.Data4[0] & 0x3F) | 0x80);
  *guid = g;
  return S_OK;
}

namespace com {

std::size_t WriteGuidText(const GUID& guid, bool braces, wchar_t* out) { return WriteGuid(guid, braces, out); }

std::wstring FormatGuid(const GUID& guid, bool braces) {
  // Sized for the longer form; the length is passed to the string, so no terminator is needed.
  wchar_t text[kBracedLength];
  return std::wstring(text, WriteGuid(guid, braces, text));
}

std::optional<GUID> ParseGuid(std::wstring_view text) {
  // The length alone selects the form; a text of any other length fails in ParseUnbraced.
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
  // The braced text needs 39 characters with its terminator; with less room nothing is written.
  if (buffer == nullptr || capacity < static_cast<int>(kBracedLength + 1)) return 0;
  const std::size_t length = WriteGuid(guid, true, buffer);
  buffer[length] = L'\0';
  return static_cast<int>(length + 1);
}

HRESULT CLSIDFromString(const wchar_t* text, CLSID* clsid) {
  if (clsid == nullptr) return E_INVALIDARG;
  *clsid = GUID_NULL;
  // The output is already GUID_NULL here, so a bad text leaves a defined value behind.
  if (text == nullptr) return CO_E_CLASSSTRING;
  std::wstring_view view(text);
  // ParseGuid would also take the 36-character form, so it has to be ruled out first.
  if (view.size() != kBracedLength) return CO_E_CLASSSTRING;  // only the braced form
  auto parsed = com::ParseGuid(view);
  if (!parsed) return CO_E_CLASSSTRING;
  *clsid = *parsed;
  return S_OK;
}

HRESULT IIDFromString(const wchar_t* text, IID* iid) {
  if (iid == nullptr) return E_INVALIDARG;
  HRESULT hr = CLSIDFromString(text, iid);
  // Only the code for a malformed text is changed; the output follows CLSIDFromString, GUID_NULL
  // on a bad text included.
  return hr == CO_E_CLASSSTRING ? E_INVALIDARG : hr;
}
