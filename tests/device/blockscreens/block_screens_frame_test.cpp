// The block parameter, dependent-choice and launch screens in the frame, as a
// user meets them: the DTM of a project opened by the frame of this test
// (offline, or online with the simulated transmitter), the screens shown as
// the tabs of one user interface, acted on with the frame's user steps.
//
// The screens are opened through use case 902 of an edited copy of the data
// folder, which lists every screen of these kinds and two launch screens of
// its own (one whose check-box list ends early at an entry without a name).
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "CoreLib/DtmLib/Gui/DtmGroupBox.h"
#include "platform/ui/controls.h"
#include "platform/ui/property_sheet.h"
#include "tests/support/EditedData.h"
#include "tests/support/SanitizerBuild.h"
#include "tests/support/ScreenFixture.h"

namespace {

namespace fs = std::filesystem;
using screen_test::kData;
using screen_test::PicturePath;

// The tabs of use case 902, in order.
struct Tab {
  const char* screen;
  const char* title;
  int groupBoxes;  // titled group boxes the screen draws
};
const Tab kTabs[] = {
    {"RBCharacteristics", "Characteristics", 0}, {"RBStandard", "Standard Parameters", 14},
    {"RBStandardOne", "Alarm Summary", 7}, {"RBCustom", "Custom Parameters", 1},
    {"TBCharacteristics", "Characteristics", 0}, {"TBStandard", "Standard Parameters", 14},
    {"TBStandard1", "Standard Parameters", 14}, {"TBStandardOne", "Standard Parameters (Sensor 2)", 12},
    {"TBStandardOne1", "Standard Parameters (Sensor 2)", 12}, {"TBCustom", "Custom Parameters", 11},
    {"LCDCharacteristics", "Characteristics", 0}, {"LCDStandard", "Standard Parameters", 9},
    {"LCDCustom", "Custom Parameters", 5}, {"ADBCharacteristics", "Characteristics", 0},
    {"ADBStandard", "Standard Parameters", 9}, {"ADBCustom", "Custom Parameters", 1},
    {"ConfigureMonitor1", "Monitor 1", 3}, {"ConfigureMonitor2", "Monitor 2", 3}, {"ConfigureMonitor3", "Monitor 3", 3},
    {"ConfigureMonitor4", "Monitor 4", 3}, {"SPMChannel1", "SPM 1", 3}, {"SPMChannel2", "SPM 2", 3},
    {"SPMChannel3", "SPM 3", 3}, {"SPMChannel4", "SPM 4", 3}, {"Display", "Display", 5}, {"Sensor1", "Sensor 1", 4},
    {"Sensor1Page", "Sensor 1", 4}, {"Sensor2", "Sensor 2", 4}, {"Sensor2Page", "Sensor 2", 4},
    {"Sensor1Info", "Sensor 1", 1}, {"Sensor2Info", "Sensor 2", 1}, {"InvalidConfig", "Sensor Configuration", 4},
    {"WriteLockChoice", "Write Lock", 0}, {"GrantFlags", "Grant", 0}, {"ShortFlags", "Grant", 0},
};

int TabOf(const std::string& screen) {
  for (std::size_t i = 0; i < std::size(kTabs); ++i)
    if (screen == kTabs[i].screen) return static_cast<int>(i);
  ADD_FAILURE() << "no tab " << screen;
  return 0;
}

class BlockScreenTest : public screen_test::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    std::string why;
    ASSERT_TRUE(CopyEditedData(&why)) << why;
    Install((folder_ / "data").string());
  }

  // The data folder with use case 902 (every screen of these kinds as a tab)
  // and the test's own launch screen and its enumeration.
  bool CopyEditedData(std::string* why) {
    std::string screens;
    for (const Tab& tab : kTabs) {
      const std::string name = tab.screen;
      std::string extra;
      if (name == "WriteLockChoice") extra = " processItem=\"rb_write_lock/radio\"";
      if (name == "GrantFlags") extra = " processItem=\"GrantFlags/check\"";
      if (name == "ShortFlags") extra = " processItem=\"ShortFlags/check\"";
      screens += "      <screenInfo name=\"" + name + "\" canSubscriped=\"true\" subscriptionInterval=\"1000\"" +
                 extra + "/>\n";
    }
    const test_support::TextEdits edits = {
        {"  </screenSection>",
         "    <screen name=\"ShortFlags\" type=\"LabelLaunchScreen\" label=\"GrantFlags_screen_title\"/>\n"
         "  </screenSection>"},
        {"  </enumerationSection>",
         "    <enumeration name=\"ShortFlags\">\n"
         "      <enum name=\"rb_grant_program_bit\" code=\"1\" label=\"rb_grant_program_bit_label\"/>\n"
         "      <enum name=\"rb_grant_tune_bit\" code=\"2\" label=\"rb_grant_tune_bit_label\"/>\n"
         "      <enum code=\"4\" label=\"rb_grant_alarm_bit_label\"/>\n"
         "      <enum name=\"rb_grant_local_bit\" code=\"8\" label=\"rb_grant_local_bit_label\"/>\n"
         "    </enumeration>\n"
         "  </enumerationSection>"},
        {"  </useCaseSection>",
         "    <useCase name=\"BlockScreens\" id=\"902\" label=\"Device_Information_label\" type=\"Tab\" "
         "progId=\"DtmVarn.DtmGuiContainer\" operationalMode=\"OfflineOnline\" apply=\"true\">\n" +
             screens + "    </useCase>\n  </useCaseSection>"}};
    return test_support::CopyDataWithEditedConfiguration(kData, folder_ / "data", edits, why);
  }

  void OpenScreens() {
    OpenFunction(902);
    shownTab_ = 0;
  }

  void ShowTab(const std::string& screen) {
    const int tab = TabOf(screen);
    if (tab == shownTab_) return;
    Do({"--tab", std::to_string(tab)});
    shownTab_ = tab;
  }
  // Clicks a button of the shown page (the frame's --press would take the sheet's button of the same id).
  void ClickOnPage(int id) {
    HWND button = ::GetDlgItem(ShownPage(), id);
    ASSERT_NE(button, nullptr) << id;
    ASSERT_TRUE(platform::ui::ClickControl(button));
    frame_->Settle();
  }

  // The shown controls of the current page bound to (or named) `item`.
  std::vector<HWND> HostsOf(const std::wstring& item) const {
    std::vector<HWND> hosts;
    for (HWND hwnd : frame::DescendantWindows(window_)) {
      IUnknown* unknown = platform::ui::HostedControlUnknown(hwnd);
      if (unknown == nullptr || !::IsWindowVisible(hwnd)) continue;
      auto control = com::ComPtr<IUnknown>(unknown).As<IDtmControl>();
      com::Bstr name;
      if (control && SUCCEEDED(control->get_Name(name.Out())) && name.str() == item) hosts.push_back(hwnd);
    }
    return hosts;
  }
  com::ComPtr<IDTMDataControl> DataControlOf(const std::wstring& item) const {
    const auto hosts = HostsOf(item);
    if (hosts.empty()) return nullptr;
    return com::ComPtr<IUnknown>(platform::ui::HostedControlUnknown(hosts.front())).As<IDTMDataControl>();
  }
  // The access a data control of `item` has now (-1: none shown).
  int AccessOf(const std::wstring& item) const {
    auto control = DataControlOf(item);
    DtmAccess access{};
    if (!control || FAILED(control->get_Access(&access))) return -1;
    return static_cast<int>(access);
  }
  bool Usable(const std::wstring& item) const {
    const auto hosts = HostsOf(item);
    if (hosts.empty()) return false;
    auto control = com::ComPtr<IUnknown>(platform::ui::HostedControlUnknown(hosts.front())).As<IDtmControl>();
    VARIANT_BOOL enabled = VARIANT_FALSE;
    return control && SUCCEEDED(control->get_Enable(&enabled)) && enabled == VARIANT_TRUE;
  }
  // The visible page of the sheet.
  HWND ShownPage() const {
    for (HWND hwnd : frame::DescendantWindows(window_)) {
      if (CWnd::FromHandlePermanent(hwnd) == nullptr || !::IsWindowVisible(hwnd)) continue;
      if (dynamic_cast<CPropertyPage*>(CWnd::FromHandlePermanent(hwnd)) != nullptr) return hwnd;
    }
    return nullptr;
  }
  // The caption of the selected tab.
  std::wstring SelectedTabText() const {
    for (HWND hwnd : frame::DescendantWindows(window_)) {
      if (platform::ui::ClassNameOf(hwnd) != platform::ui::kTabControlClass || !::IsWindowVisible(hwnd)) continue;
      wchar_t buffer[256] = {};
      TCITEMW item;
      item.mask = TCIF_TEXT;
      item.pszText = buffer;
      item.cchTextMax = 255;
      const WPARAM selected = static_cast<WPARAM>(::SendMessageW(hwnd, TCM_GETCURSEL, 0, 0));
      if (::SendMessageW(hwnd, TCM_GETITEMW, selected, reinterpret_cast<LPARAM>(&item))) return buffer;
    }
    return L"<no tab>";
  }
  std::vector<frame::DialogRecord> Dialogs() const { return frame_->User().History(); }
  void SetItem(const wchar_t* item, const wchar_t* value) {
    std::wstring error;
    ASSERT_TRUE(transmitter_->SetItem(item, value, &error)) << platform::Narrow(error);
  }

  // The device's values of `items` as `read` shows them in a new process,
  // by item: the text between "= " and the status.
  std::map<std::string, std::string> ReadInNewProcess(const std::vector<std::string>& items) {
    std::vector<std::string> args = {"read", project_.string()};
    args.insert(args.end(), items.begin(), items.end());
    const screen_test::CommandResult read = screen_test::RunCommand(args);
    EXPECT_EQ(read.code, 0) << read.out << read.err;
    std::map<std::string, std::string> values;
    std::istringstream lines(read.out);
    for (std::string line; std::getline(lines, line);) {
      const std::size_t name = line.find_first_not_of(' ');
      const std::size_t equals = line.find(" = ");
      const std::size_t status = line.rfind("  (status");
      if (name == std::string::npos || equals == std::string::npos || status == std::string::npos) continue;
      values[line.substr(name, line.find(' ', name) - name)] = line.substr(equals + 3, status - equals - 3);
    }
    return values;
  }
  // The project's data set written into a new device by `download`, as a new process does it.
  void DownloadIntoANewDevice() {
    const screen_test::CommandResult download = screen_test::RunCommand({"download", project_.string(), "--sim-reset"});
    EXPECT_EQ(download.code, 0) << download.out << download.err;
  }
  // The titles and texts of the dialogs shown since `from`.
  std::vector<std::wstring> DialogsSince(std::size_t from) const {
    std::vector<std::wstring> shown;
    const auto dialogs = Dialogs();
    for (std::size_t i = from; i < dialogs.size(); ++i)
      shown.push_back(dialogs[i].request.title + L": " + dialogs[i].request.message);
    return shown;
  }

  int shownTab_ = 0;
};

