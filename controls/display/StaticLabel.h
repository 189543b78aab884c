// DtmStaticLabel: one fixed caption on a page. Its IDtmControl_Name is a
// string key; the caption is the DTM object's text for that key, or the key
// itself while the control has no DTM object. It shows no device value,
// raises no events and traps no errors.
//
// Home thread: the user-interface thread of the page.
#pragma once

#include <memory>
#include <string>

#include <map>

#include "controls/common/ConstituentKinds.h"
#include "controls/common/ControlFont.h"
#include "controls/common/ErrorTrap.h"
#include "controls/common/Logger.h"
#include "controls/common/MemberTable.h"
#include "controls/common/RuntimeVariant.h"
#include "controls/common/UserControl.h"
#include "interfaces/DtmControls.h"

namespace controls {

class DtmStaticLabel : public DtmControls::MemberTableControl<DtmStaticLabel, IDtmControl> {
 public:
  // The event interface __DtmStaticLabel (declares no events).
  static constexpr IID kEventsIID{0x0c6d2e84, 0x5b19, 0x4f73, {0xa0, 0x3e, 0x71, 0x9d, 0x24, 0xc8, 0x5e, 0xb6}};

  DtmStaticLabel();

  LabelElement* Label1() const { return label1_.get(); }
  const std::wstring& LabelKey() const { return key_; }
  LONG DataMode() const { return dataMode_; }
  bool Visible() const { return visible_; }
  bool Enabled() const { return label1_ && label1_->Enabled(); }

  // Stores the key and shows its text (the key itself without a DTM object).
  void PutLabelKey(const std::wstring& key);
  void PutDataMode(LONG mode);
  void PutEnabled(bool enabled);
  void PutVisible(bool visible);
  // Sizes the control (twips) and lays it out.
  void ResizeTwips(int widthTwips, int heightTwips);
  int WidthTwips();
  int HeightTwips();
  void NotifyProperty(const wchar_t* name) { PropertyChanged(name); }
  // The font object the label draws with.
  ControlFont& FontHolder() { return font_; }
  // Pass-through properties the label keeps without drawing them: the value
  // last put (empty before); a put notifies the property's name.
  DtmControls::Variant KeptProperty(const std::wstring& name) const;
  void PutKeptProperty(const std::wstring& name, const DtmControls::Variant& value);

  static const DtmControls::MemberTable<DtmStaticLabel>& Table();

  // IDtmControl
  HRESULT Init(IGenericDtm* genericDtm) override;
  HRESULT get_GenericDtm(IGenericDtm** dtm) override;
  HRESULT put_GenericDtm(IGenericDtm*) override { return S_OK; }
  HRESULT get_DtmContainer(IDtmContainerControl** container) override;
  HRESULT put_DtmContainer(IDtmContainerControl*) override { return S_OK; }
  HRESULT get_DataMode(DtmDataMode* mode) override;
  HRESULT put_DataMode(DtmDataMode mode) override;
  HRESULT get_Name(BSTR* name) override;
  HRESULT put_Name(BSTR name) override;
  HRESULT get_Enable(VARIANT_BOOL* enable) override;
  HRESULT put_Enable(VARIANT_BOOL enable) override;
  HRESULT get_Visible(VARIANT_BOOL* visible) override;
  HRESULT put_Visible(VARIANT_BOOL visible) override;

 protected:
  ~DtmStaticLabel() override;
  void Initialize() override;
  void ReadProperties(DtmControls::PropertyBag& bag) override;
  void WriteProperties(DtmControls::PropertyBag& bag) override;
  void Resize() override { Layout(); }
  void Terminate() override;

 private:
  void Layout();
  void SetSize(int widthTwips, int heightTwips);

  com::ComPtr<IGenericDtm> dtm_;
  DtmControls::Logger logger_;
  std::wstring key_;
  LONG dataMode_ = 2;
  bool visible_ = true;
  std::unique_ptr<LabelElement> label1_;
  ControlFont font_;
  std::map<std::wstring, DtmControls::Variant> kept_;
};

}  // namespace controls
