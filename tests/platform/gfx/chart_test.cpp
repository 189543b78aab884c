// The chart layer's scene model: meter scales and ticks, automatic and fixed
// axis scales, broken lines, label templates, colours and the rendered picture.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/gfx/chart.h"
#include "platform/gfx/png.h"
#include "platform/log.h"

namespace {

using gfx::ChartLibrary;

// The shared starting point of the meter tests: a half circle of radius 85 round (104, 117),
// running from -90 to 90 degrees. No scale is set here, so each test gives its own before it lays
// out or draws. The library is a local that ends on return, so the chart must live on without it.
std::unique_ptr<gfx::MeterChart> Meter() {
  ChartLibrary library;
  auto meter = library.CreateMeterChart(208, 145, library.ShadedColour(90), 0, -1);
  meter->SetMeterGeometry(104, 117, 85, -90, 90);
  return meter;
}

// Sixty micro steps make 61 ticks, since both ends count. The sizes are derived from the range, so
// one expected count fits every case.
TEST(MeterChart, TicksRunEveryMicroStepFromStartToEnd) {
  struct Case {
    double lower, upper;
    std::size_t count;
    double first, last;
  };
  const Case cases[] = {
      {0, 100, 61, 0, 100},
      {-50, 150, 61, -50, 150},
      {100, 0, 61, 100, 0},  // a falling scale runs from its lower end
      {0, 20000, 61, 0, 20000},
  };
  for (const Case& c : cases) {
    auto meter = Meter();
    // Negative for the falling scale, so the steps carry its direction: 100 to 0 gives -100, and
    // with it a micro step of -100/60.
    const double range = c.upper - c.lower;
    meter->SetMeterScale(c.lower, c.upper, range / 6, range / 12, range / 60);
    const std::vector<double> ticks = meter->GetMeterTicks();
    ASSERT_EQ(ticks.size(), c.count) << c.lower << ".." << c.upper;
    EXPECT_DOUBLE_EQ(ticks.front(), c.first);
    // A tolerance scaled to the range, because range / 60 is not exact in binary and sixty such
    // steps may miss the end by rounding. The first tick is the lower end itself and needs only
    // the usual double comparison.
    EXPECT_NEAR(ticks.back(), c.last, 1e-9 * std::fabs(range));
    for (std::size_t i = 1; i < ticks.size(); ++i) {
      if (range > 0) {
        EXPECT_GT(ticks[i], ticks[i - 1]);
      } else {
        EXPECT_LT(ticks[i], ticks[i - 1]);
      }
    }
  }
}

// With a major step of 100/6 there are seven major ticks, 0 to 100. The micro step is a tenth of
// that, so every tenth tick is a major one and ticks[10], ticks[20] up to ticks[50] are the five
// inner ones.
TEST(MeterChart, MajorTicksCarryTheFormattedLabelsAndBlankedOnesStayBlank) {
  auto meter = Meter();
  meter->SetMeterScale(0, 100, 100.0 / 6, 100.0 / 12, 100.0 / 60);
  meter->SetMeterLabelFormat(L"{value|2}");
  const std::vector<double> ticks = meter->GetMeterTicks();
  // The label is addressed by its tick's value. Taking that value from GetMeterTicks, instead of
  // working out k * 100 / 6 again, gives the very number the layout uses.
  for (int k = 1; k <= 5; ++k) meter->SetMeterScaleLabel(ticks[10 * k], L" ");
  const auto labels = meter->Labels();
  ASSERT_EQ(labels.size(), 7u);
  EXPECT_EQ(labels.front().text, L"0.00");
  EXPECT_EQ(labels.back().text, L"100.00");
  for (std::size_t i = 1; i < 6; ++i) EXPECT_EQ(labels[i].text, L" ");

  // The same scale without the blanks, to show that the inner labels are empty only through
  // SetMeterScaleLabel: the second major tick is 100/6 = 16.666..., which two decimals round to
  // 16.67.
  auto plain = Meter();
  plain->SetMeterScale(0, 100, 100.0 / 6, 100.0 / 12, 100.0 / 60);
  plain->SetMeterLabelFormat(L"{value|2}");
  EXPECT_EQ(plain->Labels()[1].text, L"16.67");
}

// Unusable steps must not reach the tick loop as they are: zero or backward steps would never
// arrive at the upper end, and a micro step of 1e-14 over 0 to 100 would ask for 1e16 ticks.
TEST(MeterChart, StepsNotRunningTheScalesWayAndEqualEndsAreChosenByTheLayout) {
  struct Case {
    double lower, upper, major, minor, micro;
  };
  const Case cases[] = {
      {0, 100, 0, 0, 0},       {0, 100, -5, -1, -0.5}, {50, 50, 0, 0, 0},
      {0, 0, 0, 0, 0},         {0, 100, 1e-12, 1e-13, 1e-14},  // far too many ticks
      {100, 0, 5, 1, 0.5},     // steps against a falling scale
  };
  for (const Case& c : cases) {
    auto meter = Meter();
    meter->SetMeterScale(c.lower, c.upper, c.major, c.minor, c.micro);
    const std::vector<double> ticks = meter->GetMeterTicks();
    // Equal ends such as 50 and 50 have to come out apart, because a span of zero leaves no
    // direction and nothing to divide an angle by.
    EXPECT_NE(meter->ScaleLower(), meter->ScaleUpper());
    EXPECT_GT(ticks.size(), 2u) << c.lower << " " << c.upper << " " << c.major;
    EXPECT_LT(ticks.size(), 2002u);
    // The product is positive exactly when step and span have the same sign. For 100 to 0 the span
    // is -100, so the given step of 5 has to be replaced by a negative one.
    EXPECT_GT(meter->MajorStep() * (meter->ScaleUpper() - meter->ScaleLower()), 0);
    EXPECT_FALSE(meter->Labels().empty());
  }
}

// The size depends on how long the formatted labels are: "100.00" stays at 8 points, while longer
// forms such as "2.000E+04" have to shrink. The size may not fall below 5.5 points.
TEST(MeterChart, LabelsTooWideToStandApartAreSetSmaller) {
  struct Case {
    double upper;
    const wchar_t* format;
    bool smaller;
  } cases[] = {{100, L"{value|2}", false}, {20000, L"{value|e3}", true}, {150000, L"{value|e5}", true}};
  for (const Case& c : cases) {
    auto meter = Meter();
    meter->SetMeterScale(0, c.upper, c.upper / 6, c.upper / 12, c.upper / 60);
    meter->SetMeterLabelStyle(L"arial.ttf", 8, gfx::kColourText, 0);
    meter->SetMeterLabelFormat(c.format);
    // The picture itself is dropped. The drawing is done first because RenderedLabelSize tells the
    // size that was used in it.
    meter->RenderChartImage(gfx::kImageFormatPng);
    if (c.smaller) {
      EXPECT_LT(meter->RenderedLabelSize(), 8) << c.upper;
      EXPECT_GE(meter->RenderedLabelSize(), 5.5) << c.upper;
    } else {
      EXPECT_EQ(meter->RenderedLabelSize(), 8) << c.upper;
    }
  }
}

// The angle is linear in the value: 180 degrees over 100 units are 1.8 degrees per unit, so 50
// stands at -90 + 90 = 0. Values past the end are not held back: one micro step beyond 100 adds
// 1.8 * 100/60 = 3 degrees and gives 93.
TEST(MeterChart, AnglesFollowTheScaleAndRunOnBeyondItsEnds) {
  auto meter = Meter();
  meter->SetMeterScale(0, 100, 100.0 / 6, 100.0 / 12, 100.0 / 60);
  meter->LayoutChart();
  EXPECT_DOUBLE_EQ(meter->AngleOf(0), -90);
  EXPECT_DOUBLE_EQ(meter->AngleOf(50), 0);
  EXPECT_DOUBLE_EQ(meter->AngleOf(100), 90);
  EXPECT_DOUBLE_EQ(meter->AngleOf(100 + 100.0 / 60), 93);
}

// Ends given by the caller are kept as they are and not rounded to a multiple of the step. From
// -3.7 in steps of 2.5 the last tick is 11.3, because the next one, 13.8, would lie beyond 12.9.
TEST(XYChart, ExplicitScaleEndsStandExactly) {
  ChartLibrary library;
  auto chart = library.CreateXYChart(300, 200, 0xFFFFFF, gfx::kColourNone, 0);
  chart->AddLineLayerWithData({1, 2, 3}, 0xFF0000, L"pv", 0);
  chart->YAxis().SetLinearScale(-3.7, 12.9, 2.5, 0);
  chart->XAxis().SetLinearScale(0, 2, 0, 0);  // step chosen
  chart->LayoutChart();
  EXPECT_DOUBLE_EQ(chart->YAxis().GetAxisMinimum(), -3.7);
  EXPECT_DOUBLE_EQ(chart->YAxis().GetAxisMaximum(), 12.9);
  EXPECT_DOUBLE_EQ(chart->XAxis().GetAxisMinimum(), 0);
  EXPECT_DOUBLE_EQ(chart->XAxis().GetAxisMaximum(), 2);
  EXPECT_FALSE(chart->XAxis().MajorTicks().empty());
  // A step of the scale's own ticks from the lower end, the upper end
  // included although the sum of the steps misses it by rounding.
  const std::vector<double> expected{-3.7, -1.2, 1.3, 3.8, 6.3, 8.8, 11.3};
  ASSERT_EQ(chart->YAxis().MajorTicks().size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(chart->YAxis().MajorTicks()[i], expected[i], 1e-9);
  // A span of 55 in steps of 5.5 is ten steps, hence eleven ticks. Rounding in the steps must not
  // lose the last one at 50. Setting a new scale takes another layout before the ticks are read.
  chart->YAxis().SetLinearScale(-5, 50, 5.5, 0);
  chart->LayoutChart();
  const std::vector<double>& ticks = chart->YAxis().MajorTicks();
  ASSERT_EQ(ticks.size(), 11u);
  EXPECT_DOUBLE_EQ(ticks.front(), -5);
  EXPECT_NEAR(ticks.back(), 50, 1e-9);
}

// Without a fixed scale the ends are widened to round numbers around the data, and zero is not
// forced in: 3 to 12.2 gives 2 to 14. Data with no value at all still gets a usable scale, 0 to 1.
TEST(XYChart, AutomaticScaleIsRoundAndTheSameEveryLayout) {
  struct Case {
    std::vector<double> values;
    double minimum, maximum;
  };
  const Case cases[] = {
      {{3, 7.5, 12.2}, 2, 14},
      {{-0.3, 0.45}, -0.4, 0.6},
      {{5, 5, 5}, 4.4, 5.6},  // one value: widened
      {{gfx::kNoValue, gfx::kNoValue}, 0, 1},
  };
  for (const Case& c : cases) {
    ChartLibrary library;
    auto chart = library.CreateXYChart(300, 200, 0xFFFFFF, gfx::kColourNone, 0);
    chart->AddLineLayerWithData(c.values, 0x0000FF, L"", 0);
    chart->LayoutChart();
    EXPECT_NEAR(chart->YAxis().GetAxisMinimum(), c.minimum, 1e-9);
    EXPECT_NEAR(chart->YAxis().GetAxisMaximum(), c.maximum, 1e-9);
    const double first = chart->YAxis().GetAxisMinimum();
    chart->LayoutChart();
    // Compared exactly: a second layout must start from the data again. If it started from the
    // ends the first one chose, the scale would widen with every redraw.
    EXPECT_EQ(chart->YAxis().GetAxisMinimum(), first);
  }
}

// A run is a stretch of neighbouring samples that have values. Samples 2, 3 and 6 are missing, so
// their x values 12, 13 and 16 appear in no run, and two gaps side by side do not make an empty
// run between them.
TEST(XYChart, NoValueBreaksTheLine) {
  gfx::LineLayer layer;
  layer.AddDataSet({1, 2, gfx::kNoValue, gfx::kNoValue, 5, 6, gfx::kNoValue, 8}, 0, L"");
  layer.SetXData({10, 11, 12, 13, 14, 15, 16, 17});
  const auto runs = layer.Runs(0);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0], (std::vector<std::pair<double, double>>{{10, 1}, {11, 2}}));
  EXPECT_EQ(runs[1], (std::vector<std::pair<double, double>>{{14, 5}, {15, 6}}));
  // A single sample between a gap and the end is kept as a run of one point.
  EXPECT_EQ(runs[2], (std::vector<std::pair<double, double>>{{17, 8}}));
}

