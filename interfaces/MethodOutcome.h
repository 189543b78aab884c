// How a device method has gone so far, as the DTM that runs it tells the
// frame hosting it: one value that says where the method stands - on its
// way forward, on its way out (what is left of it puts back what it changed,
// or says how it ended: a Cancel there would cut that short), or at its end
// and how it ended - and the lists of what went wrong on the way: the items
// the device refused or did not answer, the items whose found value the
// device did not take back, the blocks that never reached the mode the
// method wrote, and the faults that stopped it and name no item.
//
// The method's wizard alone keeps the record, from its start, and hands it
// to its DTM object each time it changes: IGenericDtm::SetApplicationData
// with the key kMethodOutcomeKeyPrefix followed by the invoke id of the
// method's user interface, and the record as text (MethodOutcomeText) in a
// VT_BSTR. The frame asks for it with GetApplicationData and the same key,
// also after the method has closed; it is not found for an invoke id under
// which no method reported. A DTM keeps the records of its last methods
// only: a method whose record the frame cannot find has an outcome no one
// knows, and the command that ran it fails.
//
// The text is one field a line, "name=value"; a list field takes one line
// per item. Lines of unknown names are passed over, so that a newer record
// reads in an older frame; a record without a known end reads as running.
#pragma once

#include <algorithm>
#include <array>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

inline constexpr wchar_t kMethodOutcomeKeyPrefix[] = L"METHOD_OUTCOME:";

// Where a method stands. The first four: it has not ended; the rest: it
// shows the page that ends it, or closed itself, and this is how it ended.
enum class MethodEnd {
  kRunning,     // on its way forward
  kLeaving,     // running its abort steps, neither cancelled nor stopped
  kCancelling,  // the user cancelled it; its way out runs
  kStopping,    // a step failed or a fault stopped it; its way out runs
  kComplete,    // every step took effect: the device is as the user confirmed
  kEndedAsChosen,        // the user chose to end it (an Exit): the device as found, or as confirmed
  kCancelledAsFound,     // the user cancelled it and its way out put back what it had changed
  kCancelledIncomplete,  // the user cancelled it after a change that did not take effect
  kCancelledNotAsFound,  // the user cancelled it, but a read or write failed or a found value was not taken back
  kStopped,              // a step failed or a fault stopped it
  kIncomplete,           // it went through its steps, but a change did not take effect
  kAccessFailed,         // it went through its steps, but the device refused or did not answer a read or write
  kNotTakenBack,         // every step took effect, but the device did not take back a value found
};

// The name each end takes in the record's text.
inline constexpr std::array<std::pair<MethodEnd, std::wstring_view>, 13> kMethodEndNames = {{
    {MethodEnd::kRunning, L"running"},
    {MethodEnd::kLeaving, L"leaving"},
    {MethodEnd::kCancelling, L"cancelling"},
    {MethodEnd::kStopping, L"stopping"},
    {MethodEnd::kComplete, L"complete"},
    {MethodEnd::kEndedAsChosen, L"endedAsChosen"},
    {MethodEnd::kCancelledAsFound, L"cancelledAsFound"},
    {MethodEnd::kCancelledIncomplete, L"cancelledIncomplete"},
    {MethodEnd::kCancelledNotAsFound, L"cancelledNotAsFound"},
    {MethodEnd::kStopped, L"stopped"},
    {MethodEnd::kIncomplete, L"incomplete"},
    {MethodEnd::kAccessFailed, L"accessFailed"},
    {MethodEnd::kNotTakenBack, L"notTakenBack"},
}};

inline std::wstring_view MethodEndName(MethodEnd end) {
  for (const auto& [value, name] : kMethodEndNames)
    if (value == end) return name;
  return L"running";
}

struct MethodOutcome {
  MethodEnd end = MethodEnd::kRunning;
  // Items the device refused or did not answer, in the order met.
  std::vector<std::wstring> failedItems;
  // Items whose found value the device did not take back, in the order met.
  std::vector<std::wstring> notTakenBack;
  // Faults that stopped it and name no item, in words for the user, in the order met.
  std::vector<std::wstring> faults;
  // The target mode items of blocks that never reached the mode the method
  // wrote there, in the order met.
  std::vector<std::wstring> notReached;

