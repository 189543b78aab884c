#include "controls/charts/GaugeCore.h"

#include <cmath>

#include "controls/common/ErrorTrap.h"
#include "controls/common/Module2.h"
#include "platform/xml/node_object.h"

namespace controls {
namespace {

using DtmControls::RuntimeError;
using Variant = DtmControls::Variant;

// The DOM node behind an automation node object (null for none or another object).
xml::Node DomNodeOf(IDispatch* node) {
  if (node == nullptr) return {};
  com::ComPtr<IXMLDOMNode> dom;
  if (FAILED(node->QueryInterface(uuidof<IXMLDOMNode>(), dom.OutVoid())) || !dom) return {};
  return dom->Handle();
}

// An attribute that must be there: a missing one raises "invalid use of null"
// (the reading of a definition stops at it).
std::wstring RequiredAttribute(const xml::Node& node, const wchar_t* name) {
  std::optional<std::wstring> value = node.getAttribute(name);
  if (!value) throw RuntimeError(DtmControls::kErrInvalidUseOfNull);
  return *value;
}

// The decimal text of a hexadecimal colour without prefix.
std::wstring HexColourText(const std::wstring& digits) {
  const std::optional<std::int32_t> value = gfx::HexLiteral(digits);
  if (!value) throw RuntimeError(DtmControls::kErrTypeMismatch);
  return std::to_wstring(*value);
}

// A colour text ("&H" hexadecimal or decimal) as the chart layer takes it.
gfx::Colour ColourOfText(const std::wstring& text) {
  if (text.empty()) throw RuntimeError(DtmControls::kErrTypeMismatch);
  const gfx::Colour colour = gfx::ColourFromText(text);
  if (colour == gfx::kColourNone && text != L"-1" && text != L"&HFFFF" && text != L"&Hffff")
    throw RuntimeError(DtmControls::kErrTypeMismatch);
  return colour;
}

// A number with 15 significant digits, as text.
std::wstring NumberText(double value) { return Variant::Double(value).ToText(); }

// A value as a number (an empty value counts as 0).
double NumberOf(const Variant& value) { return value.IsEmpty() ? 0 : value.ToDouble(); }

// The text form of a value; null gives "".
std::wstring TextOf(const Variant& value) { return value.IsNull() ? std::wstring() : value.ToText(); }

}  // namespace

bool IsNotANumber(const Variant& value) {
  const Variant formatted = DtmControls::FormatGeneralNumber(value);
  if (formatted.IsNull()) return false;
  std::wstring text = formatted.ToText();
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
  return text.find(L"nan") != std::wstring::npos || text.find(L'#') != std::wstring::npos;
}

void ReadChartEnumeration(IDispatch* node, const DtmControls::ResourceManager& strings,
                          std::optional<std::vector<DtmControls::EnumData>>& entries) {
  const xml::Node element = DomNodeOf(node);
  if (element.isNull() || element.nodeName() != L"enumeration") return;
  const xml::NodeList children = element.childNodes();
  if (children.empty()) return;
  entries.emplace(static_cast<std::size_t>(children.length()) + 1);
  for (DtmControls::EnumData& entry : *entries)
    entry.name = entry.code = entry.Label = entry.Local = entry.FunctionId = entry.Image = com::Bstr(L"");
  std::size_t next = 0;
  for (const xml::Node& child : children) {
    const std::optional<std::wstring> name = child.getAttribute(L"name");
    const std::optional<std::wstring> code = child.getAttribute(L"code");
    if (!name || !code) continue;
    DtmControls::EnumData& entry = (*entries)[next];
    entry.name = com::Bstr(*name);
    entry.code = com::Bstr(*code);
    const std::optional<std::wstring> label = child.getAttribute(L"label");
    if (!label) throw RuntimeError(DtmControls::kErrInvalidUseOfNull);
    entry.Label = com::Bstr(*label);
    entry.Local = com::Bstr(strings.GetResourceString(*label));
    ++next;
  }
}

GaugeCore::GaugeCore(GaugeKind kind) : kind_(kind) {}

GaugeCore::~GaugeCore() = default;

const wchar_t* GaugeCore::LoggerName() const {
  switch (kind_) {
    case GaugeKind::Gauge: return L"DTMDataGuageControl";
    case GaugeKind::Angular: return L"DTMDataAngularGuage";
    case GaugeKind::Dynamic: return L"DTMDynamicGuageControl";
  }
  return L"";
}

void GaugeCore::LogError(std::wstring_view operation) {
  const std::wstring line = DtmControls::ErrorOnLogText(operation, RuntimeError::FromCurrentException());
  logger_.Error(line);
}

// ---- site routines -------------------------------------------------------------------------

void GaugeCore::StartGauge() {
  HWND own = OwnWindow().m_hWnd;
  labelWindow_ = CreateConstituent(ConstituentKind::Label, own, kGaugeLabelRect, 1, L"Label1");
  viewerWindow_ = CreateConstituent(ConstituentKind::ChartViewer, own, kGaugeViewerRect, 2, L"ChartViewer1");
  label_.p = dynamic_cast<LabelElement*>(labelWindow_.get());
  viewer_.p = dynamic_cast<ChartViewerField*>(viewerWindow_.get());
  if (label_.get() == nullptr || viewer_.get() == nullptr) throw RuntimeError(DtmControls::kErrOutOfMemory);
  label_->SetAlignment(2);
  active_ = enable_ = visible_ = canSubscribe_ = true;
  caption_.clear();
  name_.clear();
  lowerRange_.clear();
  upperRange_.clear();
  unit_.clear();
  value_ = Variant::Text(L"");
  validation_ = true;
  source_ = 0;
  PutBackColor(static_cast<LONG>(GetContainerBackColor()));
}

void GaugeCore::LayoutGauge() {
  CWnd& own = OwnWindow();
  if (own.m_hWnd == nullptr) return;
  const RECT r = platform::ui::WindowRectInParent(own);
  const int width = (kGaugeWidthTwips + kTwipsPerPixel - 1) / kTwipsPerPixel;
  const int height = (kGaugeHeightTwips + kTwipsPerPixel - 1) / kTwipsPerPixel;
  if (r.Width() != width || r.Height() != height) own.MoveWindow(r.left, r.top, width, height);
  if (labelWindow_) {
    labelWindow_->MovePixels(kGaugeLabelRect);
    label_->SetAlignment(2);
  }
  if (viewerWindow_) viewerWindow_->MovePixels(RECT{0, kGaugeLabelRect.bottom + 1, 200, kGaugeLabelRect.bottom + 1 + 145});
}

void GaugeCore::StopGauge() {
  dataType_.reset();
  logger_ = DtmControls::Logger();
  itemNode_ = nullptr;
  enumNode_ = nullptr;
  deviceNode_ = nullptr;
  gaugeNode_ = nullptr;
  if (tooltip_) tooltip_->Destroy();
  tooltip_.reset();
  if (viewer_.get() != nullptr) viewer_->SetPicture(nullptr);
  lastMeter_.reset();
  resources_.SetGenericDtm(nullptr);
  dtm_ = nullptr;
}

COLORREF GaugeCore::GetContainerBackColor() {
  HWND parent = ::GetParent(OwnWindow().m_hWnd);
  CWnd* window = parent != nullptr ? CWnd::FromHandle(parent) : nullptr;
  if (window != nullptr) {
    if (CDC* dc = window->GetDC()) {
      const COLORREF colour = dc->GetBkColor();
      window->ReleaseDC(dc);
      return colour;
    }
  }
  return label_.get() != nullptr ? static_cast<COLORREF>(label_->BackColor()) : kColorButtonFace;
}

// ---- IDtmControl -----------------------------------------------------------------------------

void GaugeCore::InitControl(IGenericDtm* dtm) {
  dtm_ = dtm;
  resources_.SetGenericDtm(dtm);
  logger_ = DtmControls::Log::CreateLogger(dtm, LoggerName());
  resources_.SetGenericDtm(dtm);
  PutBackColor(static_cast<LONG>(GetContainerBackColor()));
  if (label_.get() != nullptr) label_->SetCaption(resources_.GetResourceString(caption_));
  if (kind_ == GaugeKind::Dynamic) {
    previousLower_ = 0;
    previousUpper_ = 0;
    initialised_ = false;
  } else {
    zoneCount_ = 0;
    pointerColour_ = L"&H0";
  }
}

void GaugeCore::PutDataMode(LONG mode) {
  dataMode_ = mode;
  NotifyChanged(L"IDtmControl_DataMode");
}

void GaugeCore::PutName(const std::wstring& name) {
  name_ = name;
  NotifyChanged(L"IDtmControl_Name");
}

void GaugeCore::PutDataControlName(const std::wstring& name) {
  name_ = name;
  NotifyChanged(L"IDTMDataControl_Name");
}

void GaugeCore::PutEnable(bool enable) {
  enable_ = enable;
  NotifyChanged(L"IDtmControl_Enable");
}

void GaugeCore::PutVisible(bool visible) {
  visible_ = visible;
  // The dynamic gauge shows or hides its parts; the others only store the flag.
  if (kind_ == GaugeKind::Dynamic) {
    if (viewerWindow_) viewerWindow_->SetVisible(visible);
    if (labelWindow_) labelWindow_->SetVisible(visible);
  }
  NotifyChanged(L"IDtmControl_Visible");
}

// ---- public properties -------------------------------------------------------------------------

void GaugeCore::PutActive(bool active) {
  active_ = active;
  NotifyChanged(L"IDTMDataControl_Active");
}

void GaugeCore::PutCanSubscribe(bool canSubscribe) {
  canSubscribe_ = canSubscribe;
  NotifyChanged(L"IDTMDataControl_CanSubscribe");
}

void GaugeCore::PutSource(LONG source) {
  source_ = source;
  NotifyChanged(L"IDTMDataControl_Source");
}

Variant GaugeCore::Value() const {
  if (!dataType_) const_cast<GaugeCore*>(this)->dataType_ = std::make_unique<DtmControls::DataTypeController>();
  return dataType_->MatchType(value_, L"");
}

void GaugeCore::PutValue(const Variant& value) {
  try {
    value_ = value;
    NotifyChanged(L"IDTMDataControl_Value");
  } catch (...) {
    LogError(kind_ == GaugeKind::Dynamic ? L"DataGaugeControl IDTMDataControl_Value"
                                         : L"IDTMDataControl_SetDeviceValue");
  }
}

void GaugeCore::SetDeviceValue(const Variant& value) {
  try {
    PutValue(value);
    CreateChart();
  } catch (...) {
    LogError(kind_ == GaugeKind::Dynamic ? L"DataGaugeControl IDTMDataControl_SetDeviceValue"
                                         : L"IDTMDataControl_SetDeviceValue");
  }
}

void GaugeCore::SetUserValue(const Variant& value) { PutValue(value); }

void GaugeCore::PutDataItemDef(IDispatch* node) {
  itemNode_ = node;
  ReadDataItem();
  UpdateGuageControl();
  NotifyChanged(L"IDTMDataControl_DataItemDef");
}

void GaugeCore::PutDeviceDataDef(IDispatch* node) {
  deviceNode_ = node;
  NotifyChanged(L"IDTMDataControl_DeviceDataDef");
}

void GaugeCore::PutCaption(const std::wstring& key) {
  caption_ = key;
  if (label_.get() != nullptr) label_->SetCaption(resources_.GetResourceString(key));
  NotifyChanged(L"IDTMDataControl_Caption");
}

void GaugeCore::PutToolTipText(const std::wstring& text) {
  toolTipText_ = text;
  NotifyChanged(L"ToolTipText");
}

LONG GaugeCore::BackColor() const {
  return label_.get() != nullptr ? static_cast<LONG>(label_->BackColor()) : static_cast<LONG>(kColorButtonFace);
}

void GaugeCore::PutBackColor(LONG color) {
  if (label_.get() != nullptr) label_->SetBackColor(static_cast<OleColor>(color));
  NotifyChanged(L"BackColor");
}

void GaugeCore::PutMousePointer() { NotifyChanged(L"MousePointer"); }
void GaugeCore::PutMouseIcon() { NotifyChanged(L"MouseIcon"); }

void GaugeCore::PutUnit(const std::wstring& item) {
  unit_ = item;
  NotifyChanged(L"DTMDataGaugeControl_Unit");
}

void GaugeCore::PutLowerRange(const std::wstring& item) {
  lowerRange_ = item;
  NotifyChanged(L"DTMDataGaugeControl_LowerRange");
}

void GaugeCore::PutUpperRange(const std::wstring& item) {
  upperRange_ = item;
  NotifyChanged(L"DTMDataGaugeControl_UpperRange");
}

void GaugeCore::ReadDataItem() {
  const xml::Node node = DomNodeOf(itemNode_.get());
  if (node.isNull() || node.nodeName() != L"dataItem") return;
  struct Field {
    const wchar_t* attribute;
    com::Bstr DtmControls::DeviceDataItem::*field;
  };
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
    com::ComPtr<IXMLDOMNode> object = xml::MakeNodeObject(node);
    item_.ValidatorNode = object.get();
  }
}

