// DTMDataComboBox2: the combo box with a caption laid over the text field of
// its list part. The caption shows the selected entry's text, or a value
// that matches no entry followed by " [Undefined]"; a click on it drops the
// list down; its background follows focus and the hot state.
//
// Home thread: the user-interface thread of the page.
#pragma once

#include "controls/entry/EnumListControl.h"

namespace controls {

class DTMDataComboBox2 : public EnumListControl<DTMDataComboBox2, DropDownField> {
 public:
  // The event interface __DTMDataComboBox2 (declares no events).
  static constexpr IID kEventsIID{0x58c0a3f2, 0x7d19, 0x4e66, {0x9b, 0x04, 0xe1, 0x2d, 0x6a, 0x8f, 0x50, 0xc7}};
  // Twips of the list part's right end the caption leaves uncovered (the drop button).
  static constexpr int kDropButtonTwips = 277;

  DTMDataComboBox2();

  LabelElement* Caption() const { return caption_.get(); }
  FrameElement* Frame1() const { return frame_.get(); }

  bool LockedValue() const override { return ListPart() != nullptr && ListPart()->Locked(); }
  void PutLocked(bool locked) override {
    if (ListPart() != nullptr) ListPart()->SetLocked(locked);
  }
  void Mirror(const std::wstring& name, const Variant& value) override;
  void PutTabIndex(SHORT index) override;
  // The tab index given to the status icon by the last renumbering.
  int StatusTabIndex() const { return statusTabIndex_; }

  static const DtmControls::MemberTable<DTMDataComboBox2>& Table();

 protected:
  ~DTMDataComboBox2() override;
  bool CreateParts() override;
  void Terminate() override;
  void SetCaptionText(const std::wstring& text) override;
  void SetCaptionBackColor(OleColor color) override;
  void VisibleChanged(bool visible) override;
  void EnableChanged(bool enable) override;
  void AddCaptionTool() override;
  void PartFocusChanged(bool gained) override;
  void LayoutCaption(int statusWidth, int width) override;

 private:
  std::unique_ptr<FrameElement> frame_;
  std::unique_ptr<LabelElement> caption_;
  int statusTabIndex_ = 0;
};

}  // namespace controls
