// What one item of a change holds once the change has run, told from its
// result's status, and the words every report of a change (the frame's
// `write` and download lines, a page's box) tells it with:
//   - as chosen: the value was written ("written");
//   - as found: the device refused the value, or it was never sent, or it was
//     written and then put back ("refused by the device", "not sent", "put
//     back as the device held it");
//   - left changed: anything else - the device was written and holds neither
//     the value chosen nor the one found (a put-back it refused), or nothing
//     says how the write ended ("left changed").
// A status word is said once: the reason that follows it leaves out the words
// of the status the result's message begins with ("not sent: ...").
//
// Pure functions; any thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "CoreLib/DtmLib/StatusCode.h"

namespace DtmLib {

enum class ItemOutcome { kAsChosen, kAsFound, kLeftChanged };

// What the device holds for an item whose write ended with `status`.
ItemOutcome OutcomeOf(StatusCode status);

// Whether the device refused the item's value or did not answer for it. A
// value put back as the device held it, or not sent because another write of
// its change was not taken, failed no access of its own: a method's record
// names the write that was not taken, not the change around it.
bool IsFailedAccess(StatusCode status);

// The words that tell the outcome of `status` ("written", "not sent", ...).
std::wstring OutcomeWord(StatusCode status);

// The reason of a result: its message without the status words it begins
// with (which the outcome's word says already), trimmed.
std::wstring OutcomeReason(StatusCode status, const std::wstring& message);

// "WORD: REASON", or "WORD" when the message gives no reason.
std::wstring OutcomeText(StatusCode status, const std::wstring& message);

// The words of every outcome and every status of a change, for a reader that
// checks that a line says none of them twice.
const std::vector<std::wstring>& OutcomeWords();

// The name of the block whose target mode item is `targetItem` ("the sensor
// transducer block"), as the language gives it (key TARGET + "_block_label");
// empty for an item that is no block's target. `text` answers a language key,
// empty (or the key itself) when the language has no such text.
std::wstring BlockNameOfTarget(const std::function<std::wstring(const std::wstring&)>& text,
                               const std::wstring& targetItem);

}  // namespace DtmLib
