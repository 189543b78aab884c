/*
 * Translates between the shapes an error takes in the controls: the HRESULT of a called object, a
 * C++ exception and a runtime error number. FromHresult and FromCurrentException lead into a
 * RuntimeError and ToHresult leads back out, so a number from 0 to 65535 survives the round trip.
 * Apart from that, a slot for each thread keeps the number and description of an ignored error
 * until it is overwritten or cleared.
 */
#include "controls/common/RuntimeError.h"

#include <new>

#include "platform/com/unknown.h"
#include "platform/log.h"

namespace DtmControls {

namespace {

// Failure codes of the runtime's own facility carry the error number in their low word.
constexpr std::uint32_t kRuntimeErrorFacilityBits = 0x800A0000u;

thread_local LONG t_pendingRuntimeErrorNumber = 0;
thread_local std::wstring t_pendingRuntimeErrorDescription;

}  // namespace

std::wstring StandardErrorDescription(LONG number) {
  switch (number) {
    case 0: return L"";
    case kErrInvalidProcedureCall: return L"Invalid procedure call or argument";
    case kErrOverflow: return L"Overflow";
    case kErrOutOfMemory: return L"Out of memory";
    case kErrTypeMismatch: return L"Type mismatch";
    case kErrInternal: return L"Internal error";
    case kErrObjectNotSet: return L"Object variable or With block variable not set";
    case kErrInvalidUseOfNull: return L"Invalid use of Null";
    case kErrMemberNotSupported: return L"Object doesn't support this property or method";
    case kErrAutomation: return L"Automation error";
    default: return L"Application-defined or object-defined error";
  }
}

RuntimeError::RuntimeError(LONG number) : RuntimeError(number, StandardErrorDescription(number)) {}

RuntimeError::RuntimeError(LONG number, std::wstring description)
    : number_(number), description_(std::move(description)) {
  what_ = "run-time error " + std::to_string(number_) + ": " + platform::Narrow(description_);
}

RuntimeError RuntimeError::FromHresult(HRESULT hr, std::wstring description) {
  LONG number = hr;
  if (hr == DISP_E_OVERFLOW) {
    number = kErrOverflow;
  } else if (hr == DISP_E_TYPEMISMATCH) {
    number = kErrTypeMismatch;
  } else if (hr == E_OUTOFMEMORY) {
    number = kErrOutOfMemory;
  } else if ((static_cast<std::uint32_t>(hr) & 0xFFFF0000u) == kRuntimeErrorFacilityBits) {
    // For example 0x800A005E gives 0x5E, which is 94, the reverse of ToHresult.
    number = static_cast<LONG>(static_cast<std::uint32_t>(hr) & 0xFFFFu);
  }
  // An unchanged number means that no mapping matched: the error keeps the HRESULT as its number
  // but takes the text of error 440, because StandardErrorDescription knows no HRESULTs.
  if (description.empty()) description = number == hr ? StandardErrorDescription(kErrAutomation) : StandardErrorDescription(number);
  return RuntimeError(number, std::move(description));
}

RuntimeError RuntimeError::FromCurrentException() {
  try {
    // Throws the handled exception again so that the handlers below can tell its type; with no
    // exception in flight this would end the program. RuntimeError must be caught before
    // std::exception, its base, or it would turn into error 51.
    throw;
  } catch (const RuntimeError& e) {
    return e;
  } catch (const com::ComError& e) {
    return FromHresult(e.Error(), e.Description());
  } catch (const std::bad_alloc&) {
    return RuntimeError(kErrOutOfMemory);
  } catch (const std::exception& e) {
    return RuntimeError(kErrInternal, StandardErrorDescription(kErrInternal) + L": " + platform::Widen(e.what()));
  } catch (...) {
    return RuntimeError(kErrInternal);
  }
}

HRESULT RuntimeError::ToHresult() const {
  // A negative number is already a failure HRESULT and goes back unchanged, whereas 13 becomes
  // 0x800A000D.
  if (number_ < 0) return number_;
  return MakeHresult(kRuntimeErrorFacilityBits | (static_cast<std::uint32_t>(number_) & 0xFFFFu));
}

void RaiseIfFailed(HRESULT hr, std::wstring description) {
  if (FAILED(hr)) throw RuntimeError::FromHresult(hr, std::move(description));
}

// Only number and description are stored; the what() text is built anew by the constructor.
RuntimeError PendingRuntimeError() { return RuntimeError(t_pendingRuntimeErrorNumber, t_pendingRuntimeErrorDescription); }

void SetPendingRuntimeError(const RuntimeError& error) {
  t_pendingRuntimeErrorNumber = error.number();
  t_pendingRuntimeErrorDescription = error.description();
}

void ClearPendingRuntimeError() {
  t_pendingRuntimeErrorNumber = 0;
  t_pendingRuntimeErrorDescription.clear();
}

}  // namespace DtmControls
