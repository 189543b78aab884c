// Drawing a chart's scene with cairo (shapes) and Pango (text), and handing
// the picture over as PNG bytes or as pixels.
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/gfx/chart.h"
#include "platform/gfx/png.h"
#include "platform/log.h"

namespace gfx {

namespace {

// Texts laid out by Pango, kept per thread from one drawing to the next: a
// chart drawn again and again writes mostly the same labels, and shaping
// them is most of a drawing's text work. The layouts share one context made
// for an unturned image surface, as every chart picture is one (text is
// shaped the same whatever its angle), and font descriptions are made once
// per face and size. The store keeps two generations: a text asked for is
// looked up in the newer one, then in the older one (and moved to the
// newer); when the newer one is full, the older one is let go and the newer
// one becomes the older. So texts that every drawing writes are never laid
// out again however many others come and go (a trend's time labels change
// with every drawing), and no drawing has to lay out all of its texts anew
// because the store filled up.
class TextLayouts {
 public:
  struct Laid {
    PangoLayout* layout = nullptr;
    int width = 0;
    int height = 0;
  };

  TextLayouts() = default;
  TextLayouts(const TextLayouts&) = delete;
  TextLayouts& operator=(const TextLayouts&) = delete;
  ~TextLayouts() {
    Forget(newer_);
    Forget(older_);
    for (auto& [key, font] : fonts_) pango_font_description_free(font);
    if (context_ != nullptr) g_object_unref(context_);
  }

  // The layout of the text (mark-up already removed) in the style. The
  // reference holds until the next call.
  const Laid& Of(const std::wstring& shown, const TextStyle& style) {
    if (context_ == nullptr) {
      cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
      cairo_t* cr = cairo_create(surface);
      context_ = pango_cairo_create_context(cr);
      cairo_destroy(cr);
      cairo_surface_destroy(surface);
    }
    const std::string face = ChartFace(style.font);
    // Points at 96 dots per inch.
    const double size = std::clamp(style.size, 1.0, 200.0) * 96.0 / 72.0;
    const int sizeKey = static_cast<int>(std::lround(size * PANGO_SCALE));
    PangoFontDescription*& font = fonts_[{face, sizeKey}];
    if (font == nullptr) {
      font = pango_font_description_from_string(face.c_str());
      pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
    }
    const std::string text = platform::Narrow(shown);
    std::string key = text;
    key.push_back('\0');
    key += face;
    key.push_back('\0');
    key += std::to_string(sizeKey);
    auto found = newer_.find(key);
    if (found != newer_.end()) return found->second;
    auto kept = older_.find(key);
    if (kept != older_.end()) {
      Laid moved = kept->second;
      older_.erase(kept);
      return Keep(std::move(key), moved);
    }
    Laid made;
    made.layout = pango_layout_new(context_);
    pango_layout_set_font_description(made.layout, font);
    pango_layout_set_text(made.layout, text.c_str(), -1);
    pango_layout_get_pixel_size(made.layout, &made.width, &made.height);
    ++laidOut_;
    return Keep(std::move(key), made);
  }

  std::size_t LaidOut() const { return laidOut_; }

 private:
  using Store = std::unordered_map<std::string, Laid>;
  // Texts in each generation; at most twice as many are kept.
  static constexpr std::size_t kGeneration = 128;

  const Laid& Keep(std::string key, const Laid& laid) {
    if (newer_.size() >= kGeneration) {
      Forget(older_);
      older_.swap(newer_);
    }
    return newer_.emplace(std::move(key), laid).first->second;
  }
  static void Forget(Store& store) {
    for (auto& [key, laid] : store) g_object_unref(laid.layout);
    store.clear();
  }

