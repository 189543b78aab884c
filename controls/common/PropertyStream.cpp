/*
 * Stores a property bag as one block of bytes and reads it back. The block has an 8-byte header
 * with signature and total length, then entries chained by relative links, each holding type,
 * name, name hash and value. Encoding writes placeholders for lengths and links and patches them
 * once the sizes are known; decoding checks the chain and fills the bag only after the last entry
 * has passed. Further functions compare stored values, and wrap or unwrap such blocks for dialog
 * resources and form data.
 */
#include "controls/common/PropertyStream.h"

#include <log4cxx/logger.h>

#include <cstring>
#include <cwctype>
#include <limits>

#include "controls/common/StdFont.h"
#include "platform/log.h"

namespace DtmControls {
namespace {

log4cxx::LoggerPtr PropertyStreamLogger() { return log4cxx::Logger::getLogger("DTMControlsVarnP.PropertyStream"); }

// Type (2), name length (2), name hash (4) and link (4).
constexpr std::size_t kEntryHeaderSize = 12;

// Appends numbers low byte first, whatever the byte order of the machine. The buffer is public so
// that encoders can measure entries, patch them and move the result out.
class StreamWriter {
 public:
  void U8(std::uint8_t v) { bytes.push_back(v); }
  void U16(std::uint16_t v) {
    U8(static_cast<std::uint8_t>(v & 0xFF));
    U8(static_cast<std::uint8_t>(v >> 8));
  }
  void U32(std::uint32_t v) {
    U16(static_cast<std::uint16_t>(v & 0xFFFF));
    U16(static_cast<std::uint16_t>(v >> 16));
  }
  void U64(std::uint64_t v) {
    U32(static_cast<std::uint32_t>(v & 0xFFFFFFFFu));
    U32(static_cast<std::uint32_t>(v >> 32));
  }
  // The text as UTF-16 code units (Utf16Units of it).
  void Text16(std::wstring_view text) {
    for (wchar_t c : text) {
      const auto code = static_cast<std::uint32_t>(c);
      // A character above U+FFFF becomes a surrogate pair: U+1F600 leaves 0xF600 after the
      // subtraction, which gives 0xD83D and 0xDE00. Surrogates already in the text pass through
      // unchanged.
      if (code > 0xFFFF) {
        U16(static_cast<std::uint16_t>(0xD800 + ((code - 0x10000) >> 10)));
        U16(static_cast<std::uint16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
      } else {
        U16(static_cast<std::uint16_t>(code));
      }
    }
  }
  void Raw(std::span<const BYTE> data) { bytes.insert(bytes.end(), data.begin(), data.end()); }
  void PadTo4() {
    while (bytes.size() % 4 != 0) U8(0);
  }
  // Overwrites four bytes that must already be in the buffer, normally a placeholder written
  // earlier.
  void Put32At(std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<BYTE>((v >> (8 * i)) & 0xFF);
  }
  std::vector<BYTE> bytes;
};

// Reads numbers low byte first and advances `at`. The read methods check no bounds, so the caller
// must ask Has first. The end is given separately because a stream may be shorter than the bytes
// it lies in.
class StreamReader {
 public:
  StreamReader(std::span<const BYTE> bytes, std::size_t end) : bytes_(bytes), end_(end) {}
  // Testing the position first keeps the unsigned subtraction from wrapping.
  bool Has(std::size_t count) const { return at <= end_ && end_ - at >= count; }
  std::uint16_t U16() {
    const std::uint16_t v = static_cast<std::uint16_t>(bytes_[at] | (bytes_[at + 1] << 8));
    at += 2;
    return v;
  }
  std::uint32_t U32() {
    const std::uint32_t lo = U16();
    return lo | (static_cast<std::uint32_t>(U16()) << 16);
  }
  std::uint64_t U64() {
    const std::uint64_t lo = U32();
    return lo | (static_cast<std::uint64_t>(U32()) << 32);
  }
  // `units` UTF-16 code units as text: a high surrogate followed by a low
  // one is one character; a surrogate without its partner stays as it is.
  std::wstring Text16(std::size_t units) {
    std::wstring text;
    text.reserve(units);
    for (std::size_t i = 0; i < units; ++i) {
      const std::uint16_t unit = U16();
      // The test on i keeps the look ahead inside this text; otherwise the bytes of the following
      // value could be taken for a low surrogate.
      if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units) {
        const std::uint16_t next = static_cast<std::uint16_t>(bytes_[at] | (bytes_[at + 1] << 8));
        if (next >= 0xDC00 && next <= 0xDFFF) {
          at += 2;
          ++i;
          // 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
          text.push_back(static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00)));
          continue;
        }
      }
      text.push_back(static_cast<wchar_t>(unit));
    }
    return text;
  }
  BYTE U8() { return bytes_[at++]; }
  const BYTE* Data() const { return bytes_.data(); }
  std::size_t End() const { return end_; }
  std::size_t at = 0;

