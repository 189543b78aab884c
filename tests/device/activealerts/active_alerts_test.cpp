// The Active Alerts screen (function 130) in the frame, online with the
// simulated transmitter: the device's alert bits are set on the transmitter,
// virtual time passes for the screen's refreshes, and the window tree of the
// screen is what the user sees - the severity groups, the alert boxes in
// them with their action controls, the simulation banner and the notices.
//
// Some cases run on an edited copy of the data folder (alert heights, a
// misspelled control type, a detail button, two screens in the use case, a
// missing alert group, a subscription of exactly four items).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <tuple>
#include <utility>
#include <vector>

#include "frame/core/ActiveXHost.h"
#include "platform/text/case.h"
#include "tests/support/DtmLogCapture.h"
#include "tests/support/EditedData.h"
#include "tests/support/ScreenFixture.h"

namespace {

namespace fs = std::filesystem;
using frame_test::CommandResult;
using frame_test::RunCommand;

using screen_test::kData;
using screen_test::PicturePath;
constexpr int kFunction = 130;
constexpr char kFailure[] = "Failure - Fix Now";
constexpr char kOutOfSpec[] = "Out of Specification - Fix Soon";
constexpr char kMaintenance[] = "Maintenance Required";
constexpr char kFunctionCheck[] = "Function Check";
// Device bits: the field-diagnostics masks and the sensor block's detailed status.
constexpr wchar_t kFailedMask[] = L"rb_fd_failed_active";
constexpr wchar_t kOffspecMask[] = L"rb_fd_offspec_active";
constexpr wchar_t kMaintMask[] = L"rb_fd_maint_active";
constexpr wchar_t kDetailed[] = L"tb1_sensr_detailed_status";
constexpr wchar_t kSimulation[] = L"rb_simulate_enable_disable";
constexpr wchar_t kSensorGroup[] = L"0x100";
constexpr int kSensor1Open = 0x40, kSensor1Shorted = 0x80, kSensor1Beyond = 0x400, kCalibrationError = 0x2;
constexpr int kSensor1OutOfRange = 0x200, kSensor2OutOfRange = 0x20000;
constexpr std::uint32_t kSimulationIndex = 471;

std::wstring Hex(int value) {
  std::wostringstream text;
  text << L"0x" << std::hex << value;
  return text.str();
}

std::string TextOf(HWND hwnd) {
  wchar_t buffer[256] = {};
  ::GetWindowTextW(hwnd, buffer, 256);
  return platform::Narrow(buffer);
}

std::string ClassOf(HWND hwnd) {
  wchar_t buffer[64] = {};
  ::GetClassNameW(hwnd, buffer, 64);
  return platform::Narrow(buffer);
}

// A window's rectangle in its parent's client area.
RECT InParent(HWND hwnd) {
  RECT r{};
  ::GetWindowRect(hwnd, &r);
  POINT topLeft{r.left, r.top};
  ::ScreenToClient(::GetParent(hwnd), &topLeft);
  return RECT{topLeft.x, topLeft.y, topLeft.x + (r.right - r.left), topLeft.y + (r.bottom - r.top)};
}

bool Shown(HWND hwnd) { return (static_cast<DWORD>(::GetWindowLongW(hwnd, GWL_STYLE)) & WS_VISIBLE) != 0; }

std::vector<HWND> Children(HWND parent) {
  std::vector<HWND> children;
  for (HWND hwnd : frame::DescendantWindows(parent))
    if (::GetParent(hwnd) == parent) children.push_back(hwnd);
  return children;
}

// A member of a hosted control read through its automation interface.
com::Variant Member(HWND hwnd, const wchar_t* name) {
  com::Variant value;
  IUnknown* unknown = platform::ui::HostedControlUnknown(hwnd);
  if (unknown == nullptr) return value;
  com::ComPtr<IDispatch> control;
  if (FAILED(unknown->QueryInterface(uuidof<IDispatch>(), control.OutVoid()))) return value;
  DISPID id = DISPID_UNKNOWN;
  const wchar_t* names[] = {name};
  if (FAILED(control->GetIDsOfNames(GUID{}, names, 1, 0, &id))) return value;
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  control->Invoke(id, GUID{}, 0, DISPATCH_PROPERTYGET, &none, value.Out(), nullptr, nullptr);
  return value;
}

std::wstring MemberText(HWND hwnd, const wchar_t* name) {
  com::Variant value = Member(hwnd, name);
  if (value.ChangeType(VT_BSTR) != S_OK) return L"<none>";
  return com::BstrToWString(value.raw().bstrVal);
}

// A hosted control the user sees: its window shown and the control visible.
bool ShownControl(HWND hwnd) {
  com::Variant visible = Member(hwnd, L"IDtmControl_Visible");
  return hwnd != nullptr && Shown(hwnd) && visible.ChangeType(VT_BOOL) == S_OK && visible.raw().boolVal != 0;
}

// One window as the user could tell it changed: where it is and whether shown.
struct WindowState {
  HWND hwnd;
  RECT rect;
  bool shown;
  friend bool operator==(const WindowState& a, const WindowState& b) {
    return a.hwnd == b.hwnd && a.shown == b.shown && a.rect.left == b.rect.left && a.rect.top == b.rect.top &&
           a.rect.right == b.rect.right && a.rect.bottom == b.rect.bottom;
  }
};

class ActiveAlertsTest : public screen_test::ScreenTest {
 protected:

