// The binary property stream in which every control of the library saves its
// property bag, and the two containers that carry such streams: the
// dialog-initialisation resource beside a page's dialog template and a
// control's form data (the stream of an embedded control).
//
// Stream: signature 0x0000B293 (32-bit), stream length (32-bit, from the
// signature up to the end of the last entry's padding), then the entries.
// Entry, starting on a multiple of 4 bytes from the signature:
//   type      16-bit  the variant type of the value (see value)
//   name len  16-bit  UTF-16 code units of the name
//   hash      32-bit  PropertyNameHash of the lower-case name
//   link      32-bit  signed; bytes to the next entry, in the last entry the
//                     negative distance back to the first entry (a ring)
//   name      UTF-16LE, lower case, no terminator
//   value     VT_I2 2 bytes, VT_I4 4 bytes, VT_BOOL 2 bytes (0xFFFF / 0),
//             VT_BSTR 32-bit count + UTF-16LE code units (NULs included;
//             a character beyond U+FFFF as a surrogate pair), VT_UNKNOWN the
//             object's class identifier (16 bytes) + its own persisted form.
//             The pages' streams hold only these; a value a control holds
//             from elsewhere (a device value kept as previous value, a
//             property put by a script) is stored in its own type as well:
//             VT_EMPTY and VT_NULL nothing, VT_I1 and VT_UI1 1 byte, VT_UI2
//             2 bytes, VT_UI4, VT_INT, VT_UINT and VT_ERROR 4 bytes, VT_R4
//             the 4 bytes of the float, VT_R8 and VT_DATE the 8 bytes of the
//             double, VT_CY, VT_I8 and VT_UI8 8 bytes.
//   padding   zero bytes up to the next multiple of 4
// All numbers little-endian.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/persist.h"

namespace DtmControls {

inline constexpr std::uint32_t kPropertyStreamSignature = 0x0000B293;
// The message of every dialog-initialisation record: load the control from
// the stream that follows.
inline constexpr std::uint16_t kDialogInitLoadStream = 0x0376;

// The name hash: h = 0; for each UTF-16 code unit c of the lower-case name,
// h = rotate-left(h, 13) XOR c.
std::uint32_t PropertyNameHash(std::wstring_view name);
// The stored (lower-case) form of a property name.
std::wstring StoredPropertyName(std::wstring_view name);

// Encodes the entries of `bag` in its order. Fails with E_INVALIDARG (and
// the reason in `error`) for a value of a type the stream cannot hold (an
// array, a reference, a decimal, an object that cannot persist itself), a
// name or text too long for its count field or a character beyond U+10FFFF.
HRESULT EncodePropertyStream(const com::MemoryPropertyBag& bag, std::vector<BYTE>* stream, std::string* error = nullptr);

// Whether two stored values are the same: the same type and the same value,
// bit for bit for numbers (a NaN equals itself), whole texts (NULs included;
// a null text equals the empty one), fonts by their description, other
// objects by identity.
bool SameStoredValue(const VARIANT& a, const VARIANT& b);
// Whether two bags hold the same names (in any letter case) in the same
// order with the same values (SameStoredValue); `difference` names the first that differs.
bool SameStoredBag(const com::MemoryPropertyBag& a, const com::MemoryPropertyBag& b, std::string* difference = nullptr);

// Decodes a stream into `bag` (entries appended in stream order). Bytes after
// the stream length are ignored. A damaged stream is refused as a whole with
// STG_E_READFAULT, the reason in `error` and logged: wrong signature, a
// length beyond the bytes, an entry or value that leaves the stream, a name
// hash that does not match the name, an unknown type code, a link that is not
// a forward multiple of 4 past its entry or a last link that does not lead
// back to the first entry, an object of a class other than the standard font.
HRESULT DecodePropertyStream(std::span<const BYTE> bytes, com::MemoryPropertyBag* bag, std::string* error = nullptr);

// One record of a dialog-initialisation resource: the control it initialises
// and the property stream (without the leading 32-bit word of the record).
struct DialogInitRecord {
  std::uint16_t controlId = 0;
  std::vector<BYTE> stream;
  friend bool operator==(const DialogInitRecord&, const DialogInitRecord&) = default;
};

// Record layout: control id (16-bit), message 0x0376 (16-bit), data length
// (32-bit), data = a 32-bit 0 then the stream; the records end with a 16-bit 0.
// A stream whose size is not a multiple of 4 is padded with zero bytes.
std::vector<BYTE> EncodeDialogInitResource(const std::vector<DialogInitRecord>& records);
// Nothing (reason in `error`, logged) when a record leaves the resource, has
// another message, a data length that is not a multiple of 4 or not led by a
// 32-bit 0, or the closing 0 is missing.
std::optional<std::vector<DialogInitRecord>> DecodeDialogInitResource(std::span<const BYTE> resource,
                                                                     std::string* error = nullptr);

// Form data: the stream preceded by its own length.
std::vector<BYTE> EncodeFormDataStream(std::span<const BYTE> stream);

// The property stream inside the bytes a control's loader receives: the bare
// stream, a dialog record's data (a 32-bit 0 first) or form data (the
// stream's length first). Empty when the bytes are none of these.
std::span<const BYTE> UnwrapPropertyStream(std::span<const BYTE> bytes);

}  // namespace DtmControls
