// The write-direction converter contract: one object per FF data type turns a
// host value into the bytes of one parameter of an FMS write request.
#pragma once

#include <vector>

#include "platform/com/variant.h"
#include "platform/win/types.h"

namespace DtmLib {

class HostToDeviceConverter {
 public:
  HostToDeviceConverter() = default;
  virtual ~HostToDeviceConverter() = default;
  HostToDeviceConverter(const HostToDeviceConverter&) = delete;
  HostToDeviceConverter& operator=(const HostToDeviceConverter&) = delete;

  // Appends the device bytes of `value` to `*data`: 1 when bytes were produced,
  // 0 when the value was refused (then nothing is appended). The value is the
  // converter's own copy. A refusal must fail the write: writing nothing would
  // shift every following parameter of the request.
  virtual LONG Convert(com::Variant value, std::vector<BYTE>* data) = 0;

  // The parameter's byte length, set by the write command right before each
  // conversion. 0 means "not set": types of fixed width ignore it; the String
  // converter then writes the text as it stands and the HexString converter
  // writes four bytes.
  void SetLength(LONG length) { _length = length; }
  LONG GetLength() const { return _length; }

 protected:
  LONG _length = 0;
};

}  // namespace DtmLib