// Text around the braces is copied as it stands, and a template without a field ignores the value.
// In time templates nn is the minutes and mm the month, as the two cases for one moment show: 34
// against 03.
TEST(ChartText, LabelTemplates) {
  ChartLibrary library;
  // One moment serves both time cases, with hour, minute, second, month and day all different, so
  // that a mixed-up field shows in the text.
  const double noon = library.ChartTime(2024, 3, 5, 12, 34, 56);
  struct Case {
    double value;
    const wchar_t* format;
    const wchar_t* text;
  };
  const Case cases[] = {
      {16.666666666, L"{value|2}", L"16.67"},
      {-3, L"{value|2}", L"-3.00"},
      {20000, L"{value|e3}", L"2.000E+04"},
      {0.000123456, L"{value|e5}", L"1.23456E-04"},
      {3.14159265, L"{value|P4}", L"3.142"},
      {noon, L"{value|hh:nn:ss}", L"12:34:56"},
      {noon, L"{value|yyyy-mm-dd}", L"2024-03-05"},
      {12.5, L"T = {value} degC", L"T = 12.5 degC"},
      {1, L"no value here", L"no value here"},
  };
  for (const Case& c : cases) EXPECT_EQ(gfx::FormatValue(c.value, c.format), c.text) << c.format;
  EXPECT_EQ(gfx::StripMarkup(L"<*font=bold*>Temp<*/*> 1"), L"Temp 1");
}