  PangoContext* context_ = nullptr;
  std::map<std::pair<std::string, int>, PangoFontDescription*> fonts_;
  Store newer_;
  Store older_;
  std::size_t laidOut_ = 0;
};

TextLayouts& ThreadTextLayouts() {
  thread_local TextLayouts layouts;
  return layouts;
}

}  // namespace

std::size_t TextsLaidOut() { return ThreadTextLayouts().LaidOut(); }

class ChartPainter {
 public:
  ChartPainter(cairo_t* cr, Colour textColour) : cr_(cr), textColour_(textColour) {}
  ChartPainter(const ChartPainter&) = delete;
  ChartPainter& operator=(const ChartPainter&) = delete;

  // Sets the colour; false when nothing is to be drawn in it.
  bool Use(Colour c) {
    if (c == kColourNone || c == kColourTransparent) return false;
    if (c == kColourText) c = textColour_;
    const double alpha = 1.0 - static_cast<double>((c >> 24) & 0xFF) / 255.0;
    if (alpha <= 0) return false;
    cairo_set_source_rgba(cr_, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0, alpha);
    return true;
  }

  // Width and height in pixels of the text laid out in the style.
  std::pair<int, int> Measure(const std::wstring& wide, const TextStyle& style) {
    const TextLayouts::Laid& laid = layouts_.Of(StripMarkup(wide), style);
    return {laid.width, laid.height};
  }

  // Text at (x, y) by keypad alignment (5 centred, 7 top-left, 8 top-centre ...).
  void Text(double x, double y, const std::wstring& wide, const TextStyle& style, int alignment) {
    const std::wstring shown = StripMarkup(wide);
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(style.angle)) return;
    if (shown.empty() || !Use(style.colour)) return;
    const TextLayouts::Laid& laid = layouts_.Of(shown, style);
    const int w = laid.width, h = laid.height;
    const int column = (alignment - 1) % 3;  // 0 left, 1 centre, 2 right
    const int row = (alignment - 1) / 3;     // 0 bottom, 1 middle, 2 top
    const double left = column == 0 ? x : column == 1 ? x - w / 2.0 : x - w;
    const double top = row == 2 ? y : row == 1 ? y - h / 2.0 : y - h;
    cairo_save(cr_);
    cairo_translate(cr_, x, y);
    cairo_rotate(cr_, -style.angle * std::numbers::pi / 180.0);
    cairo_translate(cr_, left - x, top - y);
    pango_cairo_show_layout(cr_, laid.layout);
    cairo_restore(cr_);
  }

  cairo_t* cr() { return cr_; }

  // The laid-out chart drawn into an image surface of its size.
  static void Render(Chart& chart, cairo_surface_t* surface);

 private:
  TextLayouts& layouts_ = ThreadTextLayouts();
  cairo_t* cr_;
  Colour textColour_;
};

