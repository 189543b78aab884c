// The clipboard's text, one per process (the constituents' copy, cut and
// paste). Every change counts up the sequence number, so a caller can tell
// whether and how often the clipboard was written.
#pragma once

#include <cstdint>
#include <string>

namespace controls::clipboard {

void Clear();
void SetText(const std::wstring& text);
// The text; "" when the clipboard holds none.
std::wstring GetText();
bool HasText();
std::uint64_t SequenceNumber();

}  // namespace controls::clipboard
