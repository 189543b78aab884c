/*
 * Lays a caption label, held in a frame, over the list part that EnumListControl creates, and
 * keeps the two in step. The base calls the overridden hooks for text, colour, visibility, focus
 * and layout, and each passes the change on to the caption or frame. The hooks test their pointers
 * because Terminate releases the caption before the object itself is destroyed.
 */
#include "controls/entry/DTMDataComboBox2.h"

#include <limits>

#include "controls/library/ControlClasses.h"

namespace controls {

using DtmControls::Variant;

DTMDataComboBox2::DTMDataComboBox2()
    : EnumListControl(DtmControls::CLSID_DTMDataComboBox2, kEventsIID, L"DTMDataComboBox2", L"DtmDataCombo",
                      EnumListKind::Captioned, L"Combo1") {}

// The caption is a child of the frame, so it is released first.
DTMDataComboBox2::~DTMDataComboBox2() {
  caption_.reset();
  frame_.reset();
}

bool DTMDataComboBox2::CreateParts() {
  // The base creates the list part first; the frame is then placed over it.
  if (!EnumListControl::CreateParts()) return false;
  // The frame lies in front of the list part's text field and holds the caption.
  frame_.reset(static_cast<FrameElement*>(
      CreateConstituent(ConstituentKind::Frame, OwnWindow(), RECT{40, 0, 215, 21}, 4, L"Frame1").release()));
  if (!frame_) return false;
  frame_->SetCaption(L"");
  caption_.reset(static_cast<LabelElement*>(
      CreateConstituent(ConstituentKind::Label, *frame_, RECT{0, 0, 175, 21}, 5, L"Label1").release()));
  if (!caption_) return false;
  caption_->MoveTwips(0, 0, frame_->Width(), frame_->Height());
  caption_->SetCaption(L"");
  caption_->SetVisible(true);
  caption_->SetBackColor(kColorWindow);
  caption_->SetForeColor(kColorButtonText);
  caption_->SetBorderStyle(1);
  // A click on the caption drops the list down; value and hot state stay.
  caption_->Events().Click = [this] {
    // Any nonzero wParam opens the list for CB_SHOWDROPDOWN; -1 serves as true.
    if (ListPart() != nullptr) ::SendMessageW(*ListPart(), CB_SHOWDROPDOWN, static_cast<WPARAM>(-1), 0);
  };
  return true;
}

void DTMDataComboBox2::Terminate() {
  DtmControls::TrapErrorsOn(logger_, L"UserControl_Terminate", [&] { EnumListControl::Terminate(); });
  caption_.reset();
}

void DTMDataComboBox2::SetCaptionText(const std::wstring& text) {
  if (caption_) caption_->SetCaption(text);
}

void DTMDataComboBox2::SetCaptionBackColor(OleColor color) {
  if (caption_) caption_->SetBackColor(color);
}

void DTMDataComboBox2::VisibleChanged(bool visible) {
  if (frame_) frame_->SetVisible(visible);
  if (caption_) caption_->SetVisible(visible);
}

void DTMDataComboBox2::EnableChanged(bool enable) {
  if (caption_) caption_->SetEnabled(enable);
}

void DTMDataComboBox2::AddCaptionTool() {
  if (tooltip_ && frame_) tooltip_->AddControl(*frame_, tooltipText_, false);
}

// Losing focus while the value is hot leaves the caption's colour as it is; only a value that is
// not hot returns to the window colour.
void DTMDataComboBox2::PartFocusChanged(bool gained) {
  if (gained) {
    SetCaptionBackColor(kColorHighlight);
  } else if (!Hot()) {
    SetCaptionBackColor(kColorWindow);
  }
}

void DTMDataComboBox2::LayoutCaption(int, int) {
  if (!frame_ || !caption_ || ListPart() == nullptr) return;
  // The frame keeps its height; it leaves the drop button of the list part uncovered.
  const int frameWidth = std::max(0, ListPart()->Width() - kDropButtonTwips);
  frame_->MoveTwips(ListPart()->Left(), 0, frameWidth, frame_->Height());
  caption_->MoveTwips(0, 0, frameWidth, frame_->Height());
}

void DTMDataComboBox2::Mirror(const std::wstring& name, const Variant& value) {
  if (!caption_) return;
  if (name == L"BackColor") {
    caption_->SetBackColor(static_cast<OleColor>(value.ToLong()));
  } else if (name == L"ForeColor") {
    caption_->SetForeColor(static_cast<OleColor>(value.ToLong()));
  } else if (name == L"Tag") {
    caption_->SetTag(value.ToText());
  } else if (name == L"MousePointer") {
    caption_->SetMousePointer(value.ToInteger());
  } else if (name == L"MouseIcon") {
    caption_->SetMouseIcon(DataControlUnknownOf(value).get());
  } else if (name == L"RightToLeft") {
    caption_->SetRightToLeft(value.ToBool());
  } else if (name == L"WhatsThisHelpID") {
    caption_->SetWhatsThisHelpID(value.ToLong());
  } else if (name.rfind(L"Font", 0) == 0 && ListPart() != nullptr) {
    // Font and its parts: the caption draws with the list part's font.
    caption_->SetFont(ListPart()->Font());
  }
}

void DTMDataComboBox2::PutTabIndex(SHORT index) {
  // List part n, caption n + 1, status icon n + 2, frame n + 3, tooltip label
  // n + 4; a sum beyond the 16-bit range stops the renumbering there.
  const auto next = [index](int step) {
    // The sum is formed as int, so it cannot wrap before the test. With index 32766 the list part
    // gets 32766 and the caption 32767; the status icon's step then throws, leaving the remaining
    // indexes unchanged and TabIndex unnotified.
    const int sum = index + step;
    if (sum > std::numeric_limits<SHORT>::max()) throw DtmControls::RuntimeError(DtmControls::kErrOverflow, L"Overflow");
    return sum;
  };
  if (ListPart() != nullptr) ListPart()->SetTabIndex(next(0));
  if (caption_) caption_->SetTabIndex(next(1));
  statusTabIndex_ = next(2);
  if (frame_) frame_->SetTabIndex(next(3));
  if (TooltipLabel() != nullptr) TooltipLabel()->SetTabIndex(next(4));
  NotifyProperty(L"TabIndex");
}

const DtmControls::MemberTable<DTMDataComboBox2>& DTMDataComboBox2::Table() {
  static const DtmControls::MemberTable<DTMDataComboBox2> table = EnumListMembers<DTMDataComboBox2>();
  return table;
}

}  // namespace controls
