// The chart layer: XY charts (axes, line layers, title, legend) and meter
// charts (half or full circle scales with zones, pointers and texts) that the
// chart controls build call by call and render to PNG bytes or pixels.
//
// Every call is kept in the chart's scene model, and the layout the chart
// works out (axis scales, meter ticks and their labels, the broken runs of a
// line) is read back through the same objects, so tests assert on what a
// chart will draw without looking at pixels. RenderChartImage and
// RenderChartPixels draw the scene with cairo, text laid out by Pango.
//
// Colours are 0xRRGGBB with the top byte as transparency (0 opaque, 0xFF
// clear); three values are special: kColourNone (-1, nothing drawn),
// kColourTransparent (0xFF000000) and kColourText (0xFFFF0002, the chart's
// text colour).
//
// Fonts are named as files ("arial.ttf", "arialbd.ttf", "timesbi.ttf",
// "SSERIFE.FON") or by a style word ("bold"); each maps to an installed
// DejaVu face. Sizes are points. Text mark-up "<*...*>" is not drawn.
//
// Home thread: a chart belongs to the thread that made it; nothing is locked.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace gfx {

class ChartPainter;

// A chart call that cannot be carried out (an image format the layer does not
// write, a rendering failure).
class ChartError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using Colour = std::uint32_t;
inline constexpr Colour kColourNone = 0xFFFFFFFFu;
inline constexpr Colour kColourTransparent = 0xFF000000u;
inline constexpr Colour kColourText = 0xFFFF0002u;
// The marker of a missing sample: not drawn.
inline constexpr double kNoValue = 1.7E+308;
// The image format RenderChartImage writes: PNG.
inline constexpr int kImageFormatPng = 2;

// The value of a hexadecimal literal's digits ("&H" left off): one to four
// digits are a signed 16-bit number (FFFF is -1, FF00 is -256), five to
// eight a signed 32-bit number. Nothing for no digits, more than eight or a
// character that is no hexadecimal digit.
std::optional<std::int32_t> HexLiteral(std::wstring_view digits);

// A colour value as the chart controls hand it over: a number, or its text
// ("&H" followed by hexadecimal digits, or a decimal number). Text that is no
// number gives kColourNone.
Colour ColourFromText(std::wstring_view text);

// The text of `value` by a label template: every "{value}" or "{value|FORMAT}"
// is replaced, the rest stands. Formats: a digit count ("2": fixed decimals),
// "eN" (scientific, N decimals), "PN" (N significant digits), a time or date
// pattern of yyyy mm dd hh nn ss (the value taken as chart time in seconds).
std::wstring FormatValue(double value, std::wstring_view labelTemplate);
// Text with every "<*...*>" mark-up removed.
std::wstring StripMarkup(std::wstring_view text);
// The installed face of a chart font name ("DejaVu Sans Bold" ...).
std::string ChartFace(std::wstring_view font);
// How many texts the calling thread's chart drawings have laid out (shaped)
// so far. A text drawn again in the same face and size is taken from those
// kept since an earlier drawing, not laid out anew.
std::size_t TextsLaidOut();

struct TextStyle {
  std::wstring font = L"arial.ttf";
  double size = 8;
  Colour colour = kColourText;
  double angle = 0;
};

// The box behind a title or a legend.
struct Box {
  Colour background = kColourTransparent;
  Colour edge = kColourTransparent;
  int effect = 0;
  int width = 0;  // a legend's width in pixels (0: as its entries need)
  void SetBoxBackground(Colour colour, Colour edgeColour, int shading) {
    background = colour;
    edge = edgeColour;
    effect = shading;
  }
  void SetLegendWidth(int pixels) { width = pixels; }
};

// A text placed by AddChartText. Alignment: 1 bottom-left ... 9 top-right as
// on a keypad, 5 the centre (kAlignCentre), 8 top-centre.
struct ChartText {
  double x = 0, y = 0;
  std::wstring text;
  TextStyle style;
  int alignment = 5;
  bool vertical = false;
};

class Chart {
 public:
  Chart(int width, int height, Colour background, Colour edge, int raisedEdge);
  virtual ~Chart() = default;
  Chart(const Chart&) = delete;
  Chart& operator=(const Chart&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }
  Colour Background() const { return background_; }
  // The background is painted in an opaque colour: it covers the whole
  // picture, and every pixel drawn over it stays opaque.
  bool OpaqueBackground() const {
    return background_ == kColourText || (background_ != kColourNone && (background_ >> 24) == 0);
  }
  Colour Edge() const { return edge_; }
  int RaisedEdge() const { return raisedEdge_; }

