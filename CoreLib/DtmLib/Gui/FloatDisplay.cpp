#include "CoreLib/DtmLib/Gui/FloatDisplay.h"

#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <mutex>

#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "platform/text/checked_format.h"

namespace DtmLib {

namespace {

bool JudgeSingleFloatFormat(std::wstring_view format) {
  using platform::text::FormatArg;
  using platform::text::TryCheckedFormat;
  const std::array<FormatArg, 1> oneReal{FormatArg{0.0}};
  // Formats with one real argument (every conversion must be a real one, and
  // at most one), but not without any (so there is at least one).
  return TryCheckedFormat(format, oneReal).formatted && !TryCheckedFormat(format, {}).formatted;
}

// The verdicts on the formats met so far: a page shows the same few formats
// on every refresh, and judging one takes two trial formattings. Bounded, as
// the formats come from files: past the bound a format is judged each time.
constexpr std::size_t kKeptFormatVerdicts = 256;

struct FormatVerdicts {
  std::mutex lock;
  std::map<std::wstring, bool, std::less<>> single;
};

}  // namespace

bool IsSingleFloatFormat(std::wstring_view format) {
  // Never destroyed: a page's thread may still format while the library's
  // statics go at exit.
  static FormatVerdicts* const verdicts = new FormatVerdicts;
  {
    std::lock_guard<std::mutex> guard(verdicts->lock);
    if (auto found = verdicts->single.find(format); found != verdicts->single.end()) return found->second;
  }
  const bool single = JudgeSingleFloatFormat(format);
  std::lock_guard<std::mutex> guard(verdicts->lock);
  if (verdicts->single.size() < kKeptFormatVerdicts) verdicts->single.emplace(format, single);
  return single;
}

namespace {

std::wstring_view UsableFloatFormat(std::wstring_view format, std::wstring_view defaultFormat) {
  if (IsSingleFloatFormat(format)) return format;
  DTM_LOG_WARN("DtmUIBase::FormatFloatValue : display format is not one floating conversion, default used: "
               << WStringToString(std::wstring(format)));
  if (IsSingleFloatFormat(defaultFormat)) return defaultFormat;
  return kBuiltInFloatFormat;
}

}  // namespace

std::wstring FormatFloatDisplay(std::wstring_view format, const VARIANT& value, std::wstring_view defaultFormat) {
  com::Variant converted;
  HRESULT hr = VariantCopy(converted.get(), &value);
  const bool copied = SUCCEEDED(hr);
  if (SUCCEEDED(hr)) hr = VariantChangeTypeFloat(converted.get(), converted.get());
  // Not-a-number and the infinities in the one spelling every control and
  // the write conversion read, whatever the format would make of them.
  {
    com::Variant asDouble;
    if (SUCCEEDED(VariantChangeType(asDouble.get(), &value, 0, VT_R8)) && !std::isfinite(asDouble.get()->dblVal)) {
      if (std::isnan(asDouble.get()->dblVal)) return L"NaN";
      return asDouble.get()->dblVal > 0 ? L"1.#INF" : L"-1.#INF";
    }
  }
  if (SUCCEEDED(hr) && converted.get()->vt == VT_R4) {
    const float number = converted.get()->fltVal;
    if (std::isnan(number)) return L"NaN";
    if (std::isinf(number)) return number > 0 ? L"1.#INF" : L"-1.#INF";
    const std::array<platform::text::FormatArg, 1> args{
        platform::text::FormatArg{static_cast<double>(converted.get()->fltVal)}};
    return ToLocaleDecimal(platform::text::CheckedFormat(UsableFloatFormat(format, defaultFormat), args));
  }
  // Not convertible: what the conversion left (a text with the locale's
  // separator), judged character by character. The value's own text is made
  // only here: a number shown through the format never needs it.
  std::wstring text;
  {
    com::Variant asText;
    if (copied && SUCCEEDED(VariantChangeType(asText.get(), &value, 0, VT_BSTR)))
      text = com::BstrToWString(asText.get()->bstrVal);
  }
  std::wstring left = text;
  if (converted.get()->vt == VT_BSTR) left = com::BstrToWString(converted.get()->bstrVal);
  for (wchar_t c : left) {
    if (IsNotNumericChar(c)) return L"NaN";
  }
  return text;
}

}  // namespace DtmLib
