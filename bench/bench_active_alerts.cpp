// The Active Alerts screen (function 130) of the device's own DTM, online
// with the simulated transmitter at zero bus latency, open in the frame as
// `dtmframe open` shows it, with 24 alerts active (the sensor failures of
// both sensors in all four severity groups).
//
// BM_SteadyRefresh: each iteration is one refresh of the screen's whole
// subscription with nothing changed (the frame's clock moved on by one
// refresh interval and the frame settled). Counters: "cpu_ms_per_refresh"
// (process CPU time of the refresh: the read through the DTM's queue, the
// fieldbus stack and the transmitter, and the screen's evaluation; the
// screen's own goal is under 1 ms of it) and "window_changes" (windows of
// the screen created, moved, shown or hidden over all iterations; goal 0).
//
// BM_RebuildAllGroups: each iteration switches the device's alert simulation
// (1 <-> 2) before the refresh, so the screen lays all four groups out again
// with the 24 alerts it shows. Counter "cpu_ms_per_rebuild" (goal: under
// 50 ms) and, for comparison, "cpu_ms_over_steady" (what the rebuild adds to
// a steady refresh measured in the same run).
#include <benchmark/benchmark.h>

#include <ctime>
#include <string>
#include <vector>

#include "bench/UploadSession.h"
#include "frame/core/CommandSupport.h"
#include "frame/core/FrameActiveX.h"
#include "frame/core/UserSteps.h"
#include "frame/sim/Transmitter.h"

namespace {

constexpr int kActiveAlertsFunction = 130;
// The sensor group of every field-diagnostics category, and the detailed
// status with both sensors open, shorted and beyond their limits.
const std::vector<std::pair<std::wstring, std::wstring>> kTwentyFourAlerts = {
    {L"rb_fd_failed_active", L"0x100"}, {L"rb_fd_offspec_active", L"0x100"}, {L"rb_fd_maint_active", L"0x100"},
    {L"rb_fd_check_active", L"0x100"},  {L"tb1_sensr_detailed_status", L"0x584C0"}, {L"rb_simulate_enable_disable", L"1"}};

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
  HWND Window() const { return window_; }

 private:
  frame::cmd::Arguments arguments_;
  std::ostringstream out_, err_;
  std::unique_ptr<frame::cmd::OnlineSession> session_;
  std::wstring invokeId_;
  HWND window_ = nullptr;
};

double SteadyRefreshMs(AlertScreen& screen, int count, int* changes) {
  const auto before = Snapshot(screen.Window());
  const double start = ProcessCpuMs();
  for (int i = 0; i < count; ++i) screen.Refresh();
  const double spent = ProcessCpuMs() - start;
  *changes += Changes(before, Snapshot(screen.Window()));
  return spent / count;
}

void BM_SteadyRefresh(benchmark::State& state) {
  AlertScreen screen;
  if (!screen.Open(state)) return;
  int changes = 0;
  double spent = 0;
  std::int64_t refreshes = 0;
  for (auto _ : state) {
    spent += SteadyRefreshMs(screen, 1, &changes);
    ++refreshes;
  }
  state.counters["cpu_ms_per_refresh"] = refreshes > 0 ? spent / static_cast<double>(refreshes) : 0;
  state.counters["window_changes"] = changes;
}
BENCHMARK(BM_SteadyRefresh)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_RebuildAllGroups(benchmark::State& state) {
  AlertScreen screen;
  if (!screen.Open(state)) return;
  int ignored = 0;
  const double steady = SteadyRefreshMs(screen, 5, &ignored);
  bool simulation = false;
  double spent = 0;
  std::int64_t rebuilds = 0;
  for (auto _ : state) {
    simulation = !simulation;
    screen.Set({{L"rb_simulate_enable_disable", simulation ? L"2" : L"1"}});
    const double start = ProcessCpuMs();
    screen.Refresh();
    spent += ProcessCpuMs() - start;
    ++rebuilds;
  }
  const double perRebuild = rebuilds > 0 ? spent / static_cast<double>(rebuilds) : 0;
  state.counters["cpu_ms_per_rebuild"] = perRebuild;
  state.counters["cpu_ms_over_steady"] = perRebuild - steady;
}
BENCHMARK(BM_RebuildAllGroups)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
