// The write outcomes every judge of "was it written?" must read alike: a
// download, the frame's `write`, a single-device answer and a method page.
// Tests of each judge run the same rows, so a judge that reads a warning
// otherwise than the others fails its own test.
//
// The question has two answers (CoreLib/DtmLib/StatusCode.h): confirmed
// written (IsWrittenStatus), which reports and counts ask, and may have
// changed (WriteMayHaveChanged), which a way back to what the device held
// asks. The rows carry both; kUnansweredWrites are the outcomes on which they
// part: not written, and yet the device may hold the new value.
#pragma once

#include "CoreLib/DtmLib/StatusCode.h"

namespace write_judgements {

struct WriteJudgement {
  const char* name;
  DtmLib::StatusCode status;  // the write's answer for the item
  bool written;               // the value counts as written
  bool mayHaveChanged;        // the device may hold the new value
};

inline constexpr WriteJudgement kWriteJudgements[] = {
    {"taken", DtmLib::Status::kSuccess, true, true},
    // Nothing to send: the value is kept where it lives.
    {"no transaction needed", DtmLib::Status::kNoTransactionNeeded, true, true},
    // Taken, with a remark.
    {"taken with a warning", DtmLib::Status::Make(0x04000001u), true, true},
    // A warning, yet nothing was sent: the converter refused the value.
    {"not converted", DtmLib::Status::kWriteConversionFailed, false, false},
    {"refused by the device", DtmLib::Status::Make(0x80000055u), false, false},
};

// Sent, and no answer tells how the write ended.
inline constexpr WriteJudgement kUnansweredWrites[] = {
    {"no answer in time", DtmLib::Status::kTimeout, false, true},
    {"stopped on its way", DtmLib::Status::kRequestStopped, false, true},
    {"an answer that cannot be read", DtmLib::Status::kDocumentObjectFailed, false, true},
};

}  // namespace write_judgements
