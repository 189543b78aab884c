// The chart layer's scene model: meter scales and ticks, automatic and fixed
// axis scales, broken lines, label templates, colours and the rendered picture.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>

#include "platform/gfx/chart.h"

namespace {

using gfx::ChartLibrary;

std::unique_ptr<gfx::MeterChart> Meter() {
  ChartLibrary library;
  auto meter = library.CreateMeterChart(208, 145, library.ShadedColour(90), 0, -1);
  meter->SetMeterGeometry(104, 117, 85, -90, 90);
  return meter;
}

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
    const double range = c.upper - c.lower;
    meter->SetMeterScale(c.lower, c.upper, range / 6, range / 12, range / 60);
    const std::vector<double> ticks = meter->GetMeterTicks();
    ASSERT_EQ(ticks.size(), c.count) << c.lower << ".." << c.upper;
    EXPECT_DOUBLE_EQ(ticks.front(), c.first);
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

TEST(MeterChart, MajorTicksCarryTheFormattedLabelsAndBlankedOnesStayBlank) {
  auto meter = Meter();
  meter->SetMeterScale(0, 100, 100.0 / 6, 100.0 / 12, 100.0 / 60);
  meter->SetMeterLabelFormat(L"{value|2}");
  const std::vector<double> ticks = meter->GetMeterTicks();
  for (int k = 1; k <= 5; ++k) meter->SetMeterScaleLabel(ticks[10 * k], L" ");
  const auto labels = meter->Labels();
  ASSERT_EQ(labels.size(), 7u);
  EXPECT_EQ(labels.front().text, L"0.00");
  EXPECT_EQ(labels.back().text, L"100.00");
  for (std::size_t i = 1; i < 6; ++i) EXPECT_EQ(labels[i].text, L" ");

  auto plain = Meter();
  plain->SetMeterScale(0, 100, 100.0 / 6, 100.0 / 12, 100.0 / 60);
  plain->SetMeterLabelFormat(L"{value|2}");
  EXPECT_EQ(plain->Labels()[1].text, L"16.67");
}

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
    EXPECT_NE(meter->ScaleLower(), meter->ScaleUpper());
    EXPECT_GT(ticks.size(), 2u) << c.lower << " " << c.upper << " " << c.major;
    EXPECT_LT(ticks.size(), 2002u);
    EXPECT_GT(meter->MajorStep() * (meter->ScaleUpper() - meter->ScaleLower()), 0);
    EXPECT_FALSE(meter->Labels().empty());
  }
}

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
    meter->RenderChartImage(gfx::kImageFormatPng);
    if (c.smaller) {
      EXPECT_LT(meter->RenderedLabelSize(), 8) << c.upper;
      EXPECT_GE(meter->RenderedLabelSize(), 5.5) << c.upper;
    } else {
      EXPECT_EQ(meter->RenderedLabelSize(), 8) << c.upper;
    }
  }
}

TEST(MeterChart, AnglesFollowTheScaleAndRunOnBeyondItsEnds) {
  auto meter = Meter();
  meter->SetMeterScale(0, 100, 100.0 / 6, 100.0 / 12, 100.0 / 60);
  meter->LayoutChart();
  EXPECT_DOUBLE_EQ(meter->AngleOf(0), -90);
  EXPECT_DOUBLE_EQ(meter->AngleOf(50), 0);
  EXPECT_DOUBLE_EQ(meter->AngleOf(100), 90);
  EXPECT_DOUBLE_EQ(meter->AngleOf(100 + 100.0 / 60), 93);
}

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
  chart->YAxis().SetLinearScale(-5, 50, 5.5, 0);
  chart->LayoutChart();
  const std::vector<double>& ticks = chart->YAxis().MajorTicks();
  ASSERT_EQ(ticks.size(), 11u);
  EXPECT_DOUBLE_EQ(ticks.front(), -5);
  EXPECT_NEAR(ticks.back(), 50, 1e-9);
}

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
    EXPECT_EQ(chart->YAxis().GetAxisMinimum(), first);
  }
}

