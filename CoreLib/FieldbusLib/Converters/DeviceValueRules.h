// The rules of the FF types as the device holds them, one function per kind
// of rule, for the DTM object's value check (FieldbusDeviceDtmBase, asked by
// every path that sends a value): a date and time as its page takes it, a
// text the device's parameter and code page hold, a value the write
// converter of the device type encodes. And the one form in which two texts
// of the same date and time compare equal (the online compare).
//
// Each refusal is in the user's words; empty when the value is taken.
//
// Pure functions; any thread.
#pragma once

#include <optional>
#include <string>

#include "platform/com/variant.h"

namespace FieldbusLib {

// Why a date and time item ("Date_Time", "Time", "Time_Value") refuses the
// text: it is no month/day/year hour:minute:second its page takes (the empty
// text and the all-zero date included), or, for a Date_Time, a year the
// device would hold as another. Empty for a text it takes and for every
// other type.
std::wstring DateTimeRefusal(const std::wstring& type, const std::wstring& text);

// Why a text item refuses the text: more characters than the device's
// parameter holds (`length`, when above 0), or a character its text field
// does not take (IsTextFieldCharacter): a control character (named by its
// code, never shown raw) or one its code page (Windows-1252) cannot hold.
std::wstring TextRefusal(const std::wstring& text, int length);

// Why the write converter of the device type (`length`: the parameter's
// size) refuses the value: it cannot go to the device as it stands. A type
// without a converter refuses every value.
std::wstring EncodingRefusal(const std::wstring& deviceType, int length, const VARIANT& value);

// The date and time a text names, written as the device reports a date
// ("03/05/2024 07:08:09", a year of two digits placed in its century);
// nothing when the text names none.
std::optional<std::wstring> DateTimeCompareText(const std::wstring& text);

}  // namespace FieldbusLib