void GaugeCore::UpdateGuageControl() {
  try {
    toolTipText_ = resources_.GetResourceString(item_.Description.str());
    HWND viewer = viewerWindow_ ? viewerWindow_->m_hWnd : nullptr;
    CreateTooltip(viewer, viewer);
  } catch (...) {
    LogError(L"UpdateGuageControl");
  }
}

void GaugeCore::CreateTooltip(HWND first, HWND second) {
  DtmControls::TrapTooltipErrors(logger_, L"DtmDataGaugeControl", [&] {
    if (!tooltip_) tooltip_ = std::make_unique<cTooltip>();
    tooltip_->Create(OwnWindow().m_hWnd);
    std::int32_t maxWidth = 400, visible = 10000, delay = 500;
    tooltip_->SetMaxWidth(maxWidth);
    tooltip_->SetVisibleTime(visible);
    tooltip_->SetDelayTime(delay);
    tooltip_->AddControl(first, toolTipText_, false);
    tooltip_->AddControl(second, toolTipText_, false);
  });
}

// ---- enumeration -------------------------------------------------------------------------------

void GaugeCore::PutEnumDataDef(IDispatch* node) {
  enumNode_ = node;
  ReadChartEnumeration(node, resources_, enumeration_);
}

void GaugeCore::UpdateEnumString(const std::wstring& code, const std::wstring& label) {
  if (!enumeration_) return;
  for (DtmControls::EnumData& entry : *enumeration_) {
    if (entry.code.str() == code) entry.Local = com::Bstr(label);
  }
}

