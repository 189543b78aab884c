/*
 * Draws a measured value as a meter chart with a caption label and keeps the picture in step with
 * the subscribed items. StartGauge makes the two child windows, the gauge node supplies item
 * names, colours and zones, SubscriptionItems lists what to watch, and UpdateSubscription takes
 * the values. Limits, unit and zone values are just stored, while the measured value goes through
 * SetDeviceValue, which redraws through DrawMeter unless the inputs equal those of the last
 * picture. The dynamic gauge instead derives its scale from the values it receives. Errors in
 * reading the node, storing values and drawing are logged and not raised.
 */
#include "controls/charts/GaugeCore.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "controls/common/ErrorTrap.h"
#include "controls/charts/TrendParts.h"
#include "controls/common/Module2.h"
#include "platform/xml/node_object.h"

namespace controls {
namespace {

using DtmControls::RuntimeError;
using Variant = DtmControls::Variant;

// The decimal text of a hexadecimal colour without prefix.
std::wstring HexColourText(const std::wstring& digits) {
  // "FF" becomes "255", the decimal form ColourOfText reads later. Digits that are no hexadecimal
  // number raise a type mismatch, which ends the reading of the node.
  const std::optional<std::int32_t> value = gfx::HexLiteral(digits);
  if (!value) throw RuntimeError(DtmControls::kErrTypeMismatch);
  return std::to_wstring(*value);
}

// A colour text ("&H" hexadecimal or decimal) as the chart layer takes it.
gfx::Colour ColourOfText(const std::wstring& text) {
  if (text.empty()) throw RuntimeError(DtmControls::kErrTypeMismatch);
  const gfx::Colour colour = gfx::ColourFromText(text);
  // kColourNone comes back both for unreadable text and for the value these three texts spell out,
  // so they are let through and any other text that gives it is an error.
  if (colour == gfx::kColourNone && text != L"-1" && text != L"&HFFFF" && text != L"&Hffff")
    throw RuntimeError(DtmControls::kErrTypeMismatch);
  return colour;
}

// A number with 15 significant digits, as text.
std::wstring NumberText(double value) { return Variant::Double(value).ToText(); }


// The text form of a value; null gives "".
std::wstring TextOf(const Variant& value) { return value.IsNull() ? std::wstring() : value.ToText(); }

}  // namespace

namespace {
const wchar_t* GaugeLoggerName(GaugeKind kind) {
  switch (kind) {
    case GaugeKind::Gauge: return L"DTMDataGuageControl";
    case GaugeKind::Angular: return L"DTMDataAngularGuage";
    case GaugeKind::Dynamic: return L"DTMDynamicGuageControl";
  }
  return L"";
}
}  // namespace

// The logger name is made from the parameter by a free function because the base is constructed
// before kind_ is set.
GaugeCore::GaugeCore(GaugeKind kind) : ChartItemCore(GaugeLoggerName(kind)), kind_(kind) {}

GaugeCore::~GaugeCore() = default;

// ---- site routines -------------------------------------------------------------------------

void GaugeCore::StartGauge() {
  HWND own = OwnWindow().m_hWnd;
  labelWindow_ = CreateConstituent(ConstituentKind::Label, own, kGaugeLabelRect, 1, L"Label1");
  viewerWindow_ = CreateConstituent(ConstituentKind::ChartViewer, own, kGaugeViewerRect, 2, L"ChartViewer1");
  // The typed pointers refer to the objects held by labelWindow_ and viewerWindow_. A cast that
  // fails gives null, which is caught below before either is used.
  label_.p = dynamic_cast<LabelElement*>(labelWindow_.get());
  viewer_.p = dynamic_cast<ChartViewerField*>(viewerWindow_.get());
  if (label_.get() == nullptr || viewer_.get() == nullptr) throw RuntimeError(DtmControls::kErrOutOfMemory);
  label_->SetAlignment(2);
  StartItem();
  lowerRange_.clear();
  upperRange_.clear();
  // Must follow the making of the label: the colour is kept there, and without a label it would be
  // lost.
  PutBackColor(static_cast<LONG>(GetContainerBackColor()));
}

void GaugeCore::LayoutGauge() {
  CWnd& own = OwnWindow();
  if (own.m_hWnd == nullptr) return;
  const RECT r = platform::ui::WindowRectInParent(own);
  // Rounds up to whole pixels: at 15 twips per pixel, 3010 twips give 3024 / 15 = 201 pixels
  // rather than 200.
  const int width = (kGaugeWidthTwips + kTwipsPerPixel - 1) / kTwipsPerPixel;
  const int height = (kGaugeHeightTwips + kTwipsPerPixel - 1) / kTwipsPerPixel;
  // Moving only on a difference ends the chain when MoveWindow itself causes another resize.
  if (r.Width() != width || r.Height() != height) own.MoveWindow(r.left, r.top, width, height);
  if (labelWindow_) {
    labelWindow_->MovePixels(kGaugeLabelRect);
    label_->SetAlignment(2);
  }
  if (viewerWindow_) viewerWindow_->MovePixels(kGaugeViewerRect);
}

void GaugeCore::StopGauge() {
  StopItem();
  gaugeNode_ = nullptr;
  if (viewer_.get() != nullptr) viewer_->SetPicture(nullptr);
  // SetDeviceValue skips a drawing only while both records exist, so clearing them makes the next
  // value draw afresh. pinnedValue_ may stay, as it is read under the same condition.
  lastMeter_.reset();
  drawnInputs_.reset();
}

COLORREF GaugeCore::OwnBackColor() const {
  return label_.get() != nullptr ? static_cast<COLORREF>(label_->BackColor()) : kColorButtonFace;
}

// ---- IDtmControl -----------------------------------------------------------------------------

void GaugeCore::InitMore() {
  // Looks the caption up again because InitControl has by now given the strings their DTM object,
  // while the caption may have been put earlier.
  if (label_.get() != nullptr) label_->SetCaption(resources_.GetResourceString(caption_));
  if (kind_ == GaugeKind::Dynamic) {
    previousLower_ = 0;
    previousUpper_ = 0;
    initialised_ = false;
  } else {
    // A count of 0 makes the zone loops pass over old names and colours, so a gauge node read
    // before Init must be read again after it. The pointer colour needs some readable text, since
    // ColourOfText raises an error for an empty one.
    zoneCount_ = 0;
    pointerColour_ = L"&H0";
  }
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

void GaugeCore::PutValue(const Variant& value) {
  try {
    StoreValue(value);
  } catch (...) {
    LogError(kind_ == GaugeKind::Dynamic ? L"DataGaugeControl IDTMDataControl_Value"
                                         : L"IDTMDataControl_SetDeviceValue");
  }
}

void GaugeCore::SetDeviceValue(const Variant& value) {
  try {
    // Stored first because the comparison below reads the value back through CurrentMeterInputs.
    PutValue(value);
    if (lastMeter_ && drawnInputs_ && SameMeterInputs(*drawnInputs_, CurrentMeterInputs())) {
      // The recorded inputs hold the value before pinning. On a scale of 0 to 100 a repeated 150
      // therefore matches, and the stored value becomes 101.67 again.
      if (pinnedValue_) PutValue(*pinnedValue_);  // as the drawing left it: pinned beyond a scale end
      return;
    }
    CreateChart();
  } catch (...) {
    LogError(kind_ == GaugeKind::Dynamic ? L"DataGaugeControl IDTMDataControl_SetDeviceValue"
                                         : L"IDTMDataControl_SetDeviceValue");
  }
}

void GaugeCore::PutDataItemDef(IDispatch* node) {
  itemNode_ = node;
  // The record must be read before UpdateGuageControl, which takes the tooltip from its
  // description.
  ReadDataItem();
  UpdateGuageControl();
  NotifyChanged(L"IDTMDataControl_DataItemDef");
}

void GaugeCore::PutCaption(const std::wstring& key) {
  if (label_.get() != nullptr) label_->SetCaption(resources_.GetResourceString(key));
  ChartItemCore::PutCaption(key);
}

LONG GaugeCore::BackColor() const {
  return label_.get() != nullptr ? static_cast<LONG>(label_->BackColor()) : static_cast<LONG>(kColorButtonFace);
}

void GaugeCore::PutBackColor(LONG color) {
  // No other copy of the colour is kept here: without a label the put changes nothing, though the
  // notification still goes out.
  if (label_.get() != nullptr) label_->SetBackColor(static_cast<OleColor>(color));
  NotifyChanged(L"BackColor");
}

// Takes an item name and not a limit; UpdateSubscription stores the limit in lowerValue_ when an
// update carries this name.
void GaugeCore::PutLowerRange(const std::wstring& item) {
  lowerRange_ = item;
  NotifyChanged(L"DTMDataGaugeControl_LowerRange");
}

void GaugeCore::PutUpperRange(const std::wstring& item) {
  upperRange_ = item;
  NotifyChanged(L"DTMDataGaugeControl_UpperRange");
}

void GaugeCore::UpdateGuageControl() {
  try {
    toolTipText_ = resources_.GetResourceString(item_.Description.str());
    HWND viewer = viewerWindow_ ? viewerWindow_->m_hWnd : nullptr;
    CreateTooltip({viewer, viewer}, L"DtmDataGaugeControl");
  } catch (...) {
    LogError(L"UpdateGuageControl");
  }
}

std::wstring GaugeCore::GetUnitText() const {
  // With an entry "32" labelled "degC", the unit value "32" gives "degC". An unmatched "99" gives
  // "Unknown Units" on the gauge but stays "99" on the other two.
  std::wstring text = TextOf(unitValue_);
  bool matched = false;
  if (!unitValue_.IsNull() && enumeration_ && !enumeration_->empty()) {
    // The last place is the empty one after the entries.
    std::wstring found;
    // The search runs to the end, so of several entries with the same code the last one wins.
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
    // With two zones the list holds the unit, both limits, the measured item, the two zones and an
    // empty name: seven in all.
    std::vector<std::wstring> names{unit_, lowerRange_, upperRange_, name_};
    for (int i = 0; i < zoneCount_; ++i) names.push_back(zoneNames_.at(static_cast<std::size_t>(i)));
    names.emplace_back();
    // Building the list sizes the zone arrays and empties them. It must therefore be read after
    // the gauge node and before values arrive; reading it again drops the zone values received so
    // far.
    zoneValues_.assign(static_cast<std::size_t>(zoneCount_) + 1, Variant());
    zoneStarts_.assign(static_cast<std::size_t>(zoneCount_) + 1, Variant());
    zoneEnds_.assign(static_cast<std::size_t>(zoneCount_) + 1, Variant());
    return names;
  } catch (...) {
    LogError(L"IDtmDataSubscriptionControl_SubscriptionItems");
    return std::nullopt;
  }
}

void GaugeCore::UpdateSubscription(const std::wstring& name, const Variant& value) {
  if (kind_ == GaugeKind::Dynamic) {
    try {
      if (name == unit_) {
        unitValue_ = value;
      } else if (name == name_) {
        // The range comes first because the drawing in SetDeviceValue uses lower_ and upper_.
        CalculateRange(value);
        SetDeviceValue(value);
      }
    } catch (...) {
      LogError(L"DataGaugeControl IDtmDataSubscriptionControl_UpdateSubscriptionValues");
    }
    return;
  }
  try {
    // The first match takes the value, so an item that is both a limit and the measured one acts
    // as the limit. Limits and unit are just stored here and show when the next measured value
    // draws.
    if (name == lowerRange_) {
      lowerValue_ = value;
    } else if (name == upperRange_) {
      upperValue_ = value;
    } else if (name == unit_) {
      unitValue_ = value;
    } else if (name == name_) {
      SetDeviceValue(value);
    }
    // Zones are checked apart from the chain above, so one item can serve as a limit and as the
    // end of one or more zones.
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
    // No node changes nothing: the names, colours and zones read last stay.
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
      // Counted after both attributes are in place, so an error in the third zone leaves two
      // complete zones in use.
      ++zoneCount_;
    }
  } catch (...) {
    LogError(L"ReadGaugeNode");
  }
}

void GaugeCore::CalculateZoneBounds() {
  for (int i = 0; i < zoneCount_; ++i) {
    const auto at = static_cast<std::size_t>(i);
    // Zones touch: with a lower limit of 0 and zone values 20, 80 and 100 they run 0 to 20, 20 to
    // 80 and 80 to 100. The loop must rise, since each start is the end set one turn earlier.
    zoneStarts_.at(at) = i == 0 ? lowerValue_ : zoneEnds_.at(at - 1);
    zoneEnds_.at(at) = zoneValues_.at(at);
  }
}

void GaugeCore::CalculateRange(const Variant& value) {
  try {
    // A value that is no finite number leaves the scale as it was.
    if (IsNotANumber(value)) return;
    const double v = value.ToDouble();
    constexpr double kLargest = std::numeric_limits<double>::max();
    // Takes 15 percent of the value's size on either side: 100 gives 85 to 115, -100 gives -115 to
    // -85. Zero would give no width and gets -2 to 2. The largest double caps the ends for huge
    // values.
    const double lo = v == 0 ? -2 : std::max(-kLargest, v - 0.15 * std::fabs(v));
    const double hi = v == 0 ? 2 : std::min(kLargest, v + 0.15 * std::fabs(v));
    if (!initialised_) {
      previousLower_ = lo;
      previousUpper_ = hi;
      lower_ = Variant::Double(lo);
      upper_ = Variant::Double(hi);
      initialised_ = true;
      logger_.DebugL(L" GAUGE Prev Value Initialized for " + name_);
      return;
    }
    // The ends move outward but not inward here: after 100 gave 85 to 115, the value 120 (102 to
    // 138) keeps 85 and raises the upper end to 138.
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
    // An end at least five times the value's size away from it is taken afresh. After 85 to 115
    // the value 10 first keeps 115, which is 105 away against a bound of 50, so the end becomes
    // 11.5. For 0 the bound is 0, and the ends return to -2 and 2.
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

namespace {

// Two values alike in type and value (texts by their characters, numbers by
// their bits); types the gauge does not draw from count as different.
bool SameValue(const Variant& a, const Variant& b) {
  if (a.Type() != b.Type()) return false;
  const VARIANT& x = a.raw();
  const VARIANT& y = b.raw();
  switch (a.Type()) {
    case VT_EMPTY:
    case VT_NULL: return true;
    case VT_BSTR: return a.ToText() == b.ToText();
    case VT_R8:
    // Comparing bits and not with == makes a not-a-number equal to itself, so repeating it causes
    // no new drawing; 0 and -0 differ.
    case VT_DATE: return std::memcmp(&x.dblVal, &y.dblVal, sizeof x.dblVal) == 0;
    case VT_R4: return std::memcmp(&x.fltVal, &y.fltVal, sizeof x.fltVal) == 0;
    case VT_I8:
    case VT_UI8:
    case VT_CY: return x.llVal == y.llVal;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT: return x.lVal == y.lVal;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL: return x.iVal == y.iVal;
    case VT_I1:
    case VT_UI1: return x.bVal == y.bVal;
    default: return false;
  }
}

bool SameValues(const std::vector<Variant>& a, const std::vector<Variant>& b) {
  // With both ends given, lists of different length are unequal and neither is read past its end.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), SameValue);
}

}  // namespace

GaugeCore::MeterInputs GaugeCore::CurrentMeterInputs() const {
  const bool dynamic = kind_ == GaugeKind::Dynamic;
  // Filled by position, so the order must follow the struct's fields. Whatever else DrawMeter
  // comes to draw from must be added here and in SameMeterInputs, or SetDeviceValue would keep an
  // outdated picture.
  return MeterInputs{Value(),     dynamic ? lower_ : lowerValue_, dynamic ? upper_ : upperValue_,
                     lowerValue_, zoneValues_,                     zoneColours_,
                     zoneType_,   pointerColour_,                  GetUnitText(),
                     zoneCount_};
}

bool GaugeCore::SameMeterInputs(const MeterInputs& a, const MeterInputs& b) {
  return SameValue(a.value, b.value) && SameValue(a.lowerEnd, b.lowerEnd) && SameValue(a.upperEnd, b.upperEnd) &&
         SameValue(a.lowerValue, b.lowerValue) && SameValues(a.zoneValues, b.zoneValues) &&
         a.zoneColours == b.zoneColours && a.zoneType == b.zoneType && a.pointerColour == b.pointerColour &&
         a.unitText == b.unitText && a.zoneCount == b.zoneCount;
}

void GaugeCore::DrawMeter() {
  // Taken before drawing, because pinning further down changes the stored value.
  MeterInputs inputs = CurrentMeterInputs();
  std::optional<Variant> pinnedValue;
  gfx::ChartLibrary library;
  const bool dynamic = kind_ == GaugeKind::Dynamic;
  const gfx::Colour background = library.ShadedColour(90);
  // The meter fills the viewer (the dynamic gauge's too: a taller meter
  // would lose its bottom rows under the control's lower edge).
  std::shared_ptr<gfx::MeterChart> meter =
      library.CreateMeterChart(kGaugeViewerRect.right - kGaugeViewerRect.left,
                               kGaugeViewerRect.bottom - kGaugeViewerRect.top, background, 0,
                               kind_ == GaugeKind::Gauge ? 0 : -1);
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
    const double lower = NumberOrZero(lowerEnd), upper = NumberOrZero(upperEnd);
    // A scale of 0 to 100 gets steps of 16.67, 8.33 and 1.67: 6 major, 12 minor and 60 micro ones.
    const double major = (upper - lower) / 6, minor = (upper - lower) / 12, micro = (upper - lower) / 60;
    meter->SetMeterScale(lower, upper, major, minor, micro);
    if (dynamic) {
      valueText = value.ToText();
      const std::vector<double> ticks = meter->GetMeterTicks();
      meter->SetMeterLabelFormat(L"{value|2}");
      meter->SetMeterLabelPlacement(true, 10);
      meter->SetMeterLabelStyle(L"bold", 8, gfx::kColourText, 0);
      // Sixty micro steps to six major ones put a major tick at every tenth index. Indexes 10 to
      // 50 are the five inner ones, whose labels become blank while the two ends keep theirs. The
      // bound check covers a shorter list.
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
      // A zone end that is no finite number leaves its zone out.
      auto zoneEnd = [](const Variant& end) {
        return IsNotANumber(end) ? std::numeric_limits<double>::quiet_NaN() : NumberOrZero(end);
      };
      auto addZone = [&](int i) {
        const auto at = static_cast<std::size_t>(i);
        meter->AddMeterZone(zoneEnd(zoneStarts_.at(at)), zoneEnd(zoneEnds_.at(at)), 73, 80,
                            ColourOfText(zoneColours_.at(at)), gfx::kColourNone);
      };
      // The two types hand over the same zones in opposite order; any other type text draws none.
      if (zoneType_ == L"low_limit") {
        for (int i = 0; i < zoneCount_; ++i) addZone(i);
      } else if (zoneType_ == L"high_limit") {
        for (int i = zoneCount_ - 1; i >= 0; --i) addZone(i);
      }
      if (kind_ == GaugeKind::Gauge) {
        // One end past 9999 in either direction is enough: 0 to 12000 is labelled in the e3
        // format, 0 to 9999 is not.
        if (upper > 9999 || upper < -9999 || lower > 9999 || lower < -9999) {
          meter->SetMeterLabelFormat(L"{value|e3}");
          logger_.Error(L"entered =" + NumberText(upper));
        } else {
          meter->SetMeterLabelFormat(L"{value|2}");
        }
        // The pointer stops one micro step beyond the end it passed, on the
        // scale as the chart lays it out (equal ends are moved apart there;
        // a span beyond the numbers gives no scale and no pointer).
        meter->GetMeterTicks();
        if (meter->HasScale()) {
          const double shownLower = meter->ScaleLower(), shownUpper = meter->ScaleUpper();
          const double step = std::fabs(meter->MicroStep());
          double pinned = number;
          if (shownUpper > shownLower) {
            // On 0 to 100 the value 150 stops at 100 + 1.67 = 101.67. valueText was made earlier
            // and still shows 150.
            if (number > shownUpper) pinned = shownUpper + step;
            else if (number < shownLower) pinned = shownLower - step;
          } else {
            // On a falling scale the ends swap roles: from 100 down to 0, the value 120 stops at
            // 101.67 and -5 at -1.67.
            if (number > shownLower) pinned = shownLower + step;
            else if (number < shownUpper) pinned = shownUpper - step;
          }
          if (pinned != number) {
            number = pinned;
            PutValue(Variant::Double(pinned));
            // Kept so that SetDeviceValue can restore it when the same value comes again and no
            // drawing runs.
            pinnedValue = Variant::Double(pinned);
          }
        }
      } else {
        meter->SetMeterLabelFormat(L"{value|2}");
        // The blank takes the place of the minus sign: 5 shows as " 5" and -5 as "-5".
        valueText = (number >= 0 ? L" " : L"") + NumberText(number);
      }
      meter->AddMeterPointer(number, pointerColour, 0);
    }
  } else {
    // A number without usable limits is still written out by the gauge; the other two kinds show
    // NaN. The pointer gets NoValue in either case.
    if (kind_ == GaugeKind::Gauge && !valueNaN) {
      valueText = NumberText(value.ToDouble());
    } else {
      valueText = L"NaN";
    }
    meter->AddMeterPointer(library.NoValue(), pointerColour, 0);
  }
  meter->AddChartText(100, 130, valueText + L" " + GetUnitText(), kind_ == GaugeKind::Gauge ? L"arialbd.ttf" : L"arial.ttf",
                      8, gfx::kColourText, gfx::ChartLibrary::TextAlignmentConstant, 0, false);
  // Stays cleared until the viewer has taken the chart: should SetChart raise an error, the next
  // value finds no matching record and draws.
  drawnInputs_.reset();
  // The picture straight from the drawing, the very pixels its PNG reads
  // back to, in the memory of the picture it replaces: a gauge redrawn for
  // every value neither writes and reads a PNG nor asks for new memory.
  viewer_->SetChart(meter);
  lastMeter_ = std::move(meter);
  drawnInputs_ = std::move(inputs);
  pinnedValue_ = std::move(pinnedValue);
}

// ---- persistence ---------------------------------------------------------------------------------

void GaugeCore::ReadRangeProperties(DtmControls::PropertyBag& bag) {
  // The dynamic gauge works out its own scale and has no range items to load.
  if (kind_ == GaugeKind::Dynamic) return;
  PutLowerRange(bag.ReadProperty(L"DTMDataGaugeControl_LowerRange", Variant::Text(L"")).ToText());
  PutUpperRange(bag.ReadProperty(L"DTMDataGaugeControl_UpperRange", Variant::Text(L"")).ToText());
}

void GaugeCore::WriteRangeProperties(DtmControls::PropertyBag& bag) {
  if (kind_ == GaugeKind::Dynamic) return;
  bag.WriteProperty(L"DTMDataGaugeControl_LowerRange", Variant::Text(lowerRange_), Variant::Text(L""));
  bag.WriteProperty(L"DTMDataGaugeControl_UpperRange", Variant::Text(upperRange_), Variant::Text(L""));
}

}  // namespace controls
