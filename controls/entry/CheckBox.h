// DTMDataCheckBox: one data item's value as the state of a check box (0
// unchecked, 1 checked, 2 greyed) with a localised caption, the status icon
// at its left and the item's help as balloon tooltip. A change of the state
// by the user (mouse or keyboard) that makes it differ from the reference
// value marks the control hot and tells the page's container.
//
// Home thread: the user-interface thread of the page.
#pragma once

#include <string>

#include "controls/common/DataControlBase.h"

namespace controls {

class DTMDataCheckBox : public DataControlObject<DTMDataCheckBox, IDtmDataControlCaption> {
 public:
  // The event interface __DTMDataCheckBox (declares no events).
  static constexpr IID kEventsIID{0x61c0d7e3, 0x4b2f, 0x4a58, {0x9d, 0x13, 0x7e, 0x05, 0xa8, 0x4c, 0xb2, 0x91}};

  DTMDataCheckBox();

  CheckElement* Check1() const { return check1_.get(); }
  Constituent* EditElement() const override { return check1_.get(); }
  Constituent* TooltipLabelElement() const override { return tooltipLabel_.get(); }

  void InitControl(IGenericDtm* dtm) override;
  void PutGenericDtm(IGenericDtm*) override {}
  Variant Value() override;
  void PutValue(const Variant& value) override;
  void PutDeviceValue(const Variant& value) override;
  void PutUserValue(const Variant& value) override;
  void PutHot(bool hot) override;
  bool ValidateResult() const override { return false; }
  bool ReportPendingError() override { return false; }
  void PutToolTipText(const std::wstring& text) override;
  void PutDataItemDef(IDispatch* node) override;
  void InitNewProperties() override;

  const std::wstring& CaptionKey() const { return captionKey_; }
  void PutCaption(const std::wstring& key);
  const Variant& ReferenceValue() const { return reference_; }

  static const DtmControls::MemberTable<DTMDataCheckBox>& Table();

  // IDtmDataControlCaption
  HRESULT get_Text(BSTR* text) override;
  HRESULT put_Text(BSTR text) override;

 protected:
  ~DTMDataCheckBox() override;
  bool CreateParts() override;
  void StartUp() override;
  void Layout() override;
  const std::vector<PersistedProperty>& Persisted() const override;
  std::vector<std::size_t> WriteOrder() const override;
  void UpdateTooltip() override;
  void BuildTooltip() override;

 private:
  // Compares the state with the reference value and marks or clears hot.
  void HotCheck();
  void SetBackColorOf(OleColor color);

  std::unique_ptr<CheckElement> check1_;
  std::unique_ptr<LabelElement> tooltipLabel_;
  Variant reference_ = Variant::Text(L"0");
  std::wstring captionKey_;
  OleColor hotColor_ = kColorHot;
  OleColor normalColor_ = kColorButtonFace;
  // True while the control itself sets the check state.
  bool settingState_ = false;
};

}  // namespace controls