  // Frame: a band of `width` pixels in `colour` round the chart's edge.
  void SetChartFrame(Colour colour, int width, int a, int b, int c);
  Colour FrameColour() const { return frameColour_; }
  int FrameWidth() const { return frameWidth_; }
  void AddChartText(double x, double y, const std::wstring& text, const std::wstring& font, double size, Colour colour,
                    int alignment, double angle, bool vertical);
  const std::vector<ChartText>& Texts() const { return texts_; }

  // Works out the layout (scales, ticks); the render does it as well.
  virtual void LayoutChart() = 0;
  // The chart as image bytes: format 2 (PNG); any other format raises ChartError.
  std::vector<std::uint8_t> RenderChartImage(int format);
  // The chart as a picture in memory: straight (not premultiplied)
  // 0xAARRGGBB pixels, row by row, the very pixels the PNG bytes of
  // RenderChartImage read back to - without writing and reading the bytes.
  // `storage` is a vector whose memory the pixels may take over (a picture
  // drawn before and no longer shown), so that a chart drawn again and again
  // does not ask for fresh memory each time.
  struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;
  };
  Pixels RenderChartPixels(std::vector<std::uint32_t> storage = {});
  std::wstring FormatValue(double value, std::wstring_view labelTemplate) const {
    return gfx::FormatValue(value, labelTemplate);
  }

 protected:
  friend class ChartPainter;
  virtual void Draw(ChartPainter& painter) = 0;

  int width_;
  int height_;
  Colour background_;
  Colour edge_;
  int raisedEdge_;
  Colour frameColour_ = kColourNone;
  int frameWidth_ = 0;
  std::vector<ChartText> texts_;
};

// ---- XY charts ---------------------------------------------------------------------

// One scale of an XY chart.
class Axis {
 public:
  void SetAxisTitle(const std::wstring& text, const std::wstring& font, double size, Colour colour);
  void SetAxisLabelStyle(const std::wstring& font, double size, Colour colour, double angle);
  void SetAxisLabelFormat(const std::wstring& labelTemplate) { labelFormat_ = labelTemplate; }
  // Fixed ends; a step <= 0 is chosen by the layout; lower = upper is widened.
  void SetLinearScale(double lower, double upper, double major, double minor);
  // The same on chart times (seconds); labels default to a time pattern.
  void SetDateScale(double lower, double upper, double major, double minor);
  // The smallest distance in pixels between two labelled major ticks: on an
  // axis whose ticks stand closer, only every n-th tick is labelled.
  void SetAxisTickSpacing(int major, int minor);
  void SetAxisOption(int option) { option_ = option; }
  void SetAxisRounding(bool lower, bool upper);
  // The ends after LayoutChart (0 before).
  double GetAxisMinimum() const { return minimum_; }
  double GetAxisMaximum() const { return maximum_; }

  // The scene: title, label format, the ticks after layout (majors with labels).
  const std::wstring& Title() const { return title_; }
  const std::wstring& LabelFormat() const { return labelFormat_; }
  bool Explicit() const { return explicit_; }
  bool DateScale() const { return dateScale_; }
  const std::vector<double>& MajorTicks() const { return majorTicks_; }
  std::vector<std::wstring> Labels() const;
  const TextStyle& LabelStyle() const { return labelStyle_; }
  const TextStyle& TitleStyle() const { return titleStyle_; }
  // After layout: a label stands at every n-th major tick (from the first),
  // so that labelled ticks keep the tick spacing apart (1 without a spacing
  // set or with ticks far enough apart).
  std::size_t LabelEvery() const { return labelEvery_; }

  // Layout from the data range [dataLow, dataHigh] (both kNoValue: no data)
  // on an axis `pixels` long (0: the length is not known).
  void Layout(double dataLow, double dataHigh, double pixels = 0);

 private:
  std::wstring title_;
  TextStyle titleStyle_;
  TextStyle labelStyle_;
  std::wstring labelFormat_;
  bool explicit_ = false;
  bool dateScale_ = false;
  double lower_ = 0, upper_ = 0, major_ = 0, minor_ = 0;
  int majorSpacing_ = 50, minorSpacing_ = 0;
  bool spacingSet_ = false;
  std::size_t labelEvery_ = 1;
  int option_ = 0;
  bool roundLower_ = true, roundUpper_ = true;
  double minimum_ = 0, maximum_ = 0, step_ = 0;
  std::vector<double> majorTicks_;
};

struct DataSet {
  std::vector<double> values;
  Colour colour = kColourNone;
  std::wstring name;
};