 private:
  std::span<const BYTE> bytes_;
  std::size_t end_;
};

// The whole text of a BSTR, NULs included.
std::wstring_view BstrView(BSTR text) {
  return text == nullptr ? std::wstring_view() : std::wstring_view(text, SysStringLen(text));
}

// The number of UTF-16 code units of `text`; nothing for a character beyond
// U+10FFFF, which UTF-16 cannot hold.
std::optional<std::size_t> Utf16UnitsOf(std::wstring_view text) {
  std::size_t units = 0;
  for (wchar_t c : text) {
    const auto code = static_cast<std::uint32_t>(c);
    if (code > 0x10FFFF) return std::nullopt;
    units += code > 0xFFFF ? 2 : 1;
  }
  return units;
}
// Answers 0 for a text that cannot be encoded. EncodePropertyStream rules that case out with
// Utf16UnitsOf before a string value is written.
std::size_t Utf16Units(std::wstring_view text) { return Utf16UnitsOf(text).value_or(0); }

// Appends the value of one entry; false with the reason for a type the
// stream cannot hold.
bool WriteEntryValue(StreamWriter& out, const VARIANT& value, std::string* why) {
  switch (value.vt) {
    // These have no value bytes; the type code in the entry header says it all.
    case VT_EMPTY:
    case VT_NULL:
      return true;
    case VT_I1:
    case VT_UI1:
      out.U8(value.bVal);
      return true;
    case VT_I2:
    case VT_UI2:
      out.U16(static_cast<std::uint16_t>(value.iVal));
      return true;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_ERROR:
      out.U32(static_cast<std::uint32_t>(value.lVal));
      return true;
    case VT_R4: {
      std::uint32_t bits = 0;
      std::memcpy(&bits, &value.fltVal, sizeof bits);
      out.U32(bits);
      return true;
    }
    case VT_R8:
    case VT_DATE: {
      std::uint64_t bits = 0;
      std::memcpy(&bits, &value.dblVal, sizeof bits);
      out.U64(bits);
      return true;
    }
    case VT_CY:
    case VT_I8:
    case VT_UI8:
      out.U64(static_cast<std::uint64_t>(value.llVal));
      return true;
    case VT_BOOL:
      // Any non-zero value is stored as 0xFFFF, so the original bit pattern of a true value is not
      // kept.
      out.U16(value.boolVal ? 0xFFFF : 0);
      return true;
    case VT_BSTR: {
      const std::wstring_view text = BstrView(value.bstrVal);
      // The count is in UTF-16 units, not bytes, and no terminator is written.
      out.U32(static_cast<std::uint32_t>(Utf16Units(text)));
      out.Text16(text);
      return true;
    }
    // An object is stored as its class identifier followed by whatever its own Save wrote. No
    // length is stored, so a reader has to understand the class's format to find where the value
    // ends.
    case VT_UNKNOWN:
    case VT_DISPATCH: {
      com::ComPtr<IPersistStream> persist;
      if (value.punkVal == nullptr ||
          FAILED(value.punkVal->QueryInterface(uuidof<IPersistStream>(), persist.OutVoid()))) {
        *why = "an object that cannot be persisted";
        return false;
      }
      CLSID clsid{};
      auto memory = com::CreateMemoryStream();
      std::vector<BYTE> saved;
      if (FAILED(persist->GetClassID(&clsid)) || FAILED(persist->Save(memory.get(), FALSE)) ||
          FAILED(com::GetMemoryStreamBytes(memory.get(), &saved))) {
        *why = "an object that failed to save itself";
        return false;
      }
      out.U32(clsid.Data1);
      out.U16(clsid.Data2);
      out.U16(clsid.Data3);
      out.Raw(std::span<const BYTE>(clsid.Data4, 8));
      out.Raw(saved);
      return true;
    }
    default:
      *why = "a value of variant type " + std::to_string(value.vt);
      return false;
  }
}

