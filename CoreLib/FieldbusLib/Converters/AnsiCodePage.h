// The system ANSI code page of FF text parameters, Windows-1252, in both
// directions. The five bytes the code page leaves undefined (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) stand for the control characters of the same value, as the
// platform's own conversion maps them.
#pragma once

#include <optional>

#include "platform/win/types.h"

namespace FieldbusLib {

namespace detail {
// The characters of the bytes 0x80 to 0x9F.
extern const wchar_t kAnsiHighCharacters[32];
}  // namespace detail

inline wchar_t AnsiToWide(BYTE byte) {
  if (byte >= 0x80 && byte <= 0x9F) return detail::kAnsiHighCharacters[byte - 0x80];
  return static_cast<wchar_t>(byte);
}
// The byte of the character; empty for a character the code page cannot hold.
std::optional<BYTE> WideToAnsi(wchar_t character);

// Whether the device's text fields take the character, as a person types it:
// printable ASCII (space to '~') or a printable character of the code page
// beyond it (accented letters, the euro sign, typographic marks); never a
// control character (below space, DEL, 0x80 to 0x9F) nor one the code page
// cannot hold. The text box's keys and the DTM's check of a text both ask it.
bool IsTextFieldCharacter(wchar_t character);

// What a character without a byte is written as.
inline constexpr BYTE kAnsiDefaultChar = '?';

}  // namespace FieldbusLib
