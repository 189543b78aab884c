// DTMDataPictureButton: shows one data item's value as a picture. The item's
// enumeration gives each code an image file (in the "images" folder below
// the DTM's data folder) and a DTM function; the control shows the image of
// the entry whose code equals the value, or the enumeration's default image,
// and a click launches the function of the entry last matched by the
// control's launch type. A read-only data control: no status icon, no edit.
//
// Home thread: the user-interface thread of the page.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controls/common/DataControlBase.h"
#include "controls/display/ImageFolder.h"

namespace controls {

class DTMDataPictureButton : public DataControlObject<DTMDataPictureButton, IDTMEnumeration> {
 public:
  // The event interface __DTMDataPictureButton (declares no events).
  static constexpr IID kEventsIID{0x5e0c8b17, 0x93d4, 0x4a62, {0xb1, 0x7f, 0x2c, 0x48, 0x6a, 0xe9, 0x03, 0xd5}};

  DTMDataPictureButton();

  ImageElement* ImgIcon() const { return imgIcon_.get(); }
  Constituent* EditElement() const override { return imgIcon_.get(); }

  void InitControl(IGenericDtm* dtm) override;
  bool Enable() override { return enabled_; }
  void PutEnable(bool enable) override;
  void PutVisible(bool visible) override;
  void PutHot(bool) override {}
  Variant Value() override;
  void PutValue(const Variant& value) override;
  void PutDeviceValue(const Variant& value) override;
  void SetStatusMode(LONG mode, const std::wstring&) override { statusMode_ = mode; }
  bool ValidateResult() const override { return false; }
  bool ReportPendingError() override { return false; }
  void PutDataItemDef(IDispatch* node) override;

  LONG FunctionId() const { return functionId_; }
  void PutFunctionId(LONG id);
  LONG LaunchType() const { return launchType_; }
  void PutLaunchType(LONG type);
  bool OpenPopup() const { return openPopup_; }
  void PutOpenPopup(bool open);
  // The path of the picture last shown (empty before the first).
  const std::filesystem::path& LastImagePath() const { return lastImagePath_; }
  // The click on the picture: launches the matched entry's function.
  void ClickPicture();

  // IDTMEnumeration
  IDispatch* EnumDataDef() const { return enumNode_.get(); }
  void PutEnumDataDef(IDispatch* node);
  bool HasEnumData() const { return entries_.has_value() && !entries_->empty(); }
  HRESULT get_EnumDataDef(IDispatch** node) override;
  HRESULT putref_EnumDataDef(IDispatch* node) override;

  static const DtmControls::MemberTable<DTMDataPictureButton>& Table();

 protected:
  ~DTMDataPictureButton() override;
  bool CreateParts() override;
  void StartUp() override {}
  void Layout() override {}
  const std::vector<PersistedProperty>& Persisted() const override;
  std::vector<std::size_t> WriteOrder() const override;
  void UpdateTooltip() override;
  void BuildTooltip() override;

 private:
  void ShowEntryImage();
  // Shows the picture of `image` in the images folder; each distinct file
  // is read once (until the next Init).
  void ShowImage(const std::wstring& image);

  std::unique_ptr<ImageElement> imgIcon_;
  com::ComPtr<IDispatch> enumNode_;
  std::optional<std::vector<DtmControls::EnumData>> entries_;
  std::wstring defaultImage_;
  ImageFolderPictures images_;
  std::filesystem::path lastImagePath_;
  LONG functionId_ = 0;
  LONG launchType_ = 0;
  bool openPopup_ = false;
};

}  // namespace controls
