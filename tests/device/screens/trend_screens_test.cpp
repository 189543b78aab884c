// The trend screens against the simulated transmitter: a sensor trend draws
// its value and limit lines and follows an edited limit, the thermocouple
// resistance screen shows the rewritten trigger level beside the device's new
// baseline, a monitor's screen opens its large charts as dialogs, and the
// charts title their axes with the texts or the items their labels name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win/clock.h"
#include "tests/support/DtmLogCapture.h"
#include "tests/support/ScreenFixture.h"

namespace {

using screen_test::PicturePath;
using screen_test::ScreenTest;

class TrendScreenTest : public ScreenTest {
 protected:
  // On the stopped clock dtmframe runs on: a refresh timer falls due only
  // when a step moves the clock, whatever the machine's pace.
  const platform::ScopedStoppedClock stoppedClock_;

 protected:
  // The chart of the open user interface with that control name.
  com::ComPtr<IDtmTrendControl> Trend(const std::wstring& name) const {
    for (HWND hwnd : frame::DescendantWindows(window_)) {
      IUnknown* unknown = platform::ui::HostedControlUnknown(hwnd);
      if (unknown == nullptr) continue;
      auto trend = com::ComPtr<IUnknown>(unknown).As<IDtmTrendControl>();
      auto control = com::ComPtr<IUnknown>(unknown).As<IDtmControl>();
      com::Bstr controlName;
      if (trend && control && SUCCEEDED(control->get_Name(controlName.Out())) && controlName.str() == name)
        return trend;
    }
    return nullptr;
  }
  // The user clicks the launch button with that caption (a constituent button window inside its control).
  void ClickLaunchButton(const std::wstring& caption) {
    for (HWND hwnd : frame::DescendantWindows(window_)) {
      wchar_t text[128] = {};
      ::GetWindowTextW(hwnd, text, 128);
      if (caption != text || !::IsWindowVisible(hwnd) || platform::ui::HostedControlUnknown(hwnd) != nullptr) continue;
      RECT r{};
      ::GetClientRect(hwnd, &r);
      const LPARAM at = MAKELPARAM((r.right - r.left) / 2, (r.bottom - r.top) / 2);
      ::SendMessageW(hwnd, WM_LBUTTONDOWN, 1 /* left button held */, at);
      ::SendMessageW(hwnd, WM_LBUTTONUP, 0, at);
      frame_->Settle();
      return;
    }
    ADD_FAILURE() << "no button " << platform::Narrow(caption);
  }
  static std::wstring Text(HRESULT (IDtmTrendControl::*get)(BSTR*), IDtmTrendControl& trend) {
    com::Bstr text;
    if ((trend.*get)(text.Out()) != S_OK) return L"(no text)";
    return text.str();
  }
  static double Number(HRESULT (IDtmTrendControl::*get)(VARIANT*), IDtmTrendControl& trend) {
    com::Variant value;
    if ((trend.*get)(value.Out()) != S_OK || value.ChangeType(VT_R8) != S_OK) return -1e300;
    return value.raw().dblVal;
  }
  double Shown(const std::wstring& item) const {
    const std::wstring text = ValueOf(item);
    try {
      return std::stod(text);
    } catch (const std::exception&) {
      ADD_FAILURE() << platform::Narrow(item) << " shows \"" << platform::Narrow(text) << "\"";
      return -1e300;
    }
  }
  // The texts the control of `item` draws: the window texts of its host's
  // visible windows (a choice list's shown entry, a text box's value).
  std::wstring DrawnText(const std::wstring& item) const {
    std::wstring drawn;
    for (HWND host : frame::DescendantWindows(window_)) {
      IUnknown* unknown = platform::ui::HostedControlUnknown(host);
      auto control = unknown ? com::ComPtr<IUnknown>(unknown).As<IDtmControl>() : nullptr;
      com::Bstr name;
      if (!control || FAILED(control->get_Name(name.Out())) || name.str() != item) continue;
      for (HWND part : frame::DescendantWindows(host)) {
        wchar_t text[128] = {};
        if (::IsWindowVisible(part) && ::GetWindowTextW(part, text, 128) > 0) drawn += text;
      }
    }
    return drawn;
  }
  void Set(const wchar_t* item, const wchar_t* value) {
    std::wstring error;
    ASSERT_TRUE(transmitter_->SetItem(item, value, &error)) << platform::Narrow(error);
  }
};

// A minute of the sensor 1 trend: the value and both limit lines come from
// the device; an upper limit edited on the screen is written with Apply and
// moves the chart's line.
TEST_F(TrendScreenTest, TheSensorTrendDrawsItsLimitsAndFollowsAnEditedLimit) {
  Install();
  Device();
  Set(L"tb1_float_Sensor1_Lower", L"-20");
  Set(L"tb1_float_Sensor1_Upper", L"150");
  Open(true);
  OpenFunction(9711);
  Do({"--wait", "60000"});
  auto trend = Trend(L"tb1_primary_value_1_value");
  ASSERT_TRUE(trend);
  EXPECT_DOUBLE_EQ(Number(&IDtmTrendControl::get_LimitLowValue, *trend), -20.0);
  EXPECT_DOUBLE_EQ(Number(&IDtmTrendControl::get_LimitHighValue, *trend), 150.0);
  EXPECT_NEAR(Number(&IDtmTrendControl::get_ItemValue, *trend), Shown(L"tb1_primary_value_1_value"), 1e-3);
  EXPECT_TRUE(platform::ui::RenderWindowToPng(window_, PicturePath("trend_sensor1.png")));

  const auto before = transmitter_->ItemBytes(L"tb1_float_Sensor1_Upper");
  Do({"--set", "tb1_float_Sensor1_Upper=120", "--press", "Apply", "--wait", "5000"});
  EXPECT_NE(transmitter_->ItemBytes(L"tb1_float_Sensor1_Upper"), before) << "the edited limit was not written";
  EXPECT_DOUBLE_EQ(Number(&IDtmTrendControl::get_LimitHighValue, *trend), 120.0);
  EXPECT_EQ(Events(frame::FrameEventKind::ErrorMessage), 0u);
  Do({"--wait", "30000"});
  EXPECT_TRUE(platform::ui::RenderWindowToPng(window_, PicturePath("trend_sensor1_edited.png")));
}

// The trend's two limits as one change: the Apply of one limit and of both
// give the verdict the value check gives the state they leave (as `write`
// and the download do) - a lower limit not above the upper one - online and
// offline. A refused change writes nothing and stays edited; a pair that
// crosses the old limits is taken whole.
TEST_F(TrendScreenTest, TheTrendLimitsAreJudgedByThePairTheyLeave) {
  Install();
  struct Row {
    const char* lower;  // null: not changed
    const char* upper;
    double heldLower, heldUpper;  // afterwards, from -20..150 row by row
  };
  const Row rows[] = {
      {"200", "180", -20, 150},      // both, reversed
      {nullptr, "-30", -20, 150},    // the upper alone below the lower
      {"160", "300", 160, 300},      // both, wholly above the old pair
      {"-50", nullptr, -50, 300},    // the lower alone
      {"300", "300", 300, 300},      // equal limits
  };
  for (bool online : {true, false}) {
    SCOPED_TRACE(online ? "online" : "offline");
    if (online) {
      Device();
      Set(L"tb1_float_Sensor1_Lower", L"-20");
      Set(L"tb1_float_Sensor1_Upper", L"150");
    }
    Open(online);
    if (!online) {
      // The data set starts where the device did.
      OpenFunction(9711);
      Do({"--set", "tb1_float_Sensor1_Lower=-20", "--set", "tb1_float_Sensor1_Upper=150", "--press", "Apply"});
    } else {
      OpenFunction(9711);
      Do({"--wait", "2000"});
    }
    double heldLower = -20, heldUpper = 150;
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.lower ? row.lower : "-") + ".." + (row.upper ? row.upper : "-"));
      const std::size_t dialogs = frame_->User().History().size();
      std::vector<std::string> steps;
      if (row.lower) steps.insert(steps.end(), {"--set", std::string("tb1_float_Sensor1_Lower=") + row.lower});
      if (row.upper) steps.insert(steps.end(), {"--set", std::string("tb1_float_Sensor1_Upper=") + row.upper});
      steps.insert(steps.end(), {"--press", "Apply"});
      Do(steps);
      const bool taken = row.heldLower != heldLower || row.heldUpper != heldUpper;
      const std::size_t shown = frame_->User().History().size() - dialogs;
      EXPECT_EQ(shown, taken ? 0u : 1u) << "a refusal is told once, a taken change not at all";
      if (row.lower) {
        EXPECT_EQ(IsHot(L"tb1_float_Sensor1_Lower"), !taken);
      }
      if (row.upper) {
        EXPECT_EQ(IsHot(L"tb1_float_Sensor1_Upper"), !taken);
      }
      if (online) {
        EXPECT_EQ(transmitter_->ItemNumber(L"tb1_float_Sensor1_Lower"), row.heldLower);
        EXPECT_EQ(transmitter_->ItemNumber(L"tb1_float_Sensor1_Upper"), row.heldUpper);
      }
      if (!taken) {
        // The user types the values held again.
        std::vector<std::string> back;
        if (row.lower) back.insert(back.end(), {"--set", "tb1_float_Sensor1_Lower=" + std::to_string(int(row.heldLower))});
        if (row.upper) back.insert(back.end(), {"--set", "tb1_float_Sensor1_Upper=" + std::to_string(int(row.heldUpper))});
        back.insert(back.end(), {"--press", "Apply"});
        Do(back);
      }
      heldLower = row.heldLower;
      heldUpper = row.heldUpper;
    }
    EXPECT_EQ(Shown(L"tb1_float_Sensor1_Lower"), 300.0);
    EXPECT_EQ(Shown(L"tb1_float_Sensor1_Upper"), 300.0);
    Close(!online);
  }
}