namespace {

// A premultiplied pixel of a drawn chart as straight 0xAARRGGBB, as it reads
// back from the chart's PNG: written with its premultiplication undone to
// eight bits, read with it applied again (rounded as the reader rounds), and
// undone once more for the picture. Opaque and clear pixels come through
// as they are; only partly transparent ones round.
std::uint32_t StraightAsReadBack(std::uint32_t p) {
  const std::uint32_t a = p >> 24;
  if (a == 0) return 0;
  if (a == 0xFF) return p;
  auto channel = [a](std::uint32_t c) {
    const std::uint32_t written = static_cast<std::uint8_t>((c * 255 + a / 2) / a);
    const std::uint32_t product = a * written + 0x80;
    const std::uint32_t read = (product + (product >> 8)) >> 8;
    return std::min<std::uint32_t>(255, (read * 255 + a / 2) / a);
  };
  return (a << 24) | (channel((p >> 16) & 0xFF) << 16) | (channel((p >> 8) & 0xFF) << 8) | channel(p & 0xFF);
}

// A point of the meter at `angle` degrees clockwise from twelve o'clock.
void PointAt(double cx, double cy, double r, double angle, double& x, double& y) {
  const double a = angle * std::numbers::pi / 180.0;
  x = cx + r * std::sin(a);
  y = cy - r * std::cos(a);
}

// Cairo's angle (radians, clockwise from three o'clock) of a meter angle.
double CairoAngle(double angle) { return (angle - 90.0) * std::numbers::pi / 180.0; }

// A coordinate as cairo takes it: far outside any picture a point is as
// good as on a line well outside it (the clip cuts it), and a coordinate
// that is no number is none (NaN: the caller leaves the point out).
constexpr double kFarOutside = 1e6;
double Coordinate(double v) { return std::isnan(v) ? v : std::clamp(v, -kFarOutside, kFarOutside); }

// The space kept between two label boxes side by side.
constexpr double kLabelGap = 3;

// Two label boxes meet when they overlap, or stand side by side closer than the gap.
bool LabelsMeet(const XYChart::DrawnText& a, const XYChart::DrawnText& b) {
  return a.left < b.right + kLabelGap && b.left < a.right + kLabelGap && a.top < b.bottom && b.top < a.bottom;
}

// How far `box` must move down to keep clear of every box in `others` (0
// when it meets none). A time label that would reach under the value
// axis's labels (the first one, under the lowest value) drops below them:
// it stays centred on its tick and both stay readable, at any value range
// and label width.
double DropClearOf(const std::vector<XYChart::DrawnText>& others, const XYChart::DrawnText& box) {
  double drop = 0;
  // Each pass drops below one box it meets; below all of them it meets none.
  for (std::size_t pass = 0; pass <= others.size(); ++pass) {
    XYChart::DrawnText moved = box;
    moved.top += drop;
    moved.bottom += drop;
    double further = 0;
    for (const XYChart::DrawnText& other : others)
      if (LabelsMeet(moved, other)) further = std::max(further, other.bottom + 1 - moved.top);
    if (!(further > 0)) break;
    drop += further;
  }
  return drop;
}

}  // namespace

void ChartPainter::Render(Chart& chart, cairo_surface_t* surface) {
  cairo_t* cr = cairo_create(surface);
  ChartPainter painter(cr, 0x000000);
  // Background, then edge and frame.
  if (painter.Use(chart.background_)) cairo_paint(cr);
  chart.Draw(painter);
  if (chart.frameWidth_ > 0 && painter.Use(chart.frameColour_)) {
    cairo_set_line_width(cr, chart.frameWidth_);
    cairo_rectangle(cr, chart.frameWidth_ / 2.0, chart.frameWidth_ / 2.0, chart.width_ - chart.frameWidth_,
                    chart.height_ - chart.frameWidth_);
    cairo_stroke(cr);
  }
  if (painter.Use(chart.edge_)) {
    cairo_set_line_width(cr, 1);
    cairo_rectangle(cr, 0.5, 0.5, chart.width_ - 1, chart.height_ - 1);
    cairo_stroke(cr);
  }
  for (const ChartText& t : chart.texts_) painter.Text(t.x, t.y, t.text, t.style, t.alignment);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
}

std::vector<std::uint8_t> Chart::RenderChartImage(int format) {
  if (format != kImageFormatPng) throw ChartError("image format " + std::to_string(format) + " is not written");
  LayoutChart();
  // Drawn into pixels this thread keeps from one picture to the next (a
  // gauge draws a new one for every value), cleared as a new surface is;
  // large pictures and sizes whose rows cairo pads get a surface of their own.
  constexpr long long kLargestKept = 1 << 20;  // pixels
  thread_local std::vector<std::uint32_t> kept;
  cairo_surface_t* surface = nullptr;
  if (width_ > 0 && height_ > 0 && static_cast<long long>(width_) * height_ <= kLargestKept &&
      cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width_) == width_ * 4) {
    // An opaque background covers whatever the kept pixels hold.
    const std::size_t count = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
    if (OpaqueBackground()) {
      kept.resize(count);
    } else {
      kept.assign(count, 0);
    }
    surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(kept.data()), CAIRO_FORMAT_ARGB32,
                                                  width_, height_, width_ * 4);
  } else {
    surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width_, height_);
  }
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    throw ChartError("no picture of that size");
  }
  ChartPainter::Render(*this, surface);
  std::vector<std::uint8_t> bytes;
  // The size of the last picture of this thread as the first guess, so that
  // the bytes are not moved again and again as they grow.
  thread_local std::size_t lastSize = 0;
  bytes.reserve(lastSize + lastSize / 8);
  const bool written = EncodePng(cairo_image_surface_get_data(surface), width_, height_,
                                          cairo_image_surface_get_stride(surface), OpaqueBackground(), bytes);
  cairo_surface_destroy(surface);
  if (!written) throw ChartError("PNG not written");
  lastSize = bytes.size();
  return bytes;
}

