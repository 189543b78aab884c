// The plain FMS write: encodes the request parameters' values with the
// host-to-device converters of their FF types, wraps the bytes in a write
// request for the definition's object index and sub-index from
// "WriteRequest.xml", and turns the device's answer into a status: an FMS
// write response is a success, a service error maps through the FMS error
// table, anything else (a communication error, say) is a failure.
#pragma once

#include <string>

#include "CoreLib/DtmLib/Item.h"
#include "CoreLib/FieldbusLib/Commands/FieldbusCommand.h"

namespace FieldbusLib {

class WriteCommand : public FieldbusCommand {
  DTM_DECLARE_DYNAMIC_CLASS()

 public:
  WriteCommand();

  // Enters a copy of the value to write under the name (replacing one).
  void SetValue(const std::wstring& name, const VARIANT& value);

  // Fills the request text; 0 on success. A parameter whose value is not
  // supplied is read first; when that read fails, its status ends the command
  // and nothing is built.
  DtmLib::StatusCode Build() override;
  // Evaluates the device's answer; the status is also kept as the command's.
  DtmLib::StatusCode Parse(BSTR response) override;
  // As Parse, and hands out the device's error description (null when the
  // answer has none); the caller owns it.
  virtual DtmLib::StatusCode Parse(BSTR response, BSTR* errorText);
  // A copy of the command's own result (only the static-value write sets it;
  // it starts with an empty name and the general failure).
  virtual DtmLib::ItemResult GetResult() const { return _result; }

 protected:
  DtmLib::ItemResult _result;

 private:
  DtmLib::StatusCode ParseAnswer(BSTR response, BSTR* errorText);
};

}  // namespace FieldbusLib
