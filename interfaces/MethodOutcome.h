// How a device method has gone so far, as the DTM that runs it tells the
// frame hosting it: whether the method is on its way out (what is left of
// it puts back what it changed, or says how it ended: a Cancel there would
// cut that short), whether the user cancelled it, whether a step failed
// (the device refused or did not answer a read or write, or a block never
// reached its mode), whether a fault that names no item stopped it (a
// method function missing or raising, an error in a page's code), whether a
// change went through without taking effect, which found values the device
// did not take back, and whether it has reached its end (it shows the page
// that ends it, or closed itself).
//
// The method's wizard keeps the record from its start and hands it to its
// DTM object each time it changes: IGenericDtm::SetApplicationData with the
// key kMethodOutcomeKeyPrefix followed by the invoke id of the method's user
// interface, and the record as text (MethodOutcomeText) in a VT_BSTR. The
// frame asks for it with GetApplicationData and the same key, also after
// the method has closed; it is not found for an invoke id under which no
// method reported. A DTM keeps the records of its last methods only: a
// method whose record the frame cannot find has an outcome no one knows,
// and the command that ran it fails.
//
// The text is one field a line, "name=value"; a list field takes one line
// per item. Lines of unknown names are passed over, so that a newer record
// reads in an older frame.
#pragma once

#include <algorithm>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

inline constexpr wchar_t kMethodOutcomeKeyPrefix[] = L"METHOD_OUTCOME:";

struct MethodOutcome {
  bool leaving = false;     // on its way out: cancelled, stopped, or running its abort steps
  bool cancelled = false;   // the user pressed Cancel
  bool stopped = false;     // it ended a step on its abort page: a step failed
  bool incomplete = false;  // it went on, but a change did not take effect
  bool atEnd = false;       // it shows the page that ends it (a Finish page), or closed itself
  // Items the device refused or did not answer, in the order met.
  std::vector<std::wstring> failedItems;
  // Items whose found value the device did not take back, in the order met.
  std::vector<std::wstring> notTakenBack;
  // Faults that stopped it and name no item, in words for the user, in the order met.
  std::vector<std::wstring> faults;

  // The method met a failure: a step failed, a read or write was refused or
  // unanswered, or a fault stopped it.
  bool Failed() const { return stopped || !failedItems.empty() || !faults.empty(); }
  // The device may be left neither as found nor as the user confirmed: the
  // command that ran the method fails.
  bool FailsCommand() const { return Failed() || incomplete || !notTakenBack.empty(); }
  bool operator==(const MethodOutcome&) const = default;
};

inline std::wstring MethodOutcomeText(const MethodOutcome& outcome) {
  std::wstring text;
  const auto flag = [&text](const wchar_t* name, bool value) {
    text += std::wstring(name) + (value ? L"=1\n" : L"=0\n");
  };
  flag(L"leaving", outcome.leaving);
  flag(L"cancelled", outcome.cancelled);
  flag(L"stopped", outcome.stopped);
  flag(L"incomplete", outcome.incomplete);
  flag(L"atEnd", outcome.atEnd);
  for (const std::wstring& item : outcome.failedItems) text += L"failed=" + item + L"\n";
  for (const std::wstring& item : outcome.notTakenBack) text += L"notTakenBack=" + item + L"\n";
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
    if (name == L"leaving") outcome.leaving = value == L"1";
    if (name == L"cancelled") outcome.cancelled = value == L"1";
    if (name == L"stopped") outcome.stopped = value == L"1";
    if (name == L"incomplete") outcome.incomplete = value == L"1";
    if (name == L"atEnd") outcome.atEnd = value == L"1";
    if (name == L"fault" && !value.empty()) outcome.faults.push_back(value);
    if (name == L"failed" && !value.empty()) outcome.failedItems.push_back(value);
    if (name == L"notTakenBack" && !value.empty()) outcome.notTakenBack.push_back(value);
  }
  if (!any) return std::nullopt;
  return outcome;
}