// Logs the reason before moving it into the caller's string, and answers the one HRESULT used for
// damaged streams, so the decoder can refuse in a single return.
HRESULT Refuse(std::string reason, std::string* error) {
  LOG4CXX_ERROR(PropertyStreamLogger(), "Property stream refused: " << reason);
  if (error) *error = std::move(reason);
  return STG_E_READFAULT;
}

// Reads one entry's value of type `type`; false when it leaves the stream or
// the type is unknown (`why` says which).
bool ReadEntryValue(StreamReader& in, std::uint16_t type, com::Variant* value, std::string* why) {
  // A `break` in the switch means too few bytes are left and leads to the shared reason after it;
  // the other failures set their own reason and return directly.
  VARIANT raw{};
  raw.vt = type;
  switch (type) {
    case VT_EMPTY:
      *value = com::Variant();
      return true;
    case VT_NULL:
      *value = com::Variant::Null();
      return true;
    case VT_I1:
    case VT_UI1:
      if (!in.Has(1)) break;
      raw.bVal = in.U8();
      *value = com::Variant(raw);
      return true;
    case VT_I2:
      if (!in.Has(2)) break;
      *value = com::Variant::I2(static_cast<SHORT>(in.U16()));
      return true;
    case VT_UI2:
      if (!in.Has(2)) break;
      raw.uiVal = in.U16();
      *value = com::Variant(raw);
      return true;
    case VT_I4:
      if (!in.Has(4)) break;
      *value = com::Variant::I4(static_cast<LONG>(in.U32()));
      return true;
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_ERROR:
      if (!in.Has(4)) break;
      raw.ulVal = in.U32();
      *value = com::Variant(raw);
      return true;
    case VT_R4: {
      if (!in.Has(4)) break;
      const std::uint32_t bits = in.U32();
      std::memcpy(&raw.fltVal, &bits, sizeof bits);
      *value = com::Variant(raw);
      return true;
    }
    case VT_R8:
    case VT_DATE: {
      if (!in.Has(8)) break;
      const std::uint64_t bits = in.U64();
      std::memcpy(&raw.dblVal, &bits, sizeof bits);
      *value = com::Variant(raw);
      return true;
    }
    case VT_CY:
    case VT_I8:
    case VT_UI8:
      if (!in.Has(8)) break;
      raw.ullVal = in.U64();
      *value = com::Variant(raw);
      return true;
    case VT_BOOL:
      if (!in.Has(2)) break;
      *value = com::Variant::Bool(in.U16() != 0);
      return true;
    case VT_BSTR: {
      if (!in.Has(4)) break;
      const std::size_t units = in.U32();
      // Comparing with half the remaining bytes avoids doubling a count read from the stream, and
      // refuses a huge count before Text16 reserves memory for it. With 10 bytes left, at most 5
      // units pass.
      if (units > (in.End() - in.at) / 2) break;
      *value = com::Variant::Str(in.Text16(units));
      return true;
    }
    // Objects arrive under this type only, because the encoder stores VT_DISPATCH as VT_UNKNOWN; a
    // stream with VT_DISPATCH itself is refused as an unknown type.
    case VT_UNKNOWN: {
      if (!in.Has(16)) break;
      CLSID clsid{};
      clsid.Data1 = in.U32();
      clsid.Data2 = in.U16();
      clsid.Data3 = in.U16();
      for (auto& b : clsid.Data4) b = in.Data()[in.at++];
      if (!(clsid == kStdFontClsid)) {
        *why = "an object of class " + platform::Narrow(com::FormatGuid(clsid)) + ", which is not a font";
        return false;
      }
      FontDescription font;
      // The font decoder advances a copy of the position, which is taken over only when decoding
      // succeeds.
      std::size_t at = in.at;
      if (!DecodeFontDescription(in.Data(), in.End(), &at, &font)) {
        *why = "a damaged font";
        return false;
      }
      in.at = at;
      auto object = MakeStdFont(font);
      *value = com::Variant::Unknown(object.get());
      return true;
    }
    default:
      *why = "unknown type code " + std::to_string(type);
      return false;
  }
  *why = "a value that leaves the stream";
  return false;
}