  // Installs the DTM with the data folder, or with a copy of it whose
  // configuration has each (from, to) text replaced.
  void Install(const std::vector<std::pair<std::string, std::string>>& edits = {}) {
    std::string data = kData;
    if (!edits.empty()) {
      data = (folder_ / "data").string();
      fs::remove_all(data);
      std::string why;
      ASSERT_TRUE(test_support::CopyDataWithEditedConfiguration(kData, data, edits, &why)) << why;
    }
    fs::remove(folder_ / "device.dtmproj");
    ScreenTest::Install(data, "TT-130");
  }

  // Opens the project online and the screen function; `bits` are set on the transmitter first.
  // Opens the project online and the screen function; `bits` are set on a
  // new transmitter first.
  void Open(const std::vector<std::pair<const wchar_t*, std::wstring>>& bits = {}) {
    transmitter_.reset();
    Device();
    if (HasFatalFailure()) return;
    Set(bits);
    if (HasFatalFailure()) return;
    ScreenTest::Open(true);
    if (HasFatalFailure()) return;
    OpenFunction(kFunction);
  }

  void Set(const std::vector<std::pair<const wchar_t*, std::wstring>>& bits) {
    for (const auto& [item, value] : bits) {
      std::wstring error;
      ASSERT_TRUE(transmitter_->SetItem(item, value, &error)) << platform::Narrow(item) << ": " << platform::Narrow(error);
    }
  }

  // Lets `count` refreshes of the screen (one a second) happen.
  void Refresh(int count = 1) { Do({"--wait", std::to_string(1000 * count + 200)}); }
  // Refreshes until `done` holds (a loaded machine may answer a read late), at most ten times.
  void RefreshUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 10 && !HasFatalFailure(); ++i) {
      Refresh();
      if (done()) return;
    }
  }

  // The screen's page: the parent of its loading notice.
  HWND Page() const {
    for (HWND hwnd : frame::DescendantWindows(window_))
      if (::GetDlgCtrlID(hwnd) == 8105) return ::GetParent(hwnd);
    return nullptr;
  }
  HWND TemplateControl(int id) const { return ::GetDlgItem(Page(), id); }
  // The group box of that title (null while none was created).
  HWND Group(const std::string& title) const {
    for (HWND hwnd : Children(Page()))
      if (ClassOf(hwnd) == "Button" && TextOf(hwnd) == title && ::GetDlgCtrlID(hwnd) == 0) return hwnd;
    return nullptr;
  }
  // The titles of the shown alert boxes of a group, top to bottom.
  std::vector<std::string> ShownAlerts(const std::string& group) const {
    std::vector<std::pair<LONG, std::string>> boxes;
    if (HWND box = Group(group); box != nullptr && Shown(box))
      for (HWND alert : Children(box))
        if (Shown(alert)) boxes.emplace_back(InParent(alert).top, TextOf(alert));
    std::sort(boxes.begin(), boxes.end());
    std::vector<std::string> titles;
    for (auto& [top, title] : boxes) titles.push_back(title);
    return titles;
  }
  HWND AlertBox(const std::string& group, const std::string& title) const {
    if (HWND box = Group(group))
      for (HWND alert : Children(box))
        if (TextOf(alert) == title) return alert;
    return nullptr;
  }
  // The hosted controls of an alert box.
  std::vector<HWND> Controls(HWND alertBox) const {
    std::vector<HWND> controls;
    for (HWND hwnd : Children(alertBox))
      if (platform::ui::HostedControlUnknown(hwnd) != nullptr) controls.push_back(hwnd);
    return controls;
  }
  HWND ControlAt(HWND alertBox, LONG x, LONG y) const {
    for (HWND hwnd : Controls(alertBox)) {
      const RECT r = InParent(hwnd);
      if (r.left == x && r.top == y) return hwnd;
    }
    return nullptr;
  }
  // The windows the screen itself places: its children, the alert boxes in
  // the group boxes and what the alert boxes hold (not the insides of the
  // hosted controls, which draw their values).
  std::vector<WindowState> Snapshot() const {
    std::vector<WindowState> states;
    std::vector<HWND> level = Children(Page());
    for (int depth = 0; depth < 3 && !level.empty(); ++depth) {
      std::vector<HWND> next;
      for (HWND hwnd : level) {
        RECT r{};
        ::GetWindowRect(hwnd, &r);
        states.push_back({hwnd, r, Shown(hwnd)});
        if (platform::ui::HostedControlUnknown(hwnd) != nullptr) continue;
        for (HWND child : Children(hwnd)) next.push_back(child);
      }
      level = std::move(next);
    }
    return states;
  }
  void Draw(const std::string& name) {
    EXPECT_TRUE(platform::ui::RenderWindowToPng(window_, PicturePath(name)));
  }
};

