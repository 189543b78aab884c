#include "controls/common/ChartViewer.h"

#include <algorithm>
#include <cmath>

#include "platform/win/paint_hold.h"

namespace controls {
namespace {

constexpr double kMinimumPort = 1e-6;

// A length kept within the minimum and 1 (not-a-number: the whole range).
double PortLength(double v) { return std::isnan(v) ? 1 : std::clamp(v, kMinimumPort, 1.0); }
// A start kept so that the port of `length` stays within 0 ... 1.
double PortStart(double v, double length) { return std::isnan(v) ? 0 : std::clamp(v, 0.0, 1.0 - length); }

bool Horizontal(long direction) { return direction == kDirectionHorizontal || direction == kDirectionHorizontalVertical; }
bool Vertical(long direction) { return direction == kDirectionVertical || direction == kDirectionHorizontalVertical; }

}  // namespace

ChartViewerField::ChartViewerField() : Constituent(ConstituentKind::ChartViewer, kColorButtonFace, kColorButtonText) {}

void ChartViewerField::SetPicture(std::shared_ptr<const DtmControls::StdPicture> picture) {
  chart_ = nullptr;  // what is shown is no longer a chart's picture
  drawn_ = nullptr;
  spare_ = {};
  ShowPicture(std::move(picture));
}

void ChartViewerField::ShowPicture(std::shared_ptr<const DtmControls::StdPicture> picture) {
  picture_ = std::move(picture);
  Repaint();
}

void ChartViewerField::SetChart(std::shared_ptr<gfx::Chart> chart) {
  if (chart == nullptr) {
    SetPicture(nullptr);
    return;
  }
  chart_ = std::move(chart);
  // The picture straight from the drawing (no PNG written and read back),
  // in memory a picture drawn before no longer needs: the one kept aside,
  // else the one shown now when no one but this viewer holds it (the new
  // picture replaces it). Fresh memory costs a page fault per page on its
  // first touch, so a chart redrawn again and again draws into the same
  // pixels: only the first drawing, or one while someone else holds the
  // picture shown, asks for new memory.
  std::vector<std::uint32_t> storage = std::move(spare_);
  spare_ = {};
  if (storage.empty() && drawn_ != nullptr && picture_ == drawn_ && drawn_.use_count() == 2) {
    picture_ = nullptr;
    storage = drawn_->TakePixels();
    drawn_ = nullptr;
  }
  gfx::Chart::Pixels drawn = chart_->RenderChartPixels(std::move(storage));
  std::shared_ptr<DtmControls::StdPicture> previous = std::move(drawn_);
  drawn_ = std::make_shared<DtmControls::StdPicture>(drawn.width, drawn.height, std::move(drawn.argb));
  ShowPicture(drawn_);
  // A picture replaced that no one else holds lends its memory to the next
  // drawing.
  if (previous != nullptr && previous.use_count() == 1) spare_ = previous->TakePixels();
}

bool ChartViewerField::SetCursorShape(long shape) {
  if (shape != 1 && (shape < 50 || shape > 53)) return false;
  cursorShape_ = shape;
  return true;
}

bool ChartViewerField::SetMouseUsage(long usage) {
  if (usage != kMouseUsageDefault && usage != kMouseUsageScrollOnDrag && usage != kMouseUsageZoomIn &&
      usage != kMouseUsageZoomOut)
    return false;
  mouseUsage_ = usage;
  return true;
}

bool ChartViewerField::SetZoomDirection(long direction) {
  if (direction < kDirectionHorizontal || direction > kDirectionHorizontalVertical) return false;
  zoomDirection_ = direction;
  return true;
}

bool ChartViewerField::SetScrollDirection(long direction) {
  if (direction < kDirectionHorizontal || direction > kDirectionHorizontalVertical) return false;
  scrollDirection_ = direction;
  return true;
}

void ChartViewerField::SetViewPortWidth(double v) {
  width_ = PortLength(v);
  left_ = PortStart(left_, width_);
}

void ChartViewerField::SetViewPortHeight(double v) {
  height_ = PortLength(v);
  top_ = PortStart(top_, height_);
}

void ChartViewerField::SetViewPortLeft(double v) { left_ = PortStart(v, width_); }
void ChartViewerField::SetViewPortTop(double v) { top_ = PortStart(v, height_); }

void ChartViewerField::UpdateViewPort(bool needUpdateChart, bool needUpdateImageMap) {
  if (ViewPortChanged) ViewPortChanged(needUpdateChart, needUpdateImageMap);
}

void ChartViewerField::UpdateViewPortWhenSeen() {
  if (!platform::win::PaintsHeld()) {
    updatePending_ = false;
    UpdateViewPort(true, false);
    return;
  }
  updatePending_ = true;
  Repaint();
}

void ChartViewerField::Paint(CDC& dc, const RECT& client) {
  // A drawing left for the paint is made now, before its picture is shown.
  if (updatePending_) {
    updatePending_ = false;
    UpdateViewPort(true, false);
  }
  // Behind the picture the viewer shows what lies behind it.
  if (picture_ == nullptr || picture_->Width() <= 0 || picture_->Height() <= 0) return;
  const std::vector<std::uint32_t>& pixels = picture_->Pixels();
  if (pixels.size() < static_cast<std::size_t>(picture_->Width()) * static_cast<std::size_t>(picture_->Height())) return;
  const RECT target{client.left, client.top, client.left + picture_->Width(), client.top + picture_->Height()};
  dc.DrawImage(target, picture_->Width(), picture_->Height(), pixels.data());
}

void ChartViewerField::OnMouseDown(POINT at, short shift) {
  downAt_ = at;
  Constituent::OnMouseDown(at, shift);
}

void ChartViewerField::Zoom(POINT at, double factor) {
  RECT client{};
  GetClientRect(&client);
  const double cx = std::max<LONG>(1, client.Width()), cy = std::max<LONG>(1, client.Height());
  if (Horizontal(zoomDirection_)) {
    const double point = left_ + width_ * std::clamp(at.x / cx, 0.0, 1.0);
    width_ = PortLength(width_ * factor);
    left_ = PortStart(point - width_ / 2, width_);
  }
  if (Vertical(zoomDirection_)) {
    const double point = top_ + height_ * std::clamp(at.y / cy, 0.0, 1.0);
    height_ = PortLength(height_ * factor);
    top_ = PortStart(point - height_ / 2, height_);
  }
}

void ChartViewerField::OnMouseUp(POINT at, short shift) {
  RECT client{};
  GetClientRect(&client);
  bool changed = false;
  if (mouseUsage_ == kMouseUsageZoomIn || mouseUsage_ == kMouseUsageZoomOut) {
    Zoom(at, mouseUsage_ == kMouseUsageZoomIn ? 0.5 : 2.0);
    changed = true;
  } else if (mouseUsage_ == kMouseUsageScrollOnDrag && (at.x != downAt_.x || at.y != downAt_.y)) {
    const double cx = std::max<LONG>(1, client.Width()), cy = std::max<LONG>(1, client.Height());
    if (Horizontal(scrollDirection_)) left_ = PortStart(left_ - width_ * (at.x - downAt_.x) / cx, width_);
    if (Vertical(scrollDirection_)) top_ = PortStart(top_ - height_ * (at.y - downAt_.y) / cy, height_);
    changed = true;
  }
  Constituent::OnMouseUp(at, shift);
  if (changed) UpdateViewPort(true, false);
}

}  // namespace controls
