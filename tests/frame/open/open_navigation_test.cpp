// dtmframe open with a navigation pane: the device's DTM from a copy of the
// data folder that adds three screens (this program's OpenTestScreen, found
// through the navigation container tests' page registry) shown by the navigation
// container, and a menu over them. --nav clicks an item of the pane by its
// name or caption, and the container switches its screen; a refused switch
// or an item or pane that is not there fails the step.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "CoreLib/DtmLib/Configuration/UseCaseDefinition.h"
#include "CoreLib/DtmLib/Gui/CDtmWindow.h"
#include "platform/win/message.h"
#include "tests/frame/open/OpenFixture.h"

namespace open_test {

// What the screens did, in order ("create NavTrend", "release NavTrend").
std::vector<std::wstring>& OpenTestScreenJournal() {
  static std::vector<std::wstring> journal;
  return journal;
}
// How many times the screens still answer that they hold edits not yet
// applied; afterwards they hold none (as if the user undid them), so the
// user interface can close at the end of the command.
int& OpenTestScreenHotAnswers() {
  static int answers = 0;
  return answers;
}

// The window of every navigation use case: its use case's name in a static text.
class OpenTestScreen : public CWnd, public DtmLib::CDtmWindow {
  DECLARE_DYNCREATE(OpenTestScreen)

 public:
  using CWnd::Create;
  BOOL Create(CWnd* parent) override {
    if (!CreateEx(0, L"OpenTestScreen", L"", WS_CHILD | WS_VISIBLE | WS_BORDER, RECT{0, 0, 360, 220}, parent, 0))
      return FALSE;
    ::CreateWindowExW(0, L"Static", Name().c_str(), WS_CHILD | WS_VISIBLE, 4, 8, 320, 20, m_hWnd,
                      nullptr);
    OpenTestScreenJournal().push_back(L"create " + Name());
    return TRUE;
  }
  bool PrepareToRelease() override {
    OpenTestScreenJournal().push_back(L"release " + Name());
    return true;
  }
  BOOL DestroyWindow() override { return CWnd::DestroyWindow(); }
  bool HasHotPage() override {
    if (OpenTestScreenHotAnswers() <= 0) return false;
    --OpenTestScreenHotAnswers();
    return true;
  }
  void ApplyAll() override { OpenTestScreenJournal().push_back(L"apply " + Name()); }