std::wstring GaugeCore::GetUnitText() const {
  std::wstring text = TextOf(unitValue_);
  bool matched = false;
  if (!unitValue_.IsNull() && enumeration_ && !enumeration_->empty()) {
    // The last place is the empty one after the entries.
    std::wstring found;
    for (std::size_t i = 0; i + 1 < enumeration_->size(); ++i) {
      if ((*enumeration_)[i].code.str() == text) {
        found = (*enumeration_)[i].Local.str();
        matched = true;
      }
    }
    if (matched) return found;
  }
  if (kind_ == GaugeKind::Gauge && !text.empty() && text.find(L'*') == std::wstring::npos) return L"Unknown Units";
  return text;
}

// ---- subscription ------------------------------------------------------------------------------

std::optional<std::vector<std::wstring>> GaugeCore::SubscriptionItems() {
  if (kind_ == GaugeKind::Dynamic) return std::vector<std::wstring>{unit_, name_};
  try {
    std::vector<std::wstring> names{unit_, lowerRange_, upperRange_, name_};
    for (int i = 0; i < zoneCount_; ++i) names.push_back(zoneNames_.at(static_cast<std::size_t>(i)));
    names.emplace_back();
    zoneValues_.assign(static_cast<std::size_t>(zoneCount_) + 1, Variant());
    zoneStarts_.assign(static_cast<std::size_t>(zoneCount_) + 1, Variant());
    zoneEnds_.assign(static_cast<std::size_t>(zoneCount_) + 1, Variant());
    return names;
  } catch (...) {
    LogError(L"IDtmDataSubscriptionControl_SubscriptionItems");
    return std::nullopt;
  }
}

