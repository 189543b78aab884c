// Hand-overs between threads and registry lookups of the platform layer.
//
// BM_EventHandOver/N: two threads pass the turn back and forth through two
// auto-reset events while N other threads sit in waits of their own (on
// events nobody sets); counter "handovers_per_second". A wake-up that reached
// every waiting thread would make each hand-over cost more with every idle
// thread.
//
// BM_CrossThreadCall/N: calls run on a thread that pumps its message loop
// (RunOnThread, as a Global Interface Table proxy does) while N other threads
// pump their own empty queues; counter "calls_per_second".
//
// BM_RegistryLookup: one change-count check and one value read of the
// registry store, as a lookup by ProgID does; counter "lookups_per_second".
//
// BM_WrapText/N/W: a text of N characters wrapped at 200 pixels (W 0: one
// word without a place to break, as a long stored caption can be; W 1: words
// of six letters) and measured as a label or a multi-line text box draws it;
// counter "s_per_kchar" (seconds per thousand characters), which stays flat
// as N grows when the wrapping takes time in proportion to the text.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/Goals.h"
#include "platform/ui/dc.h"
#include "platform/win/clock.h"
#include "platform/win/message.h"
#include "platform/win/registry.h"
#include "platform/win/sync.h"

namespace {

using platform::win::StartThread;
using platform::win::UniqueHandle;

// N threads that wait until Stop: in WaitForSingleObject or, with `pump`, in
// GetMessage.
class IdleThreads {
 public:
  IdleThreads(int count, bool pump) : stop_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    for (int i = 0; i < count; ++i) {
      DWORD id = 0;
      HANDLE stop = stop_.get();
      threads_.emplace_back(StartThread(
          [stop, pump] {
            if (!pump) return WaitForSingleObject(stop, INFINITE);
            MSG msg;
            while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
            return 0u;
          },
          &id));
      ids_.push_back(id);
    }
    if (pump)
      for (DWORD id : ids_)
        while (!platform::win::HasMessageQueue(id)) Sleep(1);
  }
  ~IdleThreads() {
    SetEvent(stop_.get());
    for (DWORD id : ids_) PostThreadMessageW(id, WM_QUIT, 0, 0);
    for (auto& t : threads_) WaitForSingleObject(t.get(), INFINITE);
  }

 private:
  UniqueHandle stop_;
  std::vector<UniqueHandle> threads_;
  std::vector<DWORD> ids_;
};

void BM_EventHandOver(benchmark::State& state) {
  IdleThreads idle(static_cast<int>(state.range(0)), false);
  UniqueHandle ping(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  UniqueHandle pong(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  std::atomic<bool> done{false};
  HANDLE pi = ping.get(), po = pong.get();
  UniqueHandle partner(StartThread([pi, po, &done] {
    for (;;) {
      WaitForSingleObject(pi, INFINITE);
      if (done.load()) return 0u;
      SetEvent(po);
    }
  }));
  std::int64_t handovers = 0;
  for (auto _ : state) {
    SetEvent(pi);
    WaitForSingleObject(po, INFINITE);
    handovers += 2;
  }
  done = true;
  SetEvent(pi);
  WaitForSingleObject(partner.get(), INFINITE);
  state.counters["handovers_per_second"] = benchmark::Counter(static_cast<double>(handovers), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EventHandOver)->Arg(0)->Arg(8)->Arg(32)->UseRealTime();

void BM_CrossThreadCall(benchmark::State& state) {
  IdleThreads idle(static_cast<int>(state.range(0)), true);
  DWORD ownerId = 0;
  UniqueHandle owner(StartThread(
      [] {
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
        return 0u;
      },
      &ownerId));
  while (!platform::win::HasMessageQueue(ownerId)) Sleep(1);
  std::int64_t calls = 0;
  int value = 0;
  for (auto _ : state) {
    platform::win::RunOnThread(ownerId, [&value] { ++value; });
    ++calls;
  }
  benchmark::DoNotOptimize(value);
  PostThreadMessageW(ownerId, WM_QUIT, 0, 0);
  WaitForSingleObject(owner.get(), INFINITE);
  state.counters["calls_per_second"] = benchmark::Counter(static_cast<double>(calls), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CrossThreadCall)->Arg(0)->Arg(8)->Arg(32)->UseRealTime();

void BM_RegistryLookup(benchmark::State& state) {
  std::string folder = (std::filesystem::temp_directory_path() / "dtm-bench-registry-XXXXXX").string();
  if (::mkdtemp(folder.data()) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  ::setenv("DTM_REGISTRY", (std::filesystem::path(folder) / "registry.ini").c_str(), 1);
  namespace reg = platform::registry;
  reg::SetString(HKEY_CLASSES_ROOT, L"Bench.Class\\CLSID", L"", L"{00000000-0000-0000-0000-000000000001}");
  std::int64_t lookups = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(reg::ChangeCount());
    benchmark::DoNotOptimize(reg::GetString(HKEY_CLASSES_ROOT, L"Bench.Class\\CLSID"));
    ++lookups;
  }
  ::unsetenv("DTM_REGISTRY");
  std::filesystem::remove_all(folder);
  state.counters["lookups_per_second"] = benchmark::Counter(static_cast<double>(lookups), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RegistryLookup);

}  // namespace

void BM_WrapText(benchmark::State& state) {
  const auto length = static_cast<std::size_t>(state.range(0));
  const bool words = state.range(1) != 0;
  std::wstring text(length, L'x');
  for (std::size_t i = 0; i < length; ++i) text[i] = words && i % 7 == 6 ? L' ' : static_cast<wchar_t>(L'a' + i % 26);
  for (auto _ : state) {
    const platform::ui::WrappedLines lines = platform::ui::WrapLines(platform::ui::DialogFont(), text, 200);
    benchmark::DoNotOptimize(lines.size.cy);
  }
  // Seconds per thousand characters.
  state.counters["s_per_kchar"] = benchmark::Counter(
      static_cast<double>(length) / 1000.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WrapText)->Args({10000, 0})->Args({40000, 0})->Args({70000, 0})->Args({40000, 1})->Args({70000, 1})
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return bench_goals::Main(argc, argv); }
