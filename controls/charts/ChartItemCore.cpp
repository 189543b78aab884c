/*
 * Implements the common base behaviour of chart controls: start and stop, property storage with
 * change notification, reading of device data from XML nodes, and saving to and loading from a
 * property bag. InitControl connects a control to its DTM, which supplies the logger and the
 * resource strings, and the stop routines drop those links again. Loading goes through the Put
 * methods, so a restored property raises the same notification as one set by a caller. Writing
 * reads the fields back under the same keys, with defaults that have to agree with those used for
 * loading.
 */
#include "controls/charts/ChartItemCore.h"

#include <cwctype>

#include "controls/charts/TrendParts.h"
#include "controls/common/Constituent.h"
#include "controls/common/ErrorTrap.h"
#include "platform/xml/node_object.h"

namespace controls {

using DtmControls::RuntimeError;
using Variant = DtmControls::Variant;

// Works on the formatted, lower-cased text, so numeric variants and strings take the same path.
// Null counts as false, not as "not a number". Text such as "-1.#IND" is caught by the '#', while
// " -Inf " is trimmed, loses its sign and matches "inf". The infinity test compares the whole
// word, so "info" does not match.
bool IsNotANumber(const Variant& value) {
  const Variant formatted = DtmControls::FormatGeneralNumber(value);
  if (formatted.IsNull()) return false;
  std::wstring text = formatted.ToText();
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
  if (text.find(L"nan") != std::wstring::npos || text.find(L'#') != std::wstring::npos) return true;
  std::wstring_view word = text;
  while (!word.empty() && std::iswspace(word.front())) word.remove_prefix(1);
  while (!word.empty() && std::iswspace(word.back())) word.remove_suffix(1);
  // One sign at most is removed, so "--inf" is not taken as infinity.
  if (!word.empty() && (word.front() == L'+' || word.front() == L'-')) word.remove_prefix(1);
  if (word == L"inf" || word == L"infinity") return true;
  // A text of digits beyond the largest double converts to no number either.
  if (value.Type() == VT_BSTR && !word.empty() && (std::iswdigit(word.front()) || word.front() == L'.')) {
    // Converts the original value, not the trimmed word, so the sign is kept. "1e400" starts with
    // a digit and overflows VT_R8, which gives true; "12abc" fails with a different code and gives
    // false.
    com::Variant number;
    return VariantChangeType(number.get(), value.value().get(), 0, VT_R8) == DISP_E_OVERFLOW;
  }
  return false;
}

// Fills entries from the children of an "enumeration" element. With any other node, or one without
// children, entries keeps what it held before, so an earlier enumeration survives.
void ReadChartEnumeration(IDispatch* node, const DtmControls::ResourceManager& strings,
                          std::optional<std::vector<DtmControls::EnumData>>& entries) {
  const xml::Node element = DomNodeOf(node);
  if (element.isNull() || element.nodeName() != L"enumeration") return;
  const xml::NodeList children = element.childNodes();
  if (children.empty()) return;
  // The size is the child count plus one, so at least one blank entry ends the list. Three
  // children of which one lacks a code give four entries: two filled, two blank. The old list is
  // replaced here, before any child is read.
  entries.emplace(static_cast<std::size_t>(children.length()) + 1);
  // Unused entries stay in the list, so these fields get an empty text up front.
  for (DtmControls::EnumData& entry : *entries)
    entry.name = entry.code = entry.Label = entry.Local = entry.FunctionId = entry.Image = com::Bstr(L"");
  std::size_t next = 0;
  for (const xml::Node& child : children) {
    const std::optional<std::wstring> name = child.getAttribute(L"name");
    const std::optional<std::wstring> code = child.getAttribute(L"code");
    // A child without both attributes is skipped and next does not advance, which keeps the filled
    // entries contiguous at the front.
    if (!name || !code) continue;
    DtmControls::EnumData& entry = (*entries)[next];
    entry.name = com::Bstr(*name);
    entry.code = com::Bstr(*code);
    const std::optional<std::wstring> label = child.getAttribute(L"label");
    // Unlike name and code, a missing label ends the whole read. The caller is then left with the
    // new list, filled up to and including this entry's name and code.
    if (!label) throw RuntimeError(DtmControls::kErrInvalidUseOfNull);
    entry.Label = com::Bstr(*label);
    // The label doubles as the resource key: Label keeps the key, Local holds the text looked up
    // for it.
    entry.Local = com::Bstr(strings.GetResourceString(*label));
    ++next;
  }
}

ChartControlCore::~ChartControlCore() = default;
ChartItemCore::~ChartItemCore() = default;
HostedChartCore::~HostedChartCore() = default;

// The flag is stored even when there is no frame yet; only an existing frame is shown or hidden at
// once.
void HostedChartCore::PutVisible(bool visible) {
  visible_ = visible;
  if (frame_) frame_->Show(visible);
  NotifyChanged(L"IDtmControl_Visible");
}

// The colour is held by the host and not copied here. Host() is not const, hence the cast in this
// const getter.
COLORREF HostedChartCore::OwnBackColor() const { return const_cast<HostedChartCore*>(this)->Host().BackColor(); }
LONG HostedChartCore::BackColor() const { return static_cast<LONG>(OwnBackColor()); }
void HostedChartCore::PutBackColor(LONG color) { Host().SetBackColor(static_cast<COLORREF>(color)); }

void HostedChartCore::StopHosted() {
  logger_ = DtmControls::Logger();
  resources_.SetGenericDtm(nullptr);
  dtm_ = nullptr;
}

// Takes its error from the exception being handled, so it belongs inside a catch block.
void ChartControlCore::LogError(std::wstring_view operation) {
  const std::wstring line = DtmControls::ErrorOnLogText(operation, RuntimeError::FromCurrentException());
  logger_.Error(line);
}

// ---- site routines -------------------------------------------------------------------------

void ChartItemCore::StartItem() {
  active_ = enable_ = visible_ = canSubscribe_ = true;
  caption_.clear();
  name_.clear();
  unit_.clear();
  value_ = Variant::Text(L"");
  validation_ = true;
  source_ = 0;
}

// Releases what the item holds on to, including the three XML nodes. Value() can still be called
// afterwards, because it creates a new data type controller when there is none.
void ChartItemCore::StopItem() {
  dataType_.reset();
  logger_ = DtmControls::Logger();
  itemNode_ = nullptr;
  enumNode_ = nullptr;
  deviceNode_ = nullptr;
  // The tooltip is destroyed explicitly before its object is freed.
  if (tooltip_) tooltip_->Destroy();
  tooltip_.reset();
  resources_.SetGenericDtm(nullptr);
  dtm_ = nullptr;
}

// Falls back to the control's own colour when there is no parent window or no device context. The
// colour is read before ReleaseDC, since the context must not be used after that.
COLORREF ChartControlCore::GetContainerBackColor() {
  HWND parent = ::GetParent(OwnWindow().m_hWnd);
  CWnd* window = parent != nullptr ? CWnd::FromHandle(parent) : nullptr;
  if (window != nullptr) {
    if (CDC* dc = window->GetDC()) {
      const COLORREF colour = dc->GetBkColor();
      window->ReleaseDC(dc);
      return colour;
    }
  }
  return OwnBackColor();
}

// ---- IDtmControl -----------------------------------------------------------------------------

void ChartControlCore::InitControl(IGenericDtm* dtm) {
  dtm_ = dtm;
  resources_.SetGenericDtm(dtm);
  logger_ = DtmControls::Log::CreateLogger(dtm, loggerName_);
  resources_.SetGenericDtm(dtm);
  PutBackColor(static_cast<LONG>(GetContainerBackColor()));
  InitMore();
}

void ChartControlCore::PutDataMode(LONG mode) {
  dataMode_ = mode;
  NotifyChanged(L"IDtmControl_DataMode");
}

void ChartControlCore::PutName(const std::wstring& name) {
  name_ = name;
  NotifyChanged(L"IDtmControl_Name");
}

// Shares name_ with PutName; the two differ only in the property name they announce, so setting
// either changes both.
void ChartItemCore::PutDataControlName(const std::wstring& name) {
  name_ = name;
  NotifyChanged(L"IDTMDataControl_Name");
}

void ChartControlCore::PutEnable(bool enable) {
  enable_ = enable;
  NotifyChanged(L"IDtmControl_Enable");
}

void ChartControlCore::PutVisible(bool visible) {
  visible_ = visible;
  NotifyChanged(L"IDtmControl_Visible");
}

// ---- public properties -------------------------------------------------------------------------

void ChartItemCore::PutActive(bool active) {
  active_ = active;
  NotifyChanged(L"IDTMDataControl_Active");
}

void ChartItemCore::PutCanSubscribe(bool canSubscribe) {
  canSubscribe_ = canSubscribe;
  NotifyChanged(L"IDTMDataControl_CanSubscribe");
}

void ChartItemCore::PutSource(LONG source) {
  source_ = source;
  NotifyChanged(L"IDTMDataControl_Source");
}

// The raw value stays in value_ and is matched to a type on each read. The controller is created
// on first use, which is why this const method casts. The matching can throw a RuntimeError;
// SavedValue catches it.
Variant ChartItemCore::Value() const {
  if (!dataType_) const_cast<ChartItemCore*>(this)->dataType_ = std::make_unique<DtmControls::DataTypeController>();
  return dataType_->MatchType(value_, L"");
}

Variant ChartItemCore::SavedValue() const {
  try {
    return Value();
  } catch (const RuntimeError&) {
    // No text of it (Null, an object without one): saved as it is held.
    return value_;
  }
}

void ChartItemCore::StoreValue(const Variant& value) {
  value_ = value;
  NotifyChanged(L"IDTMDataControl_Value");
}

void ChartItemCore::PutDeviceDataDef(IDispatch* node) {
  deviceNode_ = node;
  NotifyChanged(L"IDTMDataControl_DeviceDataDef");
}

void ChartItemCore::PutCaption(const std::wstring& key) {
  caption_ = key;
  NotifyChanged(L"IDTMDataControl_Caption");
}

// Only stores the text. Tooltip windows receive it when CreateTooltip adds them, so a later change
// does not reach them from here.
void ChartItemCore::PutToolTipText(const std::wstring& text) {
  toolTipText_ = text;
  NotifyChanged(L"ToolTipText");
}

void ChartItemCore::PutMousePointer() { NotifyChanged(L"MousePointer"); }
void ChartItemCore::PutMouseIcon() { NotifyChanged(L"MouseIcon"); }

void ChartItemCore::PutUnit(const std::wstring& item) {
  unit_ = item;
  NotifyChanged(L"DTMDataGaugeControl_Unit");
}

// Copies the attributes of a "dataItem" node into item_. An absent attribute leaves its field
// untouched, so a second node without "unit" keeps the unit of the first.
void ChartItemCore::ReadDataItem() {
  const xml::Node node = DomNodeOf(itemNode_.get());
  if (node.isNull() || node.nodeName() != L"dataItem") return;
  struct Field {
    const wchar_t* attribute;
    com::Bstr DtmControls::DeviceDataItem::*field;
  };
  // Pairs each attribute name with a pointer to the member it fills, so one loop serves them all;
  // a further text attribute needs only a new row.
  static const Field fields[] = {
      {L"name", &DtmControls::DeviceDataItem::name},
      {L"type", &DtmControls::DeviceDataItem::Type},
      {L"formatString", &DtmControls::DeviceDataItem::FormatString},
      {L"access", &DtmControls::DeviceDataItem::Access},
      {L"defaultValue", &DtmControls::DeviceDataItem::DefaultValue},
      {L"label", &DtmControls::DeviceDataItem::Label},
      {L"unit", &DtmControls::DeviceDataItem::Unit},
      {L"source", &DtmControls::DeviceDataItem::Source},
      {L"description", &DtmControls::DeviceDataItem::Description},
  };
  for (const Field& f : fields) {
    if (std::optional<std::wstring> value = node.getAttribute(f.attribute)) item_.*(f.field) = com::Bstr(*value);
  }
  if (node.getAttribute(L"validators")) {
    // The item keeps the attribute node itself (its name and its value), not the element.
    com::ComPtr<IXMLDOMNode> object = xml::MakeNodeObject(node.getAttributeNode(L"validators"));
    item_.ValidatorNode = object.get();
  }
}

void ChartItemCore::CreateTooltip(std::initializer_list<HWND> windows, std::wstring_view kind) {
  DtmControls::TrapTooltipErrors(logger_, kind, [&] {
    // The tooltip object is reused on later calls, but Create and the settings run again each
    // time.
    if (!tooltip_) tooltip_ = std::make_unique<cTooltip>();
    tooltip_->Create(OwnWindow().m_hWnd);
    std::int32_t maxWidth = 400, visible = 10000, delay = 500;
    tooltip_->SetMaxWidth(maxWidth);
    tooltip_->SetVisibleTime(visible);
    tooltip_->SetDelayTime(delay);
    for (HWND window : windows) tooltip_->AddControl(window, toolTipText_, false);
  });
}

// ---- enumeration -------------------------------------------------------------------------------

void ChartItemCore::PutEnumDataDef(IDispatch* node) {
  enumNode_ = node;
  ReadChartEnumeration(node, resources_, enumeration_);
}

// Changes only the displayed text; Label keeps its resource key. The loop does not stop at the
// first match, so duplicate codes are all updated. The comparison is case-sensitive.
void ChartItemCore::UpdateEnumString(const std::wstring& code, const std::wstring& label) {
  if (!enumeration_) return;
  for (DtmControls::EnumData& entry : *enumeration_) {
    if (entry.code.str() == code) entry.Local = com::Bstr(label);
  }
}

// ---- persistence ---------------------------------------------------------------------------------

void ChartControlCore::ReadFrameProperties(DtmControls::PropertyBag& bag) {
  PutEnable(bag.ReadProperty(L"IDtmControl_Enable", Variant::Boolean(true)).ToBool());
  PutVisible(bag.ReadProperty(L"IDtmControl_Visible", Variant::Boolean(true)).ToBool());
  PutName(bag.ReadProperty(L"IDtmControl_Name", Variant::Text(L"")).ToText());
  PutDataMode(bag.ReadProperty(L"IDtmControl_DataMode", Variant::Long(2)).ToLong());
  // The default is the container's colour at load time, so a control with no stored colour takes
  // on its present surroundings.
  PutBackColor(bag.ReadProperty(L"BackColor", Variant::Long(static_cast<LONG>(GetContainerBackColor()))).ToLong());
}

void ChartControlCore::WriteFrameProperties(DtmControls::PropertyBag& bag) {
  bag.WriteProperty(L"IDtmControl_Enable", Variant::Boolean(enable_), Variant::Boolean(true));
  bag.WriteProperty(L"IDtmControl_Visible", Variant::Boolean(visible_), Variant::Boolean(true));
  bag.WriteProperty(L"IDtmControl_Name", Variant::Text(name_), Variant::Text(L""));
  bag.WriteProperty(L"IDtmControl_DataMode", Variant::Long(dataMode_), Variant::Long(2));
  bag.WriteProperty(L"BackColor", Variant::Long(BackColor()), Variant::Long(static_cast<LONG>(GetContainerBackColor())));
}

void ChartItemCore::ReadItemProperties(DtmControls::PropertyBag& bag) {
  PutActive(bag.ReadProperty(L"IDTMDataControl_Active", Variant::Boolean(true)).ToBool());
  PutEnable(bag.ReadProperty(L"IDtmControl_Enable", Variant::Boolean(true)).ToBool());
  PutVisible(bag.ReadProperty(L"IDtmControl_Visible", Variant::Boolean(true)).ToBool());
  PutDataControlName(bag.ReadProperty(L"IDTMDataControl_Name", Variant::Text(L"")).ToText());
  // The default is the name just read from the other key, so a bag without this key keeps that
  // name instead of clearing it.
  PutName(bag.ReadProperty(L"IDtmControl_Name", Variant::Text(name_)).ToText());
  PutUnit(bag.ReadProperty(L"DTMDataGaugeControl_Unit", Variant::Text(L"")).ToText());
  ReadRangeProperties(bag);
  PutCaption(bag.ReadProperty(L"IDTMDataControl_Caption", Variant::Text(L"")).ToText());
  PutCanSubscribe(bag.ReadProperty(L"IDTMDataControl_CanSubscribe", Variant::Boolean(true)).ToBool());
  // Unit and range are already restored at this point, so PutValue runs against the loaded
  // settings, not the initial ones.
  PutValue(bag.ReadProperty(L"IDTMDataControl_Value", Variant::Text(L"")));
  PutSource(bag.ReadProperty(L"IDTMDataControl_Source", Variant::Long(0)).ToLong());
  PutDataMode(bag.ReadProperty(L"IDtmControl_DataMode", Variant::Long(2)).ToLong());
  PutBackColor(bag.ReadProperty(L"BackColor", Variant::Long(static_cast<LONG>(GetContainerBackColor()))).ToLong());
}

void ChartItemCore::WriteItemProperties(DtmControls::PropertyBag& bag) {
  bag.WriteProperty(L"IDTMDataControl_Active", Variant::Boolean(active_), Variant::Boolean(true));
  bag.WriteProperty(L"IDtmControl_Enable", Variant::Boolean(enable_), Variant::Boolean(true));
  bag.WriteProperty(L"IDtmControl_Visible", Variant::Boolean(visible_), Variant::Boolean(true));
  bag.WriteProperty(L"IDTMDataControl_Name", Variant::Text(name_), Variant::Text(L""));
  bag.WriteProperty(L"IDtmControl_Name", Variant::Text(name_), Variant::Text(name_));
  bag.WriteProperty(L"DTMDataGaugeControl_Unit", Variant::Text(unit_), Variant::Text(L""));
  WriteRangeProperties(bag);
  bag.WriteProperty(L"IDTMDataControl_Caption", Variant::Text(caption_), Variant::Text(L""));
  // Uses SavedValue because Value() can throw, which would break off the save with the later
  // properties unwritten.
  bag.WriteProperty(L"IDTMDataControl_Value", SavedValue(), Variant::Text(L""));
  bag.WriteProperty(L"IDTMDataControl_CanSubscribe", Variant::Boolean(canSubscribe_), Variant::Boolean(true));
  bag.WriteProperty(L"IDTMDataControl_Access", Variant::Text(L""), Variant::Long(2));
  bag.WriteProperty(L"IDTMDataControl_Source", Variant::Long(source_), Variant::Long(0));
  bag.WriteProperty(L"IDtmControl_DataMode", Variant::Long(dataMode_), Variant::Long(2));
  bag.WriteProperty(L"BackColor", Variant::Long(BackColor()), Variant::Long(static_cast<LONG>(GetContainerBackColor())));
}

}  // namespace controls
