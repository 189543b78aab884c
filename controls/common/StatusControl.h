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
#include "controls/common/Logger.h"
#include "controls/common/MemberTable.h"
#include "controls/common/ResourceManager.h"
#include "controls/common/StatusIconModel.h"
#include "controls/common/Tooltip.h"
#include "controls/common/UserControl.h"
#include "interfaces/DtmControls.h"

namespace controls {

// The 16 x 16 picture of a status: the library's icon resource of the
// status, as an image element shows it (null for StatusPicture::None).
std::shared_ptr<const PictureData> StatusIconPicture(StatusPicture picture);

// The status control raises no events; its event interface is empty.
inline constexpr IID kStatusControlEventsIID{0x7d2e5b90, 0x3c41, 0x4f0a, {0x9e, 0x66, 0x15, 0xb8, 0x2a, 0x43, 0xd7, 0x0c}};

class DTMStatusControl : public DtmControls::MemberTableControl<DTMStatusControl, IDTMStatusControl> {
 public:
  DTMStatusControl();

  ImageElement* Image() const { return image_; }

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
  static const DtmControls::MemberTable<DTMStatusControl>& Table();

  // IDTMStatusControl
  HRESULT get_Text(BSTR* text) override;
  HRESULT put_Text(BSTR text) override;
  HRESULT get_Mode(DtmStatusMode* mode) override;
  HRESULT put_Mode(DtmStatusMode mode) override;
  HRESULT get_Visible(VARIANT_BOOL* visible) override;
  HRESULT put_Visible(VARIANT_BOOL visible) override;

 protected:
  ~DTMStatusControl() override;
  // Site routines: creation, the five persisted properties, termination.
  void Initialize() override;
  void ReadProperties(DtmControls::PropertyBag& bag) override;
  void WriteProperties(DtmControls::PropertyBag& bag) override;
  void Terminate() override;

 private:
  void ShowPicture();
  void CreateTooltip();
  void Notify(const wchar_t* name);

  DtmControls::ResourceManager resources_;
  DtmControls::Logger logger_;
  StatusIconModel model_;
  LONG dataMode_ = 2;
  ImageElement* image_ = nullptr;  // a constituent: the user control owns it
  cTooltip tooltip_;
  bool tooltipSetUp_ = false;
};

}  // namespace controls
