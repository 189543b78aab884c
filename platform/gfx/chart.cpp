/*
 * Builds the data side of line charts and meters: it turns label templates, colour texts and scale
 * requests into ticks, label texts and angles. An XYChart collects layers; LayoutChart merges
 * their extents and has both axes choose ends, step and ticks, which Axis::Labels then formats. A
 * MeterChart stores the scale it is asked for and works it out once, on the first LayoutChart,
 * GetMeterTicks or Labels after SetMeterScale. Missing values are marked by kNoValue throughout,
 * and an extent of kNoValue means that there is no data. Axis labels and meter labels both go
 * through FormatValue and then StripMarkup.
 */
#include "platform/gfx/chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cwchar>
#include <limits>

#include "platform/log.h"

namespace gfx {
namespace {

// Not a number, either infinity and anything from kNoValue up count as missing, so a value that
// passes is finite and can go into the scale arithmetic.
bool IsNoValue(double v) { return !std::isfinite(v) || v >= kNoValue; }

// A "nice" step (1, 2 or 5 times a power of ten) near range / count.
double NiceStep(double range, int count) {
  // Only the length of the range counts, so a descending scale gets a positive step and the caller
  // gives it its sign.
  range = std::fabs(range);
  if (!(range > 0) || !std::isfinite(range)) return 1;
  // The raw step is split into a power of ten and a fraction, and the fraction is rounded up. A
  // range of 44 in 5 parts gives raw 8.8, power 1 and step 10; a range of 100 gives raw 20, power
  // 10, fraction 2 and step 20.
  const double raw = range / std::max(1, count);
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  const double fraction = raw / power;
  const double nice = fraction <= 1 ? 1 : fraction <= 2 ? 2 : fraction <= 5 ? 5 : 10;
  const double step = nice * power;
  // For extreme ranges the power of ten can become zero or infinite; the callers divide by the
  // step, so 1 is given instead.
  return step > 0 && std::isfinite(step) ? step : 1;
}

// Ends that are equal (or all but) are moved apart so that a scale has a length: by a
// tenth of their value, or by 1 for ends that are zero or too small for a
// tenth of them to count; near the largest numbers only downwards or
// upwards, so that both ends stay finite.
void Widen(double& lower, double& upper) {
  // Ends closer than this have no steps between them a number can hold.
  constexpr double kSmallestSpan = 1e-280;
  // The negated test also returns when the difference is not a number, so such ends pass unchanged
  // and the caller has to check for them.
  if (!(std::fabs(upper - lower) < kSmallestSpan)) return;
  upper = lower;
  // Equal ends of 50 become 45 and 55; two zeros become -1 and 1.
  double half = std::fabs(lower) * 0.1;
  if (!(half >= std::numeric_limits<double>::min())) half = 1;
  if (!std::isfinite(upper + half)) {
    // The whole widening goes to the side that has room, so the span is the same as in the
    // ordinary case.
    lower -= 2 * half;
  } else if (!std::isfinite(lower - half)) {
    upper += 2 * half;
  } else {
    lower -= half;
    upper += half;
  }
}

// The largest magnitude an axis end takes: scales beyond it are clamped to
// it, so that the scale's span, its steps and the ends rounded to a step
// stay finite numbers.
constexpr double kAxisLimit = 4e307;

// With both ends inside the limit the span is at most 8e307, which a double still holds.
double ClampToAxis(double v) { return std::clamp(v, -kAxisLimit, kAxisLimit); }

// More ticks than this are never laid out: the step is chosen anew.
constexpr double kMaxTicks = 2000;

// The format must take a precision through an asterisk and then one double. FormatOne asks for at
// most 30 digits, so even the largest double written out with its decimals (about 340 characters)
// fits the buffer.
std::string Printf(const char* format, int digits, double value) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, format, digits, value);
  return buffer;
}

