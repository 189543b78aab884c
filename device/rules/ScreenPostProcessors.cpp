/*
 * Makes the fields of a screen editable or read-only from one key item in the read results. Each
 * exported post-processor passes its key item, condition and item list to RunScreenPostProcessor,
 * which checks the key, evaluates the condition once and calls SetItemControlsState for each
 * listed item. That function finds the item's controls on the page and sets their access and, for
 * the target-mode rules, their tooltip. The item lists are shared by the exported functions and
 * the table from ScreenPostProcessorExports, so both see a change to a list's contents.
 */
#include "device/rules/ScreenPostProcessors.h"

#include <array>
#include <list>

#include "CoreLib/DtmLib/DeviceDtm/ChangeRules.h"
#include "CoreLib/DtmLib/Gui/ActiveAlertBase.h"
#include "CoreLib/DtmLib/Gui/DtmUIBase.h"
#include "CoreLib/DtmLib/Gui/OffLineFields.h"
#include "CoreLib/DtmLib/StatusCode.h"

namespace dtmvarn {
namespace screen_rules {

constexpr wchar_t kTargetModeItem[] = L"tb1_mode_blk_target_static";
constexpr wchar_t kSimulationItem[] = L"rb_block_err_3_static";
// The whole target mode must equal this value; a mode that has further bits set beside it does not
// count as out of service.
constexpr LONG kOutOfService = static_cast<LONG>(DtmLib::ModeBits::kOutOfService);
// Also an exact match: 1 opens the simulation fields, while 0 or 3 makes them read-only.
constexpr LONG kSimulationIndicated = 1;
// Why the target-mode rules' fields take no input in another mode, as the
// sensor screens say it in their instruction.
constexpr wchar_t kOutOfServiceReasonKey[] = L"instruction_label";

// The key item's value as an integer, when the results hold the item.
std::optional<LONG> KeyValue(DtmLib::ItemValueResultCollection* results, const wchar_t* item) {
  // The status is not looked at here, because RunScreenPostProcessor turns away a negative one
  // before it runs the condition. Null results, a missing item and a value that does not convert
  // all give an empty optional.
  if (results == nullptr) return std::nullopt;
  const DtmLib::ItemValueResult* result = results->Find(item);
  if (result == nullptr) return std::nullopt;
  return rules::IntValueOf(*result);
}

// The run every post-processor shares: key item present with a status that is
// not negative, then the condition decides the access of every listed item.
void RunScreenPostProcessor(DtmLib::ItemValueResultCollection* results, DtmLib::DtmUIBase* page,
                            const wchar_t* keyItem, PostProcessorCondition condition,
                            std::span<const wchar_t* const> items, const wchar_t* readOnlyReasonKey = nullptr) {
  if (results == nullptr) return;
  // The condition looks its item up again in the same results, so keyItem must be the item the
  // condition reads. Otherwise the checks here would guard a different value from the one that
  // decides.
  const DtmLib::ItemValueResult* key = results->Find(keyItem);
  if (key == nullptr || key->GetStatus() < 0) return;
  // Without this return the condition would be false for such a key and every listed field would
  // become read-only; instead the fields keep their access.
  if (!rules::IntValueOf(*key)) return;  // a key that is no integer decides nothing
  // The condition runs once, so all items of the list get the same access in one run.
  const LONG access = condition(results) ? kAccessReadWrite : kAccessReadOnly;
  for (const wchar_t* item : items) SetItemControlsState(page, item, access, readOnlyReasonKey);
}

constexpr std::array<const wchar_t*, 4> kDiagnosticItems{L"tb1_minmax_track_enable", L"tb1_drift_alert",
                                                         L"tb1_drift_alert_thresh", L"tb1_drift_alert_damping"};
// The only list driven by the simulation item instead of the target mode.
constexpr std::array<const wchar_t*, 13> kSimulateItems{
    L"rb_dia_sim_secondary_value_fail_bit", L"rb_dia_sim_primary_value_degraded_bit", L"rb_dia_sim_hs_incomp_fail_bit",
    L"rb_dia_sim_mem_fail_bit", L"rb_dia_sim_asic_fail_bit", L"rb_dia_sim_config_error_bit",
    L"rb_dia_sim_calib_error_bit", L"rb_dia_sim_elect_fail_bit", L"rb_dia_sim_secondary_value_degraded_bit",
    L"rb_dia_sim_check_bit", L"rb_dia_sim_proc_anamoly_bit", L"rb_dia_sim_diag_error_bit",
    L"rb_dia_sim_primary_value_fail_bit"};
constexpr std::array<const wchar_t*, 2> kFeatureItems{L"tb1_feature_enable", L"tb1_default_sensor"};
constexpr std::array<const wchar_t*, 4> kTBStandardItems{L"tb1_sensor_type_1", L"tb1_sensor_sn_vis_1",
                                                         L"tb1_sensor_connection_1", L"tb1_primary_value_type_1"};
// Complements kTBStandardItems: that list has the type, connection, serial number and value type
// of sensor 1, this one has the same four for sensor 2, plus the coefficients, damping and
// two-wire offset of both sensors. No item is in both lists.
constexpr std::array<const wchar_t*, 16> kTBStandardOneItems{
    L"tb1_sensor_config_2_r0_coeff", L"tb1_sensor_config_2_a0_coeff", L"tb1_sensor_config_2_b0_coeff",
    L"tb1_sensor_config_2_c0_coeff", L"tb1_sensor_config_1_r0_coeff", L"tb1_sensor_config_1_a0_coeff",
    L"tb1_sensor_config_1_b0_coeff", L"tb1_sensor_config_1_c0_coeff", L"tb1_sensor_connection_2",
    L"tb1_sensor_sn_vis_2", L"tb1_primary_value_type_2", L"tb1_sensor_type_2", L"tb1_primary_value_damping2",
    L"tb1_user_2w_offset2", L"tb1_primary_value_damping1", L"tb1_user_2w_offset1"};
constexpr std::array<const wchar_t*, 3> kTBCustomItems{L"tb1_calibrator_mode", L"tb1_open_snsr_holdoff",
                                                       L"tb1_transient_filter"};
// The three sensor 1 lists overlap: the info list is the first two items of this one, and the page
// list is this one plus tb1_user_2w_offset1. An item added for sensor 1 may therefore belong in
// more than one list.
constexpr std::array<const wchar_t*, 8> kSensor1Items{
    L"tb1_sensor_type_1", L"tb1_sensor_connection_1", L"tb1_sensor_sn_vis_1", L"tb1_primary_value_damping1",
    L"tb1_sensor_config_1_r0_coeff", L"tb1_sensor_config_1_a0_coeff", L"tb1_sensor_config_1_b0_coeff",
    L"tb1_sensor_config_1_c0_coeff"};
constexpr std::array<const wchar_t*, 2> kSensor1InfoItems{L"tb1_sensor_type_1", L"tb1_sensor_connection_1"};
constexpr std::array<const wchar_t*, 9> kSensor1PageItems{
    L"tb1_sensor_type_1", L"tb1_sensor_connection_1", L"tb1_sensor_sn_vis_1", L"tb1_primary_value_damping1",
    L"tb1_user_2w_offset1", L"tb1_sensor_config_1_r0_coeff", L"tb1_sensor_config_1_a0_coeff",
    L"tb1_sensor_config_1_b0_coeff", L"tb1_sensor_config_1_c0_coeff"};
// Mirrors the sensor 1 lists item by item, with the same relation between the main, info and page
// lists.
constexpr std::array<const wchar_t*, 8> kSensor2Items{
    L"tb1_sensor_type_2", L"tb1_sensor_connection_2", L"tb1_sensor_sn_vis_2", L"tb1_primary_value_damping2",
    L"tb1_sensor_config_2_r0_coeff", L"tb1_sensor_config_2_a0_coeff", L"tb1_sensor_config_2_b0_coeff",
    L"tb1_sensor_config_2_c0_coeff"};
constexpr std::array<const wchar_t*, 2> kSensor2InfoItems{L"tb1_sensor_type_2", L"tb1_sensor_connection_2"};
constexpr std::array<const wchar_t*, 9> kSensor2PageItems{
    L"tb1_sensor_type_2", L"tb1_sensor_connection_2", L"tb1_sensor_sn_vis_2", L"tb1_primary_value_damping2",
    L"tb1_user_2w_offset2", L"tb1_sensor_config_2_r0_coeff", L"tb1_sensor_config_2_a0_coeff",
    L"tb1_sensor_config_2_b0_coeff", L"tb1_sensor_config_2_c0_coeff"};
constexpr std::array<const wchar_t*, 2> kDifferentialItems{L"tb1_differential_calc", L"tb1_differential_damping"};
// tb1_transient_filter is also in kTBCustomItems; both lists follow the target mode, so the two
// post-processors agree on its access.
constexpr std::array<const wchar_t*, 2> kDeviceItems{L"tb1_asic_rejection", L"tb1_transient_filter"};
// Seven items for each sensor, in pairs. The two-wire offsets also appear in the sensor page
// lists, under the same target-mode rule.
constexpr std::array<const wchar_t*, 14> kCalibrateItems{
    L"tb1_sensor_cal_date_1", L"tb1_sensor_cal_date_2", L"tb1_sensor_cal_who_vis_1", L"tb1_sensor_cal_who_vis_2",
    L"tb1_sensor_cal_loc_vis_1", L"tb1_sensor_cal_loc_vis_2", L"tb1_user_2w_offset1", L"tb1_user_2w_offset2",
    L"tb1_sensor_cal_method_1", L"tb1_sensor_cal_method_2", L"tb1_cal_point_lo_1", L"tb1_cal_point_lo_2",
    L"tb1_cal_point_hi_1", L"tb1_cal_point_hi_2"};

}  // namespace screen_rules

void SetItemControlsState(DtmLib::DtmUIBase* page, const std::wstring& itemName, LONG access,
                          const wchar_t* readOnlyReasonKey) {
  if (page == nullptr) return;
  // Offline there is no block whose mode or simulation could gate a field:
  // whether it is editable is the offline rule's alone (one rule per item,
  // whichever page shows it), decided when the page bound it.
  if (DtmLib::PageWorksOffLine(*page)) return;
  // One item can be bound to several controls on a page, so the access is set on each of them. An
  // item without a control here gives an empty list and nothing happens.
  std::list<IDTMDataControl*> controls;
  page->FindDataControlList(itemName, controls);
  // The reason in the user's language (a text box would look a key up, a
  // drop-down keeps what it is given).
  std::wstring reason;
  // The reason is fetched once for all controls. It stays empty when the fields become editable or
  // when GetString fails.
  if (readOnlyReasonKey != nullptr && access == kAccessReadOnly) {
    com::Bstr text;
    if (page->_GenericDtm && SUCCEEDED(page->_GenericDtm->GetString(com::Bstr(readOnlyReasonKey).get(), text.Out())))
      reason = text.str();
  }
  for (IDTMDataControl* control : controls) {
    if (control == nullptr) continue;
    if (access == kAccessReadOnly) {
      // A control that is Hot has this cleared before it becomes read-only, and the page then runs
      // ValidatePageSanity, once for each control changed this way. If get_Hot fails, the step is
      // skipped and the access is still set. The comparison needs VARIANT_TRUE, which is -1 and
      // not 1.
      VARIANT_BOOL hot = VARIANT_FALSE;
      if (SUCCEEDED(control->get_Hot(&hot)) && hot == VARIANT_TRUE) {
        control->put_Hot(VARIANT_FALSE);
        page->ValidatePageSanity();
      }
    }
    control->put_Access(static_cast<DtmAccess>(access));
    // The field's tooltip says when it takes input while it takes none; it
    // has no other tooltip (no item has a help text).
    if (readOnlyReasonKey != nullptr) {
      // This runs for both accesses, not just read-only: when the field becomes editable, the
      // empty reason overwrites the text set earlier. Callers that pass no reason key, such as
      // SimulatePostProcessor, leave the tooltip alone.
      com::ComPtr<IDispatch> dispatch;
      if (SUCCEEDED(control->QueryInterface(uuidof<IDispatch>(), dispatch.OutVoid())) && dispatch) {
        // The tooltip is set by property name through IDispatch, so a control without that
        // interface still gets its access but no text.
        DtmLib::ActiveAlertBase::InvokeControlMember(dispatch.get(), L"ToolTipText", DISPATCH_PROPERTYPUT,
                                                     {com::Variant::Str(reason)});
      }
    }
  }
}

std::span<const ScreenPostProcessorRule> ScreenPostProcessorExports() {
  // The table only describes the rules; the functions do not read it. Giving a post-processor
  // another key item or list means changing both its row here and its definition below. The array
  // size is fixed at 15, so a new row needs a new count. The array is static, so the returned span
  // stays valid after the call.
  static const std::array<ScreenPostProcessorRule, 15> exports{{
      {L"DiagnosticPagePostProcessr", &DiagnosticPagePostProcessr, screen_rules::kTargetModeItem, screen_rules::kDiagnosticItems},
      {L"SimulatePostProcessor", &SimulatePostProcessor, screen_rules::kSimulationItem, screen_rules::kSimulateItems},
      {L"FeaturePagePostProcessr", &FeaturePagePostProcessr, screen_rules::kTargetModeItem, screen_rules::kFeatureItems},
      {L"TBStandardPostProcessr", &TBStandardPostProcessr, screen_rules::kTargetModeItem, screen_rules::kTBStandardItems},
      {L"TBStandardOnePostProcessr", &TBStandardOnePostProcessr, screen_rules::kTargetModeItem, screen_rules::kTBStandardOneItems},
      {L"TBCustomPostProcessr", &TBCustomPostProcessr, screen_rules::kTargetModeItem, screen_rules::kTBCustomItems},
      {L"Sensor1PostProcessr", &Sensor1PostProcessr, screen_rules::kTargetModeItem, screen_rules::kSensor1Items},
      {L"Sensor1InfoPostProcessr", &Sensor1InfoPostProcessr, screen_rules::kTargetModeItem, screen_rules::kSensor1InfoItems},
      {L"Sensor1PagePostProcessr", &Sensor1PagePostProcessr, screen_rules::kTargetModeItem, screen_rules::kSensor1PageItems},
      {L"Sensor2PostProcessr", &Sensor2PostProcessr, screen_rules::kTargetModeItem, screen_rules::kSensor2Items},
      {L"Sensor2InfoPostProcessr", &Sensor2InfoPostProcessr, screen_rules::kTargetModeItem, screen_rules::kSensor2InfoItems},
      {L"Sensor2PagePostProcessr", &Sensor2PagePostProcessr, screen_rules::kTargetModeItem, screen_rules::kSensor2PageItems},
      {L"DifferentialPagePostProcessr", &DifferentialPagePostProcessr, screen_rules::kTargetModeItem, screen_rules::kDifferentialItems},
      {L"DevicePagePostProcessr", &DevicePagePostProcessr, screen_rules::kTargetModeItem, screen_rules::kDeviceItems},
      {L"CalibratePagePostProcessr", &CalibratePagePostProcessr, screen_rules::kTargetModeItem, screen_rules::kCalibrateItems},
  }};
  return exports;
}

}  // namespace dtmvarn

