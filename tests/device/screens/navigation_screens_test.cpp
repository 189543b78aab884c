// The navigation trees in the frame, as a user walks them: function 100
// (online) and 101 (offline) open the navigation container; every item the
// pane shows for the device at hand opens its screen, which reaches its first
// refresh with every data control bound to its configured item and every
// static label showing a text of the language file, and is drawn to PNG for a
// person to look at. Screens whose classes later work brings (the pending
// page list) are passed over; the screens of the trees that are registered
// must all be met over the device variants the test sets up.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "CoreLib/DtmLib/Gui/DtmGroupBox.h"
#include "frame/core/ActiveXHost.h"
#include "platform/text/case.h"
#include "platform/ui/dialog_template.h"
#include "platform/win/module.h"
#include "platform/xml/dom.h"
#include "tests/support/ScreenFixture.h"
#include "tests/support/PageTable.h"
#include "tests/support/SanitizerBuild.h"

namespace {

namespace fs = std::filesystem;
using frame_test::CommandResult;
using frame_test::RunCommand;
using screen_test::kData;
using screen_test::PicturePath;
using screen_test::ScreenTest;

constexpr wchar_t kStaticLabelClass[] = L"{49C51D6F-2613-41F7-9887-FD2E58E67B62}";
constexpr UINT kSensor1CoefficientGroup = 7103;
// The sensor screens' coefficient group, shown only for a sensor type that takes coefficients.
constexpr UINT kSensorMatchingGroup = 7128;
constexpr UINT kSensor2CoefficientGroup = 7104;

bool IsPending(const std::wstring& page) {
  for (const wchar_t* pending : page_table::kPendingPages)
    if (page == pending) return true;
  return false;
}

std::int32_t TemplateOf(const std::wstring& page) {
  for (const auto& row : page_table::kPages)
    if (page == row.name) return row.dialogId;
  return -1;
}

// One item of a navigation tree with what it needs to be shown, and the
// screens of its use case with theirs.
struct MenuEntry {
  std::wstring name;
  std::vector<std::wstring> conditions;  // its own includeIf and its ancestors'
  std::vector<std::pair<std::wstring, std::wstring>> screens;  // screen, includeIf
};

class Navigation {
 public:
  explicit Navigation(const std::string& file) { loaded_ = doc_.load(platform::Widen(file)); }
  bool loaded() const { return loaded_; }

  // The tab title of a screen: the text of its configured label.
  std::wstring Title(const std::wstring& screen, IGenericDtm& dtm) const {
    for (const auto& node : doc_.selectNodes(L"/configuration/screenSection/screen")) {
      if (node.getAttribute(L"name").value_or(L"") != screen) continue;
      com::Bstr text;
      dtm.GetString(com::Bstr(node.getAttribute(L"label").value_or(L"")).get(), text.Out());
      return text.str();
    }
    return screen;
  }

  // The page class a screen is configured with.
  std::wstring Type(const std::wstring& screen) const {
    for (const auto& node : doc_.selectNodes(L"/configuration/screenSection/screen"))
      if (node.getAttribute(L"name").value_or(L"") == screen) return node.getAttribute(L"type").value_or(L"");
    return L"";
  }

  // The items of one navigation section in tree order.
  std::vector<MenuEntry> Entries(const wchar_t* section) const {
    std::map<std::wstring, std::vector<std::pair<std::wstring, std::wstring>>> useCases;
    for (const auto& useCase : doc_.selectNodes(L"/configuration/useCaseSection/useCase")) {
      auto& screens = useCases[useCase.getAttribute(L"name").value_or(L"")];
      for (const auto& info : useCase.childNodes()) {
        if (info.nodeType() != xml::NodeType::Element) continue;
        screens.emplace_back(info.getAttribute(L"name").value_or(L""), info.getAttribute(L"includeIf").value_or(L""));
      }
    }
    std::vector<MenuEntry> entries;
    for (const auto& group : doc_.selectNodes(std::wstring(L"/configuration/") + section + L"/menuGroup"))
      Walk(group, {}, useCases, entries);
    return entries;
  }