// Days from 1970-01-01 of a date of the proleptic Gregorian calendar.
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  // January and February are counted to the year before, so that a year starts in March and the
  // leap day is its last. For 1970-01-01 this gives year 1969, era 4 and day 135080 of the era; 4
  // * 146097 + 135080 - 719468 is 0.
  y -= m <= 2;
  // Division truncates towards zero, so negative years are shifted first to land in the era below;
  // the year of the era then stays within 0 to 399.
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

// The inverse of DaysFromCivil, with the same eras of 400 years (146097 days) and the same year
// starting in March.
void CivilFromDays(long long z, long long& y, unsigned& m, unsigned& d) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // The leap days are taken out before dividing by 365; otherwise the last days of the era would
  // spill into a year too many.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<long long>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // The month counted from March, 0 to 11; 10 and 11 are January and February, which is why the
  // year goes up by one for them at the end.
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp + (mp < 10 ? 3 : -9);
  y += m <= 2;
}

// Pads to two digits but does not cut a longer number.
std::wstring TwoDigits(long long n) {
  wchar_t buffer[32];
  std::swprintf(buffer, 32, L"%02lld", n);
  return buffer;
}

// A date/time pattern of yyyy, mm (month), dd, hh, nn (minutes), ss applied to chart seconds.
std::wstring FormatTime(double seconds, std::wstring_view pattern) {
  // The bound keeps the conversion to a whole number in range.
  if (!std::isfinite(seconds) || std::fabs(seconds) > 1e15) return L"";
  const long long whole = static_cast<long long>(std::floor(seconds));
  long long days = whole / 86400;
  long long rest = whole % 86400;
  // Division truncates towards zero, so times before 1970 leave a negative rest. -1 second gives
  // day 0 and rest -1, which become day -1 and 86399: 23:59:59 on 1969-12-31.
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  long long year = 0;
  unsigned month = 0, day = 0;
  CivilFromDays(days, year, month, day);
  std::wstring out;
  for (std::size_t i = 0; i < pattern.size();) {
    // Near the end of the pattern substr gives a shorter piece, which simply does not match.
    // Tokens are matched in lower case only, and other characters are copied as they stand.
    auto at = [&](std::wstring_view token) { return pattern.substr(i, token.size()) == token; };
    if (at(L"yyyy")) {
      out += std::to_wstring(year);
      i += 4;
    } else if (at(L"mm")) {
      out += TwoDigits(month);
      i += 2;
    } else if (at(L"dd")) {
      out += TwoDigits(day);
      i += 2;
    } else if (at(L"hh")) {
      out += TwoDigits(rest / 3600);
      i += 2;
    } else if (at(L"nn")) {
      out += TwoDigits(rest / 60 % 60);
      i += 2;
    } else if (at(L"ss")) {
      out += TwoDigits(rest % 60);
      i += 2;
    } else {
      out += pattern[i++];
    }
  }
  return out;
}

std::wstring FormatOne(double value, std::wstring_view format) {
  // Missing values give an empty text, positive infinity among them; negative infinity is not
  // caught here and goes on to the formats below.
  if (IsNoValue(value) && value >= kNoValue) return L"";
  if (std::isnan(value)) return L"NaN";
  // Fifteen significant digits hide binary rounding: 0.1 + 0.2 is written as 0.3.
  if (format.empty()) return platform::Widen(Printf("%.*G", 15, value));
  const bool digitsOnly = std::all_of(format.begin(), format.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
  // Gives the number, capped at 30, or -1 for anything but digits. The test of n inside the loop
  // stops long digit strings before they can overflow. An empty text gives 0, which lets a bare E
  // through below.
  auto count = [](std::wstring_view digits) {
    int n = 0;
    for (wchar_t c : digits) {
      if (c < L'0' || c > L'9' || n > 30) return -1;
      n = n * 10 + (c - L'0');
    }
    return std::min(n, 30);
  };
  // One or two digits are a count of decimals: "2" writes 3.14159 as 3.14.
  if (digitsOnly && format.size() <= 2) return platform::Widen(Printf("%.*f", count(format), value));
  // E with digits is scientific notation with that many decimals, and a bare E means three: "E2"
  // writes 1234.5 as 1.23E+03.
  if ((format[0] == L'e' || format[0] == L'E') && count(format.substr(1)) >= 0)
    return platform::Widen(Printf("%.*E", format.size() > 1 ? count(format.substr(1)) : 3, value));
  // P gives significant digits and needs a count above zero: "P3" writes 0.012345 as 0.0123. What
  // matches none of these forms is taken as a time pattern.
  if ((format[0] == L'P' || format[0] == L'p') && count(format.substr(1)) > 0)
    return platform::Widen(Printf("%.*G", count(format.substr(1)), value));
  return FormatTime(value, format);
}

}  // namespace

