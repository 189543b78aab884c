// Method scenarios: a device method run the way a user runs it with
// `dtmframe method PROJECT FUNCTION-ID STEP...`, in-process, through the real
// DTM object, the frame's method host and the simulated transmitter; what the
// user saw on the way and what the device took is handed back for checks.
//
// Use (one row per case; the project is created by the fixture):
//
//   class MyScenarioTest : public method_scenario::MethodScenarioTest {};
//   TEST_F(MyScenarioTest, Something) {
//     const method_scenario::Scenario row{
//         "lcd held",                    // name, for failure messages
//         3100,                          // function id (the use case's id)
//         {"--sim-mode-hold", "tb2"},    // device set-up: --sim, --sim-mode-hold, --sim-mode-after ...
//         {"--look", "start", "--press", "Next", "--wait", "2500", "--look", "lcd"}};  // the user's steps
//     const method_scenario::Outcome run = Run(row);
//     ASSERT_EQ(run.code, 0) << run.Transcript();
//     run.looks[1].page      // class of the page shown at the second --look
//     run.looks[1].message   // text of its label 2028
//     run.Writes(L"tb2_mode_blk_target")  // values written, in order
//     run.ReadCount(L"tb2_mode_blk_actual")
//     run.errors             // error lines of the DTM's log
//   }
//
// Steps are those of the command line (--press ID|CAPTION, --set ITEM=TEXT,
// --wait MS, --answer-next, --png FILE) plus "--look NAME", which the runner
// adds: it notes the active page of the method's wizard (its class name), the
// text of its label 2028 and whether Next and Cancel are enabled.
// Waits(total, slice) spells a time as slices, with a look possible between.
// The device's services come from the record the transmitter prints with
// --verbose, which the runner always passes.
//
// Clock time. The run is dtmframe's: the clock is stopped and does not follow
// real time (frame/core/Commands.h), so a row's outcome does not depend on how
// fast the machine runs it. Clock time moves by each --wait (every timer due
// in it fires, in order), by 20 ms for each transaction on the bus, and by the
// method's own waits when nothing else can happen (a page's Sleep, a time-out,
// the DTM's polls of a request it waits for). A page's timer never fires
// between two steps by itself: a row that expects a timer's work gives the
// --wait that takes the clock past it. A block's --sim-mode-delay counts in
// the same clock time: a page that reads the mode back to back sees 20 ms pass
// per read.
//
// Home thread: the test's thread is the frame's user-interface thread.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "frame/core/ActiveXHost.h"
#include "frame/core/CommandSupport.h"
#include "frame/core/MethodGiveUp.h"
#include "frame/core/UserSteps.h"
#include "interfaces/DtmControls.h"
#include "platform/com/bstr.h"
#include "platform/log.h"
#include "platform/win/clock.h"
#include "platform/ui/control_host.h"
#include "platform/ui/controls.h"
#include "platform/ui/property_sheet.h"
#include "tests/frame/core/FrameCoreFixture.h"
#include "tests/support/DtmLogCapture.h"

namespace method_scenario {

// How a method's last page begins (or what it says of a block), as the tests
// of its ways out look for them in the page's text.
inline constexpr wchar_t kComplete[] = L"The method is complete";
inline constexpr wchar_t kCancelled[] = L"The method was cancelled.";
inline constexpr wchar_t kStopped[] = L"The method stopped before it was complete.";
inline constexpr wchar_t kIncomplete[] = L"The method went through its steps, but not every change took effect.";
// Every step took effect, but a value the method found was not taken back.
inline constexpr wchar_t kNotTakenBackEnd[] =
    L"The method went through its steps, but the device did not take back every value the method found.";
inline constexpr wchar_t kReturnedToAuto[] = L"returned to Auto mode";

// What "--look" saw.
struct Look {
  std::string name;      // the value given to --look
  std::string page;      // the active page's class ("(none)" without a wizard page)
  std::wstring message;  // label 2028 ("(no label)" when the page has none)
  bool nextEnabled = false;
  bool cancelEnabled = false;
  bool finish = false;  // the page's Next reads "Finish": the method has ended there
  // How the method has gone so far, as its DTM reports it (nothing: it reports no outcome).
  std::optional<MethodOutcome> outcome;
};

// One service of the transmitter's record.
struct Service {
  bool write = false;
  // The member's item for a service on one member; the parameter's base name
  // ("tb2_mode_blk") for a service on a whole record, which covers every
  // member item ("tb2_mode_blk_actual" ...).
  std::wstring item;
  std::string value;  // the decoded number, "failed", or 0x... bytes
  double seconds = 0;   // clock time
};

struct Scenario {
  std::string name;
  int functionId = 0;
  std::vector<std::string> device;  // options before the steps
  std::vector<std::string> steps;
};

struct Outcome {
  // The exit code but for the failure of a method whose DTM reports that it
  // did not complete: that failure is `notComplete` (what its line names),
  // which Run holds against the last page a look saw and the outcome the DTM
  // reported there; `exitCode` is the exit code itself.
  int code = 0;
  int exitCode = 0;
  std::string notComplete;
  std::string out;
  std::string err;
  std::vector<Look> looks;
  std::vector<Service> services;
  std::vector<std::string> errors;  // ERROR lines of the DTM's log