void ExpectRect(HWND hwnd, LONG x, LONG y, LONG width, LONG height) {
  ASSERT_NE(hwnd, nullptr);
  const RECT r = InParent(hwnd);
  EXPECT_EQ(r.left, x);
  EXPECT_EQ(r.top, y);
  EXPECT_EQ(r.right - r.left, width);
  EXPECT_EQ(r.bottom - r.top, height);
}

// Three failure alerts of 60, 80 and 100 pixels make a 291-pixel group; the
// next group with an alert starts 298 pixels below its top, and the groups
// without an active alert between take no room. An alert that clears is
// hidden, its window kept, and its group shrinks; with none left the notice
// "No Active Alerts" shows.
TEST_F(ActiveAlertsTest, GroupsStackTheirActiveAlertsAndShrinkWhenOneClears) {
  auto height = [](const char* alert, int pixels) {
    const std::string from = std::string("<alert name=\"") + alert + "\" label=\"" + (alert + 11) +
                             "_alert_label\" description=\"" + (alert + 11) + "_alert_description\" recommendedAction=\"" +
                             (alert + 11) + "_alert_action\" help=\"" + (alert + 11) + "_alert_help\" height=\"300\"";
    std::string to = from;
    to.replace(to.size() - 4, 3, std::to_string(pixels));
    return std::make_pair(from, to);
  };
  Install({height("FailedAlertSensor1Failure1", 60), height("FailedAlertSensor1Failure2", 80),
           height("FailedAlertSensor1Failure3", 100)});
  Open({{kFailedMask, kSensorGroup}, {kDetailed, Hex(kSensor1Open | kSensor1Shorted | kSensor1Beyond | kCalibrationError)}});
  RefreshUntil([&] { return ShownAlerts(kFailure).size() == 3 && ShownAlerts(kMaintenance).size() == 1; });
  EXPECT_FALSE(Shown(TemplateControl(8105))) << "the loading notice stays";
  EXPECT_EQ(ShownAlerts(kFailure), (std::vector<std::string>{"Sensor 1 Open", "Sensor 1 Shorted", "Sensor 1 Beyond Limits"}));
  EXPECT_EQ(ShownAlerts(kMaintenance), std::vector<std::string>{"Calibration Error"});
  ExpectRect(Group(kFailure), 20, 10, 850, 291);
  ExpectRect(AlertBox(kFailure, "Sensor 1 Open"), 30, 30, 800, 60);
  ExpectRect(AlertBox(kFailure, "Sensor 1 Shorted"), 30, 97, 800, 80);
  ExpectRect(AlertBox(kFailure, "Sensor 1 Beyond Limits"), 30, 184, 800, 100);
  ExpectRect(Group(kMaintenance), 20, 10 + 298, 850, 30 + 265 + 7);
  EXPECT_FALSE(Shown(Group(kOutOfSpec)));
  EXPECT_FALSE(Shown(Group(kFunctionCheck)));
  EXPECT_FALSE(Shown(TemplateControl(1166)));
  Draw("active_three_alerts_two_groups.png");

  HWND shorted = AlertBox(kFailure, "Sensor 1 Shorted");
  Set({{kDetailed, Hex(kSensor1Open | kSensor1Beyond | kCalibrationError)}});
  RefreshUntil([&] { return ShownAlerts(kFailure).size() == 2; });
  EXPECT_EQ(ShownAlerts(kFailure), (std::vector<std::string>{"Sensor 1 Open", "Sensor 1 Beyond Limits"}));
  EXPECT_TRUE(::IsWindow(shorted)) << "the window of a cleared alert is kept";
  EXPECT_FALSE(Shown(shorted));
  ExpectRect(Group(kFailure), 20, 10, 850, 30 + 67 + 107);
  ExpectRect(AlertBox(kFailure, "Sensor 1 Beyond Limits"), 30, 97, 800, 100);
  ExpectRect(Group(kMaintenance), 20, 10 + 204 + 7, 850, 302);

  Set({{kFailedMask, L"0"}, {kDetailed, L"0"}});
  RefreshUntil([&] { return Shown(TemplateControl(1166)); });
  for (const char* group : {kFailure, kOutOfSpec, kMaintenance, kFunctionCheck}) {
    EXPECT_FALSE(Shown(Group(group))) << group;
  }
  EXPECT_TRUE(Shown(TemplateControl(1166)));
  EXPECT_TRUE(Shown(TemplateControl(1167)));
  EXPECT_FALSE(Shown(TemplateControl(1170)));
  Draw("active_no_alert.png");
  // The notice's sign shows the good state: green, nothing of a warning's yellow.
  {
    const platform::ui::Picture picture = platform::ui::RenderWindow(window_);
    RECT frame{}, sign{};
    ::GetWindowRect(window_, &frame);
    ::GetWindowRect(TemplateControl(1167), &sign);
    int green = 0, yellow = 0;
    for (LONG y = sign.top; y < sign.bottom; ++y) {
      for (LONG x = sign.left; x < sign.right; ++x) {
        const COLORREF c = picture.Pixel(static_cast<int>(x - frame.left), static_cast<int>(y - frame.top));
        const int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
        if (g > r + 60 && g > b + 60) ++green;
        if (r > 200 && g > 150 && b < 100) ++yellow;
      }
    }
    EXPECT_GT(green, 100) << "the sign of no active alert is not green";
    EXPECT_EQ(yellow, 0) << "the sign of no active alert shows a warning's yellow";
  }
}

