// DTMLaunchButton and DTMFunctionButton: push buttons with a localised
// caption and tooltip. A click of the launch button opens a DTM function by
// its id in the way its launch type says (0 in the frame, 1 as a dialog,
// 2 as a method through the page's container); a click of the function
// button asks the DTM object to call an exported function of one of its
// modules by name. Neither shows a device value.
//
// The caption and tooltip are kept as the string keys they were given; the
// localised texts are what the button shows, the keys what it saves, so a
// saved button still follows the language it is loaded under.
//
// Home thread: the user-interface thread of the page.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "controls/common/ConstituentKinds.h"
#include "controls/common/ControlFont.h"
#include "controls/common/ErrorTrap.h"
#include "controls/common/Logger.h"
#include "controls/common/MemberTable.h"
#include "controls/common/ResourceManager.h"
#include "controls/common/RuntimeVariant.h"
#include "controls/common/Tooltip.h"
#include "controls/common/UserControl.h"
#include "interfaces/DtmContainerControl.h"
#include "interfaces/DtmControls.h"

namespace controls {

// What the launch button, the picture button and the alerts use to open a
// DTM function: 0 OpenActiveXControl, 1 OpenDialogActiveXControl (both on
// the DTM object), 2 LaunchUI on the container; another type does nothing.
// A missing DTM object or container, or a failed call, raises a RuntimeError.
void LaunchDtmFunction(LONG launchType, LONG functionId, IGenericDtm* dtm, IDtmContainerControl* container);

// The shared push-button control; Control gives the click and its table.
class CommandButtonCore {
 public:
  using Variant = DtmControls::Variant;
  CommandButtonCore(std::wstring loggerName, std::wstring tooltipKind)
      : loggerName_(std::move(loggerName)), tooltipKind_(std::move(tooltipKind)) {}
  virtual ~CommandButtonCore() = default;
  CommandButtonCore(const CommandButtonCore&) = delete;
  CommandButtonCore& operator=(const CommandButtonCore&) = delete;

  PushButtonElement* Command1() const { return command1_.get(); }
  IGenericDtm* GenericDtm() const { return dtm_.get(); }
  IDtmContainerControl* Container() const { return container_.get(); }
  const std::wstring& Name() const { return name_; }
  const std::wstring& CaptionKey() const { return captionKey_; }
  const std::wstring& ToolTipKey() const { return tooltipKey_; }
  LONG DataMode() const { return dataMode_; }
  bool Visible() const { return visible_; }
  const DtmControls::Logger& ControlLogger() const { return logger_; }
  HWND TooltipWindow() const { return tooltip_ ? tooltip_->Window() : nullptr; }

  void InitControl(IGenericDtm* dtm);
  void PutGenericDtm(IGenericDtm* dtm);
  void PutContainer(IDtmContainerControl* container);
  void PutDataMode(LONG mode);
  void PutName(const std::wstring& name);
  bool Enable();
  void PutEnable(bool enable);
  void PutVisible(bool visible);
  // Stores the key and shows its localised text.
  void PutCaption(const std::wstring& key);
  void PutToolTipText(const std::wstring& key);
  // Sizes the control (twips) and lays it out.
  void ResizeTwips(int widthTwips, int heightTwips);
  // The container's property-changed notification under the member's name.
  void NotifyProperty(const wchar_t* name) { NotifyChanged(name); }
  int WidthTwips();
  int HeightTwips();
  // The font object the inner button draws with, and the host's ambient
  // font it starts from.
  ControlFont& FontHolder() { return font_; }
  virtual DtmControls::FontDescription HostFont() const = 0;
  // Properties of the inner button it keeps without acting on them: the
  // value last put (empty before); a put notifies the property's name.
  Variant KeptProperty(const std::wstring& name) const;
  void PutKeptProperty(const std::wstring& name, const Variant& value);

 protected:
  virtual CWnd& OwnWindow() = 0;
  virtual void NotifyChanged(std::wstring_view name) = 0;
  // The click of the inner button, run with its errors trapped and logged.
  virtual void Clicked() = 0;
  void StartButton();
  void StopButton();
  void LayoutButton();
  void UpdateTooltip();
  void ReadButtonProperties(DtmControls::PropertyBag& bag);
  void WriteButtonProperties(DtmControls::PropertyBag& bag);

  com::ComPtr<IGenericDtm> dtm_;
  com::ComPtr<IDtmContainerControl> container_;
  DtmControls::ResourceManager resources_;
  DtmControls::Logger logger_;
  std::wstring loggerName_;
  std::wstring tooltipKind_;
  std::wstring name_;
  std::wstring captionKey_;
  std::wstring tooltipKey_;
  LONG dataMode_ = 2;
  bool enabled_ = true;
  bool visible_ = true;
  // The launch button builds its tooltip at Init and only while visible;
  // the function button at the first focus, visible or not.
  bool tooltipAtInit_ = true;
  bool tooltipWhenHidden_ = false;
  std::unique_ptr<PushButtonElement> command1_;
  std::unique_ptr<cTooltip> tooltip_;
  ControlFont font_;
  std::map<std::wstring, Variant> kept_;
};

template <class Control>
class CommandButtonObject : public DtmControls::MemberTableControl<Control, IDtmControl>, public CommandButtonCore {
  using Base = DtmControls::MemberTableControl<Control, IDtmControl>;