// The block pages whose target and permitted modes are check boxes (the bits
// of the block's mode parameter), with their block's prefix.
struct ModePage {
  const char* screen;
  const char* block;
};
const ModePage kModePages[] = {{"RBStandard", "rb"},   {"TBStandard", "tb1"},  {"TBStandard1", "tb1"},
                               {"LCDStandard", "tb2"}, {"ADBStandard", "tb3"}};

// A target chosen with two boxes: `tick` set, `untick` cleared (in this order,
// as the user did), leaving the target `mode` alone.
struct ModeMove {
  const char* tick;
  const char* untick;
  int mode;
  const char* text;  // as `read` shows it
};
constexpr ModeMove kToAuto{"auto", "oos", 8, "Auto"};
constexpr ModeMove kToOutOfService{"oos", "auto", 128, "Out of Service"};

std::vector<std::string> ModeSteps(const ModePage& page, const ModeMove& move) {
  const std::string box = std::string(page.block) + "_mode_blk_target_";
  return {"--set", box + move.tick + "_bit=1", "--set", box + move.untick + "_bit=0", "--press", "Apply"};
}

// Every screen opens offline and online under its title, draws each titled
// group box of its template with the template's caption, and is drawn to a
// picture.
TEST_F(BlockScreenTest, EveryScreenOpensAndDrawsItsGroupBoxesWithTheirCaptions) {
  if (dtm_test::kThreadSanitizerBuild) GTEST_SKIP() << "the walk over every screen runs in the other builds";
  for (bool online : {false, true}) {
    SCOPED_TRACE(online ? "online" : "offline");
    Open(online);
    OpenScreens();
    for (const Tab& tab : kTabs) {
      SCOPED_TRACE(tab.screen);
      ShowTab(tab.screen);
      if (online) Do({"--wait", "1200"});
      EXPECT_EQ(SelectedTabText(), platform::Widen(tab.title));
      HWND page = ShownPage();
      ASSERT_NE(page, nullptr);
      int boxes = 0;
      for (HWND child : frame::DescendantWindows(page)) {
        if (platform::ui::ClassNameOf(child) != platform::ui::kButtonClass) continue;
        if ((::GetWindowLongW(child, GWL_STYLE) & 0xF) != BS_GROUPBOX) continue;
        ++boxes;
        auto* box = dynamic_cast<DtmGroupBox*>(CWnd::FromHandlePermanent(child));
        ASSERT_NE(box, nullptr) << "group box " << ::GetDlgCtrlID(child) << " is not drawn by the screen";
        wchar_t text[128] = {};
        ::GetWindowTextW(child, text, 128);
        EXPECT_EQ(box->_Caption, text) << "group box " << ::GetDlgCtrlID(child);
        EXPECT_FALSE(box->_Caption.empty());
      }
      EXPECT_EQ(boxes, tab.groupBoxes);
      EXPECT_TRUE(platform::ui::RenderWindowToPng(
          window_, PicturePath(std::string(tab.screen) + (online ? "_online.png" : "_offline.png"))));
    }
    Close(false);
  }
}