Chart::Pixels Chart::RenderChartPixels(std::vector<std::uint32_t> storage) {
  LayoutChart();
  // A picture of no pixels has no PNG either; none is larger than an image
  // surface can be.
  constexpr int kLargestSide = 32767;
  if (width_ <= 0 || height_ <= 0 || width_ > kLargestSide || height_ > kLargestSide ||
      cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width_) != width_ * 4)
    throw ChartError("no picture of that size");
  // Drawn straight into the picture's own pixels (rows of 32-bit pixels
  // without padding), premultiplied; then only the pixels that are partly
  // transparent change.
  Pixels picture{width_, height_, std::move(storage)};
  const std::size_t count = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
  // An opaque background covers whatever the storage holds, and every pixel
  // drawn over it stays opaque: nothing is cleared before or looked at after.
  const bool opaque = OpaqueBackground();
  if (opaque) {
    picture.argb.resize(count);
  } else {
    picture.argb.assign(count, 0);
  }
  cairo_surface_t* surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(picture.argb.data()),
                                                                 CAIRO_FORMAT_ARGB32, width_, height_, width_ * 4);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    throw ChartError("no picture of that size");
  }
  ChartPainter::Render(*this, surface);
  cairo_surface_destroy(surface);
  if (opaque) return picture;
  // Mostly opaque: blocks of pixels whose alphas are all 0xFF are passed over whole.
  constexpr std::size_t kBlock = 64;
  std::uint32_t* pixels = picture.argb.data();
  for (std::size_t at = 0; at < count; at += kBlock) {
    const std::size_t end = std::min(count, at + kBlock);
    std::uint32_t all = 0xFFFFFFFFu;
    for (std::size_t i = at; i < end; ++i) all &= pixels[i];
    if ((all >> 24) == 0xFF) continue;
    for (std::size_t i = at; i < end; ++i)
      if ((pixels[i] >> 24) != 0xFF) pixels[i] = StraightAsReadBack(pixels[i]);
  }
  return picture;
}