 private:
  void Walk(const xml::Node& parent, const std::vector<std::wstring>& conditions,
            const std::map<std::wstring, std::vector<std::pair<std::wstring, std::wstring>>>& useCases,
            std::vector<MenuEntry>& entries) const {
    for (const auto& node : parent.childNodes()) {
      if (node.nodeType() != xml::NodeType::Element) continue;
      std::vector<std::wstring> own = conditions;
      if (auto condition = node.getAttribute(L"includeIf"); condition && !condition->empty()) own.push_back(*condition);
      MenuEntry entry{node.getAttribute(L"name").value_or(L""), own, {}};
      if (auto found = useCases.find(entry.name); found != useCases.end()) entry.screens = found->second;
      entries.push_back(entry);
      Walk(node, own, useCases, entries);
    }
  }

  xml::Document doc_;
  bool loaded_ = false;
};

class NavigationScreensTest : public ScreenTest {
 protected:
  bool Holds(const std::wstring& condition) const {
    if (condition.empty()) return true;
    VARIANT_BOOL result = VARIANT_FALSE;
    return genericDtm_->EvaluateExpression(com::Bstr(condition).get(), &result) == S_OK && result == VARIANT_TRUE;
  }

  // The registered screens an entry shows for this device: none when the
  // pane leaves the entry out.
  std::vector<std::wstring> ShownScreens(const MenuEntry& entry) const {
    for (const auto& condition : entry.conditions)
      if (!Holds(condition)) return {};
    std::vector<std::wstring> shown;
    for (const auto& [screen, condition] : entry.screens) {
      if (Holds(condition) && !IsPending(screen)) shown.push_back(screen);
    }
    return shown;
  }

  // What is wrong with the shown page: data controls without their item's
  // definition or without a value after the first refresh, static labels
  // whose key has no text.
  std::vector<std::string> Faults(const std::wstring& screen) {
    std::vector<std::string> faults;
    const auto* dialog = platform::ui::FindDialogTemplate(LoadLibraryW(L"DTMVarn"), TemplateOf(screen));
    if (dialog == nullptr) return {"no template"};
    std::set<int> labels;
    for (const auto& item : dialog->items)
      if (item.hosted && item.text == kStaticLabelClass) labels.insert(item.id);
    std::size_t dataControls = 0;
    for (HWND hwnd : frame::DescendantWindows(window_)) {
      IUnknown* unknown = platform::ui::HostedControlUnknown(hwnd);
      if (unknown == nullptr || !::IsWindowVisible(hwnd)) continue;
      auto control = com::ComPtr<IUnknown>(unknown).As<IDtmControl>();
      if (!control) continue;
      com::Bstr name;
      control->get_Name(name.Out());
      const std::string where = std::to_string(::GetDlgCtrlID(hwnd)) + " " + platform::Narrow(name.str());
      if (auto data = com::ComPtr<IUnknown>(unknown).As<IDTMDataControl>()) {
        ++dataControls;
        com::ComPtr<IDispatch> definition;
        data->get_DataItemDef(definition.Out());
        if (!definition) faults.push_back(where + ": not bound to a configured item");
        com::Variant previous;
        data->get_PreviousValue(previous.Out());
        if (previous.raw().vt == VT_EMPTY) faults.push_back(where + ": no value after the first refresh");
      } else if (labels.count(::GetDlgCtrlID(hwnd)) != 0) {
        com::Bstr text;
        genericDtm_->GetString(name.get(), text.Out());
        if (text.str().empty() || text.str() == name.str()) faults.push_back(where + ": the key has no text");
      }
    }
    // Each titled group box of the template is drawn by the screen: a DtmGroupBox
    // that took its caption from the template. (The page's boxes live in the
    // device library, whose classes are its own: they are told by their type
    // name, not by a cast.)
    for (const auto& item : dialog->items) {
      // A box under the static id (65535) is a plain frame, not one the screen draws.
      if (item.hosted || (item.style & 0x0F) != BS_GROUPBOX || item.id == 0xFFFF) continue;
      const DtmGroupBox* box = nullptr;
      bool shown = false;
      for (HWND hwnd : frame::DescendantWindows(window_)) {
        if (::GetDlgCtrlID(hwnd) != static_cast<int>(item.id)) continue;
        CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
        if (wnd != nullptr && std::string(typeid(*wnd).name()).find("DtmGroupBox") != std::string::npos) {
          box = static_cast<const DtmGroupBox*>(wnd);
          shown = ::IsWindowVisible(hwnd);
        }
      }
      // The coefficient groups of the sensors are shown only for a sensor
      // type that takes coefficients (checked on their own below).
      const bool shownByRule = item.id == kSensor1CoefficientGroup || item.id == kSensor2CoefficientGroup ||
                               item.id == kSensorMatchingGroup;
      if (box != nullptr && !shown && !shownByRule) box = nullptr;
      if (box == nullptr) {
        faults.push_back("group box " + std::to_string(item.id) + " is not drawn by the screen");
      } else if (box->_Caption != item.text) {
        faults.push_back("group box " + std::to_string(item.id) + " captioned \"" + platform::Narrow(box->_Caption) + "\"");
      }
    }
    if (dataControls == 0 && labels.empty() && screen != L"ClassicView" && screen != L"ResetRestore")
      faults.push_back("no control of the template was found on the page");
    return faults;
  }