  // True when the service reached `item` (the item itself, or the whole record it is a member of).
  static bool Covers(const Service& s, const std::wstring& item) {
    return s.item == item || (item.size() > s.item.size() && item.compare(0, s.item.size(), s.item) == 0 &&
                              item[s.item.size()] == L'_');
  }
  std::vector<std::string> Writes(const std::wstring& item) const {
    std::vector<std::string> values;
    for (const Service& s : services)
      if (s.write && Covers(s, item)) values.push_back(s.value);
    return values;
  }
  int ReadCount(const std::wstring& item) const {
    int reads = 0;
    for (const Service& s : services) reads += !s.write && Covers(s, item);
    return reads;
  }
  // The writes of every item, in order ("item=value").
  std::vector<std::string> AllWrites() const {
    std::vector<std::string> lines;
    for (const Service& s : services)
      if (s.write) lines.push_back(platform::Narrow(s.item) + "=" + s.value);
    return lines;
  }
  // The reads of `item` after the first write of `value` to `target`, up to
  // the next change: a write of `target` again (the way out) or the next
  // change's first read of the write lock (the lock read right after the
  // write is the write's own read-back). The write's clock time (-1 when
  // there was none) and each read's, in ms.
  struct ReadsAfterWrite {
    long written = -1;
    std::vector<long> times;
  };
  ReadsAfterWrite ReadsUntilNextChange(const std::wstring& target, const std::string& value,
                                       const std::wstring& item) const {
    ReadsAfterWrite reads;
    bool readBack = false;
    for (const Service& s : services) {
      const bool targetWrite = s.write && Covers(s, target);
      if (reads.written < 0) {
        if (targetWrite && s.value == value) reads.written = std::lround(s.seconds * 1000);
      } else if (targetWrite) {
        break;
      } else if (!s.write && s.item == L"rb_write_lock") {
        if (readBack) break;
        readBack = true;
      } else if (!s.write && Covers(s, item)) {
        reads.times.push_back(std::lround(s.seconds * 1000));
      }
    }
    return reads;
  }
  // Clock times of the reads of an item, in ms after `from` seconds.
  std::vector<long> ReadTimes(const std::wstring& item, double from) const {
    std::vector<long> times;
    for (const Service& s : services)
      if (!s.write && Covers(s, item)) times.push_back(std::lround((s.seconds - from) * 1000));
    return times;
  }
  bool Logged(const std::string& text) const {
    for (const std::string& line : errors)
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
  std::string Transcript() const {
    std::ostringstream text;
    text << "exit " << exitCode << "\n" << out << err;
    for (const Look& look : looks) text << "look: " << look.page << " | " << platform::Narrow(look.message) << "\n";
    return text.str();
  }
};

// "--wait slice" as often as `total` needs.
inline std::vector<std::string> Waits(long total, long slice) {
  std::vector<std::string> steps;
  for (long waited = 0; waited < total; waited += slice) {
    steps.push_back("--wait");
    steps.push_back(std::to_string(std::min(slice, total - waited)));
  }
  return steps;
}
inline std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// "--real-pause MS" (register it with frame::AddUserStepOption): the step
// takes that much real time, as on a machine many times slower or a loaded one.
inline bool RealPause(const frame::UserStep& step, frame::UserStepContext& context, std::string*) {
  context.settle();
  std::this_thread::sleep_for(std::chrono::milliseconds(std::atol(step.value.c_str())));
  context.settle();
  return true;
}

// The steps with a real pause of `pauseMs` before each of them.
inline std::vector<std::string> Paced(const std::vector<std::string>& steps, long pauseMs) {
  std::vector<std::string> paced;
  for (const std::string& step : steps) {
    if (step.rfind("--", 0) == 0) {
      paced.push_back("--real-pause");
      paced.push_back(std::to_string(pauseMs));
    }
    paced.push_back(step);
  }
  return paced;
}

namespace detail {

inline std::vector<Look>& Looks() {
  static std::vector<Look> looks;
  return looks;
}

inline CPropertySheet* SheetUnder(HWND root) {
  for (HWND hwnd : frame::DescendantWindows(root))
    if (auto* sheet = dynamic_cast<CPropertySheet*>(CWnd::FromHandlePermanent(hwnd))) return sheet;
  return nullptr;
}

// The outcome record of the method the step's window shows, as its DTM holds
// it under the invoke id of the host that shows it.
inline std::optional<MethodOutcome> RecordOf(frame::UserStepContext& context) {
  const frame::ActiveXHost* host = frame::ActiveXHost::Showing(context.window);
  return host != nullptr ? frame::cmd::ReportedOutcome(context.frame, *host) : std::nullopt;
}

inline bool LookStep(const frame::UserStep& step, frame::UserStepContext& context, std::string*) {
  context.settle();
  Look look{step.value, "(none)", L"(no label)"};
  CPropertySheet* sheet = SheetUnder(context.window);
  CPropertyPage* page = sheet != nullptr ? sheet->GetActivePage() : nullptr;
  if (page != nullptr && page->m_hWnd != nullptr) {
    look.page = page->GetRuntimeClass()->m_lpszClassName;
    if (HWND label = ::GetDlgItem(page->m_hWnd, 2028)) {
      com::ComPtr<IDtmControl> control;
      IUnknown* unknown = platform::ui::HostedControlUnknown(label);
      if (unknown != nullptr && SUCCEEDED(unknown->QueryInterface(uuidof<IDtmControl>(), control.OutVoid()))) {
        com::Bstr name;
        control->get_Name(name.Out());
        look.message = name.str();
      }
    }
    HWND next = ::GetDlgItem(page->m_hWnd, 1);
    HWND cancel = ::GetDlgItem(page->m_hWnd, 2);
    look.nextEnabled = next != nullptr && ::IsWindowEnabled(next);
    look.cancelEnabled = cancel != nullptr && ::IsWindowEnabled(cancel);
    wchar_t caption[32] = {};
    if (next != nullptr) ::GetWindowTextW(next, caption, 31);
    look.finish = frame::ReadableCaption(caption) == L"Finish";
  }
  look.outcome = RecordOf(context);
  Looks().push_back(look);
  return true;
}

// "write tb2_mode_blk_target = 128 at 2.000 s" lines after "Device services:".
inline std::vector<Service> ParseServices(const std::string& out) {
  std::vector<Service> services;
  const std::size_t from = out.find("Device services:\n");
  if (from == std::string::npos) return services;
  std::istringstream lines(out.substr(from + 17));
  std::string line;
  while (std::getline(lines, line)) {
    const bool write = line.rfind("write ", 0) == 0;
    if (!write && line.rfind("read ", 0) != 0) break;
    std::string rest = line.substr(write ? 6 : 5);
    const std::size_t at = rest.rfind(" at ");
    if (at == std::string::npos) break;
    Service service;
    service.write = write;
    service.seconds = std::stod(rest.substr(at + 4));
    rest = rest.substr(0, at);
    const std::size_t equals = rest.find(" = ");
    if (equals != std::string::npos) {
      service.item = platform::Widen(rest.substr(0, equals));
      service.value = rest.substr(equals + 3);
    } else {
      const std::size_t failed = rest.find(" failed");
      service.item = platform::Widen(rest.substr(0, failed));
      service.value = "failed";
    }
    services.push_back(std::move(service));
  }
  return services;
}

}  // namespace detail

class MethodScenarioTest : public frame_test::DeviceProjectTest {
 protected:
  void SetUp() override {
    frame_test::DeviceProjectTest::SetUp();
    frame::AddUserStepOption({"--look", "NAME", "note the active page and its message (tests)", detail::LookStep, {}});
  }

