/*
 * Turns a bit-coded value into a caption and opens a DTM function when that caption is clicked. An
 * enumeration node fills entries_; PutValue and PutDeviceValue then run ComposeCaption, which
 * joins defaultText_ with the matching labels and fits the control to the result. Value goes the
 * other way and looks the caption up among the entries. CreateParts has to succeed before StartUp,
 * which uses label1_ unchecked. Reading an enumeration does not compose the caption, so its labels
 * appear with the next value put.
 */
#include "controls/display/LaunchLabel.h"

#include "controls/display/LaunchButton.h"
#include "controls/entry/EnumEntries.h"
#include "controls/library/ControlClasses.h"
#include "xmldocs/generic/XmlDomNode.h"

namespace controls {

using DtmControls::Variant;

DTMDataLaunchLabel::DTMDataLaunchLabel()
    : DataControlObject(DtmControls::CLSID_DTMDataLaunchLabel, kEventsIID, L"DTMDataLaunchLabel", L"DtmDataCombo") {}

DTMDataLaunchLabel::~DTMDataLaunchLabel() {
  DestroyTooltip();
  label1_.reset();
}

bool DTMDataLaunchLabel::CreateParts() {
  // The label's design size: 1545 x 315 twips.
  label1_.reset(static_cast<LabelElement*>(
      CreateConstituent(ConstituentKind::Label, OwnWindow(), RECT{0, 0, 103, 21}, 1, L"Label1").release()));
  // Without a label nothing further is set up and the caller learns of it by the false result.
  if (!label1_) return false;
  label1_->SetCaption(L"Label1");
  // No status icon on this control.
  status_->Window().ShowWindow(SW_HIDE);
  // No trap is needed here because ClickCaption has its own; the focus handler below wraps its
  // call itself.
  label1_->Events().Click = [this] { ClickCaption(); };
  label1_->Events().GotFocus = [this] {
    DtmControls::TrapErrorsOn(logger_, L"UserControl_EnterFocus", [&] { FocusEntered(); });
  };
  return true;
}

void DTMDataLaunchLabel::StartUp() {
  label1_->SetCaption(L"");
  label1_->SetVisible(true);
  PutDefaultText(L"");
  // While no enumeration has been read, ComposeCaption returns before it would convert this empty
  // text to a number.
  PutValue(Variant::Text(label1_->Caption()));
  PutSource(0);
  PutDataMode(2);
  // Written straight to the field, so unlike PutLaunchType this sends no change notification.
  launchType_ = 1;
  access_ = 2;
}

void DTMDataLaunchLabel::InitNewProperties() {}

void DTMDataLaunchLabel::Layout() {
  if (!label1_ || OwnWindow().m_hWnd == nullptr) return;
  label1_->MoveTwips(0, 0, label1_->Width(), label1_->Height());
  SizeToCaption();
}

// Fits the control to the label, after first fitting the label to its caption when AutoSize is on.
// Setting the size can lead back here through Layout, and sizing_ ends that inner call.
void DTMDataLaunchLabel::SizeToCaption() {
  if (!label1_ || OwnWindow().m_hWnd == nullptr || sizing_) return;
  // An AutoSize that was never put is empty and counts as off, so the label keeps its present
  // size.
  if (KeptProperty(L"AutoSize").IsEmpty() ? false : KeptProperty(L"AutoSize").ToBool()) {
    // An automatically sized label takes its caption's extent, with the
    // pixel the label keeps free on each side and its border.
    const SIZE extent = platform::ui::MeasureText(label1_->Font(), label1_->Caption());
    const int border = label1_->BorderStyle() != 0 ? 2 : 0;
    // A borderless caption of 50 by 13 pixels gives 52 by 13; with a border it gives 56 by 17. At
    // 15 twips a pixel the borderless label is 780 twips wide and the control 880.
    label1_->MoveTwips(0, 0, PixelsToTwips(extent.cx + 2 + 2 * border), PixelsToTwips(extent.cy + 2 * border));
  }
  // The new size resizes the control again: the rule then finds it settled.
  sizing_ = true;
  SetSizeTwips(label1_->Width() + 100, label1_->Height() + 100);
  sizing_ = false;
}

// The DTM object is stored and handed to the resources before the prefix is put again, since
// localising it depends on that object.
void DTMDataLaunchLabel::InitControl(IGenericDtm* dtm) {
  dtm_ = dtm;
  resources_.SetGenericDtm(dtm);
  logger_ = DtmControls::Log::CreateLogger(dtm, loggerName_);
  // A prefix restored before the DTM object was known is localised now.
  PutDefaultText(defaultText_);
}

bool DTMDataLaunchLabel::Enable() {
  // While the label exists its own state is the answer and replaces the stored flag.
  if (label1_) enabled_ = label1_->Enabled();
  return enabled_;
}

void DTMDataLaunchLabel::PutEnable(bool enable) {
  enabled_ = enable;
  // The caption is never greyed.
  if (label1_) label1_->SetEnabled(true);
  NotifyProperty(L"IDtmControl_Enable");
}

void DTMDataLaunchLabel::PutVisible(bool visible) {
  visible_ = visible;
  if (label1_) label1_->SetVisible(visible);
  NotifyProperty(L"IDtmControl_Visible");
}

void DTMDataLaunchLabel::PutFunctionId(LONG id) {
  functionId_ = id;
  NotifyProperty(L"IDTMControl_FunctionID");
}

void DTMDataLaunchLabel::PutLaunchType(LONG type) {
  launchType_ = type;
  NotifyProperty(L"IDtmControl_LaunchType");
}

void DTMDataLaunchLabel::PutDefaultText(const std::wstring& text) {
  defaultText_ = LocalString(text);
  // The caption now holds the prefix alone; the entry labels return when ComposeCaption next runs.
  if (label1_) label1_->SetCaption(defaultText_);
  SizeToCaption();
  NotifyProperty(L"IDtmControl_DefaultText");
}

void DTMDataLaunchLabel::PutToolTipText(const std::wstring& text) {
  // Shown only from the next UpdateTooltip, which sets the description again.
  tooltipText_ = text;
  NotifyProperty(L"ToolTipText");
}

// Reading changes state: the previous value is emptied, and value_ may be replaced by the code
// found for the caption.
Variant DTMDataLaunchLabel::Value() {
  previousValue_ = Variant();
  ValueFromCaption();
  return value_;
}

void DTMDataLaunchLabel::PutValue(const Variant& value) {
  previousValue_ = value;
  // Stored before composing, because ComposeCaption reads the field. If composing raises, the
  // value stays stored but no notification goes out.
  value_ = value;
  ComposeCaption();
  NotifyProperty(L"IDTMDataControl_Value");
}

void DTMDataLaunchLabel::PutDeviceValue(const Variant& value) {
  // A device value that fails to convert ends in the log instead of reaching the caller.
  // ComposeCaption comes first, so such a failure also skips PutValue and its notification.
  DtmControls::TrapErrorsOn(logger_, L"DataLabel IDTMDataControl_SetDeviceValue", [&] {
    value_ = value;
    ComposeCaption();
    PutValue(value);
  });
}

void DTMDataLaunchLabel::ComposeCaption() {
  composedText_ = L"0";
  // Here the text on screen stays as it was; only composedText_ has gone back to 0.
  if (!entries_ || value_.IsNull()) return;
  const LONG value = value_.ToLong();
  for (const DtmControls::EnumData& entry : *entries_) {
    const LONG code = Variant::Text(entry.code.str()).ToLong();
    // An entry counts when all its bits are set, so value 5 takes codes 1, 4 and 5 but not 2 or 6.
    // Code 0 matches every value.
    if ((value & code) != code) continue;
    // The 0 stands for no match yet: the first label replaces it and later ones are joined on.
    // Value 5 with codes 1, 2 and 4 labelled A, B and C gives "A | C"; if nothing matches, 0 is
    // shown after the prefix.
    composedText_ = composedText_ == L"0" ? entry.Local.str() : composedText_ + L" | " + entry.Local.str();
  }
  if (label1_) label1_->SetCaption(defaultText_ + composedText_);
  SizeToCaption();
}

void DTMDataLaunchLabel::ValueFromCaption() {
  if (!entries_ || !label1_) return;
  for (const DtmControls::EnumData& entry : *entries_) {
    // The whole caption must equal one label, so "A | C" leaves value_ alone. The loop runs on
    // after a match, so the last of several equal labels wins, and its code is stored as text.
    if (entry.Local.str() == label1_->Caption()) value_ = Variant::Text(entry.code.str());
  }
}

void DTMDataLaunchLabel::ClickCaption() {
  // LaunchDtmFunction raises when the object it needs is missing or the call fails; the trap keeps
  // that error inside the click.
  DtmControls::TrapErrorsOn(logger_, L"Label1_Click", [&] {
    LaunchDtmFunction(launchType_, functionId_, dtm_.get(), container_.get());
  });
}

void DTMDataLaunchLabel::PutDataItemDef(IDispatch* node) {
  CheckNodeObject(node);
  itemNode_ = node;
  // Read before the tooltip is updated, which takes its text from the item's description.
  ReadDataItem();
  UpdateTooltip();
  NotifyProperty(L"IDTMDataControl_DataItemDef");
}

void DTMDataLaunchLabel::UpdateTooltip() {
  tooltipText_ = LocalString(item_.Description.str());
  // One tooltip window at a time: each focus replaces the earlier one.
  DestroyTooltip();
  BuildTooltip();
}

void DTMDataLaunchLabel::BuildTooltip() { CreateTooltip(OwnWindow(), OwnWindow(), 10000, 500); }

void DTMDataLaunchLabel::PutEnumDataDef(IDispatch* node) {
  CheckNodeObject(node);
  // The node is kept even if reading it then yields nothing, in which case the earlier entries
  // stay in use.
  enumNode_ = node;
  ReadEnumeration(node);
}

// Collects the entries in a local list and replaces entries_ only at the end. A null node, one
// that is not an XML node, another element or an error halfway therefore leaves the earlier list
// whole.
void DTMDataLaunchLabel::ReadEnumeration(IDispatch* node) {
  if (node == nullptr) return;
  com::ComPtr<IXMLDOMNode> dom;
  if (FAILED(node->QueryInterface(uuidof<IXMLDOMNode>(), dom.OutVoid()))) return;
  const xml::Node element = dom->Handle();
  if (element.isNull() || element.nodeName() != L"enumeration") return;
  std::vector<DtmControls::EnumData> entries;
  for (const xml::Node& child : element.childNodes()) {
    // A comment or text child, or one without both name and code, gives no
    // entry: the list holds only entries that have a code to compare.
    if (child.nodeType() != xml::NodeType::Element) continue;
    const std::optional<std::wstring> name = child.getAttribute(L"name");
    const std::optional<std::wstring> code = child.getAttribute(L"code");
    if (!name || !code) continue;
    const std::optional<std::wstring> label = child.getAttribute(L"label");
    // A missing label is an error, whereas a child lacking its name or code was merely skipped
    // above.
    if (!label) throw DtmControls::RuntimeError(DtmControls::kErrInvalidUseOfNull, L"Invalid use of Null");
    // Tested before adding, so exactly kMaxEnumEntries entries are accepted and one more raises.
    if (entries.size() >= kMaxEnumEntries) throw DtmControls::RuntimeError(DtmControls::kErrOverflow, L"Overflow");
    DtmControls::EnumData entry;
    entry.name = com::Bstr(*name);
    entry.code = com::Bstr(*code);
    entry.Label = com::Bstr(*label);
    // Localised once, at reading; this is the text that captions show and are compared with.
    entry.Local = com::Bstr(LocalString(*label));
    entry.FunctionId = entry.Image = com::Bstr(L"");
    entries.push_back(std::move(entry));
  }
  // An enumeration without usable children still sets an empty list: HasEnumData is then false,
  // yet ComposeCaption no longer returns early and shows 0.
  entries_ = std::move(entries);
}

void DTMDataLaunchLabel::RenameEntry(const std::wstring& code, const std::wstring& text) {
  // Raises only if no enumeration was ever read; an empty list passes.
  if (!entries_) throw DtmControls::RuntimeError(DtmControls::kErrSubscriptOutOfRange, L"Subscript out of range");
  RenameEnumEntries(*entries_, code, text);
}

HRESULT DTMDataLaunchLabel::get_EnumDataDef(IDispatch** node) { return EnumNodeOut(enumNode_.get(), node); }

HRESULT DTMDataLaunchLabel::putref_EnumDataDef(IDispatch* node) {
  // Errors raised inside become the returned HRESULT, so no exception crosses the COM call.
  return DtmControls::ReturnErrors([&] { PutEnumDataDef(node); });
}

HRESULT DTMDataLaunchLabel::UpdateEnumString(BSTR code, BSTR text) {
  return DtmControls::ReturnErrors([&] { RenameEntry(com::BstrToWString(code), com::BstrToWString(text)); });
}

const DtmControls::MemberTable<DTMDataLaunchLabel>& DTMDataLaunchLabel::Table() {
  using C = DTMDataLaunchLabel;
  using V = Variant;
  // Built on the first call and shared by all labels, so the accessors receive their control as an
  // argument.
  static const DtmControls::MemberTable<C> table = [] {
    DtmControls::MemberTable<C> t = DataControlMembers<C>();
    auto label = [](C& c) -> LabelElement& {
      // Label members used while no label exists raise an error instead of reaching through a null
      // pointer.
      if (!c.label1_) throw DtmControls::RuntimeError(DtmControls::kErrObjectNotSet);
      return *c.label1_;
    };
    t.Property(L"IDTMControl_FunctionID", [](C& c) { return V::Long(c.FunctionId()); },
               [](C& c, const V& v) { c.PutFunctionId(v.ToLong()); })
        .Property(L"IDtmControl_LaunchType", [](C& c) { return V::Long(c.LaunchType()); },
                  [](C& c, const V& v) { c.PutLaunchType(v.ToLong()); })
        .Property(L"IDtmControl_DefaultText", [](C& c) { return V::Text(c.DefaultText()); },
                  [](C& c, const V& v) { c.PutDefaultText(v.ToText()); })
        .Property(L"IDTMEnumeration_EnumDataDef", [](C& c) { return DataControlObjectValue(c.EnumDataDef()); },
                  [](C& c, const V& v) { c.PutEnumDataDef(DataControlDispatchOf(v).get()); })
        .Property(L"IDTMEnumeration_HasEnumData", [](C& c) { return V::Boolean(c.HasEnumData()); })
        .Property(L"Caption", [label](C& c) { return V::Text(label(c).Caption()); });
    AddLabelPassThrough(t, label);
    // An automatically sized label follows its caption at once.
    t.Property(L"AutoSize", [](C& c) { return V::Boolean(!c.KeptProperty(L"AutoSize").IsEmpty() && c.KeptProperty(L"AutoSize").ToBool()); },
               [](C& c, const V& v) {
                 // Stored first because SizeToCaption reads it back. Switching it off keeps the
                 // label at its last size.
                 c.PutKeptProperty(L"AutoSize", V::Boolean(v.ToBool()));
                 c.SizeToCaption();
               });
    return t;
  }();
  return table;
}

const std::vector<PersistedProperty>& DTMDataLaunchLabel::Persisted() const {
  using CV = com::Variant;
  // Also built once and shared, so it can hold names and fixed defaults but nothing of a single
  // label.
  static const std::vector<PersistedProperty> list =
      PersistedList()
          .AddFlagsAndNames()
          .Add(L"IDTMDataControl_Value", CV::Str(L"Label1"))
          .Add(L"IDTMDataControl_PreviousValue", CV::Str(L""))
          .Add(L"IDTMDataControl_Access", CV::I4(2))
          .Add(L"IDTMDataControl_Source", CV::I4(0))
          .Add(L"IDtmControl_DataMode", CV::I4(2))
          .Add(L"IDTMDataControl_CanSubscribe", CV::Bool(true))
          .Add(L"IDTMControl_FunctionID", CV::I4(0))
          .Add(L"IDtmControl_LaunchType", CV::I4(0))
          .Add(L"IDtmControl_DefaultText", CV::Str(L""))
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

}  // namespace controls