// How far a hexadecimal text is sign-extended depends on its number of digits, not on its value:
// "&HFF00" is a negative 16-bit number, whereas "&H00FF00" with its leading zeros is longer and
// stays positive. Decimal texts wrap to 32 bits, and a colour name gives kColourNone.
TEST(ChartColour, TextsOfColours) {
  struct Case {
    const wchar_t* text;
    gfx::Colour colour;
  };
  const Case cases[] = {
      {L"&H0", 0},
      {L"&HFFFF", 0xFFFFFFFFu},  // four digits: 16-bit, -1
      {L"&HFF00", 0xFFFFFF00u},  // -256
      {L"&H8000", 0xFFFF8000u},  // -32768
      {L"&H00FF00", 0x00FF00u},  // longer: 32-bit
      {L"-256", 0xFFFFFF00u},
      {L"65280", 0x00FF00u},
      {L"green", gfx::kColourNone},
  };
  for (const Case& c : cases) EXPECT_EQ(gfx::ColourFromText(c.text), c.colour) << c.text;
}

// The end of the file name decides the style, bi for bold italic and bd for bold, and times leads
// to the serif face. A name without a match of its own, such as SSERIFE.FON, falls back to the
// plain sans face.
TEST(ChartFonts, FileNamesMapToInstalledFaces) {
  EXPECT_EQ(gfx::ChartFace(L"timesbi.ttf"), "DejaVu Serif Bold Italic");
  EXPECT_EQ(gfx::ChartFace(L"arialbd.ttf"), "DejaVu Sans Bold");
  EXPECT_EQ(gfx::ChartFace(L"bold"), "DejaVu Sans Bold");
  EXPECT_EQ(gfx::ChartFace(L"arial.ttf"), "DejaVu Sans");
  EXPECT_EQ(gfx::ChartFace(L"SSERIFE.FON"), "DejaVu Sans");
}

// A picture read back from PNG bytes, its rows one after another without padding, so pixel (x, y)
// is pixels[y * width + x]. After a failed read it stays 0 by 0.
struct Decoded {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
};

// Reads the bytes back through cairo's own PNG reader, which asks for them piece by piece through
// a callback. Reader keeps the place between those calls.
Decoded Decode(const std::vector<std::uint8_t>& bytes) {
  struct Reader {
    const std::vector<std::uint8_t>* bytes;
    std::size_t at = 0;
  } reader{&bytes};
  cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(
      [](void* closure, unsigned char* data, unsigned int length) {
        auto* r = static_cast<Reader*>(closure);
        // A request past the end is refused as a whole, so cut-off PNG data turns into an error
        // surface instead of a read beyond the vector.
        if (r->at + length > r->bytes->size()) return CAIRO_STATUS_READ_ERROR;
        std::copy_n(r->bytes->data() + r->at, length, data);
        r->at += length;
        return CAIRO_STATUS_SUCCESS;
      },
      &reader);
  Decoded d;
  // On an error the result keeps its zero size, and a caller that checks the width first fails
  // there before it indexes any pixel.
  if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
    d.width = cairo_image_surface_get_width(surface);
    d.height = cairo_image_surface_get_height(surface);
    // Cairo may pad its rows, so each row is found by the stride in bytes and not by width * 4.
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    for (int y = 0; y < d.height; ++y)
      for (int x = 0; x < d.width; ++x) d.pixels.push_back(reinterpret_cast<const std::uint32_t*>(data + y * stride)[x]);
  }
  // Needed on the error path too, and only after the pixels are copied, since the data pointer
  // belongs to the surface.
  cairo_surface_destroy(surface);
  return d;
}

