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

#include "controls/display/PictureControl.h"

namespace controls {

class DTMDataPictureButton : public PictureDataControl<DTMDataPictureButton> {
 public:
  // The event interface __DTMDataPictureButton (declares no events).
  static constexpr IID kEventsIID{0x5e0c8b17, 0x93d4, 0x4a62, {0xb1, 0x7f, 0x2c, 0x48, 0x6a, 0xe9, 0x03, 0xd5}};

  DTMDataPictureButton();


  void InitControl(IGenericDtm* dtm) override;
  // The put keeps and reads the node; the tooltip is built when the node is
  // read back (each get of DataItemDef), over the control's own window.
  void PutDataItemDef(IDispatch* node) override;
  IDispatch* ReadDataItemDef() override;
  // Focus builds no tooltip: only a get of DataItemDef does.
  void FocusEntered() override {}

  LONG FunctionId() const { return functionId_; }
  void PutFunctionId(LONG id);
  LONG LaunchType() const { return launchType_; }
  void PutLaunchType(LONG type);
  bool OpenPopup() const { return openPopup_; }
  void PutOpenPopup(bool open);
  // The path of the picture last shown (empty before the first, and while the
  // image name last asked for names no file of the images folder).
  const std::filesystem::path& LastImagePath() const { return lastImagePath_; }
  // The click on the picture: launches the matched entry's function.
  void ClickPicture() override;

  // IDTMEnumeration
  bool HasEnumData() const { return entries_.has_value() && !entries_->empty(); }

  static const DtmControls::MemberTable<DTMDataPictureButton>& Table();

 protected:
  ~DTMDataPictureButton() override;
  void StartUp() override {}
  const std::vector<PersistedProperty>& Persisted() const override;
  std::vector<std::size_t> WriteOrder() const override;
  void UpdateTooltip() override;
  void BuildTooltip() override;

 private:
  void ShowEntryImage() override;
  void ReadEnumeration(IDispatch* node) override;
  // Shows the picture of `image` in the images folder; each distinct file
  // is read once (until the next Init). The previous picture goes first, so
  // an image that cannot be shown leaves no picture; asked for again in a
  // row it is not tried again, and its failure is logged once.
  void ShowImage(const std::wstring& image);

  std::optional<std::vector<DtmControls::EnumData>> entries_;
  std::wstring defaultImage_;
  std::filesystem::path lastImagePath_;
  std::optional<std::wstring> lastImage_;  // the image name last asked for
  LONG functionId_ = 0;
  LONG launchType_ = 0;
  bool openPopup_ = false;
};

}  // namespace controls
