// Bit writes (read-modify-write): the process item (the definition's
// "processItemName") is read, the bits the request writes are set or cleared
// in its value, and the whole parameter is written back. A bit is set only by
// the value 1; bits the request does not name keep their state.
// BitwiseApplicationWriteCommand counts positions from the most significant
// bit of the Device parameter's length, the bit-string variant from the least
// significant bit.
#pragma once

#include "CoreLib/FieldbusLib/Commands/WriteCommand.h"

namespace FieldbusLib {

class BitwiseApplicationWriteCommand : public WriteCommand {
  DTM_DECLARE_DYNAMIC_CLASS()

 public:
  // A failed read of the process item, or a request that cannot be built,
  // ends the command with that status: nothing is sent.
  DtmLib::StatusCode Build() override;
};

class BitStringBitwiseApplicationWriteCommand : public WriteCommand {
  DTM_DECLARE_DYNAMIC_CLASS()

 public:
  DtmLib::StatusCode Build() override;
};

}  // namespace FieldbusLib
