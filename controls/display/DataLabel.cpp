/*
 * Shows an enumeration code as its localised text in a label, and turns the caption back into a
 * code when the value is read. The entries come from the enumeration definition, so that has to be
 * put before a value for its text to be found. Putting a value stores it, looks it up and notifies
 * only after both succeed; a device value takes the same path after a reset to empty text.
 * CreateParts has to make the label before StartUp fills it.
 */
#include "controls/display/DataLabel.h"

#include "controls/entry/EnumEntries.h"
#include "controls/library/ControlClasses.h"

namespace controls {

using DtmControls::Variant;

DTMDataLabel::DTMDataLabel()
    : DataControlObject(DtmControls::CLSID_DTMDataLabel, kEventsIID, L"DTMDataLabel", L"DtmDataCombo") {
  active_ = false;
  canSubscribe_ = false;
}

DTMDataLabel::~DTMDataLabel() {
  DestroyTooltip();
  label1_.reset();
}

bool DTMDataLabel::CreateParts() {
  label1_.reset(static_cast<LabelElement*>(
      CreateConstituent(ConstituentKind::Label, OwnWindow(), RECT{0, 0, 97, 25}, 1, L"Label1").release()));
  if (!label1_) return false;
  label1_->SetBackStyle(0);
  // The label has no status icon: the shared one stays hidden.
  status_->Window().ShowWindow(SW_HIDE);
  // The handler holds a plain pointer to this control, which works because the control owns the
  // label and destroys it in its own destructor.
  label1_->Events().GotFocus = [this] {
    DtmControls::TrapErrorsOn(logger_, L"UserControl_EnterFocus", [&] { FocusEntered(); });
  };
  return true;
}

void DTMDataLabel::StartUp() {
  // The caption is emptied first so that the value taken from it is empty text, for which
  // ShowValue does not put up the unknown text.
  label1_->SetCaption(L"");
  PutValue(Variant::Text(label1_->Caption()));
  item_.Label = com::Bstr(L"");
  PutSource(0);
  PutDataMode(2);
}

void DTMDataLabel::InitNewProperties() {}

void DTMDataLabel::Layout() {
  if (!label1_ || OwnWindow().m_hWnd == nullptr) return;
  int width = WidthTwips();
  int height = HeightTwips();
  // A side of 100 twips or less grows to 150, so 80 by 600 becomes 150 by 600. The size is read
  // back after the change so that the label fills what the control really got.
  if (height <= 100) height = 150;
  if (width <= 100) width = 150;
  if (width != WidthTwips() || height != HeightTwips()) {
    SetSizeTwips(width, height);
    width = WidthTwips();
    height = HeightTwips();
  }
  label1_->MoveTwips(0, 0, width, height);
}

void DTMDataLabel::InitControl(IGenericDtm* dtm) { DataControlCore::InitControl(dtm); }

bool DTMDataLabel::Enable() {
  if (label1_) enabled_ = label1_->Enabled();
  return enabled_;
}

void DTMDataLabel::PutEnable(bool enable) {
  enabled_ = enable;
  // The label is never greyed: its text reads the same on a locked page.
  if (label1_) label1_->SetEnabled(true);
  NotifyProperty(L"IDtmControl_Enable");
}

void DTMDataLabel::PutVisible(bool visible) {
  visible_ = visible;
  if (label1_) label1_->SetVisible(visible);
  NotifyProperty(L"IDtmControl_Visible");
}

void DTMDataLabel::PutAccess(LONG access) {
  access_ = access;
  // Zero disables and any other access enables. PutEnable notifies on its own, so the enable
  // notification comes before the access one.
  PutEnable(access != 0);
  NotifyProperty(L"IDTMDataControl_Access");
}

void DTMDataLabel::SetStatusMode(LONG mode, const std::wstring&) { statusMode_ = mode; }

void DTMDataLabel::ShowValue() {
  bool found = false;
  // The text form of a null value raises (invalid use of null).
  const std::wstring text = value_.ToText();
  if (entries_) {
    for (const DtmControls::EnumData& entry : *entries_) {
      if (text == entry.code.str()) {
        label1_->SetCaption(entry.Local.str());
        found = true;
      }
    }
  }
  // Empty text that no entry carries leaves the caption as it stands. Until an enumeration has
  // been read, every non-empty value ends up here.
  if (!found && !text.empty()) label1_->SetCaption(kUnknownUnitsText);
}

void DTMDataLabel::TakeValueFromCaption() {
  if (!entries_ || !label1_) return;
  // The loop runs to the end, so the last entry with the shown text wins. If codes "1" and "2"
  // both read "mm", a stored "1" becomes "2". A caption that matches no entry, such as the unknown
  // text, leaves the value alone.
  for (const DtmControls::EnumData& entry : *entries_) {
    if (label1_->Caption() == entry.Local.str()) value_ = Variant::Text(entry.code.str());
  }
}

// Reading changes state: it resets the previous value to empty text and may replace the stored
// value with the code found from the caption.
Variant DTMDataLabel::Value() {
  previousValue_ = Variant::Text(L"");
  TakeValueFromCaption();
  return value_;
}

void DTMDataLabel::PutValue(const Variant& value) {
  // A value the label cannot show (an object) is refused as a whole: the
  // label keeps the value it had, so that what it saves loads again.
  const Variant keptPrevious = previousValue_, kept = value_;
  previousValue_ = value;
  value_ = value;
  // ShowValue converts the value to text before it touches the caption, so a value that fails to
  // convert leaves the old caption in step with the restored fields.
  try {
    if (label1_) ShowValue();
  } catch (...) {
    previousValue_ = keptPrevious;
    value_ = kept;
    throw;
  }
  NotifyProperty(L"IDTMDataControl_Value");
}

void DTMDataLabel::PutDeviceValue(const Variant& value) {
  DtmControls::TrapErrorsOn(logger_, L"DataLabel IDTMDataControl_SetDeviceValue", [&] {
    // The empty text is stored before PutValue takes its copy for restoring. If the device value
    // is then refused, the label goes back to empty text and not to the value it had before this
    // call.
    value_ = Variant::Text(L"");
    if (label1_) ShowValue();
    PutValue(value);
  });
}

void DTMDataLabel::PutToolTipText(const std::wstring& text) {
  tooltipText_ = text;
  NotifyProperty(L"ToolTipText");
}

void DTMDataLabel::PutDataItemDef(IDispatch* node) {
  CheckNodeObject(node);
  itemNode_ = node;
  // The item is read before the tooltip is rebuilt because the tooltip text comes from the item's
  // description.
  ReadDataItem();
  UpdateTooltip();
  NotifyProperty(L"IDTMDataControl_DataItemDef");
}

void DTMDataLabel::UpdateTooltip() {
  // This replaces any text set through PutToolTipText. The old tooltip is destroyed before the new
  // one is built.
  tooltipText_ = LocalString(item_.Description.str());
  DestroyTooltip();
  BuildTooltip();
}

void DTMDataLabel::BuildTooltip() { CreateTooltip(OwnWindow(), OwnWindow(), 10000, 500); }

void DTMDataLabel::PutEnumDataDef(IDispatch* node) {
  CheckNodeObject(node);
  enumNode_ = node;
  // The label shows the text of any code the device reports: entry
  // conditions do not apply to it.
  if (auto read = ReadEnumerationEntries(node, dtm_.get(), resources_, EnumPlaces::KeepEmpty, EnumConditions::Ignore)) {
    // Emptiness is noted before the entries are moved out. When nothing could be read, the earlier
    // entries and flag stay, although the new node is already stored.
    hadChildren_ = !read->empty();
    entries_ = std::move(*read);
  }
}

void DTMDataLabel::RenameEntry(const std::wstring& code, const std::wstring& text) {
  if (!entries_) return;
  RenameEnumEntries(*entries_, code, text);
}

HRESULT DTMDataLabel::get_EnumDataDef(IDispatch** node) { return EnumNodeOut(enumNode_.get(), node); }

HRESULT DTMDataLabel::putref_EnumDataDef(IDispatch* node) {
  return DtmControls::ReturnErrors([&] { PutEnumDataDef(node); });
}

HRESULT DTMDataLabel::UpdateEnumString(BSTR code, BSTR text) {
  return DtmControls::ReturnErrors([&] { RenameEntry(com::BstrToWString(code), com::BstrToWString(text)); });
}

const DtmControls::MemberTable<DTMDataLabel>& DTMDataLabel::Table() {
  using C = DTMDataLabel;
  using V = Variant;
  // Built once, on first use, and shared by all labels. The accessor is copied into the property
  // functions, and it raises the object-not-set error when a member is used before CreateParts has
  // made the label.
  static const DtmControls::MemberTable<C> table = [] {
    DtmControls::MemberTable<C> t = DataControlMembers<C>();
    auto label = [](C& c) -> LabelElement& {
      if (!c.label1_) throw DtmControls::RuntimeError(DtmControls::kErrObjectNotSet);
      return *c.label1_;
    };
    t.Property(L"Caption", [label](C& c) { return V::Text(label(c).Caption()); })
        .Property(L"IDTMEnumeration_EnumDataDef", [](C& c) { return DataControlObjectValue(c.EnumDataDef()); },
                  [](C& c, const V& v) { c.PutEnumDataDef(DataControlDispatchOf(v).get()); })
        .Property(L"IDTMEnumeration_HasEnumData", [](C& c) { return V::Boolean(c.HasEnumData()); });
    AddLabelPassThrough(t, label);
    return t;
  }();
  return table;
}

const std::vector<PersistedProperty>& DTMDataLabel::Persisted() const {
  using CV = com::Variant;
  static const std::vector<PersistedProperty> list =
      PersistedList()
          .AddFlagsAndNames()
          .Add(L"IDTMDataControl_Value", CV::Str(L"Label1"))
          .Add(L"IDTMDataControl_PreviousValue", CV::Str(L""))
          .Add(L"IDTMDataControl_Access", CV::I4(2))
          .Add(L"IDTMDataControl_Source", CV::I4(0))
          .Add(L"IDtmControl_DataMode", CV::I4(2))
          .Add(L"IDTMDataControl_CanSubscribe", CV::Bool(true))
          .Add(L"Appearance", CV::I2(1))
          .Add(L"Alignment", CV::I2(0))
          .Add(L"ForeColor", CV::I4(static_cast<LONG>(kColorWindowText)))
          .AddFont()
          .Add(L"MousePointer", CV::I2(0))
          .AddMouseIcon()
          .AddElementToolTip()
          .Add(L"OLEDropMode", CV::I2(0))
          .Add(L"RightToLeft", CV::Bool(false))
          .Take();
  return list;
}

// The numbers are positions in the list from Persisted, so adding, removing or moving an entry
// there means revising them here. Source is at 9 and data mode at 10; only these two are swapped.
std::vector<std::size_t> DTMDataLabel::WriteOrder() const {
  // The data mode is written before the source.
  return {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 9, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
}

}  // namespace controls
