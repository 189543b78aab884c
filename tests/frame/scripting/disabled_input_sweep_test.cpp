// A disabled control takes nothing, whatever a script or a person tries: on
// every screen of the navigation trees (online against the simulated
// transmitter, whose sensor block is in Auto, and offline) and on every page
// a walk of each method reaches, each data control whose input part is
// disabled is given a value by every form dtmframe's --set takes (typed
// text, a drop-down entry by its text and by its code, a tick) and by the
// keys and clicks of a person on its input part. Each --set fails saying the
// control takes no input; the control keeps its value and no edit mark; the
// device takes no write and the frame sees no audit trail of one.
//
// The screens are the items of the trees the open user interface shows and
// the tabs of each; the methods are the device methods of the configuration.
// The test prints how many controls of each kind it tried, on how many pages.
// The walk of the methods also holds Next and Cancel to where each method's
// first page shows them. Then the same through dtmframe, read back in new
// processes, for the fields of the blocks' screens a script most often sets.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "controls/common/ConstituentKinds.h"
#include "controls/common/InputDriver.h"
#include "platform/ui/controls.h"
#include "platform/ui/property_sheet.h"
#include "platform/win/clock.h"
#include "platform/xml/dom.h"
#include "tests/support/SanitizerBuild.h"
#include "tests/support/ScreenFixture.h"