  // The failed items but those not taken back: a value not taken back is
  // named once, as such (its put-back write failed as well).
  std::vector<std::wstring> RefusedItems() const {
    std::vector<std::wstring> refused;
    for (const std::wstring& item : failedItems)
      if (std::find(notTakenBack.begin(), notTakenBack.end(), item) == notTakenBack.end()) refused.push_back(item);
    return refused;
  }
  // It shows the page that ends it, or closed itself.
  bool AtEnd() const { return end >= MethodEnd::kComplete; }
  // On its way out: cancelled, stopped, or running its abort steps.
  bool Leaving() const {
    return end == MethodEnd::kLeaving || end == MethodEnd::kCancelling || end == MethodEnd::kStopping;
  }
  // The user cancelled it (and nothing stopped it).
  bool Cancelled() const {
    return end == MethodEnd::kCancelling || end == MethodEnd::kCancelledAsFound ||
           end == MethodEnd::kCancelledIncomplete || end == MethodEnd::kCancelledNotAsFound;
  }
  // A step failed or a fault stopped it.
  bool Stopped() const { return end == MethodEnd::kStopping || end == MethodEnd::kStopped; }
  // The method met a failure: it stopped, or a read or write was refused or
  // unanswered, or a fault stopped it.
  bool Failed() const { return Stopped() || !failedItems.empty() || !faults.empty(); }
  // The device may be left neither as found nor as the user confirmed: the
  // command that ran the method fails.
  bool FailsCommand() const {
    switch (end) {
      case MethodEnd::kRunning:
      case MethodEnd::kLeaving:
      case MethodEnd::kCancelling:
      case MethodEnd::kComplete:
      case MethodEnd::kEndedAsChosen:
      case MethodEnd::kCancelledAsFound:
        return Failed() || !notTakenBack.empty() || !notReached.empty();
      case MethodEnd::kStopping:
      case MethodEnd::kCancelledIncomplete:
      case MethodEnd::kCancelledNotAsFound:
      case MethodEnd::kStopped:
      case MethodEnd::kIncomplete:
      case MethodEnd::kAccessFailed:
      case MethodEnd::kNotTakenBack:
        return true;
    }
    return true;
  }
  bool operator==(const MethodOutcome&) const = default;
};

inline std::wstring MethodOutcomeText(const MethodOutcome& outcome) {
  std::wstring text = L"end=" + std::wstring(MethodEndName(outcome.end)) + L"\n";
  for (const std::wstring& item : outcome.failedItems) text += L"failed=" + item + L"\n";
  for (const std::wstring& item : outcome.notTakenBack) text += L"notTakenBack=" + item + L"\n";
  for (const std::wstring& item : outcome.notReached) text += L"notReached=" + item + L"\n";
  // A fault's words stay on their line.
  for (std::wstring fault : outcome.faults) {
    std::replace(fault.begin(), fault.end(), L'\n', L' ');
    std::replace(fault.begin(), fault.end(), L'\r', L' ');
    text += L"fault=" + fault + L"\n";
  }
  return text;
}

// Nothing for a text that holds no line "name=value".
inline std::optional<MethodOutcome> MethodOutcomeFromText(const std::wstring& text) {
  MethodOutcome outcome;
  bool any = false;
  std::wistringstream lines(text);
  for (std::wstring line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == L'\r') line.pop_back();
    const std::size_t equals = line.find(L'=');
    if (equals == std::wstring::npos || equals == 0) continue;
    const std::wstring name = line.substr(0, equals);
    const std::wstring value = line.substr(equals + 1);
    any = true;
    if (name == L"end") {
      for (const auto& [end, endName] : kMethodEndNames)
        if (endName == value) outcome.end = end;
    }
    if (name == L"fault" && !value.empty()) outcome.faults.push_back(value);
    if (name == L"failed" && !value.empty()) outcome.failedItems.push_back(value);
    if (name == L"notTakenBack" && !value.empty()) outcome.notTakenBack.push_back(value);
    if (name == L"notReached" && !value.empty()) outcome.notReached.push_back(value);
  }
  if (!any) return std::nullopt;
  return outcome;
}
