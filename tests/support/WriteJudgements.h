// The write outcomes every judge of "was it written?" must read alike: a
// download, the frame's `write`, a single-device answer and a method page.
// Tests of each judge run the same rows, so a judge that reads a warning
// otherwise than the others fails its own test.
#pragma once

#include "CoreLib/DtmLib/StatusCode.h"

namespace write_judgements {

struct WriteJudgement {
  const char* name;
  DtmLib::StatusCode status;  // the write's answer for the item
  bool written;               // the value counts as written
};

inline constexpr WriteJudgement kWriteJudgements[] = {
    {"taken", DtmLib::Status::kSuccess, true},
    // Nothing to send: the value is kept where it lives.
    {"no transaction needed", DtmLib::Status::kNoTransactionNeeded, true},
    // Taken, with a remark.
    {"taken with a warning", DtmLib::Status::Make(0x04000001u), true},
    // A warning, yet nothing was sent: the converter refused the value.
    {"not converted", DtmLib::Status::kWriteConversionFailed, false},
    {"refused by the device", DtmLib::Status::Make(0x80000055u), false},
};

}  // namespace write_judgements