// The caller must make sure four bytes exist at `at`. Each byte is widened before shifting, since
// shifting a promoted int by 24 could reach its sign bit.
std::uint32_t ReadU32(std::span<const BYTE> bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) | (static_cast<std::uint32_t>(bytes[at + 1]) << 8) |
         (static_cast<std::uint32_t>(bytes[at + 2]) << 16) | (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

}  // namespace

// Rotates the hash left by 13 bits and then mixes in the low 16 bits of the lower-cased character.
// For "ab", 0x61 becomes 0xC2000 and then 0xC2062; "AB" gives the same, and an empty name gives 0.
// The result is stored in streams, so a changed formula would make existing ones fail the hash
// check.
std::uint32_t PropertyNameHash(std::wstring_view name) {
  std::uint32_t h = 0;
  for (wchar_t c : name) {
    const auto unit = static_cast<std::uint16_t>(std::towlower(static_cast<wint_t>(c)));
    h = (h << 13) | (h >> 19);
    h ^= unit;
  }
  return h;
}

// Encoding, decoding and comparing all pass names through here, so the hash and the stored letters
// agree on one form.
std::wstring StoredPropertyName(std::wstring_view name) {
  std::wstring lower(name);
  for (auto& c : lower) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
  return lower;
}

// `*stream` is assigned only at the end, so a refused property leaves the caller's bytes as they
// were. One property that cannot be stored fails the whole bag.
HRESULT EncodePropertyStream(const com::MemoryPropertyBag& bag, std::vector<BYTE>* stream, std::string* error) {
  if (stream == nullptr) return E_POINTER;
  StreamWriter out;
  out.U32(kPropertyStreamSignature);
  out.U32(0);  // length, filled in below
  std::size_t lastEntry = 0;
  bool any = false;
  for (const std::wstring& name : bag.Names()) {
    const std::wstring stored = StoredPropertyName(name);
    auto value = bag.Get(name);
    std::string why;
    const auto nameUnits = Utf16UnitsOf(stored);
    // The missing count must be tested first, as the next test dereferences it. The upper limit
    // comes from the 16-bit length field in the entry header.
    if (!nameUnits) why = "a name with a character beyond U+10FFFF";
    else if (*nameUnits > 0xFFFF) why = "a name too long to store";
    const std::size_t start = out.bytes.size();
    if (why.empty()) {
      // Both object types are written as VT_UNKNOWN, the one object type ReadEntryValue accepts.
      out.U16(value->vt() == VT_DISPATCH ? static_cast<VARTYPE>(VT_UNKNOWN) : value->vt());
      out.U16(static_cast<std::uint16_t>(*nameUnits));
      out.U32(PropertyNameHash(stored));
      out.U32(0);  // link, filled in below
      out.Text16(stored);
      // Checked before the value is written, because WriteEntryValue casts the unit count to 32
      // bits without a test of its own.
      if (value->vt() == VT_BSTR) {
        const auto units = Utf16UnitsOf(BstrView(value->raw().bstrVal));
        if (!units) why = "a character beyond U+10FFFF";
        else if (*units > std::numeric_limits<std::uint32_t>::max() / 4) why = "a text too long to store";
      }
      if (why.empty()) WriteEntryValue(out, value->raw(), &why);
    }
    if (!why.empty()) {
      std::string reason = "property \"" + platform::Narrow(name) + "\" holds " + why;
      LOG4CXX_ERROR(PropertyStreamLogger(), "Property stream not written: " << reason);
      if (error) *error = std::move(reason);
      return E_INVALIDARG;
    }
    // Padding comes before the link is measured, so the link leads straight to the next entry. A
    // name of two units with a VT_I2 value takes 12 + 4 + 2 = 18 bytes, padded to 20, and its link
    // is 20.
    out.PadTo4();
    out.Put32At(start + 8, static_cast<std::uint32_t>(out.bytes.size() - start));
    lastEntry = start;
    any = true;
  }
  // The last link is replaced by the negative distance to the first entry, which starts at offset
  // 8. A last entry at 28 gets -20; a single entry gets 0. An empty bag has no link to patch and
  // gives just the 8-byte header.
  if (any) out.Put32At(lastEntry + 8, static_cast<std::uint32_t>(-static_cast<std::int64_t>(lastEntry - 8)));
  out.Put32At(4, static_cast<std::uint32_t>(out.bytes.size()));
  *stream = std::move(out.bytes);
  return S_OK;
}