namespace {

using frame_test::CommandResult;
using frame_test::RunCommand;

// What the sweep tried, and what went wrong.
struct Tally {
  std::map<std::string, int> controls;  // by kind: "text field", "drop-down" ...
  std::map<std::string, int> attempts;  // by form: "--set typed", "key" ...
  std::set<std::string> pages;          // where disabled controls were tried or looked for
  std::vector<std::string> faults;
  std::vector<std::string> buttonFaults;  // method pages whose Next or Cancel stand elsewhere
};
Tally g_tally;

std::wstring WindowTextOf(HWND hwnd) {
  wchar_t text[512] = {};
  ::GetWindowTextW(hwnd, text, 511);
  return text;
}

std::wstring VariantText(const VARIANT& value) {
  com::Variant copy;
  if (FAILED(VariantChangeType(copy.get(), const_cast<VARIANT*>(&value), 0, VT_BSTR))) return {};
  return com::BstrToWString(copy.raw().bstrVal);
}

// The input part of a data control and its kind; null for a display.
struct InputPart {
  HWND window = nullptr;
  std::string kind;
};
InputPart InputPartOf(HWND host) {
  static const std::pair<const wchar_t*, const char*> kKinds[] = {
      {L"CtlTextField", "text field"}, {L"CtlDropDown", "drop-down"},     {L"CtlCheck", "check box"},
      {L"CtlListBox", "list"},         {L"CtlDatePicker", "date picker"}};
  for (HWND hwnd : frame::DescendantWindows(host)) {
    if (!::IsWindowVisible(hwnd)) continue;
    for (const auto& [className, kind] : kKinds)
      if (platform::ui::ClassNameOf(hwnd) == className) return {hwnd, kind};
  }
  return {};
}

// Whether a person can reach the part: the control and every window from the part up are enabled.
bool Reachable(IDtmControl& control, HWND part, HWND root) {
  VARIANT_BOOL enabled = VARIANT_TRUE;
  control.get_Enable(&enabled);
  if (enabled == VARIANT_FALSE) return false;
  for (HWND hwnd = part; hwnd != nullptr && hwnd != root; hwnd = ::GetParent(hwnd))
    if (!::IsWindowEnabled(hwnd)) return false;
  return true;
}

// A value other than `held` from `choices` (the first choice when none differs).
std::wstring Other(const std::vector<std::wstring>& choices, const std::wstring& held) {
  for (const std::wstring& choice : choices)
    if (choice != held) return choice;
  return choices.empty() ? std::wstring(L"1") : choices.front();
}

std::string Narrow(const std::wstring& text) { return platform::Narrow(text); }

std::string FileText(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Runs one --set ITEM=VALUE; the error, empty when it went through.
std::string Set(frame::UserStepContext& context, const std::wstring& item, const std::wstring& value) {
  std::vector<std::string> rest;
  std::vector<frame::UserStep> steps;
  std::ostringstream refused;
  if (!frame::ExtractUserSteps({"--set", Narrow(item + L"=" + value)}, &rest, &steps, refused)) return refused.str();
  std::string error;
  frame::UserStepContext inner{context.frame, context.window, context.settle, context.out};
  return frame::RunUserSteps(steps, inner, &error) ? std::string() : error;
}

// Tries every form of input on each disabled data control shown under the
// window; `page` names where, for the tally and the faults.
void TryDisabledControls(frame::UserStepContext& context, const std::string& page) {
  context.settle();
  g_tally.pages.insert(page);
  for (HWND hwnd : frame::DescendantWindows(context.window)) {
    IUnknown* unknown = platform::ui::HostedControlUnknown(hwnd);
    if (unknown == nullptr || !::IsWindowVisible(hwnd)) continue;
    auto control = com::ComPtr<IUnknown>(unknown).As<IDtmControl>();
    auto data = com::ComPtr<IUnknown>(unknown).As<IDTMDataControl>();
    com::Bstr name;
    if (!control || !data || FAILED(control->get_Name(name.Out())) || name.str().empty()) continue;
    const InputPart part = InputPartOf(hwnd);
    if (part.window == nullptr || Reachable(*control, part.window, context.window)) continue;
    const std::wstring item = name.str();
    const std::string where = page + "/" + Narrow(item) + " (" + part.kind + ")";
    auto held = [&] {
      com::Variant value;
      data->get_Value(value.Out());
      VARIANT_BOOL hot = VARIANT_FALSE;
      data->get_Hot(&hot);
      return VariantText(value.raw()) + (hot == VARIANT_TRUE ? L" (changed)" : L"");
    };
    const std::wstring before = held();
    ++g_tally.controls[part.kind];

    // What dtmframe's --set takes for the kind: each must be refused.
    std::vector<std::pair<std::string, std::wstring>> sets;
    if (part.kind == "text field") {
      sets = {{"--set typed", before == L"7" ? L"8" : L"7"}};
    } else if (part.kind == "drop-down") {
      auto* list = static_cast<controls::DropDownField*>(platform::ui::WindowObject(part.window));
      std::vector<std::wstring> entries;
      for (int i = 0; list != nullptr && i < list->ListCount(); ++i) entries.push_back(list->List(i));
      const std::wstring shown = list != nullptr && list->ListIndex() >= 0 ? list->List(list->ListIndex()) : L"";
      if (!entries.empty()) sets.emplace_back("--set entry text", Other(entries, shown));
      com::Variant value;
      data->get_Value(value.Out());
      const std::vector<std::wstring> codes = frame::EnumerationCodes(*data);
      if (!codes.empty()) sets.emplace_back("--set entry code", Other(codes, VariantText(value.raw())));
    } else if (part.kind == "check box") {
      sets = {{"--set tick", before.rfind(L"1", 0) == 0 ? L"0" : L"1"}};
    } else if (part.kind == "list") {
      const std::vector<std::wstring> codes = frame::EnumerationCodes(*data);
      com::Variant value;
      data->get_Value(value.Out());
      sets = {{"--set entry code", Other(codes, VariantText(value.raw()))}};
    } else {
      sets = {{"--set typed", L"1/2/2020"}};
    }
    for (const auto& [form, value] : sets) {
      ++g_tally.attempts[form];
      const std::string error = Set(context, item, value);
      if (error.find("takes no input (disabled)") == std::string::npos)
        g_tally.faults.push_back(where + ": " + form + " " + Narrow(value) + " was not refused as disabled: " +
                                 (error.empty() ? "it went through" : error));
      if (held() != before)
        g_tally.faults.push_back(where + ": " + form + " " + Narrow(value) + " changed it to " + Narrow(held()));
    }

    // A person's keys and clicks on the part.
    controls::FocusOn(part.window);
    const short key = part.kind == "text field" ? short{'7'} : part.kind == "check box" ? controls::kKeySpace
                                                                                          : controls::kKeyDown;
    ++g_tally.attempts["key"];
    controls::PressKey(part.window, key);
    context.settle();
    ++g_tally.attempts["click"];
    controls::Click(part.window);
    context.settle();
    if (part.kind == "drop-down") {
      // Even with its list opened by code, the user's pick is not taken.
      auto* list = static_cast<controls::DropDownField*>(platform::ui::WindowObject(part.window));
      if (list != nullptr && list->ListCount() > 0) {
        ++g_tally.attempts["pick"];
        list->ShowDropDown(true);
        const int other = list->ListIndex() == 0 && list->ListCount() > 1 ? 1 : 0;
        if (list->PickItem(other)) g_tally.faults.push_back(where + ": the pick of an entry was taken");
        list->ShowDropDown(false);
        context.settle();
      }
    }
    if (held() != before)
      g_tally.faults.push_back(where + ": the keys and clicks of a person changed it to " + Narrow(held()));
  }
  if (const std::vector<std::string> unapplied = frame::UnappliedValues(context.window); !unapplied.empty())
    g_tally.faults.push_back(page + ": values changed after the sweep: " + unapplied.front());
}

CPropertyPage* ActivePage(HWND root) {
  for (HWND hwnd : frame::DescendantWindows(root))
    if (auto* sheet = dynamic_cast<CPropertySheet*>(CWnd::FromHandlePermanent(hwnd))) {
      CPropertyPage* page = sheet->GetActivePage();
      return page != nullptr && page->m_hWnd != nullptr ? page : nullptr;
    }
  return nullptr;
}

std::wstring NextCaption(HWND page) {
  HWND next = ::GetDlgItem(page, 1);
  return next != nullptr ? frame::ReadableCaption(WindowTextOf(next)) : L"";
}

// --walk-method NAME: page by page through the method as a user who presses
// Next and, where Next waits for a choice, picks another entry of the page's
// list; on each page the disabled controls are tried. The walk ends on the
// method's Finish page, or on a page that goes on no further.
bool WalkMethodStep(const frame::UserStep& step, frame::UserStepContext& context, std::string*) {
  constexpr int kMostPages = 40;
  constexpr int kMostSlices = 360;  // three minutes of clock time for a page to go on
  const auto slice = std::chrono::milliseconds(500);
  // Where the first page shows Next and Cancel, in the frame window: every page shows them there.
  std::map<int, RECT> places;
  for (int visited = 0; visited < kMostPages; ++visited) {
    context.settle();
    CPropertyPage* page = ActivePage(context.window);
    if (page == nullptr) return true;
    const std::string name = step.value + " " + page->GetRuntimeClass()->m_lpszClassName;
    for (int id : {1, 2}) {
      HWND button = ::GetDlgItem(page->m_hWnd, id);
      if (button == nullptr || !::IsWindowVisible(button)) continue;
      RECT place;
      ::GetWindowRect(button, &place);
      const auto [first, added] = places.emplace(id, place);
      const RECT& at = first->second;
      if (!added && (at.left != place.left || at.top != place.top || at.right != place.right || at.bottom != place.bottom))
        g_tally.buttonFaults.push_back(name + ": button " + std::to_string(id) + " at " + std::to_string(place.left) +
                                       "," + std::to_string(place.top) + " (" + std::to_string(place.Width()) + " x " +
                                       std::to_string(place.Height()) + "), on the first page at " +
                                       std::to_string(first->second.left) + "," + std::to_string(first->second.top));
    }
    TryDisabledControls(context, name);
    if (NextCaption(page->m_hWnd) != L"Next") return true;
    HWND next = ::GetDlgItem(page->m_hWnd, 1);
    bool picked = false;
    int slices = 0;
    while (ActivePage(context.window) == page && slices < kMostSlices) {
      if (::IsWindowEnabled(next)) {
        platform::ui::ClickControl(next);
        context.settle();
        if (ActivePage(context.window) != page) break;
      } else if (!picked) {
        // Next waits for a choice: another entry of the page's first list a person can reach.
        picked = true;
        for (HWND hwnd : frame::DescendantWindows(page->m_hWnd)) {
          if (platform::ui::ClassNameOf(hwnd) != L"CtlDropDown" || !::IsWindowEnabled(hwnd)) continue;
          auto* list = static_cast<controls::DropDownField*>(platform::ui::WindowObject(hwnd));
          if (list == nullptr || list->ListCount() < 2) continue;
          controls::FocusOn(hwnd);
          list->ShowDropDown(true);
          list->PickItem(list->ListIndex() == 0 ? 1 : 0);
          context.settle();
          break;
        }
        continue;
      }
      platform::Clock::Advance(slice);
      context.settle();
      ++slices;
    }
    if (ActivePage(context.window) == page) return true;  // it goes on no further
  }
  return true;
}

class DisabledInputSweepTest : public screen_test::ScreenTest {
 protected:
  static void SetUpTestSuite() {
    frame::AddUserStepOption(
        {"--walk-method", "NAME", "walk the method, trying the disabled controls of each page (tests)",
         &WalkMethodStep, nullptr});
  }

  frame::UserStepContext Context(std::ostringstream& out) {
    return frame::UserStepContext{*frame_, window_, [this] { frame_->Settle(); }, out};
  }

  // The items of the navigation trees shown that open a screen.
  std::vector<std::wstring> TreeItems() const {
    std::vector<std::wstring> items;
    for (HWND hwnd : frame::DescendantWindows(window_)) {
      if (platform::ui::ClassNameOf(hwnd) != L"CtlTree") continue;
      auto* tree = static_cast<controls::TreeField*>(platform::ui::WindowObject(hwnd));
      for (int i = 0; tree != nullptr && i < tree->NodeCount(); ++i)
        if (!tree->Node(i)->tag.empty()) items.push_back(tree->Node(i)->key);
    }
    return items;
  }

  // The number of tabs of the tab control shown (0 without one).
  int Tabs() const {
    for (HWND hwnd : frame::DescendantWindows(window_))
      if (platform::ui::ClassNameOf(hwnd) == platform::ui::kTabControlClass && ::IsWindowVisible(hwnd))
        return static_cast<int>(::SendMessageW(hwnd, TCM_GETITEMCOUNT, 0, 0));
    return 0;
  }

  // Every screen of the tree of `function`, each tab of each, the disabled controls tried.
  void SweepScreens(int function, const std::string& mode) {
    OpenFunction(function);
    std::string error;
    for (const std::wstring& item : TreeItems()) {
      SCOPED_TRACE(mode + " " + Narrow(item));
      ASSERT_TRUE(Steps({"--nav", Narrow(item), "--wait", "500"}, &error)) << error;
      const int tabs = std::max(Tabs(), 1);
      for (int tab = 0; tab < tabs; ++tab) {
        if (tab > 0) {
          ASSERT_TRUE(Steps({"--tab", std::to_string(tab), "--wait", "500"}, &error)) << error;
        }
        std::ostringstream out;
        frame::UserStepContext context = Context(out);
        TryDisabledControls(context, mode + " " + Narrow(item) + " tab " + std::to_string(tab));
      }
    }
  }
};

TEST_F(DisabledInputSweepTest, NoDisabledControlOfAScreenOrMethodPageTakesAnyInput) {
  if (dtm_test::kThreadSanitizerBuild) GTEST_SKIP() << "the sweep over every screen and method page runs in the other builds";
  Install();
  g_tally = Tally{};

  // Online: the device as the simulated transmitter starts, its blocks in Auto.
  Open(true);
  transmitter_->RecordServices(true);
  SweepScreens(100, "online");
  int writes = 0;
  for (const auto& service : transmitter_->Services()) writes += service.write;
  EXPECT_EQ(writes, 0) << transmitter_->ServiceLog();
  EXPECT_EQ(Events(frame::FrameEventKind::AuditTrailEvent), 0u);
  Close(false);
  const std::size_t onlineScreens = g_tally.pages.size();

  // Offline: every field the download does not write is read-only there. The
  // project saved after the sweep holds the data set it held before.
  Open(false);
  std::string error;
  ASSERT_TRUE(frame_->SaveProject(folder_ / "before.dtmproj", &error)) << error;
  SweepScreens(101, "offline");
  EXPECT_EQ(Events(frame::FrameEventKind::AuditTrailEvent), 0u);
  ASSERT_TRUE(frame_->SaveProject(folder_ / "after.dtmproj", &error)) << error;
  EXPECT_EQ(FileText(folder_ / "after.dtmproj"), FileText(folder_ / "before.dtmproj"));
  Close(false);
  const std::size_t screens = g_tally.pages.size();
  std::map<std::string, int> screenControls = g_tally.controls;

  // Every device method of the configuration, walked on a new device each.
  xml::Document configuration;
  ASSERT_TRUE(configuration.load(platform::Widen(screen_test::kData + "/DtmConfiguration.xml")));
  int methods = 0;
  std::string walked;  // "ID: PAGES" per method
  for (const xml::Node& useCase : configuration.selectNodes(L"/configuration/useCaseSection/useCase")) {
    if (useCase.getAttribute(L"progId").value_or(L"") != L"DTMVarn.DtmMethod") continue;
    const std::string id = Narrow(useCase.getAttribute(L"id").value_or(L""));
    SCOPED_TRACE("method " + id);
    ++methods;
    const std::size_t before = g_tally.pages.size();
    // (The method's own steps write as the user goes on; what the sweep tried is held by the pages above.)
    const CommandResult run = RunCommand({"method", project_.string(), id, "--sim-reset", "--walk-method", id});
    EXPECT_NE(run.out.find("Method " + id), std::string::npos) << run.out << run.err;
    walked += (walked.empty() ? "" : ", ") + id + ": " + std::to_string(g_tally.pages.size() - before);
  }

  std::cout << "[ sweep    ] " << onlineScreens << " screen tabs online, " << screens - onlineScreens
            << " offline, " << g_tally.pages.size() - screens << " method pages of " << methods << " methods ("
            << walked << ")\n";
  for (const auto& [kind, count] : g_tally.controls)
    std::cout << "[ sweep    ] disabled " << kind << ": " << count << " (" << screenControls[kind] << " on screens)\n";
  for (const auto& [form, count] : g_tally.attempts) std::cout << "[ sweep    ] tried " << form << ": " << count << "\n";
  EXPECT_GT(g_tally.controls["drop-down"], 0);
  EXPECT_GT(g_tally.controls["text field"], 0);
  EXPECT_GT(g_tally.controls["check box"], 0);
  for (const std::string& fault : g_tally.faults) ADD_FAILURE() << fault;
  // The walk's other finding: Next and Cancel stay where they are as the user pages through a method.
  for (const std::string& fault : g_tally.buttonFaults) ADD_FAILURE() << fault;
}

}  // namespace

namespace {

class DisabledInputCommandTest : public frame_test::DeviceProjectTest {};

// The script's --set of a disabled control, in every form, through dtmframe
// against the simulated transmitter (its sensor block in Auto) and offline:
// the command fails saying the control takes no input, and why where the
// user can learn it: a field its page opens while the block is Out of
// Service says so (its tooltip), an item the device only reports is
// read-only, the user level observer changes nothing; a field disabled for
// good on its page says the page only shows it. The device, read back in a new process,
// and the project hold what they held. Each field the page said would take
// input Out of Service takes the value with its block Out of Service; the
// read-only item still takes none.
TEST_F(DisabledInputCommandTest, ASetOfADisabledControlFailsSayingWhyAndTheDeviceAndProjectKeepTheirValues) {
  struct Row {
    std::vector<std::string> where;  // the function and steps to the page
    std::string set;                 // ITEM=VALUE
    std::string refusal;             // the end of the error line
    std::string kept;                // the value `read` shows afterwards
  };
  const std::string outOfService = "; its tooltip says \"Settings can be changed while the block is Out of Service.\"";
  const std::string readOnly = "; the item is read-only: the device reports it";
  const std::string shownOnly = "; this page shows the item's value only (the page makes the field read-only)";
  const Row rows[] = {
      {{"250", "--tab", "Custom Parameters"}, "tb1_minmax_track_enable=0", shownOnly, "= Enabled"},
      {{"250", "--tab", "Custom Parameters"}, "tb1_minmax_track_enable=Disabled", shownOnly, "= Enabled"},
      {{"250", "--tab", "Custom Parameters"}, "tb1_tc_resistance_snsr1_trigger=1", shownOnly, "= Off"},
      {{"250", "--tab", "Custom Parameters"}, "tb1_calibrator_mode=On", outOfService, "= Off"},
      {{"250", "--tab", "Standard Parameters"}, "tb1_sensor_type_1=129", outOfService, "= Pt 100 a=0.00385"},
      {{"240", "--tab", "Standard Parameters"}, "rb_fault_state=2", readOnly, "= Clear"},
      {{"100", "--nav", "Sensor1", "--wait", "2000"}, "tb1_sensor_connection_1=2", outOfService, "= 3-wire"},
      {{"100", "--nav", "Sensor1", "--wait", "2000"}, "tb1_primary_value_1_value=5", readOnly, ""},
      {{"9654"}, "tb1_asic_rejection=50 Hz", outOfService, "= 60 Hz"},                  // Device
      {{"9670"}, "tb1_differential_damping=3", outOfService, ""},                       // Differential
      {{"9667"}, "tb1_sensor_cal_who_vis_1=ANNE", outOfService, ""},                    // Calibration
      {{"9672"}, "tb1_drift_alert_thresh=4", outOfService, ""},                         // Diagnostics
      {{"9654", "--user-level", "observer"}, "tb1_asic_rejection=50 Hz",
       "; the user level observer changes no value (--user-level operator or above does)", "= 60 Hz"},
  };
  // The rows on one device, new at the first: each leaves it as it was, read back once at the end.
  std::vector<std::string> items = {"read", project_};
  const CommandResult settings = RunCommand({"read", project_, "tb1_differential_damping", "tb1_sensor_cal_who_vis_1",
                                             "tb1_drift_alert_thresh", "--sim-reset"});
  for (const Row& row : rows) {
    SCOPED_TRACE(row.where[0] + " " + row.set);
    const std::string item = row.set.substr(0, row.set.find('='));
    if (!row.kept.empty()) items.push_back(item);
    std::vector<std::string> args = {"open", project_};
    args.insert(args.end(), row.where.begin(), row.where.end());
    args.insert(args.end(), {"--set", row.set, "--press", "Apply"});
    const CommandResult run = RunCommand(args);
    EXPECT_EQ(run.code, 1) << run.out << run.err;
    EXPECT_TRUE(frame_test::Contains(run.err, "--set " + row.set + ": the control of " + item +
                                                  " takes no input (disabled)" + row.refusal + "\n"))
        << run.err;
  }
  const CommandResult read = RunCommand(items);
  for (const Row& row : rows) {
    if (row.kept.empty()) continue;
    const std::string item = row.set.substr(0, row.set.find('='));
    const std::size_t at = read.out.find("  " + item + " (");
    ASSERT_NE(at, std::string::npos) << read.out;
    EXPECT_TRUE(frame_test::Contains(read.out.substr(at, read.out.find('\n', at) - at), row.kept + "  (status"))
        << read.out;
  }
  const auto values = [](const std::string& out) { return out.substr(std::min(out.find("Read "), out.size())); };
  EXPECT_EQ(values(RunCommand({"read", project_, "tb1_differential_damping", "tb1_sensor_cal_who_vis_1",
                               "tb1_drift_alert_thresh"}).out),
            values(settings.out));
  // With the block Out of Service each field that said so takes the value;
  // the read-only item still takes none.
  const std::vector<std::string> outOfServiceDevice = {"--sim", "tb1_mode_blk_target=128", "--sim",
                                                       "tb1_mode_blk_actual=128"};
  for (const Row& row : rows) {
    if (row.refusal != outOfService && row.refusal != readOnly) continue;
    if (row.where[0] == "240") continue;  // the resource block's item: its own block's mode is not the sensor's
    SCOPED_TRACE("Out of Service: " + row.where[0] + " " + row.set);
    std::vector<std::string> args = {"open", project_};
    args.insert(args.end(), row.where.begin(), row.where.end());
    args.insert(args.end(), outOfServiceDevice.begin(), outOfServiceDevice.end());
    args.insert(args.end(), {"--set", row.set, "--answer", "not applied=buttonNo"});
    const CommandResult taken = RunCommand(args);
    EXPECT_EQ(taken.code, row.refusal == readOnly ? 1 : 0) << taken.out << taken.err;
  }
  const CommandResult taken =
      RunCommand({"open", project_, "100", "--sim", "tb1_mode_blk_target=128", "--sim", "tb1_mode_blk_actual=128",
                  "--nav", "Sensor1", "--wait", "2000", "--set", "tb1_sensor_connection_1=2", "--press", "Apply"});
  EXPECT_EQ(taken.code, 0) << taken.out << taken.err;
  EXPECT_TRUE(frame_test::Contains(RunCommand({"read", project_, "tb1_sensor_connection_1"}).out, "= 2-wire  (status"));

  // Offline, a command or state of the resource block is not in what the
  // download writes: its field takes no code either, and the project keeps its data set.
  const auto projectBytes = [this] {
    std::ifstream file(project_, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
  };
  const std::string before = projectBytes();
  // Each says why: a value no download writes is set online; the device's
  // own report is read-only.
  const std::string setOnline =
      "; offline the data set does not keep the item for a download: it is set with the device online";
  const std::pair<const char*, std::string> offlineRows[] = {
      {"rb_restart=1", setOnline},        {"rb_write_lock=2", setOnline}, {"rb_set_fstate=2", setOnline},
      {"rb_clr_fstate=2", setOnline},     {"rb_fault_state=2", readOnly}, {"rb_rs_state=2", readOnly}};
  for (const auto& [set, why] : offlineRows) {
    SCOPED_TRACE(set);
    const CommandResult run = RunCommand({"open", project_, "101", "--nav", "RBStandard", "--set", set, "--press",
                                          "Apply"});
    EXPECT_EQ(run.code, 1) << run.out << run.err;
    EXPECT_TRUE(frame_test::Contains(run.err, "takes no input (disabled)" + why + "\n")) << run.err;
  }
  EXPECT_EQ(projectBytes(), before);
}

}  // namespace