// Each row is the device's state at one refresh and what the screen shows
// afterwards: a box is created the first time its alert is seen active,
// never for an alert first seen inactive, then only shown or hidden.
TEST_F(ActiveAlertsTest, AlertStatesFollowTheDeviceAndBoxesAreMadeOnce) {
  struct Row {
    const char* what;
    int detailed;
    std::vector<std::string> shown;
    bool windowsChange;  // any window of the page created, moved, shown or hidden
  };
  const Row rows[] = {
      {"first seen inactive", 0, {}, false},
      {"first seen active", kSensor1Open, {"Sensor 1 Open"}, true},
      {"steady", kSensor1Open, {"Sensor 1 Open"}, false},
      {"clearing", 0, {}, true},
      {"steady inactive", 0, {}, false},
      {"returning", kSensor1Open, {"Sensor 1 Open"}, true},
      {"second alert", kSensor1Open | kSensor1Shorted, {"Sensor 1 Open", "Sensor 1 Shorted"}, true},
  };
  Install();
  Open({{kFailedMask, kSensorGroup}});
  Refresh(2);  // the first response and the one that lays out again after it
  HWND openBox = nullptr;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const auto before = Snapshot();
    Set({{kDetailed, Hex(row.detailed)}});
    Refresh();
    RefreshUntil([&] { return ShownAlerts(kFailure) == row.shown; });
    EXPECT_EQ(ShownAlerts(kFailure), row.shown);
    EXPECT_EQ(Snapshot() != before, row.windowsChange);
    if (HWND box = AlertBox(kFailure, "Sensor 1 Open")) {
      if (openBox == nullptr) openBox = box;
      EXPECT_EQ(box, openBox) << "the alert got a second box";
    } else {
      EXPECT_EQ(row.detailed & kSensor1Open, 0) << "no box for an active alert";
    }
  }
}

// Over ten refreshes of steady alerts no window of the screen is created,
// moved, shown or hidden.
TEST_F(ActiveAlertsTest, SteadyAlertsCostNoWindowOperation) {
  Install();
  Open({{kFailedMask, kSensorGroup}, {kMaintMask, L"0x40"}, {kDetailed, Hex(kSensor1Open | kSensor1OutOfRange)}});
  RefreshUntil([&] { return ShownAlerts(kFailure).size() == 1 && ShownAlerts(kMaintenance).size() == 1; });
  Refresh(2);
  const auto before = Snapshot();
  ASSERT_EQ(ShownAlerts(kFailure), std::vector<std::string>{"Sensor 1 Open"});
  const int reads = transmitter_->GetCounters().reads;
  Refresh(10);
  EXPECT_GE(transmitter_->GetCounters().reads, reads + 10) << "the screen did not refresh";
  EXPECT_TRUE(Snapshot() == before);
}