class LineLayer {
 public:
  explicit LineLayer(int depth = 0) : depth_(depth) {}
  void AddDataSet(std::vector<double> values, Colour colour, const std::wstring& name);
  void SetXData(std::vector<double> x) {
    x_ = std::move(x);
    extent_.reset();
  }
  void SetLineLayerOption(int option) { option_ = option; }
  const std::vector<DataSet>& DataSets() const { return sets_; }
  const std::vector<double>& XData() const { return x_; }
  int Depth() const { return depth_; }
  // The x of sample i: the x data when given, else the index.
  double XOf(std::size_t i) const;
  // The runs of set `index` drawn as lines: (x, y) points; a kNoValue sample
  // ends one run and is not drawn.
  std::vector<std::vector<std::pair<double, double>>> Runs(std::size_t index) const;
  // The same runs without building them: point(x, y) for each point of a
  // run in order, end() after the last point of each run.
  template <class Point, class End>
  void VisitRuns(std::size_t index, Point&& point, End&& end) const;
  // The lowest and highest x and y of every drawn point of every set
  // (kNoValue for none), worked out once for the data as it stands.
  struct Extent {
    double xLow, xHigh, yLow, yHigh;
  };
  const Extent& DataExtent() const;

 private:
  std::vector<DataSet> sets_;
  std::vector<double> x_;
  int option_ = 0;
  int depth_ = 0;
  mutable std::optional<Extent> extent_;
};

// A sample that is missing (kNoValue) or no finite number.
inline bool IsMissingSample(double v) { return !std::isfinite(v) || v >= kNoValue; }

template <class Point, class End>
void LineLayer::VisitRuns(std::size_t index, Point&& point, End&& end) const {
  if (index >= sets_.size()) return;
  const std::vector<double>& values = sets_[index].values;
  bool inRun = false;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const double x = i < x_.size() ? x_[i] : static_cast<double>(i);
    if (IsMissingSample(values[i]) || IsMissingSample(x)) {
      if (inRun) end();
      inRun = false;
      continue;
    }
    point(x, values[i]);
    inRun = true;
  }
  if (inRun) end();
}

class XYChart : public Chart {
 public:
  using Chart::Chart;
  void SetPlotArea(int left, int top, int width, int height, Colour background, Colour alternate, Colour edge,
                   Colour horizontalGrid, Colour verticalGrid);
  void SetPlotAreaOption(int option) { plotOption_ = option; }
  Box& AddTitle(const std::wstring& text, const std::wstring& font, double size, Colour colour, Colour fill,
                Colour edge);
  Box& AddLegend(int x, int y, bool vertical, const std::wstring& font, double size);
  LineLayer& AddLineLayer(int a = 0, int b = 0);
  LineLayer& AddLineLayerWithData(std::vector<double> values, Colour colour, const std::wstring& name, int depth);
  Axis& XAxis() { return xAxis_; }
  Axis& YAxis() { return yAxis_; }
  void LayoutChart() override;

  struct PlotArea {
    int left = 0, top = 0, width = 0, height = 0;
    Colour background = kColourNone, alternate = kColourNone, edge = kColourNone, hGrid = kColourNone,
           vGrid = kColourNone;
  };
  const PlotArea& Plot() const { return plot_; }
  const std::vector<std::unique_ptr<LineLayer>>& Layers() const { return layers_; }
  const std::wstring& TitleText() const { return title_; }
  const TextStyle& TitleStyle() const { return titleStyle_; }
  bool HasLegend() const { return legend_; }
  int LegendX() const { return legendX_; }
  int LegendY() const { return legendY_; }

  // A label box as the last render drew it (pixels, the box of the text as
  // turned by its angle).
  struct DrawnText {
    std::wstring text;
    double left, top, right, bottom;
  };
  // The tick labels of the time (x) and value (y) axis the last render drew:
  // every n-th of the tick spacing, less any whose box would have met one
  // drawn before on its axis. A time label whose box would meet a value
  // label (the first one, under the value axis's lowest label) drops
  // below them, still centred on its tick. Also the axis titles, the chart
  // title and the legend's entries as drawn.
  const std::vector<DrawnText>& DrawnXLabels() const { return drawnX_; }
  const std::vector<DrawnText>& DrawnYLabels() const { return drawnY_; }
  const std::vector<DrawnText>& DrawnTitles() const { return drawnTitles_; }
  const std::vector<DrawnText>& DrawnLegend() const { return drawnLegend_; }

 protected:
  void Draw(ChartPainter& painter) override;

 private:
  PlotArea plot_;
  int plotOption_ = 0;
  std::wstring title_;
  TextStyle titleStyle_;
  Box titleBox_;
  bool legend_ = false;
  int legendX_ = 0, legendY_ = 0;
  bool legendVertical_ = false;
  TextStyle legendStyle_;
  Box legendBox_;
  std::vector<std::unique_ptr<LineLayer>> layers_;
  Axis xAxis_;
  Axis yAxis_;
  std::vector<DrawnText> drawnX_, drawnY_, drawnTitles_, drawnLegend_;
};

// ---- meter charts ----------------------------------------------------------------------

struct MeterZone {
  double from = 0, to = 0;
  double inner = 0, outer = 0;
  Colour fill = kColourNone;
  Colour edge = kColourNone;
};