// Types must match exactly: a VT_I2 of 5 differs from a VT_I4 of 5. Types not listed count as
// different, even when compared with themselves.
bool SameStoredValue(const VARIANT& a, const VARIANT& b) {
  if (a.vt != b.vt) return false;
  switch (a.vt) {
    case VT_EMPTY:
    case VT_NULL:
      return true;
    case VT_I1:
    case VT_UI1:
      return a.bVal == b.bVal;
    case VT_I2:
    case VT_UI2:
      return a.uiVal == b.uiVal;
    case VT_BOOL:
      return (a.boolVal != 0) == (b.boolVal != 0);
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_ERROR:
    // Floating-point values are compared by their bits, so 0.0 and -0.0 differ while a NaN equals
    // an identical NaN.
    case VT_R4:
      return a.ulVal == b.ulVal;
    case VT_R8:
    case VT_DATE:
    case VT_CY:
    case VT_I8:
    case VT_UI8:
      return a.ullVal == b.ullVal;
    case VT_BSTR:
      return BstrView(a.bstrVal) == BstrView(b.bstrVal);
    case VT_UNKNOWN:
    case VT_DISPATCH: {
      // Decoding creates a new font object, so fonts are compared by description; other objects
      // are the same only when the pointers are.
      FontDescription x, y;
      if (FontOfVariant(a, &x) && FontOfVariant(b, &y)) return x == y;
      return a.punkVal == b.punkVal;
    }
    default:
      return false;
  }
}

// Reports the first difference found: count, then names and their order, then values. Names may
// differ in letter case.
bool SameStoredBag(const com::MemoryPropertyBag& a, const com::MemoryPropertyBag& b, std::string* difference) {
  auto differ = [difference](std::string what) {
    if (difference) *difference = std::move(what);
    return false;
  };
  const std::vector<std::wstring> names = a.Names(), others = b.Names();
  if (names.size() != others.size()) return differ("the number of entries");
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (StoredPropertyName(names[i]) != StoredPropertyName(others[i]))
      return differ("the names or their order at \"" + platform::Narrow(names[i]) + "\"");
  }
  for (const std::wstring& name : names) {
    if (!SameStoredValue(a.Get(name)->raw(), b.Get(name)->raw())) return differ("\"" + platform::Narrow(name) + "\"");
  }
  return true;
}