// Scrolled down 40 lines, the user stays where he was when an alert changes
// and the groups are laid out again.
TEST_F(ActiveAlertsTest, AChangingResponseKeepsTheScrollPosition) {
  Install();
  Open({{kFailedMask, kSensorGroup}, {kOffspecMask, kSensorGroup}, {kMaintMask, kSensorGroup},
        {kDetailed, Hex(kSensor1Open | kSensor1Shorted)}});
  Refresh(2);
  RefreshUntil([&] { return ShownAlerts(kMaintenance).size() == 2; });
  HWND page = Page();
  const LONG maintenanceTop = InParent(Group(kMaintenance)).top;
  ::SendMessageW(page, WM_VSCROLL, static_cast<WPARAM>(SB_THUMBTRACK | (40u << 16)), 0);
  ASSERT_EQ(::GetScrollPos(page, SB_VERT), 40);
  EXPECT_EQ(InParent(Group(kMaintenance)).top, maintenanceTop - 200);
  Set({{kDetailed, Hex(kSensor1Open | kSensor1Shorted | kSensor1Beyond)}});
  RefreshUntil([&] { return ShownAlerts(kFailure).size() == 3 && ShownAlerts(kMaintenance).size() == 3; });
  ASSERT_EQ(ShownAlerts(kFailure).size(), 3u);
  EXPECT_EQ(::GetScrollPos(page, SB_VERT), 40);
  // The groups below the failure group moved down by the new box (300 + 7) and stay scrolled.
  EXPECT_EQ(InParent(Group(kMaintenance)).top, maintenanceTop + 307 * 2 - 200);
  Draw("active_scrolled.png");
}

// Simulation on (2): the banner with its label, picture (value 1) and the
// button that ends the simulation; the lower notice while no alert is
// active; an alert moves the first group to 450. Back to 1 every group is
// laid out again at 10, though no alert changed. A failed read of the switch
// keeps the banner as it was.
TEST_F(ActiveAlertsTest, TheSimulationBannerMovesTheGroupsAndFollowsTheSwitch) {
  Install();
  Open({{kSimulation, L"2"}});
  Refresh(2);
  RefreshUntil([&] { return Shown(TemplateControl(1169)); });
  for (int id : {1168, 1169, 1170}) EXPECT_TRUE(Shown(TemplateControl(id))) << id;
  for (int id : {4000, 1423, 7090}) EXPECT_TRUE(ShownControl(TemplateControl(id))) << id;
  for (int id : {1166, 1167, 8105}) EXPECT_FALSE(Shown(TemplateControl(id))) << id;
  EXPECT_EQ(MemberText(TemplateControl(1423), L"IDTMDataControl_Value"), L"1");
  EXPECT_EQ(MemberText(TemplateControl(7090), L"IDTMControl_FunctionID"), L"1205");
  Draw("active_simulation_banner.png");

  Set({{kDetailed, Hex(kCalibrationError)}});
  RefreshUntil([&] { return ShownAlerts(kMaintenance).size() == 1; });
  EXPECT_EQ(ShownAlerts(kMaintenance), std::vector<std::string>{"Calibration Error"});
  EXPECT_EQ(InParent(Group(kMaintenance)).top, 450) << "empty groups above take no room";
  for (int id : {1169, 1170, 1166, 1167}) EXPECT_FALSE(Shown(TemplateControl(id))) << id;
  Draw("active_simulation_with_alert.png");

  transmitter_->InjectError(kSimulationIndex, frame::sim::fms::ObjectAccessDenied());
  Set({{kSimulation, L"1"}});
  Refresh(2);
  EXPECT_TRUE(Shown(TemplateControl(1168))) << "a failed read switched the banner";
  EXPECT_EQ(InParent(Group(kMaintenance)).top, 450);

  transmitter_->ClearObjectFaults();
  RefreshUntil([&] { return !Shown(TemplateControl(1168)); });
  EXPECT_FALSE(Shown(TemplateControl(1168)));
  for (int id : {4000, 1423, 7090}) EXPECT_FALSE(ShownControl(TemplateControl(id))) << id;
  EXPECT_EQ(ShownAlerts(kMaintenance), std::vector<std::string>{"Calibration Error"});
  EXPECT_EQ(InParent(Group(kMaintenance)).top, 10);
}

