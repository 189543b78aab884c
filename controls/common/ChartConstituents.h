// The constituents the trend and wave-form charts are built from beyond the
// chart viewer: graphical option buttons that form one group, scroll bars
// and timers, and the library's bitmap resources the buttons show.
//
// Home thread: each belongs to the thread that created its window.
#pragma once

#include <functional>
#include <memory>

#include "controls/common/Constituent.h"
#include "controls/common/ControlResources.h"

namespace controls {

// The bitmap resources of the library: 104 a magnifier with a plus sign
// (20 x 20 pixels), 105 a magnifier with a minus sign (19 x 19), 107 a house
// (21 x 21), 108 a hand (18 x 18); opaque 24-bit pictures on the button face.
// Null for any other number.
std::shared_ptr<const DtmControls::StdPicture> LoadResBitmap(int id);

// An option button in graphical style: shows its picture on a button face
// that stays pressed while the button is the chosen one. The option buttons
// of one container window form one group: choosing one clears the others.
// A click (press and release) chooses the button and raises Click.
class OptionButtonElement : public Constituent {
 public:
  OptionButtonElement();
  bool Value() const { return value_; }
  // Chooses (clears the group's other buttons) or clears the button.
  void SetValue(bool value);
  const std::shared_ptr<const DtmControls::StdPicture>& Picture() const { return picture_; }
  void SetPicture(std::shared_ptr<const DtmControls::StdPicture> picture);
  std::wstring WindowText() const override { return L""; }

 protected:
  void Paint(CDC& dc, const RECT& client) override;
  void OnMouseUp(POINT at, short shift) override;
  void SetWindowTextFromMessage(const std::wstring&) override {}

 private:
  bool value_ = false;
  std::shared_ptr<const DtmControls::StdPicture> picture_;
  std::vector<std::uint32_t> pixels_;
};

// A scroll bar: horizontal when it is wider than high, else vertical.
// Min, Max and Value lie within 0 ... 32767 (Min may exceed Max: the bar
// then runs the other way). A click on an arrow moves Value by SmallChange,
// a click on the track by LargeChange, both raising Change; dragging the
// thumb (press on it, release elsewhere) raises Scroll with the new Value,
// then Change. Value put by code raises Change when it differs.
class ScrollBarElement : public Constituent {
 public:
  static constexpr int kLargest = 32767;
  ScrollBarElement();
  int Min() const { return min_; }
  int Max() const { return max_; }
  int Value() const { return value_; }
  int SmallChange() const { return smallChange_; }
  int LargeChange() const { return largeChange_; }
  // Each is kept within 0 ... 32767 (Value also between Min and Max).
  void SetMin(int min);
  void SetMax(int max);
  void SetValue(int value);
  void SetSmallChange(int change) { smallChange_ = std::clamp(change, 1, kLargest); }
  void SetLargeChange(int change) { largeChange_ = std::clamp(change, 1, kLargest); }
  bool Horizontal() const;
  // Raised while the thumb is dragged (after Value has moved).
  std::function<void()> Scroll;
  std::wstring WindowText() const override { return L""; }

 protected:
  void Paint(CDC& dc, const RECT& client) override;
  void OnMouseDown(POINT at, short shift) override;
  void OnMouseUp(POINT at, short shift) override;
  void SetWindowTextFromMessage(const std::wstring&) override {}

 private:
  // The thumb's rectangle and the length it travels along.
  RECT ThumbRect(const RECT& client) const;
  int ValueAt(POINT at, const RECT& client) const;
  void MoveBy(int delta);
  int min_ = 0, max_ = kLargest, value_ = 0;
  int smallChange_ = 1, largeChange_ = 1;
  bool dragging_ = false;
};

// A timer: while Enabled with an Interval above 0 it raises Timer every
// Interval milliseconds of the one clock, as a window timer of the thread
// that made it (the tick comes while that thread pumps its messages).
class ControlTimer {
 public:
  // The timer's hidden window lives in `container`.
  explicit ControlTimer(HWND container);
  ~ControlTimer();
  ControlTimer(const ControlTimer&) = delete;
  ControlTimer& operator=(const ControlTimer&) = delete;

  unsigned Interval() const { return interval_; }
  void SetInterval(unsigned milliseconds);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  std::function<void()> Timer;

 private:
  class Window;
  void Restart();
  std::unique_ptr<Window> window_;
  unsigned interval_ = 0;
  bool enabled_ = false;
};

}  // namespace controls
