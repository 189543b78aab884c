// DTMDataLaunchLabel: a read-only, data-bound caption that shows a fixed
// prefix (its default text, localised) followed by the labels of those
// enumeration entries whose bit codes are all set in the item's value, and
// that opens a DTM user interface when clicked: launch type 0 through
// OpenActiveXControl, 1 through OpenDialogActiveXControl (both on the DTM
// object), 2 through the container's LaunchUI; another type does nothing.
//
// Home thread: the user-interface thread of the page.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controls/common/DataControlBase.h"

namespace controls {

class DTMDataLaunchLabel : public DataControlObject<DTMDataLaunchLabel, IDTMEnumeration, IDTMEnumeration1> {
 public:
  // The event interface __DTMDataLaunchLabel (declares no events).
  static constexpr IID kEventsIID{0x2d94b6e1, 0x73c8, 0x4f05, {0x9e, 0x21, 0x5a, 0x0b, 0xd3, 0x68, 0xc4, 0x7f}};

  DTMDataLaunchLabel();

  LabelElement* Label1() const { return label1_.get(); }
  Constituent* EditElement() const override { return label1_.get(); }

  void InitControl(IGenericDtm* dtm) override;
  bool Enable() override;
  void PutEnable(bool enable) override;
  void PutVisible(bool visible) override;
  void PutHot(bool) override {}
  Variant Value() override;
  void PutValue(const Variant& value) override;
  void PutDeviceValue(const Variant& value) override;
  void PutUserValue(const Variant&) override {}
  void SetStatusMode(LONG mode, const std::wstring&) override { statusMode_ = mode; }
  bool ValidateResult() const override { return false; }
  bool ReportPendingError() override { return false; }
  void PutToolTipText(const std::wstring& text) override;
  void PutDataItemDef(IDispatch* node) override;

  LONG FunctionId() const { return functionId_; }
  void PutFunctionId(LONG id);
  LONG LaunchType() const { return launchType_; }
  void PutLaunchType(LONG type);
  // The localised prefix of the caption.
  const std::wstring& DefaultText() const { return defaultText_; }
  void PutDefaultText(const std::wstring& text);
  // The click on the caption: launches the function by the launch type.
  void ClickCaption();

  // IDTMEnumeration / IDTMEnumeration1
  IDispatch* EnumDataDef() const { return enumNode_.get(); }
  void PutEnumDataDef(IDispatch* node);
  bool HasEnumData() const { return entries_.has_value() && !entries_->empty(); }
  // Gives the entries of code `code` the label `text` (raises without entries).
  void RenameEntry(const std::wstring& code, const std::wstring& text);
  HRESULT get_EnumDataDef(IDispatch** node) override;
  HRESULT putref_EnumDataDef(IDispatch* node) override;
  HRESULT UpdateEnumString(BSTR code, BSTR text) override;

  static const DtmControls::MemberTable<DTMDataLaunchLabel>& Table();

 protected:
  ~DTMDataLaunchLabel() override;
  bool CreateParts() override;
  void StartUp() override;
  void Layout() override;
  void InitNewProperties() override;
  const std::vector<PersistedProperty>& Persisted() const override;
  void UpdateTooltip() override;
  void BuildTooltip() override;

 private:
  // The caption: the default text and the labels of the entries whose bits
  // are all set in the value.
  void ComposeCaption();
  // Takes the code of the entry whose label the caption shows.
  void ValueFromCaption();
  // The control is the label's size and 100 twips more each way.
  void SizeToCaption();
  void ReadEnumeration(IDispatch* node);

  std::unique_ptr<LabelElement> label1_;
  com::ComPtr<IDispatch> enumNode_;
  // None before the first enumeration has been read.
  std::optional<std::vector<DtmControls::EnumData>> entries_;
  std::wstring defaultText_;
  std::wstring composedText_;
  LONG functionId_ = 0;
  LONG launchType_ = 1;
  bool sizing_ = false;
};

}  // namespace controls