void XYChart::Draw(ChartPainter& painter) {
  cairo_t* cr = painter.cr();
  const PlotArea& p = plot_;
  const double x0 = p.left, y0 = p.top, w = p.width, h = p.height;
  if (painter.Use(p.background)) {
    cairo_rectangle(cr, x0, y0, w, h);
    cairo_fill(cr);
  }
  const double xLo = xAxis_.GetAxisMinimum(), xHi = xAxis_.GetAxisMaximum();
  const double yLo = yAxis_.GetAxisMinimum(), yHi = yAxis_.GetAxisMaximum();
  auto px = [&](double x) { return Coordinate(xHi == xLo ? x0 : x0 + (x - xLo) / (xHi - xLo) * w); };
  auto py = [&](double y) { return Coordinate(yHi == yLo ? y0 + h : y0 + h - (y - yLo) / (yHi - yLo) * h); };
  cairo_set_line_width(cr, 1);
  drawnX_.clear();
  drawnY_.clear();
  drawnTitles_.clear();
  drawnLegend_.clear();
  // A label is drawn when its box keeps clear of every label drawn before
  // on its axis.
  auto place = [&](std::vector<DrawnText>& drawn, const DrawnText& box) {
    for (const DrawnText& other : drawn) {
      if (LabelsMeet(box, other)) return false;
    }
    drawn.push_back(box);
    return true;
  };
  // The box of a text turned by `angle` about its anchor (x, y), where the
  // anchor is the text's top centre (alignment 8) or its right middle (6).
  auto boxOf = [&](const std::wstring& text, const TextStyle& style, double x, double y, int alignment) {
    const auto [w, h] = painter.Measure(text, style);
    const double a = style.angle * std::numbers::pi / 180.0;
    const double bw = w * std::fabs(std::cos(a)) + h * std::fabs(std::sin(a));
    const double bh = w * std::fabs(std::sin(a)) + h * std::fabs(std::cos(a));
    double cx = x, cy = y;
    if (alignment == 8) {
      cx = x + h / 2.0 * std::sin(a);
      cy = y + h / 2.0 * std::cos(a);
    } else {
      cx = x - w / 2.0 * std::cos(a);
      cy = y + w / 2.0 * std::sin(a);
    }
    return DrawnText{text, cx - bw / 2, cy - bh / 2, cx + bw / 2, cy + bh / 2};
  };
  // Grid and labels.
  const std::vector<std::wstring> yLabels = yAxis_.Labels();
  for (std::size_t i = 0; i < yAxis_.MajorTicks().size(); ++i) {
    const double y = std::round(py(yAxis_.MajorTicks()[i])) + 0.5;
    if (std::isnan(y)) continue;
    if (painter.Use(p.hGrid)) {
      cairo_move_to(cr, x0, y);
      cairo_line_to(cr, x0 + w, y);
      cairo_stroke(cr);
    }
    if (i % yAxis_.LabelEvery() != 0 || StripMarkup(yLabels[i]).empty()) continue;
    if (place(drawnY_, boxOf(yLabels[i], yAxis_.LabelStyle(), x0 - 4, y, 6)))
      painter.Text(x0 - 4, y, yLabels[i], yAxis_.LabelStyle(), 6);
  }
  const std::vector<std::wstring> xLabels = xAxis_.Labels();
  double labelsBottom = y0 + h;
  for (std::size_t i = 0; i < xAxis_.MajorTicks().size(); ++i) {
    const double x = std::round(px(xAxis_.MajorTicks()[i])) + 0.5;
    if (std::isnan(x)) continue;
    if (painter.Use(p.vGrid)) {
      cairo_move_to(cr, x, y0);
      cairo_line_to(cr, x, y0 + h);
      cairo_stroke(cr);
    }
    if (i % xAxis_.LabelEvery() != 0 || StripMarkup(xLabels[i]).empty()) continue;
    DrawnText box = boxOf(xLabels[i], xAxis_.LabelStyle(), x, y0 + h + 3, 8);
    const double drop = DropClearOf(drawnY_, box);
    box.top += drop;
    box.bottom += drop;
    if (place(drawnX_, box)) {
      painter.Text(x, y0 + h + 3 + drop, xLabels[i], xAxis_.LabelStyle(), 8);
      labelsBottom = std::max(labelsBottom, drawnX_.back().bottom);
    }
  }
  if (painter.Use(p.edge)) {
    cairo_rectangle(cr, x0 + 0.5, y0 + 0.5, w - 1, h - 1);
    cairo_stroke(cr);
  }
  // The lines, inside the plot area.
  cairo_save(cr);
  cairo_rectangle(cr, x0, y0, w, h);
  cairo_clip(cr);
  cairo_set_line_width(cr, 1.5);
  for (const auto& layer : layers_) {
    for (std::size_t s = 0; s < layer->DataSets().size(); ++s) {
      if (!painter.Use(layer->DataSets()[s].colour)) continue;
      // A point that maps to no coordinate breaks the line as a missing sample does.
      std::size_t drawn = 0;
      auto stroke = [&] {
        if (drawn == 1) cairo_rel_line_to(cr, 1, 0);
        cairo_stroke(cr);
        drawn = 0;
      };
      layer->VisitRuns(
          s,
          [&](double x, double y) {
            const double cx = px(x), cy = py(y);
            if (std::isnan(cx) || std::isnan(cy)) {
              stroke();
            } else if (drawn++ == 0) {
              cairo_move_to(cr, cx, cy);
            } else {
              cairo_line_to(cr, cx, cy);
            }
          },
          stroke);
    }
  }
  cairo_restore(cr);
  // Axis titles, chart title, legend. The time axis's title stands under
  // its labels, the value axis's title turned along the left edge.
  auto measured = [&](const std::wstring& text, const TextStyle& style, double left, double top) {
    const auto [tw, th] = painter.Measure(text, style);
    return DrawnText{text, left, top, left + tw, top + th};
  };
  if (!xAxis_.Title().empty()) {
    const double top = labelsBottom + 2;
    painter.Text(x0 + w / 2, top, xAxis_.Title(), xAxis_.TitleStyle(), 8);
    const DrawnText box = measured(xAxis_.Title(), xAxis_.TitleStyle(), 0, top);
    drawnTitles_.push_back(DrawnText{box.text, x0 + w / 2 - box.right / 2, top, x0 + w / 2 + box.right / 2, box.bottom});
  }
  if (!yAxis_.Title().empty()) {
    TextStyle style = yAxis_.TitleStyle();
    style.angle = 90;
    painter.Text(10, y0 + h / 2, yAxis_.Title(), style, 5);
    const auto [tw, th] = painter.Measure(yAxis_.Title(), style);
    drawnTitles_.push_back(DrawnText{yAxis_.Title(), 10 - th / 2.0, y0 + h / 2 - tw / 2.0, 10 + th / 2.0,
                                     y0 + h / 2 + tw / 2.0});
  }
  if (!title_.empty()) {
    if (painter.Use(titleBox_.background)) {
      cairo_rectangle(cr, 0, 0, width_, std::max(4.0, titleStyle_.size * 2));
      cairo_fill(cr);
    }
    painter.Text(width_ / 2.0, 2, title_, titleStyle_, 8);
    const DrawnText box = measured(title_, titleStyle_, 0, 2);
    drawnTitles_.push_back(DrawnText{title_, width_ / 2.0 - box.right / 2, 2, width_ / 2.0 + box.right / 2, box.bottom});
  }
  if (legend_) {
    double x = legendX_, y = legendY_;
    for (const auto& layer : layers_) {
      for (const DataSet& set : layer->DataSets()) {
        if (set.name.empty()) continue;
        if (painter.Use(set.colour)) {
          cairo_rectangle(cr, x, y + 3, 8, 8);
          cairo_fill(cr);
        }
        painter.Text(x + 11, y, set.name, legendStyle_, 7);
        const DrawnText box = measured(set.name, legendStyle_, x + 11, y);
        drawnLegend_.push_back(DrawnText{set.name, x, y, box.right, box.bottom});
        if (legendVertical_) {
          y += legendStyle_.size * 1.8;
        } else {
          // The next entry after this one's text as laid out, a gap between.
          x = box.right + 12;
        }
      }
    }
  }
}