// The sensor screens' settings, and the invalid-configuration screen's four
// sensor choices, are usable only while the sensor transducer block's target
// mode is Out of Service; the other controls keep what they have.
TEST_F(BlockScreenTest, SensorSettingsAreUsableOnlyOutOfService) {
  Open(true);
  SetItem(L"tb1_mode_blk_target", L"8");
  OpenScreens();
  ShowTab("Sensor1");
  Do({"--wait", "2500"});
  EXPECT_EQ(AccessOf(L"tb1_primary_value_damping1"), 0);
  EXPECT_EQ(AccessOf(L"tb1_sensor_connection_1"), 0);
  ShowTab("InvalidConfig");
  Do({"--wait", "2500"});
  for (const wchar_t* item :
       {L"tb1_sensor_type_1", L"tb1_sensor_type_2", L"tb1_sensor_connection_1", L"tb1_sensor_connection_2"}) {
    EXPECT_FALSE(Usable(item)) << platform::Narrow(item);
  }
  EXPECT_TRUE(HostsOf(L"tb1_sensor_config_1_r0_coeff").empty()) << "a hidden coefficient box was shown";

  SetItem(L"tb1_mode_blk_target", L"128");
  Do({"--wait", "3500"});
  for (const wchar_t* item :
       {L"tb1_sensor_type_1", L"tb1_sensor_type_2", L"tb1_sensor_connection_1", L"tb1_sensor_connection_2"}) {
    EXPECT_TRUE(Usable(item)) << platform::Narrow(item);
  }
  EXPECT_TRUE(HostsOf(L"tb1_sensor_config_1_r0_coeff").empty()) << "a hidden coefficient box was shown";
  ShowTab("Sensor1");
  Do({"--wait", "2500"});
  EXPECT_EQ(AccessOf(L"tb1_primary_value_damping1"), 2);
  EXPECT_EQ(AccessOf(L"tb1_sensor_connection_1"), 2);
}