// Baseline -2.0 and trigger level 5.0 of sensor 2: the trigger box and the
// chart show 5.3 and the chart's lower line -3.0; the baseline box shows the
// baseline the device reports and uses (-2.0), neither the rewritten result
// nor the device's separate new baseline.
TEST_F(TrendScreenTest, TheThermocoupleScreenShowsTheRewrittenTriggerLevelAndTheDevicesBaseline) {
  Install();
  Device();
  Set(L"tb1_tc_resistance_snsr2_baseline_value", L"-2.0");
  Set(L"tb1_tc_resistance_snsr2_trigger_level", L"5.0");
  Set(L"tb1_tc_resistance_snsr2_baseline_value_new", L"1.25");
  Open(true);
  OpenFunction(9727);
  Do({"--wait", "60000"});
  EXPECT_NEAR(Shown(L"tb1_tc_resistance_snsr2_trigger_level"), 5.3, 1e-5);
  EXPECT_NEAR(Shown(L"tb1_tc_resistance_snsr2_baseline_value_new"), -2.0, 1e-5);
  auto trend = Trend(L"tb1_tc_resistance_snsr2_tc_resistance");
  ASSERT_TRUE(trend);
  EXPECT_NEAR(Number(&IDtmTrendControl::get_LimitHighValue, *trend), 5.3, 1e-5);
  EXPECT_NEAR(Number(&IDtmTrendControl::get_LimitLowValue, *trend), -3.0, 1e-5);
  EXPECT_TRUE(platform::ui::RenderWindowToPng(window_, PicturePath("trend_sensor2_tc.png")));
}

