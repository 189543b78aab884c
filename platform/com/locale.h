// The locale of the process as the text conversions of this layer read it.
#pragma once

namespace com {

// The decimal separator of the locale the process's environment names for
// numbers (LC_ALL, else LC_NUMERIC, else LANG), as setlocale(LC_NUMERIC, "")
// would take it but without changing the C library's own number formatting;
// "." for the "C" locale, a locale that is not installed, or one whose
// separator is not a single character. GetDecimalSeparator (variant.h) starts
// with it on first use; SetDecimalSeparator(0) makes it read it again.
wchar_t DecimalSeparatorOfLocale();

}  // namespace com