// A sensor of the Callendar-Van Dusen type shows its coefficient box on the
// invalid-configuration screen: the group, its heading, the four texts and the
// four values; the other sensor's box stays hidden. Each row is what the
// device reads, then what the screen shows after a refresh.
TEST_F(BlockScreenTest, ACoefficientSensorShowsItsCoefficientBox) {
  struct Row {
    const wchar_t* type1;
    const wchar_t* type2;
    bool box1;
    bool box2;
  };
  const Row rows[] = {{L"32768", L"65534", true, false}, {L"1", L"32768", false, true},
                      {L"32768", L"32768", true, true}, {L"1", L"1", false, false}};
  const std::vector<std::wstring> sensor1 = {
      L"Sensor1_Callendar-Van_Dusen_label", L"R0_Value_Label", L"tb1_sensor_config_1_r0_coeff", L"A0_Value_Label",
      L"tb1_sensor_config_1_a0_coeff", L"B0_Value_Label", L"tb1_sensor_config_1_b0_coeff", L"C0_Value_Label",
      L"tb1_sensor_config_1_c0_coeff"};
  const std::vector<std::wstring> sensor2 = {
      L"Sensor2_Callendar-Van_Dusen_label", L"R0_Value_Label1", L"tb1_sensor_config_2_r0_coeff", L"A0_Value_Label1",
      L"tb1_sensor_config_2_a0_coeff", L"B0_Value_Label1", L"tb1_sensor_config_2_b0_coeff", L"C0_Value_Label1",
      L"tb1_sensor_config_2_c0_coeff"};
  int shot = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(platform::Narrow(std::wstring(row.type1) + L"/" + row.type2));
    Open(true);
    SetItem(L"tb1_sensor_type_1", row.type1);
    SetItem(L"tb1_sensor_type_2", row.type2);
    OpenScreens();
    ShowTab("InvalidConfig");
    Do({"--wait", "2500"});
    for (const auto& [names, box, id] : {std::tuple(&sensor1, row.box1, 7103), std::tuple(&sensor2, row.box2, 7104)}) {
      HWND group = ::GetDlgItem(ShownPage(), id);
      ASSERT_NE(group, nullptr) << id;
      EXPECT_EQ(::IsWindowVisible(group) != FALSE, box) << "group box " << id;
      for (const std::wstring& name : *names) EXPECT_EQ(HostsOf(name).size(), box ? 1u : 0u) << platform::Narrow(name);
    }
    EXPECT_TRUE(platform::ui::RenderWindowToPng(window_, PicturePath("InvalidConfig_cvd_" + std::to_string(++shot) + ".png")));
    Close(false);
  }
}
// The resource block's Apply with an invalid test date and an edited integer
// is one change: the DTM's value check refuses the date with its reason in a
// warning, and nothing of the change is written - the date stays as typed,
// the integer as set, both marked for the next Apply. The date corrected, the
// next Apply writes the whole change with an edited time difference, which is
// a duration and never checked as a date.
TEST_F(BlockScreenTest, ResourceBlockApplyWithAnInvalidDateWritesNothingOfTheChange) {
  Open(true);
  OpenScreens();
  ShowTab("RBStandard");
  Do({"--wait", "1500"});
  const auto dateBefore = transmitter_->ItemBytes(L"rb_test_date");
  const auto differenceBefore = transmitter_->ItemBytes(L"rb_test_time_diff");
  const auto integerBefore = transmitter_->ItemNumber(L"rb_test_integer8");
  ASSERT_TRUE(dateBefore.has_value() && differenceBefore.has_value() && integerBefore.has_value());
  ASSERT_NE(*integerBefore, 42.0);
  Do({"--set", "rb_test_date=13/01/23 10:00:00", "--set", "rb_test_integer8=42", "--press", "Apply"});
  const auto dialogs = Dialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].request.title, L"Warning");
  EXPECT_EQ(dialogs[0].request.message,
            L"Test date: \"13/01/23 10:00:00\" is not a date and time its page takes: month/day/year "
            L"hour:minute:second (as 12/31/23 23:59:59) with month 1 to 12, day 1 to 31, a year of two or four "
            L"digits, hour 0 to 23, minute and second 0 to 59\n"
            L"None of the 2 values changed (Test date, Test integer8) was written.");
  EXPECT_EQ(transmitter_->ItemNumber(L"rb_test_integer8"), integerBefore) << "a value of the refused change was written";
  EXPECT_EQ(transmitter_->ItemBytes(L"rb_test_date"), dateBefore) << "the invalid date was written";
  EXPECT_TRUE(IsHot(L"rb_test_date")) << "the refused date is no longer marked: the next Apply would not check it";
  EXPECT_EQ(ValueOf(L"rb_test_date"), L"13/01/23 10:00:00");
  EXPECT_TRUE(IsHot(L"rb_test_integer8")) << "the integer of the refused change is no longer marked for writing";

  Do({"--set", "rb_test_date=12/31/23 10:00:00", "--set", "rb_test_time_diff=5", "--press", "Apply"});
  EXPECT_EQ(Dialogs().size(), 1u) << "the corrected date or the time difference was refused";
  EXPECT_NE(transmitter_->ItemBytes(L"rb_test_date"), dateBefore) << "the corrected date was not written";
  EXPECT_NE(transmitter_->ItemBytes(L"rb_test_time_diff"), differenceBefore) << "the time difference was not written";
  EXPECT_EQ(transmitter_->ItemNumber(L"rb_test_integer8"), 42.0) << "the integer was not written with the change";
  EXPECT_FALSE(IsHot(L"rb_test_date") || IsHot(L"rb_test_integer8")) << "a written value is still marked for writing";
}