bool IsTransducerBlockOutOfService(DtmLib::ItemValueResultCollection* results) {
  // An empty optional never equals a number, so missing or unconvertible input gives false, which
  // means read-only to a caller that has not checked the key first.
  return dtmvarn::screen_rules::KeyValue(results, dtmvarn::screen_rules::kTargetModeItem) == dtmvarn::screen_rules::kOutOfService;
}

bool IsSimulateReadWrite(DtmLib::ItemValueResultCollection* results) {
  // Uses the same comparison as the target-mode condition: no usable value gives false.
  return dtmvarn::screen_rules::KeyValue(results, dtmvarn::screen_rules::kSimulationItem) == dtmvarn::screen_rules::kSimulationIndicated;
}

// ITEMS is pasted after the screen_rules qualifier, so pass the bare list name. The functions are
// defined outside the dtmvarn namespace, which is why every name in the body is fully qualified.
// Key item and condition are fixed together here, as RunScreenPostProcessor requires.
#define DTMVARN_DEFINE_TARGET_MODE_POST_PROCESSOR(NAME, ITEMS)                                       \
  void NAME(DtmLib::ItemValueResultCollection* results, DtmLib::DtmUIBase* page) {                   \
    dtmvarn::screen_rules::RunScreenPostProcessor(results, page, dtmvarn::screen_rules::kTargetModeItem,            \
                                                  &IsTransducerBlockOutOfService, dtmvarn::screen_rules::ITEMS,     \
                                                  dtmvarn::screen_rules::kOutOfServiceReasonKey);                   \
  }
