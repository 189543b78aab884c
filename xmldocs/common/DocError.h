// The error convention of the document objects.
//
// Members report a failure either untrapped (the member returns the failure's
// HRESULT to its caller) or trapped (the member logs a text made of the
// failure's error number and description through IGenericDtm::Error and
// answers S_OK). Inside a member every failure travels as a DocError
// exception; XmlDocumentObject turns it into one of the two answers.
//
// Automation errors keep the numbers of the automation runtime: a missing
// node is "object required" (91, HRESULT 0x800A005B), a conversion that does
// not fit is "overflow" (6, 0x800A0006), a value of the wrong kind "type
// mismatch" (13, 0x800A000D), an index outside an array "subscript out of
// range" (9, 0x800A0009). Any other failure (a DOM call) keeps its HRESULT,
// and its error number is that HRESULT as a signed decimal number.
#pragma once

#include <exception>
#include <string>
#include <string_view>

#include "platform/com/hresult.h"

namespace xmldocs {

constexpr HRESULT kErrOverflow = MakeHresult(0x800A0006u);            // 6
constexpr HRESULT kErrSubscriptOutOfRange = MakeHresult(0x800A0009u);  // 9
constexpr HRESULT kErrTypeMismatch = MakeHresult(0x800A000Du);         // 13
constexpr HRESULT kErrObjectRequired = MakeHresult(0x800A005Bu);       // 91

// The automation HRESULT of an automation error number (0x800A0000 | number).
constexpr HRESULT AutomationError(long number) {
  return MakeHresult(0x800A0000u | (static_cast<unsigned long>(number) & 0xFFFFu));
}

// The error number of an HRESULT: the low word of an automation error
// (0x800A....), else the HRESULT itself as a signed number.
long ErrorNumber(HRESULT hr);

// The standard description of an HRESULT ("Object variable or With block
// variable not set" for 91, ...); a generic text for codes without one.
std::wstring DescribeError(HRESULT hr);

class DocError : public std::exception {
 public:
  // An empty description takes DescribeError(hr).
  explicit DocError(HRESULT hr, std::wstring description = {});

  HRESULT Hr() const { return hr_; }
  long Number() const { return ErrorNumber(hr_); }
  const std::wstring& Description() const { return description_; }
  const char* what() const noexcept override { return "document object error"; }

 private:
  HRESULT hr_;
  std::wstring description_;
};

// Throws DocError(hr, description).
[[noreturn]] void Raise(HRESULT hr, std::wstring description = {});
// Throws DocError for a failed hr; returns hr otherwise.
HRESULT Check(HRESULT hr, std::wstring description = {});

// "ErroCode = <n> ,Description = <d>": the text most traps log (the spelling
// is the logs' own and is kept as it stands).
std::wstring TrapText(const DocError& error);

}  // namespace xmldocs