 public:
  CommandButtonObject(const CLSID& clsid, const IID& events, std::wstring loggerName, std::wstring tooltipKind)
      : Base(clsid, events), CommandButtonCore(std::move(loggerName), std::move(tooltipKind)) {}

  DtmControls::FontDescription HostFont() const override { return this->AmbientFont(); }
  HRESULT Init(IGenericDtm* genericDtm) override {
    return DtmControls::ReturnErrors([&] { InitControl(genericDtm); });
  }
  HRESULT get_GenericDtm(IGenericDtm** dtm) override { return Out(GenericDtm(), dtm); }
  HRESULT put_GenericDtm(IGenericDtm* dtm) override {
    return DtmControls::ReturnErrors([&] { PutGenericDtm(dtm); });
  }
  HRESULT get_DtmContainer(IDtmContainerControl** container) override { return Out(Container(), container); }
  HRESULT put_DtmContainer(IDtmContainerControl* container) override {
    return DtmControls::ReturnErrors([&] { PutContainer(container); });
  }
  HRESULT get_DataMode(DtmDataMode* mode) override {
    if (mode == nullptr) return E_POINTER;
    *mode = static_cast<DtmDataMode>(DataMode());
    return S_OK;
  }
  HRESULT put_DataMode(DtmDataMode mode) override {
    return DtmControls::ReturnErrors([&] { PutDataMode(mode); });
  }
  HRESULT get_Name(BSTR* name) override {
    if (name == nullptr) return E_POINTER;
    *name = com::Bstr(Name()).Detach();
    return S_OK;
  }
  HRESULT put_Name(BSTR name) override {
    return DtmControls::ReturnErrors([&] { PutName(com::BstrToWString(name)); });
  }
  HRESULT get_Enable(VARIANT_BOOL* enable) override {
    if (enable == nullptr) return E_POINTER;
    *enable = Enable() ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  HRESULT put_Enable(VARIANT_BOOL enable) override {
    return DtmControls::ReturnErrors([&] { PutEnable(enable != VARIANT_FALSE); });
  }
  HRESULT get_Visible(VARIANT_BOOL* visible) override {
    if (visible == nullptr) return E_POINTER;
    *visible = Visible() ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  HRESULT put_Visible(VARIANT_BOOL visible) override {
    return DtmControls::ReturnErrors([&] { PutVisible(visible != VARIANT_FALSE); });
  }

 protected:
  CWnd& OwnWindow() override { return this->Window(); }
  void NotifyChanged(std::wstring_view name) override { this->PropertyChanged(name); }
  void Initialize() override { StartButton(); }
  void Resize() override { LayoutButton(); }
  void EnterFocus() override { UpdateTooltip(); }
  void Terminate() override { StopButton(); }

 private:
  template <class T>
  static HRESULT Out(T* object, T** out) {
    if (out == nullptr) return E_POINTER;
    *out = object;
    if (object != nullptr) object->AddRef();
    return S_OK;
  }
};

// The members every command button's table starts with.
template <class Control>
DtmControls::MemberTable<Control> CommandButtonMembers();

class DTMLaunchButton : public CommandButtonObject<DTMLaunchButton> {
 public:
  // The event interface __DTMLaunchButton (Click, never raised).
  static constexpr IID kEventsIID{0x9b3e6d41, 0x2a7c, 0x4e19, {0x8f, 0x05, 0x63, 0xd1, 0x2b, 0x9e, 0x47, 0xa2}};

  DTMLaunchButton();
  LONG FunctionId() const { return functionId_; }
  void PutFunctionId(LONG id);
  LONG LaunchType() const { return launchType_; }
  void PutLaunchType(LONG type);

  static const DtmControls::MemberTable<DTMLaunchButton>& Table();

 protected:
  ~DTMLaunchButton() override = default;
  void Clicked() override;
  void ReadProperties(DtmControls::PropertyBag& bag) override;
  void WriteProperties(DtmControls::PropertyBag& bag) override;

 private:
  LONG functionId_ = 0;
  LONG launchType_ = 0;
};

class DTMFunctionButton : public CommandButtonObject<DTMFunctionButton> {
 public:
  // The event interface __DTMFunctionButton (Click, never raised).
  static constexpr IID kEventsIID{0x2d7f0c95, 0x61e8, 0x4b3a, {0xa4, 0x9c, 0x0e, 0x72, 0x58, 0xf3, 0x1d, 0x6b}};

  DTMFunctionButton();
  const std::wstring& ModuleName() const { return moduleName_; }
  const std::wstring& FunctionName() const { return functionName_; }
  const std::wstring& FunctionData() const { return functionData_; }
  void PutModuleName(const std::wstring& text);
  void PutFunctionName(const std::wstring& text);
  void PutFunctionData(const std::wstring& text);

  static const DtmControls::MemberTable<DTMFunctionButton>& Table();

 protected:
  ~DTMFunctionButton() override = default;
  void Clicked() override;
  void ReadProperties(DtmControls::PropertyBag& bag) override;
  void WriteProperties(DtmControls::PropertyBag& bag) override;

 private:
  std::wstring moduleName_;
  std::wstring functionName_;
  std::wstring functionData_;
};

}  // namespace controls