void GaugeCore::UpdateSubscriptionValues(const std::wstring& name, const Variant& value) {
  if (kind_ == GaugeKind::Dynamic) {
    try {
      if (name == unit_) {
        unitValue_ = value;
      } else if (name == name_) {
        CalculateRange(value);
        SetDeviceValue(value);
      }
    } catch (...) {
      LogError(L"DataGaugeControl IDtmDataSubscriptionControl_UpdateSubscriptionValues");
    }
    return;
  }
  try {
    if (name == lowerRange_) {
      lowerValue_ = value;
    } else if (name == upperRange_) {
      upperValue_ = value;
    } else if (name == unit_) {
      unitValue_ = value;
    } else if (name == name_) {
      SetDeviceValue(value);
    }
    for (int i = 0; i < zoneCount_; ++i) {
      const auto at = static_cast<std::size_t>(i);
      if (zoneNames_.at(at) == name) zoneValues_.at(at) = value;
    }
  } catch (...) {
    LogError(L"IDtmDataSubscriptionControl_UpdateSubscriptionValues");
  }
}

void GaugeCore::PutGaugeDataDef(IDispatch* node) {
  gaugeNode_ = node;
  ReadGaugeNode();
}

void GaugeCore::ReadGaugeNode() {
  try {
    const xml::Node node = DomNodeOf(gaugeNode_.get());
    if (node.isNull()) return;
    lowerRange_ = RequiredAttribute(node, L"lowerRange");
    upperRange_ = RequiredAttribute(node, L"upperRange");
    pointerColour_ = HexColourText(RequiredAttribute(node, L"pointerColor"));
    const xml::Node zones = node.firstChild();
    if (zones.isNull()) throw RuntimeError(DtmControls::kErrObjectNotSet);
    const xml::NodeList children = zones.childNodes();
    zoneNames_.assign(static_cast<std::size_t>(children.length()) + 1, std::wstring());
    zoneColours_.assign(static_cast<std::size_t>(children.length()) + 1, std::wstring());
    zoneType_ = RequiredAttribute(zones, L"type");
    zoneCount_ = 0;
    for (const xml::Node& child : children) {
      const auto at = static_cast<std::size_t>(zoneCount_);
      zoneNames_[at] = RequiredAttribute(child, L"name");
      zoneColours_[at] = HexColourText(RequiredAttribute(child, L"color"));
      ++zoneCount_;
    }
  } catch (...) {
    LogError(L"ReadGaugeNode");
  }
}

