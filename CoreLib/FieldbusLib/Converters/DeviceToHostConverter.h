// The read-direction converter contract: one object per FF data type turns the
// bytes of one parameter of an FMS read response into the host value.
#pragma once

#include <vector>

#include "platform/com/variant.h"
#include "platform/win/types.h"

namespace DtmLib {

class DeviceToHostConverter {
 public:
  DeviceToHostConverter() = default;
  virtual ~DeviceToHostConverter() = default;
  DeviceToHostConverter(const DeviceToHostConverter&) = delete;
  DeviceToHostConverter& operator=(const DeviceToHostConverter&) = delete;

  // Converts `data` into `*value`: 1 when a value was produced, 0 when the
  // input was refused (logged at error level; `*value` is then unchanged).
  // `*value` must be an initialised VARIANT; what it held is released when a
  // new value is stored. `offset` is the first byte used by the converters of
  // fixed-position types ("Int16", "UInt16", "Byte"); the others start at 0.
  // Converters keep no state: one object serves every read of its type, from
  // the transaction manager's worker thread.
  virtual LONG Convert(const std::vector<BYTE>& data, VARIANT* value, LONG offset) = 0;
};

}  // namespace DtmLib
