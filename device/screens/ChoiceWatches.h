// The watches of the screens whose choice lists follow other values of the
// device: a sensor connection list follows the sensor types, a monitor's or
// a display line's parameter list follows the type of the block it points
// at. A screen keeps one last seen value per selector item; when a read
// response carries the watch's first selector and a selector's value
// differs from the last seen one, the dependent control gets its item's
// enumeration again (filtered by the configuration for the new values)
// before the response's values reach the controls.
//
// A selector whose value cannot be taken as an integer (a failed read that
// carries no value, a text) skips that watch: last seen values and list stay
// as they were, and nothing escapes the response handling.
//
// Home thread: the frame's user-interface thread (where read responses are
// delivered); the state needs no lock.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "CoreLib/DtmLib/ItemCollection.h"
#include "CoreLib/DtmLib/Gui/DtmGroupBox.h"
#include "platform/ui/dialog.h"

namespace DtmLib {
class DtmUIBase;
}

namespace dtmvarn {

// One watch: up to two selector items (the first must be in a response for
// the watch to run), the dependent item and the control that shows it.
struct ChoiceWatch {
  std::array<const wchar_t*, 2> selectors;  // the second may be null
  const wchar_t* dependentItem;
  int controlId;
};

// Gives control `controlId` the enumeration of `item` again.
using RebuildChoices = std::function<void(int controlId, const wchar_t* item)>;

// The integer value of `item` in the results: nothing when the results do not
// hold it or when its value cannot be taken as an integer (no value, a text).
std::optional<LONG> SelectorValue(const DtmLib::ItemValueResultCollection& results, const wchar_t* item);

// The last seen values of a screen's watches, 0 from construction on.
class ChoiceWatches {
 public:
  explicit ChoiceWatches(std::span<const ChoiceWatch> watches);

  // Runs every watch, in table order, over one read response.
  void Apply(const DtmLib::ItemValueResultCollection& results, const RebuildChoices& rebuild);
  LONG LastSeen(std::size_t watch, std::size_t selector) const { return lastSeen_.at(watch).at(selector); }

 private:
  std::span<const ChoiceWatch> watches_;
  std::vector<std::array<LONG, 2>> lastSeen_;
};

// The sensor-type watch of the sensor transducer block's standard pages: the
// two sensor types are kept from the first response (a type the response
// lacks counts as 0) so that the first response never rebuilds; a later
// response that carries "tb1_sensor_type_1" with either type changed rebuilds
// the connection list.
class SensorTypeWatch {
 public:
  SensorTypeWatch(const wchar_t* connectionItem, int controlId) : connectionItem_(connectionItem), controlId_(controlId) {}

  void Apply(const DtmLib::ItemValueResultCollection& results, const RebuildChoices& rebuild);
  bool Known() const { return known_; }

 private:
  // Both types from the results (a missing one is 0); nothing when one present cannot be taken as an integer.
  static std::optional<std::array<LONG, 2>> Types(const DtmLib::ItemValueResultCollection& results);

  const wchar_t* connectionItem_;
  int controlId_;
  bool known_ = false;
  std::array<LONG, 2> types_{};
};

// Step d of a watch on a real page: the control's IDTMDataControl, from it
// IDTMEnumeration, then the page's SetEnumDefinition (which logs and does
// nothing for a control the page lacks or that offers no enumeration). A
// query failing otherwise than with E_NOINTERFACE raises com::ComError. The
// list is judged by the page's selectors as it shows them (a selector the
// user changed and has not applied counts with the value chosen), and the
// control then shows its value in the new list (DtmUIBase::RebuildEnumeration).
void RebuildChoicesOnPage(DtmLib::DtmUIBase& page, int controlId, const wchar_t* item);

// The sensor screens' "Transmitter Sensor Matching" group (box 7128): the
// Callendar-Van Dusen coefficients of `sensor` (1 or 2) with their labels,
// shown only while the sensor's type in the response is the one those
// coefficients describe (0x8000); a response without a usable type leaves
// the group as it is.
inline constexpr int kSensorMatchingGroupBoxId = 7128;
void ShowCoefficientsForSensorType(DtmLib::DtmUIBase& page, DtmLib::ItemValueResultCollection& results, int sensor);

// DDX_Control for a group-box member: binds it to the template's box and lets
// the box take caption, alignment and frame from the window, so it draws the
// template's caption itself.
void DDX_GroupBox(CDataExchange* dx, int id, DtmGroupBox& box);

// Binds every member to the box of the same position in `ids`.
void ExchangeGroupBoxes(CDataExchange* dx, std::span<const int> ids, std::span<DtmGroupBox> boxes);

}  // namespace dtmvarn

namespace dtmvarn {

// The watches of the screens, in the order a screen runs them. A set-up
// screen and the channel screen of the same monitor share one table, as do
// a sensor screen and its page variant, and the display screen and the local
// display block's custom page.
inline constexpr ChoiceWatch kMonitor1Watches[] = {{{L"tb3_spm1_block_type", nullptr}, L"tb3_spm1_param_index", 8146}};
inline constexpr ChoiceWatch kMonitor2Watches[] = {{{L"tb3_spm2_block_type", nullptr}, L"tb3_spm2_param_index", 7124}};
inline constexpr ChoiceWatch kMonitor3Watches[] = {{{L"tb3_spm3_block_type", nullptr}, L"tb3_spm3_param_index", 7030}};
inline constexpr ChoiceWatch kMonitor4Watches[] = {{{L"tb3_spm4_block_type", nullptr}, L"tb3_spm4_param_index", 7033}};
inline constexpr ChoiceWatch kDisplayWatches[] = {
    {{L"tb2_blk_type_1", nullptr}, L"tb2_param_index_1", 7060},
    {{L"tb2_blk_type_2", nullptr}, L"tb2_param_index_2", 7066},
    {{L"tb2_blk_type_3", nullptr}, L"tb2_param_index_3", 7074},
    {{L"tb2_blk_type_4", nullptr}, L"tb2_param_index_4", 7082}};
inline constexpr ChoiceWatch kSensor1Watches[] = {
    {{L"tb1_sensor_type_1", L"tb1_sensor_type_2"}, L"tb1_sensor_connection_1", 8145}};
inline constexpr ChoiceWatch kSensor2Watches[] = {
    {{L"tb1_sensor_type_1", L"tb1_sensor_type_2"}, L"tb1_sensor_connection_2", 8145}};
inline constexpr ChoiceWatch kSensor1InfoWatches[] = {{{L"tb1_sensor_type_1", nullptr}, L"tb1_sensor_connection_1", 8145}};
inline constexpr ChoiceWatch kSensor2InfoWatches[] = {{{L"tb1_sensor_type_2", nullptr}, L"tb1_sensor_connection_2", 8145}};
inline constexpr ChoiceWatch kInvalidConfigWatches[] = {
    {{L"tb1_sensor_type_1", nullptr}, L"tb1_sensor_connection_1", 8145},
    {{L"tb1_sensor_type_2", nullptr}, L"tb1_sensor_connection_2", 8146}};

}  // namespace dtmvarn