  // The text `dtmframe read` prints for the items of the project.
  std::string ReadBack(const std::vector<std::string>& items) {
    std::vector<std::string> args = {"read", project_};
    args.insert(args.end(), items.begin(), items.end());
    const frame_test::CommandResult read = frame_test::RunCommand(args);
    EXPECT_EQ(read.code, 0) << read.out << read.err;
    return read.out;
  }

  // The line one `dtmframe read` (a new frame) prints for each item, after
  // the options `before` the items ("--sim-reset", "--sim" ...); "(no line
  // for ITEM)" where it printed none.
  //
  // A read that starts with a new device ("--sim-reset") gives the same lines
  // and leaves the same device state each time the test makes it again on
  // the same project: a table's rows that share a set-up read their device
  // as found once. The later ones get the lines and the state the first one
  // left (the project unchanged since; a read that changed it is not kept).
  std::vector<std::string> ReadLines(const std::vector<std::string>& items,
                                     const std::vector<std::string>& before = {}) {
    const bool newDevice = std::find(before.begin(), before.end(), "--sim-reset") != before.end();
    std::string key;
    for (const auto* list : {&before, &items})
      for (const std::string& word : *list) key += word + '\n';
    const std::filesystem::path statePath = frame::cmd::SimulatorStatePath(project_);
    const std::string projectBytes = FileBytes(project_).value_or("");
    if (newDevice) {
      const auto kept = foundReads_.find(key);
      if (kept != foundReads_.end() && kept->second.projectBytes == projectBytes) {
        std::error_code ignored;
        std::filesystem::remove(statePath, ignored);
        if (kept->second.state) {
          std::ofstream(statePath, std::ios::binary) << *kept->second.state;
        }
        return kept->second.lines;
      }
    }
    std::vector<std::string> args = {"read", project_};
    args.insert(args.end(), before.begin(), before.end());
    args.insert(args.end(), items.begin(), items.end());
    const frame_test::CommandResult read = frame_test::RunCommand(args);
    EXPECT_EQ(read.code, 0) << read.out << read.err;
    std::vector<std::string> lines;
    for (const std::string& item : items) {
      const std::size_t at = read.out.find("  " + item + " ");
      lines.push_back(at == std::string::npos ? "(no line for " + item + ")"
                                              : read.out.substr(at, read.out.find('\n', at) - at));
    }
    if (newDevice && read.code == 0 && FileBytes(project_).value_or("") == projectBytes)
      foundReads_[key] = {projectBytes, lines, FileBytes(statePath)};
    return lines;
  }

