// What the trend charts share: their fixed sample histories, the time window
// that follows the newest sample, chart time from the one clock, the
// reading of colour attributes, and the option buttons, scroll bars and
// mouse modes they work the chart viewer with.
//
// Home thread: the user-interface thread of the page; nothing is locked.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/common/ChartConstituents.h"
#include "controls/common/ChartViewer.h"
#include "controls/common/RuntimeVariant.h"
#include "platform/gfx/chart.h"
#include "platform/xml/dom.h"

namespace controls {

// A fixed history of samples, oldest first and newest last; every entry
// starts as gfx::kNoValue. Appending moves every entry one place towards the
// start (the oldest is lost) and puts the new sample last.
class ChartHistory {
 public:
  explicit ChartHistory(std::size_t length) : values_(length, gfx::kNoValue) {}
  std::size_t Length() const { return values_.size(); }
  const std::vector<double>& Values() const { return values_; }
  double Newest() const { return values_.back(); }
  // `count` samples first, first + step, ... appended as one move; the same
  // as appending them one by one.
  void AppendRun(double first, double step, std::size_t count);
  void Append(double x) { AppendRun(x, 0, 1); }
  // How many samples were appended since the history was made.
  std::uint64_t Appended() const { return appended_; }

 private:
  std::vector<double> values_;
  std::uint64_t appended_ = 0;
};

// The due samples of a sampling step: while the next sample time is not
// later (`strict`: earlier) than `now`, one sample per `step`. After a long
// pause only the last `cap` of them are taken (older ones would leave the
// histories again at once) and the next sample time jumps over the rest, so
// the picture is that of taking them all. Returns the time of the first
// sample to take and how many; advances `next` past them.
struct DueSamples {
  double first = 0;
  std::size_t count = 0;
};
DueSamples TakeDueSamples(double& next, double now, double step, std::size_t cap, bool strict);

// The time axis's window: opens at [last, last + width] with the first real
// sample and moves on by a tenth of its width per drawing while the newest
// sample lies beyond its end. `unset` is the start before the first sample.
struct TimeWindow {
  double start;
  double end;
  void Follow(double last, double width, double unset);
};

// The chart time of the one clock's local time, in whole seconds.
double CurrentChartTime(const gfx::ChartLibrary& library);

// A value as a sample: the number, or gfx::kNoValue for an empty value or
// one that is no number.
double SampleOf(const DtmControls::Variant& value);

// The decimal text of a colour attribute read as "&H" and hexadecimal
// digits: the reading stops at the first character that is no hexadecimal
// digit (none gives 0); up to four digits are a signed 16-bit number (FFFF
// is -1), more a signed 32-bit number.
std::wstring ColourAttributeText(const std::wstring& attribute);

// An attribute that must be there; a missing one raises "invalid use of null".
std::wstring RequiredAttribute(const xml::Node& node, const wchar_t* name);
// A value as a number; an empty value counts as 0.
double NumberOrZero(const DtmControls::Variant& value);

// The DOM node behind an automation node object (null for none or another object).
xml::Node DomNodeOf(IDispatch* node);

// The four mouse-mode buttons and the two scroll bars over a chart viewer,
// made in a control's window from their design places (twips).
struct ChartButtonPlaces {
  RECT handScroll, zoomIn, zoomOut, home, vScroll, hScroll;
  int tabHandScroll, tabZoomIn, tabZoomOut, tabHome, tabVScroll, tabHScroll;
};
class ChartButtons {
 public:
  ChartButtons(HWND window, const ChartButtonPlaces& places, UINT firstId);
  OptionButtonElement& HandScroll() { return *handScroll_; }
  OptionButtonElement& ZoomIn() { return *zoomIn_; }
  OptionButtonElement& ZoomOut() { return *zoomOut_; }
  OptionButtonElement& Home() { return *home_; }
  ScrollBarElement& VScroll() { return *vScroll_; }
  ScrollBarElement& HScroll() { return *hScroll_; }
  // Shows or hides the four buttons (the scroll bars keep their state).
  void ShowButtons(bool visible);

 private:
  template <class T>
  static std::unique_ptr<T> Make(ConstituentKind kind, HWND window, const RECT& twips, UINT id, const wchar_t* name,
                                 int tab);
  std::unique_ptr<OptionButtonElement> handScroll_, zoomIn_, zoomOut_, home_;
  std::unique_ptr<ScrollBarElement> vScroll_, hScroll_;
};

// The viewer and, over it, the four buttons and the two scroll bars of a
// trend or wave-form chart, made in the control's window from their design
// places (twips). The scroll bars leave the tab order.
//
// A scroll bar shows only while there is something to scroll: the
// horizontal one while the view port is narrower than the whole chart, the
// vertical one while it is lower. A chart that shows all of itself (as
// every chart does until it is zoomed in) shows neither.
class ChartFrame {
 public:
  ChartFrame(HWND window, const RECT& viewerPlace, const wchar_t* viewerName, const ChartButtonPlaces& buttons);
  ChartViewerField& Viewer() { return *viewer_; }
  ChartButtons& Buttons() { return *buttons_; }
  // Shows or hides the viewer and the four buttons; the scroll bars keep their state.
  void Show(bool visible);
  // Each change of the viewer's view port first shows or hides the scroll
  // bars by the view port, then runs `draw`.
  void OnViewPortChanged(std::function<void()> draw);
  // Shows each scroll bar while the view port is smaller than the chart
  // along it, hides it otherwise.
  void FitScrollBars();
  // The viewer takes the whole client area of `window`, the control's own
  // window, and the bars lie along its bottom and right edges as at the
  // design size: the chart, drawn the size of the control, is then shown
  // whole, neither cut off by a smaller viewer nor beside an empty band,
  // and the bars stay inside a control smaller than the design size. A
  // window without a size yet leaves the design places.
  void FitTo(CWnd& window);
  // The buttons set the viewer's mouse mode at once: HandScroll drag
  // scrolling both ways (cursor 50), zoomIn and ZoomOut zooming on click;
  // Home runs `home`.
  void UseDirectModes(std::function<void()> home);
  // The scroll step on the horizontal bar's Scroll and Change, the vertical
  // bar's Scroll and (`verticalChange`) Change.
  void ScrollWithBars(bool verticalChange);

 private:
  std::unique_ptr<ChartViewerField> viewer_;
  std::unique_ptr<ChartButtons> buttons_;
};

// The scroll step of either bar: the viewer's left edge follows the bar's
// position, Value - Min and Max - Min taken as 16-bit numbers; then the
// viewer's view port is updated (which redraws).
void ScrollViewPort(ChartViewerField& viewer, const ScrollBarElement& bar);

// The trends' smallest size: a window of 6630 twips or less across is made
// 6630 twips wide, one of 3610 twips or less high 3610 twips high (whole
// pixels, rounded up). Returns the size in twips.
SIZE KeepMinimumTrendSize(CWnd& window);

// The viewer, made in a control's window at its design place (twips).
std::unique_ptr<ChartViewerField> MakeChartViewer(HWND window, const RECT& twips, UINT id, const wchar_t* name);

}  // namespace controls
