#include "controls/common/TextCase.h"

#include <clocale>
#include <cwctype>
#include <locale.h>

namespace DtmControls {
namespace {

// The character classes of Unicode, made once; the process's own locale is
// usually "C", whose upper-casing knows only the letters a to z.
locale_t UnicodeCaseLocale() {
  static const locale_t locale = [] {
    locale_t made = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    if (made == static_cast<locale_t>(nullptr))
      made = ::newlocale(LC_CTYPE_MASK, "C.utf8", static_cast<locale_t>(nullptr));
    return made;
  }();
  return locale;
}

}  // namespace

std::wstring UpperCaseText(std::wstring text) {
  const locale_t locale = UnicodeCaseLocale();
  for (wchar_t& c : text) {
    const auto unit = static_cast<wint_t>(c);
    c = static_cast<wchar_t>(locale != static_cast<locale_t>(nullptr) ? ::towupper_l(unit, locale)
                                                                      : std::towupper(unit));
  }
  return text;
}

}  // namespace DtmControls
