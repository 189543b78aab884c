// FMS errors: the fixed tables that turn an FMS error class and code from a
// device's answer into a status code of this layer, and a status code into the
// label key of its user-visible text in the language files.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "CoreLib/DtmLib/StatusCode.h"

namespace FieldbusLib {

// FMS error key -> status code (the data source's table).
using FmsErrorStatusCodes = std::map<std::uint32_t, DtmLib::StatusCode>;
// Status code -> label key (the device DTM's table).
using ProtocolErrorDescriptions = std::map<DtmLib::StatusCode, std::wstring>;

// The key of an FMS error: class * 256 + code, each taken modulo 256.
constexpr std::uint32_t FmsErrorKey(std::uint32_t errorClass, std::uint32_t errorCode) {
  return (errorClass & 0xFFu) * 256u + (errorCode & 0xFFu);
}

// Enters the 97 FMS error keys with their status codes.
void FillFmsErrorStatusCodes(FmsErrorStatusCodes& table);
// Enters the 100 status codes with their label keys.
void FillProtocolErrorDescriptions(ProtocolErrorDescriptions& table);

// The status code of a key; 0x80000000 for a key the table does not hold.
DtmLib::StatusCode LookupFmsErrorStatusCode(const FmsErrorStatusCodes& table, std::uint32_t key);
// The label key of a status code; empty for a code the table does not hold.
std::wstring LookupProtocolErrorLabel(const ProtocolErrorDescriptions& table, DtmLib::StatusCode status);

}  // namespace FieldbusLib