// A chart's axis labels name a text or an item. The large chart 318 titles
// its axes with the texts of their keys, and a minute of its refreshes logs
// no error; the sensor trend titles its value axis with the device's unit,
// the label of the unit item's value.
TEST_F(TrendScreenTest, AxisLabelsShowTheTextsOfTheirKeysOrTheDevicesUnitWithoutAnError) {
  Install();
  Device();
  Set(L"tb1_primary_value_range_1_units_index_r_1", L"1002");
  Open(true);
  DtmLogCapture log;
  OpenFunction(318);
  Do({"--wait", "60000"});
  auto large = Trend(L"pv_spm1_chart1");
  ASSERT_TRUE(large);
  EXPECT_EQ(Text(&IDtmTrendControl::get_XLabel, *large), L"Time");
  EXPECT_EQ(Text(&IDtmTrendControl::get_YLabel, *large), L"Standard deviation");
  EXPECT_EQ(log.At("ERROR"), std::vector<std::string>{});
  EXPECT_EQ(frame_->CloseFunction(invokeId_), frame::CloseOutcome::Closed);
  invokeId_.clear();
  frame_->Settle();

  log.Clear();
  OpenFunction(9711);
  Do({"--wait", "5000"});
  auto sensor = Trend(L"tb1_primary_value_1_value");
  ASSERT_TRUE(sensor);
  EXPECT_EQ(Text(&IDtmTrendControl::get_XLabel, *sensor), L"Time");
  EXPECT_EQ(Text(&IDtmTrendControl::get_YLabel, *sensor), L"degF");
  EXPECT_EQ(log.At("ERROR"), std::vector<std::string>{});
}

