// DTMDataPictureFnButton: shows one data item's value as a picture and runs
// a device-rule function of the DTM when the picture is clicked. The item's
// enumeration maps each value code to an image file (in the "images" folder
// below the DTM's data folder) and optionally to a function given by module
// and function name; a value no entry carries shows the enumeration's
// default image. A read-only data control: no status icon, no edit.
//
// Home thread: the user-interface thread of the page.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controls/display/PictureControl.h"

namespace controls {

class DTMDataPictureFnButton : public PictureDataControl<DTMDataPictureFnButton> {
 public:
  // The event interface __DTMDataPictureFnButton (declares no events).
  static constexpr IID kEventsIID{0x7b21d4c3, 0x0e5f, 0x4a96, {0x8d, 0x13, 0x6f, 0x42, 0xa9, 0x1c, 0xe0, 0x57}};

  DTMDataPictureFnButton();


  void InitControl(IGenericDtm* dtm) override;
  void PutDataItemDef(IDispatch* node) override;
  // The data-item node; reading it sets the tooltip up again.
  IDispatch* ReadDataItemDef() override;
  HRESULT get_DataItemDef(IDispatch** node) override;

  const std::wstring& ModuleName() const { return moduleName_; }
  void PutModuleName(const std::wstring& name);
  const std::wstring& FunctionName() const { return functionName_; }
  void PutFunctionName(const std::wstring& name);
  const std::wstring& DefaultImage() const { return defaultImage_; }
  // The click on the picture: runs the current function with empty data.
  void ClickPicture() override;

  // IDTMEnumeration
  // True when the last enumeration read gave at least one entry; raises
  // when no enumeration was ever read.
  bool HasEnumData() const;
  const std::optional<std::vector<DtmControls::EnumDataPicFnBtn>>& Entries() const { return entries_; }

  static const DtmControls::MemberTable<DTMDataPictureFnButton>& Table();

 protected:
  ~DTMDataPictureFnButton() override;
  void StartUp() override;
  const std::vector<PersistedProperty>& Persisted() const override;
  void UpdateTooltip() override;
  void BuildTooltip() override;

 private:
  void ShowEntryImage() override;
  void ReadEnumeration(IDispatch* node) override;

  // None before the first enumeration has been read.
  std::optional<std::vector<DtmControls::EnumDataPicFnBtn>> entries_;
  std::wstring defaultImage_;
  std::wstring moduleName_;
  std::wstring functionName_;
};

}  // namespace controls
