// The standard font object of the control runtime: face, size, weight,
// character set and style, persisted as the fixed binary form that the
// control property streams carry after the font's class identifier.
//
// Persisted form (little-endian): version 8-bit (1), character set 16-bit,
// style flags 8-bit, weight 16-bit, size 32-bit (ten-thousandths of a point),
// face name length 8-bit, then that many single-byte characters.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/com/persist.h"
#include "platform/ui/dc.h"

namespace DtmControls {

// The class identifier the property streams store before a font.
inline constexpr CLSID kStdFontClsid{0x0BE35203, 0x8F91, 0x11CE, {0x9D, 0xE3, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51}};

// Style flag bits of the persisted form.
inline constexpr std::uint8_t kFontStyleItalic = 0x02;
inline constexpr std::uint8_t kFontStyleUnderline = 0x04;
inline constexpr std::uint8_t kFontStyleStrikethrough = 0x08;

// The largest font size a font object takes: 2048 points, in ten-thousandths
// of a point. Sizes are positive.
inline constexpr std::int32_t kMaxFontSizeTenThousandths = 2048 * 10000;

struct FontDescription {
  std::wstring name = L"MS Sans Serif";
  std::int32_t sizeTenThousandths = 82500;  // 8.25 pt
  std::int16_t weight = 400;
  std::int16_t charset = 0;
  std::uint8_t style = 0;

  bool Bold() const { return weight >= 700; }
  friend bool operator==(const FontDescription&, const FontDescription&) = default;
};

// The persisted form of a font, and back. Decoding reads from `bytes` at
// `*offset` and advances it; false when the bytes end early, the version is
// not 1, the size is not above 0 or above kMaxFontSizeTenThousandths, or the
// face name is longer than the bytes left.
std::vector<std::uint8_t> EncodeFontDescription(const FontDescription& font);
bool DecodeFontDescription(const std::uint8_t* bytes, std::size_t size, std::size_t* offset, FontDescription* font);

// What a control reads and changes of its font object.
struct IStdFontObject : IUnknown {
  static constexpr GUID kIID{0x5C8D2A41, 0x7E3B, 0x4F19, {0x8A, 0x62, 0x1D, 0x9E, 0x47, 0xB0, 0x3C, 0x11}};
  using BaseInterface = IUnknown;
  virtual HRESULT GetDescription(FontDescription* font) = 0;
  virtual HRESULT SetDescription(const FontDescription& font) = 0;
  // A new font object with the same description.
  virtual HRESULT Clone(IStdFontObject** copy) = 0;
};

class StdFont : public com::ComObject<IStdFontObject, IPersistStream> {
 public:
  StdFont() = default;
  explicit StdFont(FontDescription font) : font_(Held(std::move(font))) {}

  HRESULT GetDescription(FontDescription* font) override;
  HRESULT SetDescription(const FontDescription& font) override;
  HRESULT Clone(IStdFontObject** copy) override;

  HRESULT GetClassID(CLSID* classId) override;
  HRESULT IsDirty() override { return dirty_ ? S_OK : S_FALSE; }
  // Reads the persisted form; STG_E_READFAULT for a short or malformed one
  // (the font then keeps its previous description).
  HRESULT Load(IStream* stream) override;
  HRESULT Save(IStream* stream, BOOL clearDirty) override;
  HRESULT GetSizeMax(ULONGLONG* size) override;

  const FontDescription& Description() const { return font_; }

 private:
  // A font object holds only sizes its persisted form takes back (above 0, at
  // most kMaxFontSizeTenThousandths): a size beyond them is pulled to the
  // nearest, so whatever a control saves of its font loads again.
  static FontDescription Held(FontDescription font);

  ~StdFont() override = default;
  FontDescription font_;
  bool dirty_ = false;
};

com::ComPtr<IStdFontObject> MakeStdFont(const FontDescription& font = {});
// The description of a font object held in a variant (VT_UNKNOWN or
// VT_DISPATCH); false when it holds no font object.
bool FontOfVariant(const VARIANT& value, FontDescription* font);
// The drawing font of a description (point size at 96 dots per inch).
LOGFONTW ToLogFont(const FontDescription& font);

}  // namespace DtmControls