// ---- texts and colours --------------------------------------------------------------------------

std::optional<std::int32_t> HexLiteral(std::wstring_view digits) {
  // At most eight digits are taken, so the shifts below never push a digit out of the 32 bits.
  if (digits.empty() || digits.size() > 8) return std::nullopt;
  std::uint32_t v = 0;
  for (wchar_t c : digits) {
    const int d = c >= L'0' && c <= L'9'   ? c - L'0'
                  : c >= L'a' && c <= L'f' ? c - L'a' + 10
                  : c >= L'A' && c <= L'F' ? c - L'A' + 10
                                           : -1;
    if (d < 0) return std::nullopt;
    v = (v << 4) | static_cast<std::uint32_t>(d);
  }
  // The number of digits decides, not the value: up to four are read as a signed 16-bit number, so
  // FFFF is -1 while 0000FFFF is 65535.
  if (digits.size() <= 4) return static_cast<std::int16_t>(static_cast<std::uint16_t>(v));
  return static_cast<std::int32_t>(v);
}

Colour ColourFromText(std::wstring_view text) {
  while (!text.empty() && text.front() == L' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == L' ') text.remove_suffix(1);
  if (text.empty()) return kColourNone;
  // A bare "&H" is too short for this branch and fails the decimal reading below, so it gives
  // kColourNone too.
  if (text.size() > 2 && (text[0] == L'&') && (text[1] == L'H' || text[1] == L'h')) {
    const std::optional<std::int32_t> value = HexLiteral(text.substr(2));
    return value ? static_cast<Colour>(*value) : kColourNone;
  }
  // A view need not end in a zero character, which wcstoll relies on.
  const std::wstring copy(text);
  wchar_t* end = nullptr;
  const long long v = std::wcstoll(copy.c_str(), &end, 10);
  // The whole text must be a number. The range admits a 32-bit colour written either signed or
  // unsigned, such as -1 or 4294967295.
  if (end == copy.c_str() || *end != 0 || v < INT32_MIN || v > UINT32_MAX) return kColourNone;
  return static_cast<Colour>(v);
}

// Drops each "<*...*>" with what is inside: "a<*b*>c" becomes "ac". An opening mark that is never
// closed stays as text.
std::wstring StripMarkup(std::wstring_view text) {
  std::wstring out;
  for (std::size_t i = 0; i < text.size();) {
    if (text.substr(i, 2) == L"<*") {
      const std::size_t end = text.find(L"*>", i + 2);
      if (end != std::wstring_view::npos) {
        i = end + 2;
        continue;
      }
    }
    out += text[i++];
  }
  return out;
}

// Replaces {value} and {value|format} and copies the rest: "T {value|1} C" with 21.46 gives "T
// 21.5 C". A lookalike such as {values}, or a brace that is never closed, is copied unchanged.
std::wstring FormatValue(double value, std::wstring_view labelTemplate) {
  std::wstring out;
  for (std::size_t i = 0; i < labelTemplate.size();) {
    if (labelTemplate.substr(i, 6) == L"{value") {
      const std::size_t close = labelTemplate.find(L'}', i);
      if (close != std::wstring_view::npos) {
        std::wstring_view inner = labelTemplate.substr(i + 6, close - i - 6);
        if (inner.empty() || inner[0] == L'|') {
          if (!inner.empty()) inner.remove_prefix(1);
          out += FormatOne(value, inner);
          i = close + 1;
          continue;
        }
      }
    }
    out += labelTemplate[i++];
  }
  return out;
}

// The whole name must match, in any letter case; a name not listed gets the plain sans face, so
// there is always a face to draw with.
std::string ChartFace(std::wstring_view font) {
  std::wstring lower;
  for (wchar_t c : font) lower += static_cast<wchar_t>(std::towlower(c));
  if (lower == L"timesbi.ttf") return "DejaVu Serif Bold Italic";
  if (lower == L"timesi.ttf") return "DejaVu Serif Italic";
  if (lower == L"timesbd.ttf") return "DejaVu Serif Bold";
  if (lower == L"times.ttf") return "DejaVu Serif";
  if (lower == L"arialbd.ttf" || lower == L"bold") return "DejaVu Sans Bold";
  if (lower == L"ariali.ttf") return "DejaVu Sans Oblique";
  return "DejaVu Sans";
}

// ---- Chart --------------------------------------------------------------------------------------

Chart::Chart(int width, int height, Colour background, Colour edge, int raisedEdge)
    : width_(std::clamp(width, 1, 8000)),
      height_(std::clamp(height, 1, 8000)),
      background_(background),
      edge_(edge),
      raisedEdge_(raisedEdge) {}

// The last three arguments are accepted but have no effect.
void Chart::SetChartFrame(Colour colour, int width, int, int, int) {
  frameColour_ = colour;
  frameWidth_ = std::clamp(width, 0, 50);
}

void Chart::AddChartText(double x, double y, const std::wstring& text, const std::wstring& font, double size,
                         Colour colour, int alignment, double angle, bool vertical) {
  ChartText t;
  t.x = x;
  t.y = y;
  t.text = text;
  t.style = TextStyle{font, size, colour, angle};
  t.alignment = alignment;
  t.vertical = vertical;
  texts_.push_back(std::move(t));
}

// ---- Axis ---------------------------------------------------------------------------------------

void Axis::SetAxisTitle(const std::wstring& text, const std::wstring& font, double size, Colour colour) {
  title_ = text;
  titleStyle_ = TextStyle{font, size, colour, 0};
}

void Axis::SetAxisLabelStyle(const std::wstring& font, double size, Colour colour, double angle) {
  labelStyle_ = TextStyle{font, size, colour, angle};
}

// The ends are stored as given, even when they are not finite or the upper lies below the lower;
// Layout deals with both.
void Axis::SetLinearScale(double lower, double upper, double major, double minor) {
  explicit_ = true;
  dateScale_ = false;
  lower_ = lower;
  upper_ = upper;
  major_ = major;
  minor_ = minor;
}

void Axis::SetDateScale(double lower, double upper, double major, double minor) {
  SetLinearScale(lower, upper, major, minor);
  // Must follow the call, since SetLinearScale clears the flag.
  dateScale_ = true;
}

// A major spacing of zero or less restores 50 and also switches off the thinning of labels in
// Layout.
void Axis::SetAxisTickSpacing(int major, int minor) {
  majorSpacing_ = major > 0 ? major : 50;
  minorSpacing_ = minor;
  spacingSet_ = major > 0;
}

void Axis::SetAxisRounding(bool lower, bool upper) {
  roundLower_ = lower;
  roundUpper_ = upper;
}

// Gives one text for each major tick of the last Layout, in the same order. labelEvery_ is not
// applied here, so whoever draws the labels has to skip by it.
std::vector<std::wstring> Axis::Labels() const {
  std::wstring format = labelFormat_;
  if (format.empty()) format = dateScale_ ? L"{value|hh:nn:ss}" : L"{value}";
  std::vector<std::wstring> labels;
  for (double t : majorTicks_) labels.push_back(StripMarkup(FormatValue(t, format)));
  return labels;
}

// Data from 3 to 47 without fixed ends gives a step of 10; with both ends rounded the axis runs
// from 0 to 50, ticked at 0, 10 ... 50. It can be run again, as each run starts from empty ticks.
void Axis::Layout(double dataLow, double dataHigh, double pixels) {
  majorTicks_.clear();
  labelEvery_ = 1;
  double lo = 0, hi = 0, step = 0;
  // Fixed ends that are no numbers (not a number, infinite) leave the scale
  // to the data, as if none were given.
  const bool fixed = explicit_ && std::isfinite(lower_) && std::isfinite(upper_);
  if (fixed) {
    lo = ClampToAxis(lower_);
    hi = ClampToAxis(upper_);
    Widen(lo, hi);
    step = std::fabs(major_);
    // A major step that is zero, not a number or would give too many ticks is replaced. Fixed ends
    // themselves are never rounded to the step.
    if (!(step > 0) || (hi - lo) / step > kMaxTicks) step = NiceStep(hi - lo, 5);
  } else {
    if (IsNoValue(dataLow) || IsNoValue(dataHigh)) {
      lo = 0;
      hi = 1;
    } else {
      lo = ClampToAxis(dataLow);
      hi = ClampToAxis(dataHigh);
    }
    Widen(lo, hi);
    step = NiceStep(hi - lo, 5);
    // Rounding outwards can pass the limit again, hence the second clamp.
    if (roundLower_) lo = ClampToAxis(std::floor(lo / step) * step);
    if (roundUpper_) hi = ClampToAxis(std::ceil(hi / step) * step);
  }
  minimum_ = lo;
  maximum_ = hi;
  step_ = step;
  // Fixed ends may be given in descending order; minimum_ and maximum_ keep that order, while the
  // ticks are laid from the smaller end up.
  const double from = std::min(lo, hi), to = std::max(lo, hi);
  // Fixed ends with a step of their own tick from the lower end on (ten
  // steps from -5 to 50 give -5, 0.5 ... 50); other scales on the step's
  // multiples. Ticks are counted, not summed, so that the last one is not
  // lost to rounding.
  const bool fromLower = fixed && std::fabs(major_) > 0 && step == std::fabs(major_);
  // The small margin keeps a tick at an end that rounding has put just above a multiple:
  // 0.30000000000000004 with step 0.1 still starts at the third multiple, not the fourth.
  const double first = fromLower ? from : std::ceil(from / step - 1e-9) * step;
  for (std::size_t k = 0; majorTicks_.size() < kMaxTicks; ++k) {
    const double t = first + static_cast<double>(k) * step;
    if (t > to + step * 1e-9) break;
    // A tick that should be zero but came out as a tiny remainder is set to zero, so that its
    // label does not show the remainder.
    majorTicks_.push_back(std::fabs(t) < step * 1e-9 ? 0 : t);
  }
  // Ticks closer than the spacing set: a label at every n-th of them.
  if (spacingSet_ && pixels > 0 && majorTicks_.size() > 1 && to > from) {
    // On 400 pixels a span of 100 with step 10 puts ticks 40 pixels apart; for a spacing of 50
    // that is 1.25, rounded up to a label at every second tick.
    const double apart = pixels * step / (to - from);
    if (apart > 0 && apart < majorSpacing_)
      labelEvery_ = std::min(majorTicks_.size(), static_cast<std::size_t>(std::ceil(majorSpacing_ / apart - 1e-9)));
  }
}

// ---- LineLayer ----------------------------------------------------------------------------------

void LineLayer::AddDataSet(std::vector<double> values, Colour colour, const std::wstring& name) {
  // Dropping the cached extent makes the next DataExtent count the new set; a reference obtained
  // from DataExtent earlier must not be used after this.
  sets_.push_back(DataSet{std::move(values), colour, name});
  extent_.reset();
}

// Worked out on first use and then kept. A layer without points leaves all four ends at kNoValue,
// which LayoutChart skips.
const LineLayer::Extent& LineLayer::DataExtent() const {
  if (extent_) return *extent_;
  Extent e{kNoValue, kNoValue, kNoValue, kNoValue};
  auto widen = [](double& low, double& high, double v) {
    low = IsNoValue(low) ? v : std::min(low, v);
    high = IsNoValue(high) ? v : std::max(high, v);
  };
  for (std::size_t s = 0; s < sets_.size(); ++s) {
    VisitRuns(
        s,
        [&](double x, double y) {
          widen(e.xLow, e.xHigh, x);
          widen(e.yLow, e.yHigh, y);
        },
        [] {});
  }
  extent_ = e;
  return *extent_;
}

// Points beyond the given x values stand at their index.
double LineLayer::XOf(std::size_t i) const { return i < x_.size() ? x_[i] : static_cast<double>(i); }

// Nothing is added after the visit, so the last run also depends on VisitRuns calling the closing
// callback.
std::vector<std::vector<std::pair<double, double>>> LineLayer::Runs(std::size_t index) const {
  std::vector<std::vector<std::pair<double, double>>> runs;
  std::vector<std::pair<double, double>> run;
  VisitRuns(
      index, [&](double x, double y) { run.emplace_back(x, y); },
      [&] {
        runs.push_back(std::move(run));
        // A moved-from vector has no promised content, so it is emptied before the next run.
        run.clear();
      });
  return runs;
}

// ---- XYChart ------------------------------------------------------------------------------------

void XYChart::SetPlotArea(int left, int top, int width, int height, Colour background, Colour alternate, Colour edge,
                          Colour horizontalGrid, Colour verticalGrid) {
  // A plot of at least one pixel each way gives the axes a length to space labels on.
  plot_ = PlotArea{left, top, std::max(1, width), std::max(1, height), background, alternate, edge, horizontalGrid,
                   verticalGrid};
}

// The box returned belongs to the chart, for the caller to adjust. A second call replaces the
// title and resets the same box.
Box& XYChart::AddTitle(const std::wstring& text, const std::wstring& font, double size, Colour colour, Colour fill,
                       Colour edge) {
  title_ = text;
  titleStyle_ = TextStyle{font, size, colour, 0};
  titleBox_ = Box{fill, edge, 0, 0};
  return titleBox_;
}

Box& XYChart::AddLegend(int x, int y, bool vertical, const std::wstring& font, double size) {
  legend_ = true;
  legendX_ = x;
  legendY_ = y;
  legendVertical_ = vertical;
  legendStyle_ = TextStyle{font, size, kColourText, 0};
  return legendBox_;
}

// Each layer has its own allocation, so the references returned stay good when more layers are
// added.
LineLayer& XYChart::AddLineLayer(int, int) {
  layers_.push_back(std::make_unique<LineLayer>());
  return *layers_.back();
}

LineLayer& XYChart::AddLineLayerWithData(std::vector<double> values, Colour colour, const std::wstring& name,
                                         int depth) {
  layers_.push_back(std::make_unique<LineLayer>(depth));
  layers_.back()->AddDataSet(std::move(values), colour, name);
  return *layers_.back();
}

// All layers share both axes, so the extents are merged first. Layers have to be filled before
// this; data added later needs another call.
void XYChart::LayoutChart() {
  double xLow = kNoValue, xHigh = kNoValue, yLow = kNoValue, yHigh = kNoValue;
  auto widen = [](double& low, double& high, double v) {
    if (IsNoValue(v)) return;
    low = IsNoValue(low) ? v : std::min(low, v);
    high = IsNoValue(high) ? v : std::max(high, v);
  };
  for (const auto& layer : layers_) {
    const LineLayer::Extent& e = layer->DataExtent();
    for (const double x : {e.xLow, e.xHigh}) widen(xLow, xHigh, x);
    for (const double y : {e.yLow, e.yHigh}) widen(yLow, yHigh, y);
  }
  xAxis_.Layout(xLow, xHigh, plot_.width);
  yAxis_.Layout(yLow, yHigh, plot_.height);
}

// ---- MeterChart ---------------------------------------------------------------------------------

void MeterChart::SetMeterGeometry(double x, double y, double radius, double startAngle, double endAngle) {
  // A geometry that is no number keeps what the meter had: nothing that
  // is drawn may stand at no place.
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(radius) || !std::isfinite(startAngle) ||
      !std::isfinite(endAngle))
    return;
  cx_ = x;
  cy_ = y;
  radius_ = std::max(0.0, radius);
  startAngle_ = startAngle;
  // Equal angles would put every value at the same place, so the end is moved on by one.
  endAngle_ = endAngle == startAngle ? startAngle + 1 : endAngle;
}

