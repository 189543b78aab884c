// Free helper functions shared by the whole library: GUID texts, whole-file text
// reading and writing, conversions between automation arrays, byte vectors,
// hexadecimal text and the two string widths, configuration data-type names,
// locale decimal separators and the recognition of the DTM's own method-host
// invoke ids. None of them keeps state between calls.
#pragma once

#include <string>
#include <vector>

#include "platform/com/bstr.h"
#include "platform/com/guid.h"
#include "platform/com/safearray.h"
#include "platform/com/variant.h"

namespace DtmLib {

// GUID texts: upper-case registry form without braces (36 characters, groups
// 8-4-4-4-12 separated by "-").
std::wstring GuidToString(GUID guid);
std::wstring GuidToWString(const GUID& guid);
std::wstring CreateGuidCString();
std::wstring CreateGuidString();
// A new GUID text written into `text`, which keeps its room (no allocation
// once it has held a GUID text).
void RenewGuidString(std::wstring& text);
com::Bstr CreateGuidBstr();

// Reads a whole file as ANSI (Windows-1252) text up to its first zero byte.
// A file that cannot be opened is logged and gives false with `content` unchanged;
// so does a file that cannot be read or is larger than 4 GiB.
bool ReadFileToString(const std::wstring& path, std::wstring& content);
// Creates (or truncates) the file and writes the text as UTF-16LE code units,
// without byte-order mark or terminator. False when the file cannot be created
// or written completely.
bool WriteStringToFile(std::wstring path, std::wstring content);

// The text without leading and trailing white space (std::iswspace).
std::wstring TrimString(std::wstring text);
// True when `text` contains `needle` anywhere; an empty needle is always contained.
bool ContainsString(std::wstring needle, const std::wstring& text);
// Each character cut to its low 8 bits; only ASCII text survives unchanged.
std::string WStringToString(std::wstring text);
// A new BSTR with the same text (up to an embedded zero); the caller frees it.
BSTR WStringToBstr(const std::wstring& text);
// True unless the character is a digit "0" to "9", "." or "-".
bool IsNotNumericChar(int character);

// Appends the bytes of a one-dimensional array of single-byte elements to `bytes`.
// The array stays the caller's. False (nothing appended) for a null array or an
// array whose elements are not single bytes.
bool SafeArrayToByteVector(std::vector<BYTE>& bytes, SAFEARRAY* array);
// A new VT_UI1 array with lower bound 0 holding the bytes; the caller owns it.
// False (and *array null) when `array` is null or the array cannot be created.
bool ByteVectorToSafeArray(const std::vector<BYTE>& bytes, SAFEARRAY** array);
// Two lower-case hexadecimal digits and one blank per byte ("0a ff ").
std::string ByteVectorToHexString(std::vector<BYTE> bytes);
// Appends the first (upper bound - lower bound) entries of a BSTR array upper-cased
// and returns that count: the last entry is never taken (the document arrays carry
// one empty trailing entry). One entry gives 0, an empty array -1. A null array or
// an array that does not hold BSTRs gives 0 and appends nothing.
LONG SafeArrayToUpperStringVector(SAFEARRAY* array, std::vector<std::wstring>& strings);

// FDT data-type name of a configuration data-type name ("int" for unknown names).
std::wstring GetFdtDataType(const std::wstring& configurationType);
// Every "." replaced by the user locale's decimal separator.
std::wstring ToLocaleDecimal(std::wstring text);
// Every occurrence of the user locale's decimal separator replaced by ".".
std::wstring FromLocaleDecimal(std::wstring text);

// Converts `source` to VT_R4 into `destination`. A text source is read with every
// "." replaced by the locale's separator, so "1.5" converts under any locale.
// `source` and `destination` may be the same variant; then, on failure, it holds
// the adapted text. Returns the HRESULT of the conversion.
HRESULT VariantChangeTypeFloat(const VARIANT* source, VARIANT* destination);
// Converts `source` to VT_BSTR into `destination`; for a VT_R4 or VT_BSTR source
// the resulting text has the locale's separator replaced by ".". `source` and
// `destination` may be the same variant. Returns the HRESULT of the conversion.
HRESULT VariantChangeTypeString(const VARIANT* source, VARIANT* destination);

// True for invoke ids the DTM's own containers make for a method host they start:
// GUID texts (braces optional) whose first group is 85858585 and third group 9999.
bool IsDtmOwnHostInvokeId(const std::wstring& invokeId);

}  // namespace DtmLib