  static std::optional<std::string> FileBytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
  }

  Outcome Run(const Scenario& row) {
    detail::Looks().clear();
    std::vector<std::string> args = {"method", project_, std::to_string(row.functionId), "--verbose"};
    args.insert(args.end(), row.device.begin(), row.device.end());
    args.insert(args.end(), row.steps.begin(), row.steps.end());
    DtmLogCapture log;
    const frame_test::CommandResult run = frame_test::RunCommand(args);
    Outcome outcome;
    outcome.exitCode = run.code;
    outcome.code = run.code;
    outcome.out = run.out;
    outcome.err = run.err;
    outcome.looks = detail::Looks();
    outcome.services = detail::ParseServices(run.out);
    outcome.errors = log.At("ERROR");
    // "dtmframe: method ID did not complete: WHAT": the command's only failure, or one of several.
    const std::string marker = " did not complete: ";
    bool otherFailure = false;
    std::istringstream lines(run.err);
    for (std::string line; std::getline(lines, line);) {
      const std::size_t at = line.find(marker);
      if (line.rfind("dtmframe: method ", 0) == 0 && at != std::string::npos)
        outcome.notComplete = line.substr(at + marker.size());
      else if (line.rfind("dtmframe: ", 0) == 0)
        otherFailure = true;
    }
    if (!outcome.notComplete.empty()) {
      EXPECT_EQ(run.code, 1) << outcome.Transcript();
      if (!otherFailure) outcome.code = 0;
    }
    // A last page a look saw: the command fails for it exactly when the DTM's outcome says it failed, a change
    // did not take effect or a value was not taken back; a page that says the method stopped or that not every
    // change took effect fails it, and none of a failed method says it is complete.
    if (!outcome.looks.empty() && outcome.looks.back().finish) {
      const Look& last = outcome.looks.back();
      if (last.outcome) {
        EXPECT_EQ(!outcome.notComplete.empty(), last.outcome->FailsCommand())
            << platform::Narrow(MethodOutcomeText(*last.outcome)) << outcome.Transcript();
      }
      const std::string text = platform::Narrow(last.message);
      for (const wchar_t* early : {kStopped, kIncomplete, kNotTakenBackEnd})
        if (text.rfind(platform::Narrow(early), 0) == 0) {
          EXPECT_FALSE(outcome.notComplete.empty()) << outcome.Transcript();
        }
      if (!outcome.notComplete.empty()) {
        EXPECT_NE(text.rfind(platform::Narrow(kComplete), 0), 0u) << outcome.Transcript();
      }
    }
    return outcome;
  }