 private:
  std::wstring Name() const { return _UseCase != nullptr ? _UseCase->GetName() : L"?"; }
};

IMPLEMENT_DYNCREATE(OpenTestScreen, CWnd)

namespace {

using frame_test::CommandResult;
using frame_test::Contains;
using frame_test::RunCommand;

// The screens, online and offline alike, and their menu: two groups, the
// second one's bar closed until the user opens it.
constexpr char kNavigationUseCases[] =
    "<useCase name=\"NavOverview\" id=\"201\" label=\"NAV_OVERVIEW\" type=\"OpenTestScreen\" "
    "progId=\"DTMVarn.NavigationContainer\" operationalMode=\"OfflineOnline\"/>\n"
    "<useCase name=\"NavSensor\" id=\"202\" label=\"NAV_SENSOR\" type=\"OpenTestScreen\" "
    "progId=\"DTMVarn.NavigationContainer\" operationalMode=\"OfflineOnline\"/>\n"
    "<useCase name=\"NavTrend\" id=\"203\" label=\"NAV_TREND\" type=\"OpenTestScreen\" "
    "progId=\"DTMVarn.NavigationContainer\" operationalMode=\"OfflineOnline\"/>\n"
    "</useCaseSection>";
constexpr char kNavigationMenu[] =
    "<menuGroup label=\"NAV_DEVICE_GROUP\" name=\"DeviceGroup\" treename=\"DeviceTree\" icon=\"device.png\">"
    "<menuItem label=\"NAV_OVERVIEW\" name=\"NavOverview\" action=\"Tab\"/>"
    "<menuItem label=\"NAV_SENSOR\" name=\"NavSensor\" action=\"Tab\"/>"
    "</menuGroup>"
    "<menuGroup label=\"NAV_DIAGNOSIS_GROUP\" name=\"DiagnosisGroup\" treename=\"DiagnosisTree\" icon=\"diag.png\">"
    "<menuItem label=\"NAV_TREND\" name=\"NavTrend\" action=\"Tab\"/>"
    "</menuGroup>";
constexpr char kNavigationStrings[] =
    "<string name=\"NAV_OVERVIEW\">Overview</string>"
    "<string name=\"NAV_SENSOR\">Sensor 1</string>"
    "<string name=\"NAV_TREND\">Temperature trend</string>"
    "<string name=\"NAV_DEVICE_GROUP\">Device</string>"
    "<string name=\"NAV_DIAGNOSIS_GROUP\">Diagnosis</string>\n"
    "    <string name=\"DIRTY_ITEM_WARNING\">";

class NavigationOpenTest : public frame_test::FrameFolderTest {
 protected:
  void SetUp() override {
    FrameFolderTest::SetUp();
    if (!fs::exists(fs::path(platform::GetProgramFolder()) / "libDTMVarn.so"))
      GTEST_SKIP() << "libDTMVarn.so is not in the program folder";
    const std::string menu = std::string(kNavigationMenu);
    std::string why;
    ASSERT_TRUE(CopyEditedData(
        folder_,
        {{"DtmConfiguration.xml", "module=\"DTMVarn.GetDtmRuntimeClass\"",
          "module=\"NavContainerTestExports.NavTestScreenClass\""},
         {"DtmConfiguration.xml", "</useCaseSection>", kNavigationUseCases},
         // The device's own trees are set aside under names nothing reads;
         // the test's menu takes their place.
         {"DtmConfiguration.xml", "</navigationSection>", "</deviceNavigationSection>"},
         {"DtmConfiguration.xml", "</offlineNavigationSection>", "</deviceOfflineNavigationSection>"},
         {"DtmConfiguration.xml", "<navigationSection>",
          "<navigationSection>" + menu + "</navigationSection><deviceNavigationSection>"},
         {"DtmConfiguration.xml", "<offlineNavigationSection>",
          "<offlineNavigationSection>" + menu + "</offlineNavigationSection><deviceOfflineNavigationSection>"},
         {"Languages/1033/string.xml", "<string name=\"DIRTY_ITEM_WARNING\">", kNavigationStrings}},
        &why))
        << why;
    CommandResult registered = RunCommand({"register", "--data", (folder_ / "data").string(), "--no-log",
                                           "--log-dir", (folder_ / "log").string()});
    ASSERT_EQ(registered.code, 0) << registered.out << registered.err;
    project_ = (folder_ / "device.dtmproj").string();
    CommandResult created = RunCommand({"new", project_, "--tag", "TT-101"});
    ASSERT_EQ(created.code, 0) << created.out << created.err;
    OpenTestScreenJournal().clear();
    OpenTestScreenHotAnswers() = 0;
  }
  void TearDown() override {
    OpenTestScreenHotAnswers() = 0;
    FrameFolderTest::TearDown();
  }

  // The screens created, in order.
  static std::vector<std::wstring> Created() {
    std::vector<std::wstring> created;
    for (const std::wstring& entry : OpenTestScreenJournal())
      if (entry.rfind(L"create ", 0) == 0) created.push_back(entry.substr(7));
    return created;
  }

