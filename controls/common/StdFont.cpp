/*
 * Converts font descriptions to and from their binary record and wraps one description in a COM
 * object that loads, saves and copies it. Descriptions from callers pass through Held and those
 * from a stream through the decoder's checks, so the object holds a size within range and a name
 * without NUL either way. A change sets the dirty flag; a load, or a save asked to do so, clears
 * it.
 */
#include "controls/common/StdFont.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

namespace DtmControls {

// The default font gives 24 bytes: 11 fixed ones and the 13 characters of its face name.
std::vector<std::uint8_t> EncodeFontDescription(const FontDescription& font) {
  std::vector<std::uint8_t> out;
  auto put16 = [&out](std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  out.push_back(1);
  put16(static_cast<std::uint16_t>(font.charset));
  out.push_back(font.style);
  put16(static_cast<std::uint16_t>(font.weight));
  const auto size = static_cast<std::uint32_t>(font.sizeTenThousandths);
  // Lowest byte first: the default size 82500 is 0x00014244 and goes out as 44 42 01 00.
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>((size >> shift) & 0xFF));
  // Face names are single-byte text of at most 255 characters; a character
  // outside that range cannot be stored and becomes "?".
  const std::size_t length = std::min<std::size_t>(font.name.size(), 255);
  out.push_back(static_cast<std::uint8_t>(length));
  for (std::size_t i = 0; i < length; ++i) {
    const wchar_t c = font.name[i];
    out.push_back(c > 0 && c < 0x100 ? static_cast<std::uint8_t>(c) : static_cast<std::uint8_t>('?'));
  }
  return out;
}

// Works on a local position and a local description; the caller's offset and font are written only
// after the last check, so a failed decode changes neither.
bool DecodeFontDescription(const std::uint8_t* bytes, std::size_t size, std::size_t* offset, FontDescription* font) {
  std::size_t at = *offset;
  constexpr std::size_t kFixedPart = 1 + 2 + 1 + 2 + 4 + 1;
  // The first test must come first: the sizes are unsigned, and size - at would wrap to a huge
  // number for an offset past the end.
  if (at > size || size - at < kFixedPart) return false;
  if (bytes[at] != 1) return false;
  FontDescription read;
  read.charset = static_cast<std::int16_t>(bytes[at + 1] | (bytes[at + 2] << 8));
  read.style = bytes[at + 3];
  read.weight = static_cast<std::int16_t>(bytes[at + 4] | (bytes[at + 5] << 8));
  // The bytes are widened to unsigned before shifting, so a set top bit does not shift into an
  // int's sign; such a size turns negative in the final cast and is refused below.
  read.sizeTenThousandths = static_cast<std::int32_t>(static_cast<std::uint32_t>(bytes[at + 6]) |
                                                      (static_cast<std::uint32_t>(bytes[at + 7]) << 8) |
                                                      (static_cast<std::uint32_t>(bytes[at + 8]) << 16) |
                                                      (static_cast<std::uint32_t>(bytes[at + 9]) << 24));
  // A size the font's own FontSize refuses is damage, not a font.
  if (read.sizeTenThousandths <= 0 || read.sizeTenThousandths > kMaxFontSizeTenThousandths) return false;
  const std::size_t faceLength = bytes[at + 10];
  at += kFixedPart;
  if (size - at < faceLength) return false;
  // A face name is text: it ends at its first NUL, as it does when the font
  // is made (the name handed to the window system stops there too).
  const std::uint8_t* face = bytes + at;
  // The offset still moves by the whole announced length, so bytes behind a NUL are skipped and
  // the next reader starts after the record.
  read.name.assign(face, std::find(face, face + faceLength, std::uint8_t{0}));
  *offset = at + faceLength;
  *font = std::move(read);
  return true;
}

HRESULT StdFont::GetDescription(FontDescription* font) {
  if (font == nullptr) return E_POINTER;
  *font = font_;
  return S_OK;
}

// A size of 0 becomes 1 and one of 20480001 becomes 20480000; the name is cut at its first NUL, as
// the decoder does.
FontDescription StdFont::Held(FontDescription font) {
  font.sizeTenThousandths = std::clamp(font.sizeTenThousandths, 1, kMaxFontSizeTenThousandths);
  font.name.erase(std::find(font.name.begin(), font.name.end(), L'\0'), font.name.end());
  return font;
}

HRESULT StdFont::SetDescription(const FontDescription& font) {
  font_ = Held(font);
  dirty_ = true;
  return S_OK;
}

// The copy is a separate object that starts out not dirty, whatever the state of this one; Detach
// hands its reference to the caller.
HRESULT StdFont::Clone(IStdFontObject** copy) {
  if (copy == nullptr) return E_POINTER;
  *copy = MakeStdFont(font_).Detach();
  return S_OK;
}

HRESULT StdFont::GetClassID(CLSID* classId) {
  if (classId == nullptr) return E_POINTER;
  *classId = kStdFontClsid;
  return S_OK;
}

// Takes exactly the record's bytes from the stream, so whatever follows it can be read next. A
// failure keeps the font but does not move the stream back.
HRESULT StdFont::Load(IStream* stream) {
  if (stream == nullptr) return E_POINTER;
  // The fixed part first, then the face name its last byte announces.
  std::uint8_t buffer[11 + 255];
  ULONG read = 0;
  if (FAILED(stream->Read(buffer, 11, &read)) || read != 11) return STG_E_READFAULT;
  const ULONG faceLength = buffer[10];
  if (faceLength > 0 && (FAILED(stream->Read(buffer + 11, faceLength, &read)) || read != faceLength))
    return STG_E_READFAULT;
  std::size_t offset = 0;
  FontDescription font;
  if (!DecodeFontDescription(buffer, 11 + faceLength, &offset, &font)) return STG_E_READFAULT;
  // No call to Held is needed here, as the decoder has already refused sizes out of range and cut
  // the name.
  font_ = std::move(font);
  dirty_ = false;
  return S_OK;
}

HRESULT StdFont::Save(IStream* stream, BOOL clearDirty) {
  if (stream == nullptr) return E_POINTER;
  const auto bytes = EncodeFontDescription(font_);
  ULONG written = 0;
  HRESULT hr = stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
  if (FAILED(hr)) return hr;
  // A stream may report success for a partial write; the font then stays dirty.
  if (written != bytes.size()) return STG_E_WRITEFAULT;
  if (clearDirty) dirty_ = false;
  return S_OK;
}

// Encodes the font just to measure it, so the result is the exact size of the present record, at
// most 266 bytes.
HRESULT StdFont::GetSizeMax(ULONGLONG* size) {
  if (size == nullptr) return E_POINTER;
  *size = EncodeFontDescription(font_).size();
  return S_OK;
}

com::ComPtr<IStdFontObject> MakeStdFont(const FontDescription& font) {
  return com::ComPtr<IStdFontObject>(new StdFont(font));
}

bool FontOfVariant(const VARIANT& value, FontDescription* font) {
  // Both kinds can be read through punkVal because IDispatch derives from IUnknown; QueryInterface
  // then decides whether the object is a font.
  if ((value.vt != VT_UNKNOWN && value.vt != VT_DISPATCH) || value.punkVal == nullptr) return false;
  com::ComPtr<IStdFontObject> object;
  if (FAILED(value.punkVal->QueryInterface(uuidof<IStdFontObject>(), object.OutVoid()))) return false;
  return SUCCEEDED(object->GetDescription(font));
}

LOGFONTW ToLogFont(const FontDescription& font) {
  LOGFONTW lf;
  // Ten-thousandths of a point to pixels at 96 dots per inch; negative: the
  // character height, as a point size asks for.
  lf.lfHeight = -static_cast<LONG>(std::lround(font.sizeTenThousandths / 10000.0 * 96.0 / 72.0));
  // Boldness travels in the weight alone; the style flags carry only italic, underline and
  // strikethrough.
  lf.lfWeight = font.weight;
  lf.lfItalic = (font.style & kFontStyleItalic) ? 1 : 0;
  lf.lfUnderline = (font.style & kFontStyleUnderline) ? 1 : 0;
  lf.lfStrikeOut = (font.style & kFontStyleStrikethrough) ? 1 : 0;
  lf.lfCharSet = static_cast<BYTE>(font.charset);
  std::wcsncpy(lf.lfFaceName, font.name.c_str(), LF_FACESIZE - 1);
  return lf;
}

}  // namespace DtmControls
