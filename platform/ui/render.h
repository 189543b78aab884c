// The renderer: draws a window and everything inside it to a picture, the
// way the windows paint themselves (each window's WM_PAINT, owner drawing,
// hosted controls' own paint), plus the frames, captions and scroll bars the
// window system draws around client areas. Everything drawn is also
// recorded (Calls), so a test can check both the calls and the pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/dc.h"

namespace platform::ui {

class Picture {
 public:
  int Width() const { return width_; }
  int Height() const { return height_; }
  // The colour at a pixel; 0 outside the picture.
  COLORREF Pixel(int x, int y) const;
  // Writes the picture as PNG; false (logged) when the file cannot be written.
  bool SavePng(const std::string& path) const;
  // The picture as the bytes of a PNG file; empty (logged) for an empty
  // picture or when it cannot be encoded. For a caller that writes the file
  // itself (and so can say why a write failed).
  std::string EncodePng() const;
  // Every drawing call the windows made, in painting order.
  const std::vector<DrawCall>& Calls() const { return calls_; }

 private:
  friend Picture RenderWindow(HWND hwnd);
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint32_t> pixels_;  // 0x00RRGGBB, row by row
  std::vector<DrawCall> calls_;
};

// Draws the window (its whole window rectangle) and its visible children.
Picture RenderWindow(HWND hwnd);
// RenderWindow, then SavePng.
bool RenderWindowToPng(HWND hwnd, const std::string& path);
// Paints the window (even while hidden) and its visible children into a
// rendering context, its top left corner at `origin`, inside `clip` (both
// in picture pixels). This is how a control's
// IViewObject::Draw paints itself when the renderer draws its host: the
// renderer asks a hosted control that offers IViewObject to draw itself
// instead of painting the host's children.
void PaintWindowInto(CDC& dc, HWND hwnd, POINT origin, RECT clip);

}  // namespace platform::ui