// Pictures go through the PNG writer as they are drawn: opaque ones (told so,
// their alpha bytes then unused as in a window's 0x00RRGGBB pixels, or found
// so) and ones with transparent and half-transparent (premultiplied) pixels.
TEST(PngEncoding, EveryPixelReadsBackAsDrawn) {
  struct Case {
    const char* what;
    std::vector<std::uint32_t> pixels;  // 3 x 2, premultiplied ARGB32
    bool opaque;
    // PNG stores colours not multiplied by alpha, so a half-transparent pixel is converted on the
    // way out and back. In 0x80402010 the red 0x40 becomes 64 * 255 / 128 = 127.5, stored as a
    // whole number, and multiplying by 128 / 255 again must round to 0x40.
    std::vector<std::uint32_t> expected;
  };
  const Case cases[] = {
      {"opaque, told so",
       {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00FFFFFF, 0x00000000, 0x00123456},
       true,
       {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFF000000, 0xFF123456}},
      {"opaque, found so",
       {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFF000000, 0xFF123456},
       false,
       {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0xFF000000, 0xFF123456}},
      {"transparent and half-transparent",
       {0xFFFF0000, 0x00000000, 0x80402010, 0xFF000000, 0x80800000, 0xFF00FF00},
       false,
       {0xFFFF0000, 0x00000000, 0x80402010, 0xFF000000, 0x80800000, 0xFF00FF00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> bytes;
    // The stride is given in bytes: three pixels of four bytes each, without padding.
    ASSERT_TRUE(gfx::EncodePng(reinterpret_cast<const unsigned char*>(c.pixels.data()), 3, 2, 3 * 4, c.opaque, bytes));
    const Decoded decoded = Decode(bytes);
    // Size first, and as assertions: a PNG that cannot be read decodes to 0 by 0, and comparing
    // its pixels would say less about the cause.
    ASSERT_EQ(decoded.width, 3);
    ASSERT_EQ(decoded.height, 2);
    EXPECT_EQ(decoded.pixels, c.expected);
  }
}

TEST(ChartRender, APngOfTheChartsSizeThatShowsItsParts) {
  auto meter = Meter();
  meter->SetMeterScale(0, 100, 100.0 / 6, 100.0 / 12, 100.0 / 60);
  // A ring piece between the radii 73 and 80. On this scale the values 80 to 100 cover 54 to 90
  // degrees.
  meter->AddMeterZone(80, 100, 73, 80, 0xFF0000, gfx::kColourNone);
  meter->AddMeterPointer(gfx::kNoValue, 0, 0);  // drawn nowhere
  const Decoded picture = Decode(meter->RenderChartImage(gfx::kImageFormatPng));
  ASSERT_EQ(picture.width, 208);
  ASSERT_EQ(picture.height, 145);
  // Black edge, grey background; the zone red on its arc (value 90: 72 degrees right of the top).
  EXPECT_EQ(picture.pixels[0] & 0xFFFFFF, 0u);
  EXPECT_EQ(picture.pixels[6 * 208 + 6] & 0xFFFFFF, 0xE5E5E5u);
  const double a = 72 * M_PI / 180;
  // 76.5 is the middle of the zone's radii, so the sampled pixel lies well away from its edges.
  // Angles count from the top and y grows downwards, hence sine for x and minus cosine for y: the
  // pixel is (176, 93).
  const int zx = static_cast<int>(104 + 76.5 * std::sin(a)), zy = static_cast<int>(117 - 76.5 * std::cos(a));
  EXPECT_EQ(picture.pixels[zy * 208 + zx] & 0xFFFFFF, 0xFF0000u);
  // No pointer: the centre stays background.
  EXPECT_EQ(picture.pixels[117 * 208 + 104] & 0xFFFFFF, 0xE5E5E5u);

  // Added to a meter that has already been drawn: the next drawing must take it in. Value 50 is
  // the middle of the scale, so the needle points straight up and covers both the centre and the
  // pixel 47 rows above it.
  meter->AddMeterPointer(50, 0x0000FF, 0);
  const Decoded withPointer = Decode(meter->RenderChartImage(2));
  EXPECT_EQ(withPointer.pixels[117 * 208 + 104] & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(withPointer.pixels[70 * 208 + 104] & 0xFFFFFF, 0x0000FFu);  // the needle straight up
}

// A format that cannot be written is an error to the caller, not an empty result or a PNG in its
// place.
TEST(ChartRender, OnlyPngIsWritten) {
  auto meter = Meter();
  EXPECT_THROW(meter->RenderChartImage(0), gfx::ChartError);
  EXPECT_THROW(meter->RenderChartImage(3), gfx::ChartError);
}

}  // namespace

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// Finite itself, but the distance from -kMax to kMax overflows to infinity, which is what several
// cases below rely on.
constexpr double kMax = std::numeric_limits<double>::max();
// The smallest positive double: half of it rounds to zero, so a margin or step worked out as a
// fraction of it can vanish.
constexpr double kDenormal = std::numeric_limits<double>::denorm_min();

// How many pixels of the rectangle are dark (text, needles, lines in black).
int DarkPixels(const gfx::Chart::Pixels& p, int left, int top, int right, int bottom) {
  int n = 0;
  // The rectangle is cut to the picture, so a caller may name one that reaches outside. Right and
  // bottom are not included.
  for (int y = std::max(0, top); y < std::min(p.height, bottom); ++y)
    for (int x = std::max(0, left); x < std::min(p.width, right); ++x) {
      const std::uint32_t c = p.argb[static_cast<std::size_t>(y) * p.width + x];
      // All three channels must be low. Black and the darker pixels of smoothed text count, but a
      // pure red zone or blue needle does not, because one of its channels is 0xFF.
      if (((c >> 16) & 0xFF) < 0x60 && ((c >> 8) & 0xFF) < 0x60 && (c & 0xFF) < 0x60) ++n;
    }
  return n;
}

// The chart's black one-pixel edge runs round all four sides.
void ExpectEdge(const gfx::Chart::Pixels& p, const std::string& what) {
  // An assertion in a helper leaves only the helper. The calling test goes on, so these two lines
  // protect the indexing below and nothing after the call.
  ASSERT_GT(p.width, 2) << what;
  ASSERT_GT(p.height, 2) << what;
  // Every seventh pixel is enough to notice a missing edge and keeps the many cases quick.
  for (int x = 0; x < p.width; x += 7) {
    EXPECT_EQ(p.argb[x] & 0xFFFFFF, 0u) << what << " top edge at " << x;
    EXPECT_EQ(p.argb[static_cast<std::size_t>(p.height - 1) * p.width + x] & 0xFFFFFF, 0u) << what;
  }
  for (int y = 0; y < p.height; y += 7) {
    EXPECT_EQ(p.argb[static_cast<std::size_t>(y) * p.width] & 0xFFFFFF, 0u) << what << " left edge at " << y;
    EXPECT_EQ(p.argb[static_cast<std::size_t>(y) * p.width + p.width - 1] & 0xFFFFFF, 0u) << what;
  }
}

// One set of numbers for a meter. They are handed on unchecked, since the point is what the meter
// itself makes of them.
struct MeterCase {
  const char* what;
  double lower, upper, major, minor, micro;
  double zoneFrom, zoneTo, pointer;
  bool scale;  // a scale is laid out
};

// A scale is given up when an end is not finite or the span overflows: -1e308 to 1e308 is too
// wide, -8e307 to 8e307 still fits at 1.6e308. Equal ends and useless steps are mended instead. In
// either case the frame and the caption must still be drawn, so a bad number may not spoil the
// rest of the picture.
TEST(ChartHostileValues, MetersNeverHandCairoANonFiniteNumberAndKeepTheirFrameAndCaption) {
  const MeterCase cases[] = {
      {"span beyond a double", -1e308, 1e308, 1e308 / 3, 1e308 / 6, 1e308 / 30, 0, 1e308, 5, false},
      {"largest ends", -kMax, kMax, 0, 0, 0, -kMax, kMax, kMax, false},
      {"not-a-number end", kNaN, 100, 10, 5, 1, 0, 50, 20, false},
      {"infinite end", 0, kInf, kInf, kInf, kInf, 0, kInf, 20, false},
      {"negative infinite end", -kInf, 0, 1, 1, 1, -kInf, 0, -5, false},
      {"equal ends", 21.53, 21.53, 0, 0, 0, 21, 22, 21.53, true},
      {"equal largest ends", kMax, kMax, 0, 0, 0, kMax, kMax, kMax, true},
      {"equal denormal ends", kDenormal, kDenormal, 0, 0, 0, 0, kDenormal, kDenormal, true},
      {"zero steps", 0, 100, 0, 0, 0, 80, 100, 50, true},
      {"negative steps", 0, 100, -10, -5, -1, 80, 100, 150, true},
      {"not-a-number steps", 0, 100, kNaN, kNaN, kNaN, 80, kNaN, kNaN, true},
      {"near-overflow span, pointer beyond", -8e307, 8e307, 0, 0, 0, -kMax, kMax, kMax, true},
      {"infinite pointer and zone", 0, 100, 10, 5, 1, -kInf, kInf, -kInf, true},
  };
  for (const MeterCase& c : cases) {
    auto meter = Meter();
    meter->SetChartFrame(0xE5E5E5, 4, -1, -1, -1);
    meter->SetMeterScale(c.lower, c.upper, c.major, c.minor, c.micro);
    meter->AddMeterZone(c.zoneFrom, c.zoneTo, 73, 80, 0xFF0000, gfx::kColourNone);
    // A second zone whose radii are not finite either, so that in every case the geometry is
    // tested along with the values.
    meter->AddMeterZone(c.zoneFrom, c.zoneTo, kNaN, kInf, 0x00FF00, 0);
    meter->AddMeterPointer(c.pointer, 0x0000FF, 0);
    meter->AddChartText(100, 130, L"Caption", L"arialbd.ttf", 8, gfx::kColourText, 5, 0, false);
    // A text without a drawable place. It must leave the other caption, checked below, as it is.
    meter->AddChartText(kNaN, kInf, L"nowhere", L"arial.ttf", 8, gfx::kColourText, 5, kNaN, false);
    for (double t : meter->GetMeterTicks()) EXPECT_TRUE(std::isfinite(t)) << c.what;
    EXPECT_EQ(meter->HasScale(), c.scale) << c.what;
    // The limit holds even for the cases without a scale, where the list may be empty.
    EXPECT_LE(meter->GetMeterTicks().size(), 2001u) << c.what;
    const gfx::Chart::Pixels picture = meter->RenderChartPixels();
    ExpectEdge(picture, c.what);
    EXPECT_GT(DarkPixels(picture, 70, 122, 130, 138), 20) << c.what << ": the caption";
    // The PNG route draws the same scene without an error either.
    EXPECT_EQ(Decode(meter->RenderChartImage(gfx::kImageFormatPng)).width, 208) << c.what;
    if (!c.scale) {
      // No scale: neither a needle at the centre nor a zone on the arc.
      EXPECT_NE(picture.argb[117 * 208 + 104] & 0xFFFFFF, 0x0000FFu) << c.what;
      EXPECT_EQ(DarkPixels(picture, 30, 30, 180, 100), 0) << c.what << ": no scale drawn";
    }
  }
}

// Widening has to work at the far ends of the number range as well. For kMax there is no room
// above, so the upper end has to stay at kMax and the lower one has to move; for -kMax it is the
// other way round.
TEST(ChartHostileValues, EqualEndsAreMovedApartAndStayFinite) {
  struct Case {
    double ends;
  };
  for (const Case& c : {Case{0}, Case{21.53}, Case{-200}, Case{kMax}, Case{-kMax}, Case{kDenormal}, Case{-kDenormal}}) {
    auto meter = Meter();
    meter->SetMeterScale(c.ends, c.ends, 0, 0, 0);
    // Called for its effect, the ticks being dropped: the ends are read after it, when the meter
    // has moved them apart.
    meter->GetMeterTicks();
    EXPECT_TRUE(std::isfinite(meter->ScaleLower()) && std::isfinite(meter->ScaleUpper())) << c.ends;
    EXPECT_LT(meter->ScaleLower(), meter->ScaleUpper()) << c.ends;
    EXPECT_LE(meter->ScaleLower(), c.ends);
    EXPECT_GE(meter->ScaleUpper(), c.ends);
  }
}

struct SeriesCase {
  const char* what;
  std::vector<double> ys;
  double fixedLower, fixedUpper;  // NaN: the scale from the data
  bool gap;                       // a sample in the middle is missing
};

// A sine in spite of the name, one radian per hundred samples: 100000 samples run through about
// 159 waves between -1 and 1.
std::vector<double> Ramp(std::size_t n) {
  std::vector<double> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = std::sin(static_cast<double>(i) / 100.0);
  return v;
}

// Every series is drawn with three x steps: one left to the layout, one running backwards, and a
// step of 1, which over 100000 samples would ask for 100001 ticks. Where the y scale is fixed it
// gets the same step.
TEST(ChartHostileValues, XYChartsDrawNonFiniteSamplesAsGapsOnFiniteScales) {
  std::vector<double> long_ = Ramp(100000);
  // One missing sample in the middle splits the series into two long runs, which the gap flag asks
  // for below.
  long_[50000] = kNaN;
  const SeriesCase cases[] = {
      {"NaN inside", {1, 2, kNaN, 4, 5}, kNaN, kNaN, true},
      {"infinities inside", {1, kInf, 3, -kInf, 5}, kNaN, kNaN, true},
      {"largest values", {-kMax, 0, kMax, 1, 2}, kNaN, kNaN, false},
      {"largest values on a fixed scale", {-kMax, 0, kMax, 1, 2}, 0, 10, false},
      {"denormals", {kDenormal, -kDenormal, 0, kDenormal}, kNaN, kNaN, false},
      {"one value", {7}, kNaN, kNaN, false},
      {"empty", {}, kNaN, kNaN, false},
      {"only NaN", {kNaN, kNaN}, kNaN, kNaN, false},
      {"infinite fixed ends", {1, 2, 3}, -kInf, kInf, false},
      {"NaN fixed ends", {1, 2, 3}, kNaN, 5, false},
      {"largest fixed ends", {1, 2, 3}, -kMax, kMax, false},
      {"equal fixed ends", {1, 2, 3}, 2, 2, false},
      {"100000 points, one NaN", long_, kNaN, kNaN, true},
  };
  ChartLibrary library;
  for (const SeriesCase& c : cases) {
    for (double step : {0.0, -5.0, 1.0}) {
      auto chart = library.CreateXYChart(600, 300, 0xF4F4F4, 0, 0);
      chart->SetPlotArea(80, 40, 480, 200, 0xFFFFFF, gfx::kColourNone, gfx::kColourNone, 0xCCCCCC, 0xCCCCCC);
      chart->AddTitle(L"Title", L"arialbd.ttf", 12, gfx::kColourText, gfx::kColourTransparent, gfx::kColourTransparent);
      chart->AddLineLayer().AddDataSet(c.ys, 0xFF0000, L"line");
      // Only when both ends are NaN is the scale left to the data. One NaN beside a real end is
      // still handed over, as the case with NaN and 5 needs.
      if (!std::isnan(c.fixedLower) || !std::isnan(c.fixedUpper))
        chart->YAxis().SetLinearScale(c.fixedLower, c.fixedUpper, step, 0);
      // At least one unit wide, so that the empty series does not turn this into a test of equal x
      // ends.
      chart->XAxis().SetLinearScale(0, static_cast<double>(std::max<std::size_t>(1, c.ys.size())), step, 0);
      chart->LayoutChart();
      const gfx::Axis& y = chart->YAxis();
      EXPECT_TRUE(std::isfinite(y.GetAxisMinimum()) && std::isfinite(y.GetAxisMaximum())) << c.what;
      EXPECT_LT(y.GetAxisMinimum(), y.GetAxisMaximum()) << c.what;
      // Finite ends do not suffice: -kMax and kMax are both finite, but their difference is
      // infinite, and positions could not be worked out from it.
      EXPECT_TRUE(std::isfinite(y.GetAxisMaximum() - y.GetAxisMinimum())) << c.what;
      for (double t : y.MajorTicks()) EXPECT_TRUE(std::isfinite(t)) << c.what;
      // Distinct ticks: a garbled axis repeats one value.
      for (std::size_t i = 1; i < y.MajorTicks().size(); ++i) EXPECT_GT(y.MajorTicks()[i], y.MajorTicks()[i - 1]) << c.what;
      const auto runs = chart->Layers()[0]->Runs(0);
      for (const auto& run : runs)
        for (const auto& [px, py] : run) EXPECT_TRUE(std::isfinite(px) && std::isfinite(py)) << c.what;
      if (c.gap) {
        EXPECT_GE(runs.size(), 2u) << c.what;
      }
      const gfx::Chart::Pixels picture = chart->RenderChartPixels();
      ExpectEdge(picture, c.what);
      // The title stands in the middle of the 600 pixels, around x = 300, in the top 25 rows.
      // Finding it dark shows that the drawing went on with its texts in spite of the data.
      EXPECT_GT(DarkPixels(picture, 250, 0, 350, 25), 20) << c.what << ": the title";
    }
  }
}

// The plot area is 400 pixels wide for 100 units, so a value x stands in column 100 + 4 * x. The
// gap from 40 to 60 covers columns 260 to 340, and x = 50 at column 300 is well inside it.
TEST(ChartHostileValues, AGapLeavesItsColumnsWithoutTheLine) {
  ChartLibrary library;
  auto chart = library.CreateXYChart(600, 300, 0xF4F4F4, 0, 0);
  // No grid and no frame are drawn, so any red found in a column can only be the line.
  chart->SetPlotArea(100, 50, 400, 200, 0xFFFFFF, gfx::kColourNone, gfx::kColourNone, gfx::kColourNone,
                     gfx::kColourNone);
  std::vector<double> ys(101, 5.0);
  // NaN and infinity take turns, so the gap holds only if both count as missing. A single infinity
  // let through would split it.
  for (std::size_t i = 40; i <= 60; ++i) ys[i] = i % 2 ? kNaN : kInf;
  chart->AddLineLayer().AddDataSet(ys, 0xFF0000, L"");
  chart->XAxis().SetLinearScale(0, 100, 10, 0);
  chart->YAxis().SetLinearScale(0, 10, 1, 0);
  const gfx::Chart::Pixels p = chart->RenderChartPixels();
  auto redInColumn = [&](int x) {
    for (int y = 50; y < 250; ++y) {
      const std::uint32_t c = p.argb[static_cast<std::size_t>(y) * 600 + x];
      // Not only pure red: a line pixel half covered over white is about 0xFF8080 and still
      // passes, while white and the grey background fail on green and blue.
      if (((c >> 16) & 0xFF) > 0xC0 && ((c >> 8) & 0xFF) < 0x90 && (c & 0xFF) < 0x90) return true;
    }
    return false;
  };
  EXPECT_TRUE(redInColumn(100 + 20 * 4));   // x = 20
  EXPECT_FALSE(redInColumn(100 + 50 * 4));  // x = 50, inside the gap
  EXPECT_TRUE(redInColumn(100 + 80 * 4));   // x = 80
}

// Ten steps of 2160 seconds span the plot. At 538 pixels they are 53.8 apart, so a spacing of 75
// is first reached at every second tick; at 300 pixels they are 30 apart and it takes three, and
// at 1000 pixels each tick has room enough.
TEST(ChartReading, TheTickSpacingLabelsEveryNthTickAndLabelsNeverMeet) {
  struct Case {
    int plotWidth;
    int spacing;  // 0: none set
    double angle;
    std::size_t every;
  };
  // Eleven ticks over the plot: 0, 36 ... 360 minutes' worth of seconds.
  const Case cases[] = {{538, 75, 20, 2}, {300, 75, 20, 3}, {1000, 75, 20, 1}, {200, 0, 0, 1}, {538, 75, 0, 2}};
  ChartLibrary library;
  for (const Case& c : cases) {
    auto chart = library.CreateXYChart(c.plotWidth + 200, 300, 0xF4F4F4, 0, 0);
    chart->SetPlotArea(95, 40, c.plotWidth, 180, 0xFFFFFF, gfx::kColourNone, gfx::kColourNone, 0xCCCCCC, 0xCCCCCC);
    chart->AddLineLayer().AddDataSet({1, 2, 3}, 0xFF0000, L"");
    gfx::Axis& times = chart->XAxis();
    if (c.spacing > 0) times.SetAxisTickSpacing(c.spacing, 15);
    times.SetDateScale(0, 21600, 2160, 0);
    times.SetAxisLabelStyle(L"SSERIFE.FON", 8, 0, c.angle);
    chart->LayoutChart();
    EXPECT_EQ(times.LabelEvery(), c.every) << c.plotWidth;
    // The rule of every Nth tick is known after the layout, but the boxes of the labels are read
    // after a drawing, which decides what is really shown.
    chart->RenderChartPixels();
    const auto& drawn = chart->DrawnXLabels();
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.front().text, L"00:00:00");
    for (std::size_t i = 1; i < drawn.size(); ++i) {
      // Turned labels may overlap in their columns as long as the next one starts below the last,
      // so being clear in one direction is enough.
      const bool apart = drawn[i].left >= drawn[i - 1].right || drawn[i].top >= drawn[i - 1].bottom;
      EXPECT_TRUE(apart) << c.plotWidth << ": " << platform::Narrow(drawn[i].text);
    }
  }
}

// The time axis's labels keep clear of the value axis's labels, whatever
// the value range (short and long labels, negative ones) and the plot
// area's width: the first time label, under the lowest value label, stands
// clear of it and is still drawn.
TEST(ChartReading, TimeLabelsKeepClearOfTheValueLabels) {
  struct Range {
    double lower, upper;
  };
  // Chosen for the width of their labels: short ones, long negative ones with decimals, very small
  // and very large steps.
  const Range ranges[] = {{-1, 1}, {-200, 850}, {0, 0.001}, {-123456.789, -123455}, {-1e6, 1e6}, {20, 25}};
  const int widths[] = {322, 538, 876};
  ChartLibrary library;
  for (const Range& range : ranges) {
    for (const int width : widths) {
      // Laid out as a trend lays out its chart: the plot area 95 pixels in,
      // ten value steps, ten time steps over an hour, the time labels turned.
      auto chart = library.CreateXYChart(width + 200, 480, 0xF4F4F4, 0, 0);
      chart->SetPlotArea(95, 65, width, 280, 0xFFFFFF, gfx::kColourNone, gfx::kColourNone, 0xCCCCCC, 0xCCCCCC);
      chart->AddLineLayer().AddDataSet({range.lower, range.upper}, 0xFF0000, L"");
      gfx::Axis& times = chart->XAxis();
      times.SetAxisTickSpacing(75, 15);
      // 26657 seconds are 7 * 3600 + 24 * 60 + 17, so the first label must read 07:24:17. Checking
      // it by text shows that the collision was not avoided by leaving that label out.
      times.SetDateScale(26657, 26657 + 3600, 360, 0);
      times.SetAxisLabelFormat(L"{value|hh:nn:ss}");
      times.SetAxisLabelStyle(L"SSERIFE.FON", 8, 0, 20);
      chart->YAxis().SetLinearScale(range.lower, range.upper, (range.upper - range.lower) / 10, 0);
      chart->RenderChartPixels();
      const std::string what = std::to_string(range.lower) + " ... " + std::to_string(range.upper) + " on " +
                               std::to_string(width) + " pixels";
      const auto& timeLabels = chart->DrawnXLabels();
      const auto& valueLabels = chart->DrawnYLabels();
      ASSERT_FALSE(timeLabels.empty()) << what;
      ASSERT_FALSE(valueLabels.empty()) << what;
      EXPECT_EQ(timeLabels.front().text, L"07:24:17") << what;
      for (const auto& time : timeLabels) {
        for (const auto& value : valueLabels) {
          // Two boxes meet only if they overlap both across and down. The comparisons are strict,
          // so boxes that just touch are allowed.
          const bool meet = time.left < value.right && value.left < time.right && time.top < value.bottom &&
                            value.top < time.bottom;
          EXPECT_FALSE(meet) << what << ": \"" << platform::Narrow(time.text) << "\" meets \""
                             << platform::Narrow(value.text) << "\"";
        }
      }
    }
  }
}

}  // namespace

