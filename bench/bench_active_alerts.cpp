// The Active Alerts screen (function 130) of the device's own DTM, online
// with the simulated transmitter at zero bus latency, open in the frame as
// `dtmframe open` shows it, with 24 alerts active (the sensor failures of
// both sensors in all four severity groups).
//
// The screen's own cost is measured on the responses of its subscription as
// the page framework hands them to it: each is captured from a real read of
// the whole subscription (the collection the framework last delivered to the
// screen's page) and then delivered to the page's response handler, on the
// frame's user-interface thread, as the framework delivers it.
//
// BM_ScreenSteadyResponse: each iteration delivers the captured response of
// the settled screen again: nothing changed. Counters "cpu_ms_per_response"
// (process CPU time of the screen's handling; goal under 1 ms),
// "window_changes" (windows of the screen created, moved, shown or hidden
// over all iterations; goal 0, gated: a missed goal ends the program with
// status 1) and "response_items" (the results the response holds).
//
// BM_ScreenRebuildAllGroups: the captured responses of the alert simulation
// switched on (2) and off (1) are delivered in turn, so that every response
// lays all four groups out again with the 24 alerts. Counters
// "cpu_ms_per_rebuild" (goal under 50 ms) and "relayouts" (the iterations
// that moved the groups; equals the iterations when the rebuild happened).
//
// BM_WholeCycleRefresh: reported beside them, not a goal of the screen: one
// refresh interval of the frame's clock with nothing changed, the read
// through the DTM's queue, the fieldbus stack and the transmitter included
// (counters "cpu_ms_per_refresh" and "window_changes").
#include <benchmark/benchmark.h>

#include <ctime>
#include <string>
#include <vector>

#include "CoreLib/DtmLib/Gui/DtmUIBase.h"
#include "bench/Goals.h"
#include "bench/UploadSession.h"
#include "frame/core/CommandSupport.h"
#include "frame/core/FrameActiveX.h"
#include "frame/core/UserSteps.h"
#include "frame/sim/Transmitter.h"

namespace {

constexpr int kActiveAlertsFunction = 130;
constexpr int kLoadingNotice = 8105;  // a template control of the screen's page
constexpr wchar_t kSimulation[] = L"rb_simulate_enable_disable";
// The sensor group of every field-diagnostics category, and the detailed
// status with both sensors open, shorted and beyond their limits.
const std::vector<std::pair<std::wstring, std::wstring>> kTwentyFourAlerts = {
    {L"rb_fd_failed_active", L"0x100"}, {L"rb_fd_offspec_active", L"0x100"}, {L"rb_fd_maint_active", L"0x100"},
    {L"rb_fd_check_active", L"0x100"},  {L"tb1_sensr_detailed_status", L"0x584C0"}, {kSimulation, L"1"}};

double ProcessCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// One window of the screen: where it is and whether it is shown.
struct WindowState {
  HWND hwnd;
  RECT rect;
  bool shown;
};

std::vector<WindowState> Snapshot(HWND root) {
  std::vector<WindowState> states;
  for (HWND hwnd : frame::DescendantWindows(root)) {
    RECT r{};
    ::GetWindowRect(hwnd, &r);
    states.push_back({hwnd, r, (static_cast<DWORD>(::GetWindowLongW(hwnd, GWL_STYLE)) & WS_VISIBLE) != 0});
  }
  return states;
}

// Windows created, destroyed, moved, shown or hidden between two snapshots.
int Changes(const std::vector<WindowState>& before, const std::vector<WindowState>& after) {
  int changes = before.size() > after.size() ? static_cast<int>(before.size() - after.size())
                                             : static_cast<int>(after.size() - before.size());
  for (std::size_t i = 0; i < std::min(before.size(), after.size()); ++i) {
    const WindowState& a = before[i];
    const WindowState& b = after[i];
    if (a.hwnd != b.hwnd || a.shown != b.shown || a.rect.left != b.rect.left || a.rect.top != b.rect.top ||
        a.rect.right != b.rect.right || a.rect.bottom != b.rect.bottom)
      ++changes;
  }
  return changes;
}

// The screen open online with the 24 alerts, settled past its first layouts.
class AlertScreen {
 public:
  bool Open(benchmark::State& state) {
    bench_upload::Installation* installation = bench_upload::ReadyInstallation(state);
    if (installation == nullptr) return false;
    session_ = std::make_unique<frame::cmd::OnlineSession>(arguments_, out_, err_);
    if (!session_->Open(installation->project) || !session_->Connect()) {
      state.SkipWithError(("no session: " + err_.str()).c_str());
      return false;
    }
    Set(kTwentyFourAlerts);
    std::string error;
    invokeId_ = session_->GetFrame().OpenFunction(session_->Instance(), kActiveAlertsFunction, &error);
    if (invokeId_.empty()) {
      state.SkipWithError(("open failed: " + error).c_str());
      return false;
    }
    window_ = session_->GetFrame().UserInterfaces().Find(invokeId_)->window;
    for (int i = 0; i < 3; ++i) Refresh();
    return true;
  }
  ~AlertScreen() {
    if (!session_) return;
    if (!invokeId_.empty()) session_->GetFrame().CloseFunction(invokeId_);
    session_->Finish(frame::cmd::kOk);
  }

  void Set(const std::vector<std::pair<std::wstring, std::wstring>>& values) {
    for (const auto& [item, value] : values) session_->Transmitter().SetItem(item, value);
  }
  // One refresh interval of the screen.
  bool Refresh() {
    std::vector<std::string> rest;
    std::vector<frame::UserStep> steps;
    frame::ExtractUserSteps({"--wait", "1000"}, &rest, &steps, err_);
    frame::Frame& frame = session_->GetFrame();
    frame::UserStepContext context{frame, window_, [&frame] { frame.Settle(); }, out_};
    std::string error;
    const bool done = frame::RunUserSteps(steps, context, &error);
    session_->GetFrame().Container().Events().Clear();
    out_.str({});
    return done;
  }
  // Lets the frame handle what the screen posted (not part of the screen's handling).
  void Settle() { session_->GetFrame().Settle(); }
  HWND Window() const { return window_; }

