// Bit order of FF bit strings: each byte of the string is read with its bit
// order reversed (the most significant bit of a byte is its lowest host bit).
#pragma once

#include "platform/win/types.h"

namespace FieldbusLib {

// The byte with bit 0 and bit 7, bit 1 and bit 6, ... exchanged.
constexpr BYTE ReverseBits(BYTE byte) {
  BYTE reversed = 0;
  for (int bit = 0; bit < 8; ++bit) {
    if (byte & (1u << bit)) reversed |= static_cast<BYTE>(0x80u >> bit);
  }
  return reversed;
}

}  // namespace FieldbusLib