// Only records the request and marks the layout as outdated; this also gives a meter whose last
// scale was refused a new chance.
void MeterChart::SetMeterScale(double lower, double upper, double major, double minor, double micro) {
  hasScale_ = true;
  scaleRefused_ = false;
  laidOut_ = false;
  lower_ = lower;
  upper_ = upper;
  askedMajor_ = major;
  askedMinor_ = minor;
  askedMicro_ = micro;
}

void MeterChart::AddMeterZone(double from, double to, double inner, double outer, Colour fill, Colour edge) {
  zones_.push_back(MeterZone{from, to, inner, outer, fill, edge});
}

void MeterChart::AddMeterPointer(double value, Colour colour, int style) {
  pointers_.push_back(MeterPointer{value, colour, style});
}

void MeterChart::SetMeterLabelStyle(const std::wstring& font, double size, Colour colour, double angle) {
  labelStyle_ = TextStyle{font, size, colour, angle};
}

// The tick is compared exactly here, so setting the same number again replaces its text; Labels
// matches ticks with a tolerance.
void MeterChart::SetMeterScaleLabel(double tick, const std::wstring& text) {
  for (auto& [value, label] : scaleLabels_) {
    if (value == tick) {
      label = text;
      return;
    }
  }
  scaleLabels_.emplace_back(tick, text);
}