void MeterChart::Draw(ChartPainter& painter) {
  cairo_t* cr = painter.cr();
  const double r = radius_;
  // Zones, in the order they were added.
  for (const MeterZone& z : zones_) {
    if (!hasScale_ || !std::isfinite(z.from) || !std::isfinite(z.to)) continue;
    if (!std::isfinite(z.inner) || !std::isfinite(z.outer)) continue;
    double a = AngleOf(z.from), b = AngleOf(z.to);
    if (!std::isfinite(a) || !std::isfinite(b)) continue;
    if (a > b) std::swap(a, b);
    a = std::max(a, std::min(startAngle_, endAngle_));
    b = std::min(b, std::max(startAngle_, endAngle_));
    if (b <= a) continue;
    cairo_new_path(cr);
    cairo_arc(cr, cx_, cy_, z.outer, CairoAngle(a), CairoAngle(b));
    cairo_arc_negative(cr, cx_, cy_, z.inner, CairoAngle(b), CairoAngle(a));
    cairo_close_path(cr);
    if (painter.Use(z.fill)) cairo_fill_preserve(cr);
    if (painter.Use(z.edge)) {
      cairo_set_line_width(cr, 1);
      cairo_stroke(cr);
    }
    cairo_new_path(cr);
  }
  // The scale: arc, ticks (major long, minor medium, micro short) and labels.
  if (hasScale_ && painter.Use(kColourText)) {
    cairo_set_line_width(cr, 1);
    cairo_new_path(cr);
    cairo_arc(cr, cx_, cy_, r, CairoAngle(std::min(startAngle_, endAngle_)), CairoAngle(std::max(startAngle_, endAngle_)));
    cairo_stroke(cr);
    for (double t : ticks_) {
      const double k = (t - lower_) / major_, m = (t - lower_) / minor_;
      const double length = std::fabs(k - std::round(k)) < 1e-6 ? 10 : std::fabs(m - std::round(m)) < 1e-6 ? 6 : 3;
      double x1, y1, x2, y2;
      PointAt(cx_, cy_, r, AngleOf(t), x1, y1);
      PointAt(cx_, cy_, r - length, AngleOf(t), x2, y2);
      cairo_move_to(cr, x1, y1);
      cairo_line_to(cr, x2, y2);
      cairo_stroke(cr);
    }
    // Each label's box keeps its distance from the ticks whatever its width.
    // Labels too wide to stand apart (long scientific forms) are set in a
    // smaller size, down to a smallest readable one, until no two boxes meet.
    struct Placed {
      double x, y, w, h;
      const std::wstring* text;
    };
    const std::vector<TickLabel> labels = Labels();
    TextStyle style = labelStyle_;
    std::vector<Placed> placed;
    for (;;) {
      placed.clear();
      for (const TickLabel& label : labels) {
        const double angle = AngleOf(label.value);
        const auto [w, h] = painter.Measure(label.text, style);
        const double a = angle * std::numbers::pi / 180.0;
        const double reach = w / 2.0 * std::fabs(std::sin(a)) + h / 2.0 * std::fabs(std::cos(a));
        const double at = labelsInside_ ? r - 11 - labelDistance_ - reach : r + labelDistance_ + reach;
        double x, y;
        PointAt(cx_, cy_, at, angle, x, y);
        if (w > 0) placed.push_back(Placed{x, y, static_cast<double>(w), static_cast<double>(h), &label.text});
      }
      bool meet = false;
      for (std::size_t i = 0; i < placed.size() && !meet; ++i) {
        for (std::size_t j = i + 1; j < placed.size() && !meet; ++j) {
          const Placed& p = placed[i];
          const Placed& q = placed[j];
          meet = std::fabs(p.x - q.x) * 2 < p.w + q.w + 4 && std::fabs(p.y - q.y) * 2 < p.h + q.h;
        }
      }
      constexpr double kSmallestSize = 5.5;
      if (!meet || style.size <= kSmallestSize) break;
      style.size = std::max(kSmallestSize, style.size - 0.5);
    }
    for (const Placed& p : placed) painter.Text(p.x, p.y, *p.text, style, 5);
    renderedLabelSize_ = style.size;
  }
  // Pointers: a needle from the centre; a missing value draws none.
  for (const MeterPointer& p : pointers_) {
    if (scaleRefused_ || IsNoValueForPointer(p.value)) continue;
    const double angle = AngleOf(p.value);
    if (!std::isfinite(angle) || !painter.Use(p.colour == kColourNone ? 0 : p.colour)) continue;
    double tipX, tipY, leftX, leftY, rightX, rightY;
    PointAt(cx_, cy_, r * 0.92, angle, tipX, tipY);
    PointAt(cx_, cy_, 3.5, angle - 90, leftX, leftY);
    PointAt(cx_, cy_, 3.5, angle + 90, rightX, rightY);
    cairo_move_to(cr, leftX, leftY);
    cairo_line_to(cr, tipX, tipY);
    cairo_line_to(cr, rightX, rightY);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_arc(cr, cx_, cy_, 5, 0, 2 * std::numbers::pi);
    cairo_fill(cr);
  }
}

bool MeterChart::IsNoValueForPointer(double value) { return !std::isfinite(value) || value >= kNoValue; }

}  // namespace gfx
