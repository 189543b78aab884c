// DTMDateTimeControl: the data control for an item whose value is a date and
// time. It shows the value in a date picker with the item's format string as
// display pattern, hands the picker's date back as text in the same pattern,
// and marks the value hot when the user sets a date other than its
// reference. One pattern language serves both: yyyy, yy, MMMM, MMM, MM, M,
// dddd, ddd, dd, d, HH, H, hh, h, mm, m, ss, s, tt, t (FormatDatePattern).
//
// Home thread: the user-interface thread of the page.
#pragma once

#include <string>

#include "controls/common/DataControlBase.h"

namespace controls {

class DTMDateTimeControl : public DataControlObject<DTMDateTimeControl> {
 public:
  // The event interface __DTMDateTimeControl (declares no events).
  static constexpr IID kEventsIID{0xc4a93e10, 0x2f6d, 0x4c8b, {0xb7, 0x58, 0x0a, 0x3e, 0x91, 0xd2, 0x6f, 0x47}};

  DTMDateTimeControl();

  DatePickerField* Picker() const { return picker_.get(); }
  Constituent* EditElement() const override { return picker_.get(); }

  void InitControl(IGenericDtm* dtm) override;
  bool Enable() override { return enabled_; }
  void PutVisible(bool visible) override;
  Variant Value() override;
  void PutValue(const Variant& value) override;
  void PutDeviceValue(const Variant& value) override;
  // Shows the value as a value put does; the hot state stays.
  void PutUserValue(const Variant& value) override { PutValue(value); }
  void PutHot(bool hot) override;
  bool ValidateResult() const override { return false; }
  bool ReportPendingError() override { return false; }
  void PutToolTipText(const std::wstring& text) override;
  void PutDataItemDef(IDispatch* node) override;
  void InitNewProperties() override;

  const std::wstring& FormatString() const { return formatString_; }
  DATE ValueDate() const { return valueDate_; }
  DATE HotResetDate() const { return hotResetDate_; }

  static const DtmControls::MemberTable<DTMDateTimeControl>& Table();

 protected:
  ~DTMDateTimeControl() override;
  bool CreateParts() override;
  void StartUp() override;
  void Layout() override;
  const std::vector<PersistedProperty>& Persisted() const override;
  std::vector<std::size_t> WriteOrder() const override;
  void UpdateTooltip() override;
  void BuildTooltip() override;

 private:
  // The picker's change, click and key reports: hot when the picker's date
  // differs from the reference, then the page is told.
  void PickerReport(DATE reference);
  void ReadItemAttributes();

  std::unique_ptr<DatePickerField> picker_;
  std::unique_ptr<LabelElement> tooltipLabel_;
  std::wstring formatString_;
  std::wstring helpKey_;
  DATE valueDate_ = 0;
  DATE hotResetDate_ = 0;
  // True while the control itself puts the picker's date.
  bool settingDate_ = false;
};

}  // namespace controls