void MeterChart::SetMeterLabelPlacement(bool inside, int distance) {
  labelsInside_ = inside;
  labelDistance_ = std::clamp(distance, -50, 50);
}

// Does nothing when the current scale is laid out already or there is none, so the getters can
// call it freely.
void MeterChart::LayoutChart() {
  if (laidOut_ || !hasScale_) return;
  laidOut_ = true;
  ticks_.clear();
  // The stored ends themselves are moved apart, so AngleOf uses the widened scale from here on.
  Widen(lower_, upper_);
  const double range = upper_ - lower_;
  // Ends that are no numbers, or so far apart that the span is none, give
  // no scale: no arc, ticks, labels, zones or pointers.
  if (!std::isfinite(lower_) || !std::isfinite(upper_) || !std::isfinite(range)) {
    hasScale_ = false;
    scaleRefused_ = true;
    major_ = minor_ = micro_ = 0;
    return;
  }
  // A scale may run downwards; its steps are then negative, and a step of the wrong sign counts as
  // not given.
  const double direction = range > 0 ? 1 : -1;
  // A step counts when it runs the scale's way and gives a sensible number of ticks.
  auto usable = [&](double step) {
    const double along = step * direction;
    return std::isfinite(step) && along > 0 && std::fabs(range) / along <= kMaxTicks;
  };
  // From 0 to 100 with no usable steps, 100 / 6 is rounded up to a major step of 20, the minor
  // step is 10 and the micro step 2, which makes 51 ticks.
  major_ = usable(askedMajor_) ? askedMajor_ : NiceStep(range, 6) * direction;
  minor_ = usable(askedMinor_) ? askedMinor_ : major_ / 2;
  micro_ = usable(askedMicro_) ? askedMicro_ : minor_ / 5;
  // The margin saves the last tick: 0.3 / 0.1 comes out just under 3 and would be cut to 2. The
  // step has the sign of the range, so the count is not negative.
  const long count = std::lround(std::floor(range / micro_ + 1e-9));
  for (long i = 0; i <= count; ++i) ticks_.push_back(lower_ + static_cast<double>(i) * micro_);
}