// The action controls of the alert boxes: launch buttons count from 100000,
// pictures from 200000 and gauges from 300000; a gauge alert shows its
// sensor's gauge with the status picture under it; "Calibration Error" adds
// the button that restores the factory calibration, a detail adds a button
// at the left; a control type spelled "Gauge" shows no control.
TEST_F(ActiveAlertsTest, AlertBoxesHostTheirActionControls) {
  Install({{"<alert name=\"MaintAlertSensor2OutOfRange\"", "<alert isDetailAvailable=\"true\" "
                                                          "textboxlabel=\"Configure_Hot_Backup_label\" "
                                                          "name=\"MaintAlertSensor2OutOfRange\""},
           {"name=\"OffspecAlertSensor1Failure1\" label=\"Sensor1Failure1_alert_label\" description=\"Sensor1Failure1_"
            "alert_description\" recommendedAction=\"Sensor1Failure1_alert_action\" help=\"Sensor1Failure1_alert_"
            "help\" height=\"300\" descriptionHeight=\"40\" rAHeight=\"40\" controlType=\"Guage\"",
            "name=\"OffspecAlertSensor1Failure1\" label=\"Sensor1Failure1_alert_label\" description=\"Sensor1Failure1_"
            "alert_description\" recommendedAction=\"Sensor1Failure1_alert_action\" help=\"Sensor1Failure1_alert_"
            "help\" height=\"300\" descriptionHeight=\"40\" rAHeight=\"40\" controlType=\"Gauge\""}});
  Open({{kFailedMask, kSensorGroup}, {kOffspecMask, kSensorGroup}, {kMaintMask, L"0x40"},
        {kDetailed, Hex(kSensor1Open | kSensor1OutOfRange | kSensor2OutOfRange | kCalibrationError)}});
  Refresh(2);
  RefreshUntil([&] { return ShownAlerts(kMaintenance).size() == 3; });
  ASSERT_EQ(ShownAlerts(kMaintenance),
            (std::vector<std::string>{"Calibration Error", "Sensor 1 Out of Operating Range", "Sensor 2 Out of Operating Range"}));

  HWND gaugeBox = AlertBox(kFailure, "Sensor 1 Open");
  ASSERT_NE(gaugeBox, nullptr);
  HWND gauge = ControlAt(gaugeBox, 420, 22);
  ExpectRect(gauge, 420, 22, 270, 200);
  EXPECT_EQ(::GetDlgCtrlID(gauge), 300000);
  EXPECT_EQ(MemberText(gauge, L"IDtmControl_Name"), L"tb1_primary_value_1_value");
  HWND status = ControlAt(gaugeBox, 420, 222);
  ExpectRect(status, 420, 222, 335, 77);  // inside its 300-pixel box
  EXPECT_EQ(::GetDlgCtrlID(status), 200000);
  EXPECT_EQ(MemberText(status, L"IDtmControl_Name"), L"imgPV1Status");

  EXPECT_TRUE(Controls(AlertBox(kOutOfSpec, "Sensor 1 Open")).empty()) << "\"Gauge\" made a control";

  // Calibration error: its own button, then the factory calibration.
  HWND calibration = AlertBox(kMaintenance, "Calibration Error");
  HWND calibrate = ControlAt(calibration, 420, 22);
  ExpectRect(calibrate, 420, 22, 170, 35);
  EXPECT_EQ(::GetDlgCtrlID(calibrate), 100000);
  HWND restore = ControlAt(calibration, 280, 222);
  ExpectRect(restore, 280, 222, 170, 35);
  EXPECT_EQ(::GetDlgCtrlID(restore), 100001);
  EXPECT_EQ(MemberText(restore, L"IDTMControl_FunctionID"), L"3160");
  EXPECT_EQ(MemberText(restore, L"IDTMControl_Caption"), L"Restore Factory Calibration");
  EXPECT_EQ(MemberText(restore, L"IDtmControl_LaunchType"), L"2");

  EXPECT_EQ(::GetDlgCtrlID(ControlAt(AlertBox(kMaintenance, "Sensor 1 Out of Operating Range"), 420, 22)), 100002);
  HWND detailed = AlertBox(kMaintenance, "Sensor 2 Out of Operating Range");
  EXPECT_EQ(::GetDlgCtrlID(ControlAt(detailed, 420, 22)), 100003);
  HWND detail = ControlAt(detailed, 95, 222);
  ExpectRect(detail, 95, 222, 170, 35);
  EXPECT_EQ(MemberText(detail, L"IDTMControl_Caption"), L"Configure_Hot_Backup_label");
  EXPECT_EQ(MemberText(detail, L"IDTMControl_FunctionID"), L"5000");
  EXPECT_EQ(Controls(detailed).size(), 2u);
  Draw("active_action_controls.png");
}