void GaugeCore::CalculateZoneBounds() {
  for (int i = 0; i < zoneCount_; ++i) {
    const auto at = static_cast<std::size_t>(i);
    zoneStarts_.at(at) = i == 0 ? lowerValue_ : zoneEnds_.at(at - 1);
    zoneEnds_.at(at) = zoneValues_.at(at);
  }
}

void GaugeCore::CalculateRange(const Variant& value) {
  try {
    const double v = value.ToDouble();
    const double lo = v == 0 ? -2 : v - 0.15 * std::fabs(v);
    const double hi = v == 0 ? 2 : v + 0.15 * std::fabs(v);
    if (!initialised_) {
      previousLower_ = lo;
      previousUpper_ = hi;
      lower_ = Variant::Double(lo);
      upper_ = Variant::Double(hi);
      initialised_ = true;
      logger_.DebugL(L" GAUGE Prev Value Initialized for " + name_);
      return;
    }
    if (previousLower_ < lo) {
      lower_ = Variant::Double(previousLower_);
      logger_.DebugL(L" GAUGE Prev Lower value taken for " + name_ + L" Prev Value= " + NumberText(previousLower_) +
                     L" Currnet Value= " + NumberText(lo));
    } else {
      lower_ = Variant::Double(lo);
      previousLower_ = lo;
      logger_.DebugL(L" GAUGE Current Lower value taken for " + name_ + L" Prev Value= " + NumberText(previousLower_) +
                     L" Currnet Value= " + NumberText(lo));
    }
    if (previousUpper_ > hi) {
      upper_ = Variant::Double(previousUpper_);
      logger_.DebugL(L" GAUGE Prev Upper value taken for " + name_ + L"Prev Value = " + NumberText(previousUpper_) +
                     L" Currnet Value= " + NumberText(hi));
    } else {
      upper_ = Variant::Double(hi);
      previousUpper_ = hi;
      logger_.DebugL(L" GAUGE Current Upper value taken for " + name_ + L"Prev Value = " +
                     NumberText(previousUpper_) + L" Currnet Value= " + NumberText(hi));
    }
    if (std::fabs(upper_.ToDouble() - v) >= std::fabs(5 * v)) {
      upper_ = Variant::Double(hi);
      previousUpper_ = hi;
    }
    if (std::fabs(lower_.ToDouble() - v) >= std::fabs(5 * v)) {
      lower_ = Variant::Double(lo);
      previousLower_ = lo;
    }
  } catch (...) {
    LogError(L"CalculateRange ");
  }
}

// ---- drawing -----------------------------------------------------------------------------------

void GaugeCore::CreateChart() {
  try {
    DrawMeter();
  } catch (...) {
    LogError(L"createChart ");
  }
}

