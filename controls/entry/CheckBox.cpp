/*
 * Runs a check element as the editor of one data value and decides when a change of its state
 * counts as a user edit. Device values go through PutValue, which raises settingState_ so that a
 * click caused by the put is not taken for user input. Mouse and click events lead to HotCheck,
 * which compares the state with reference_ and calls PutHot when the two part or meet again.
 * PutHot(false) takes the present state as the new reference. CreateParts must have succeeded
 * before InitNewProperties or BuildTooltip runs, since both use check1_ directly.
 */
#include "controls/entry/CheckBox.h"

#include <cstdint>
#include <utility>

#include "controls/common/FlagScope.h"
#include "controls/library/ControlClasses.h"
#include "xmldocs/generic/XmlDomNode.h"

namespace controls {

using DtmControls::Variant;

DTMDataCheckBox::DTMDataCheckBox()
    : DataControlObject(DtmControls::CLSID_DTMDataCheckBox, kEventsIID, L"DTMDataCheckBox", L"DtmCheckBox") {}

// The tooltip is built on the check element, so it goes first, while that element still exists.
DTMDataCheckBox::~DTMDataCheckBox() {
  DestroyTooltip();
  check1_.reset();
  tooltipLabel_.reset();
}

bool DTMDataCheckBox::CreateParts() {
  // Ownership moves from the general pointer into the typed one through release and the cast,
  // which holds only while the requested kind matches the element type. A null result ends
  // CreateParts with false.
  tooltipLabel_.reset(static_cast<LabelElement*>(
      CreateConstituent(ConstituentKind::Label, OwnWindow(), RECT{0, 0, 249, 25}, 3, L"TooltipLabel").release()));
  if (!tooltipLabel_) return false;
  tooltipLabel_->SetBackStyle(0);
  check1_.reset(static_cast<CheckElement*>(
      CreateConstituent(ConstituentKind::Check, OwnWindow(), RECT{32, 0, 244, 29}, 1, L"Check1").release()));
  if (!check1_) return false;
  status_->Window().MoveWindow(0, 8, 25, 21);
  ConstituentEvents& e = check1_->Events();
  // The lambda captures only this. Its copies live in handlers of check1_, which this object owns,
  // so this outlives them. One click may run HotCheck several times; the repeats do nothing
  // because hot_ already matches the state.
  auto hotCheck = [this](const wchar_t* name) {
    DtmControls::TrapErrorsOn(logger_, name, [&] { HotCheck(); });
  };
  e.MouseDown = [hotCheck](short, short, int, int) { hotCheck(L"Check1_MouseDown"); };
  e.MouseUp = [hotCheck](short, short, int, int) { hotCheck(L"Check1_MouseUp"); };
  // Every change of the state by the user (a click or the space bar) runs
  // the check, so that a keyboard toggle is not lost to the page's write.
  e.Click = [this, hotCheck] {
    if (!settingState_) hotCheck(L"Check1_Click");
  };
  e.GotFocus = [this] { DtmControls::TrapErrorsOn(logger_, L"UserControl_EnterFocus", [&] { FocusEntered(); }); };
  return true;
}

void DTMDataCheckBox::StartUp() {
  hotColor_ = kColorHot;
  normalColor_ = kColorButtonFace;
  SetSizeTwips(3690, 450);
}

void DTMDataCheckBox::InitNewProperties() {
  SetSizeTwips(3000, 250);
  Layout();
  active_ = enabled_ = visible_ = true;
  hot_ = false;
  name_.clear();
  // Value and reference start equal, so an untouched, unchecked box does not count as edited.
  value_ = Variant::Text(L"0");
  reference_ = Variant::Text(L"0");
  canSubscribe_ = true;
  // The caption is cleared on the element itself because PutCaption ignores a blank key and would
  // leave the old text standing.
  check1_->SetCaption(L"");
  access_ = 2;
  statusMode_ = 0;
  captionKey_.clear();
  item_.Label = com::Bstr(L"");
  SetBackColorOf(normalColor_);
  PutSource(0);
  DTMStatusControl::Table().Put(*status_, L"IDTMStatusControl_Stretch", Variant::Boolean(false));
  PutDataMode(2);
}

void DTMDataCheckBox::Layout() {
  if (!check1_ || OwnWindow().m_hWnd == nullptr) return;
  int width = WidthTwips();
  int height = HeightTwips();
  int checkHeight = height;
  // Small sizes are raised to a minimum: 400 by 80 twips becomes 500 by 150, while 3000 by 250
  // passes unchanged and causes no resize.
  if (height <= 100) height = checkHeight = 150;
  if (width < 500) width = 500;
  if (width != WidthTwips() || height != HeightTwips()) {
    SetSizeTwips(width, height);
    width = WidthTwips();
  }
  const RECT statusRect = platform::ui::WindowRectInParent(status_->Window());
  const int statusWidth = PixelsToTwips(statusRect.Width());
  const int statusHeight = PixelsToTwips(statusRect.Height());
  // The check element starts 10 twips right of the status icon and takes the remaining width. At
  // 15 twips per pixel a 25-pixel icon is 375 twips, so in a width of 3690 the element starts at
  // 385 and is 3305 wide.
  check1_->MoveTwips(statusWidth + 10, 0, width - statusWidth - 10, checkHeight);
  const int top = statusHeight >= checkHeight ? 0 : (checkHeight - statusHeight) / 2;
  status_->Window().MoveWindow(0, TwipsToPixels(top), statusRect.Width(), TwipsToPixels(checkHeight));
}

void DTMDataCheckBox::SetBackColorOf(OleColor color) {
  if (check1_) check1_->SetBackColor(color);
}

void DTMDataCheckBox::InitControl(IGenericDtm* dtm) {
  DataControlCore::InitControl(dtm);
  SetBackColorOf(normalColor_);
  // A caption key restored before the control knew its DTM object shows as
  // the key itself: translate it now that the language texts are reachable
  // (the key is unchanged, so nothing is notified).
  if (check1_ && !TrimBlanks(captionKey_).empty()) check1_->SetCaption(LocalString(captionKey_));
}

// The element's state is the source, not value_, which is overwritten here. A value put as text
// therefore reads back as an integer, and without an element the result is 0.
Variant DTMDataCheckBox::Value() {
  value_ = Variant::Integer(check1_ ? check1_->Value() : SHORT{0});
  return value_;
}

void DTMDataCheckBox::PutValue(const Variant& value) {
  DtmControls::TrapErrorsOn(logger_, L"IDTMDataControl_Value", [&] {
    previousValue_ = value;
    value_ = value;
    const SHORT state = value.ToInteger();
    bool taken = false;
    {
      // The flag covers SetValue alone. The inner block lowers it before a refusal is thrown or
      // the property is notified, so later user clicks reach HotCheck again.
      FlagScope setting(settingState_);
      taken = check1_ && check1_->SetValue(state);
    }
    if (!taken) throw DtmControls::RuntimeError(kErrInvalidPropertyValue, L"Invalid property value");
    NotifyProperty(L"IDTMDataControl_Value");
  });
}

// While hot_ is set the device value is dropped, so the user's edit is not overwritten. Otherwise
// PutHot(false) reads the state back into reference_: after a device value of 1 the reference is
// 1, and a user change to 0 marks the control hot.
void DTMDataCheckBox::PutDeviceValue(const Variant& value) {
  DtmControls::TrapErrorsOn(logger_, L"DataCheckbox IDTMDataControl_SetDeviceValue", [&] {
    if (hot_) return;
    PutValue(value);
    reference_ = value;
    PutHot(false);
  });
}

// Sets the flag without PutHot, so the colour, status mode and reference_ stay as they are. From
// here on PutDeviceValue ignores device values until hot_ is cleared.
void DTMDataCheckBox::PutUserValue(const Variant& value) {
  PutValue(value);
  hot_ = true;
}

void DTMDataCheckBox::PutHot(bool hot) {
  hot_ = hot;
  if (hot) {
    SetBackColorOf(hotColor_);
    PutStatusControlMode(DtmStatusUserChanged);
  } else {
    SetBackColorOf(normalColor_);
    PutStatusControlMode(DtmStatusGood);
    reference_ = Value();
  }
  NotifyProperty(L"IDTMDataControl_Hot");
  NotifyProperty(L"BackColor");
}

// Acts only when the hot state has to change. With reference 0, a change to 1 sets hot and reports
// it, a further change to 2 does nothing, and a return to 0 clears hot and reports again. PutHot
// comes before ReportUserEdit so that the hot state is current when the edit is reported.
void DTMDataCheckBox::HotCheck() {
  if (!check1_ || !check1_->Enabled()) return;
  const SHORT reference = reference_.ToInteger();
  const SHORT current = Value().ToInteger();
  if (reference == current) {
    if (hot_) {
      PutHot(false);
      ReportUserEdit();
    }
  } else if (!hot_) {
    PutHot(true);
    ReportUserEdit();
  }
}

// A key of blanks alone is ignored, so an item without a label keeps the caption it had. The key
// is stored untranslated, which lets InitControl translate it later.
void DTMDataCheckBox::PutCaption(const std::wstring& key) {
  if (TrimBlanks(key).empty()) return;
  captionKey_ = key;
  if (check1_) check1_->SetCaption(LocalString(key));
  NotifyProperty(L"IDtmDataControlCaption_Text");
}

void DTMDataCheckBox::PutToolTipText(const std::wstring& text) {
  tooltipText_ = text;
  NotifyProperty(L"ToolTipText");
}

// The node is checked before it replaces itemNode_, and ReadDataItem precedes UpdateTooltip, which
// takes the label and help from item_.
void DTMDataCheckBox::PutDataItemDef(IDispatch* node) {
  CheckNodeObject(node);
  itemNode_ = node;
  NotifyProperty(L"IDTMDataControl_DataItemDef");
  ReadDataItem();
  UpdateTooltip();
}

void DTMDataCheckBox::UpdateTooltip() {
  PutCaption(item_.Label.str());
  tooltipText_ = LocalString(item_.Help.str());
  // The old tooltip is removed even when the control is hidden; only a visible control gets a new
  // one.
  DestroyTooltip();
  if (visible_) BuildTooltip();
}

void DTMDataCheckBox::BuildTooltip() { CreateTooltip(*check1_, OwnWindow(), 10000, 500); }

// Returns the key, not the translated caption. Detach passes the string to the caller, who must
// free it.
HRESULT DTMDataCheckBox::get_Text(BSTR* text) {
  if (text == nullptr) return E_POINTER;
  *text = com::Bstr(captionKey_).Detach();
  return S_OK;
}

HRESULT DTMDataCheckBox::put_Text(BSTR text) {
  return DtmControls::ReturnErrors([&] { PutCaption(com::BstrToWString(text)); });
}

const DtmControls::MemberTable<DTMDataCheckBox>& DTMDataCheckBox::Table() {
  using C = DTMDataCheckBox;
  using V = Variant;
  // Built on the first call and shared by all instances, so the accessors receive the control as
  // an argument and must not capture one.
  static const DtmControls::MemberTable<C> table = [] {
    DtmControls::MemberTable<C> t = DataControlMembers<C>();
    auto check = [](C& c) -> CheckElement& {
      if (!c.check1_) throw DtmControls::RuntimeError(DtmControls::kErrObjectNotSet);
      return *c.check1_;
    };
    AddEditElementColours(t);
    AddPassThrough(t, L"Alignment", check, [](CheckElement& e) { return V::Integer(e.Alignment()); },
                   [](CheckElement& e, const V& v) { e.SetAlignment(v.ToInteger()); });
    // This put acts on the element directly: value_, previousValue_ and reference_ stay untouched,
    // and settingState_ keeps the resulting click from marking the control hot.
    t.Property(L"value", [check](C& c) { return V::Integer(check(c).Value()); },
                  [check](C& c, const V& v) {
                    bool taken = false;
                    {
                      FlagScope setting(c.settingState_);
                      taken = check(c).SetValue(v.ToInteger());
                    }
                    if (!taken) throw DtmControls::RuntimeError(kErrInvalidPropertyValue, L"Invalid property value");
                    c.NotifyProperty(L"Value");
                  })
        .Property(L"IDtmDataControlCaption_Text", [](C& c) { return V::Text(c.captionKey_); },
                  [](C& c, const V& v) { c.PutCaption(v.ToText()); });
    AddFontProperties(t, [](C& c) -> ControlFont& { return c.FontHolder(); },
                      [](C& c) -> Constituent* { return c.check1_.get(); });
    // The check element's own place in the tab order, its size and tag.
    AddPassThrough(t, L"TabIndex", check, [](CheckElement& e) { return V::Integer(static_cast<SHORT>(e.TabIndex())); },
                   [](CheckElement& e, const V& v) { e.SetTabIndex(v.ToInteger()); });
    AddPassThrough(t, L"Height", check, [](CheckElement& e) { return V::Single(static_cast<float>(e.Height())); },
                   [](CheckElement& e, const V& v) { e.SetHeight(static_cast<int>(v.ToDouble())); });
    AddPassThrough(t, L"Width", check, [](CheckElement& e) { return V::Single(static_cast<float>(e.Width())); },
                   [](CheckElement& e, const V& v) { e.SetWidth(static_cast<int>(v.ToDouble())); });
    AddPassThrough(t, L"Tag", check, [](CheckElement& e) { return V::Text(e.Tag()); },
                   [](CheckElement& e, const V& v) { e.SetTag(v.ToText()); });
    t.Property(L"hwnd", [check](C& c) {
       // Window handles have only 32 significant bits, even in 64-bit Windows, so the narrowing
       // loses nothing.
       return V::Long(static_cast<LONG>(reinterpret_cast<std::intptr_t>(check(c).m_hWnd)));
     })
        .Property(L"Index", [](C&) { return V::Integer(0); })
        .Property(L"Style", [](C&) { return V::Integer(0); });
    AddPutOnlyPictures(t, {L"DisabledPicture", L"DownPicture", L"DragIcon", L"MouseIcon", L"Picture"});
    // Kept as put (the check element draws nothing differently for them);
    // the kept put tells the container, once.
    const std::pair<const wchar_t*, V> kept[] = {
        {L"CausesValidation", V::Boolean(true)}, {L"DataChanged", V::Boolean(false)},
        {L"DataField", V::Text(L"")},            {L"DataMember", V::Text(L"")},
        {L"DragMode", V::Integer(0)},            {L"HelpContextID", V::Long(0)},
        {L"MaskColor", V::Long(0x00C0C0C0)},     {L"MousePointer", V::Integer(0)},
        {L"OLEDropMode", V::Integer(0)},         {L"RightToLeft", V::Boolean(false)},
        {L"UseMaskColor", V::Boolean(false)},    {L"WhatsThisHelpID", V::Long(0)},
    };
    // Key and initial value are copied into the accessors because the array ends with this lambda.
    // The initial value is returned while the kept one is empty: DragMode reads 0 until something
    // is put.
    for (const auto& entry : kept) {
      const std::wstring key = entry.first;
      const V initial = entry.second;
      t.Property(
          key,
          [key, initial](C& c) {
            const V value = c.KeptProperty(key);
            return value.IsEmpty() ? initial : value;
          },
          [key](C& c, const V& v) { c.PutKeptProperty(key, v); });
    }
    return t;
  }();
  return table;
}

const std::vector<PersistedProperty>& DTMDataCheckBox::Persisted() const {
  using CV = com::Variant;
  static const std::vector<PersistedProperty> list =
      PersistedList()
          .AddFlagsAndNames()
          .Add(L"IDTMDataControl_Value", CV::Str(L"Check1"))
          .Add(L"IDTMDataControl_PreviousValue", CV::Str(L""))
          .Add(L"IDTMDataControl_Access", CV::I4(2))
          .Add(L"IDtmControl_DataMode", CV::I4(2))
          .Add(L"IDTMDataControl_Source", CV::I4(0))
          .Add(L"IDTMDataControl_CanSubscribe", CV::Bool(true))
          .Add(L"IDtmDataControlCaption_Text", CV::Str(L""))
          .Add(L"BackColor", CV::I4(static_cast<LONG>(kColorButtonFace)))
          .Add(L"Appearance", CV::I2(1))
          .Add(L"Alignment", CV::I2(0))
          .Add(L"ForeColor", CV::I4(static_cast<LONG>(kColorWindowText)))
          .AddFont()
          .Add(L"MousePointer", CV::I2(0))
          .AddMouseIcon()
          .Add(L"ToolTipText", CV::Str(L""))
          .Add(L"OLEDropMode", CV::I2(0))
          .Add(L"RightToLeft", CV::Bool(false))
          .Take();
  return list;
}

// The numbers are positions in the Persisted list: 7 is the previous value, 8 the access and 9 the
// data mode. Adding, removing or moving an entry there means renumbering here.
std::vector<std::size_t> DTMDataCheckBox::WriteOrder() const {
  // Access and data mode are written before the previous value.
  return {0, 1, 2, 3, 4, 5, 6, 8, 9, 7, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22};
}

}  // namespace controls