TEST(XYChart, NoValueBreaksTheLine) {
  gfx::LineLayer layer;
  layer.AddDataSet({1, 2, gfx::kNoValue, gfx::kNoValue, 5, 6, gfx::kNoValue, 8}, 0, L"");
  layer.SetXData({10, 11, 12, 13, 14, 15, 16, 17});
  const auto runs = layer.Runs(0);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0], (std::vector<std::pair<double, double>>{{10, 1}, {11, 2}}));
  EXPECT_EQ(runs[1], (std::vector<std::pair<double, double>>{{14, 5}, {15, 6}}));
  EXPECT_EQ(runs[2], (std::vector<std::pair<double, double>>{{17, 8}}));
}

TEST(ChartText, LabelTemplates) {
  ChartLibrary library;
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

TEST(ChartFonts, FileNamesMapToInstalledFaces) {
  EXPECT_EQ(gfx::ChartFace(L"timesbi.ttf"), "DejaVu Serif Bold Italic");
  EXPECT_EQ(gfx::ChartFace(L"arialbd.ttf"), "DejaVu Sans Bold");
  EXPECT_EQ(gfx::ChartFace(L"bold"), "DejaVu Sans Bold");
  EXPECT_EQ(gfx::ChartFace(L"arial.ttf"), "DejaVu Sans");
  EXPECT_EQ(gfx::ChartFace(L"SSERIFE.FON"), "DejaVu Sans");
}

struct Decoded {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
};

Decoded Decode(const std::vector<std::uint8_t>& bytes) {
  struct Reader {
    const std::vector<std::uint8_t>* bytes;
    std::size_t at = 0;
  } reader{&bytes};
  cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(
      [](void* closure, unsigned char* data, unsigned int length) {
        auto* r = static_cast<Reader*>(closure);
        if (r->at + length > r->bytes->size()) return CAIRO_STATUS_READ_ERROR;
        std::copy_n(r->bytes->data() + r->at, length, data);
        r->at += length;
        return CAIRO_STATUS_SUCCESS;
      },
      &reader);
  Decoded d;
  if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
    d.width = cairo_image_surface_get_width(surface);
    d.height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    for (int y = 0; y < d.height; ++y)
      for (int x = 0; x < d.width; ++x) d.pixels.push_back(reinterpret_cast<const std::uint32_t*>(data + y * stride)[x]);
  }
  cairo_surface_destroy(surface);
  return d;
}

TEST(ChartRender, APngOfTheChartsSizeThatShowsItsParts) {
  auto meter = Meter();
  meter->SetMeterScale(0, 100, 100.0 / 6, 100.0 / 12, 100.0 / 60);
  meter->AddMeterZone(80, 100, 73, 80, 0xFF0000, gfx::kColourNone);
  meter->AddMeterPointer(gfx::kNoValue, 0, 0);  // drawn nowhere
  const Decoded picture = Decode(meter->RenderChartImage(gfx::kImageFormatPng));
  ASSERT_EQ(picture.width, 208);
  ASSERT_EQ(picture.height, 145);
  // Black edge, grey background; the zone red on its arc (value 90: 72 degrees right of the top).
  EXPECT_EQ(picture.pixels[0] & 0xFFFFFF, 0u);
  EXPECT_EQ(picture.pixels[6 * 208 + 6] & 0xFFFFFF, 0xE5E5E5u);
  const double a = 72 * M_PI / 180;
  const int zx = static_cast<int>(104 + 76.5 * std::sin(a)), zy = static_cast<int>(117 - 76.5 * std::cos(a));
  EXPECT_EQ(picture.pixels[zy * 208 + zx] & 0xFFFFFF, 0xFF0000u);
  // No pointer: the centre stays background.
  EXPECT_EQ(picture.pixels[117 * 208 + 104] & 0xFFFFFF, 0xE5E5E5u);

  meter->AddMeterPointer(50, 0x0000FF, 0);
  const Decoded withPointer = Decode(meter->RenderChartImage(2));
  EXPECT_EQ(withPointer.pixels[117 * 208 + 104] & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(withPointer.pixels[70 * 208 + 104] & 0xFFFFFF, 0x0000FFu);  // the needle straight up
}

TEST(ChartRender, OnlyPngIsWritten) {
  auto meter = Meter();
  EXPECT_THROW(meter->RenderChartImage(0), gfx::ChartError);
  EXPECT_THROW(meter->RenderChartImage(3), gfx::ChartError);
}

}  // namespace
