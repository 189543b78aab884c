// Interim run-time error for the dictionary and validators until the control
// runtime's error type is merged in.
#pragma once

#include <stdexcept>
#include <string>

#include "platform/win/types.h"

namespace controls {

inline constexpr LONG kErrorInvalidProcedureCall = 5;
inline constexpr LONG kErrorOverflow = 6;
inline constexpr LONG kErrorTypeMismatch = 13;
inline constexpr LONG kErrorInvalidUseOfNull = 94;
inline constexpr LONG kErrorKeyAlreadyAssociated = 457;
inline constexpr LONG kErrorDictionary = 1001;

struct RuntimeError : std::runtime_error {
  RuntimeError(LONG n, std::wstring d) : std::runtime_error("run-time error"), number(n), description(std::move(d)) {}
  LONG number;
  std::wstring description;
};

[[noreturn]] inline void RaiseRuntimeError(LONG number, std::wstring description = {}) {
  throw RuntimeError(number, std::move(description));
}

}  // namespace controls
