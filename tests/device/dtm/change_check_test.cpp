// The device DTM's check of a whole change (IGenericDtm::ValidateChange), as
// the pages ask it for one Apply: offline, against the project's data set,
// every value judged by the state the change leaves - the data set's values
// overlaid with every value of the change, a block's target composed from its
// held value with every mode box of the change - and each refusal naming its
// rule. The check of one value (IGenericDtm::Validate) is the change of that
// value alone.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "CoreLib/DtmLib/ItemCollection.h"
#include "CoreLib/DtmLib/StatusCode.h"
#include "interfaces/GenericDtm.h"
#include "platform/com/recordinfo.h"
#include "platform/xml/dom.h"
#include "tests/device/dtm/DeviceDtmFixture.h"

namespace change_check_test {
namespace {

using Values = std::vector<std::pair<std::wstring, std::wstring>>;

std::wstring Text(const std::wstring& key) {
  xml::Document dom;
  if (!dom.load(platform::Widen(DTM_SOURCE_DIR "/data/Languages/1033/string.xml"))) return L"(no language file)";
  const xml::Node node = dom.documentElement().selectSingleNode(L"stringSection/string[@name='" + key + L"']");
  return node ? node.text() : L"(no text " + key + L")";
}

class ChangeCheckTest : public device_test::DeviceFrameTest {
 protected:
  void SetUp() override {
    DeviceFrameTest::SetUp();
    if (HasFatalFailure()) return;
    instance_ = NewDtm(L"TT-101");
    ASSERT_NE(instance_, nullptr);
    dtm_ = instance_->As<IGenericDtm>();
    auto types = instance_->As<ITypeInfoProvider>();
    ASSERT_TRUE(dtm_ && types);
    ASSERT_EQ(types->GetRecordInfo(com::Bstr(L"DataItemValue").get(), valueRecord_.Out()), S_OK);
  }

  com::SafeArray Array(const Values& values) {
    DtmLib::ItemValueCollection items;
    for (const auto& [name, text] : values) items.Add(DtmLib::ItemValue(name, com::Variant::Str(text).raw()));
    return com::SafeArray(DtmLib::ItemValueCollection::ToSafeArray(items, valueRecord_.get()));
  }
  // The project's data set holds these values.
  void Hold(const Values& values) {
    com::SafeArray answer;
    ASSERT_EQ(dtm_->WriteOffLineItems(Array(values).get(), answer.Out()), S_OK);
  }
  // The refusals of the change, by item: the reason; every one with the
  // refusal's status, and the answer's flag agreeing.
  std::map<std::wstring, std::wstring> Refusals(const Values& change) {
    com::SafeArray answer;
    VARIANT_BOOL ok = VARIANT_FALSE;
    EXPECT_EQ(dtm_->ValidateChange(Array(change).get(), answer.Out(), &ok), S_OK);
    DtmLib::ItemResultCollection results;
    if (answer) DtmLib::ItemResultCollection::FromSafeArray(answer.get(), results);
    std::map<std::wstring, std::wstring> refused;
    for (const DtmLib::ItemResult& result : results) {
      EXPECT_EQ(result.GetStatus(), DtmLib::Status::kValueRefused);
      refused[result.GetName()] = result.Message() != nullptr ? com::BstrToWString(result.Message()) : L"";
    }
    EXPECT_EQ(ok == VARIANT_TRUE, refused.empty());
    return refused;
  }
  // Validate of one value: its reason, empty when taken.
  std::wstring Alone(const std::wstring& item, const std::wstring& value) {
    com::Bstr reason;
    VARIANT_BOOL ok = VARIANT_FALSE;
    EXPECT_EQ(dtm_->Validate(com::Bstr(item).get(), com::Variant::Str(value).raw(), reason.Out(), &ok), S_OK);
    return ok == VARIANT_TRUE ? std::wstring() : reason.str();
  }