  std::string project_;
};

// By name within the open bar, by caption, and in a closed bar (whose header
// the user clicks first: that shows the bar's first item).
TEST_F(NavigationOpenTest, NavClicksTheItemByNameOrCaptionAndTheScreenSwitches) {
  const std::string before = PicturePath("open_nav_before.png");
  const std::string after = PicturePath("open_nav_trend.png");
  fs::remove(before);
  fs::remove(after);
  CommandResult result =
      RunCommand({"open", project_, "201", "--offline", "--png", before, "--nav", "NavSensor", "--nav",
                  "Temperature trend", "--png", after, "--nav", "Overview"});
  ASSERT_EQ(result.code, 0) << result.out << result.err;
  EXPECT_TRUE(Contains(result.out, "(DTMVarn.NavigationContainer)")) << result.out;
  EXPECT_EQ(Created(), (std::vector<std::wstring>{L"NavOverview", L"NavSensor", L"NavTrend", L"NavOverview"}));
  EXPECT_TRUE(fs::exists(before));
  EXPECT_TRUE(fs::exists(after));
  EXPECT_TRUE(Contains(result.out, "Function 201 closed")) << result.out;
}

// Picking the item shown already keeps the screen.
TEST_F(NavigationOpenTest, NavToTheShownItemKeepsItsScreen) {
  CommandResult result = RunCommand({"open", project_, "202", "--offline", "--nav", "NavSensor"});
  ASSERT_EQ(result.code, 0) << result.out << result.err;
  EXPECT_EQ(Created(), std::vector<std::wstring>{L"NavSensor"});
}

// Unapplied edits: the user cancels the question, the container stays on
// its screen and marks it in the pane again; the step fails.
TEST_F(NavigationOpenTest, ARefusedSwitchFailsTheStepAndTheScreenStays) {
  OpenTestScreenHotAnswers() = 1;
  CommandResult result = RunCommand(
      {"open", project_, "201", "--offline", "--answer-next", "buttonCancel", "--nav", "NavSensor"});
  EXPECT_EQ(result.code, 1) << result.out << result.err;
  EXPECT_TRUE(Contains(result.out, " -> buttonCancel (scripted)\n")) << result.out;
  EXPECT_TRUE(Contains(result.err, "--nav NavSensor: the user interface stayed on NavOverview (it refused the switch)"))
      << result.err;
  EXPECT_EQ(Created(), std::vector<std::wstring>{L"NavOverview"});
  EXPECT_EQ(OpenTestScreenHotAnswers(), 0);
  EXPECT_TRUE(Contains(result.out, "Function 201 closed")) << result.out;
}

// A user interface that refuses every release (it keeps unapplied edits and
// the user cancels the question): the command fails with a message,
// the frame drops it at the end, and the drop tears it down: its screen is
// released, the frame hears that it closed, and nothing of the DTM library
// is left alive (its DTM object's destructor ran).
TEST_F(NavigationOpenTest, AUserInterfaceThatNeverReleasesFailsTheCommandAndGoesWithItsDtm) {
  using CanUnloadNow = HRESULT (*)();
  auto canUnload = reinterpret_cast<CanUnloadNow>(GetProcAddress(LoadLibraryW(L"DTMVarn"), "DllCanUnloadNow"));
  ASSERT_NE(canUnload, nullptr);
  // A DTM object released by an earlier command goes once its worker has
  // ended: the library is let settle first.
  auto settled = [&] {
    for (int i = 0; i < 500 && canUnload() != S_OK; ++i) {
      platform::win::PumpPendingMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return canUnload() == S_OK;
  };
  if (!settled()) GTEST_SKIP() << "objects of the DTM library are alive before the command";
  OpenTestScreenHotAnswers() = 1000;
  // The user cancels the question about the edits each time the window is closed.
  CommandResult result =
      RunCommand({"open", project_, "201", "--offline", "--answer", "*=buttonCancel", "--answer", "*=buttonCancel",
                  "--verbose"});
  EXPECT_EQ(result.code, 1) << result.out << result.err;
  EXPECT_TRUE(Contains(result.err,
                       "dtmframe: the user interface of function 201 refused to close (2 refusals); it was closed "
                       "without its consent"))
      << result.err;
  EXPECT_TRUE(Contains(result.out, "event: OnApplicationClosed {")) << result.out;
  const auto& journal = OpenTestScreenJournal();
  EXPECT_NE(std::find(journal.begin(), journal.end(), L"release NavOverview"), journal.end());
  EXPECT_TRUE(settled()) << "a DTM object or user interface of the library is still alive";
}

TEST_F(NavigationOpenTest, NoPaneNoItemOrAHeadingIsAClearError) {
  struct Case {
    const char* function;
    const char* item;
    const char* says;
  };
  // An item not there is named with the items a person can open, by name and caption.
  const std::string items = "its items are NavOverview \"Overview\", NavSensor \"Sensor 1\", NavTrend \"Temperature trend\"";
  const Case cases[] = {
      {"103", "NavSensor", "--nav NavSensor: the user interface has no navigation pane\n"},
      {"201", "Nowhere", "--nav Nowhere: the navigation pane has no item Nowhere; "},
      {"201", "Sensr 1", "--nav Sensr 1: the navigation pane has no item Sensr 1; "},
      {"201", "navsensor", "--nav navsensor: the navigation pane has no item navsensor; "},
      {"201", "DeviceGroup", "--nav DeviceGroup: DeviceGroup is a heading of the navigation pane"},
  };
  for (const Case& c : cases) {
    CommandResult result = RunCommand({"open", project_, c.function, "--offline", "--nav", c.item});
    EXPECT_EQ(result.code, 1) << result.out << result.err;
    const bool listed = std::string(c.says).back() == ' ';
    EXPECT_TRUE(Contains(result.err, listed ? c.says + items + "\n" : c.says)) << result.err;
    EXPECT_TRUE(Contains(result.out, std::string("Function ") + c.function + " closed")) << result.out;
  }
}

}  // namespace
}  // namespace open_test