  // A launch screen has no controls of its own template: it builds one radio
  // button or check box per entry of its enumeration, ids from 10000 on.
  std::vector<std::string> LaunchFaults() const {
    std::size_t built = 0;
    for (HWND hwnd : frame::DescendantWindows(window_))
      if (::GetDlgCtrlID(hwnd) >= 10000 && ::GetDlgCtrlID(hwnd) < 10100 && ::IsWindowVisible(hwnd)) ++built;
    if (built == 0) return {"no button was built"};
    return {};
  }

  // Walks every entry of `section` the device shows; records the screens met.
  void Walk(const wchar_t* section, const std::string& variant, std::set<std::wstring>& met) {
    Navigation navigation(kData + "/DtmConfiguration.xml");
    ASSERT_TRUE(navigation.loaded());
    for (const MenuEntry& entry : navigation.Entries(section)) {
      const std::vector<std::wstring> screens = ShownScreens(entry);
      if (screens.empty()) continue;
      std::string error;
      ASSERT_TRUE(Steps({"--nav", platform::Narrow(entry.name)}, &error)) << platform::Narrow(entry.name) << ": " << error;
      for (const std::wstring& screen : screens) {
        SCOPED_TRACE(platform::Narrow(entry.name) + " (" + platform::Narrow(screen) + ")");
        std::vector<std::string> steps = {"--wait", "2500"};
        // The sheet opens on its first screen; the others are picked by their tabs.
        if (&screen != &screens.front())
          steps = {"--tab", platform::Narrow(navigation.Title(screen, *genericDtm_)), "--wait", "2500"};
        ASSERT_TRUE(Steps(steps, &error)) << error;
        const auto faults = navigation.Type(screen) == L"LabelLaunchScreen" ? LaunchFaults() : Faults(screen);
        EXPECT_TRUE(faults.empty()) << faults.size() << " faults, first: " << (faults.empty() ? "" : faults.front());
        EXPECT_TRUE(platform::ui::RenderWindowToPng(
            window_, PicturePath("nav_" + variant + "_" + platform::Narrow(entry.name) + "_" + platform::Narrow(screen) + ".png")));
        met.insert(screen);
      }
    }
  }
};

// Every registered screen of both trees opens, online and offline, over the
// device variants that decide which screen of a kind the pane offers.
TEST_F(NavigationScreensTest, EveryScreenOfTheTreesOpensBoundAndRefreshed) {
  if (dtm_test::kThreadSanitizerBuild) GTEST_SKIP() << "the walk over every screen runs in the other builds";
  struct Variant {
    const char* name;
    std::vector<std::pair<const wchar_t*, const wchar_t*>> sim;
  };
  const Variant variants[] = {
      {"default", {}},
      {"one_sensor", {{L"tb1_sensor_type_2", L"65534"}}},
      {"sensor1_unused", {{L"tb1_sensor_type_1", L"65534"}}},
      {"no_options", {{L"rb_dev_options", L"0"}}},
      {"two_wire_rtds", {{L"tb1_sensor_connection_1", L"2"}, {L"tb1_sensor_connection_2", L"2"}}},
  };
  Install();
  std::set<std::wstring> met;
  for (const Variant& variant : variants) {
    SCOPED_TRACE(variant.name);
    transmitter_.reset();
    Device();
    for (const auto& [item, value] : variant.sim) {
      std::wstring error;
      ASSERT_TRUE(transmitter_->SetItem(item, value, &error)) << platform::Narrow(error);
    }
    Open(true);
    OpenFunction(100);
    Walk(L"navigationSection", std::string("online_") + variant.name, met);
    Close(false);
  }
  Open(false);
  OpenFunction(101);
  Walk(L"offlineNavigationSection", "offline", met);
  Close(false);

  // Every screen of the trees whose class is registered was met, but for the
  // two that no device configuration offers.
  Navigation navigation(kData + "/DtmConfiguration.xml");
  std::set<std::wstring> expected;
  for (const wchar_t* section : {L"navigationSection", L"offlineNavigationSection"}) {
    for (const MenuEntry& entry : navigation.Entries(section))
      for (const auto& shown : entry.screens)
        if (!IsPending(shown.first) && shown.first != L"Sensor1PageNotUsed" && shown.first != L"Sensor2PageNotUsed")
          expected.insert(shown.first);
  }
  for (const auto& screen : expected) EXPECT_TRUE(met.count(screen)) << platform::Narrow(screen) << " was never shown";
}

// The overview follows the device: with the second sensor not used the pane
// offers the single-sensor overview (one gauge, one sensor status), and
// function 100 opens on it.
TEST_F(NavigationScreensTest, TheOverviewFollowsTheSecondSensor) {
  struct Case {
    const wchar_t* sensorType2;
    const char* item;  // the menu item of the overview the device has
    bool secondSensor;
  };
  const Case cases[] = {{L"128", "Overview", true}, {L"65534", "OverviewPV", false}};
  Install();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    transmitter_.reset();
    Device();
    ASSERT_TRUE(transmitter_->SetItem(L"tb1_sensor_type_2", c.sensorType2));
    Open(true);
    OpenFunction(100);
    Do({"--wait", "1500"});
    EXPECT_TRUE(ControlOf(L"imgPV1Status"));
    EXPECT_EQ(ControlOf(L"imgPV2Status") != nullptr, c.secondSensor);
    Do({"--nav", "Device", "--nav", c.item, "--wait", "1500"});
    EXPECT_TRUE(ControlOf(L"imgPV1Status"));
    EXPECT_EQ(ControlOf(L"imgPV2Status") != nullptr, c.secondSensor);
    EXPECT_EQ(Holds(L"IsOverview"), c.secondSensor);
    EXPECT_EQ(Holds(L"IsOverviewPV"), !c.secondSensor);
    Close(false);
  }
}