// The large-chart buttons of monitor 1 ask the frame for dialogs of 318 and
// 326 (one at a time: the two exclude each other while open).
TEST_F(TrendScreenTest, TheMonitorScreenOpensItsLargeChartsAsDialogs) {
  Install();
  Open(true);
  OpenFunction(710);
  Do({"--wait", "5000"});
  EXPECT_TRUE(platform::ui::RenderWindowToPng(window_, PicturePath("trend_spm1.png")));
  auto closeDialog = [&](int functionId) {
    std::wstring invokeId;
    for (const auto& ui : frame_->UserInterfaces().Hosted()) {
      if (ui.functionId != functionId) continue;
      invokeId = ui.invokeId;
      EXPECT_TRUE(platform::ui::RenderWindowToPng(ui.window, PicturePath("trend_large_" + std::to_string(functionId) + ".png")));
    }
    ASSERT_FALSE(invokeId.empty()) << functionId << " is not shown";
    EXPECT_EQ(frame_->CloseFunction(invokeId), frame::CloseOutcome::Closed);
    frame_->Settle();
  };
  ClickLaunchButton(L"Standard Deviation Large Chart");
  Do({"--wait", "3000"});
  closeDialog(318);
  ClickLaunchButton(L"Mean Large Chart");
  Do({"--wait", "3000"});
  closeDialog(326);
  // Launch type 1 goes to the DTM's dialog opening, which this frame serves
  // as a request to open the function's user interface.
  std::vector<int> opened;
  for (const auto kind : {frame::FrameEventKind::OpenUserInterface, frame::FrameEventKind::OpenDialogUserInterface})
    for (const auto& event : frame_->Container().Events().Of(kind))
      if (event.number != 710) opened.push_back(event.number);
  EXPECT_EQ(opened, (std::vector<int>{318, 326}));
  EXPECT_TRUE(Texts(frame::FrameEventKind::UserDialog).empty()) << "a box was shown";
}

// The monitors' shared settings read as their lists' texts on every monitor
// screen, never as the device's codes.
TEST_F(TrendScreenTest, TheMonitorScreensShowTheSharedSettingsAsText) {
  Install();
  struct Row {
    const wchar_t* active;
    const wchar_t* bypass;
    const wchar_t* activeText;
    const wchar_t* bypassText;
  };
  const Row rows[] = {{L"255", L"1", L"Enabled", L"Yes"}, {L"0", L"0", L"Disabled", L"No"}};
  Device();
  for (const Row& row : rows) {
    Set(L"tb3_spm_active", row.active);
    Set(L"tb3_spm_bypass_verification", row.bypass);
    Open(true);
    for (int function : {710, 712, 714, 716}) {
      SCOPED_TRACE(std::to_string(function) + " " + platform::Narrow(row.active));
      OpenFunction(function);
      Do({"--wait", "3000"});
      EXPECT_EQ(DrawnText(L"tb3_spm_active"), row.activeText);
      EXPECT_EQ(DrawnText(L"tb3_spm_bypass_verification"), row.bypassText);
      if (function == 710) {
        EXPECT_TRUE(platform::ui::RenderWindowToPng(
            window_, PicturePath(std::string("trend_spm1_settings_") + platform::Narrow(row.active) + ".png")));
      }
      EXPECT_EQ(frame_->CloseFunction(invokeId_), frame::CloseOutcome::Closed);
      invokeId_.clear();
      frame_->Settle();
    }
    Close(false);
  }
}

}  // namespace
