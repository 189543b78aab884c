// The chart viewer constituent: shows a chart's picture (or renders a chart
// object it is given) and lets the user move and zoom a view port over the
// chart's data range with the mouse.
//
// The view port is a rectangle of fractions of the full range (left, top,
// width, height, each within 0 ... 1). A zoom click halves (zoom in) or
// doubles (zoom out) the view port around the point clicked, a drag moves it
// (drag scroll); each change raises ViewPortChanged through UpdateViewPort.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "controls/common/ConstituentKinds.h"
#include "controls/common/ControlResources.h"
#include "platform/gfx/chart.h"

namespace controls {

// MouseUsage values.
inline constexpr long kMouseUsageDefault = 0;
inline constexpr long kMouseUsageScrollOnDrag = 1;
inline constexpr long kMouseUsageZoomIn = 3;
inline constexpr long kMouseUsageZoomOut = 4;
// ZoomDirection and ScrollDirection values.
inline constexpr long kDirectionHorizontal = 0;
inline constexpr long kDirectionVertical = 1;
inline constexpr long kDirectionHorizontalVertical = 2;

class ChartViewerField : public Constituent {
 public:
  ChartViewerField();

  const std::shared_ptr<const DtmControls::StdPicture>& Picture() const { return picture_; }
  // Shows the picture (null: an empty viewer); the viewer then shows no chart.
  void SetPicture(std::shared_ptr<const DtmControls::StdPicture> picture);
  // The chart object shown: set, the viewer renders it into its picture.
  const std::shared_ptr<gfx::Chart>& Chart() const { return chart_; }
  void SetChart(std::shared_ptr<gfx::Chart> chart);

  // The mouse cursor over the chart: 1 (arrow) or 50 ... 53; false (kept) otherwise.
  long CursorShape() const { return cursorShape_; }
  bool SetCursorShape(long shape);
  // 0 default, 1 drag scroll, 3 zoom in on click, 4 zoom out on click; false (kept) otherwise.
  long MouseUsage() const { return mouseUsage_; }
  bool SetMouseUsage(long usage);
  // 0 horizontal, 1 vertical, 2 both; false (kept) otherwise.
  long ZoomDirection() const { return zoomDirection_; }
  bool SetZoomDirection(long direction);
  long ScrollDirection() const { return scrollDirection_; }
  bool SetScrollDirection(long direction);

  // The view port; each put is kept within 0 ... 1 (a width or height
  // within a minimum of 1e-6 ... 1, left and top so the port stays inside).
  double ViewPortLeft() const { return left_; }
  double ViewPortTop() const { return top_; }
  double ViewPortWidth() const { return width_; }
  double ViewPortHeight() const { return height_; }
  void SetViewPortLeft(double v);
  void SetViewPortTop(double v);
  void SetViewPortWidth(double v);
  void SetViewPortHeight(double v);
  // Raises ViewPortChanged(needUpdateChart, needUpdateImageMap).
  void UpdateViewPort(bool needUpdateChart, bool needUpdateImageMap);
  // UpdateViewPort(true, false) at once; while the painting of the thread's
  // windows is held (platform/win/paint_hold.h), when the viewer is next
  // painted instead, once however often it was asked meanwhile: a chart
  // that no one sees is not drawn.
  void UpdateViewPortWhenSeen();
  bool UpdatePending() const { return updatePending_; }
  std::function<void(bool needUpdateChart, bool needUpdateImageMap)> ViewPortChanged;

  std::wstring WindowText() const override { return L""; }

 protected:
  void Paint(CDC& dc, const RECT& client) override;
  void OnMouseDown(POINT at, short shift) override;
  void OnMouseUp(POINT at, short shift) override;
  void SetWindowTextFromMessage(const std::wstring&) override {}

 private:
  void Zoom(POINT at, double factor);
  void ShowPicture(std::shared_ptr<const DtmControls::StdPicture> picture);
  std::shared_ptr<const DtmControls::StdPicture> picture_;
  // The picture of the last chart drawn while it is the one shown, and the
  // memory of a picture replaced while someone else held it, which the next
  // drawing takes over (else the next drawing takes over the memory of the
  // picture shown).
  std::shared_ptr<DtmControls::StdPicture> drawn_;
  std::vector<std::uint32_t> spare_;
  std::shared_ptr<gfx::Chart> chart_;
  long cursorShape_ = 1;
  long mouseUsage_ = kMouseUsageDefault;
  long zoomDirection_ = kDirectionHorizontal;
  long scrollDirection_ = kDirectionHorizontal;
  double left_ = 0, top_ = 0, width_ = 1, height_ = 1;
  POINT downAt_;
  bool updatePending_ = false;
};

}  // namespace controls