// "Sensor Configuration" of the navigation opens the sensor configuration
// screen under that title; a sensor's coefficient group shows only while its
// type is the one described by coefficients.
TEST_F(NavigationScreensTest, SensorConfigurationShowsCoefficientsOnlyForACoefficientSensor) {
  struct Case {
    const wchar_t* sensorType1;
    bool coefficients1;
  };
  const Case cases[] = {{L"128", false}, {L"32768", true}};
  Install();
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::Narrow(c.sensorType1));
    transmitter_.reset();
    Device();
    ASSERT_TRUE(transmitter_->SetItem(L"tb1_sensor_type_1", c.sensorType1));
    Open(true);
    OpenFunction(100);
    Do({"--nav", "Sensor Configuration", "--wait", "2500"});
    HWND box1 = nullptr, box2 = nullptr;
    for (HWND hwnd : frame::DescendantWindows(window_)) {
      if (::GetDlgCtrlID(hwnd) == static_cast<int>(kSensor1CoefficientGroup)) box1 = hwnd;
      if (::GetDlgCtrlID(hwnd) == static_cast<int>(kSensor2CoefficientGroup)) box2 = hwnd;
    }
    ASSERT_NE(box1, nullptr);
    ASSERT_NE(box2, nullptr);
    EXPECT_EQ(::IsWindowVisible(box1) != FALSE, c.coefficients1);
    EXPECT_FALSE(::IsWindowVisible(box2)) << "sensor 2 is no coefficient sensor";
    // The coefficient values show with their group.
    EXPECT_EQ(static_cast<bool>(ControlOf(L"tb1_sensor_config_1_r0_coeff")), c.coefficients1);
    EXPECT_FALSE(ControlOf(L"tb1_sensor_config_2_r0_coeff"));
    EXPECT_TRUE(ControlOf(L"tb1_sensor_type_1"));
    EXPECT_TRUE(platform::ui::RenderWindowToPng(
        window_, PicturePath(std::string("nav_sensor_configuration_") + (c.coefficients1 ? "cvd" : "plain") + ".png")));
    Close(false);
  }
}