// The radio launch screen: one radio per entry at the documented places, the
// read value checks its radio, Apply writes the checked code and sends one
// audit-trail event, a refused write says so.
TEST_F(BlockScreenTest, RadioLaunchScreenShowsReadsAndWritesItsItem) {
  Open(true);
  SetItem(L"rb_write_lock", L"1");
  OpenScreens();
  ShowTab("WriteLockChoice");
  Do({"--wait", "1500"});
  HWND page = ShownPage();
  ASSERT_NE(page, nullptr);
  struct Radio {
    int id;
    int top;
    const wchar_t* caption;
  };
  for (const Radio& radio : {Radio{10000, 20, L"Not Locked"}, Radio{10001, 45, L"Locked"}}) {
    HWND button = ::GetDlgItem(page, radio.id);
    ASSERT_NE(button, nullptr) << radio.id;
    RECT rect{};
    ::GetWindowRect(button, &rect);
    POINT origin{0, 0};
    ::ClientToScreen(page, &origin);
    EXPECT_EQ(rect.left - origin.x, 20);
    EXPECT_EQ(rect.top - origin.y, radio.top);
    EXPECT_EQ(rect.right - rect.left, 230);
    wchar_t text[64] = {};
    ::GetWindowTextW(button, text, 64);
    EXPECT_EQ(std::wstring(text), radio.caption);
  }
  EXPECT_EQ(::IsDlgButtonChecked(page, 10000), BST_CHECKED);
  EXPECT_EQ(::GetDlgItem(page, 10002), nullptr);

  SetItem(L"rb_write_lock", L"2");
  Do({"--wait", "6000"});  // the item is kept for 5 s
  EXPECT_EQ(::IsDlgButtonChecked(page, 10001), BST_CHECKED);
  EXPECT_EQ(::IsDlgButtonChecked(page, 10000), BST_UNCHECKED);
  EXPECT_TRUE(platform::ui::RenderWindowToPng(window_, PicturePath("WriteLockChoice_read.png")));
  // A code no radio has changes nothing.
  SetItem(L"rb_write_lock", L"3");
  Do({"--wait", "6000"});
  EXPECT_EQ(::IsDlgButtonChecked(page, 10001), BST_CHECKED);
  EXPECT_EQ(::IsDlgButtonChecked(page, 10000), BST_UNCHECKED);
  SetItem(L"rb_write_lock", L"2");

  const std::size_t audits = frame_->Container().Events().Count(frame::FrameEventKind::AuditTrailEvent);
  ClickOnPage(10000);
  Do({"--press", "Apply"});
  EXPECT_EQ(transmitter_->ItemNumber(L"rb_write_lock"), 1.0);
  EXPECT_EQ(frame_->Container().Events().Count(frame::FrameEventKind::AuditTrailEvent), audits + 1);
  EXPECT_TRUE(Dialogs().empty());

  const frame::sim::ItemSpec* lock = transmitter_->Table().Item(L"rb_write_lock");
  ASSERT_NE(lock, nullptr);
  transmitter_->InjectError(lock->index, frame::sim::fms::ObjectAccessDenied());
  ClickOnPage(10001);
  Do({"--press", "Apply"});
  transmitter_->ClearObjectFaults();
  const auto dialogs = Dialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].request.title, L"Write Error");
  EXPECT_EQ(dialogs[0].request.message.rfind(L"Writing data to the device failed!!\nError: ", 0), 0u)
      << platform::Narrow(dialogs[0].request.message);
  EXPECT_EQ(transmitter_->ItemNumber(L"rb_write_lock"), 1.0);
}

// The check launch screens: one data-bound check box per entry, the list
// ending at the first entry without a name; a checked box is written once.
TEST_F(BlockScreenTest, CheckLaunchScreenBindsOneBoxPerEntryUpToTheFirstWithoutAName) {
  Open(true);
  SetItem(L"rb_grant", L"0");
  OpenScreens();
  ShowTab("GrantFlags");
  Do({"--wait", "1500"});
  HWND page = ShownPage();
  ASSERT_NE(page, nullptr);
  const wchar_t* grants[] = {L"rb_grant_program_bit", L"rb_grant_tune_bit",    L"rb_grant_alarm_bit",
                             L"rb_grant_local_bit",   L"rb_grant_operate_bit", L"rb_grant_service_bit",
                             L"rb_grant_diagnostic_bit"};
  for (std::size_t i = 0; i < std::size(grants); ++i) {
    const auto hosts = HostsOf(grants[i]);
    ASSERT_EQ(hosts.size(), 1u) << platform::Narrow(grants[i]);
    EXPECT_EQ(::GetDlgCtrlID(hosts[0]), 10000 + static_cast<int>(i));
  }
  EXPECT_TRUE(platform::ui::RenderWindowToPng(window_, PicturePath("GrantFlags_check.png")));
  const int writes = transmitter_->GetCounters().writes;
  Do({"--set", "rb_grant_tune_bit=1", "--press", "Apply"});
  EXPECT_EQ(transmitter_->GetCounters().writes, writes + 1) << "the checked box was not written exactly once";

  ShowTab("ShortFlags");
  Do({"--wait", "1200"});
  EXPECT_EQ(HostsOf(L"rb_grant_program_bit").size(), 1u);
  EXPECT_EQ(HostsOf(L"rb_grant_tune_bit").size(), 1u);
  EXPECT_TRUE(HostsOf(L"rb_grant_local_bit").empty()) << "an entry after the one without a name got a box";
}

