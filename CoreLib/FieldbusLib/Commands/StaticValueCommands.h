// Static values: items whose values live in the data items' "value" attribute
// of the DTM configuration and never reach the device. Both commands need no
// transaction (Build answers 0x04000006). A static write changes the value in
// memory (not the file) for the DTM object's life; later static reads see it.
#pragma once

#include "CoreLib/FieldbusLib/Commands/ReadCommand.h"
#include "CoreLib/FieldbusLib/Commands/WriteCommand.h"

namespace FieldbusLib {

class StaticValueReadCommand : public ReadCommand {
  DTM_DECLARE_DYNAMIC_CLASS()

 public:
  DtmLib::StatusCode Build() override;
  // Each non-Device reply parameter gets its data item's value as text;
  // 0x80000000 when a data item is missing (the others still get theirs).
  DtmLib::StatusCode Parse(BSTR response) override;
};

class StaticValueWriteCommand : public WriteCommand {
  DTM_DECLARE_DYNAMIC_CLASS()

 public:
  // Stores each non-Device request parameter's value, as text, in its data item.
  DtmLib::StatusCode Build() override;
  using WriteCommand::Parse;
  DtmLib::StatusCode Parse(BSTR response) override;
};

}  // namespace FieldbusLib