std::vector<double> MeterChart::GetMeterTicks() {
  LayoutChart();
  return ticks_;
}

std::vector<MeterChart::TickLabel> MeterChart::Labels() {
  LayoutChart();
  std::vector<TickLabel> labels;
  if (!hasScale_) return labels;
  const std::wstring format = labelFormat_.empty() ? L"{value}" : labelFormat_;
  for (double t : ticks_) {
    // Only ticks a whole number of major steps from the lower end get a label: with steps of 20
    // from 0, tick 6 gives 0.3 and is passed over, tick 40 gives 2.
    const double k = (t - lower_) / major_;
    if (std::fabs(k - std::round(k)) > 1e-6) continue;
    std::wstring text = FormatValue(t, format);
    // A text set for a tick replaces the formatted value, but one set for a tick between major
    // steps is not shown.
    for (const auto& [value, label] : scaleLabels_) {
      if (std::fabs(value - t) <= std::fabs(micro_) * 1e-6) text = label;
    }
    labels.push_back(TickLabel{t, StripMarkup(text)});
  }
  return labels;
}

// Values map linearly and are not held to the scale: from 0 to 100 over -90 to 90, 25 gives -45
// and 120 lies past the end angle. It does not lay out the scale itself, so LayoutChart has to
// come first for widened ends to count.
double MeterChart::AngleOf(double value) const {
  const double lo = hasScale_ ? lower_ : 0, hi = hasScale_ ? upper_ : 1;
  if (hi == lo) return startAngle_;
  return startAngle_ + (value - lo) / (hi - lo) * (endAngle_ - startAngle_);
}