 private:
  struct FoundRead {
    std::string projectBytes;
    std::vector<std::string> lines;
    std::optional<std::string> state;  // the device state the read left (none: no file)
  };
  std::map<std::string, FoundRead> foundReads_;
};

// ---- a way out of a method, the device read back in a new process ----
//
//   const method_scenario::ExitRow row{
//       {"cancel on the wait page", 1100, {"--sim-mode-delay", "tb1=300"}, {... "--press", "Cancel", "--look", "end"}},
//       {"tb1_sensor_type_1"},                              // read back as found
//       {{"tb1_mode_blk_target", "= Out of Service"}},      // what a step the user completed leaves
//       L"the block stays Out of Service"};                 // held by the message of the last --look
//   CheckExit(row);

// An item the row leaves other than found: the line `dtmframe read` prints for it holds the text.
struct Kept {
  std::string item;
  std::string text;
};

struct ExitRow {
  Scenario scenario;
  std::vector<std::string> asFound;  // read back as they were before the run
  std::vector<Kept> kept;            // what a completed step of the row leaves
  std::wstring lastLook;             // held by the message of the row's last --look ("" not checked)
};

class ExitScenarioTest : public MethodScenarioTest {
 protected:
  // A new transmitter set up with the row's device options, its items read
  // as found in one process; the run (exit code `code`) in the next; the
  // items read back in a third.
  Outcome CheckExit(const ExitRow& row, int code = 0) {
    std::vector<std::string> setUp = row.scenario.device;
    setUp.insert(setUp.begin(), "--sim-reset");
    std::vector<std::string> all = row.asFound;
    for (const Kept& k : row.kept) all.push_back(k.item);
    const std::vector<std::string> found = ReadLines(all, setUp);
    const Outcome run = Run(row.scenario);
    EXPECT_EQ(run.code, code) << run.Transcript();
    if (!row.lastLook.empty()) {
      EXPECT_FALSE(run.looks.empty()) << run.Transcript();
      if (!run.looks.empty()) {
        EXPECT_NE(run.looks.back().message.find(row.lastLook), std::wstring::npos) << run.Transcript();
      }
    }
    const std::vector<std::string> back = ReadLines(all);
    const auto foundCount = static_cast<std::ptrdiff_t>(row.asFound.size());
    EXPECT_EQ(std::vector<std::string>(back.begin(), back.begin() + foundCount),
              std::vector<std::string>(found.begin(), found.begin() + foundCount))
        << run.Transcript();
    for (std::size_t i = 0; i < row.kept.size(); ++i) {
      const std::string& line = back[row.asFound.size() + i];
      EXPECT_NE(line.find(row.kept[i].text), std::string::npos) << line << "\n" << run.Transcript();
    }
    return run;
  }
};


// Each look named in `texts` shows its text (every look of that name); a
// name no look of the run has fails.
inline void ExpectLooksShow(const Outcome& run, const std::vector<std::pair<std::string, std::wstring>>& texts) {
  for (const auto& [name, text] : texts) {
    bool seen = false;
    for (const Look& look : run.looks) {
      if (look.name != name) continue;
      seen = true;
      EXPECT_NE(look.message.find(text), std::wstring::npos)
          << name << " shows \"" << platform::Narrow(look.message) << "\", not \"" << platform::Narrow(text) << "\"\n"
          << run.Transcript();
    }
    EXPECT_TRUE(seen) << "no look named " << name << "\n" << run.Transcript();
  }
}

// ---- tables of ways out, run with and without mode delays ----
//
// A table of exit rows whose runs also look at pages on the way: each look
// named in `texts` shows its text, each look named in `pages` saw a page of
// that class (for pages whose text is not in label 2028). CheckExits runs
// every row twice through CheckExit: as it stands, and with every block's
// actual mode following a new target 300 ms late (`--sim-mode-delay`).
// "--end NAME", which ExitTableTest adds to the steps, follows the method's
// way on as its pages ask (Next, and the clock for the pages that wait)
// until it shows a Finish page or is gone, and notes that page as "--look
// NAME" does: ended with it, a row's `lastLook` is the last page the user
// reads.
//
//   class MyExitsTest : public method_scenario::ExitTableTest {};
//   TEST_F(MyExitsTest, Cancel) {
//     CheckExits({{{{"cancel on the question", 1205, {"--sim", "rb_simulate_enable_disable=2"},
//                    {"--press", "Cancel", "--look", "cancel", "--end", "end"}},
//                   {"rb_simulate_enable_disable"}, {}, L"The method was cancelled."},
//                  {{"cancel", L"The method was cancelled."}}}});
//   }

struct ExitTableRow {
  ExitRow exit;
  // (look name, a text its message holds); a look named here that the run did not make fails.
  std::vector<std::pair<std::string, std::wstring>> texts = {};
  // (look name, the class of the page it saw).
  std::vector<std::pair<std::string, std::string>> pages = {};
};

// Every block's actual mode follows a new target 300 ms of clock time late.
inline std::vector<std::string> ModeDelayOptions() {
  return {"--sim-mode-delay", "rb=300", "--sim-mode-delay", "tb1=300", "--sim-mode-delay", "tb2=300",
          "--sim-mode-delay", "tb3=300"};
}

namespace detail {

// The page's Next as a person reads it ("" without one).
inline std::wstring NextCaption(HWND page) {
  HWND next = ::GetDlgItem(page, 1);
  if (next == nullptr) return L"";
  wchar_t caption[32] = {};
  ::GetWindowTextW(next, caption, 31);
  return frame::ReadableCaption(caption);
}

inline bool EndStep(const frame::UserStep& step, frame::UserStepContext& context, std::string* error) {
  constexpr auto kSlice = std::chrono::milliseconds(500);
  constexpr int kMostSlices = 360;  // three minutes of clock time
  constexpr int kMostPresses = 50;
  int slices = 0;
  int presses = 0;
  for (;;) {
    context.settle();
    CPropertySheet* sheet = SheetUnder(context.window);
    CPropertyPage* page = sheet != nullptr ? sheet->GetActivePage() : nullptr;
    if (page == nullptr || page->m_hWnd == nullptr || NextCaption(page->m_hWnd) != L"Next") break;
    if (slices >= kMostSlices || presses >= kMostPresses) {
      if (error != nullptr) *error = "--end: the method did not reach a Finish page";
      return false;
    }
    HWND next = ::GetDlgItem(page->m_hWnd, 1);
    if (::IsWindowEnabled(next)) {
      platform::ui::ClickControl(next);
      ++presses;
    } else {
      platform::Clock::Advance(kSlice);
      ++slices;
    }
  }
  return LookStep(step, context, error);
}

}  // namespace detail

class ExitTableTest : public ExitScenarioTest {
 protected:
  void SetUp() override {
    ExitScenarioTest::SetUp();
    frame::AddUserStepOption(
        {"--end", "NAME", "follow the method to its Finish page and note it as --look does (tests)", detail::EndStep, {}});
  }