// Two boxes of a block's target mode changed in one Apply are one value of
// the target: the page judges the target the two leave and writes it once,
// online and offline, in both directions, on every block page with mode
// boxes. The next Apply of the same session is judged against the target the
// device (or the data set) now holds, so it moves the target back. The
// device never holds a target of two modes, and its actual mode follows.
TEST_F(BlockScreenTest, TwoModeBoxesOfOneApplyAreOneTargetOnEveryBlockPage) {
  // Online: a session that starts from each mode, both Applies checked on the device itself.
  for (const ModePage& page : kModePages) {
    for (const auto& [from, to] : {std::pair{kToOutOfService, kToAuto}, std::pair{kToAuto, kToOutOfService}}) {
      SCOPED_TRACE(std::string(page.screen) + " online, from " + from.text);
      const std::wstring target = platform::Widen(std::string(page.block) + "_mode_blk_target");
      const std::wstring actual = platform::Widen(std::string(page.block) + "_mode_blk_actual");
      Device();
      SetItem(target.c_str(), std::to_wstring(from.mode).c_str());
      Open(true);
      OpenScreens();
      ShowTab(page.screen);
      Do({"--wait", "1500"});
      for (const ModeMove& move : {to, from}) {
        SCOPED_TRACE(std::string("to ") + move.text);
        std::size_t dialogs = Dialogs().size();
        const std::uint64_t audits = frame_->Container().Events().Mark();
        Do(ModeSteps(page, move));
        EXPECT_EQ(DialogsSince(dialogs), std::vector<std::wstring>()) << "a box of the change was refused";
        EXPECT_EQ(transmitter_->ItemNumber(target), move.mode);
        // The audit trail names each box with the parameter it is a bit of,
        // as every other item is named: never a mode alone.
        const auto audited = frame_->Container().Events().Since(audits, frame::FrameEventKind::AuditTrailEvent);
        ASSERT_EQ(audited.size(), 1u) << "the Apply sent no audit-trail event, or several";
        for (const char* box : {"Auto", "Out of Service"}) {
          EXPECT_NE(audited[0].text.find(platform::Widen(box) + L" (Mode blk target)"), std::wstring::npos)
              << platform::Narrow(audited[0].text);
        }
        Do({"--wait", "2500"});
        EXPECT_EQ(transmitter_->ItemNumber(actual), move.mode);
        EXPECT_FALSE(IsHot(target + L"_auto_bit") || IsHot(target + L"_oos_bit")) << "a written box is still edited";
        if (move.mode != to.mode) continue;
        // One box alone, judged against the target the device now holds:
        // the chosen mode's box unticked leaves the target no mode.
        const std::string box = std::string(page.block) + "_mode_blk_target_" + move.tick + "_bit";
        dialogs = Dialogs().size();
        Do({"--set", box + "=0", "--press", "Apply"});
        // The refusal names the box by its label and its parameter.
        const std::wstring named = platform::Widen(move.text);
        EXPECT_EQ(DialogsSince(dialogs),
                  std::vector<std::wstring>{L"Warning: " + named +
                                            L" (Mode blk target): The target mode must name a mode.\nThe value was not "
                                            L"written."});
        EXPECT_EQ(transmitter_->ItemNumber(target), move.mode);
        Do({"--set", box + "=1"});
      }
      Close(false);
    }
  }

  // Offline: every page in one session, three Applies each, ending on `end`;
  // then the data set downloaded into a new device, read in a new process.
  std::vector<std::string> items;
  for (const ModePage& page : kModePages) {
    for (const char* member : {"_mode_blk_target", "_mode_blk_actual"}) items.push_back(page.block + std::string(member));
  }
  for (const ModeMove& end : {kToOutOfService, kToAuto}) {
    const ModeMove& other = end.mode == kToAuto.mode ? kToOutOfService : kToAuto;
    SCOPED_TRACE(std::string("offline, ending ") + end.text);
    Open(false);
    OpenScreens();
    for (const ModePage& page : kModePages) {
      SCOPED_TRACE(page.screen);
      ShowTab(page.screen);
      const std::size_t dialogs = Dialogs().size();
      for (const ModeMove& move : {end, other, end}) {
        Do(ModeSteps(page, move));
        EXPECT_EQ(DialogsSince(dialogs), std::vector<std::wstring>()) << "a box of the change to " << move.text << " was refused";
        const std::string box = std::string(page.block) + "_mode_blk_target_";
        EXPECT_EQ(ValueOf(platform::Widen(box + move.tick + "_bit")), L"1") << move.text;
        EXPECT_EQ(ValueOf(platform::Widen(box + move.untick + "_bit")), L"0") << move.text;
      }
    }
    if (HasFailure()) break;
    Close(true);
    DownloadIntoANewDevice();
    const auto read = ReadInNewProcess(items);
    for (const std::string& item : items) EXPECT_EQ(read.count(item) ? read.at(item) : "<not read>", end.text) << item;
  }
}