  // The screen's page as the page framework sees it: the parent of its loading notice.
  DtmLib::DtmUIBase* Page() const {
    for (HWND hwnd : frame::DescendantWindows(window_)) {
      if (::GetDlgCtrlID(hwnd) != kLoadingNotice) continue;
      return dynamic_cast<DtmLib::DtmUIBase*>(CWnd::FromHandlePermanent(::GetParent(hwnd)));
    }
    return nullptr;
  }
  // The response of the whole subscription the framework delivered to the
  // page last, after refreshes with the simulation switch at `simulation`;
  // empty when no such response came.
  DtmLib::ItemValueResultCollection CaptureResponse(const wchar_t* simulation) {
    Set({{kSimulation, simulation}});
    for (int i = 0; i < 10; ++i) {
      Refresh();
      DtmLib::DtmUIBase* page = Page();
      if (page == nullptr) return {};
      const DtmLib::ItemValueResult* switched = page->_LastReadValues.Find(kSimulation);
      if (switched != nullptr && switched->GetStatus() >= 0 && switched->GetIntValue() == std::stoi(simulation)) {
        Refresh();  // the screen settles on it (the response after a layout lays out once more)
        return Page()->_LastReadValues;
      }
    }
    return {};
  }
  // Hands one response to the page as the framework does; the CPU time it took, in ms.
  double Deliver(const DtmLib::ItemValueResultCollection& response) {
    DtmLib::ItemValueResultCollection results = response;  // the framework hands over a collection of its own
    DtmLib::DtmUIBase* page = Page();
    const double start = ProcessCpuMs();
    page->ProcessReadResponse(results);
    return ProcessCpuMs() - start;
  }

 private:
  frame::cmd::Arguments arguments_;
  std::ostringstream out_, err_;
  std::unique_ptr<frame::cmd::OnlineSession> session_;
  std::wstring invokeId_;
  HWND window_ = nullptr;
};

// Opens the screen and captures the responses with simulation off and on;
// false (the benchmark skipped) when that fails.
bool Prepare(benchmark::State& state, AlertScreen& screen, DtmLib::ItemValueResultCollection* off,
             DtmLib::ItemValueResultCollection* on) {
  if (!screen.Open(state)) return false;
  if (on != nullptr) *on = screen.CaptureResponse(L"2");
  *off = screen.CaptureResponse(L"1");
  if (off->size() <= 4 || (on != nullptr && on->size() <= 4) || screen.Page() == nullptr) {
    state.SkipWithError("no response of the whole subscription was captured");
    return false;
  }
  return true;
}

void BM_ScreenSteadyResponse(benchmark::State& state) {
  AlertScreen screen;
  DtmLib::ItemValueResultCollection response;
  if (!Prepare(state, screen, &response, nullptr)) return;
  screen.Deliver(response);
  screen.Settle();
  const auto before = Snapshot(screen.Window());
  double spent = 0;
  std::int64_t responses = 0;
  for (auto _ : state) {
    spent += screen.Deliver(response);
    ++responses;
    state.PauseTiming();
    screen.Settle();
    state.ResumeTiming();
  }
  state.counters["cpu_ms_per_response"] = responses > 0 ? spent / static_cast<double>(responses) : 0;
  state.counters["window_changes"] = Changes(before, Snapshot(screen.Window()));
  state.counters["response_items"] = static_cast<double>(response.size());
}
BENCHMARK(BM_ScreenSteadyResponse)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_ScreenRebuildAllGroups(benchmark::State& state) {
  AlertScreen screen;
  DtmLib::ItemValueResultCollection off, on;
  if (!Prepare(state, screen, &off, &on)) return;
  bool simulation = false;
  double spent = 0;
  std::int64_t rebuilds = 0;
  int relayouts = 0;
  for (auto _ : state) {
    simulation = !simulation;
    state.PauseTiming();
    const auto before = Snapshot(screen.Window());
    state.ResumeTiming();
    spent += screen.Deliver(simulation ? on : off);
    ++rebuilds;
    state.PauseTiming();
    screen.Settle();
    if (Changes(before, Snapshot(screen.Window())) > 0) ++relayouts;
    state.ResumeTiming();
  }
  state.counters["cpu_ms_per_rebuild"] = rebuilds > 0 ? spent / static_cast<double>(rebuilds) : 0;
  state.counters["relayouts"] = relayouts;
}
BENCHMARK(BM_ScreenRebuildAllGroups)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_WholeCycleRefresh(benchmark::State& state) {
  AlertScreen screen;
  if (!screen.Open(state)) return;
  const auto before = Snapshot(screen.Window());
  double spent = 0;
  std::int64_t refreshes = 0;
  for (auto _ : state) {
    const double start = ProcessCpuMs();
    screen.Refresh();
    spent += ProcessCpuMs() - start;
    ++refreshes;
  }
  state.counters["cpu_ms_per_refresh"] = refreshes > 0 ? spent / static_cast<double>(refreshes) : 0;
  state.counters["window_changes"] = Changes(before, Snapshot(screen.Window()));
}
BENCHMARK(BM_WholeCycleRefresh)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
  // A count, gated; the CPU times are reported.
  return bench_goals::Main(
      argc, argv, {{"^BM_ScreenSteadyResponse/", "window_changes", bench_goals::Bound::AtMost, 0.0}});
}
