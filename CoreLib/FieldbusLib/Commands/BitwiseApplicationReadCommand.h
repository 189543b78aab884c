// Bit reads: the device parameter (the definition's "Device" parameter) is
// read as a whole and every other reply parameter gets one bit of it, at its
// position, as a VT_INT 0 or 1. BitwiseApplicationReadCommand counts positions
// from the most significant bit of the parameter's length, the bit-string
// variant from the least significant bit.
#pragma once

#include "CoreLib/FieldbusLib/Commands/ReadCommand.h"

namespace FieldbusLib {

class BitwiseApplicationReadCommand : public ReadCommand {
  DTM_DECLARE_DYNAMIC_CLASS()

 public:
  // The read's own failure ends the parse with its status and no bits.
  DtmLib::StatusCode Parse(BSTR response) override;
};

class BitStringBitwiseApplicationReadCommand : public ReadCommand {
  DTM_DECLARE_DYNAMIC_CLASS()

 public:
  DtmLib::StatusCode Parse(BSTR response) override;
};

}  // namespace FieldbusLib
