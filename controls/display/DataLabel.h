// DTMDataLabel: the read-only data control that shows the localised text of
// an enumerated item's current value (typically a unit code). The value is
// looked up among the entries of the item's enumeration; a code no entry
// carries shows "Unknown Units". It has no edit element, no status icon and
// no hot state, and never reports an edit to its page.
//
// Home thread: the user-interface thread of the page.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "controls/common/DataControlBase.h"

namespace controls {

// The text shown for a value that no enumeration entry carries.
inline constexpr wchar_t kUnknownUnitsText[] = L"Unknown Units";

class DTMDataLabel : public DataControlObject<DTMDataLabel, IDTMEnumeration, IDTMEnumeration1> {
 public:
  // The event interface __DTMDataLabel (declares no events).
  static constexpr IID kEventsIID{0x3f1a9c27, 0x6d0e, 0x4b85, {0x92, 0x3a, 0x1c, 0x7e, 0x55, 0xb0, 0x4d, 0x18}};

  DTMDataLabel();

  LabelElement* Label1() const { return label1_.get(); }
  Constituent* EditElement() const override { return label1_.get(); }

  void InitControl(IGenericDtm* dtm) override;
  void PutGenericDtm(IGenericDtm*) override {}
  bool Enable() override;
  void PutEnable(bool enable) override;
  void PutVisible(bool visible) override;
  void PutHot(bool) override {}
  void PutAccess(LONG access) override;
  Variant Value() override;
  void PutValue(const Variant& value) override;
  void PutDeviceValue(const Variant& value) override;
  void PutUserValue(const Variant&) override {}
  void SetStatusMode(LONG mode, const std::wstring& message) override;
  bool ValidateResult() const override { return false; }
  bool ReportPendingError() override { return false; }
  void PutToolTipText(const std::wstring& text) override;
  void PutDataItemDef(IDispatch* node) override;
  void InitNewProperties() override;

  // IDTMEnumeration / IDTMEnumeration1
  IDispatch* EnumDataDef() const { return enumNode_.get(); }
  void PutEnumDataDef(IDispatch* node);
  bool HasEnumData() const { return entries_.has_value() && hadChildren_; }
  void RenameEntry(const std::wstring& code, const std::wstring& text);
  HRESULT get_EnumDataDef(IDispatch** node) override;
  HRESULT putref_EnumDataDef(IDispatch* node) override;
  HRESULT UpdateEnumString(BSTR code, BSTR text) override;

  static const DtmControls::MemberTable<DTMDataLabel>& Table();

 protected:
  ~DTMDataLabel() override;
  bool CreateParts() override;
  void StartUp() override;
  void Layout() override;
  const std::vector<PersistedProperty>& Persisted() const override;
  std::vector<std::size_t> WriteOrder() const override;
  void UpdateTooltip() override;
  void BuildTooltip() override;

 private:
  // Shows the text of the value's entry (the last of equal codes), or
  // "Unknown Units" for a non-empty value no entry carries.
  void ShowValue();
  // Takes the code of the entry whose text the caption shows.
  void TakeValueFromCaption();

  std::unique_ptr<LabelElement> label1_;
  com::ComPtr<IDispatch> enumNode_;
  // None before the first enumeration has been read.
  std::optional<std::vector<DtmControls::EnumData>> entries_;
  bool hadChildren_ = false;
};

}  // namespace controls