// Two values a rule binds (a range's two ends; a limit and the item that
// gives it), changed in one offline Apply, are one change judged by the
// state they leave: a pair the device takes is applied whole, also where it
// crosses the old values (each value alone would be refused against the
// other's old one); a pair it refuses is refused whole, its fields marked
// and edited, and nothing of it applied. A download then writes what was
// applied into a new device. (Online the block pages show these values
// read-only: the trend limits are the pair a screen edits online, see
// tests/device/screens.)
TEST_F(BlockScreenTest, TwoBoundValuesInOneOfflineApplyAreTakenWholeOrRefusedWhole) {
  struct Row {
    const char* first;  // null: not changed
    const char* second;
    double heldFirst, heldSecond;  // the pair afterwards, row by row
  };
  struct Pair {
    const char* screen;
    const char* first;
    const char* second;
    double startFirst, startSecond;
    std::vector<Row> rows;
  };
  const Pair pairs[] = {
      {"TBStandard",
       "tb1_primary_value_range_1_eu_0_r_1",
       "tb1_primary_value_range_1_eu_100_r_1",
       -200,
       850,
       {{"100", "50", -200, 850},       // reversed
        {"-500", "-300", -500, -300},   // wholly below the old range
        {"900", "1000", 900, 1000},     // wholly above it
        {"1100", nullptr, 900, 1000},   // one end alone past the other
        {"-100", "1200", -100, 1200}}},  // widened both ways
      {"TBStandardOne",
       "tb1_drift_alert_thresh",
       "tb1_differential_config_range_eu_100_r_1",
       1,
       850,
       {{"60", "50", 1, 850},     // the limit narrowed below its item
        {"25", "30", 25, 30},     // both narrowed together
        {"80", nullptr, 25, 30},  // the item alone past its limit
        {"80", "90", 80, 90}}},   // both widened together
  };
  Open(false);
  OpenScreens();
  for (const Pair& pair : pairs) {
    SCOPED_TRACE(pair.screen);
    ShowTab(pair.screen);
    const std::wstring first = platform::Widen(pair.first), second = platform::Widen(pair.second);
    double heldFirst = pair.startFirst, heldSecond = pair.startSecond;
    for (const Row& row : pair.rows) {
      SCOPED_TRACE(std::string(row.first ? row.first : "-") + ", " + (row.second ? row.second : "-"));
      const std::size_t dialogs = Dialogs().size();
      std::vector<std::string> steps;
      if (row.first) steps.insert(steps.end(), {"--set", std::string(pair.first) + "=" + row.first});
      if (row.second) steps.insert(steps.end(), {"--set", std::string(pair.second) + "=" + row.second});
      steps.insert(steps.end(), {"--press", "Apply"});
      Do(steps);
      const bool taken = row.heldFirst != heldFirst || row.heldSecond != heldSecond;
      const auto shown = DialogsSince(dialogs);
      if (taken) {
        EXPECT_EQ(shown, std::vector<std::wstring>());
        EXPECT_FALSE(IsHot(first) || IsHot(second)) << "an applied value is still edited";
      } else {
        ASSERT_EQ(shown.size(), 1u) << "the refusal was not told once";
        EXPECT_EQ(shown[0].rfind(L"Warning: ", 0), 0u) << platform::Narrow(shown[0]);
        if (row.first && row.second) {
          EXPECT_NE(shown[0].find(L"\nNone of the 2 values changed ("), std::wstring::npos) << platform::Narrow(shown[0]);
          EXPECT_TRUE(shown[0].ends_with(L") was written.")) << platform::Narrow(shown[0]);
        } else {
          EXPECT_TRUE(shown[0].ends_with(L"\nThe value was not written.")) << platform::Narrow(shown[0]);
        }
        if (row.first) {
          EXPECT_TRUE(IsHot(first)) << "the refused value is no longer edited";
          EXPECT_EQ(ValueOf(first).rfind(platform::Widen(row.first), 0), 0u) << "the refused text is gone";
        }
        if (row.second) {
          EXPECT_TRUE(IsHot(second)) << "the refused value is no longer edited";
        }
        EXPECT_TRUE(platform::ui::RenderWindowToPng(window_, PicturePath(std::string(pair.screen) + "_refused.png")));
        // The user types the values held again, and they are applied (as they were).
        std::vector<std::string> back;
        if (row.first) back.insert(back.end(), {"--set", std::string(pair.first) + "=" + std::to_string(int(heldFirst))});
        if (row.second)
          back.insert(back.end(), {"--set", std::string(pair.second) + "=" + std::to_string(int(heldSecond))});
        back.insert(back.end(), {"--press", "Apply"});
        Do(back);
        EXPECT_EQ(DialogsSince(dialogs).size(), 1u) << "the values held were refused";
      }
      heldFirst = row.heldFirst;
      heldSecond = row.heldSecond;
    }
    EXPECT_TRUE(platform::ui::RenderWindowToPng(window_, PicturePath(std::string(pair.screen) + "_taken.png")));
  }
  Close(true);
  DownloadIntoANewDevice();
  const auto read = ReadInNewProcess({pairs[0].first, pairs[0].second, pairs[1].first, pairs[1].second});
  for (const Pair& pair : pairs) {
    const Row& last = pair.rows.back();
    for (const auto& [item, value] : {std::pair{pair.first, last.heldFirst}, std::pair{pair.second, last.heldSecond}}) {
      ASSERT_TRUE(read.count(item)) << item;
      EXPECT_EQ(std::stod(read.at(item)), value) << item << " = " << read.at(item);
    }
  }
}