struct MeterPointer {
  double value = 0;
  Colour colour = 0;
  int style = 0;
};

class MeterChart : public Chart {
 public:
  using Chart::Chart;
  // Angles in degrees clockwise from twelve o'clock (-90 left, 90 right).
  void SetMeterGeometry(double x, double y, double radius, double startAngle, double endAngle);
  // The scale from lower to upper (a falling scale when lower > upper). A
  // step that does not run the scale's way (<= 0 on a rising scale) is
  // chosen by the layout; lower = upper is widened.
  void SetMeterScale(double lower, double upper, double major, double minor, double micro);
  void AddMeterZone(double from, double to, double inner, double outer, Colour fill, Colour edge);
  void AddMeterPointer(double value, Colour colour, int style);
  void SetMeterLabelStyle(const std::wstring& font, double size, Colour colour, double angle);
  void SetMeterLabelFormat(const std::wstring& labelTemplate) { labelFormat_ = labelTemplate; }
  // Every micro tick from the start of the scale to its end.
  std::vector<double> GetMeterTicks();
  // The label shown at the tick of that value instead of the formatted one.
  void SetMeterScaleLabel(double tick, const std::wstring& text);
  // Labels inside the scale (true) or outside, `distance` pixels off the ticks.
  void SetMeterLabelPlacement(bool inside, int distance);
  void LayoutChart() override;

  // The scene.
  double CentreX() const { return cx_; }
  double CentreY() const { return cy_; }
  double Radius() const { return radius_; }
  double StartAngle() const { return startAngle_; }
  double EndAngle() const { return endAngle_; }
  // False also after the layout refused a scale whose ends or span are no
  // finite numbers.
  bool HasScale() const { return hasScale_; }
  // The scale as laid out: ends and steps actually used.
  double ScaleLower() const { return lower_; }
  double ScaleUpper() const { return upper_; }
  double MajorStep() const { return major_; }
  double MinorStep() const { return minor_; }
  double MicroStep() const { return micro_; }
  const std::vector<MeterZone>& Zones() const { return zones_; }
  const std::vector<MeterPointer>& Pointers() const { return pointers_; }
  const std::wstring& LabelFormat() const { return labelFormat_; }
  const TextStyle& LabelStyle() const { return labelStyle_; }
  // The size the scale's labels were set in by the last render: the label
  // style's size, or smaller where labels that wide would have met (0
  // before a render).
  double RenderedLabelSize() const { return renderedLabelSize_; }
  struct TickLabel {
    double value;
    std::wstring text;
  };
  // The major ticks and their labels (blanked ones included) after layout.
  std::vector<TickLabel> Labels();
  // The angle of a value on the scale (beyond the ends the scale runs on).
  double AngleOf(double value) const;

 protected:
  void Draw(ChartPainter& painter) override;

 private:
  static bool IsNoValueForPointer(double value);
  double cx_ = 0, cy_ = 0, radius_ = 0, startAngle_ = -90, endAngle_ = 90;
  bool hasScale_ = false;
  // A scale was set whose ends or span are no finite numbers: the meter
  // shows neither scale nor pointers.
  bool scaleRefused_ = false;
  double lower_ = 0, upper_ = 0, major_ = 0, minor_ = 0, micro_ = 0;
  double askedMajor_ = 0, askedMinor_ = 0, askedMicro_ = 0;
  bool laidOut_ = false;
  std::vector<double> ticks_;
  std::vector<MeterZone> zones_;
  std::vector<MeterPointer> pointers_;
  std::wstring labelFormat_;
  TextStyle labelStyle_;
  std::vector<std::pair<double, std::wstring>> scaleLabels_;
  bool labelsInside_ = true;
  int labelDistance_ = 4;
  double renderedLabelSize_ = 0;
};

// ---- the library object ----------------------------------------------------------------

// What a chart control creates charts through (one per control).
class ChartLibrary {
 public:
  static constexpr int TextColourConstant = static_cast<int>(kColourText);
  static constexpr int TextAlignmentConstant = 5;  // centred on the point given
  static constexpr int LegendColourConstant = static_cast<int>(kColourText);

  double NoValue() const { return kNoValue; }
  // Seconds since 1 January 1970 of a calendar time (any year of the calendar).
  double ChartTime(int year, int month, int day, int hour, int minute, int second) const;
  std::unique_ptr<XYChart> CreateXYChart(int width, int height, Colour background, Colour edge, int raisedEdge) const;
  std::unique_ptr<MeterChart> CreateMeterChart(int width, int height, Colour background, Colour edge,
                                               int raisedEdge) const;
  // A grey of `n` per cent lightness (0 black, 100 white), clamped.
  Colour ShadedColour(int n) const;
  // A box effect number for SetBoxBackground (a raised edge of `a` pixels).
  int ShadingEffect(int a, int b, int c) const;
};

}  // namespace gfx