// Each line must name the same list as the row for that function in ScreenPostProcessorExports.
DTMVARN_DEFINE_TARGET_MODE_POST_PROCESSOR(DiagnosticPagePostProcessr, kDiagnosticItems)
DTMVARN_DEFINE_TARGET_MODE_POST_PROCESSOR(FeaturePagePostProcessr, kFeatureItems)
DTMVARN_DEFINE_TARGET_MODE_POST_PROCESSOR(TBStandardPostProcessr, kTBStandardItems)
DTMVARN_DEFINE_TARGET_MODE_POST_PROCESSOR(TBStandardOnePostProcessr, kTBStandardOneItems)
DTMVARN_DEFINE_TARGET_MODE_POST_PROCESSOR(TBCustomPostProcessr, kTBCustomItems)
DTMVARN_DEFINE_TARGET_MODE_POST_PROCESSOR(Sensor1PostProcessr, kSensor1Items)
DTMVARN_DEFINE_TARGET_MODE_POST_PROCESSOR(Sensor1InfoPostProcessr, kSensor1InfoItems)
DTMVARN_DEFINE_TARGET_MODE_POST_PROCESSOR(Sensor1PagePostProcessr, kSensor1PageItems)
DTMVARN_DEFINE_TARGET_MODE_POST_PROCESSOR(Sensor2PostProcessr, kSensor2Items)
DTMVARN_DEFINE_TARGET_MODE_POST_PROCESSOR(Sensor2InfoPostProcessr, kSensor2InfoItems)
DTMVARN_DEFINE_TARGET_MODE_POST_PROCESSOR(Sensor2PagePostProcessr, kSensor2PageItems)
DTMVARN_DEFINE_TARGET_MODE_POST_PROCESSOR(DifferentialPagePostProcessr, kDifferentialItems)
DTMVARN_DEFINE_TARGET_MODE_POST_PROCESSOR(DevicePagePostProcessr, kDeviceItems)
DTMVARN_DEFINE_TARGET_MODE_POST_PROCESSOR(CalibratePagePostProcessr, kCalibrateItems)
#undef DTMVARN_DEFINE_TARGET_MODE_POST_PROCESSOR

void SimulatePostProcessor(DtmLib::ItemValueResultCollection* results, DtmLib::DtmUIBase* page) {
  // Written out because its key item and condition differ from the macro's. It passes no reason
  // key, so these fields change access without any tooltip being written.
  dtmvarn::screen_rules::RunScreenPostProcessor(results, page, dtmvarn::screen_rules::kSimulationItem, &IsSimulateReadWrite,
                                  dtmvarn::screen_rules::kSimulateItems);
}
