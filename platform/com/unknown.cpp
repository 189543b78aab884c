/*
 * Gives ComError its what() text, which is the narrowed description or, when that is empty, the
 * HRESULT in hexadecimal, so E_FAIL reads "COM error 0x80004005"; success codes such as S_FALSE
 * pass through ThrowIfFailed without an exception.
 */
#include "platform/com/unknown.h"

#include <cstdio>

#include "platform/log.h"

namespace com {

namespace {

std::string ErrorText(HRESULT hr, const std::wstring& description) {
  if (!description.empty()) return platform::Narrow(description);
  char buffer[32];
  std::snprintf(buffer, sizeof(buffer), "COM error 0x%08X", static_cast<unsigned>(hr));
  return buffer;
}

}  // namespace

ComError::ComError(HRESULT hr, std::wstring description)
    : std::runtime_error(ErrorText(hr, description)), hr_(hr), description_(std::move(description)) {}

HRESULT ThrowIfFailed(HRESULT hr, std::wstring description) {
  if (FAILED(hr)) throw ComError(hr, std::move(description));
  return hr;
}

}  // namespace com
