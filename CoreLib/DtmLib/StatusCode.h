// DtmLib::StatusCode: the outcome of every internal read, write and command.
// 0 is success. A status is good when it is not negative and bit 0x04000000 is
// clear. Non-negative values with that bit set are warnings: one item was not
// good although the operation as a whole went on. Negative values are errors.
#pragma once

#include <cstdint>

namespace DtmLib {

using StatusCode = std::int32_t;

inline constexpr std::uint32_t kStatusWarningBit = 0x04000000u;

// Good: not negative and the warning bit clear.
constexpr bool IsGoodStatus(StatusCode s) { return s >= 0 && (static_cast<std::uint32_t>(s) & kStatusWarningBit) == 0; }
// Failed: negative or the warning bit set (the opposite of good).
constexpr bool IsFailedStatus(StatusCode s) { return !IsGoodStatus(s); }
// Warning: the warning bit set.
constexpr bool IsWarningStatus(StatusCode s) { return (static_cast<std::uint32_t>(s) & kStatusWarningBit) != 0; }

namespace Status {

constexpr StatusCode Make(std::uint32_t v) { return static_cast<StatusCode>(v); }

inline constexpr StatusCode kSuccess = 0;
// A read answer arrived but no device-to-host converter exists for the item's data type.
inline constexpr StatusCode kNoReadConverter = Make(0x04000003u);
// Host-to-device conversion failed; the item is not written.
inline constexpr StatusCode kWriteConversionFailed = Make(0x04000004u);
// The command needs no transaction (nothing to send).
inline constexpr StatusCode kNoTransactionNeeded = Make(0x04000006u);
// General failure; also the initial status of a request.
inline constexpr StatusCode kGeneralFailure = Make(0x80000000u);
// No request, or a request of an unknown kind, given to a data source.
inline constexpr StatusCode kNoRequest = Make(0x80000001u);
// The device answer reports a communication error.
inline constexpr StatusCode kCommunicationError = Make(0x80000002u);
// The frame refused the transaction request.
inline constexpr StatusCode kFrameRefused = Make(0x80000004u);
// The frame's communication interface could not be taken from the Global Interface Table.
inline constexpr StatusCode kNoCommunicationInterface = Make(0x80000010u);
// A bitwise write could not read the current value of its process item.
inline constexpr StatusCode kProcessItemReadFailed = Make(0x80000011u);
// The item is not in the value cache.
inline constexpr StatusCode kNotInCache = Make(0x80000012u);
// No transaction answer in time, or a synchronous wait timed out.
inline constexpr StatusCode kTimeout = Make(0x80000016u);
// An offline value does not convert to the item's data type.
inline constexpr StatusCode kOfflineConversionFailed = Make(0x8000001Bu);
// An FDT document object could not be created or lacks the interface asked for.
inline constexpr StatusCode kDocumentObjectFailed = Make(0x8000001Fu);
// The request document could not be built.
inline constexpr StatusCode kRequestDocumentFailed = Make(0x80000020u);
// A bitwise write has no process item configured.
inline constexpr StatusCode kNoProcessItem = Make(0x80000021u);
// The device-to-host conversion of the answer failed.
inline constexpr StatusCode kReadConversionFailed = Make(0x80000022u);
// No read command is configured for the item.
inline constexpr StatusCode kNoReadCommand = Make(0x80000024u);
// No write command is configured for the item.
inline constexpr StatusCode kNoWriteCommand = Make(0x80000025u);
// The read answer is invalid.
inline constexpr StatusCode kInvalidReadAnswer = Make(0x80000026u);
// Communication not connected or aborted.
inline constexpr StatusCode kNotConnected = Make(0x80000027u);
// The record information of GenericDtm.tlb is missing.
inline constexpr StatusCode kRecordInfoMissing = Make(0x80000028u);
// The DTM object is being released or has no transaction manager.
inline constexpr StatusCode kDtmReleased = Make(0x80000029u);
// The frame denied write access: the data set could not be locked.
inline constexpr StatusCode kDataSetNotLocked = Make(0x8000002Bu);
// The request was stopped while the data source was working on it.
inline constexpr StatusCode kRequestStopped = Make(0x8000002Cu);
// The item is missing from the offline data set.
inline constexpr StatusCode kNotInOfflineDataSet = Make(0x8000002Du);
// The DTM's value check refused the value before it was sent (the device
// would refuse it); nothing was sent.
inline constexpr StatusCode kValueRefused = Make(0x8000002Eu);
// Written, then put back as the device held it before: the device refused
// another item of a group of related items written with it.
inline constexpr StatusCode kPutBack = Make(0x8000002Fu);
// Not sent: the device refused another item of a group of related items
// written with it, and the group was put back.
inline constexpr StatusCode kGroupNotSent = Make(0x80000030u);
// Left changed: a change that failed was put back, but the device refused
// (or never answered) the put-back of this item or block: it holds the value
// or mode the change gave it, neither as found nor as chosen by a whole change.
inline constexpr StatusCode kNotPutBack = Make(0x80000031u);
// Device (FMS) error codes, mapped from the error class and code of a negative answer.
inline constexpr StatusCode kDeviceErrorFirst = Make(0x80000055u);
inline constexpr StatusCode kDeviceErrorLast = Make(0x800001D5u);

constexpr bool IsDeviceError(StatusCode s) {
  return static_cast<std::uint32_t>(s) >= 0x80000055u && static_cast<std::uint32_t>(s) <= 0x800001D5u;
}

}  // namespace Status

// Written: the outcome of one item's write says that its value was sent and
// taken (or, for an item that needs no transaction, kept where it lives).
// Negative statuses are not, and neither are the warnings that say nothing
// was sent: a value its converter refused. Every other warning marks a value
// that was written with a remark and counts as written. Every caller that
// reports, counts or audits a write as done asks this, never the sign alone.
constexpr bool IsWrittenStatus(StatusCode s) { return s >= 0 && s != Status::kWriteConversionFailed; }

// Kept: the outcome of one item's write says that the device still holds the
// value it had: the device refused the value, or the write was never sent
// (its value did not convert, the item has no write command, the request
// could not be made, the frame refused it or the data set was not locked).
constexpr bool IsKeptStatus(StatusCode s) {
  return Status::IsDeviceError(s) || s == Status::kWriteConversionFailed || s == Status::kNoWriteCommand ||
         s == Status::kNoRequest || s == Status::kRequestDocumentFailed || s == Status::kNoProcessItem ||
         s == Status::kProcessItemReadFailed || s == Status::kFrameRefused || s == Status::kDataSetNotLocked ||
         s == Status::kOfflineConversionFailed || s == Status::kNotInOfflineDataSet || s == Status::kPutBack ||
         s == Status::kGroupNotSent;
}

// May have changed: the outcome of one item's write leaves open that the
// device holds the new value: it was written (IsWrittenStatus), or the write
// went out and nothing says how it ended (no answer in time, an answer that
// could not be read, a communication error, a request stopped on its way).
// "Was it written?" has these two answers: a report of what was done asks
// IsWrittenStatus (confirmed written); a way back to what the device held
// asks this, so that a write that timed out is checked and put back, never
// taken as refused.
constexpr bool WriteMayHaveChanged(StatusCode s) { return !IsKeptStatus(s); }

}  // namespace DtmLib