  // Every row, without and with the mode delay.
  void CheckExits(const std::vector<ExitTableRow>& rows) {
    for (bool delayed : {false, true}) {
      for (const ExitTableRow& row : rows) {
        ExitRow exit = row.exit;
        if (delayed) exit.scenario.device = exit.scenario.device + ModeDelayOptions();
        SCOPED_TRACE(exit.scenario.name + (delayed ? ", blocks 300 ms late" : ""));
        const Outcome run = CheckExit(exit);
        const auto lookNamed = [&run](const std::string& name) {
          const auto look =
              std::find_if(run.looks.begin(), run.looks.end(), [&name](const Look& l) { return l.name == name; });
          if (look == run.looks.end()) ADD_FAILURE() << "no look named " << name << "\n" << run.Transcript();
          return look;
        };
        for (const auto& [name, text] : row.texts) {
          const auto look = lookNamed(name);
          if (look == run.looks.end()) continue;
          EXPECT_NE(look->message.find(text), std::wstring::npos)
              << name << " shows \"" << platform::Narrow(look->message) << "\", not \"" << platform::Narrow(text)
              << "\"\n"
              << run.Transcript();
        }
        for (const auto& [name, page] : row.pages) {
          const auto look = lookNamed(name);
          if (look != run.looks.end()) {
            EXPECT_EQ(look->page, page) << name << "\n" << run.Transcript();
          }
        }
      }
    }
  }
};

// ---- sweeps over every method ----

// Whether a sweep runs every variant at every page it finds
// (DTM_FULL_SWEEP=1 in the environment), or the continuous integration's
// share of it.
inline bool FullSweep() {
  const char* full = std::getenv("DTM_FULL_SWEEP");
  return full != nullptr && std::string(full) == "1";
}

// ---- a method walked page by page, left at any page ----
//
// Steps that WalkTest adds:
// - "--next-page COUNT": goes on COUNT pages the way a user does who presses
//   Next and enters only what a page needs to go on (the walk's inputs, see
//   RunWalk). On a page whose Next is disabled the clock runs (500 ms slices)
//   until the page goes on by itself or enables Next; the page's inputs are
//   entered then, and Next pressed; a page that stays after Next (it waits
//   for a block's mode) gets ten seconds of clock time to go on. A page is
//   the active page of the wizard (one page object, whatever its text shows
//   meanwhile). On a Finish page, or without one, the step does nothing.
// - "--cancel-to-end NAME": Cancel when the page allows it, then the method's
//   way on as "--end NAME" follows it; a page whose Cancel is disabled is
//   only noted (as "--look NAME (no Cancel)" does) and left as it is.
// - "--give-up NAME": the method given up as `dtmframe method` gives up a
//   method its steps leave open (frame/core/MethodGiveUp.h), then the page
//   it ended on noted as "--look NAME" does; as "NAME (ran on)" when the
//   method ran on to its end neither cancelled nor stopped (the give-up
//   could not cancel it, or found it on a way out of the user's choice).

// What the user enters on a page before pressing Next there: on every visit
// of a page of that class (visit -1), or on its visit of that number (from 0).
struct WalkInput {
  std::string page;
  int visit = -1;
  std::vector<std::string> steps;
};

// The sensor trim's way to its end: sensor 1, units, the calibrator off, its
// lower trim at a reference of 20 and the trim's record.
inline const std::vector<WalkInput> kLowerTrimWalk = {{"SelectSensorTrim", 0, {"--press", "Sensor 1"}},
    {"SelectSensorTrim", 1, {"--press", "Exit"}},
    {"SelectSensorTrimUnits", -1, {"--set", "tb1_cal_unit_1=1001"}},
    {"SelectActiveCalibratorMode", -1, {"--press", "Active Calibrator Off"}},
    {"SelecWhichCalibrationPerform", 0, {"--press", "Lower Trim"}},
    {"SelecWhichCalibrationPerform", 1, {"--press", "Exit"}},
    {"LowTrimReferenceInputValue", -1, {"--set", "tb1_cal_point_lo_1_local=20"}},
    {"EnterCalibratationDate", -1, {"--set", "tb1_sensor_cal_date_1=12/31/09 23:59:59"}},
    {"EnterCalibratationPerson", -1, {"--set", "tb1_sensor_cal_who_vis_1=J. SMITH"}},
    {"EnterCalibratationLocation", -1, {"--set", "tb1_sensor_cal_loc_vis_1=LAB 2"}}};

// Every block Out of Service (target and actual), as the simulated transmitter is set up.
inline std::vector<std::string> AllOutOfService() {
  std::vector<std::string> steps;
  for (const char* block : {"rb", "tb1", "tb2", "tb3"})
    steps = steps + std::vector<std::string>{"--sim", block + std::string("_mode_blk_target=128"), "--sim",
                                             block + std::string("_mode_blk_actual=128")};
  return steps;
}

namespace detail {

struct Walk {
  std::vector<WalkInput> inputs;
  std::map<std::string, int> visits;  // pages of each class left so far
};
inline Walk& CurrentWalk() {
  static Walk walk;
  return walk;
}

inline CPropertyPage* ShownPage(frame::UserStepContext& context) {
  context.settle();
  CPropertySheet* sheet = SheetUnder(context.window);
  CPropertyPage* page = sheet != nullptr ? sheet->GetActivePage() : nullptr;
  return page != nullptr && page->m_hWnd != nullptr ? page : nullptr;
}

// Runs the walk's inputs for a visit of `page`; false with `error` when one fails.
inline bool EnterInputs(CPropertyPage* page, frame::UserStepContext& context, std::string* error) {
  const std::string name = page->GetRuntimeClass()->m_lpszClassName;
  const int visit = CurrentWalk().visits[name]++;
  for (const WalkInput& input : CurrentWalk().inputs) {
    if (input.page != name || (input.visit != -1 && input.visit != visit)) continue;
    std::vector<std::string> rest;
    std::vector<frame::UserStep> steps;
    std::ostringstream refused;
    if (!frame::ExtractUserSteps(input.steps, &rest, &steps, refused) || !rest.empty()) {
      if (error != nullptr) *error = "--next-page: the inputs of " + name + " are no steps: " + refused.str();
      return false;
    }
    if (!frame::RunUserSteps(steps, context, error)) return false;
  }
  return true;
}

inline bool NextPageStep(const frame::UserStep& step, frame::UserStepContext& context, std::string* error) {
  constexpr auto kSlice = std::chrono::milliseconds(500);
  constexpr int kMostSlices = 360;  // three minutes of clock time
  constexpr int kSlicesAfterNext = 20;
  const int count = std::atoi(step.value.c_str());
  for (int i = 0; i < count; ++i) {
    CPropertyPage* page = ShownPage(context);
    if (page == nullptr || NextCaption(page->m_hWnd) != L"Next") return true;
    HWND next = ::GetDlgItem(page->m_hWnd, 1);
    bool wentOn = false;
    for (int slices = 0; !::IsWindowEnabled(next); ++slices) {
      if (slices >= kMostSlices) {
        if (error != nullptr) *error = "--next-page: the page neither went on nor enabled Next";
        return false;
      }
      platform::Clock::Advance(kSlice);
      if (ShownPage(context) != page) {
        wentOn = true;
        break;
      }
    }
    if (wentOn) continue;
    if (!EnterInputs(page, context, error)) return false;
    if (ShownPage(context) != page || !::IsWindowEnabled(next)) continue;
    platform::ui::ClickControl(next);
    // A page that waits for the device after Next (a block's mode) goes on within a few seconds.
    for (int slices = 0; slices < kSlicesAfterNext && ShownPage(context) == page; ++slices)
      platform::Clock::Advance(kSlice);
  }
  return true;
}

inline bool CancelToEndStep(const frame::UserStep& step, frame::UserStepContext& context, std::string* error) {
  CPropertyPage* page = ShownPage(context);
  HWND cancel = page != nullptr ? ::GetDlgItem(page->m_hWnd, 2) : nullptr;
  if (cancel == nullptr || !::IsWindowEnabled(cancel)) {
    frame::UserStep noted = step;
    noted.value += " (no Cancel)";
    return LookStep(noted, context, error);
  }
  platform::ui::ClickControl(cancel);
  return EndStep(step, context, error);
}

inline bool GiveUpStep(const frame::UserStep& step, frame::UserStepContext& context, std::string* error) {
  const frame::cmd::GiveUp giveUp = frame::cmd::GiveUpOpenMethod(context, false, [&context] { return RecordOf(context); });
  if (!giveUp.ReachedEnd()) {
    if (error != nullptr) *error = "--give-up: the method could only be closed in the middle";
    return false;
  }
  // A method the give-up neither cancelled nor found cancelled or stopped ran on to its end as its user's
  // own choices led it (the pages of a way out the user chose): the look says so.
  const std::optional<MethodOutcome> outcome = RecordOf(context);
  frame::UserStep noted = step;
  if (!giveUp.PressedCancel() && !(outcome && (outcome->Cancelled() || outcome->Failed()))) noted.value += " (ran on)";
  return LookStep(noted, context, error);
}

}  // namespace detail

class WalkTest : public ExitTableTest {
 protected:
  void SetUp() override {
    ExitTableTest::SetUp();
    frame::AddUserStepOption(
        {"--next-page", "COUNT", "go on that many pages as a user who presses Next (tests)", detail::NextPageStep, {}});
    frame::AddUserStepOption({"--cancel-to-end", "NAME", "Cancel where allowed, then --end NAME (tests)",
                              detail::CancelToEndStep, {}});
    frame::AddUserStepOption(
        {"--give-up", "NAME", "give the method up as dtmframe does, then --look NAME (tests)", detail::GiveUpStep, {}});
  }

  // Runs the row with `inputs` as what the user enters on the way ("--next-page").
  Outcome RunWalk(const Scenario& row, const std::vector<WalkInput>& inputs) {
    detail::CurrentWalk() = detail::Walk{inputs, {}};
    Outcome run = Run(row);
    detail::CurrentWalk() = detail::Walk{};
    return run;
  }
  // CheckExit with `inputs` as what the user enters on the way.
  Outcome CheckWalkExit(const ExitRow& row, const std::vector<WalkInput>& inputs, int code = 0) {
    detail::CurrentWalk() = detail::Walk{inputs, {}};
    Outcome run = CheckExit(row, code);
    detail::CurrentWalk() = detail::Walk{};
    return run;
  }
};

}  // namespace method_scenario
