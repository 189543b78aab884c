// The text of a BSTR seen in place, for readers that need no copy of it (a
// log line converts a document once, straight from the BSTR).
#pragma once

#include <string_view>

#include "platform/com/bstr.h"

namespace com {

// Whole length, embedded NULs included; null -> empty. Valid while the BSTR
// lives and is not changed.
inline std::wstring_view BstrView(BSTR text) {
  return text == nullptr ? std::wstring_view() : std::wstring_view(text, SysStringLen(text));
}

}  // namespace com