// Every action control of every kind of alert opens what its alert names,
// and a screen opens as a screen in a window of its own: the status picture
// under a sensor's gauge opens the sensor details, a thermocouple's picture
// (its alert's only control) the thermocouple screen, a monitor's button its
// configuration; a method runs in the method host.
TEST_F(ActiveAlertsTest, EveryActionControlOpensWhatItsAlertNames) {
  using Opened = std::vector<std::pair<int, std::wstring>>;  // function id, what shows it
  const std::wstring kScreen = L"DtmVarn.DtmGuiContainer", kMethodHost = L"method host";
  struct Case {
    const char* alert;
    Opened opened;  // per action control, left to right
  };
  const Case cases[] = {
      {"Sensor 1 Open", {{46, kScreen}}},
      {"Sensor 2 Open", {{46, kScreen}}},
      {"Sensor 1 Out of Operating Range", {{5000, kMethodHost}}},
      {"Sensor 1 Thermocouple Degraded", {{9702, kScreen}}},
      {"Sensor 2 Thermocouple Degraded", {{9727, kScreen}}},
      {"SPM 1 Mean Change Detected", {{340, kScreen}}},
      {"SPM 2 Mean Change Detected", {{334, kScreen}}},
  };
  Install();
  Open({{kFailedMask, Hex(0x100 | 0x40 | 0x2)},
        {kDetailed, Hex(kSensor1Open | 0x8000 | 0x200 | 0x2000 | 0x80000)},
        {L"tb1_tc_resistance_snsr1_tc_status", L"4"},
        {L"tb1_tc_resistance_snsr2_tc_status", L"4"},
        {L"tb3_spm1_status", L"8"},  // bit 0x10 as the device numbers the bits of a bit string
        {L"tb3_spm2_status", L"8"}});
  Refresh(2);
  RefreshUntil([&] { return ShownAlerts(kFailure).size() >= std::size(cases); });
  const HWND screen = window_;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alert);
    HWND box = AlertBox(kFailure, c.alert);
    ASSERT_NE(box, nullptr) << ::testing::PrintToString(ShownAlerts(kFailure));
    // The pressable controls of the box (not the gauge), left to right.
    std::vector<std::pair<LONG, int>> pressable;
    for (HWND hwnd : Controls(box))
      if (::GetDlgCtrlID(hwnd) < 300000) pressable.emplace_back(InParent(hwnd).left, ::GetDlgCtrlID(hwnd));
    std::sort(pressable.begin(), pressable.end());
    Opened opened;
    for (const auto& [left, id] : pressable) {
      frame::MethodHosts hosts(frame_->Container().Events());
      std::string error;
      ASSERT_TRUE(hosts.Register(&error)) << error;
      window_ = screen;
      Do({"--press", std::to_string(id), "--wait", "1500"});
      std::vector<std::wstring> shown;
      for (const auto& ui : frame_->UserInterfaces().Hosted()) {
        if (ui.functionId == kFunction) continue;
        opened.emplace_back(ui.functionId, ui.control);
        shown.push_back(ui.invokeId);
      }
      for (const auto& host : hosts.Hosts())
        if (const frame::HostedUserInterface* method = host->Method(); method != nullptr)
          opened.emplace_back(method->functionId, kMethodHost);
      if (c.alert == cases[3].alert) Draw("active_press_thermocouple.png");
      for (const std::wstring& id : shown) frame_->CloseFunction(id);
      frame_->Settle();
    }
    window_ = screen;
    ASSERT_EQ(opened.size(), c.opened.size());
    for (std::size_t i = 0; i < opened.size(); ++i) {
      EXPECT_EQ(opened[i].first, c.opened[i].first);
      EXPECT_TRUE(platform::text::EqualsIgnoreCase(opened[i].second, c.opened[i].second))
          << "opened in " << platform::Narrow(opened[i].second);
    }
  }
}

// Twenty activations of the screen leave the screen's windows as they are
// (the four group boxes are made once); closing destroys every control it
// created.
TEST_F(ActiveAlertsTest, ActivationsCreateNoWindowsAndClosingDestroysTheControls) {
  Install({{"<screenInfo name=\"Active\" canSubscriped=\"true\" subscriptionInterval=\"1000\"/>",
            "<screenInfo name=\"Active\" canSubscriped=\"true\" subscriptionInterval=\"1000\"/>\n"
            "      <screenInfo name=\"About\" printGroupName=\"DeviceIdentity\" canPrint=\"true\"/>"}});
  Open({{kFailedMask, kSensorGroup}, {kDetailed, Hex(kSensor1Open)}});
  Refresh(2);
  RefreshUntil([&] { return ShownAlerts(kFailure).size() == 1; });
  const std::size_t windows = frame::DescendantWindows(Page()).size();
  const HWND failure = Group(kFailure);
  for (int i = 0; i < 20; ++i) {
    Do({"--tab", "About"});
    Do({"--tab", "Active Alerts"});
  }
  Refresh();
  EXPECT_EQ(frame::DescendantWindows(Page()).size(), windows);
  EXPECT_EQ(Group(kFailure), failure);
  EXPECT_EQ(ShownAlerts(kFailure), std::vector<std::string>{"Sensor 1 Open"});
  std::vector<HWND> hosted;
  for (HWND hwnd : frame::DescendantWindows(Group(kFailure)))
    if (platform::ui::HostedControlUnknown(hwnd) != nullptr) hosted.push_back(hwnd);
  ASSERT_EQ(hosted.size(), 2u);
  Close(false);
  for (HWND hwnd : hosted) EXPECT_FALSE(::IsWindow(hwnd));
}

