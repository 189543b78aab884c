/*
 * Shows a text label whose caption is looked up by key in the DTM's strings. The key is the state
 * that is kept and saved; PutLabelKey derives the caption from it and Init runs it again once a
 * DTM object is there. The put methods store a value, pass it to the inner label if there is one
 * and send a property notification; the COM methods, the member table and ReadProperties all go
 * through them. Initialize must run before the appearance properties can be used, as those live in
 * the inner label and not in this class.
 */
#include "controls/display/StaticLabel.h"

#include "controls/common/DataControlBase.h"
#include "controls/library/ControlClasses.h"

namespace controls {

using DtmControls::Variant;

// The window background colour the label starts with.
inline constexpr OleColor kStaticLabelBackColor = 0x80000005;

DtmStaticLabel::DtmStaticLabel() : MemberTableControl(DtmControls::CLSID_DtmStaticLabel, kEventsIID) {}

// The label was created inside this control's window, so it is released here, before the base
// class part is destroyed.
DtmStaticLabel::~DtmStaticLabel() { label1_.reset(); }

// The label is made first because the steps after it act on it. No DTM object is set yet at this
// point in the normal order, so the key itself serves as caption until Init.
void DtmStaticLabel::Initialize() {
  label1_.reset(static_cast<LabelElement*>(
      CreateConstituent(ConstituentKind::Label, Window(), RECT{0, 0, 50, 13}, 1, L"Label1").release()));
  // Without the label there is nothing to show, so creation fails here. The other methods still
  // test label1_, since they can be called before this one.
  if (!label1_) throw DtmControls::RuntimeError(DtmControls::kErrInternal, L"The label cannot be made");
  label1_->SetBackColor(kStaticLabelBackColor);
  visible_ = true;
  label1_->SetCaption(L"");
  label1_->SetVisible(true);
  PutLabelKey(L"");
  PutDataMode(2);
  Layout();
}

// Lets go of the DTM object and its logger but keeps the label. A key put after this is shown as
// it stands, without a lookup.
void DtmStaticLabel::Terminate() {
  logger_ = DtmControls::Logger();
  dtm_ = nullptr;
}

// The key is stored before the lookup. If GetString fails, the error leaves this method with the
// new key kept, the old caption still showing and no notification sent.
void DtmStaticLabel::PutLabelKey(const std::wstring& key) {
  key_ = key;
  std::wstring caption = key;
  if (dtm_) {
    com::Bstr text;
    DtmControls::RaiseIfFailed(dtm_->GetString(com::Bstr(key).get(), text.Out()));
    caption = text.str();
  }
  if (label1_) label1_->SetCaption(caption);
  NotifyProperty(L"IDtmControl_Name");
}

void DtmStaticLabel::PutDataMode(LONG mode) {
  dataMode_ = mode;
  NotifyProperty(L"IDtmControl_DataMode");
}

// The flag goes straight to the label and no copy is stored here, so without a label only the
// notification takes place.
void DtmStaticLabel::PutEnabled(bool enabled) {
  if (label1_) label1_->SetEnabled(enabled);
  NotifyProperty(L"IDtmControl_Enable");
}

void DtmStaticLabel::PutVisible(bool visible) {
  visible_ = visible;
  if (label1_) label1_->SetVisible(visible);
  NotifyProperty(L"IDtmControl_Visible");
}

// Measured from the window each time, not from a stored size, and 0 while there is no window.
int DtmStaticLabel::WidthTwips() {
  return Window().m_hWnd != nullptr ? PixelsToTwips(platform::ui::WindowRectInParent(Window()).Width()) : 0;
}

int DtmStaticLabel::HeightTwips() {
  return Window().m_hWnd != nullptr ? PixelsToTwips(platform::ui::WindowRectInParent(Window()).Height()) : 0;
}

void DtmStaticLabel::SetSize(int widthTwips, int heightTwips) {
  if (Window().m_hWnd == nullptr) return;
  // MoveWindow also sets the position, so the current one in the parent's coordinates is read and
  // passed back unchanged.
  const RECT r = platform::ui::WindowRectInParent(Window());
  // Twips are rounded up to whole pixels so that the window is never smaller than asked. With 15
  // twips to a pixel, 250 twips give (250 + 14) / 15 = 17 pixels, which is 255 twips.
  Window().MoveWindow(r.left, r.top, (widthTwips + kTwipsPerPixel - 1) / kTwipsPerPixel,
                      (heightTwips + kTwipsPerPixel - 1) / kTwipsPerPixel);
}

// Layout runs after the resize and has the last word: a requested size below its minimum is
// enlarged again.
void DtmStaticLabel::ResizeTwips(int widthTwips, int heightTwips) {
  SetSize(widthTwips, heightTwips);
  Layout();
}

void DtmStaticLabel::Layout() {
  if (!label1_ || Window().m_hWnd == nullptr) return;
  int height = HeightTwips();
  // Only the exact height counts: 615 becomes 250, while 614 or 616 is left alone.
  int width = WidthTwips();
  // The height of the designer's default label becomes one text line.
  if (height == 615) height = 250;
  // Lower limits in twips: a control of 600 by 100 becomes 750 by 150. Larger sizes pass
  // unchanged.
  if (height <= 150) height = 150;
  if (width <= 750) width = 750;
  // The window is moved only if a rule above changed a dimension.
  if (height != HeightTwips() || width != WidthTwips()) SetSize(width, height);
  // The size is read again because rounding to pixels can make it differ from width and height;
  // the label has to fill the real window.
  label1_->MoveTwips(0, 0, WidthTwips(), HeightTwips());
}

// A name never put gives an empty Variant, which WriteProperties tests for in order to write a
// default instead.
DtmControls::Variant DtmStaticLabel::KeptProperty(const std::wstring& name) const {
  auto found = kept_.find(name);
  return found == kept_.end() ? Variant() : found->second;
}

void DtmStaticLabel::PutKeptProperty(const std::wstring& name, const Variant& value) {
  kept_[name] = value;
  NotifyProperty(name.c_str());
}

// Name, enable, visible and data mode go through the put methods, so restoring them updates the
// label and notifies just as a direct put does. If a DTM object is already set, the name is
// localised at once.
void DtmStaticLabel::ReadProperties(DtmControls::PropertyBag& bag) {
  PutLabelKey(bag.ReadProperty(L"IDTMControl_Name", Variant::Text(L"")).ToText());
  PutEnabled(bag.ReadProperty(L"IDtmControl_Enable", Variant::Boolean(true)).ToBool());
  PutVisible(bag.ReadProperty(L"IDtmControl_Visible", Variant::Boolean(true)).ToBool());
  // Read and dropped: the label has no caption of its own, no function and no popup.
  bag.ReadProperty(L"IDTMControl_Caption", Variant::Text(L""));
  bag.ReadProperty(L"IDTMControl_FunctionID", Variant::Long(0));
  bag.ReadProperty(L"IDtmControl_OpenPopup", Variant::Boolean(false));
  PutDataMode(bag.ReadProperty(L"IDtmControl_DataMode", Variant::Long(2)).ToLong());
  // The properties from here on need the label. Without it they are not read, and the kept values
  // stay as they were.
  if (!label1_) return;
  // The colour travels as a signed LONG, and the high bit of 0x80000005 makes that negative,
  // -2147483643. Casting back to OleColor restores the same bits.
  label1_->SetBackColor(static_cast<OleColor>(
      bag.ReadProperty(L"BackColor", Variant::Long(static_cast<LONG>(kStaticLabelBackColor))).ToLong()));
  label1_->SetAppearance(bag.ReadProperty(L"Appearance", Variant::Integer(1)).ToInteger());
  // The default is a new font object made from the ambient font. As an argument it is evaluated on
  // each load, even when the bag holds a font.
  font_.Put(bag.ReadProperty(L"Font", Variant(com::Variant::Unknown(DtmControls::MakeStdFont(AmbientFont()).get()))),
            label1_.get());
  // Written to the map directly, so unlike PutKeptProperty this sends no notification. Converting
  // to a number and back fixes the type of the stored value, whatever the bag held.
  kept_[L"MousePointer"] = Variant::Integer(bag.ReadProperty(L"MousePointer", Variant::Integer(0)).ToInteger());
  label1_->SetToolTipText(bag.ReadProperty(L"ToolTipText", Variant::Text(L"")).ToText());
  kept_[L"OLEDropMode"] = Variant::Integer(bag.ReadProperty(L"OLEDropMode", Variant::Integer(0)).ToInteger());
  kept_[L"RightToLeft"] = Variant::Boolean(bag.ReadProperty(L"RightToLeft", Variant::Boolean(false)).ToBool());
  label1_->SetAlignment(bag.ReadProperty(L"Alignment", Variant::Integer(0)).ToInteger());
}

// The third argument of each call is the default to compare with, so it has to agree with the one
// ReadProperties uses; a value that was left out would otherwise come back changed.
void DtmStaticLabel::WriteProperties(DtmControls::PropertyBag& bag) {
  // The key is saved, not the localised caption, so the text can be looked up again under another
  // DTM language.
  bag.WriteProperty(L"IDTMControl_Name", Variant::Text(key_), Variant::Text(L""));
  bag.WriteProperty(L"IDTMControl_Enable", Variant::Boolean(Enabled()), Variant::Boolean(true));
  bag.WriteProperty(L"IDtmControl_Visible", Variant::Boolean(visible_), Variant::Boolean(true));
  // These carry no state in this label: an empty value each, which equals
  // its default and so is not stored.
  bag.WriteProperty(L"IDTMControl_Caption", Variant(), Variant::Text(L""));
  bag.WriteProperty(L"IDTMControl_FunctionID", Variant(), Variant::Long(0));
  bag.WriteProperty(L"IDtmControl_OpenPopup", Variant(), Variant::Boolean(false));
  bag.WriteProperty(L"IDtmControl_DataMode", Variant::Long(dataMode_), Variant::Long(2));
  if (!label1_) return;
  bag.WriteProperty(L"BackColor", Variant::Long(static_cast<LONG>(label1_->BackColor())),
                    Variant::Long(static_cast<LONG>(kStaticLabelBackColor)));
  bag.WriteProperty(L"Appearance", Variant::Integer(label1_->Appearance()), Variant::Integer(1));
  // The font is passed without a default, so there is nothing it could equal and be left out for.
  bag.WriteProperty(L"Font", Variant(com::Variant::Unknown(font_.Object(AmbientFont()).get())), std::nullopt);
  // The mouse pointer is restored but not saved.
  bag.WriteProperty(L"ToolTipText", Variant::Text(label1_->ToolTipText()), Variant::Text(L""));
  // Empty means the property was never read or put; the default is then written in its place.
  const Variant dropMode = KeptProperty(L"OLEDropMode");
  bag.WriteProperty(L"OLEDropMode", dropMode.IsEmpty() ? Variant::Integer(0) : dropMode, Variant::Integer(0));
  const Variant rightToLeft = KeptProperty(L"RightToLeft");
  bag.WriteProperty(L"RightToLeft", rightToLeft.IsEmpty() ? Variant::Boolean(false) : rightToLeft,
                    Variant::Boolean(false));
  bag.WriteProperty(L"Alignment", Variant::Integer(label1_->Alignment()), Variant::Integer(0));
}

// The DTM object must be set before the key is put again, or no lookup would happen. If the lookup
// fails, the caller gets the error code, but the object and the logger stay set.
HRESULT DtmStaticLabel::Init(IGenericDtm* genericDtm) {
  return DtmControls::ReturnErrors([&] {
    dtm_ = genericDtm;
    logger_ = DtmControls::Log::CreateLogger(genericDtm, L"DtmStaticLabel");
    // A key restored before the DTM object was known is localised now.
    PutLabelKey(key_);
  });
}

// Returns S_OK with a null pointer even after Init, so a caller has to test the pointer and not
// just the result.
HRESULT DtmStaticLabel::get_GenericDtm(IGenericDtm** dtm) {
  if (dtm == nullptr) return E_POINTER;
  *dtm = nullptr;
  return S_OK;
}

HRESULT DtmStaticLabel::get_DtmContainer(IDtmContainerControl** container) {
  if (container == nullptr) return E_POINTER;
  *container = nullptr;
  return S_OK;
}

HRESULT DtmStaticLabel::get_DataMode(DtmDataMode* mode) {
  if (mode == nullptr) return E_POINTER;
  *mode = static_cast<DtmDataMode>(dataMode_);
  return S_OK;
}

// The mode is stored as given and only handed out again by this class; it changes nothing in how
// the label looks.
HRESULT DtmStaticLabel::put_DataMode(DtmDataMode mode) {
  return DtmControls::ReturnErrors([&] { PutDataMode(mode); });
}

// Gives the key, not the caption on screen. Detach hands the string over to the caller, who has to
// free it.
HRESULT DtmStaticLabel::get_Name(BSTR* name) {
  if (name == nullptr) return E_POINTER;
  *name = com::Bstr(key_).Detach();
  return S_OK;
}

// Takes a key, not a text to display: with a DTM object set, this triggers the lookup, and a
// failed lookup comes back as an error code.
HRESULT DtmStaticLabel::put_Name(BSTR name) {
  return DtmControls::ReturnErrors([&] { PutLabelKey(com::BstrToWString(name)); });
}

HRESULT DtmStaticLabel::get_Enable(VARIANT_BOOL* enable) {
  if (enable == nullptr) return E_POINTER;
  *enable = Enabled() ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

// Only VARIANT_FALSE, which is 0, disables. Other values enable, so a caller passing 1 instead of
// VARIANT_TRUE, which is -1, gets the expected result.
HRESULT DtmStaticLabel::put_Enable(VARIANT_BOOL enable) {
  return DtmControls::ReturnErrors([&] { PutEnabled(enable != VARIANT_FALSE); });
}

HRESULT DtmStaticLabel::get_Visible(VARIANT_BOOL* visible) {
  if (visible == nullptr) return E_POINTER;
  *visible = visible_ ? VARIANT_TRUE : VARIANT_FALSE;
  // Reports the flag last put, not whether the window can be seen at the moment.
  return S_OK;
}

HRESULT DtmStaticLabel::put_Visible(VARIANT_BOOL visible) {
  return DtmControls::ReturnErrors([&] { PutVisible(visible != VARIANT_FALSE); });
}

const DtmControls::MemberTable<DtmStaticLabel>& DtmStaticLabel::Table() {
  using C = DtmStaticLabel;
  using V = Variant;
  // Built once, on the first call, and shared by all labels, so the accessors must take the
  // control as an argument and may not hold on to one.
  static const DtmControls::MemberTable<C> table = [] {
    DtmControls::MemberTable<C> t;
    // Gives the pass-through properties one place to find the label, and raises an error instead
    // of using a null pointer before Initialize. It captures nothing, so it does not depend on
    // this local scope.
    auto label = [](C& c) -> LabelElement& {
      if (!c.label1_) throw DtmControls::RuntimeError(DtmControls::kErrObjectNotSet);
      return *c.label1_;
    };
    t.Property(L"IDtmControl_Name", [](C& c) { return V::Text(c.LabelKey()); },
               [](C& c, const V& v) { c.PutLabelKey(v.ToText()); })
        .Property(L"IDtmControl_DataMode", [](C& c) { return V::Long(c.DataMode()); },
                  [](C& c, const V& v) { c.PutDataMode(v.ToLong()); })
        .Property(L"IDtmControl_Enable", [](C& c) { return V::Boolean(c.Enabled()); },
                  [](C& c, const V& v) { c.PutEnabled(v.ToBool()); })
        .Property(L"IDtmControl_Visible", [](C& c) { return V::Boolean(c.Visible()); },
                  [](C& c, const V& v) { c.PutVisible(v.ToBool()); });
    // Every appearance property passes through to the label, its own
    // tooltip text too.
    AddLabelPassThrough(t, label);
    AddPassThrough(t, L"ToolTipText", label, [](LabelElement& l) { return V::Text(l.ToolTipText()); },
                   [](LabelElement& l, const V& v) { l.SetToolTipText(v.ToText()); });
    return t;
  }();
  return table;
}

}  // namespace controls