// The sensor screen of the navigation shows the sensor's Callendar-Van
// Dusen coefficients only while its type is the one they describe, online
// and offline (where the data set holds a plain sensor type).
TEST_F(NavigationScreensTest, TheSensorScreenShowsCoefficientsOnlyForACoefficientSensor) {
  struct Case {
    bool online;
    const wchar_t* sensorType1;  // set on the transmitter; null: the data set's own
    bool coefficients;
  };
  const Case cases[] = {{true, L"110", false}, {true, L"32768", true}, {false, nullptr, false}};
  Install();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.online ? "online " : "offline ") + (c.sensorType1 ? platform::Narrow(c.sensorType1) : ""));
    if (c.sensorType1 != nullptr) {
      transmitter_.reset();
      Device();
      ASSERT_TRUE(transmitter_->SetItem(L"tb1_sensor_type_1", c.sensorType1));
    }
    Open(c.online);
    OpenFunction(c.online ? 100 : 101);
    Do({"--nav", "Sensor1", "--wait", "2500"});
    HWND box = nullptr;
    for (HWND hwnd : frame::DescendantWindows(window_))
      if (::GetDlgCtrlID(hwnd) == 7128 && ::IsWindowVisible(::GetParent(hwnd))) box = hwnd;
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(::IsWindowVisible(box) != FALSE, c.coefficients);
    EXPECT_EQ(static_cast<bool>(ControlOf(L"tb1_sensor_config_1_r0_coeff")), c.coefficients);
    EXPECT_TRUE(static_cast<bool>(ControlOf(L"tb1_sensor_type_1")));
    EXPECT_TRUE(platform::ui::RenderWindowToPng(
        window_, PicturePath(std::string("nav_sensor1_") + (c.online ? "online_" : "offline_") +
                             (c.coefficients ? "cvd" : "plain") + ".png")));
    Close(false);
  }
}

