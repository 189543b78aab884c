#include "CoreLib/FieldbusLib/Converters/AnsiCodePage.h"

#include <iterator>

namespace FieldbusLib {

namespace detail {

const wchar_t kAnsiHighCharacters[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace detail

std::optional<BYTE> WideToAnsi(wchar_t character) {
  for (std::size_t i = 0; i < std::size(detail::kAnsiHighCharacters); ++i) {
    if (detail::kAnsiHighCharacters[i] == character) return static_cast<BYTE>(0x80 + i);
  }
  // 0x80..0x9F are taken by the table above (its five controls were found there).
  if (character >= 0 && character <= 0xFF && !(character >= 0x80 && character <= 0x9F)) {
    return static_cast<BYTE>(character);
  }
  return std::nullopt;
}

bool IsTextFieldCharacter(wchar_t character) {
  if (character >= 0x20 && character <= 0x7E) return true;
  if (character < 0xA0) return false;  // the control characters, DEL and 0x80 to 0x9F among them
  return WideToAnsi(character).has_value();
}

}  // namespace FieldbusLib
