/*
 * Runs a date picker as a data control: a value put by the page or the device goes into the
 * picker, and the picker's date comes back as text in the item's format. Two dates serve as
 * references for the hot decision: valueDate_ holds the last date put, hotResetDate_ the picker's
 * date after the last device value or return to not hot. Picker events compare the current date
 * with one of them, set the hot state and then report the edit. CreateParts has to succeed before
 * the value, hot and visibility members run, because they use picker_ without a check.
 */
#include "controls/entry/DateTimeControl.h"

#include "controls/common/FlagScope.h"
#include "controls/library/ControlClasses.h"
#include "platform/com/oledate.h"
#include "xmldocs/generic/XmlDomNode.h"

namespace controls {

using DtmControls::Variant;

DTMDateTimeControl::DTMDateTimeControl()
    : DataControlObject(DtmControls::CLSID_DTMDateTimeControl, kEventsIID, L"DTMDateTimeControl", L"DtmDataCombo") {}

DTMDateTimeControl::~DTMDateTimeControl() {
  // The tooltip was created on the picker, so it goes first, while the picker still exists.
  DestroyTooltip();
  picker_.reset();
  tooltipLabel_.reset();
}

bool DTMDateTimeControl::CreateParts() {
  // release() hands the raw pointer to the member, which owns it from here on; a null result
  // passes through the cast and is caught by the check below.
  tooltipLabel_.reset(static_cast<LabelElement*>(
      CreateConstituent(ConstituentKind::Label, OwnWindow(), RECT{0, 0, 233, 25}, 3, L"TooltipLabel").release()));
  if (!tooltipLabel_) return false;
  tooltipLabel_->SetBackStyle(0);
  tooltipLabel_->SetToolTipText(L"Welcome");
  picker_.reset(static_cast<DatePickerField*>(
      CreateConstituent(ConstituentKind::DatePicker, OwnWindow(), RECT{48, 0, 193, 25}, 1, L"DTPicker").release()));
  if (!picker_) return false;
  picker_->SetFormat(3);
  // This pattern holds until the first value put, which replaces it with formatString_, even an
  // empty one.
  picker_->SetCustomFormat(L"MM-dd-yy hh:mm:ss tt");
  ConstituentEvents& e = picker_->Events();
  // A failing change or key report has no caller to go back to: it is logged.
  e.Change = [this] {
    // PutValue raises this flag around its own SetValue; without the test, a date set by the
    // control would count as a user edit.
    if (settingDate_) return;
    DtmControls::TrapErrorsOn(logger_, L"DTPicker_Change", [&] { PickerReport(hotResetDate_); });
  };
  // Clicks and keys are judged against the last date put, changes against hotResetDate_. After a
  // device value of 10:00 and a page value of 11:00, a click at 11:00 is not hot, while a change
  // to 11:30 is hot and one back to 10:00 is not.
  e.Click = [this] { DtmControls::TrapErrorsOn(logger_, L"DTPicker_Click", [&] { PickerReport(valueDate_); }); };
  e.KeyPress = [this](short&) {
    DtmControls::TrapErrorsOn(logger_, L"DTPicker_KeyPress", [&] { PickerReport(valueDate_); });
  };
  e.GotFocus = [this] { DtmControls::TrapErrorsOn(logger_, L"UserControl_EnterFocus", [&] { FocusEntered(); }); };
  return true;
}

void DTMDateTimeControl::StartUp() {
  name_.clear();
  // Set directly and not through PutValue, so the picker and both reference dates stay untouched.
  value_ = Variant::Text(L"");
  hot_ = false;
  access_ = 2;
  PutDataMode(2);
  statusMode_ = 0;
  source_ = 0;
  DTMStatusControl::Table().Put(*status_, L"IDTMStatusControl_Stretch", Variant::Boolean(false));
  SetSizeTwips(2925, 420);
}

// With the format string cleared, Value uses com::FormatDate until an item definition brings a
// pattern.
void DTMDateTimeControl::InitNewProperties() {
  formatString_.clear();
  helpKey_.clear();
  PutSource(0);
  PutDataMode(2);
  DTMStatusControl::Table().Put(*status_, L"IDTMStatusControl_Stretch", Variant::Boolean(false));
}

void DTMDateTimeControl::Layout() {
  if (!picker_ || OwnWindow().m_hWnd == nullptr) return;
  int width = WidthTwips();
  int height = HeightTwips();
  // Too small a size is raised to a usable one: 300 by 90 twips becomes 500 by 150.
  if (height <= 100) height = 150;
  if (width < 500) width = 500;
  if (width != WidthTwips() || height != HeightTwips()) {
    SetSizeTwips(width, height);
    // Read back, so that the picker is fitted to the width the control really has after resizing.
    width = WidthTwips();
  }
  const int statusWidth = PixelsToTwips(platform::ui::WindowRectInParent(status_->Window()).Width());
  // The picker takes what the status icon leaves, after a gap of 10 twips: with an icon of 375 and
  // a control of 2925, it starts at 385 and is 2540 wide.
  picker_->MoveTwips(statusWidth + 10, 0, width - statusWidth - 10, height);
}

void DTMDateTimeControl::InitControl(IGenericDtm* dtm) { DataControlCore::InitControl(dtm); }

void DTMDateTimeControl::PutVisible(bool visible) {
  visible_ = visible;
  picker_->SetVisible(visible);
  status_->Window().ShowWindow(visible ? SW_SHOW : SW_HIDE);
  tooltipLabel_->SetVisible(visible);
  NotifyProperty(L"IDtmControl_Visible");
}

// Reads the picker afresh and overwrites value_, so the result is text whatever type was put. With
// the pattern yyyy-MM-dd, 5 March 2024 gives "2024-03-05"; without a pattern, a date that cannot
// be formatted gives an empty text.
Variant DTMDateTimeControl::Value() {
  const DATE date = picker_->Value();
  if (formatString_.empty()) {
    value_ = Variant::Text(com::FormatDate(date).value_or(std::wstring()));
  } else {
    value_ = Variant::Text(FormatDatePattern(date, formatString_));
  }
  return value_;
}

void DTMDateTimeControl::PutValue(const Variant& value) {
  DtmControls::TrapErrorsOn(logger_, L"IDTMDataControl_Value", [&] {
    picker_->SetCustomFormat(formatString_);
    // The previous value is the value being put, not the one it replaces.
    previousValue_ = value;
    value_ = value;
    valueDate_ = value.ToDate();
    bool shown = false;
    {
      // The inner scope limits the flag to the SetValue call, so it is down again before the
      // failure check and the notification.
      FlagScope setting(settingDate_);
      shown = picker_->SetValue(valueDate_);
    }
    if (!shown) throw DtmControls::RuntimeError(kErrInvalidPropertyValue, L"Invalid property value");
    NotifyProperty(L"IDTMDataControl_Value");
  });
}

void DTMDateTimeControl::PutDeviceValue(const Variant& value) {
  DtmControls::TrapErrorsOn(logger_, L"DateTime Control IDTMDataControl_SetDeviceValue", [&] {
    // While the value is hot the user's edit stands: the device value is dropped, not kept for
    // later.
    if (hot_) return;
    PutValue(value);
    // The reference of the change report follows every shown device value,
    // so that the user's first change is judged against what the device said.
    hotResetDate_ = picker_->Value();
  });
}

void DTMDateTimeControl::PutHot(bool hot) {
  hot_ = hot;
  if (hot) {
    picker_->SetCalendarBackColor(kColorHot);
    // An invalid-value status outranks the user-changed one and stays.
    if (StatusControlMode() != DtmStatusInvalidValue) PutStatusControlMode(DtmStatusUserChanged);
  } else {
    PutStatusControlMode(DtmStatusNone);
    picker_->SetCalendarBackColor(kColorWindow);
    // Leaving the hot state makes the date now shown the reference for later changes.
    hotResetDate_ = picker_->Value();
  }
  NotifyProperty(L"IDTMDataControl_Hot");
}

void DTMDateTimeControl::PickerReport(DATE reference) {
  // The hot state is settled before the edit is reported, and a user who returns to the reference
  // date clears it again.
  PutHot(picker_->Value() != reference);
  ReportUserEdit();
}

void DTMDateTimeControl::PutToolTipText(const std::wstring& text) {
  tooltipText_ = text;
  NotifyProperty(L"ToolTipText");
}

void DTMDateTimeControl::ReadItemAttributes() {
  if (!itemNode_) return;
  com::ComPtr<IXMLDOMNode> dom;
  if (FAILED(itemNode_->QueryInterface(uuidof<IXMLDOMNode>(), dom.OutVoid()))) return;
  com::Bstr nodeName;
  if (FAILED(dom->get_nodeName(nodeName.Out())) || nodeName.str() != L"dataItem") return;
  // A missing attribute leaves its field as it was, so the earlier help key or pattern stays in
  // force.
  auto read = [&](const wchar_t* attribute, std::wstring& field) {
    com::Variant value;
    com::Bstr name(attribute);
    if (FAILED(dom->getAttribute(name.get(), value.Out())) || value.vt() == VT_NULL || value.vt() == VT_EMPTY) return;
    field = Variant(value).ToText();
  };
  read(L"help", helpKey_);
  read(L"formatString", formatString_);
}

void DTMDateTimeControl::PutDataItemDef(IDispatch* node) {
  CheckNodeObject(node);
  itemNode_ = node;
  // Has to come before UpdateTooltip, which looks up the help key read here. A new format string
  // reaches the picker with the next PutValue.
  ReadItemAttributes();
  UpdateTooltip();
  NotifyProperty(L"IDTMDataControl_DataItemDef");
}

void DTMDateTimeControl::UpdateTooltip() {
  tooltipText_ = LocalString(helpKey_);
  // The old tooltip goes in either case; a hidden control gets no new one.
  DestroyTooltip();
  if (visible_) BuildTooltip();
}

void DTMDateTimeControl::BuildTooltip() { CreateTooltip(*picker_, OwnWindow(), 10000, 500); }

const DtmControls::MemberTable<DTMDateTimeControl>& DTMDateTimeControl::Table() {
  static const DtmControls::MemberTable<DTMDateTimeControl> table = DataControlMembers<DTMDateTimeControl>();
  return table;
}

const std::vector<PersistedProperty>& DTMDateTimeControl::Persisted() const {
  using CV = com::Variant;
  PersistedProperty value;
  value.name = L"IDTMDataControl_Value";
  value.readDefault = [](DataControlCore&) { return CV::Str(L"test"); };
  value.writeDefault = [](DataControlCore&) { return CV::Str(L""); };
  // Read into TooltipLabel's plain tooltip; written from the control's tooltip text.
  PersistedProperty tip;
  tip.name = L"ToolTipText";
  tip.readDefault = [](DataControlCore&) { return CV::Str(L""); };
  tip.get = [](DataControlCore& c) { return Variant::Text(c.ToolTipText()); };
  tip.put = [](DataControlCore& c, const Variant& v) {
    // The cast holds because this property is only in the list that DTMDateTimeControl itself
    // returns.
    static_cast<DTMDateTimeControl&>(c).tooltipLabel_->SetToolTipText(v.ToText());
  };
  // Built once and shared by all instances, so the accessors take the control as an argument and
  // capture none. WriteOrder refers to these entries by position.
  static const std::vector<PersistedProperty> list =
      PersistedList()
          .Add(L"IDTMDataControl_Name", CV::Str(L""))
          .Add(L"IDtmControl_Name", [](DataControlCore& c) { return CV::Str(c.Name()); })
          .Add(L"IDTMDataControl_Active", CV::Bool(true))
          .Add(L"IDtmControl_Enable", CV::Bool(true))
          .Add(L"IDTMDataControl_Hot", CV::Bool(false))
          .Add(L"IDtmControl_Visible", CV::Bool(true))
          .Add(L"IDTMDataControl_CanSubscribe", CV::Bool(true))
          .Add(value)
          .Add(L"IDTMDataControl_PreviousValue", CV::Str(L""))
          .Add(L"IDTMDataControl_Access", CV::I4(2))
          .Add(L"IDtmControl_DataMode", CV::I4(2))
          .Add(L"IDTMDataControl_Source", CV::I4(0))
          .Add(tip)
          .Take();
  return list;
}

// Positions in the Persisted list: the value (7) and previous value (8) are written before
// CanSubscribe (6). An entry added to or moved in that list means adjusting these numbers.
std::vector<std::size_t> DTMDateTimeControl::WriteOrder() const { return {0, 1, 2, 3, 4, 5, 7, 8, 6, 9, 10, 11, 12}; }

}  // namespace controls
