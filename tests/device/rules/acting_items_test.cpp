// Which writes of the transmitter act on the device each time they are sent
// (ActingItems.h), judged on the item definitions of the DTM's own
// configuration: a command and an item taken only under another item's value
// act by their definition, the calibration methods, the calibrator mode and
// the methods' entries by name; every other setting is no write where the
// device holds its value.
#include <gtest/gtest.h>

#include <string>

#include "CoreLib/DtmLib/Configuration/ConfigurationElementDefinition.h"
#include "device/rules/ActingItems.h"
#include "platform/log.h"
#include "platform/xml/dom.h"

namespace {

class ActingItemsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(configuration_.load(platform::Widen(DTM_SOURCE_DIR "/data/DtmConfiguration.xml")));
  }
  // Whether the item of the configuration acts, read from its definition.
  bool Acts(const std::wstring& name) {
    const xml::Node node = configuration_.documentElement().selectSingleNode(
        L"//*[local-name()='dataItem' and @name='" + name + L"']");
    if (!node) {
      ADD_FAILURE() << platform::Narrow(name) << " is no item of the configuration";
      return false;
    }
    DtmLib::ConfigurationElementDefinition definition;
    definition.ParseXML(node);
    return dtmvarn::ActsWhenWritten(name, &definition);
  }

  xml::Document configuration_;
};

TEST_F(ActingItemsTest, CommandsTrimPointsCalibrationAndMethodEntriesActAndSettingsDoNot) {
  struct Case {
    const wchar_t* item;
    bool acts;
  };
  const Case cases[] = {
      {L"rb_restart", true},                  // a command
      {L"tb1_minmax_track_reset", true},      // a command
      {L"tb3_spm2_user_command", true},       // a command
      {L"tb1_cal_point_lo_1", true},          // taken only under its calibration method
      {L"tb1_cal_point_hi_2", true},
      {L"tb1_sensor_cal_method_2", true},     // restores the factory trim or starts the user's
      {L"tb1_calibrator_mode", true},
      {L"tb1_float_Sensor1_Upper", true},     // a method's entry
      {L"tb1_user_2w_offset2", true},
      {L"tb3_spm4_low_dynamics_lim", true},
      {L"rb_alert_key", false},
      {L"rb_write_lock", false},
      {L"tb1_mode_blk_target", false},
      {L"tb1_sensor_type_1", false},
      {L"tb1_sensor_connection_2", false},
      {L"tb1_transient_filter", false},
      {L"tb1_primary_value_range_1_eu_0_r_1", false},
      {L"tb2_alert_key", false},
      {L"ai1_xd_scale_units_index", false},
  };
  for (const Case& c : cases) EXPECT_EQ(Acts(c.item), c.acts) << platform::Narrow(c.item);
  EXPECT_FALSE(dtmvarn::ActsWhenWritten(L"no_such_item", nullptr));
}

// A command or an item taken only under another item's value added to the
// configuration acts without being named.
TEST_F(ActingItemsTest, EveryCommandAndEveryItemTakenUnderAnotherItemsValueActs) {
  std::size_t judged = 0;
  for (const xml::Node& node : configuration_.documentElement().selectNodes(
           L"//*[local-name()='dataItem' and (@kind='command' or @writeNeeds)]")) {
    const std::wstring name = node.getAttribute(L"name").value_or(L"");
    EXPECT_TRUE(Acts(name)) << platform::Narrow(name);
    ++judged;
  }
  EXPECT_GE(judged, 20u + 4u) << "the configuration's commands and trim points were not found";
}

}  // namespace