// The size is checked before the header is read, and the stored length may be smaller than the
// bytes given; what lies beyond it is ignored. A length of exactly 8 is a valid stream without
// entries.
HRESULT DecodePropertyStream(std::span<const BYTE> bytes, com::MemoryPropertyBag* bag, std::string* error) {
  if (bag == nullptr) return E_POINTER;
  if (bytes.size() < 8) return Refuse("fewer than 8 bytes", error);
  if (ReadU32(bytes, 0) != kPropertyStreamSignature) return Refuse("wrong signature", error);
  const std::uint32_t length = ReadU32(bytes, 4);
  if (length < 8 || length > bytes.size()) return Refuse("stream length " + std::to_string(length) + " beyond the " +
                                                             std::to_string(bytes.size()) + " bytes given", error);
  if (length % 4 != 0) return Refuse("stream length " + std::to_string(length) + " not a multiple of 4", error);
  // Decoded into a list first: a damaged stream changes nothing in the bag.
  std::vector<std::pair<std::wstring, com::Variant>> entries;
  StreamReader in(bytes, length);
  in.at = 8;
  while (in.at < length) {
    const std::size_t start = in.at;
    if (!in.Has(kEntryHeaderSize)) return Refuse("entry at " + std::to_string(start) + " leaves the stream", error);
    const std::uint16_t type = in.U16();
    const std::uint16_t nameLength = in.U16();
    const std::uint32_t hash = in.U32();
    // Read as signed, since a link of zero or less marks the last entry.
    const auto link = static_cast<std::int32_t>(in.U32());
    if (!in.Has(2u * nameLength)) return Refuse("name at " + std::to_string(start) + " leaves the stream", error);
    // Names are stored in lower case; one in other letters is taken as its
    // stored form, as every lookup ignores case anyway.
    std::wstring name = StoredPropertyName(in.Text16(nameLength));
    if (PropertyNameHash(name) != hash) return Refuse("name hash of \"" + platform::Narrow(name) + "\" does not match", error);
    com::Variant value;
    std::string why;
    if (!ReadEntryValue(in, type, &value, &why))
      return Refuse("entry \"" + platform::Narrow(name) + "\": " + why, error);
    const std::size_t used = in.at - start;
    entries.emplace_back(std::move(name), std::move(value));
    if (link <= 0) {
      // The last entry: its link leads back to the first one (0 is taken as
      // an end without the ring), and nothing but its padding may follow.
      if (link != 0 && static_cast<std::int64_t>(start) - 8 != -static_cast<std::int64_t>(link))
        return Refuse("last link does not lead back to the first entry", error);
      // 18 used bytes round up to 20, and the entry's start plus 20 must be the stream length.
      const std::size_t padded = (used + 3) / 4 * 4;
      if (start + padded != length)
        return Refuse("stream length does not end with the last entry", error);
      break;
    }
    // The next entry must start on a multiple of 4, after the bytes just read and within the
    // stream. This also makes each step move forward, so the loop ends. The message takes the name
    // from the list because `name` has been moved from.
    if (link % 4 != 0 || static_cast<std::size_t>(link) < used || static_cast<std::size_t>(link) > length - start)
      return Refuse("link of \"" + platform::Narrow(entries.back().first) + "\" is out of place", error);
    in.at = start + static_cast<std::size_t>(link);
    // Without this test the loop would end here as if the chain had been closed properly.
    if (in.at == length) return Refuse("the last entry has a forward link", error);
  }
  for (auto& [name, value] : entries) bag->Write(name.c_str(), value.get());
  return S_OK;
}

