// The pattern of the device's computed items: a read command of the fieldbus
// layer that the configuration names like any other, but that sends nothing.
// Build answers 0x04000006 (no transaction), so the data source calls Parse at
// once with an empty text; Parse reads its input items through the data source
// that runs it (the cache while a cachable value is fresh, the device
// otherwise), computes, enters its outputs into the command's values and
// returns a status that the data source hands on with every output.
//
// Inputs are taken through the helpers below, which never raise: a read that
// failed, a read that gave no result, and a value that does not convert are
// all reported as a failed status, never as a zero value.
//
// Status commands keep nothing between runs and run on the transaction
// manager's worker, inside the data source's read.
#pragma once

#include <string>
#include <vector>

#include "CoreLib/DtmLib/Item.h"
#include "CoreLib/FieldbusLib/Commands/ReadCommand.h"
#include "platform/win/types.h"

namespace dtmvarn {

class StatusReadCommand : public FieldbusLib::ReadCommand {
  DTM_DECLARE_DYNAMIC_CLASS()

 public:
  // 0x04000006: nothing to send.
  DtmLib::StatusCode Build() final;

 protected:
  // One item through the data source. A good status (not negative, bit
  // 0x04000000 clear) with `result` holding the item's value; otherwise the
  // failing status (the read's, the result's, or 0x80000000 when no result
  // came back or there is no data source).
  DtmLib::StatusCode ReadInput(const std::wstring& name, DtmLib::ItemValueResult& result);
  // ReadInput and the value as a signed 32-bit integer; a value that does not
  // convert gives 0x80000022.
  DtmLib::StatusCode ReadIntInput(const std::wstring& name, LONG& value);
  // ReadInput and the value as a 32-bit float; 0x80000022 when it does not convert.
  DtmLib::StatusCode ReadFloatInput(const std::wstring& name, float& value);
  // The names of the definition's reply parameters, in order; an empty entry
  // is logged with `logPrefix` followed by " paramDef null" and passed over.
  std::vector<std::wstring> ReplyNames(const char* logPrefix) const;
};

}  // namespace dtmvarn
