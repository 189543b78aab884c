// The pages that put the sensor transducer block Out of Service and wait for
// it to follow (hot backup 10000, sensor trim 10100, sensor configuration
// 5000, drift alert 10400), run by `dtmframe method` against a transmitter
// whose block follows its target a second late: once Next was pressed, the
// page greys Next and says that it waits, a second click on Next during the
// wait does nothing, the Out of Service target is written once, and the
// method goes on when the block has followed.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/device/methods/MethodScenario.h"

namespace oos_wait_next_scenario_test {
namespace {

using method_scenario::Look;
using method_scenario::Outcome;
using method_scenario::Scenario;
using method_scenario::operator+;
using Steps = std::vector<std::string>;

// The label's text: "Waiting for the block to go Out of Service. Please wait..."
constexpr wchar_t kWaiting[] = L"Block_Wait_OOS_label";

// "--click ID": the user clicks the active page's button ID, as the mouse
// does: a greyed button takes no click (where --press would fail the step).
bool ClickStep(const frame::UserStep& step, frame::UserStepContext& context, std::string*) {
  context.settle();
  CPropertySheet* sheet = method_scenario::detail::SheetUnder(context.window);
  CPropertyPage* page = sheet != nullptr ? sheet->GetActivePage() : nullptr;
  if (page != nullptr && page->m_hWnd != nullptr) {
    if (HWND button = ::GetDlgItem(page->m_hWnd, std::atoi(step.value.c_str())))
      platform::ui::ClickControl(button);
  }
  context.settle();
  return true;
}

struct Row {
  std::string name;
  int functionId;
  Steps toPage;  // from the method's start to its Out of Service page
  std::string page;  // that page's class
};

class OutOfServiceWaitTest : public method_scenario::MethodScenarioTest {
 protected:
  void SetUp() override {
    MethodScenarioTest::SetUp();
    frame::AddUserStepOption({"--click", "ID", "click a button of the page; a greyed one takes no click (tests)",
                              ClickStep, {}});
  }
};

TEST_F(OutOfServiceWaitTest, NextIsGreyedWhileThePageWaitsAndTheOutOfServiceTargetIsWrittenOnce) {
  const std::vector<Row> rows = {
      {"hot backup", 10000, {}, "ChangeToOutofServiceModeHotBackup"},
      {"sensor trim", 10100, {}, "ChangeToOutofServiceModeCalibrate"},
      {"sensor configuration", 5000, {"--press", "Next"}, "ChangeToOutofServiceMode"},
      {"drift alert", 10400, {"--press", "Next"}, "ChangeToOOSModeSensorDriftAlert"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Scenario scenario{
        row.name,
        row.functionId,
        {"--sim-reset", "--sim-mode-delay", "tb1=1000"},
        row.toPage + Steps{"--look", "page", "--press", "Next", "--look", "wait", "--click", "1", "--wait", "500",
                           "--look", "still", "--click", "1", "--wait", "1500", "--look", "after"}};
    const Outcome run = Run(scenario);
    ASSERT_EQ(run.looks.size(), 4u) << run.Transcript();
    const Look& page = run.looks[0];
    EXPECT_EQ(page.page, row.page) << run.Transcript();
    EXPECT_TRUE(page.nextEnabled) << run.Transcript();
    // Pressed, and again while the block has not followed: the page waits, Next greyed, and says so.
    for (const Look& waiting : {run.looks[1], run.looks[2]}) {
      SCOPED_TRACE(waiting.name);
      EXPECT_EQ(waiting.page, row.page) << run.Transcript();
      EXPECT_FALSE(waiting.nextEnabled) << run.Transcript();
      EXPECT_EQ(waiting.message, kWaiting) << run.Transcript();
    }
    // The block followed: the method went on.
    EXPECT_NE(run.looks[3].page, row.page) << run.Transcript();
    const std::vector<std::string> targets = run.Writes(L"tb1_mode_blk_target");
    EXPECT_EQ(std::count(targets.begin(), targets.end(), "128"), 1) << run.Transcript();
  }
}

}  // namespace
}  // namespace oos_wait_next_scenario_test