void GaugeCore::DrawMeter() {
  gfx::ChartLibrary library;
  const bool dynamic = kind_ == GaugeKind::Dynamic;
  const gfx::Colour background = library.ShadedColour(90);
  std::unique_ptr<gfx::MeterChart> meter =
      library.CreateMeterChart(208, dynamic ? 148 : 145, background, 0, kind_ == GaugeKind::Gauge ? 0 : -1);
  meter->SetMeterGeometry(104, 117, 85, -90, 90);
  if (!dynamic) {
    meter->SetChartFrame(library.ShadedColour(90), 4, -1, -1, -1);
    meter->SetMeterLabelStyle(L"arial.ttf", 8, gfx::kColourText, 0);
  }
  const Variant value = Value();
  const Variant& lowerEnd = dynamic ? lower_ : lowerValue_;
  const Variant& upperEnd = dynamic ? upper_ : upperValue_;
  const bool valueNaN = IsNotANumber(value);
  std::wstring valueText;
  const gfx::Colour pointerColour = dynamic ? 0 : ColourOfText(pointerColour_);
  if (!valueNaN && !IsNotANumber(lowerEnd) && !IsNotANumber(upperEnd)) {
    const double lower = NumberOf(lowerEnd), upper = NumberOf(upperEnd);
    const double major = (upper - lower) / 6, minor = (upper - lower) / 12, micro = (upper - lower) / 60;
    meter->SetMeterScale(lower, upper, major, minor, micro);
    if (dynamic) {
      valueText = value.ToText();
      const std::vector<double> ticks = meter->GetMeterTicks();
      meter->SetMeterLabelFormat(L"{value|2}");
      meter->SetMeterLabelPlacement(true, 10);
      meter->SetMeterLabelStyle(L"bold", 8, gfx::kColourText, 0);
      for (std::size_t k = 1; k <= 5; ++k) {
        if (10 * k < ticks.size()) meter->SetMeterScaleLabel(ticks[10 * k], L" ");
      }
      meter->AddMeterPointer(value.ToDouble(), 0, 0);
    } else {
      double number = value.ToDouble();
      if (kind_ == GaugeKind::Gauge) {
        valueText = NumberText(number);
        meter->SetMeterLabelStyle(L"arial.ttf", 8, gfx::kColourText, 0);
      }
      CalculateZoneBounds();
      auto addZone = [&](int i) {
        const auto at = static_cast<std::size_t>(i);
        meter->AddMeterZone(NumberOf(zoneStarts_.at(at)), NumberOf(zoneEnds_.at(at)), 73, 80,
                            ColourOfText(zoneColours_.at(at)), gfx::kColourNone);
      };
      if (zoneType_ == L"low_limit") {
        for (int i = 0; i < zoneCount_; ++i) addZone(i);
      } else if (zoneType_ == L"high_limit") {
        for (int i = zoneCount_ - 1; i >= 0; --i) addZone(i);
      }
      if (kind_ == GaugeKind::Gauge) {
        if (upper > 9999 || upper < -9999 || lower > 9999 || lower < -9999) {
          meter->SetMeterLabelFormat(L"{value|e3}");
          logger_.Error(L"entered =" + NumberText(upper));
        } else {
          meter->SetMeterLabelFormat(L"{value|2}");
        }
        // The pointer stops one micro step beyond the end it passed.
        double pinned = number;
        if (upper > lower) {
          if (number > upper) pinned = upper + micro;
          else if (number < lower) pinned = lower - micro;
        } else {
          if (number < upper) pinned = upper + micro;
          else if (number > lower) pinned = lower - micro;
        }
        if (pinned != number) {
          number = pinned;
          PutValue(Variant::Double(pinned));
        }
      } else {
        meter->SetMeterLabelFormat(L"{value|2}");
        valueText = (number >= 0 ? L" " : L"") + NumberText(number);
      }
      meter->AddMeterPointer(number, pointerColour, 0);
    }
  } else {
    if (kind_ == GaugeKind::Gauge && !valueNaN) {
      valueText = NumberText(value.ToDouble());
    } else {
      valueText = L"NaN";
    }
    meter->AddMeterPointer(library.NoValue(), pointerColour, 0);
  }
  meter->AddChartText(100, 130, valueText + L" " + GetUnitText(), kind_ == GaugeKind::Gauge ? L"arialbd.ttf" : L"arial.ttf",
                      8, gfx::kColourText, gfx::ChartLibrary::TextAlignmentConstant, 0, false);
  viewer_->SetPicture(nullptr);
  const Variant image = DtmControls::Module2::BytesToArray(meter->RenderChartImage(gfx::kImageFormatPng));
  viewer_->SetPicture(DtmControls::Module2::PictureFromBytes(image));
  lastMeter_ = std::move(meter);
}

