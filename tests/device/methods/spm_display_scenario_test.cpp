// The SPM set-up and the display configuration run by `dtmframe method`
// against the simulated transmitter (label scenario): the pages a user goes
// through, what the device took in which order, and the device's own
// refusals ending on the abort page.
#include <algorithm>
#include <string>
#include <vector>

#include "tests/device/methods/MethodPictures.h"
#include "tests/device/methods/MethodScenario.h"

namespace spm_display_scenario {
namespace {

using method_scenario::Outcome;
using method_scenario::Scenario;
using method_scenario::Waits;
using method_scenario::operator+;

constexpr int kSpmSetup = 10200;
constexpr int kConfigureDisplay = 10300;

using method_test::Picture;

// The items of the writes, in order.
std::vector<std::string> WrittenItems(const Outcome& run) {
  std::vector<std::string> items;
  for (const auto& service : run.services)
    if (service.write) items.push_back(platform::Narrow(service.item));
  return items;
}

// The progress page's 22 s in steps its timer can follow.
std::vector<std::string> ThroughProgress() { return std::vector<std::string>{"--look", "progress"} + Waits(23000, 1000); }

// SPM 3 on the PV of AI 1 with cycle 60 and the thresholds given.
std::vector<std::string> SpmThreeSteps(const std::string& mean) {
  return ThroughProgress() +
         std::vector<std::string>{"--look", "channel", "--press", "3032", "--press", "Next", "--look", "blocks",
                                  "--png", Picture("spm_block_tags.png"), "--press", "3050", "--press", "Next",
                                  "--look", "parameter", "--press", "Next", "--look", "cycle", "--set",
                                  "tb3_spm_monitoring_cycle=60", "--png", Picture("spm_cycle.png"), "--press", "Next",
                                  "--look", "bypass", "--png", Picture("spm_bypass.png"), "--press", "Next", "--look",
                                  "learn", "--png", Picture("spm_learn.png"), "--press", "Next", "--look",
                                  "thresholds", "--press", "Next", "--set", "tb3_spm3_mean_lim=" + mean, "--press",
                                  "Next", "--set", "tb3_spm3_low_dynamics_lim=-10", "--press", "Next", "--set",
                                  "tb3_spm3_high_variation_lim=3", "--png", Picture("spm_high_variation.png"),
                                  "--press", "Next", "--look", "end"};
}

// An error line of the method's own pages (the device's other work may log its own).
bool MethodFailed(const Outcome& run) {
  for (const char* where : {"HandleOKBtnClick", "EnableDisplay", "WriteAndVerifyBlockType", "StoreBlockTags"})
    if (run.Logged(where)) return true;
  return false;
}

// "--says NAME": notes the text the entry page's message label (2111) shows (tests).
std::vector<std::wstring>& Said() {
  static std::vector<std::wstring> said;
  return said;
}

bool SaysStep(const frame::UserStep&, frame::UserStepContext& context, std::string*) {
  context.settle();
  CPropertySheet* sheet = method_scenario::detail::SheetUnder(context.window);
  CPropertyPage* page = sheet != nullptr ? sheet->GetActivePage() : nullptr;
  std::wstring text;
  if (HWND label = page != nullptr && page->m_hWnd != nullptr ? ::GetDlgItem(page->m_hWnd, 2111) : nullptr) {
    std::vector<HWND> windows = frame::DescendantWindows(label);
    windows.insert(windows.begin(), label);
    for (HWND hwnd : windows) {
      wchar_t shown[512] = {};
      ::GetWindowTextW(hwnd, shown, 511);
      text += shown;
    }
  }
  Said().push_back(text);
  return true;
}

class SpmDisplayScenarioTest : public method_scenario::MethodScenarioTest {
 protected:
  void SetUp() override {
    method_scenario::MethodScenarioTest::SetUp();
    frame::AddUserStepOption({"--says", "NAME", "note the text of the entry page's message (tests)", SaysStep, {}});
    Said().clear();
  }
};

TEST_F(SpmDisplayScenarioTest, SpmThreeIsSetUpOnThePvOfAiOne) {
  const Scenario row{"spm 3", kSpmSetup, {"--sim", "tb3_spm3_user_command=3"}, SpmThreeSteps("1.5")};
  const Outcome run = Run(row);
  ASSERT_EQ(run.code, 0) << run.Transcript();
  ASSERT_EQ(run.looks.size(), 9u) << run.Transcript();
  EXPECT_EQ(run.looks[0].page, "ReadBlockTags");
  EXPECT_FALSE(run.looks[0].nextEnabled);
  EXPECT_EQ(run.looks[1].page, "SelectTheSPMToBeConfigured");
  EXPECT_EQ(run.looks[2].page, "SelectBlockTagToBeMonitored");
  EXPECT_EQ(run.looks[3].page, "SelectBlockParameterAI1400");
  EXPECT_EQ(run.looks[4].page, "EnterMonitoringCycleForSPM");
  EXPECT_EQ(run.looks[5].page, "AfteSPMLlearnsProcess");
  EXPECT_EQ(run.looks[6].page, "SPMAlgAttemptToLearn");
  EXPECT_NE(run.looks[6].message.find(L"monitoring cycle of 60 minutes"), std::wstring::npos) << run.Transcript();
  EXPECT_EQ(run.looks[7].page, "EnterThresholdMeanSD");
  EXPECT_EQ(run.looks[8].page, "DtmMethodMessage");  // "ExitGuidedSetup"
  EXPECT_EQ(run.looks[8].message, L"The statistical process monitor has been set up.");

  // The monitoring is found off: switching it off before the channel is set up writes nothing.
  EXPECT_EQ(WrittenItems(run),
            (std::vector<std::string>{"tb3_spm3_block_type", "tb3_spm3_param_index", "tb3_spm3_block_tag",
                                      "tb3_spm_bypass_verification", "tb3_spm_monitoring_cycle", "tb3_spm_active",
                                      "tb3_spm3_user_command", "tb3_spm3_mean_lim", "tb3_spm3_low_dynamics_lim",
                                      "tb3_spm3_high_variation_lim"}))
      << run.Transcript();
  EXPECT_EQ(run.Writes(L"tb3_spm_active"), (std::vector<std::string>{"255"}));
  EXPECT_EQ(run.Writes(L"tb3_spm3_block_type"), std::vector<std::string>{"257"});
  EXPECT_EQ(run.Writes(L"tb3_spm3_param_index"), std::vector<std::string>{"7"});
  EXPECT_EQ(run.Writes(L"tb3_spm_monitoring_cycle"), std::vector<std::string>{"60"});
  EXPECT_EQ(run.Writes(L"tb3_spm3_user_command"), std::vector<std::string>{"2"});
  EXPECT_EQ(run.Writes(L"tb3_spm3_mean_lim"), std::vector<std::string>{"1.5"});
  EXPECT_EQ(run.Writes(L"tb3_spm3_low_dynamics_lim"), std::vector<std::string>{"-10"});
  EXPECT_EQ(run.Writes(L"tb3_spm3_high_variation_lim"), std::vector<std::string>{"3"});
  // Every write was taken, and the block type was read back before the index was written.
  for (const auto& service : run.services) EXPECT_NE(service.value, "failed") << platform::Narrow(service.item);
  EXPECT_GE(run.ReadCount(L"tb3_spm3_block_type"), 1);
  EXPECT_FALSE(MethodFailed(run)) << run.Transcript();
}

TEST_F(SpmDisplayScenarioTest, AMeanLimitTheDeviceRefusesIsRefusedOnItsPageWithTheRule) {
  // The device takes mean limits up to 100 %; the entry takes exactly what
  // `write` takes for the item: 150 is refused on the page, with the rule,
  // and no threshold is written.
  std::vector<std::string> steps = SpmThreeSteps("150");
  steps.erase(std::find(steps.begin(), steps.end(), "tb3_spm3_mean_lim=150") + 3, steps.end());
  steps.insert(steps.end(), {"--look", "refused"});
  const Scenario row{"spm 3 refused", kSpmSetup, {"--sim", "tb3_spm3_user_command=3"}, steps};
  const Outcome run = Run(row);
  ASSERT_FALSE(run.looks.empty());
  EXPECT_EQ(run.looks.back().page, "EnterThresholdMeanForSPM") << run.Transcript();
  EXPECT_NE(run.out.find("Dialog \"Warning\": SPM 3 Mean Limit (%): Enter a limit within the allowed percentage range."),
            std::string::npos)
      << run.Transcript();
  for (const wchar_t* threshold : {L"tb3_spm3_mean_lim", L"tb3_spm3_low_dynamics_lim", L"tb3_spm3_high_variation_lim"})
    EXPECT_EQ(run.Writes(threshold), std::vector<std::string>()) << platform::Narrow(threshold);
}

// Each entry of the set-up takes exactly the range `write` takes for its
// item, and its page states that range: a value inside it goes on (a cycle of
// 4 minutes, a low dynamics limit of -100 %), one outside it stays on the
// page, refused once by the item's own rule.
TEST_F(SpmDisplayScenarioTest, EachEntryTakesTheRangeOfItsItemAndItsPageSaysSo) {
  struct Row {
    std::string name;
    std::string item;   // the entry's item, given `value`
    std::string value;
    std::string page;   // the page the entry's Next leads to
    std::wstring says;  // the range the entry's page states
    std::string refusal;  // the warning's text, "" for none
  };
  const Row rows[] = {
      {"a cycle of 4 minutes", "tb3_spm_monitoring_cycle", "4", "AfteSPMLlearnsProcess", L"(1 to 60)", ""},
      {"a cycle of 120 minutes", "tb3_spm_monitoring_cycle", "120", "EnterMonitoringCycleForSPM", L"(1 to 60)",
       "Dialog \"Warning\": SPM Monitoring Cycle (min): Enter a monitoring cycle from 1 to 60 minutes."},
      {"a mean limit of 100.1 %", "tb3_spm3_mean_lim", "100.1", "EnterThresholdMeanForSPM", L"(0 to 100)",
       "Dialog \"Warning\": SPM 3 Mean Limit (%): Enter a limit within the allowed percentage range."},
      {"a low dynamics limit of -100 %", "tb3_spm3_low_dynamics_lim", "-100", "EnterThresholdHighVariationForSPM",
       L"(-100 to 0)", ""},
      {"a cycle of 1 minute", "tb3_spm_monitoring_cycle", "1", "AfteSPMLlearnsProcess", L"(1 to 60)", ""},
      {"a high variation limit of 100.1 %", "tb3_spm3_high_variation_lim", "100.1", "EnterThresholdHighVariationForSPM",
       L"(0 to 100)",
       "Dialog \"Warning\": SPM 3 High Variation Limit (%): Enter a limit within the allowed percentage range."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<std::string> steps = SpmThreeSteps("100");
    const auto entry = std::find_if(steps.begin(), steps.end(),
                                    [&row](const std::string& step) { return step.rfind(row.item + "=", 0) == 0; });
    ASSERT_NE(entry, steps.end());
    *entry = row.item + "=" + row.value;
    // The steps end with the entry's Next.
    const auto next = std::find(entry, steps.end(), "Next");
    ASSERT_NE(next, steps.end());
    steps.erase(next + 1, steps.end());
    steps.insert(entry - 1, {"--says", "entry"});
    steps.insert(steps.end(), {"--look", "after"});
    Said().clear();
    const Outcome run = Run({row.name, kSpmSetup, {"--sim", "tb3_spm3_user_command=3"}, steps});
    ASSERT_EQ(Said().size(), 1u) << run.Transcript();
    EXPECT_NE(Said().front().find(row.says), std::wstring::npos) << platform::Narrow(Said().front());
    ASSERT_FALSE(run.looks.empty()) << run.Transcript();
    EXPECT_EQ(run.looks.back().page.rfind(row.page, 0), 0u) << run.Transcript();
    if (row.refusal.empty()) {
      EXPECT_EQ(run.out.find("Dialog \"Warning\""), std::string::npos) << run.Transcript();
    } else {
      EXPECT_NE(run.out.find(row.refusal), std::string::npos) << run.Transcript();
      // Told once: no page of its own says it a second time.
      EXPECT_EQ(run.out.find(row.refusal), run.out.rfind(row.refusal)) << run.Transcript();
    }
  }
}

// The units type "None" is a code the transmitter takes: the entry is written
// whole (units type, tag, empty units) and switched on, nothing is refused.
TEST_F(SpmDisplayScenarioTest, DisplayThreeWithTheUnitsTypeNoneIsWrittenWholeAndSwitchedOn) {
  const Scenario row{
      "display 3 none",
      kConfigureDisplay,
      {},
      ThroughProgress() + std::vector<std::string>{"--press", "3032", "--press", "Next", "--press", "3050", "--press",
                                                   "Next", "--press", "Next", "--look", "custom", "--press", "Next",
                                                   "--set", "tb2_custom_tag_3=TT3", "--press", "Next", "--look",
                                                   "units type", "--set", "tb2_units_type_3=0", "--press", "Next",
                                                   "--look", "end"}};
  const Outcome run = Run(row);
  ASSERT_EQ(run.code, 0) << run.Transcript();
  ASSERT_EQ(run.looks.size(), 4u) << run.Transcript();
  EXPECT_EQ(run.looks[1].page, "CustomUnitsAndTags");
  EXPECT_EQ(run.looks[2].page, "SelectCustomUnitsType");
  EXPECT_EQ(run.looks[3].page, "DtmMethodMessage");  // "MethodCompletePage"
  EXPECT_EQ(run.Writes(L"tb2_units_type_3").back(), "0");
  EXPECT_EQ(run.Writes(L"tb2_custom_tag_3").back(), "0x5454332020");  // "TT3" blank-padded
  EXPECT_EQ(run.Writes(L"tb2_display_param_sel"), std::vector<std::string>{"7"});
  EXPECT_FALSE(MethodFailed(run)) << run.Transcript();
}

TEST_F(SpmDisplayScenarioTest, DisplayTwoGetsCustomUnitsAndItsBit) {
  const Scenario row{
      "display 2",
      kConfigureDisplay,
      // Display 2 found off, on the sensor transducer block: the AI block's entry is written whole.
      {"--sim", "tb2_display_param_sel=1", "--sim", "tb2_blk_type_2=281", "--sim", "tb2_param_index_2=14"},
      ThroughProgress() + std::vector<std::string>{"--look", "entry", "--png", Picture("display_entry.png"),
                                                   "--press", "3045", "--press", "Next", "--look", "blocks", "--png",
                                                   Picture("display_block_tags.png"), "--press", "3050", "--press",
                                                   "Next", "--press", "Next", "--look", "custom", "--press", "Next",
                                                   "--set", "tb2_custom_tag_2=TT2", "--png",
                                                   Picture("display_custom_tag.png"), "--press", "Next", "--set",
                                                   "tb2_units_type_2=2", "--png", Picture("display_units_type.png"),
                                                   "--press", "Next", "--set", "tb2_custom_units_2=degF", "--press",
                                                   "Next", "--look", "end"}};
  const Outcome run = Run(row);
  ASSERT_EQ(run.code, 0) << run.Transcript();
  ASSERT_EQ(run.looks.size(), 5u) << run.Transcript();
  EXPECT_EQ(run.looks[1].page, "SelectTheDisplayToBeConfigured");
  EXPECT_EQ(run.looks[2].page, "SelectBlockTagToBeDisplayed");
  EXPECT_EQ(run.looks[3].page, "CustomUnitsAndTags");
  EXPECT_EQ(run.looks[4].page, "DtmMethodMessage");  // "MethodCompletePage"
  const std::vector<std::string> items = WrittenItems(run);
  ASSERT_GE(items.size(), 4u) << run.Transcript();
  // The end: the entry in one request, then its bit.
  EXPECT_EQ(std::vector<std::string>(items.end() - 4, items.end()),
            (std::vector<std::string>{"tb2_units_type_2", "tb2_custom_tag_2", "tb2_custom_units_2",
                                      "tb2_display_param_sel"}))
      << run.Transcript();
  EXPECT_EQ(run.Writes(L"tb2_blk_type_2"), std::vector<std::string>{"257"});
  EXPECT_EQ(run.Writes(L"tb2_param_index_2"), std::vector<std::string>{"7"});
  EXPECT_EQ(run.Writes(L"tb2_units_type_2").back(), "2");
  EXPECT_EQ(run.Writes(L"tb2_display_param_sel"), std::vector<std::string>{"3"});
  EXPECT_FALSE(MethodFailed(run)) << run.Transcript();
}

TEST_F(SpmDisplayScenarioTest, DisablingDisplayThreeClearsOnlyItsBit) {
  const Scenario row{"display 3 off",
                     kConfigureDisplay,
                     {"--sim", "tb2_display_param_sel=5"},
                     ThroughProgress() + std::vector<std::string>{"--press", "3032", "--press", "Next", "--look",
                                                                  "question", "--png",
                                                                  Picture("display_already_configured.png"),
                                                                  "--press", "3137", "--press", "Next", "--look",
                                                                  "end"}};
  const Outcome run = Run(row);
  ASSERT_EQ(run.code, 0) << run.Transcript();
  ASSERT_EQ(run.looks.size(), 3u) << run.Transcript();
  EXPECT_EQ(run.looks[1].page, "TheDisplayAlreadyConfigured");
  EXPECT_EQ(run.looks[2].message, L"The display's configuration has been removed.");
  EXPECT_EQ(run.Writes(L"tb2_display_param_sel"), std::vector<std::string>{"1"});
}

TEST_F(SpmDisplayScenarioTest, AWriteLockedDeviceShowsTheFirstPageAndTakesNothing) {
  const Scenario row{"display locked",
                     kConfigureDisplay,
                     {"--sim", "rb_write_lock=2"},
                     std::vector<std::string>{"--look", "start"} + Waits(23000, 1000) +
                         std::vector<std::string>{"--look", "later"}};
  const Outcome run = Run(row);
  ASSERT_EQ(run.code, 0) << run.Transcript();
  ASSERT_EQ(run.looks.size(), 2u);
  for (const auto& look : run.looks) {
    EXPECT_EQ(look.page, "DtmMethodMessage");
    EXPECT_EQ(look.message, L"The device is write locked: the display cannot be configured. Turn the write lock off and run "
                            L"the method again.");
  }
  EXPECT_TRUE(WrittenItems(run).empty()) << run.Transcript();
}

}  // namespace
}  // namespace spm_display_scenario
