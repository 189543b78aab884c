/*
 * Runs the state of a control that shows one data item. StartControl brings up the status control,
 * the constituents and the layout in that order; InitControl then supplies the DTM, and
 * PutDataItemDef parses the item's attributes, from which the tooltip is built. An edit is
 * compared with deviceText_, the outcome sets the hot state, which drives the edit element's
 * background and the status icon, and the container is told last. Persisted properties are
 * restored and stored through one list, whose read order matters because a default may depend on
 * an entry read earlier.
 */
#include "controls/common/DataControlBase.h"

#include <numeric>

#include "xmldocs/generic/XmlDomNode.h"

namespace controls {

using DtmControls::Variant;

// Only the space character counts as a blank; tabs and line breaks stay. For " a b  " the last
// other character is at index 3, so the first 4 characters, " a b", are kept.
std::wstring TrimTrailingBlanks(const std::wstring& text) {
  const std::size_t end = text.find_last_not_of(L' ');
  return end == std::wstring::npos ? std::wstring() : text.substr(0, end + 1);
}

// For " a b  " begin is 1 and the last non-blank is 3, giving 3 characters, "a b". Once begin is
// found, the search from the end cannot fail.
std::wstring TrimBlanks(const std::wstring& text) {
  const std::size_t begin = text.find_first_not_of(L' ');
  if (begin == std::wstring::npos) return std::wstring();
  return text.substr(begin, text.find_last_not_of(L' ') - begin + 1);
}

Variant DataControlObjectValue(IUnknown* object) {
  VARIANT raw;
  VariantInit(&raw);
  raw.vt = VT_DISPATCH;
  IDispatch* dispatch = nullptr;
  // In both branches raw ends up owning one reference: QueryInterface counted it, or AddRef does
  // so here. A null object skips the query and becomes a VT_DISPATCH holding null, not an empty
  // value.
  if (object != nullptr && FAILED(object->QueryInterface(uuidof<IDispatch>(), reinterpret_cast<void**>(&dispatch)))) {
    raw.vt = VT_UNKNOWN;
    raw.punkVal = object;
    object->AddRef();
  } else {
    raw.pdispVal = dispatch;
  }
  Variant value(com::Variant::Attach(&raw));
  return value;
}

// Empty and Null give a null pointer. Only the plain object types pass: a by-reference variant or
// a number is a type mismatch.
com::ComPtr<IUnknown> DataControlUnknownOf(const Variant& value) {
  const VARIANT& raw = value.raw();
  if (raw.vt == VT_EMPTY || raw.vt == VT_NULL) return {};
  if (raw.vt == VT_DISPATCH) return com::ComPtr<IUnknown>(raw.pdispVal);
  if (raw.vt == VT_UNKNOWN) return com::ComPtr<IUnknown>(raw.punkVal);
  throw DtmControls::RuntimeError(DtmControls::kErrTypeMismatch);
}

// A null object stays null; an object that has no IDispatch is refused instead of being turned
// into null.
com::ComPtr<IDispatch> DataControlDispatchOf(const Variant& value) {
  com::ComPtr<IDispatch> dispatch;
  if (auto unknown = DataControlUnknownOf(value)) {
    if (FAILED(unknown->QueryInterface(uuidof<IDispatch>(), dispatch.OutVoid())))
      throw DtmControls::RuntimeError(DtmControls::kErrTypeMismatch);
  }
  return dispatch;
}

PersistedList& PersistedList::Add(std::wstring name, com::Variant fixedDefault) {
  return Add(std::move(name), [fixedDefault](DataControlCore&) { return fixedDefault; });
}

// Leaves writeDefault, get and put empty, so one default serves reading and writing, and the value
// goes through the member of that name.
PersistedList& PersistedList::Add(std::wstring name, std::function<com::Variant(DataControlCore&)> readDefault) {
  PersistedProperty p;
  p.name = std::move(name);
  p.readDefault = std::move(readDefault);
  return Add(std::move(p));
}

PersistedList& PersistedList::Add(PersistedProperty property) {
  list_.push_back(std::move(property));
  return *this;
}

PersistedList& PersistedList::AddFlagsAndNames() {
  using CV = com::Variant;
  // The two names must stay in this order. Swapped, the fixed default "" of IDTMDataControl_Name
  // would be put last and wipe a name stored only under IDtmControl_Name.
  return Add(L"IDTMDataControl_Active", CV::Bool(true))
      .Add(L"IDtmControl_Enable", CV::Bool(true))
      .Add(L"IDTMDataControl_Hot", CV::Bool(false))
      .Add(L"IDtmControl_Visible", CV::Bool(true))
      .Add(L"IDTMDataControl_Name", CV::Str(L""))
      .Add(L"IDtmControl_Name", [](DataControlCore& c) { return CV::Str(c.Name()); });
}

// The default is built from the host's font at the moment of reading or writing, not when the list
// is made.
PersistedList& PersistedList::AddFont() {
  return Add(L"Font", [](DataControlCore& c) {
    return com::Variant::Unknown(DtmControls::MakeStdFont(c.HostFont()).get());
  });
}

// Has its own get and put, so the control's ToolTipText member is bypassed. Without an edit
// element it reads as "" and a put is dropped.
PersistedList& PersistedList::AddElementToolTip() {
  PersistedProperty tip{L"ToolTipText", [](DataControlCore&) { return com::Variant::Str(L""); }, {},
                        [](DataControlCore& c) {
                          const Constituent* element = c.EditElement();
                          return Variant::Text(element != nullptr ? element->ToolTipText() : std::wstring());
                        },
                        [](DataControlCore& c, const Variant& v) {
                          if (Constituent* element = c.EditElement()) element->SetToolTipText(v.ToText());
                        }};
  return Add(std::move(tip));
}

PersistedList& PersistedList::AddMouseIcon() {
  PersistedProperty icon{L"MouseIcon", [](DataControlCore&) { return com::Variant(); }, {},
                         [](DataControlCore& c) { return c.KeptProperty(L"MouseIcon"); },
                         [](DataControlCore& c, const Variant& v) { c.PutKeptProperty(L"MouseIcon", v); }};
  return Add(std::move(icon));
}

DataControlCore::DataControlCore(std::wstring loggerName, std::wstring tooltipKind)
    : loggerName_(std::move(loggerName)), tooltipKind_(std::move(tooltipKind)) {
  // Made here and not in StartControl, so that StatusControl() has an object to refer to from
  // construction on.
  status_ = com::MakeObject<DTMStatusControl>();
}

DataControlCore::~DataControlCore() = default;

// The control's own window must exist already, as the status control is activated in it. A failing
// step throws and leaves the later ones undone.
void DataControlCore::StartControl() {
  // The embedded status control lives on the control's window at its left edge.
  DtmControls::RaiseIfFailed(status_->Start());
  const RECT place{0, 0, 25, 25};
  DtmControls::RaiseIfFailed(status_->OleDoVerb(OwnWindow(), &place));
  if (!CreateParts()) throw DtmControls::RuntimeError(DtmControls::kErrInternal, L"The constituents cannot be made");
  StartUp();
  // Still false while StartUp runs, and true by the time Layout is called.
  startedUp_ = true;
  Layout();
}

void DataControlCore::StopControl() {
  // Termination: the data type controller, the logger and the item node go;
  // the tooltip window is destroyed with its object, the status control with
  // its window; the DTM object and the container are let go, so that a
  // control someone still holds keeps neither alive.
  dataType_.reset();
  itemNode_ = nullptr;
  logger_ = DtmControls::Logger();
  resources_.SetGenericDtm(nullptr);
  dtm_ = nullptr;
  container_ = nullptr;
  // DestroyTooltip makes a tooltip object when there is none, so the reset has to come after it.
  DestroyTooltip();
  tooltip_.reset();
  if (status_) {
    status_->OleClose();
    status_->Stop();
  }
}

int DataControlCore::WidthTwips() {
  CWnd& own = OwnWindow();
  return own.m_hWnd != nullptr ? PixelsToTwips(platform::ui::WindowRectInParent(own).Width()) : 0;
}

int DataControlCore::HeightTwips() {
  CWnd& own = OwnWindow();
  return own.m_hWnd != nullptr ? PixelsToTwips(platform::ui::WindowRectInParent(own).Height()) : 0;
}

// Keeps the window's place. A size one twip over a whole number of pixels takes a full extra
// pixel, so WidthTwips can answer more than was asked for; 0 stays 0.
void DataControlCore::SetSizeTwips(int width, int height) {
  CWnd& own = OwnWindow();
  if (own.m_hWnd == nullptr) return;
  const RECT r = platform::ui::WindowRectInParent(own);
  own.MoveWindow(r.left, r.top, (width + kTwipsPerPixel - 1) / kTwipsPerPixel,
                 (height + kTwipsPerPixel - 1) / kTwipsPerPixel);
}

void DataControlCore::ResizeTwips(int widthTwips, int heightTwips) {
  SetSizeTwips(widthTwips, heightTwips);
  Layout();
}

void DataControlCore::NotifyProperty(const wchar_t* name) { NotifyChanged(name); }

// The status control receives the DTM as an automation argument of its own Init member, and a
// failure there is thrown after this control's fields are already set.
void DataControlCore::InitControl(IGenericDtm* dtm) {
  dtm_ = dtm;
  resources_.SetGenericDtm(dtm);
  logger_ = DtmControls::Log::CreateLogger(dtm, loggerName_);
  std::vector<Variant> arguments{DataControlObjectValue(dtm)};
  DTMStatusControl::Table().Call(*status_, L"IDTMControl_Init", arguments);
}

// Changes only the reference this control holds; the logger, the string lookup and the status
// control keep the DTM given to InitControl.
void DataControlCore::PutGenericDtm(IGenericDtm* dtm) {
  dtm_ = dtm;
  NotifyProperty(L"IDtmControl_GenericDtm");
}

void DataControlCore::PutContainer(IDtmContainerControl* container) {
  container_ = container;
  NotifyProperty(L"IDtmControl_DtmContainer");
}

void DataControlCore::PutDataMode(LONG mode) {
  dataMode_ = mode;
  NotifyProperty(L"IDtmControl_DataMode");
}

void DataControlCore::PutName(const std::wstring& name) {
  name_ = name;
  NotifyProperty(L"IDtmControl_Name");
}

// Sets the same name_ as PutName; the two differ only in the member name they notify.
void DataControlCore::PutDataControlName(const std::wstring& name) {
  name_ = name;
  NotifyProperty(L"IDTMDataControl_Name");
}

// The edit element has the last word: its state is copied into enabled_ at each get. Without one,
// the value last put is the answer.
bool DataControlCore::Enable() {
  if (Constituent* edit = EditElement()) enabled_ = edit->Enabled();
  return enabled_;
}

void DataControlCore::PutEnable(bool enable) {
  enabled_ = enable;
  if (Constituent* edit = EditElement()) edit->SetEnabled(enable);
  NotifyProperty(L"IDtmControl_Enable");
}

// Leaves a standing balloon tooltip alone; visible_ takes effect on it at the next UpdateTooltip.
void DataControlCore::PutVisible(bool visible) {
  visible_ = visible;
  if (Constituent* edit = EditElement()) edit->SetVisible(visible);
  if (Constituent* label = TooltipLabelElement()) label->SetVisible(visible);
  status_->Window().ShowWindow(visible ? SW_SHOW : SW_HIDE);
  NotifyProperty(L"IDtmControl_Visible");
}

void DataControlCore::PutHot(bool hot) {
  hot_ = hot;
  Constituent* edit = EditElement();
  if (hot) {
    if (edit) edit->SetBackColor(kColorHot);
    // An invalid-value icon outranks the changed-value icon, so further typing does not hide the
    // error.
    if (StatusControlMode() != DtmStatusInvalidValue) PutStatusControlMode(DtmStatusUserChanged);
  } else {
    PutStatusControlMode(DtmStatusNone);
    if (edit) edit->SetBackColor(kColorWindow);
    // Leaving the hot state makes the text now shown the one that later edits are compared with.
    // It is used for judging only once CaptureDeviceText has run.
    if (edit) deviceText_ = edit->WindowText();
  }
  NotifyProperty(L"IDTMDataControl_Hot");
  NotifyProperty(L"BackColor");
}

void DataControlCore::PutSource(LONG source) {
  source_ = source;
  NotifyProperty(L"IDTMDataControl_Source");
}

// Access 0 disables the control and any other value enables it. PutEnable is virtual, so a
// control's own enabling rule applies, and the Enable notification goes out before the Access one.
void DataControlCore::PutAccess(LONG access) {
  access_ = access;
  PutEnable(access != 0);
  NotifyProperty(L"IDTMDataControl_Access");
}

void DataControlCore::PutPreviousValue(const Variant& value) {
  previousValue_ = value;
  NotifyProperty(L"IDTMDataControl_PreviousValue");
}

void DataControlCore::PutActive(bool active) {
  active_ = active;
  NotifyProperty(L"IDTMDataControl_Active");
}

void DataControlCore::PutCanSubscribe(bool canSubscribe) {
  canSubscribe_ = canSubscribe;
  NotifyProperty(L"IDTMDataControl_CanSubscribe");
}

// The setters call this before they store anything, so a refused object leaves the earlier node in
// place.
void DataControlCore::CheckNodeObject(IDispatch* node) {
  if (node == nullptr) return;
  com::ComPtr<IXMLDOMNode> dom;
  if (FAILED(node->QueryInterface(uuidof<IXMLDOMNode>(), dom.OutVoid())))
    throw DtmControls::RuntimeError(DtmControls::kErrTypeMismatch);
}

// Looks up with find, as indexing would add an empty entry for each name merely asked for.
DataControlCore::Variant DataControlCore::KeptProperty(const std::wstring& name) const {
  auto found = kept_.find(name);
  return found == kept_.end() ? Variant() : found->second;
}

void DataControlCore::PutKeptProperty(const std::wstring& name, const Variant& value) {
  kept_[name] = value;
  NotifyProperty(name.c_str());
}

void DataControlCore::PutDataItemDef(IDispatch* node) {
  CheckNodeObject(node);
  itemNode_ = node;
  // Parsing comes before the tooltip, which takes its type and help text from the parsed item.
  ReadDataItem();
  UpdateTooltip();
  NotifyProperty(L"IDTMDataControl_DataItemDef");
}

void DataControlCore::PutDeviceDataDef(IDispatch* node) {
  CheckNodeObject(node);
  deviceNode_ = node;
  NotifyProperty(L"IDTMDataControl_DeviceDataDef");
}

// The mode goes first because putting mode 0 clears the text; the other way round the message
// would be lost. statusMode_ holds the mode asked for here, while PutHot changes the icon without
// touching it.
void DataControlCore::SetStatusMode(LONG mode, const std::wstring& message) {
  statusMode_ = mode;
  PutStatusControlMode(mode);
  PutStatusControlText(message);
}

// The log text is made from the pending error before that is cleared, so the next call does not
// log the same error again.
bool DataControlCore::ReportPendingError() {
  logger_.Error(DtmControls::PendingErrorLogText(DtmControls::PendingRuntimeError()));
  DtmControls::ClearPendingRuntimeError();
  return false;
}

// The text serves as a resource key. A balloon already standing is not rebuilt; the result is used
// when CreateTooltip next runs.
void DataControlCore::PutToolTipText(const std::wstring& text) {
  tooltipText_ = LocalString(text);
  NotifyProperty(L"ToolTipText");
}

// Fills item_ from the node's attributes through a table of attribute names and member pointers.
// With no node, or one not named dataItem, item_ keeps its earlier content.
void DataControlCore::ReadDataItem() {
  if (!itemNode_) return;
  com::ComPtr<IXMLDOMNode> dom;
  if (FAILED(itemNode_->QueryInterface(uuidof<IXMLDOMNode>(), dom.OutVoid()))) return;
  com::Bstr nodeName;
  if (FAILED(dom->get_nodeName(nodeName.Out())) || nodeName.str() != L"dataItem") return;
  struct Field {
    const wchar_t* attribute;
    com::Bstr DtmControls::DeviceDataItem::*field;
  };
  static const Field fields[] = {
      {L"name", &DtmControls::DeviceDataItem::name},         {L"type", &DtmControls::DeviceDataItem::Type},
      {L"formatString", &DtmControls::DeviceDataItem::FormatString},
      {L"access", &DtmControls::DeviceDataItem::Access},     {L"defaultValue", &DtmControls::DeviceDataItem::DefaultValue},
      {L"label", &DtmControls::DeviceDataItem::Label},       {L"unit", &DtmControls::DeviceDataItem::Unit},
      {L"source", &DtmControls::DeviceDataItem::Source},     {L"description", &DtmControls::DeviceDataItem::Description},
      {L"validators", nullptr},                              {L"help", &DtmControls::DeviceDataItem::Help},
  };
  for (const Field& f : fields) {
    com::Variant value;
    com::Bstr attribute(f.attribute);
    // A successful call is not enough: a Null or Empty value counts as absent, and the field keeps
    // what it had.
    if (FAILED(dom->getAttribute(attribute.get(), value.Out())) || value.vt() == VT_NULL || value.vt() == VT_EMPTY)
      continue;
    // The null member pointer marks the one attribute that is kept as a node instead of as text.
    if (f.field == nullptr) {
      // The item keeps the attribute node itself (its name and its value).
      const xml::Node attribute = dom->Handle().getAttributeNode(L"validators");
      com::ComPtr<IXMLDOMElement> object = xml::MakeNodeObject(attribute);
      item_.ValidatorNode = object.get();
      continue;
    }
    // The row's member pointer picks the field: for unit="mbar" the row L"unit" puts "mbar" into
    // item_.Unit. A new text attribute needs only a new row.
    item_.*f.field = com::Bstr(Variant(value).ToText());
  }
}

// Runs when an item is put and, by default, when the focus enters. It takes the text from the
// item's help again, so a text set by PutToolTipText lasts only until then.
void DataControlCore::UpdateTooltip() {
  if (!dataType_) dataType_ = std::make_unique<DtmControls::DataTypeController>();
  dataType_->SetDataType(Variant::Text(item_.Type.str()));
  tooltipText_ = LocalString(item_.Help.str());
  // Done even for a hidden control, so that no old balloon window is left behind.
  DestroyTooltip();
  if (visible_) BuildTooltip();
}

void DataControlCore::DestroyTooltip() {
  if (!tooltip_) tooltip_ = std::make_unique<cTooltip>();
  tooltip_->Destroy();
}

// Create comes first, as the settings and the controls are added to the tooltip it makes. The
// second window is optional and gets the same text as the first.
void DataControlCore::CreateTooltip(HWND first, HWND second, std::int32_t visibleTime, std::int32_t delayTime) {
  DtmControls::TrapTooltipErrors(logger_, tooltipKind_, [&] {
    if (!tooltip_) tooltip_ = std::make_unique<cTooltip>();
    tooltip_->Create(OwnWindow());
    std::int32_t maxWidth = 400;
    tooltip_->SetMaxWidth(maxWidth);
    tooltip_->SetVisibleTime(visibleTime);
    tooltip_->SetDelayTime(delayTime);
    tooltip_->AddControl(first, tooltipText_, false);
    if (second != nullptr) tooltip_->AddControl(second, tooltipText_, false);
  });
}

LONG DataControlCore::StatusControlMode() {
  return DTMStatusControl::Table().Get(*status_, L"IDTMStatusControl_Mode").ToLong();
}

void DataControlCore::PutStatusControlMode(LONG mode) {
  // The mode the icon shows already (each key of an edit puts the same):
  // nothing to redraw, and no tooltip window made anew. Mode 0 also clears
  // the text, and is always put.
  if (mode != 0 && status_->Mode() == mode) return;
  DTMStatusControl::Table().Put(*status_, L"IDTMStatusControl_Mode", Variant::Long(mode));
}

void DataControlCore::PutStatusControlText(const std::wstring& text) {
  // The text last put, still shown as it was then: nothing changes.
  if (statusTextPut_ && statusTextPut_->first == text && status_->Text() == statusTextPut_->second) return;
  DTMStatusControl::Table().Put(*status_, L"IDTMStatusControl_Text", Variant::Text(text));
  // The shown text is read back because it may differ from the one put. If something changes it
  // later, such as mode 0 clearing it, the comparison above fails and the same text is put again.
  statusTextPut_.emplace(text, status_->Text());
}

// A failure answered by the container is thrown on to whoever handles the edit.
void DataControlCore::ReportUserEdit() {
  if (container_) DtmControls::RaiseIfFailed(container_->UserValueChanged(SelfAsControl()));
}

// The first text wins; later calls change nothing, so what the user types cannot replace the
// device text here.
void DataControlCore::CaptureDeviceText(const std::wstring& shownText) {
  if (deviceTextKnown_) return;
  deviceText_ = shownText;
  deviceTextKnown_ = true;
}

// With device text "12", showing "123" makes the control hot and going back to "12" ends that.
// When both texts are empty, the hot state stays as it was.
void DataControlCore::JudgeHotAgainstDeviceText(const std::wstring& shownText, bool trimDeviceText) {
  if (!deviceTextKnown_) return;
  // Trims the stored device text itself, not a copy; the shown text is compared as passed, so the
  // caller trims it if needed.
  if (trimDeviceText) deviceText_ = TrimBlanks(deviceText_);
  if (shownText != deviceText_) {
    PutHot(true);
  } else if (!shownText.empty()) {
    PutHot(false);
  }
}

void DataControlCore::JudgeEditAgainstDeviceText(const std::wstring& shownText, bool trimDeviceText) {
  // Judged before the report, so the container already finds the new hot state. The report goes
  // out even when the text is back at the device text.
  JudgeHotAgainstDeviceText(shownText, trimDeviceText);
  ReportUserEdit();
}

// Gives 0, 1, 2 for three properties. An override must keep its indexes below the list's size,
// since WritePersisted does not check them; an index left out is not written.
std::vector<std::size_t> DataControlCore::WriteOrder() const {
  std::vector<std::size_t> order(Persisted().size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  return order;
}

void DataControlCore::ReadPersisted(const DtmControls::PropertyBag& bag) {
  for (const PersistedProperty& p : Persisted()) {
    // The default is worked out even when a value is stored, and after the earlier entries have
    // been put, which lets one entry's default use another's value. An exception leaves the
    // entries already put in place.
    const Variant stored = bag.ReadProperty(p.name, Variant(p.readDefault(*this)));
    if (p.put) {
      p.put(*this, stored);
    } else {
      PutMember(p.name, stored);
    }
  }
}

void DataControlCore::WritePersisted(DtmControls::PropertyBag& bag) {
  const std::vector<PersistedProperty>& properties = Persisted();
  for (std::size_t index : WriteOrder()) {
    const PersistedProperty& p = properties[index];
    // The bag gets the current value together with the default for writing, which may differ from
    // the one for reading.
    const Variant def(p.writeDefault ? p.writeDefault(*this) : p.readDefault(*this));
    const Variant current = p.get ? p.get(*this) : GetMember(p.name);
    bag.WriteProperty(p.name, current, def);
  }
}

}  // namespace controls
