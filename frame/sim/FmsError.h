// FMS service errors as the simulated transmitter answers them: error class
// and code of the FMS standard, with a description for the answer's
// additionalDescription.
#pragma once

#include <cstdint>
#include <string>

namespace frame::sim {

struct FmsError {
  std::uint8_t errorClass = 0;
  std::uint8_t errorCode = 0;
  std::wstring description;

  friend bool operator==(const FmsError& a, const FmsError& b) {
    return a.errorClass == b.errorClass && a.errorCode == b.errorCode;
  }
};

namespace fms {
// Application reference: the FMS connection named by the request does not exist.
inline FmsError ApplicationReferenceUnreachable() { return {2, 1, L"no FMS connection with this reference"}; }
// Service: the write is not allowed in the block's current mode.
inline FmsError ObjectStateConflict() { return {5, 1, L"write not allowed in the block's actual mode"}; }
// Service: the value is outside the parameter's limits or not one of its values.
inline FmsError ObjectConstraintConflict() { return {5, 3, L"value out of range"}; }
// Access: read-only parameter, or the device is write locked.
inline FmsError ObjectAccessDenied() { return {6, 3, L"object access denied"}; }
// Access: sub-index beyond the object's elements.
inline FmsError InvalidAddress() { return {6, 4, L"invalid sub-index"}; }
// Access: no object at this index.
inline FmsError ObjectNonExistent() { return {6, 7, L"object does not exist"}; }
// Access: the data length does not match the object.
inline FmsError TypeConflict() { return {6, 8, L"data length does not match the object"}; }
}  // namespace fms

}  // namespace frame::sim
