/*
 * Switches the visibility of control groups on a page according to a rule item in the page's read
 * results. Each Execute first checks that it has a page and results, then takes the rule value
 * through RuleValue and hands ShowGroup a yes or no. ShowGroup treats the native group box and the
 * page's named controls as one unit. When RuleValue returns nothing, ShowGroup is not called, so
 * the group keeps the visibility it had.
 */
#include "device/rules/GroupPostProcessors.h"

#include <array>
#include <optional>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Gui/DtmUIBase.h"
#include "CoreLib/DtmLib/ItemCollection.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/ModuleContext.h"
#include "device/rules/RuleValues.h"
#include "platform/ui/wnd.h"

namespace dtmvarn {
namespace group_rules {

// Tested as a mask, so other option bits do not matter: 0x06 shows the group, 0x03 hides it.
constexpr LONG kSpmOptionBit = 0x04;
// Compared as a whole value, not as a mask: type 0x8001 hides the coefficient group although it
// contains this bit.
constexpr LONG kCallendarVanDusenSensor = 0x8000;

constexpr std::array<const wchar_t*, 2> kSpmControls{L"SPM", L"SPM_help1"};
constexpr std::array<const wchar_t*, 9> kSensor1CvdControls{
    L"Sensor1_Callendar-Van_Dusen_label", L"R0_Value_Label", L"tb1_sensor_config_1_r0_coeff",
    L"A0_Value_Label", L"tb1_sensor_config_1_a0_coeff", L"B0_Value_Label", L"tb1_sensor_config_1_b0_coeff",
    L"C0_Value_Label", L"tb1_sensor_config_1_c0_coeff"};
constexpr std::array<const wchar_t*, 9> kSensor2CvdControls{
    L"Sensor2_Callendar-Van_Dusen_label", L"R0_Value_Label1", L"tb1_sensor_config_2_r0_coeff",
    L"A0_Value_Label1", L"tb1_sensor_config_2_a0_coeff", L"B0_Value_Label1", L"tb1_sensor_config_2_b0_coeff",
    L"C0_Value_Label1", L"tb1_sensor_config_2_c0_coeff"};

// The rule item's value, when the results hold it with a status that is not
// negative and it converts to an integer.
std::optional<LONG> RuleValue(DtmLib::ItemValueResultCollection& results, const wchar_t* item) {
  // Only the sign of the status counts, so a value whose status is zero or positive is used
  // whatever other bits are set.
  const DtmLib::ItemValueResult* result = results.Find(item);
  if (result == nullptr || result->GetStatus() < 0) return std::nullopt;
  return rules::IntValueOf(*result);
}

// The group box with that id among the page window's children; null when the
// page has no window or no such child.
HWND GroupBox(DtmLib::DtmUIBase* page, int id) {
  // IsWindow also rejects a handle whose window has already been destroyed.
  if (page->_WndHandle == nullptr || !::IsWindow(page->_WndHandle)) return nullptr;
  return ::GetDlgItem(page->_WndHandle, id);
}

// Shows the controls, then the box; or hides the box, then the controls.
template <std::size_t N>
void ShowGroup(DtmLib::DtmUIBase* page, int boxId, const std::array<const wchar_t*, N>& controls, bool visible) {
  // The box may be null; the named controls are still switched, because they are reached through
  // the page and not through the box.
  HWND box = GroupBox(page, boxId);
  if (visible) {
    for (const wchar_t* name : controls) page->ShowControls(name, -1);
    if (box != nullptr) ::ShowWindow(box, SW_SHOW);
  } else {
    if (box != nullptr) ::ShowWindow(box, SW_HIDE);
    for (const wchar_t* name : controls) page->HideControl(name);
  }
}

}  // namespace group_rules

DTM_IMPLEMENT_POSTPROCESSOR_CLASS(SPMgroupPostProcessor)
DTM_IMPLEMENT_POSTPROCESSOR_CLASS(SensorMismatchgroupPostProcessor)

void SPMgroupPostProcessor::Execute() {
  DtmLib::ModuleContextScope context;
  DtmLib::BlockEntryLog trace("CVarnDeviceDtm::SPMgroupPostProcessor PostProcessor");
  if (page_ == nullptr) {
    DTM_LOG_ERROR("CVarnDeviceDtm::SPMgroupPostProcessor DtmUIBase Null ");
    return;
  }
  if (results_ == nullptr) {
    DTM_LOG_ERROR("CVarnDeviceDtm::SPMgroupPostProcessor _ItemValueCollection Null ");
    return;
  }
  const std::optional<LONG> options = group_rules::RuleValue(*results_, L"rb_dev_options");
  // No value differs from the value 0: 0 has the bit clear and hides the group, while no value
  // changes nothing.
  if (!options) return;
  group_rules::ShowGroup(page_, kSpmGroupBoxId, group_rules::kSpmControls, (*options & group_rules::kSpmOptionBit) != 0);
}

void SensorMismatchgroupPostProcessor::Execute() {
  DtmLib::ModuleContextScope context;
  DtmLib::BlockEntryLog trace("CVarnDeviceDtm::SensorMismatchgroupPostProcessor PostProcessor");
  if (page_ == nullptr) {
    DTM_LOG_ERROR("CVarnDeviceDtm::SensorMismatchgroupPostProcessor DtmUIBase Null ");
    return;
  }
  if (results_ == nullptr) {
    DTM_LOG_ERROR("CVarnDeviceDtm::SensorMismatchgroupPostProcessor _ItemValueCollection Null ");
    return;
  }
  // The condition tests whether there is a value, not whether it is nonzero, so type 0 still
  // enters and hides the group.
  if (const std::optional<LONG> type = group_rules::RuleValue(*results_, L"tb1_sensor_type_1")) {
    group_rules::ShowGroup(page_, kSensor1CvdGroupBoxId, group_rules::kSensor1CvdControls,
                           *type == group_rules::kCallendarVanDusenSensor);
  }
  // Sensor 2 is decided on its own: a missing type for sensor 1 does not stop this step.
  if (const std::optional<LONG> type = group_rules::RuleValue(*results_, L"tb1_sensor_type_2")) {
    group_rules::ShowGroup(page_, kSensor2CvdGroupBoxId, group_rules::kSensor2CvdControls,
                           *type == group_rules::kCallendarVanDusenSensor);
  }
}

}  // namespace dtmvarn
