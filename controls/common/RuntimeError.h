// Run-time errors of the control runtime: an error number with its description,
// raised as an exception inside a control's members and turned back into an
// HRESULT (or a log line, see ErrorTrap.h) where the member meets its caller.
//
// Numbers below 65536 are the runtime's own errors (6 overflow, 13 type
// mismatch, 94 invalid use of null ...); a failure HRESULT of a called object
// keeps the HRESULT itself as its number, as the runtime reports it.
#pragma once

#include <exception>
#include <string>
#include <string_view>

#include "platform/com/hresult.h"

namespace DtmControls {

// The runtime's own error numbers that the controls raise or meet.
inline constexpr LONG kErrInvalidProcedureCall = 5;
inline constexpr LONG kErrOverflow = 6;
inline constexpr LONG kErrSubscriptOutOfRange = 9;
inline constexpr LONG kErrOutOfMemory = 7;
inline constexpr LONG kErrTypeMismatch = 13;
inline constexpr LONG kErrInternal = 51;
inline constexpr LONG kErrObjectNotSet = 91;
inline constexpr LONG kErrInvalidUseOfNull = 94;
inline constexpr LONG kErrMemberNotSupported = 438;
inline constexpr LONG kErrAutomation = 440;

// The runtime's description of one of its own error numbers; "Application-defined
// or object-defined error" for any other.
std::wstring StandardErrorDescription(LONG number);

class RuntimeError : public std::exception {
 public:
  // An error of the runtime's own numbers with its standard description.
  explicit RuntimeError(LONG number);
  RuntimeError(LONG number, std::wstring description);

  // The run-time error of a failed call: the coercion failures map to their
  // runtime numbers (6, 13), an error code of the runtime's own facility to
  // its number, any other HRESULT stays the number. An empty description
  // takes the standard one.
  static RuntimeError FromHresult(HRESULT hr, std::wstring description = {});

  // The error that a catch block is handling (RuntimeError, com::ComError,
  // std::bad_alloc, any other exception as an internal error). Call only
  // inside a catch block.
  static RuntimeError FromCurrentException();

  LONG number() const { return number_; }
  const std::wstring& description() const { return description_; }

  // The HRESULT a failing member returns for this error: the number itself
  // when it is a failure HRESULT, else the runtime's facility code with the
  // number in its low word (0x800A0000 | number).
  HRESULT ToHresult() const;

  const char* what() const noexcept override { return what_.c_str(); }

 private:
  LONG number_;
  std::wstring description_;
  std::string what_;
};

// Raises the run-time error of a failed HRESULT; does nothing on success.
void RaiseIfFailed(HRESULT hr, std::wstring description = {});

// The run-time error pending on the calling thread: the last error that a
// member ignored through RunIgnoringErrors and nobody cleared since. Number 0
// and an empty description when none is pending.
RuntimeError PendingRuntimeError();
void SetPendingRuntimeError(const RuntimeError& error);
void ClearPendingRuntimeError();

// Runs body; a run-time error it raises ends it and becomes the thread's
// pending error instead of reaching the caller.
template <class Body>
void RunIgnoringErrors(Body&& body) {
  try {
    body();
  } catch (...) {
    SetPendingRuntimeError(RuntimeError::FromCurrentException());
  }
}

}  // namespace DtmControls
