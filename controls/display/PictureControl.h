// The shared part of the controls that show a data item's value as a picture
// of the "images" folder and act on a click: the constituent image ImgIcon
// on a transparent background (no status icon), the value that picks the
// picture (a failure to show it is logged, the value stays), the enable
// flag that changes neither the picture nor the click, and the item's
// enumeration node. A control gives how a value shows (ShowEntryImage), how
// the enumeration is read (ReadEnumeration) and what a click does.
//
// Home thread: the user-interface thread of the page.
#pragma once

#include <memory>
#include <string>

#include "controls/common/DataControlBase.h"
#include "controls/display/ImageFolder.h"

namespace controls {

template <class Control>
class PictureDataControl : public DataControlObject<Control, IDTMEnumeration> {
  using Base = DataControlObject<Control, IDTMEnumeration>;

 public:
  using Variant = DtmControls::Variant;

  PictureDataControl(const CLSID& clsid, const IID& events)
      : Base(clsid, events, L"DTMDataPicture", L"DtmPictureButton") {
    this->value_ = Variant::Text(L"0");
    this->previousValue_ = Variant();
    this->active_ = false;
    this->access_ = 0;
  }

  ImageElement* ImgIcon() const { return imgIcon_.get(); }
  Constituent* EditElement() const override { return imgIcon_.get(); }
  // The folder the images are read from: the DTM's data folder as it was at
  // Init (empty before).
  const std::wstring& ImageFolder() const { return images_.DataFolder(); }

  bool Enable() override { return this->enabled_; }
  void PutEnable(bool enable) override {
    // Stored only: the picture is never greyed and still acts on a click.
    this->enabled_ = enable;
    this->NotifyProperty(L"IDtmControl_Enable");
  }
  void PutVisible(bool visible) override {
    this->visible_ = visible;
    if (imgIcon_) imgIcon_->SetVisible(visible);
    this->NotifyProperty(L"IDtmControl_Visible");
  }
  void PutHot(bool) override {}
  Variant Value() override {
    // A save reads the value first and so stores an empty previous value.
    this->previousValue_ = Variant();
    return this->value_;
  }
  void PutValue(const Variant& value) override {
    this->previousValue_ = value;
    this->value_ = value;
    DtmControls::TrapErrorsOn(this->logger_, L"IDTMDataControl_Value ", [&] {
      ShowEntryImage();
      this->NotifyProperty(L"IDTMDataControl_Value");
    });
  }
  void PutDeviceValue(const Variant& value) override {
    DtmControls::TrapErrorsOn(this->logger_, L"DataPicture Button IDTMDataControl_SetDeviceValue",
                              [&] { PutValue(value); });
  }
  void SetStatusMode(LONG mode, const std::wstring&) override { this->statusMode_ = mode; }
  bool ValidateResult() const override { return false; }
  bool ReportPendingError() override { return false; }
  // The click on the picture.
  virtual void ClickPicture() = 0;

  // IDTMEnumeration
  IDispatch* EnumDataDef() const { return enumNode_.get(); }
  void PutEnumDataDef(IDispatch* node) {
    this->CheckNodeObject(node);
    enumNode_ = node;
    ReadEnumeration(node);
  }
  HRESULT get_EnumDataDef(IDispatch** node) override {
    if (node == nullptr) return E_POINTER;
    *node = enumNode_.get();
    if (*node != nullptr) (*node)->AddRef();
    return S_OK;
  }
  HRESULT putref_EnumDataDef(IDispatch* node) override {
    return DtmControls::ReturnErrors([&] { PutEnumDataDef(node); });
  }

 protected:
  ~PictureDataControl() override {
    this->DestroyTooltip();
    imgIcon_.reset();
  }
  bool CreateParts() override {
    imgIcon_.reset(static_cast<ImageElement*>(
        CreateConstituent(ConstituentKind::Image, this->OwnWindow(), RECT{0, 0, 18, 18}, 1, L"ImgIcon").release()));
    if (!imgIcon_) return false;
    imgIcon_->SetStretch(false);
    // No status icon on these controls.
    this->status_->Window().ShowWindow(SW_HIDE);
    imgIcon_->Events().Click = [this] { ClickPicture(); };
    return true;
  }
  void Layout() override {}
  // Keeps the DTM object, its strings and logger; reads the image folder
  // (none without a DTM object).
  void TakeDtm(IGenericDtm* dtm) {
    this->dtm_ = dtm;
    this->resources_.SetGenericDtm(dtm);
    this->logger_ = DtmControls::Log::CreateLogger(dtm, this->loggerName_);
    images_.SetDataFolder(L"");
    if (dtm == nullptr) return;
    com::Bstr path;
    DtmControls::RaiseIfFailed(dtm->GetAppDataPath(path.Out()));
    images_.SetDataFolder(path.str());
  }
  // Shows the picture the value picks; a run-time error is logged by PutValue.
  virtual void ShowEntryImage() = 0;
  virtual void ReadEnumeration(IDispatch* node) = 0;

  std::unique_ptr<ImageElement> imgIcon_;
  com::ComPtr<IDispatch> enumNode_;
  ImageFolderPictures images_;
};

}  // namespace controls
