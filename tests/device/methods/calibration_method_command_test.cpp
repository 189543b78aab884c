// The sensor trim (function 10100) and the factory calibration restore
// (function 3160) run by `dtmframe method` against the simulated transmitter
// with the device's own DTM and data folder, the device's services printed in
// order; and the sensor configuration (function 5000) on a user-trimmed
// sensor, which restores its factory trim before the options. Pictures of the
// steps land beside the other method pictures for a person to look at.
#include <filesystem>
#include <string>
#include <vector>

#include "tests/device/methods/MethodPictures.h"
#include "tests/device/methods/MethodScenario.h"

namespace calibration_method_test {

using frame_test::Contains;
using method_scenario::Outcome;
using method_scenario::Scenario;
using method_scenario::Waits;
using Steps = std::vector<std::string>;
using method_scenario::operator+;

using method_test::Picture;

// From the start (block in Auto) to the entry of the lower reference of sensor 1.
Steps ToLowerEntry(const std::string& trimCaption) {
  return Steps{"--look", "start", "--press", "Next", "--press", "Sensor 1", "--press", "Next", "--look", "units",
               "--png", Picture("trim_units.png"), "--press", "Next", "--press", "Active Calibrator Off", "--press",
               "Next", "--press", trimCaption, "--press", "Next", "--wait", "2100", "--look", "connect", "--png",
               Picture("trim_connect.png"), "--press", "Next", "--look", "stable", "--wait", "5000", "--look",
               "stable again", "--png", Picture("trim_stable.png"), "--press", "Next"};
}

class CalibrationMethodTest : public method_scenario::MethodScenarioTest {
 protected:
  // The services' writes as "item=value", without the reads.
  static std::vector<std::string> WritesOf(const Outcome& run, const std::vector<std::wstring>& items) {
    std::vector<std::string> lines;
    for (const method_scenario::Service& s : run.services) {
      if (!s.write) continue;
      for (const std::wstring& item : items)
        if (method_scenario::Outcome::Covers(s, item)) lines.push_back(platform::Narrow(item) + "=" + s.value);
    }
    return lines;
  }
};

TEST_F(CalibrationMethodTest, ALowerAndUpperTrimOfSensor1IsWrittenRecordedAndTheBlockReturnsToAuto) {
  const Scenario row{
      "trim both points",
      10100,
      {"--sim", "tb1_primary_value_1_value=21.5"},
      ToLowerEntry("Lower and Upper Trim") +
          Steps{"--set", "tb1_cal_point_lo_1_local=0", "--png", Picture("trim_entry.png"), "--press", "Next",
                "--look", "progress", "--wait", "2000", "--wait", "2000", "--png", Picture("trim_progress.png")} +
          Waits(19000, 2000) +
          Steps{"--wait", "1100", "--look", "upper start", "--wait", "2100", "--press", "Next", "--press", "Next",
                "--set", "tb1_cal_point_lo_1_local=100", "--press", "Next"} +
          Waits(22000, 2000) +
          // A year of three digits passes the date's pattern but the device would
          // hold another year: refused on the page, the date typed again.
          Steps{"--wait", "1100", "--look", "choice", "--press", "Exit", "--press", "Next", "--set",
                "tb1_sensor_cal_date_1=12/31/099 23:59:59", "--press", "Next", "--look", "date refused", "--set",
                "tb1_sensor_cal_date_1=12/31/09 23:59:59", "--png", Picture("trim_date.png"), "--press", "Next",
                "--set", "tb1_sensor_cal_who_vis_1=J. SMITH", "--press", "Next", "--set",
                "tb1_sensor_cal_loc_vis_1=LAB 2", "--press", "Next", "--look", "back", "--press", "Exit", "--press",
                "Next", "--wait", "1500", "--look", "end"}};
  const Outcome run = Run(row);
  ASSERT_EQ(run.code, 0) << run.Transcript();
  ASSERT_EQ(run.looks.size(), 11u) << run.Transcript();
  EXPECT_EQ(run.looks[0].page, "ChangeToOutofServiceModeCalibrate");
  EXPECT_EQ(run.looks[1].page, "SelectSensorTrimUnits");
  EXPECT_EQ(run.looks[2].page, "ConnectLowerReferenceInput");
  EXPECT_NE(run.looks[2].message.find(L"-200.00 and 850.00 degC"), std::wstring::npos)
      << platform::Narrow(run.looks[2].message);
  EXPECT_EQ(run.looks[3].page, "TemperatureStable");
  EXPECT_NE(run.looks[4].message.find(L"21.50 degC"), std::wstring::npos) << platform::Narrow(run.looks[4].message);
  EXPECT_EQ(run.looks[5].page, "PerformingLowerTrim");
  // The sensor type has no result page: the upper trim follows the lower one at once.
  EXPECT_EQ(run.looks[6].page, "BeginningUpperTrim");
  EXPECT_EQ(run.looks[7].page, "SelecWhichCalibrationPerform");
  EXPECT_EQ(run.looks[8].page, "EnterCalibratationDate");
  EXPECT_EQ(run.looks[9].page, "SelectSensorTrim");
  EXPECT_EQ(run.looks[10].page, "DtmMethodMessage");  // the method's complete page
  const std::vector<std::string> expected = {
      "tb1_float_Sensor1_Upper=850",  "tb1_float_Sensor2_Upper=850",
      "tb1_mode_blk_target=128",      "tb1_cal_unit_1=1001",
      "tb1_calibrator_mode=1",        "tb1_sensor_cal_method_1=104",
      "tb1_cal_point_lo_1=0",         "tb1_sensor_cal_method_1=104",
      "tb1_cal_point_hi_1=100",       "tb1_mode_blk_target=8"};
  EXPECT_EQ(WritesOf(run, {L"tb1_float_Sensor1_Upper", L"tb1_float_Sensor2_Upper", L"tb1_mode_blk_target",
                           L"tb1_cal_unit_1", L"tb1_calibrator_mode", L"tb1_sensor_cal_method_1",
                           L"tb1_cal_point_lo_1", L"tb1_cal_point_hi_1"}),
            expected)
      << run.Transcript();
  // The record of the calibration: the date once it was checked (the 2009 of
  // the accepted text, never one of the refused text), person and location as entered.
  EXPECT_EQ(run.Writes(L"tb1_sensor_cal_date_1").size(), 1u) << run.Transcript();
  EXPECT_TRUE(Contains(ReadBack({"tb1_sensor_cal_date_1"}), "12/31/2009 23:59:59")) << ReadBack({"tb1_sensor_cal_date_1"});
  EXPECT_FALSE(run.Writes(L"tb1_sensor_cal_who_vis_1").empty());
  EXPECT_FALSE(run.Writes(L"tb1_sensor_cal_loc_vis_1").empty());
  // No step of the method failed on the way.
  EXPECT_FALSE(run.Logged("HandleOKBtnClick")) << run.Transcript();
  EXPECT_FALSE(run.Logged("CalibrateSensorWizard")) << run.Transcript();
  EXPECT_FALSE(run.Logged("TemperatureStable")) << run.Transcript();
}

// The measured value on the stable-temperature page reads the same when the
// page is shown and when it refreshes: a value that is no number is "not a
// number" on both, on the lower and on the upper trim, and a tiny value is a
// number (0.00), never "not a number".
TEST_F(CalibrationMethodTest, TheMeasuredValueIsOneTextWhenThePageIsShownAndWhenItRefreshes) {
  struct Row {
    const char* trim;
    const char* measured;  // sensor 1's value in the device
    const wchar_t* text;   // the page's measured value
  };
  const Row rows[] = {
      {"Lower Trim", "nan", L"Measured value: not a number (degC)\n"},
      {"Upper Trim", "nan", L"Measured value: not a number (degC)\n"},
      {"Lower Trim", "0.00001", L"Measured value: 0.00 degC\n"},
      {"Upper Trim", "21.5", L"Measured value: 21.50 degC\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.trim) + " " + row.measured);
    const Scenario scenario{
        "measured value",
        10100,
        {"--sim", std::string("tb1_primary_value_1_value=") + row.measured},
        Steps{"--press", "Next", "--press", "Sensor 1", "--press", "Next", "--press", "Next", "--press",
              "Active Calibrator Off", "--press", "Next", "--press", row.trim, "--press", "Next", "--wait", "2100",
              "--look", "connect", "--press", "Next", "--look", "shown", "--wait", "5000", "--look", "refreshed"}};
    const Outcome run = Run(scenario);
    ASSERT_EQ(run.looks.size(), 3u) << run.Transcript();
    EXPECT_EQ(run.looks[0].page, std::string(row.trim) == "Upper Trim" ? "ConnectUpperReferenceInput"
                                                                       : "ConnectLowerReferenceInput");
    for (std::size_t look = 1; look < 3; ++look) {
      EXPECT_EQ(run.looks[look].message.rfind(row.text, 0), 0u) << platform::Narrow(run.looks[look].message);
    }
  }
}

// A reference the device would hold as 0 (1e-50), which `write` refuses for
// the calibration point, is refused on the entry page with write's reason,
// naming the entry and the point it is written to; nothing is written for it,
// and the number typed next is the one the device gets.
TEST_F(CalibrationMethodTest, AReferenceWriteRefusesIsRefusedOnItsEntryPageAndNeverWritten) {
  struct Row {
    const char* trim;
    const wchar_t* point;  // the calibration point the reference is written to
    const char* named;     // how the refusal names the entry
  };
  const Row rows[] = {
      {"Lower Trim", L"tb1_cal_point_lo_1", "Reference value, sensor 1 (written to Cal point lo 1)"},
      {"Upper Trim", L"tb1_cal_point_hi_1", "Reference value, sensor 1 (written to Cal point hi 1)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.trim);
    const Scenario scenario{
        "tiny reference",
        10100,
        {"--sim", "tb1_primary_value_1_value=21.5"},
        Steps{"--press", "Next", "--press", "Sensor 1", "--press", "Next", "--press", "Next", "--press",
              "Active Calibrator Off", "--press", "Next", "--press", row.trim, "--press", "Next", "--wait", "2100",
              "--press", "Next", "--wait", "5000", "--press", "Next", "--set", "tb1_cal_point_lo_1_local=1e-50",
              "--press", "Next", "--look", "refused", "--set", "tb1_cal_point_lo_1_local=2", "--press", "Next"}};
    const Outcome run = Run(scenario);
    ASSERT_EQ(run.looks.size(), 1u) << run.Transcript();
    EXPECT_EQ(run.looks[0].page,
              std::string(row.trim) == "Upper Trim" ? "HighTrimReferenceInputValue" : "LowTrimReferenceInputValue");
    EXPECT_TRUE(Contains(run.out, std::string("Dialog \"Warning\": ") + row.named +
                                      ": 1e-50 is too close to 0 for a Float item"))
        << run.Transcript();
    EXPECT_EQ(run.Writes(row.point), std::vector<std::string>{"2"}) << run.Transcript();
  }
}

TEST_F(CalibrationMethodTest, CancelInTheMiddleOfATrimUndoesItAndReturnsTheBlockToAuto) {
  const Scenario row{"cancel mid-trim", 10100, {},
                     ToLowerEntry("Lower Trim") +
                         Steps{"--press", "Cancel", "--look", "trim not done", "--png", Picture("trim_not_done.png"),
                               "--press", "Next", "--look", "abort"} +
                         Waits(1400, 200) + Steps{"--look", "return", "--wait", "1500", "--look", "end"}};
  const Outcome run = Run(row);
  ASSERT_EQ(run.code, 0) << run.Transcript();
  ASSERT_EQ(run.looks.size(), 9u) << run.Transcript();
  EXPECT_EQ(run.looks[5].page, "TrimNotDone");
  EXPECT_EQ(run.looks[6].page, "AbortSensorTrim");
  EXPECT_EQ(run.looks[7].page, "ReturnToAutoMode");
  const std::vector<std::string> all = run.AllWrites();
  ASSERT_GE(all.size(), 3u) << run.Transcript();
  // The undo puts back the calibration method found, then Auto; the trim units, which the device holds as found
  // (the units page kept them), and the calibrator, which it holds off as the user chose, need no write.
  EXPECT_EQ(std::vector<std::string>(all.end() - 2, all.end()),
            (std::vector<std::string>{"tb1_sensor_cal_method_1=103", "tb1_mode_blk_target=8"}));
  EXPECT_EQ(run.Writes(L"tb1_calibrator_mode"), std::vector<std::string>{"1"}) << run.Transcript();
}

// The calibration date typed on its page after a trim: each field is read
// from its own place, with one digit or two, and the device gets exactly that
// date; a text the page cannot read field by field (a field without digits,
// a field too long) is refused with a message and nothing is written. One
// run: the refused entries typed on the date page one after another, each
// accepted one followed by the rest of the record and a new round back to the
// date page; the last one read back in a new process.
TEST_F(CalibrationMethodTest, TheCalibrationDateReadsEachFieldFromItsOwnPlaceOrIsRefused) {
  struct Entry {
    const char* text;
    const char* written;  // the Date_Time bytes the device gets; null: refused on the page
  };
  const Entry entries[] = {
      {"1/1/9 10::00", nullptr},        // a minute without digits
      {"1/1/9 10:00:", nullptr},        // a second without digits
      {"12/31/09 23:59:591", nullptr},  // a second of three digits
      {"/1/09 10:00:00", nullptr},      // a month without digits
      {"1/1/9 0:0", nullptr},           // no second
      {"1/1/9 0:0:5", "0x13880000010109"},
      {"2/3/4 5:6:7", "0x1B580605030204"},
      {"12/31/09 23:59:59", "0xE6783B171F0C09"},
      {"1/2/2009 3:4:5", "0x13880403020109"},
      {"7/4/15 13:7:30", "0x7530070D04070F"},
  };
  // After a record, back to the date page: the sensor, its units, the calibrator, a lower trim (only a
  // round with a trim asks for the record), Exit on the trim choice.
  const Steps backToTheDate =
      Steps{"--set",   "tb1_sensor_cal_who_vis_1=J. SMITH",
            "--press", "Next",
            "--set",   "tb1_sensor_cal_loc_vis_1=LAB 2",
            "--press", "Next",
            "--press", "Sensor 1",
            "--press", "Next",
            "--press", "Next",
            "--press", "Active Calibrator Off",
            "--press", "Next",
            "--press", "Lower Trim",
            "--press", "Next",
            "--wait",  "2100",
            "--press", "Next",
            "--wait",  "5000",
            "--press", "Next",
            "--set",   "tb1_cal_point_lo_1_local=0",
            "--press", "Next"} +
      Waits(23000, 2000) + Steps{"--wait", "1100", "--press", "Exit", "--press", "Next"};
  Steps steps = ToLowerEntry("Lower Trim") + Steps{"--set", "tb1_cal_point_lo_1_local=0", "--press", "Next"} +
                Waits(23000, 2000) + Steps{"--wait", "1100", "--press", "Exit", "--press", "Next"};
  std::vector<std::string> written;
  std::size_t refused = 0;
  for (const Entry& entry : entries) {
    steps = steps + Steps{"--set", std::string("tb1_sensor_cal_date_1=") + entry.text, "--press", "Next", "--look",
                          entry.text};
    if (entry.written != nullptr) {
      steps = steps + backToTheDate;
      written.push_back(entry.written);
    } else {
      ++refused;
    }
  }
  const Outcome run = Run({"calibration dates", 10100, {}, steps});
  ASSERT_EQ(run.code, 0) << run.Transcript();
  // The entries' looks come last, after those of the way to the trim.
  ASSERT_GE(run.looks.size(), std::size(entries)) << run.Transcript();
  const std::size_t first = run.looks.size() - std::size(entries);
  for (std::size_t i = 0; i < std::size(entries); ++i) {
    SCOPED_TRACE(entries[i].text);
    EXPECT_EQ(run.looks[first + i].name, entries[i].text) << run.Transcript();
    EXPECT_EQ(run.looks[first + i].page,
              entries[i].written != nullptr ? "EnterCalibratationPerson" : "EnterCalibratationDate")
        << run.Transcript();
  }
  // Each refused text was told once, with why (the DTM's value check, as on
  // every path that sends a value), and never sent; nothing else was refused.
  const auto count = [&run](const std::string& text) {
    std::size_t found = 0;
    for (std::size_t at = run.out.find(text); at != std::string::npos; at = run.out.find(text, at + 1)) ++found;
    return found;
  };
  for (const Entry& entry : entries) {
    if (entry.written != nullptr) continue;
    EXPECT_EQ(count(std::string("Dialog \"Warning\": Sensor cal date 1: \"") + entry.text +
                    "\" is not a date and time its page takes: month/day/year hour:minute:second (as 12/31/23 "
                    "23:59:59) with month 1 to 12, day 1 to 31, a year of two or four digits, hour 0 to 23, minute "
                    "and second 0 to 59\n    The value was not written."),
              1u)
        << entry.text << "\n" << run.Transcript();
  }
  EXPECT_EQ(count("Dialog \"Warning\""), refused) << run.Transcript();
  EXPECT_EQ(run.Writes(L"tb1_sensor_cal_date_1"), written) << run.Transcript();
  EXPECT_TRUE(Contains(ReadBack({"tb1_sensor_cal_date_1"}), "07/04/2015 13:07:30"))
      << ReadBack({"tb1_sensor_cal_date_1"});
}

TEST_F(CalibrationMethodTest, TheFactoryRestoreWritesSixTimesRecordsAndReturnsTheBlockToAuto) {
  const Scenario row{"restore sensor 1", 3160, {"--sim", "tb1_sensor_cal_method_1=104"},
                     Steps{"--look", "start", "--png", Picture("restore_out_of_service.png"), "--press", "Next",
                           "--look", "choice", "--png", Picture("restore_choice.png"), "--press", "Sensor 1",
                           "--press", "Next", "--look", "progress"} +
                         Waits(600, 200) + Steps{"--png", Picture("restore_progress.png")} + Waits(600, 200) +
                         Steps{"--look", "done", "--press", "Next", "--set", "tb1_sensor_cal_who_vis_1=R. JONES",
                               "--png", Picture("restore_person.png"), "--press", "Next", "--set",
                               "tb1_sensor_cal_loc_vis_1=PLANT 4", "--png", Picture("restore_location.png"),
                               "--press", "Next", "--look", "auto", "--png", Picture("restore_auto.png"), "--wait",
                               "6500", "--look", "end"}};
  const Outcome run = Run(row);
  ASSERT_EQ(run.code, 0) << run.Transcript();
  ASSERT_EQ(run.looks.size(), 6u) << run.Transcript();
  EXPECT_EQ(run.looks[0].page, "ModeInServiceMsg");
  EXPECT_EQ(run.looks[1].page, "SensorChoice");
  EXPECT_EQ(run.looks[2].page, "RevertToFactoryTrim");
  EXPECT_FALSE(run.looks[2].nextEnabled);
  EXPECT_TRUE(run.looks[3].nextEnabled);
  EXPECT_EQ(run.looks[4].page, "ReturnDeviceToAutoMode");
  EXPECT_EQ(run.looks[5].page, "DtmMethodMessage");
  EXPECT_EQ(run.Writes(L"tb1_sensor_cal_method_1"), std::vector<std::string>(6, "103"));
  std::vector<double> times;
  for (const method_scenario::Service& s : run.services)
    if (s.write && s.item == L"tb1_sensor_cal_method_1") times.push_back(s.seconds);
  ASSERT_EQ(times.size(), 6u);
  EXPECT_GE(times.back() - times.front(), 0.9);
  EXPECT_LE(times.back() - times.front(), 1.6);
  EXPECT_EQ(run.Writes(L"tb1_mode_blk_target"), (std::vector<std::string>{"128", "8"}));
}

TEST_F(CalibrationMethodTest, ReconfiguringAUserTrimmedSensorRestoresItsFactoryTrimBeforeTheOptions) {
  const Scenario row{"configure user-trimmed sensor 2", 5000, {"--sim", "tb1_sensor_cal_method_2=104"},
                     Steps{"--press", "2208", "--press", "Next", "--press", "Next", "--wait", "1000", "--set",
                           "tb1_sensor_type_2=128", "--press", "1", "--set", "tb1_sensor_connection_2=2", "--press",
                           "1", "--look", "restore", "--png", Picture("sensor_config_restore.png")} +
                         Waits(15000, 1000) + Steps{"--look", "still"} + Waits(2000, 1000) +
                         Steps{"--look", "options"}};
  const Outcome run = Run(row);
  ASSERT_EQ(run.code, 0) << run.Transcript();
  ASSERT_EQ(run.looks.size(), 3u) << run.Transcript();
  EXPECT_EQ(run.looks[0].page, "ReturningSensorTrimToFactory");
  EXPECT_EQ(run.looks[1].page, "ReturningSensorTrimToFactory");
  EXPECT_EQ(run.looks[2].page, "AdvancedSensorOption");
  EXPECT_EQ(run.Writes(L"tb1_sensor_cal_method_2"), std::vector<std::string>{"103"});
  EXPECT_TRUE(run.Writes(L"tb1_sensor_cal_method_1").empty());
}

}  // namespace calibration_method_test