namespace {

// A chart with every kind of text and a broken line, on `background`.
std::unique_ptr<gfx::XYChart> RedrawnChart(gfx::Colour background) {
  // As with Meter, the chart outlives this local library. Each call builds a new chart from the
  // same numbers, so two results can be compared pixel by pixel.
  ChartLibrary library;
  auto chart = library.CreateXYChart(320, 200, background, 0, 0);
  chart->SetPlotArea(60, 45, 220, 100, 0xFFFFFF, gfx::kColourNone, gfx::kColourNone, 0xCCCCCC, 0xCCCCCC);
  chart->AddTitle(L"Sensor 1", L"arialbd.ttf", 12, gfx::kColourText, gfx::kColourTransparent, gfx::kColourTransparent)
      .SetBoxBackground(0xDDDDDD, 0, 0);
  chart->AddLegend(60, 22, false, L"arialbd.ttf", 9);
  chart->YAxis().SetAxisTitle(L"degC", L"arialbd.ttf", 10, gfx::kColourText);
  chart->XAxis().SetAxisTitle(L"Time", L"arialbd.ttf", 10, gfx::kColourText);
  chart->XAxis().SetDateScale(0, 3600, 360, 0);
  chart->XAxis().SetAxisLabelStyle(L"SSERIFE.FON", 8, 0, 20);
  gfx::LineLayer& layer = chart->AddLineLayer();
  std::vector<double> values, times;
  for (int i = 0; i < 200; ++i) {
    // Samples 7, 57, 107 and 157 are missing, which breaks the wave of 20 plus or minus 3 into
    // five runs.
    values.push_back(i % 50 == 7 ? gfx::kNoValue : 20 + 3 * std::sin(i / 9.0));
    // The last sample stands at 199 * 18 = 3582 seconds, just inside the axis of 3600.
    times.push_back(i * 18.0);
  }
  layer.SetXData(times);
  layer.AddDataSet(values, 0xFF0000, L"Value");
  // Round brackets matter here: 200 values of 22. With braces it would be a list of the two
  // numbers 200 and 22.
  layer.AddDataSet(std::vector<double>(200, 22), 0x00A000, L"Limit");
  return chart;
}

// A picture drawn into memory that held another picture is the picture
// drawn into new memory, whatever the background: an opaque one covers the
// old pixels, a translucent or clear one is drawn over cleared pixels.
TEST(ChartRedraw, APictureDrawnIntoUsedMemoryIsThePictureDrawnIntoNewMemory) {
  const gfx::Colour backgrounds[] = {0xF4F4F4, 0x000000, gfx::kColourText, 0x80FFEEDD, 0x01102030,
                                     gfx::kColourTransparent, gfx::kColourNone};
  for (const gfx::Colour background : backgrounds) {
    const gfx::Chart::Pixels fresh = RedrawnChart(background)->RenderChartPixels();
    const std::size_t count = static_cast<std::size_t>(fresh.width) * static_cast<std::size_t>(fresh.height);
    // Memory of the right size, too large and too small: the drawing has to bring it to its own
    // size, and the comparison below checks the length along with the pixels.
    for (const std::size_t used : {count, count * 2, count / 3}) {
      const gfx::Chart::Pixels again =
          RedrawnChart(background)->RenderChartPixels(std::vector<std::uint32_t>(used, 0x7F3A5C91u));
      EXPECT_EQ(again.argb, fresh.argb) << std::hex << background << " in " << std::dec << used << " pixels";
    }
    // The PNG bytes, after a picture of another size and colour was written.
    const std::vector<std::uint8_t> first = RedrawnChart(background)->RenderChartImage(gfx::kImageFormatPng);
    ChartLibrary library;
    // Drawn only to leave traces of another size and colour in whatever is kept between PNG
    // pictures. The next one must still match the first byte for byte.
    library.CreateXYChart(300, 190, 0x3C5A7E, 0, 0)->RenderChartImage(gfx::kImageFormatPng);
    EXPECT_EQ(RedrawnChart(background)->RenderChartImage(gfx::kImageFormatPng), first) << std::hex << background;
    const Decoded decoded = Decode(first);
    EXPECT_EQ(decoded.pixels.size(), count);
  }
}

// Texts are laid out once and kept between drawings: the same text in
// another size or face measures as its own, and a drawing that writes more
// texts than are kept, and the drawings after it, show every text as a
// first drawing does.
TEST(ChartRedraw, KeptTextsMeasureByTheirOwnSizeAndFaceAndRedrawTheSame) {
  const auto reference = RedrawnChart(0xF4F4F4);
  const gfx::Chart::Pixels first = reference->RenderChartPixels();
  // A copy, so that these boxes can be compared with those of a later chart at the end of the
  // test.
  const auto titles = reference->DrawnTitles();
  ASSERT_EQ(titles.size(), 3u);

  ChartLibrary library;
  auto same = library.CreateXYChart(320, 200, 0xF4F4F4, 0, 0);
  same->SetPlotArea(60, 45, 220, 100, 0xFFFFFF, gfx::kColourNone, gfx::kColourNone, 0xCCCCCC, 0xCCCCCC);
  // One word in three titles that differ only in size or face. If kept texts were found by their
  // wording alone, all three would measure the same.
  same->AddTitle(L"Sensor", L"arialbd.ttf", 20, gfx::kColourText, gfx::kColourTransparent, gfx::kColourTransparent);
  same->YAxis().SetAxisTitle(L"Sensor", L"arialbd.ttf", 10, gfx::kColourText);
  same->XAxis().SetAxisTitle(L"Sensor", L"arial.ttf", 10, gfx::kColourText);
  same->RenderChartPixels();
  const auto& drawn = same->DrawnTitles();
  ASSERT_EQ(drawn.size(), 3u);
  // The drawn titles come in the order x axis, y axis, chart. The y axis title runs upwards, so
  // the length of its text is the height of its box.
  const double timeWidth = drawn[0].right - drawn[0].left, valueHeight = drawn[1].bottom - drawn[1].top,
               titleWidth = drawn[2].right - drawn[2].left;
  // Twice the size should be about twice the length. The factor of 1.5 leaves room for rounding
  // and for space around the text.
  EXPECT_GT(titleWidth, valueHeight * 1.5) << "20 points against 10";
  EXPECT_NE(timeWidth, valueHeight) << "regular against bold";

  // More texts than are kept, in one drawing.
  auto crowded = library.CreateXYChart(400, 300, 0xFFFFFF, 0, 0);
  // 3000 different texts, 400 to a row and the rows 30 pixels apart: the last one is in row 7 at y
  // = 220, within the picture.
  for (int i = 0; i < 3000; ++i)
    crowded->AddChartText(i % 400, (i / 400) * 30 + 10, L"t" + std::to_wstring(i), L"arial.ttf", 8, 0x000000, 5, 0,
                          false);
  const gfx::Chart::Pixels crowdedPicture = crowded->RenderChartPixels();
  int dark = 0;
  // The colour is compared as one number, so red weighs most. That will do here, where black text
  // on white gives only greys.
  for (const std::uint32_t p : crowdedPicture.argb) dark += (p & 0xFFFFFF) < 0x404040 ? 1 : 0;
  EXPECT_GT(dark, 1000);

  // Drawn after the crowd, when earlier texts may have had to give way: texts laid out anew must
  // give the same pixels and boxes as in the first drawing.
  const auto redrawn = RedrawnChart(0xF4F4F4);
  EXPECT_EQ(redrawn->RenderChartPixels().argb, first.argb);
  ASSERT_EQ(redrawn->DrawnTitles().size(), titles.size());
  for (std::size_t i = 0; i < titles.size(); ++i) {
    EXPECT_EQ(redrawn->DrawnTitles()[i].right, titles[i].right);
    EXPECT_EQ(redrawn->DrawnTitles()[i].bottom, titles[i].bottom);
  }
}

// A trend redrawn every second writes new time labels each time: however
// many new texts come and go, the texts every drawing writes (titles, value
// labels, a legend) are never laid out again, and each drawing lays out only
// its new text. Above the new text the drawings show what the first one did.
TEST(ChartRedraw, TextsEveryDrawingWritesAreNeverLaidOutAgain) {
  auto drawing = [](int second) {
    auto chart = RedrawnChart(0xF4F4F4);
    chart->AddChartText(160, 190, L"at " + std::to_wstring(second), L"arial.ttf", 8, 0x000000, 5, 0, false);
    return chart;
  };
  // Drawn before the counting starts, so that all the lasting texts are already laid out. The
  // number -1 is not used in the loop, which leaves every counted drawing exactly one new text.
  const gfx::Chart::Pixels first = drawing(-1)->RenderChartPixels();
  // The changing text is centred near y = 190, so the first 175 rows hold only what all the
  // drawings share.
  const std::size_t above = static_cast<std::size_t>(first.width) * 175;  // rows above the new text
  std::vector<std::uint32_t> memory;
  for (int second = 0; second < 300; ++second) {
    auto chart = drawing(second);
    // Read just before the drawing and compared as a difference, because the counter also holds
    // what earlier drawings added.
    const std::size_t before = gfx::TextsLaidOut();
    gfx::Chart::Pixels picture = chart->RenderChartPixels(std::move(memory));
    ASSERT_EQ(gfx::TextsLaidOut() - before, 1u) << "drawing " << second;
    // Comparing the pixels at drawings 99, 199 and 299 is enough to notice a kept text that has
    // changed, without comparing every picture.
    if (second % 100 == 99) {
      EXPECT_TRUE(std::equal(first.argb.begin(), first.argb.begin() + above, picture.argb.begin()))
          << "drawing " << second;
    }
    // The pixels go back for the next drawing to use. The vector was moved from above, so without
    // this line each drawing would start with an empty one.
    memory = std::move(picture.argb);
  }
}

// The layout takes the data as it stands at each layout: sets and x data
// given after one layout move the next one's scales.
TEST(XYChart, DataGivenAfterALayoutMovesTheNextLayout) {
  ChartLibrary library;
  auto chart = library.CreateXYChart(300, 200, 0xFFFFFF, gfx::kColourNone, 0);
  // The chart holds the layer and this is a reference to it, so data added here later is seen by
  // the chart's next layout.
  gfx::LineLayer& layer = chart->AddLineLayer();
  layer.AddDataSet({1, 2, 3}, 0x0000FF, L"");
  chart->LayoutChart();
  EXPECT_LT(chart->YAxis().GetAxisMaximum(), 10);
  EXPECT_LT(chart->XAxis().GetAxisMaximum(), 10);
  // The second set starts with a missing value, and 250 lies far above the first scale. The layout
  // has to look at all the sets, not only at the first.
  layer.AddDataSet({gfx::kNoValue, 250, 4}, 0xFF0000, L"");
  chart->LayoutChart();
  EXPECT_GE(chart->YAxis().GetAxisMaximum(), 250);
  // Until now the samples stood at their index, 0 to 2. The new x values serve both sets.
  layer.SetXData({1000, 1500, 2000});
  chart->LayoutChart();
  EXPECT_GE(chart->XAxis().GetAxisMaximum(), 2000);
  EXPECT_LE(chart->XAxis().GetAxisMinimum(), 1000);
  // The old positions must be gone: were 0 to 2 still counted, the axis would begin near zero.
  EXPECT_GT(chart->XAxis().GetAxisMinimum(), 10);
  // Run data of the second set: its missing first sample takes x = 1000 with it, so the run begins
  // at 1500.
  const auto runs = layer.Runs(1);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0], (std::vector<std::pair<double, double>>{{1500, 250}, {2000, 4}}));
}

}  // namespace