// ---- persistence ---------------------------------------------------------------------------------

void GaugeCore::ReadGaugeProperties(DtmControls::PropertyBag& bag) {
  const bool ranges = kind_ != GaugeKind::Dynamic;
  PutActive(bag.ReadProperty(L"IDTMDataControl_Active", Variant::Boolean(true)).ToBool());
  PutEnable(bag.ReadProperty(L"IDtmControl_Enable", Variant::Boolean(true)).ToBool());
  PutVisible(bag.ReadProperty(L"IDtmControl_Visible", Variant::Boolean(true)).ToBool());
  PutDataControlName(bag.ReadProperty(L"IDTMDataControl_Name", Variant::Text(L"")).ToText());
  PutName(bag.ReadProperty(L"IDtmControl_Name", Variant::Text(name_)).ToText());
  PutUnit(bag.ReadProperty(L"DTMDataGaugeControl_Unit", Variant::Text(L"")).ToText());
  if (ranges) {
    PutLowerRange(bag.ReadProperty(L"DTMDataGaugeControl_LowerRange", Variant::Text(L"")).ToText());
    PutUpperRange(bag.ReadProperty(L"DTMDataGaugeControl_UpperRange", Variant::Text(L"")).ToText());
  }
  PutCaption(bag.ReadProperty(L"IDTMDataControl_Caption", Variant::Text(L"")).ToText());
  PutCanSubscribe(bag.ReadProperty(L"IDTMDataControl_CanSubscribe", Variant::Boolean(true)).ToBool());
  PutValue(bag.ReadProperty(L"IDTMDataControl_Value", Variant::Text(L"")));
  PutSource(bag.ReadProperty(L"IDTMDataControl_Source", Variant::Long(0)).ToLong());
  PutDataMode(bag.ReadProperty(L"IDtmControl_DataMode", Variant::Long(2)).ToLong());
  PutBackColor(bag.ReadProperty(L"BackColor", Variant::Long(static_cast<LONG>(GetContainerBackColor()))).ToLong());
}

void GaugeCore::WriteGaugeProperties(DtmControls::PropertyBag& bag) {
  const bool ranges = kind_ != GaugeKind::Dynamic;
  bag.WriteProperty(L"IDTMDataControl_Active", Variant::Boolean(active_), Variant::Boolean(true));
  bag.WriteProperty(L"IDtmControl_Enable", Variant::Boolean(enable_), Variant::Boolean(true));
  bag.WriteProperty(L"IDtmControl_Visible", Variant::Boolean(visible_), Variant::Boolean(true));
  bag.WriteProperty(L"IDTMDataControl_Name", Variant::Text(name_), Variant::Text(L""));
  bag.WriteProperty(L"IDtmControl_Name", Variant::Text(name_), Variant::Text(name_));
  bag.WriteProperty(L"DTMDataGaugeControl_Unit", Variant::Text(unit_), Variant::Text(L""));
  if (ranges) {
    bag.WriteProperty(L"DTMDataGaugeControl_LowerRange", Variant::Text(lowerRange_), Variant::Text(L""));
    bag.WriteProperty(L"DTMDataGaugeControl_UpperRange", Variant::Text(upperRange_), Variant::Text(L""));
  }
  bag.WriteProperty(L"IDTMDataControl_Caption", Variant::Text(caption_), Variant::Text(L""));
  bag.WriteProperty(L"IDTMDataControl_Value", Value(), Variant::Text(L""));
  bag.WriteProperty(L"IDTMDataControl_CanSubscribe", Variant::Boolean(canSubscribe_), Variant::Boolean(true));
  bag.WriteProperty(L"IDTMDataControl_Access", Variant::Text(L""), Variant::Long(2));
  bag.WriteProperty(L"IDTMDataControl_Source", Variant::Long(source_), Variant::Long(0));
  bag.WriteProperty(L"IDtmControl_DataMode", Variant::Long(dataMode_), Variant::Long(2));
  bag.WriteProperty(L"BackColor", Variant::Long(BackColor()), Variant::Long(static_cast<LONG>(GetContainerBackColor())));
}

}  // namespace controls