  frame::DtmInstance* instance_ = nullptr;
  com::ComPtr<IGenericDtm> dtm_;
  com::ComPtr<IRecordInfo> valueRecord_;
};

constexpr wchar_t kLower[] = L"tb1_primary_value_range_1_eu_0_r_1";
constexpr wchar_t kUpper[] = L"tb1_primary_value_range_1_eu_100_r_1";
constexpr wchar_t kAutoBox[] = L"tb1_mode_blk_target_auto_bit";
constexpr wchar_t kOutOfServiceBox[] = L"tb1_mode_blk_target_oos_bit";

TEST_F(ChangeCheckTest, AChangeIsJudgedByTheStateItLeavesAndEachRefusalNamesItsRule) {
  struct Case {
    const char* name;
    Values held;    // in the data set before
    Values change;
    std::map<std::wstring, std::wstring> refused;  // item -> the rule's text (empty: the change is taken)
    Values alone;   // values of the change that the check of one value refuses (judged on the old pair)
  };
  const std::wstring lowerRule = Text(L"RANGE_ERROR_SCALE_LOWER");
  const std::wstring upperRule = Text(L"RANGE_ERROR_SCALE_UPPER");
  const std::wstring noMode = Text(L"MODE_TARGET_NONE_ERROR");
  const std::wstring trendLower = Text(L"RANGE_ERROR_TREND_LOWER");
  const std::wstring trendUpper = Text(L"RANGE_ERROR_TREND_UPPER");
  const std::wstring threshold = Text(L"DRIFT_THRESHOLD_RANGE_ERROR");
  // A refused choice is named as the page shows it before the change: code 14
  // of the transducer block the data set holds is Sensor 1.
  const std::wstring sensor1 = Text(L"Sensor_1_param_label");
  const std::vector<Case> cases = {
      {"a range moved wholly above its old ends", {}, {{kLower, L"900"}, {kUpper, L"1000"}}, {}, {{kLower, L"900"}}},
      {"a range moved wholly below its old ends", {}, {{kUpper, L"-300"}, {kLower, L"-500"}}, {}, {{kUpper, L"-300"}}},
      {"a range with its ends reversed", {}, {{kLower, L"100"}, {kUpper, L"50"}},
       {{kLower, lowerRule}, {kUpper, upperRule}}, {}},
      {"trend scales moved together", {}, {{L"tb1_float_Sensor1_Lower", L"1000"}, {L"tb1_float_Sensor1_Upper", L"2000"}},
       {}, {{L"tb1_float_Sensor1_Lower", L"1000"}}},
      {"trend scales reversed", {}, {{L"tb1_float_Sensor1_Upper", L"10"}, {L"tb1_float_Sensor1_Lower", L"20"}},
       {{L"tb1_float_Sensor1_Upper", trendUpper}, {L"tb1_float_Sensor1_Lower", trendLower}}, {}},
      {"a threshold above the end of its range", {},
       {{L"tb1_drift_alert_thresh", L"60"}, {L"tb1_differential_config_range_eu_100_r_1", L"50"}},
       {{L"tb1_drift_alert_thresh", threshold}, {L"tb1_differential_config_range_eu_100_r_1", threshold}}, {}},
      {"a threshold moved with its range", {{L"tb1_drift_alert_thresh", L"40"}, {L"tb1_differential_config_range_eu_100_r_1", L"50"}},
       {{L"tb1_drift_alert_thresh", L"80"}, {L"tb1_differential_config_range_eu_100_r_1", L"100"}}, {},
       {{L"tb1_drift_alert_thresh", L"80"}}},
      {"the Auto box ticked and the Out of Service box unticked", {{L"tb1_mode_blk_target", L"128"}},
       {{kAutoBox, L"1"}, {kOutOfServiceBox, L"0"}}, {}, {{kOutOfServiceBox, L"0"}}},
      {"the Out of Service box ticked and the Auto box unticked", {},
       {{kOutOfServiceBox, L"1"}, {kAutoBox, L"0"}}, {}, {{kAutoBox, L"0"}}},
      {"both mode boxes unticked", {}, {{kAutoBox, L"0"}, {kOutOfServiceBox, L"0"}},
       {{kAutoBox, noMode}, {kOutOfServiceBox, noMode}}, {}},
      {"a choice from the list the block type it follows offers", {},
       {{L"tb3_spm2_block_type", L"257"}, {L"tb3_spm2_param_index", L"7"}}, {}, {{L"tb3_spm2_param_index", L"7"}}},
      {"a choice the list of the block type it follows does not offer", {},
       {{L"tb3_spm2_block_type", L"257"}, {L"tb3_spm2_param_index", L"14"}},
       {{L"tb3_spm2_param_index", sensor1 + L" (14) is not a choice of "}}, {}},
      // A choice changed alone is judged with the values its lists hold: a
      // parameter index the new block type's list lacks names nothing of it,
      // a connection the new sensor type's list lacks is one the sensor
      // cannot have; the change is refused, naming the held value to set
      // with it. A held value that was no choice before the change either is
      // not the change's doing.
      {"a block type changed alone, its parameter none of the new type's list", {{L"tb3_spm2_param_index", L"14"}},
       {{L"tb3_spm2_block_type", L"257"}},
       {{L"tb3_spm2_block_type", L"keeps its value: " + sensor1 + L" (14) is not a choice of "}},
       {{L"tb3_spm2_block_type", L"257"}}},
      {"a block type changed alone, its parameter one of the new type's list", {{L"tb3_spm2_param_index", L"14"}},
       {{L"tb3_spm2_block_type", L"294"}}, {}, {}},
      {"a block type changed alone, its parameter no choice before either",
       {{L"tb3_spm2_block_type", L"257"}, {L"tb3_spm2_param_index", L"14"}}, {{L"tb3_spm2_block_type", L"258"}}, {},
       {}},
      // The calibration unit is of the sensor's trim record, which only a
      // trim sets: a sensor type leaves it as held.
      {"a sensor type changed alone, its calibration unit none of the new type's list",
       {{L"tb1_sensor_type_1", L"128"}, {L"tb1_cal_unit_1", L"1001"}, {L"tb1_sensor_connection_1", L"2"}},
       {{L"tb1_sensor_type_1", L"103"}}, {}, {}},
      {"a sensor type changed alone, its connection none of the new type's list",
       {{L"tb1_sensor_type_2", L"128"}, {L"tb1_sensor_connection_2", L"3"}, {L"tb1_cal_unit_2", L"1001"}},
       {{L"tb1_sensor_type_2", L"108"}},
       {{L"tb1_sensor_type_2", L"Sensor connection 2 keeps its value: 3-wire (3) is not a choice of Sensor connection "
                               L"2 while Sensor type 2 is Type K thermocouple. Set Sensor connection 2 to an entry of "
                               L"the new list in the same change."}},
       {{L"tb1_sensor_type_2", L"108"}}},
      {"a sensor type changed with a connection of the new type's list",
       {{L"tb1_sensor_type_2", L"128"}, {L"tb1_sensor_connection_2", L"3"}, {L"tb1_cal_unit_2", L"1001"}},
       {{L"tb1_sensor_connection_2", L"2"}, {L"tb1_sensor_type_2", L"108"}}, {}, {{L"tb1_sensor_type_2", L"108"}}},
      {"a sensor type changed alone, its connection one of the new type's list",
       {{L"tb1_sensor_type_2", L"128"}, {L"tb1_sensor_connection_2", L"2"}, {L"tb1_cal_unit_2", L"1001"}},
       {{L"tb1_sensor_type_2", L"108"}}, {}, {}},
      // Writing the factory trim puts a sensor's calibration points back to
      // their factory values: a point beside it in the state a change leaves
      // would not stay as written.
      {"a calibration point with the factory trim set in the same change", {{L"tb1_sensor_cal_method_1", L"104"}},
       {{L"tb1_cal_point_lo_1", L"5"}, {L"tb1_sensor_cal_method_1", L"103"}},
       {{L"tb1_cal_point_lo_1", L"Sensor cal method 1 is Factory trim standard (103) in the state the change leaves, "
                                L"which puts Cal point lo 1 back to its factory value: set Sensor cal method 1 to "
                                L"User trim standard (104) in the same change."}},
       {}},
      {"a calibration point beside the factory trim held", {{L"tb1_sensor_cal_method_2", L"103"}},
       {{L"tb1_cal_point_hi_2", L"90"}},
       {{L"tb1_cal_point_hi_2", L"Sensor cal method 2 is Factory trim standard (103) in the state"}}, {}},
      {"a calibration point with the user trim set in the same change", {{L"tb1_sensor_cal_method_2", L"103"}},
       {{L"tb1_sensor_cal_method_2", L"104"}, {L"tb1_cal_point_hi_2", L"90"}}, {}, {{L"tb1_cal_point_hi_2", L"90"}}},
      {"a list's value that is none of its entries", {}, {{L"tb1_sensor_type_1", L"9999"}},
       {{L"tb1_sensor_type_1", L"9999 is none of the choices of "}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case on the factory data set and what it holds of its own.
    Hold({{kLower, L"-200"}, {kUpper, L"850"}, {L"tb1_mode_blk_target", L"8"}, {L"tb1_drift_alert_thresh", L"1"},
          {L"tb1_differential_config_range_eu_100_r_1", L"850"}, {L"tb1_float_Sensor1_Lower", L"-200"},
          {L"tb1_float_Sensor1_Upper", L"850"}, {L"tb3_spm2_block_type", L"281"}});
    if (!c.held.empty()) Hold(c.held);
    if (HasFatalFailure()) return;

    const std::map<std::wstring, std::wstring> refused = Refusals(c.change);
    ASSERT_EQ(refused.size(), c.refused.size());
    for (const auto& [item, rule] : c.refused) {
      ASSERT_TRUE(refused.count(item)) << platform::Narrow(item);
      EXPECT_NE(refused.at(item).find(rule), std::wstring::npos)
          << platform::Narrow(item) << ": " << platform::Narrow(refused.at(item));
    }
    // Alone, against the old other value, the value is refused: the pair
    // is taken only as one change.
    for (const auto& [item, value] : c.alone) EXPECT_FALSE(Alone(item, value).empty()) << platform::Narrow(item);
  }
}

// The DTM object answers which parameter a bit item is a bit of, as its
// protocol layer places the bit (a page names a box "Auto (Mode blk
// target)" by it): a mode box of each mode parameter, a bit of a diagnostic
// parameter; an item that is no bit of a parameter, and an unknown one, are
// not found and leave the caller's value empty.
TEST_F(ChangeCheckTest, TheParameterOfABitItemIsTheOneItsDeviceCommandsPlaceItIn) {
  const std::pair<const wchar_t*, const wchar_t*> cases[] = {
      {kAutoBox, L"tb1_mode_blk_target"},
      {kOutOfServiceBox, L"tb1_mode_blk_target"},
      {L"rb_mode_blk_permitted_auto_bit", L"rb_mode_blk_permitted"},
      {L"tb2_mode_blk_actual_oos_bit", L"tb2_mode_blk_actual"},
      {L"rb_dia_sim_check_bit", L"rb_fd_simulate_value"},
      {L"tb1_mode_blk_target", nullptr},
      {L"rb_strategy", nullptr},
      {L"no_such_item_bit", nullptr},
  };
  for (const auto& [item, parameter] : cases) {
    SCOPED_TRACE(platform::Narrow(item));
    com::Variant answer;
    VARIANT_BOOL found = parameter == nullptr ? VARIANT_TRUE : VARIANT_FALSE;
    ASSERT_EQ(dtm_->GetApplicationData(com::Bstr(std::wstring(L"BIT_PARAMETER::") + item).get(), answer.Out(), &found),
              S_OK);
    if (parameter == nullptr) {
      EXPECT_EQ(found, VARIANT_FALSE);
      EXPECT_EQ(answer.vt(), VT_EMPTY);
      continue;
    }
    EXPECT_EQ(found, VARIANT_TRUE);
    ASSERT_EQ(answer.vt(), VT_BSTR);
    EXPECT_EQ(com::BstrToWString(answer.raw().bstrVal), parameter);
  }
}

}  // namespace
}  // namespace change_check_test
