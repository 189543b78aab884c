// The simple kinds: check element, label, frame, image, push button.
#include <algorithm>

#include "controls/common/ConstituentKinds.h"
#include "controls/common/InputDriver.h"

namespace controls {
namespace {

// Draws the picture into `target`, scaled to it; horizontal runs of one
// colour go as one rectangle.
void PaintPictureData(CDC& dc, const PictureData& picture, const RECT& target) {
  const int width = target.Width();
  const int height = target.Height();
  // Besides skipping empty pictures, this keeps the divisions by width and height in the sampler
  // from dividing by zero.
  if (picture.width <= 0 || picture.height <= 0 || width <= 0 || height <= 0) return;
  // A pixel array shorter than its stated size draws nothing, which keeps the sampler's index
  // inside the array. The product is taken in size_t so that large dimensions do not overflow int.
  if (picture.pixels.size() < static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height)) return;
  auto sample = [&](int x, int y) {
    // Nearest-pixel scaling: with a picture 4 wide in a target 8 wide, x = 5 reads source column 5
    // * 4 / 8 = 2.
    const int sx = std::min(picture.width - 1, x * picture.width / width);
    const int sy = std::min(picture.height - 1, y * picture.height / height);
    return picture.pixels[static_cast<std::size_t>(sy) * static_cast<std::size_t>(picture.width) + static_cast<std::size_t>(sx)];
  };
  for (int y = 0; y < height; ++y) {
    int x = 0;
    while (x < width) {
      // The run covers x up to but not including end, and the next run starts at end. Transparent
      // runs are stepped over in the same way, without drawing.
      const std::uint32_t colour = sample(x, y);
      int end = x + 1;
      while (end < width && sample(end, y) == colour) ++end;
      if (!picture.hasTransparent || colour != picture.transparent) {
        const RECT run{target.left + x, target.top + y, target.left + end, target.top + y + 1};
        // The pixels hold red in the high byte while COLORREF holds it in the low one, so the
        // channels are taken apart and rebuilt: 0x00FF8000 becomes RGB(255, 128, 0).
        dc.FillSolidRect(&run, RGB((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF));
      }
      x = end;
    }
  }
}

}  // namespace

// ---- CheckElement -----------------------------------------------------------------------------

CheckElement::CheckElement() : Constituent(ConstituentKind::Check, kColorButtonFace, kColorButtonText) {}

// Setting the current value succeeds without raising Click. On a change Click comes last, so a
// handler that reads the value already sees the new one.
bool CheckElement::SetValue(short value) {
  if (value < 0 || value > 2) return false;
  if (value == value_) return true;
  value_ = value;
  Repaint();
  RaiseClick();
  return true;
}

void CheckElement::SetCaption(const std::wstring& caption) {
  caption_ = caption;
  Repaint();
}

void CheckElement::SetAlignment(short alignment) {
  alignment_ = alignment;
  Repaint();
}

// A greyed box (2) becomes checked, as does an unchecked one; a checked box becomes unchecked.
void CheckElement::Toggle() { SetValue(value_ == 1 ? short{0} : short{1}); }

void CheckElement::OnChar(short keyAscii) {
  // A KeyPress handler may change the key or destroy the window, so the returned key is used and
  // the window tested before toggling.
  const short key = RaiseKeyPress(keyAscii);
  if (key == L' ' && ::IsWindow(m_hWnd)) Toggle();
}

void CheckElement::OnMouseDown(POINT, short) {
  if (::GetFocus() != m_hWnd) ::SetFocus(m_hWnd);
}

void CheckElement::OnMouseUp(POINT, short) { Toggle(); }

void CheckElement::Paint(CDC& dc, const RECT& client) {
  FillBackground(dc, client);
  const int box = 13;
  // Centres the 13-pixel box vertically: a client height of 21 leaves 4 pixels above and below.
  const int top = client.top + (client.Height() - box) / 2;
  const int boxLeft = alignment_ == 1 ? client.right - box - 1 : client.left + 1;
  const RECT mark{boxLeft, top, boxLeft + box, top + box};
  const bool enabled = Enabled();
  CPen pen(PS_SOLID, 1, enabled ? RGB(51, 51, 51) : RGB(188, 188, 188));
  CBrush face(value_ == 2 ? RGB(230, 230, 230) : RGB(255, 255, 255));
  CPen* oldPen = dc.SelectObject(&pen);
  CBrush* oldBrush = dc.SelectObject(&face);
  dc.Rectangle(&mark);
  if (value_ != 0) {
    CPen tickPen(PS_SOLID, 2, value_ == 2 ? RGB(140, 140, 140) : enabled ? RGB(51, 51, 51) : RGB(160, 160, 160));
    dc.SelectObject(&tickPen);
    dc.MoveTo(mark.left + 3, mark.top + 6);
    dc.LineTo(mark.left + 5, mark.top + 9);
    dc.LineTo(mark.left + 10, mark.top + 3);
    // The tick pen is destroyed at the end of this block and must not be selected in the context
    // at that moment, so the outline pen goes back in first.
    dc.SelectObject(&pen);
  }
  // The original brush and pen return before the local ones are destroyed, for the same reason.
  dc.SelectObject(oldBrush);
  dc.SelectObject(oldPen);
  // The caption takes the side the box leaves free, with a gap of 4 pixels between them.
  RECT label = alignment_ == 1 ? RECT{client.left + 1, client.top, mark.left - 4, client.bottom}
                               : RECT{mark.right + 4, client.top, client.right, client.bottom};
  dc.SetTextColor(PaintTextColor());
  dc.DrawText(caption_, &label, (alignment_ == 1 ? DT_RIGHT : DT_LEFT) | DT_VCENTER | DT_SINGLELINE);
}

// ---- LabelElement -----------------------------------------------------------------------------

LabelElement::LabelElement() : Constituent(ConstituentKind::Label, kColorButtonFace, kColorButtonText) {}

void LabelElement::SetCaption(const std::wstring& caption) {
  caption_ = caption;
  Repaint();
}

void LabelElement::SetAlignment(short alignment) {
  alignment_ = alignment;
  Repaint();
}

void LabelElement::SetBackStyle(short style) {
  backStyle_ = style;
  Repaint();
}

void LabelElement::Paint(CDC& dc, const RECT& client) {
  // A transparent label skips the fill and draws over whatever is already there.
  if (backStyle_ != 0) FillBackground(dc, client);
  const RECT inner = DrawBorder(dc, client);
  RECT text{inner.left + 1, inner.top, inner.right - 1, inner.bottom};
  // Alignments other than 1 and 2 fall back to left.
  const UINT align = alignment_ == 1 ? DT_RIGHT : alignment_ == 2 ? DT_CENTER : DT_LEFT;
  dc.SetTextColor(PaintTextColor());
  // A label wraps its caption at word ends and shows what does not fit cut off.
  dc.DrawText(caption_, &text, align | DT_WORDBREAK | DT_NOPREFIX);
}

// ---- FrameElement -----------------------------------------------------------------------------

FrameElement::FrameElement() : Constituent(ConstituentKind::Frame, kColorButtonFace, kColorButtonText) {
  SetBorderStyle(1);
}

void FrameElement::SetCaption(const std::wstring& caption) {
  caption_ = caption;
  Repaint();
}

void FrameElement::Paint(CDC& dc, const RECT& client) {
  FillBackground(dc, client);
  const SIZE text = platform::ui::MeasureText(Font(), caption_.empty() ? std::wstring(L"Ag") : caption_);
  if (BorderStyle() != 0) {
    // The top edge runs through the middle of the caption: with text 16 pixels high it starts 8
    // pixels down. Without a caption the border uses the full client height.
    const RECT frame{client.left, client.top + (caption_.empty() ? 0 : text.cy / 2), client.right, client.bottom};
    CBrush border(RGB(190, 190, 190));
    dc.FrameRect(&frame, &border);
  }
  if (caption_.empty()) return;
  RECT caption{client.left + 6, client.top, client.left + 10 + text.cx, client.top + text.cy};
  // Painted after the border, this fill breaks the top line behind the caption. The rectangle is 4
  // pixels wider than the text, which leaves 2 pixels free on either side once the left edge moves
  // in.
  dc.FillSolidRect(&caption, PaintBackColor());
  caption.left += 2;
  dc.SetTextColor(PaintTextColor());
  dc.DrawText(caption_, &caption, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
}

// ---- ImageElement -----------------------------------------------------------------------------

ImageElement::ImageElement() : Constituent(ConstituentKind::Image, kColorButtonFace, kColorButtonText) {}

void ImageElement::SetPicture(std::shared_ptr<const PictureData> picture) {
  picture_ = std::move(picture);
  FitToPicture();
  Repaint();
}

void ImageElement::SetStretch(bool stretch) {
  stretch_ = stretch;
  FitToPicture();
  Repaint();
}

void ImageElement::FitToPicture() {
  // A stretched image keeps its own size. Without a window there is nothing to resize yet;
  // OnRecreated calls this again once a window has been made.
  if (stretch_ || picture_ == nullptr || m_hWnd == nullptr) return;
  const RECT rect = platform::ui::WindowRectInParent(m_hWnd);
  // One pixel on either side, matching the inset in Paint: a 32 by 32 picture with a border needs
  // a window of 34 by 34.
  const int border = BorderStyle() != 0 ? 2 : 0;
  MovePixels(RECT{rect.left, rect.top, rect.left + picture_->width + border, rect.top + picture_->height + border});
}

void ImageElement::Paint(CDC& dc, const RECT& client) {
  // The image has no background of its own: what lies behind it shows.
  RECT inner = client;
  if (BorderStyle() != 0) {
    CBrush frame(RGB(0, 0, 0));
    dc.FrameRect(&inner, &frame);
    inner = Inset(inner, 1, 1);
  }
  if (picture_ == nullptr) return;
  // Unstretched, the picture is drawn at its own size from the top left corner, even if the window
  // has another size.
  const RECT target = stretch_ ? inner : RECT{inner.left, inner.top, inner.left + picture_->width, inner.top + picture_->height};
  // Clipping keeps a picture larger than the element off the border. The saved state is restored
  // so the clip does not affect later drawing in this context.
  dc.SaveDC();
  dc.IntersectClipRect(&inner);
  PaintPictureData(dc, *picture_, target);
  dc.RestoreDC(-1);
}

// ---- PushButtonElement ------------------------------------------------------------------------

PushButtonElement::PushButtonElement() : Constituent(ConstituentKind::PushButton, kColorButtonFace, kColorButtonText) {}

void PushButtonElement::SetCaption(const std::wstring& caption) {
  caption_ = caption;
  Repaint();
}

void PushButtonElement::SetStyle(short style) {
  style_ = style;
  Repaint();
}

void PushButtonElement::SetPicture(std::shared_ptr<const PictureData> picture) {
  picture_ = std::move(picture);
  Repaint();
}

// Leaves the pressed look alone, so a press from code does not move the face.
void PushButtonElement::PressByCode() {
  if (Enabled()) RaiseClick();
}

void PushButtonElement::OnChar(short keyAscii) {
  const short key = RaiseKeyPress(keyAscii);
  // Enter presses the button as well as space. The window is tested because the KeyPress handler
  // may have destroyed it.
  if ((key == L' ' || key == L'\r') && ::IsWindow(m_hWnd)) RaiseClick();
}

void PushButtonElement::OnMouseDown(POINT, short) {
  pressed_ = true;
  if (::GetFocus() != m_hWnd) ::SetFocus(m_hWnd);
  Repaint();
}

void PushButtonElement::OnMouseUp(POINT at, short) {
  // The pressed state is cleared before Click is raised, so the button already counts as released
  // while the handler runs, and a release outside resets it too.
  pressed_ = false;
  Repaint();
  RECT client;
  GetClientRect(&client);
  // A release outside the button is no click.
  if (at.x >= client.left && at.x < client.right && at.y >= client.top && at.y < client.bottom) RaiseClick();
}

void PushButtonElement::Paint(CDC& dc, const RECT& client) {
  // The element's own back colour applies to the graphical style; other styles use the system
  // button face.
  const COLORREF face = style_ == 1 ? PaintBackColor() : GetSysColor(COLOR_BTNFACE);
  dc.FillSolidRect(&client, face);
  CBrush border(::GetFocus() == m_hWnd ? RGB(0, 120, 215) : RGB(173, 173, 173));
  dc.FrameRect(&client, &border);
  RECT area = Inset(client, 2, 2);
  // Shifting the content one pixel right and down gives the pressed look.
  if (pressed_) area = RECT{area.left + 1, area.top + 1, area.right + 1, area.bottom + 1};
  if (style_ == 1 && picture_ != nullptr) {
    const int x = area.left + (area.Width() - picture_->width) / 2;
    const int textHeight = caption_.empty() ? 0 : static_cast<int>(platform::ui::MeasureText(Font(), caption_).cy);
    // Picture and caption are centred together as one block: in an area 40 high, a 16-pixel
    // picture and 14-pixel text start (40 - 16 - 14) / 2 = 5 pixels down.
    const int y = area.top + (area.Height() - picture_->height - textHeight) / 2;
    PaintPictureData(dc, *picture_, RECT{x, y, x + picture_->width, y + picture_->height});
    // The caption is then centred in what remains below the picture instead of over it.
    area.top = y + picture_->height;
  }
  dc.SetTextColor(PaintTextColor());
  dc.DrawText(caption_, &area, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

}  // namespace controls