// A monitor's parameter list follows the block type chosen on the page,
// before Apply (online and offline): an analog input block offers its own
// parameters, and a parameter that is none of the chosen block's is refused
// on Apply with a reason, nothing of the change written.
TEST_F(BlockScreenTest, AMonitorsParameterListFollowsTheBlockTypeChosenBeforeApply) {
  // The entries the list offers, as a --set of an entry it lacks names them.
  auto entries = [this](const char* item) {
    std::string error;
    EXPECT_FALSE(Steps({"--set", std::string(item) + "=<none>"}, &error));
    const std::size_t at = error.find("the choices are ");
    return at == std::string::npos ? error : error.substr(at + 16);
  };
  const char* kTransducerEntries = "\"Sensor 1\", \"Sensor 2\", \"Differential\", \"Terminal Temperature\"";
  const char* kAnalogInputEntries = "\"PV\", \"OUT\", \"FIELD_VAL\"";
  for (bool online : {true, false}) {
    SCOPED_TRACE(online ? "online" : "offline");
    if (online) Device();
    Open(online);
    OpenScreens();
    ShowTab("ConfigureMonitor2");
    if (online) Do({"--wait", "1500"});
    EXPECT_EQ(entries("tb3_spm2_param_index"), kTransducerEntries);
    Do({"--set", "tb3_spm2_block_type=257"});
    EXPECT_EQ(entries("tb3_spm2_param_index"), kAnalogInputEntries) << "the list did not follow the chosen block";
    EXPECT_TRUE(platform::ui::RenderWindowToPng(window_, PicturePath(online ? "ConfigureMonitor2_chosen_online.png"
                                                                           : "ConfigureMonitor2_chosen_offline.png")));

    // The transducer's "Sensor 2" (29) is kept: none of the analog input block's parameters.
    std::size_t dialogs = Dialogs().size();
    Do({"--press", "Apply"});
    auto shown = DialogsSince(dialogs);
    // One box: the parameter refused for the block chosen, nothing written.
    ASSERT_EQ(shown.size(), 1u) << "the refusal was not told once";
    EXPECT_EQ(shown[0].rfind(L"Warning: SPM 2 Parameter: ", 0), 0u) << platform::Narrow(shown[0]);
    EXPECT_NE(shown[0].find(L"Analog input block"), std::wstring::npos) << platform::Narrow(shown[0]);
    // The held parameter is named as the page showed it before the block
    // changed; what was not written is the user's one change, not the
    // parameter the page took into it.
    EXPECT_NE(shown[0].find(L"Sensor 2 (29) is not a choice of"), std::wstring::npos) << platform::Narrow(shown[0]);
    EXPECT_TRUE(shown[0].ends_with(L"\nThe value changed (SPM 2 Block Type) was not written.")) << platform::Narrow(shown[0]);
    EXPECT_TRUE(IsHot(L"tb3_spm2_block_type") && IsHot(L"tb3_spm2_param_index"))
        << "the refused change is no longer edited";
    if (online) {
      EXPECT_EQ(transmitter_->ItemNumber(L"tb3_spm2_block_type"), 281) << "a refused change was written";
      EXPECT_EQ(transmitter_->ItemNumber(L"tb3_spm2_param_index"), 29);
    }
    EXPECT_TRUE(platform::ui::RenderWindowToPng(window_, PicturePath(online ? "ConfigureMonitor2_refused_online.png"
                                                                           : "ConfigureMonitor2_refused_offline.png")));

    // One of its own parameters: the change is taken whole.
    dialogs = Dialogs().size();
    Do({"--set", "tb3_spm2_param_index=OUT", "--press", "Apply"});
    EXPECT_EQ(DialogsSince(dialogs), std::vector<std::wstring>());
    EXPECT_FALSE(IsHot(L"tb3_spm2_block_type") || IsHot(L"tb3_spm2_param_index"));
    if (online) {
      EXPECT_EQ(transmitter_->ItemNumber(L"tb3_spm2_block_type"), 257);
      EXPECT_EQ(transmitter_->ItemNumber(L"tb3_spm2_param_index"), 8);
      Do({"--wait", "6000"});
    }
    EXPECT_EQ(entries("tb3_spm2_param_index"), kAnalogInputEntries);
    EXPECT_TRUE(platform::ui::RenderWindowToPng(window_, PicturePath(online ? "ConfigureMonitor2_taken_online.png"
                                                                           : "ConfigureMonitor2_taken_offline.png")));
    // Back to the transducer block: its entries again, before Apply, and the
    // parameter shown, none of them, is part of the change.
    Do({"--set", "tb3_spm2_block_type=Transducer block"});
    EXPECT_EQ(entries("tb3_spm2_param_index"), kTransducerEntries);
    EXPECT_TRUE(IsHot(L"tb3_spm2_param_index"));
    // And the block written chosen again: nothing is left to apply.
    Do({"--set", "tb3_spm2_block_type=Analog input block"});
    EXPECT_EQ(entries("tb3_spm2_param_index"), kAnalogInputEntries);
    EXPECT_FALSE(IsHot(L"tb3_spm2_block_type") || IsHot(L"tb3_spm2_param_index"));
    Close(!online);
  }
  // What the offline Apply took reaches a new device whole.
  DownloadIntoANewDevice();
  const auto read = ReadInNewProcess({"tb3_spm2_block_type", "tb3_spm2_param_index"});
  EXPECT_EQ(read, (std::map<std::string, std::string>{{"tb3_spm2_block_type", "Analog input block"},
                                                       {"tb3_spm2_param_index", "OUT"}}));
}

}  // namespace