// Writes one record per control: identifier, message, data length, a leading 0 and the padded
// stream. The list closes with an identifier of 0, so no record may use 0 as its control
// identifier.
std::vector<BYTE> EncodeDialogInitResource(const std::vector<DialogInitRecord>& records) {
  StreamWriter out;
  for (const auto& record : records) {
    const std::size_t padded = (record.stream.size() + 3) / 4 * 4;
    out.U16(record.controlId);
    out.U16(kDialogInitLoadStream);
    // The length counts the leading 0 as well: a 10-byte stream is padded to 12 and stored with
    // length 16.
    out.U32(static_cast<std::uint32_t>(padded + 4));
    out.U32(0);
    out.Raw(record.stream);
    for (std::size_t i = record.stream.size(); i < padded; ++i) out.U8(0);
  }
  out.U16(0);
  return std::move(out.bytes);
}

// Reads records until the identifier 0 and ignores what follows it. One bad record refuses the
// whole resource.
std::optional<std::vector<DialogInitRecord>> DecodeDialogInitResource(std::span<const BYTE> resource,
                                                                     std::string* error) {
  auto fail = [error](std::string reason) -> std::optional<std::vector<DialogInitRecord>> {
    LOG4CXX_ERROR(PropertyStreamLogger(), "Dialog initialisation resource refused: " << reason);
    if (error) *error = std::move(reason);
    return std::nullopt;
  };
  std::vector<DialogInitRecord> records;
  StreamReader in(resource, resource.size());
  while (true) {
    if (!in.Has(2)) return fail("the closing 0 is missing");
    const std::uint16_t id = in.U16();
    if (id == 0) break;
    if (!in.Has(6)) return fail("record of control " + std::to_string(id) + " leaves the resource");
    const std::uint16_t message = in.U16();
    const std::uint32_t length = in.U32();
    if (message != kDialogInitLoadStream) return fail("record of control " + std::to_string(id) + " has message " + std::to_string(message));
    if (length < 4 || length % 4 != 0) return fail("record of control " + std::to_string(id) + " has data length " + std::to_string(length));
    if (!in.Has(length)) return fail("record of control " + std::to_string(id) + " leaves the resource");
    if (in.U32() != 0) return fail("record of control " + std::to_string(id) + " does not start with 0");
    DialogInitRecord record;
    record.controlId = id;
    // The leading 0 has been consumed, so length - 4 bytes remain. Padding added by the encoder
    // stays in the record; the stream's own length field tells where its content ends.
    record.stream.assign(resource.begin() + static_cast<std::ptrdiff_t>(in.at),
                         resource.begin() + static_cast<std::ptrdiff_t>(in.at + length - 4));
    in.at += length - 4;
    records.push_back(std::move(record));
  }
  return records;
}

// Puts the byte count in front of the stream and adds no padding.
std::vector<BYTE> EncodeFormDataStream(std::span<const BYTE> stream) {
  StreamWriter out;
  out.U32(static_cast<std::uint32_t>(stream.size()));
  out.Raw(stream);
  return std::move(out.bytes);
}

// Accepts a bare stream or one behind a 4-byte lead, and answers an empty span for anything else.
// The result is a view into `bytes`, so those must outlive it. Only the signature and lead are
// checked here; the content is left to DecodePropertyStream.
std::span<const BYTE> UnwrapPropertyStream(std::span<const BYTE> bytes) {
  if (bytes.size() >= 4 && ReadU32(bytes, 0) == kPropertyStreamSignature) return bytes;
  // Twelve bytes are needed because the stream's own length, compared with the lead, sits at
  // offset 8 behind the signature.
  if (bytes.size() >= 12 && ReadU32(bytes, 4) == kPropertyStreamSignature) {
    const std::uint32_t lead = ReadU32(bytes, 0);
    // A dialog record's data starts with 0, form data with the stream length.
    if (lead == 0 || lead == ReadU32(bytes, 8)) return bytes.subspan(4);
  }
  return {};
}

}  // namespace DtmControls
