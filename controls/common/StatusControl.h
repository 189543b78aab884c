// DTMStatusControl: the status icon every editable data control carries at
// its left edge. It shows the status of the value as a 16 x 16 icon (the
// pictures of StatusIconModel) and explains it in a balloon tooltip with the
// localised text. The embedding control drives it by member name through
// Table() (IDTMStatusControl_Mode, _Text, _Stretch, IDTMControl_Init). The
// IDtmControl_* members of its automation interface are called by nobody:
// their puts do nothing and their gets yield empty results.
//
// Home thread: the user-interface thread of the page.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "controls/common/ConstituentKinds.h"
#include "controls/common/ControlSurface.h"
#include "controls/common/Logger.h"
#include "controls/common/MemberTable.h"
#include "controls/common/ResourceManager.h"
#include "controls/common/StatusIconModel.h"
#include "controls/common/Tooltip.h"
#include "interfaces/DtmControls.h"

namespace controls {

// The 16 x 16 picture of a status (null for StatusPicture::None).
std::shared_ptr<const PictureData> StatusIconPicture(StatusPicture picture);

class DTMStatusControl : public com::ComObject<IDTMStatusControl> {
 public:
  static constexpr GUID kCLSID{0x3f0c2a11, 0x57d4, 0x4b8e, {0x9a, 0x61, 0x2e, 0x41, 0x7c, 0x0d, 0x93, 0x15}};

  DTMStatusControl();

  // Makes the control's window (and its icon image) in `parent` at `rect` (pixels).
  bool CreateIn(HWND parent, const RECT& rect, UINT id);
  ControlSurface& Surface() { return surface_; }
  ImageElement* Image() const { return image_.get(); }

  // The members; each raises DtmControls::RuntimeError for its failures.
  void PutMode(LONG mode);
  LONG Mode() const { return model_.Mode(); }
  void PutText(const std::wstring& text);
  const std::wstring& Text() const { return model_.Text(); }
  void PutIconVisible(bool visible);
  bool IconVisible() const { return model_.Visible(); }
  void PutStretch(bool stretch);
  bool Stretch();
  void PutDataMode(LONG mode);
  LONG DataMode() const { return dataMode_; }
  void InitDtm(IGenericDtm* dtm);

  // The tooltip window standing over the control (null when none).
  HWND TooltipWindow() const { return tooltip_.Window(); }
  // Called with the member name after each notifying put.
  std::function<void(const std::wstring&)> PropertyChanged;

  // Reading and saving the five persisted properties.
  void ReadProperties(const class PropertyBag& bag);
  HRESULT WriteProperties(class PropertyBag& bag);

  static const DtmControls::MemberTable<DTMStatusControl>& Table();

  // IDispatch (late-bound calls through Table())
  HRESULT GetTypeInfoCount(UINT* count) override;
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, const wchar_t** names, UINT count, LCID, DISPID* ids) override;
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                 UINT* argError) override;

  // IDTMStatusControl
  HRESULT get_Text(BSTR* text) override;
  HRESULT put_Text(BSTR text) override;
  HRESULT get_Mode(DtmStatusMode* mode) override;
  HRESULT put_Mode(DtmStatusMode mode) override;
  HRESULT get_Visible(VARIANT_BOOL* visible) override;
  HRESULT put_Visible(VARIANT_BOOL visible) override;

 protected:
  ~DTMStatusControl() override;

 private:
  void ShowPicture();
  void CreateTooltip();
  void Notify(const wchar_t* name);

  DtmControls::ResourceManager resources_;
  DtmControls::Logger logger_;
  StatusIconModel model_;
  LONG dataMode_ = 2;
  ControlSurface surface_;
  std::unique_ptr<ImageElement> image_;
  cTooltip tooltip_;
  bool tooltipSetUp_ = false;
};

}  // namespace controls
