// Letter case of texts for the comparisons that ignore it (the dictionary's
// keys, the validators' attribute names): every letter that has an upper-case
// form takes it, whatever the process's C locale, so "é" and "É" or "ж" and
// "Ж" compare equal as "a" and "A" do.
#pragma once

#include <string>

namespace DtmControls {

// The text with every letter in its upper-case form (one character for one).
std::wstring UpperCaseText(std::wstring text);

}  // namespace DtmControls