// Without one of the four alert groups nothing is evaluated, at every
// response, and the reason is logged each time.
TEST_F(ActiveAlertsTest, AMissingAlertGroupEvaluatesNothing) {
  Install({{"<alertGroup name=\"alertAdvisory\">", "<alertGroup name=\"alertAdvisoryRenamed\">"}});
  DtmLogCapture log;
  Open({{kFailedMask, kSensorGroup}, {kDetailed, Hex(kSensor1Open)}});
  Refresh(3);
  EXPECT_FALSE(Shown(TemplateControl(8105)));
  for (const char* group : {kFailure, kOutOfSpec, kMaintenance}) EXPECT_TRUE(ShownAlerts(group).empty()) << group;
  EXPECT_FALSE(Shown(TemplateControl(1166))) << "the notice claims there is no alert";
  const std::size_t logged = log.At("ERROR", "Active::ShowAlerts AlertDefinitions any one failed").size();
  EXPECT_GE(logged, 2u);
  EXPECT_EQ(logged, log.At("DEBUG", "DtmUIBase::ProcessReadResponse valueCollection size = ").size())
      << "not logged at every response";
}

// A condition that does not bind leaves its alert inactive and is logged at
// every response, steady ones included; the other alerts are shown.
TEST_F(ActiveAlertsTest, AConditionThatDoesNotBindIsInactiveAndLoggedAtEveryResponse) {
  Install({{"module=\"DTMVarn.FailedAlertSensor1Failure1\"", "module=\"DTMVarn.NoSuchCondition\""}});
  DtmLogCapture log;
  Open({{kFailedMask, kSensorGroup}, {kDetailed, Hex(kSensor1Open | kSensor1Shorted)}});
  RefreshUntil([&] { return ShownAlerts(kFailure).size() == 1; });
  Refresh(3);
  EXPECT_EQ(ShownAlerts(kFailure), std::vector<std::string>{"Sensor 1 Shorted"});
  const std::size_t logged = log.At("ERROR", "Active::ShowAllAlerts alert condition DTMVarn.NoSuchCondition").size();
  EXPECT_GE(logged, 3u);
  EXPECT_EQ(logged, log.At("DEBUG", "DtmUIBase::ProcessReadResponse valueCollection size = ").size())
      << "not logged at every response";
}

// A response of exactly four results evaluates no alert and leaves the
// loading notice, while the banner still follows the simulation switch; the
// first response that is evaluated takes the notice away.
TEST_F(ActiveAlertsTest, AResponseOfFourResultsEvaluatesNoAlert) {
  // Every group reduced to one alert on an item of its own: four items.
  auto only = [](const char* group, const char* item, const char* next) {
    return std::make_pair(std::string("<alertGroup name=\"") + group + "\">",
                          std::string("<alertGroup name=\"") + group + "\">\n      <alert name=\"Only" + group +
                              "\" itemName=\"" + item + "\" label=\"CalibrationError_alert_label\" height=\"100\"/>\n" +
                              "    </alertGroup>\n    <alertGroup name=\"" + next + "\">");
  };
  const std::vector<std::pair<std::string, std::string>> four = {
      only("alertFailed", "tb1_calibration_error_bit", "unusedFailed"),
      only("alertOOS", "rb_simulate_enable_disable", "unusedOOS"),
      only("alertMaintenance", "rb_fd_failed_active", "unusedMaintenance"),
      only("alertAdvisory", "rb_fd_check_active", "unusedAdvisory")};
  Install(four);
  Open({{kSimulation, L"2"}, {kDetailed, Hex(kCalibrationError)}});
  Refresh(2);
  RefreshUntil([&] { return Shown(TemplateControl(1168)); });
  EXPECT_TRUE(Shown(TemplateControl(8105)));
  EXPECT_TRUE(Shown(TemplateControl(1168))) << "the banner did not follow the switch";
  EXPECT_FALSE(Group(kFailure) != nullptr && Shown(Group(kFailure)));
  Close(false);

  auto five = four;
  five[3] = only("alertAdvisory", "rb_fd_check_active\"/>\n      <alert name=\"Fifth\" itemName=\"rb_fd_maint_active",
                 "unusedAdvisory");
  Install(five);
  Open({{kDetailed, Hex(kCalibrationError)}});
  RefreshUntil([&] { return ShownAlerts(kFailure).size() == 1; });
  EXPECT_FALSE(Shown(TemplateControl(8105)));
  EXPECT_EQ(ShownAlerts(kFailure), std::vector<std::string>{"Calibration Error"});
}

// dtmframe open: the screen against the simulated transmitter with alert bits set.
TEST_F(ActiveAlertsTest, TheOpenCommandShowsTheActiveAlerts) {
  Install();
  const std::string picture = PicturePath("active_open_command.png");
  CommandResult result = RunCommand({"open", project_.string(), "130", "--sim", "rb_fd_failed_active=0x100", "--sim",
                                     "tb1_sensr_detailed_status=0x442", "--wait", "3000", "--png", picture});
  ASSERT_EQ(result.code, 0) << result.out << result.err;
  EXPECT_NE(result.out.find("Picture written"), std::string::npos) << result.out;
  EXPECT_TRUE(fs::exists(picture));
}

}  // namespace