// The status lights a user clicks open what they stand for, and a screen
// opens as a screen: the block modes of the overview open the sensor block's
// mode change, the sensor block's light the screen its template names (the
// list of the light names no function), and a light without a function opens
// nothing.
TEST_F(NavigationScreensTest, TheStatusLightsOpenWhatTheyStandFor) {
  using Opened = std::vector<std::pair<int, std::wstring>>;  // function id, what shows it
  struct Case {
    const char* entry;    // the navigation entry of the screen
    const char* picture;  // the picture button's item
    Opened opened;        // what the click opens
  };
  const std::wstring kScreen = L"DtmVarn.DtmGuiContainer", kMethodHost = L"method host";
  const Case cases[] = {{"Overview", "VarnP_MODE_STATUS", {{1100, L"DTMVarn.DtmMethod"}}},
                        {"Device", "VarnP_TB1_STATUS", {{46, kScreen}}},
                        {"Differential", "VarnP_TB1_STATUS", {{46, kScreen}}},
                        {"Features", "VarnP_TB1_STATUS", {{1100, kMethodHost}}},
                        {"ModeSummary", "VarnP_TB1_STATUS", {}}};
  Install();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    Open(true);
    // What a click launches through the container runs in the frame's method host.
    frame::MethodHosts hosts(frame_->Container().Events());
    std::string error;
    ASSERT_TRUE(hosts.Register(&error)) << error;
    auto others = [this, &hosts] {
      Opened open;
      for (const auto& ui : frame_->UserInterfaces().Hosted())
        if (ui.functionId != 100) open.emplace_back(ui.functionId, ui.control);
      for (const auto& host : hosts.Hosts())
        if (const frame::HostedUserInterface* method = host->Method(); method != nullptr)
          open.emplace_back(method->functionId, L"method host");
      return open;
    };
    OpenFunction(100);
    Do({"--nav", c.entry, "--wait", "2500"});
    EXPECT_TRUE(others().empty());
    Do({"--press", c.picture, "--wait", "2500"});
    const Opened opened = others();
    EXPECT_EQ(opened.size(), c.opened.size()) << "the click on " << c.picture;
    for (std::size_t i = 0; i < std::min(opened.size(), c.opened.size()); ++i) {
      EXPECT_EQ(opened[i].first, c.opened[i].first) << c.picture;
      EXPECT_TRUE(platform::text::EqualsIgnoreCase(opened[i].second, c.opened[i].second))
          << c.picture << " opened in " << platform::Narrow(opened[i].second);
    }
    EXPECT_TRUE(platform::ui::RenderWindowToPng(window_, PicturePath(std::string("nav_press_") + c.picture + "_" +
                                                                     c.entry + ".png")));
    std::vector<std::wstring> shown;
    for (const auto& ui : frame_->UserInterfaces().Hosted())
      if (ui.functionId != 100) shown.push_back(ui.invokeId);
    for (const std::wstring& id : shown) frame_->CloseFunction(id);
    frame_->Settle();
    Close(false);
  }
}

// With function logging on, the overviews, the mode summary and the offline
// block screen trace their start (entry and exit); the other screens do not.
TEST_F(NavigationScreensTest, TheOverviewsModeSummaryAndOfflineBlockScreenTraceTheirStart) {
  CommandResult registered = RunCommand({"register", "--data", kData, "--function-log", "--log-dir", (folder_ / "log").string()});
  ASSERT_EQ(registered.code, 0) << registered.out << registered.err;
  project_ = folder_ / "device.dtmproj";
  ASSERT_EQ(RunCommand({"new", project_.string(), "--tag", "TT-101"}).code, 0);
  Open(true);
  OpenFunction(100);
  Do({"--nav", "ModeSummary", "--nav", "Device", "--nav", "Calibrate"});
  Close(false);
  transmitter_.reset();
  Device();
  ASSERT_TRUE(transmitter_->SetItem(L"tb1_sensor_type_2", L"65534"));
  Open(true);
  OpenFunction(100);
  Close(false);
  Open(false);
  OpenFunction(101);
  Close(false);

  std::string log;
  for (const auto& file : fs::directory_iterator(folder_ / "log")) {
    std::ifstream in(file.path());
    log += std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  auto count = [&](const std::string& name) {
    std::size_t n = 0;
    for (std::size_t at = log.find(name); at != std::string::npos; at = log.find(name, at + 1))
      if (at == 0 || !std::isalnum(static_cast<unsigned char>(log[at - 1]))) ++n;
    return n;
  };
  for (const char* traced : {"Overview::OnInitDialog", "OverviewPV::OnInitDialog", "ModeSummary::OnInitDialog",
                             "Offlinetbblk::OnInitDialog"}) {
    EXPECT_GE(count(traced), 2u) << traced << " wrote no entry and exit lines";
  }
  for (const char* silent : {"Device::OnInitDialog", "Calibrate::OnInitDialog"})
    EXPECT_EQ(count(silent), 0u) << silent;
}

}  // namespace