// ---- ChartLibrary -------------------------------------------------------------------------------

double ChartLibrary::ChartTime(int year, int month, int day, int hour, int minute, int second) const {
  // Only month and day are clamped. Day 31 of a shorter month runs on into the next, and hours,
  // minutes and seconds carry over: hour 25 is 1:00 the day after.
  const unsigned m = static_cast<unsigned>(std::clamp(month, 1, 12));
  const unsigned d = static_cast<unsigned>(std::clamp(day, 1, 31));
  return static_cast<double>(DaysFromCivil(year, m, d)) * 86400.0 + hour * 3600.0 + minute * 60.0 + second;
}

std::unique_ptr<XYChart> ChartLibrary::CreateXYChart(int width, int height, Colour background, Colour edge,
                                                     int raisedEdge) const {
  return std::make_unique<XYChart>(width, height, background, edge, raisedEdge);
}

std::unique_ptr<MeterChart> ChartLibrary::CreateMeterChart(int width, int height, Colour background, Colour edge,
                                                           int raisedEdge) const {
  return std::make_unique<MeterChart>(width, height, background, edge, raisedEdge);
}

// A grey from black at 0 to white at 100, with equal parts in the lower three bytes: 50 gives 127
// in each.
Colour ChartLibrary::ShadedColour(int n) const {
  const unsigned level = static_cast<unsigned>(std::clamp(n, 0, 100) * 255 / 100);
  return (level << 16) | (level << 8) | level;
}

// Only the first argument counts, held to 0 to 20.
int ChartLibrary::ShadingEffect(int a, int, int) const { return std::clamp(a, 0, 20); }

}  // namespace gfx
