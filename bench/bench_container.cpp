// Opening a DTM user interface, in two cases, each against one bare read of
// the same items through the same stack measured in the same run. Counters:
// "open_ms" (goal under 100 ms), "read_ms", "open_over_read".
//
// BM_OpenTabUseCase: the screen container opened with a "Tab" use case of
// three screens (tests/data/containers/ThreeScreens.xml; the pages are the
// sheet tests' page class with four data controls on the shown screen, from
// libContainerTestExports.so), on a DTM object stand-in whose read requests
// are served through the whole fieldbus stack (tests/support/FieldbusStack.h:
// transaction manager and worker, FieldbusDataSource, FF H1 document objects,
// the frame's H1 channel, the simulated transmitter at zero bus latency).
// Each iteration creates the container, activates it in a frame window,
// calls Init, serves its messages and its reads, and stops the clock when the
// first refresh of the shown page has reached every control on it; then it
// closes the container (untimed).
//
// BM_WaitSteps: 1000 "--wait 1" user steps on the open screen function
// (counter "ms_per_step"; see below).
//
// BM_OpenUserInterface: the device's own DTM online with the simulated
// transmitter at zero bus latency; each iteration opens the user interface
// of the screen function (103) as the frame's user does (control created by
// its name in a frame window, Init, its deferred start-up served, the window
// drawn once), then closes it, against one bare read of the
// device-information items through the same DTM. Its first screen (About)
// reads nothing, so its figure covers the frame, the container's start-up,
// the sheet and its first drawing.
//
// BM_OpenEveryScreen: every screen of the configuration's screen section,
// each opened alone as a one-tab user interface (a use case per screen, in an
// installation of its own over an edited copy of the data folder) on the
// device's own DTM online with the simulated transmitter at zero bus latency,
// until its first refresh is applied (the frame settled: the page's first
// read answered and shown, nothing left waiting), in three rounds. Counters
// "slowest_ms" (goal under 100 ms), "mean_ms" and "screens"; the label names
// the slowest screen. Under callgrind (bench/callgrind_screen_open.sh, which
// gates them) one round, each screen's open counted in instructions from the
// open to the settled frame, in every thread: "slowest_open_instructions"
// (the label names that screen) and "mean_open_instructions".
// DTM_OPEN_SCREENS (names separated by commas) opens only those screens.
// The first of them is opened once before the rounds, as a warm-up: it pays
// the process's first-open costs (the font configuration, the configuration's
// first parse), which depend on the machine; under callgrind they are counted
// apart as "first_open_instructions" (reported, not gated).
//
// BM_TrendScreenHour: one trend screen (its use case id the argument) of the
// device's own DTM online with the simulated transmitter at zero bus latency,
// opened and then run for an hour of virtual time in steps of its refresh
// interval (1000 ms, "--wait 1000", after a warm-up open with one refresh
// that pays the process's first-open and first-drawing costs, such as the
// font set-up); each step is one refresh of the page
// (read, response step, charts sampled and drawn). Counters "cpu_ms_per_refresh"
// and "slowest_refresh_cpu_ms" (process CPU time; goal each under 10 ms,
// reported only: on a virtual machine a pause of the host is charged to the
// CPU clock of the thread it meets, so on a loaded machine these figures
// measure the host), "slowest_refresh_at" (which refresh it was, the first 0:
// the first drawing, a catch-up or one in the run), "refreshes", and
// "open_ms": the screen opened until its first refresh is applied, as
// BM_OpenEveryScreen times every screen (goal under 100 ms, reported). The
// label names the threads that spent most of the slowest refresh's CPU time
// (each thread's own CPU clock, read between the refreshes), and
// "slowest_refresh_top_thread_ms" is the first.
// Under callgrind (bench/callgrind_trend_refresh.sh, which gates them) also
// "instructions_per_refresh" and "slowest_refresh_instructions" (with
// "slowest_refresh_instructions_at"; the first refresh, which draws the
// screen's charts for the first time, is usually the slowest, and
// "slowest_later_refresh_instructions" is the slowest of the others): the
// instructions every thread of the process executed in a refresh, which no
// pause of the host changes.
//
// Every goal of this program on a time is reported, not gated; the program
// ends with status 1 when a benchmark measured nothing (see bench/Goals.h).
//
// BM_OpenDeviceScreen: the same DTM and user interface, opened on the real
// device screen Communication Parameters (its tab picked as the user does)
// until that screen's first refresh is applied - every one of its controls
// shows the stored value -, against one bare read of its three items
// (IGenericDtm::GetApplicationData, where the screen reads them).
#include <benchmark/benchmark.h>

#include <log4cxx/level.h>
#include <log4cxx/logger.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "CoreLib/DtmLib/Gui/DtmPropertySheet.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/Proxies/GenericDtmProxies.h"
#include "bench/CallgrindCounter.h"
#include "bench/Goals.h"
#include "bench/UploadSession.h"
#include "device/containers/CDtmGuiContainer.h"
#include "frame/core/CommandSupport.h"
#include "frame/core/FrameActiveX.h"
#include "frame/core/UserSteps.h"
#include "platform/ui/control_host.h"
#include "platform/ui/render.h"
#include "platform/win/clock.h"
#include "platform/win/message.h"
#include "platform/xml/dom.h"
#include "tests/support/ContainerDtm.h"
#include "tests/support/EditedData.h"
#include "tests/support/FieldbusStack.h"
#include "tests/support/SheetTestPage.h"

namespace {

using bench_upload::Milliseconds;

constexpr int kScreenFunction = 103;
const std::vector<std::wstring> kIdentityItems = {L"rb_tag_desc", L"rb_manufac_id", L"rb_dev_type", L"rb_dev_rev"};

// Opens `project` in `session` and connects it; false, with the benchmark
// skipped and the session finished, when it cannot.
bool ConnectSession(benchmark::State& state, const std::string& project, frame::cmd::OnlineSession& session,
                    const std::ostringstream& err) {
  if (!session.Open(project) || !session.Connect()) {
    state.SkipWithError(("no session: " + err.str()).c_str());
    session.Finish(frame::cmd::kFailed);
    return false;
  }
  return true;
}

// ConnectSession, then the bus's latency taken away: what is measured is the
// DTM's and the frame's own time.
bool ConnectSessionWithoutLatency(benchmark::State& state, const std::string& project,
                                  frame::cmd::OnlineSession& session, const std::ostringstream& err) {
  if (!ConnectSession(state, project, session, err)) return false;
  session.Transmitter().Bus().SetLatency(std::chrono::milliseconds(0));
  return true;
}

void BM_OpenUserInterface(benchmark::State& state) {
  bench_upload::Installation* installation = bench_upload::ReadyInstallation(state);
  if (installation == nullptr) return;
  frame::cmd::Arguments arguments;
  std::ostringstream out, err;
  frame::cmd::OnlineSession session(arguments, out, err);
  if (!ConnectSessionWithoutLatency(state, installation->project, session, err)) return;
  frame::Frame& frame = session.GetFrame();
  frame::DtmInstance& instance = session.Instance();
  frame::ContainerHost& host = frame.UserInterfaces();
  const std::wstring functionCall = frame::FunctionCallDocument(kScreenFunction);

  Milliseconds open{}, read{};
  std::int64_t opened = 0;
  int n = 0;
  for (auto _ : state) {
    // The baseline: one read of the items the screen would show.
    std::vector<frame::ReadValue> values;
    std::string error;
    auto start = std::chrono::steady_clock::now();
    if (!session.Connection().ReadItems(kIdentityItems, &values, &error)) {
      state.SkipWithError(("read failed: " + error).c_str());
      break;
    }
    read += std::chrono::steady_clock::now() - start;

    const std::wstring invokeId = frame.Container().UserInterfaces().Register(instance.SystemTag(), kScreenFunction);
    start = std::chrono::steady_clock::now();
    if (!host.Open(instance.Dtm(), instance.SystemTag(), invokeId, functionCall, kScreenFunction, &error)) {
      state.SkipWithError(("open failed: " + error).c_str());
      break;
    }
    // The deferred start-up is a posted message: served here.
    platform::win::PumpPendingMessages();
    const frame::HostedUserInterface* ui = host.Find(invokeId);
    benchmark::DoNotOptimize(platform::ui::RenderWindow(ui->window).Width());
    open += std::chrono::steady_clock::now() - start;
    ++opened;

    frame.CloseFunction(invokeId);
    frame.Container().Events().Clear();
    ++n;
  }
  if (n > 0) {
    state.counters["open_ms"] = open.count() / n;
    state.counters["read_ms"] = read.count() / n;
    state.counters["open_over_read"] = read.count() > 0 ? open.count() / read.count() : 0;
  }
  state.SetItemsProcessed(opened);
  session.Finish(frame::cmd::kOk);
}
BENCHMARK(BM_OpenUserInterface)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The communication parameters, as stored before the screen opens.
const std::vector<std::pair<std::wstring, std::wstring>> kCommunicationValues = {
    {L"PARAM_LINK_ID", L"17"}, {L"PARAM_SELECTOR", L"5"}, {L"PARAM_VFD_TAG", L"VFD-17"}};

// True when every control of the communication parameters shows its stored value.
bool CommunicationScreenRefreshed(HWND window) {
  std::size_t shown = 0;
  for (HWND hwnd : frame::DescendantWindows(window)) {
    IUnknown* unknown = platform::ui::HostedControlUnknown(hwnd);
    if (unknown == nullptr || !::IsWindowVisible(hwnd)) continue;
    auto control = com::ComPtr<IUnknown>(unknown).As<IDtmControl>();
    auto data = com::ComPtr<IUnknown>(unknown).As<IDTMDataControl>();
    com::Bstr name;
    if (!control || !data || FAILED(control->get_Name(name.Out()))) continue;
    for (const auto& [item, text] : kCommunicationValues) {
      if (name.str() != item) continue;
      com::Variant value;
      data->get_Value(value.Out());
      if (value.ChangeType(VT_BSTR) == S_OK && com::BstrToWString(value.raw().bstrVal) == text) ++shown;
    }
  }
  return shown == kCommunicationValues.size();
}

void BM_OpenDeviceScreen(benchmark::State& state) {
  bench_upload::Installation* installation = bench_upload::ReadyInstallation(state);
  if (installation == nullptr) return;
  frame::cmd::Arguments arguments;
  std::ostringstream out, err;
  frame::cmd::OnlineSession session(arguments, out, err);
  if (!ConnectSessionWithoutLatency(state, installation->project, session, err)) return;
  frame::Frame& frame = session.GetFrame();
  frame::DtmInstance& instance = session.Instance();
  frame::ContainerHost& host = frame.UserInterfaces();
  const std::wstring functionCall = frame::FunctionCallDocument(kScreenFunction);
  com::ComPtr<IGenericDtm> genericDtm = instance.As<IGenericDtm>();
  for (const auto& [item, text] : kCommunicationValues) {
    com::Variant value = com::Variant::Str(text);
    VARIANT_BOOL stored = VARIANT_FALSE;
    if (!genericDtm || genericDtm->SetApplicationData(com::Bstr(item).get(), value.raw(), &stored) != S_OK) {
      state.SkipWithError("the communication parameters cannot be stored");
      session.Finish(frame::cmd::kFailed);
      return;
    }
  }
  std::vector<frame::UserStep> pickTab;
  std::vector<std::string> rest;
  if (!frame::ExtractUserSteps({"--tab", "Communication Parameters"}, &rest, &pickTab, err)) {
    state.SkipWithError("no tab step");
    session.Finish(frame::cmd::kFailed);
    return;
  }

  Milliseconds open{}, read{};
  int n = 0;
  for (auto _ : state) {
    // The baseline: one read of the screen's items where the screen reads them.
    auto start = std::chrono::steady_clock::now();
    for (const auto& [item, text] : kCommunicationValues) {
      com::Variant value;
      VARIANT_BOOL found = VARIANT_FALSE;
      genericDtm->GetApplicationData(com::Bstr(item).get(), value.Out(), &found);
      benchmark::DoNotOptimize(found);
    }
    read += std::chrono::steady_clock::now() - start;

    std::string error;
    const std::wstring invokeId = frame.Container().UserInterfaces().Register(instance.SystemTag(), kScreenFunction);
    start = std::chrono::steady_clock::now();
    if (!host.Open(instance.Dtm(), instance.SystemTag(), invokeId, functionCall, kScreenFunction, &error)) {
      state.SkipWithError(("open failed: " + error).c_str());
      break;
    }
    platform::win::PumpPendingMessages();
    const frame::HostedUserInterface* ui = host.Find(invokeId);
    std::ostringstream steps;
    frame::UserStepContext context{frame, ui->window, [] { platform::win::PumpPendingMessages(); }, steps};
    if (!frame::RunUserSteps(pickTab, context, &error)) {
      state.SkipWithError(("the screen did not open: " + error).c_str());
      break;
    }
    bool refreshed = CommunicationScreenRefreshed(ui->window);
    const auto giveUp = start + std::chrono::seconds(30);
    while (!refreshed && std::chrono::steady_clock::now() < giveUp) {
      platform::win::PumpPendingMessages();
      refreshed = CommunicationScreenRefreshed(ui->window);
    }
    open += std::chrono::steady_clock::now() - start;
    if (!refreshed) {
      state.SkipWithError("the screen's first refresh did not come");
      break;
    }
    state.PauseTiming();
    frame.CloseFunction(invokeId);
    frame.Container().Events().Clear();
    ++n;
    state.ResumeTiming();
  }
  if (n > 0) {
    state.counters["open_ms"] = open.count() / n;
    state.counters["read_ms"] = read.count() / n;
    state.counters["open_over_read"] = read.count() > 0 ? open.count() / read.count() : 0;
  }
  session.Finish(frame::cmd::kOk);
}
BENCHMARK(BM_OpenDeviceScreen)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// BM_WaitSteps: the screen function (103) of the device's own DTM open online
// in the frame, as `dtmframe open` shows it; each iteration runs 1000 user
// steps "--wait 1" (the clock moved on 1 ms, the frame settled before and
// after). Counter "ms_per_step" (goal: 1000 steps under 5 s, 5 ms a step).
void BM_WaitSteps(benchmark::State& state) {
  bench_upload::Installation* installation = bench_upload::ReadyInstallation(state);
  if (installation == nullptr) return;
  frame::cmd::Arguments arguments;
  std::ostringstream out, err;
  frame::cmd::OnlineSession session(arguments, out, err);
  if (!ConnectSession(state, installation->project, session, err)) return;
  frame::Frame& frame = session.GetFrame();
  std::string error;
  const std::wstring invokeId = frame.OpenFunction(session.Instance(), kScreenFunction, &error);
  if (invokeId.empty()) {
    state.SkipWithError(("open failed: " + error).c_str());
    session.Finish(frame::cmd::kFailed);
    return;
  }
  std::vector<std::string> script;
  for (int step = 0; step < 1000; ++step) script.insert(script.end(), {"--wait", "1"});
  std::vector<std::string> rest;
  std::vector<frame::UserStep> steps;
  frame::ExtractUserSteps(script, &rest, &steps, err);
  frame::UserStepContext context{frame, frame.UserInterfaces().Find(invokeId)->window, [&frame] { frame.Settle(); },
                                 out};
  Milliseconds spent{};
  std::int64_t done = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (!frame::RunUserSteps(steps, context, &error)) {
      state.SkipWithError(("steps failed: " + error).c_str());
      break;
    }
    spent += std::chrono::steady_clock::now() - start;
    done += static_cast<std::int64_t>(steps.size());
  }
  if (done > 0) state.counters["ms_per_step"] = spent.count() / static_cast<double>(done);
  state.SetItemsProcessed(done);
  frame.CloseFunction(invokeId);
  session.Finish(frame::cmd::kOk);
}
BENCHMARK(BM_WaitSteps)->Unit(benchmark::kMillisecond)->Iterations(3);

// The shown screen's items, one data control each on its four places.
const std::vector<std::wstring> kShownScreenItems = {L"tb1_primary_value_1_value", L"tb1_primary_value_1_status",
                                                     L"tb1_st_rev", L"tb1_primary_value_damping1"};
constexpr wchar_t kTabInvokeId[] = L"{5C0E7A10-0000-4000-8000-00000000BE7C}";

// The container's read requests, queued in the fieldbus stack by the DTM
// object stand-in and handed back to the container on this (its) thread once
// the stack's worker has completed them, as the DTM object's hidden window
// hands back completions.
class StackServedReads {
 public:
  StackServedReads(fieldbus_stack::FieldbusStack& stack, container_test::ContainerDtm& dtm) : stack_(stack), dtm_(dtm) {
    dtm_.provider->GetRecordInfo(com::Bstr(L"DataItemValueResult").get(), record_.Out());
    dtm_.requestQueue->onRead = [this](const container_test::QueueOfRequests::Request& request) {
      waiting_.push_back({request.requestId, stack_.QueueRead(request.items)});
    };
  }
  ~StackServedReads() { dtm_.requestQueue->onRead = nullptr; }

  // Hands every completed read to `exchange`; false when a read failed. A
  // completion may queue further reads: they wait for the next call.
  bool Deliver(IDtmDataExchange* exchange) {
    std::vector<Waiting> completed;
    for (auto it = waiting_.begin(); it != waiting_.end();) {
      if (it->read->Done()) {
        completed.push_back(std::move(*it));
        it = waiting_.erase(it);
      } else {
        ++it;
      }
    }
    for (Waiting& done : completed) {
      if (done.read->Request().GetStatusCode() != DtmLib::Status::kSuccess || !record_) return false;
      SAFEARRAY* results = DtmLib::ItemValueResultCollection::ToSafeArray(done.read->Request().Results(), record_.get());
      const HRESULT hr = exchange->ReadAsyncCallback(results, com::Bstr(done.requestId).get(), 0);
      SafeArrayDestroy(results);
      if (FAILED(hr)) return false;
    }
    return true;
  }
  // Waits for reads still under way (a container closed before they came).
  void Drop() { waiting_.clear(); }

 private:
  struct Waiting {
    std::wstring requestId;
    std::unique_ptr<fieldbus_stack::Pending<fieldbus_stack::StackReadRequest>> read;
  };
  fieldbus_stack::FieldbusStack& stack_;
  container_test::ContainerDtm& dtm_;
  com::ComPtr<IRecordInfo> record_;
  std::vector<Waiting> waiting_;
};

// Fresh data controls on the shown screen's places; the page binds them when it is made.
std::vector<com::ComPtr<FakePageControl>> PlaceShownScreenControls() {
  sheet_test::SheetPlaces().clear();
  std::vector<com::ComPtr<FakePageControl>> controls;
  for (std::size_t i = 0; i < kShownScreenItems.size(); ++i) {
    controls.push_back(FakePageControl::Make(kShownScreenItems[i], FakePageControl::kDataControl));
    sheet_test::SheetPlaces()[L"Process"][sheet_test::kFirstPlace + static_cast<int>(i)] = controls.back();
  }
  return controls;
}

bool EveryControlRefreshed(const std::vector<com::ComPtr<FakePageControl>>& controls) {
  for (const auto& control : controls)
    if (control->Count(L"SetDeviceValue") == 0) return false;
  return true;
}

void BM_OpenTabUseCase(benchmark::State& state) {
  DtmLib::Logger()->setLevel(log4cxx::Level::getOff());
  platform::PlatformLogger()->setLevel(log4cxx::Level::getOff());
  log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
  try {
    fieldbus_stack::StackOptions options;
    options.dtmConfiguration = fieldbus_stack::SourcePath("data/DtmConfiguration.xml");
    options.fieldbusConfiguration = fieldbus_stack::SourcePath("data/FieldbusConfiguration.xml");
    options.validateRequests = false;
    fieldbus_stack::FieldbusStack stack(options);
    stack.Device().Bus().SetLatency(std::chrono::milliseconds(0));
    stack.Connect();

    com::ScopedCoInit coInit;
    platform::win::EnsureMessageQueue();
    DtmLib::RegisterGenericDtmProxies();
    auto configuration = std::make_shared<DtmLib::DtmConfiguration>();
    configuration->InitializeElementMap();
    if (configuration->LoadConfiguration(
            fieldbus_stack::SourcePath("tests/data/containers/ThreeScreens.xml").wstring()) != S_OK) {
      state.SkipWithError("the three-screen configuration does not load");
      return;
    }
    auto dtm = com::MakeObject<container_test::ContainerDtm>(configuration);
    dtm->useCases = {{L"7", L"Measurement"}};
    auto site = com::MakeObject<container_test::FakeSite>();
    CWnd host;
    if (!host.CreateEx(0, L"Static", L"frame", WS_POPUP | WS_VISIBLE, RECT{0, 0, 700, 460}, nullptr, 0)) {
      state.SkipWithError("no frame window");
      return;
    }
    StackServedReads reads(stack, *dtm);
    // Warm-up: templates into the file cache, the worker's interfaces.
    if (stack.Read(kShownScreenItems).status != DtmLib::Status::kSuccess) {
      state.SkipWithError("warm-up read failed");
      return;
    }

    Milliseconds open{}, read{};
    int n = 0;
    for (auto _ : state) {
      auto start = std::chrono::steady_clock::now();
      if (stack.Read(kShownScreenItems).status != DtmLib::Status::kSuccess) {
        state.SkipWithError("read failed");
        break;
      }
      read += std::chrono::steady_clock::now() - start;

      const std::vector<com::ComPtr<FakePageControl>> controls = PlaceShownScreenControls();
      const auto busReadsBefore = stack.Device().GetCounters().reads;
      start = std::chrono::steady_clock::now();
      com::ComPtr<dtmvarn::CDtmGuiContainer> object = com::MakeObject<dtmvarn::CDtmGuiContainer>();
      com::ComPtr<DtmLib::DtmGuiContainerBase> container(object.get());
      container->SetClientSite(site.get());
      RECT rect{0, 0, 680, 440};
      VARIANT_BOOL initialised = VARIANT_FALSE;
      com::ComPtr<IDtmDataExchange> exchange;
      container->QueryInterface(uuidof<IDtmDataExchange>(), exchange.OutVoid());
      if (!exchange || container->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, site.get(), 0, host.m_hWnd, &rect) != S_OK ||
          container->Init(com::Bstr(kTabInvokeId).get(), com::Bstr(L"7").get(),
                          reinterpret_cast<IDtm*>(static_cast<IGenericDtm*>(dtm.get())), &initialised) != S_OK ||
          initialised != VARIANT_TRUE) {
        state.SkipWithError("the container did not start");
        break;
      }
      // Served without sleeping: a sleep's granularity would be measured too.
      bool served = true;
      bool refreshed = false;
      const auto giveUp = start + std::chrono::seconds(30);
      while (served && !refreshed && std::chrono::steady_clock::now() < giveUp) {
        platform::win::PumpPendingMessages();
        served = reads.Deliver(exchange.get());
        refreshed = EveryControlRefreshed(controls);
        if (!refreshed) std::this_thread::yield();
      }
      open += std::chrono::steady_clock::now() - start;
      if (!served || !refreshed) {
        state.SkipWithError(served ? "the first refresh did not come" : "a read of the container failed");
        break;
      }
      // The sheet holds the three screens and its values came over the bus (checked once, untimed).
      state.PauseTiming();
      if (n == 0) {
        auto* sheet = dynamic_cast<DtmLib::DtmPropertySheet*>(container->_Window);
        if (sheet == nullptr || sheet->GetPageCount() != 3) {
          state.SkipWithError("the container does not show the three screens");
          break;
        }
        if (stack.Device().GetCounters().reads == busReadsBefore) {
          state.SkipWithError("the container's reads did not reach the transmitter");
          break;
        }
      }
      ++n;
      VARIANT_BOOL released = VARIANT_FALSE;
      container->PrepareToRelease(&released);
      container->Close(0);
      exchange.Reset();
      container.Reset();
      object.Reset();
      reads.Drop();
      platform::win::PumpPendingMessages();
      state.ResumeTiming();
    }
    if (n > 0) {
      state.counters["open_ms"] = open.count() / n;
      state.counters["read_ms"] = read.count() / n;
      state.counters["open_over_read"] = read.count() > 0 ? open.count() / read.count() : 0;
    }
    sheet_test::SheetPlaces().clear();
    host.DestroyWindow();
    platform::win::PumpPendingMessages();
  } catch (const std::exception& error) {
    state.SkipWithError(error.what());
  }
}
BENCHMARK(BM_OpenTabUseCase)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// ---- every screen of the screen section ----

constexpr int kFirstScreenUseCase = 20000;

// An installation of the device's DTM over a copy of the data folder with one
// "Tab" use case per screen of the screen section (ids from 20000, in section
// order). Its own registry store: the program's shared installation is put
// back when it goes.
class EveryScreenInstallation {
 public:
  EveryScreenInstallation() {
    // Logging off, as for the program's shared installation: nothing is
    // written while the screens open, nor when the program ends.
    platform::PlatformLogger()->setLevel(log4cxx::Level::getOff());
    log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getOff());
    folder_ = bench_upload::fs::temp_directory_path() / ("bench-screens-" + std::to_string(::getpid()));
    bench_upload::fs::remove_all(folder_);
    bench_upload::fs::create_directories(folder_);
    if (const char* registry = std::getenv("DTM_REGISTRY")) previousRegistry_ = registry;
    ::setenv("DTM_REGISTRY", (folder_ / "registry.ini").c_str(), 1);
    const bench_upload::fs::path data = folder_ / "data";
    test_support::CopyDataFolder(DTM_SOURCE_DIR "/data", data);
    std::ifstream in(data / "DtmConfiguration.xml");
    std::stringstream text;
    text << in.rdbuf();
    in.close();
    std::string content = text.str();
    // The screens, read with the same DOM the DTM reads its configuration with.
    xml::Document document;
    std::string useCases;
    if (document.loadXML(platform::Widen(content))) {
      const xml::NodeList list = document.selectNodes(L"/configuration/screenSection/screen");
      for (long i = 0; i < list.length(); ++i) {
        const std::wstring name = list.item(i).getAttribute(L"name").value_or(L"");
        if (name.empty()) continue;
        const int id = kFirstScreenUseCase + static_cast<int>(screens_.size());
        screens_.push_back({platform::Narrow(name), id});
        useCases += "    <useCase name=\"Bench" + platform::Narrow(name) + "\" id=\"" + std::to_string(id) +
                    "\" label=\"Device_Information_label\" type=\"Tab\" progId=\"DtmVarn.DtmGuiContainer\" "
                    "operationalMode=\"OfflineOnline\" apply=\"true\">\n      <screenInfo name=\"" +
                    platform::Narrow(name) + "\" canSubscriped=\"true\" subscriptionInterval=\"1000\"/>\n"
                    "    </useCase>\n";
      }
    }
    const std::string end = "  </useCaseSection>";
    const std::size_t at = content.find(end);
    if (screens_.empty() || at == std::string::npos) {
      error_ = "no screens or no use case section in the configuration";
      return;
    }
    content.insert(at, useCases);
    std::ofstream(data / "DtmConfiguration.xml") << content;
    if (!KeepNamedScreens()) return;
    project_ = (folder_ / "screens.dtmproj").string();
    std::ostringstream out, err;
    if (frame::RunDtmFrame({"register", "--data", data.string(), "--no-log", "--log-dir", (folder_ / "log").string()},
                           out, err) != 0 ||
        frame::RunDtmFrame({"new", project_, "--tag", "TT-SCREENS"}, out, err) != 0) {
      error_ = out.str() + err.str();
      return;
    }
    ready_ = true;
  }
  ~EveryScreenInstallation() {
    if (previousRegistry_.empty()) {
      ::unsetenv("DTM_REGISTRY");
    } else {
      ::setenv("DTM_REGISTRY", previousRegistry_.c_str(), 1);
    }
    std::error_code ignored;
    bench_upload::fs::remove_all(folder_, ignored);
  }

  struct Screen {
    std::string name;
    int useCase;
  };

  // DTM_OPEN_SCREENS (screen names separated by commas): only those screens
  // are opened, in section order (every screen has its use case all the
  // same). A name the section lacks fails the set-up: a gate on a screen
  // that was renamed must not pass by opening nothing.
  bool KeepNamedScreens() {
    const char* named = std::getenv("DTM_OPEN_SCREENS");
    if (named == nullptr || *named == '\0') return true;
    std::vector<std::string> names;
    std::stringstream list(named);
    for (std::string name; std::getline(list, name, ',');) {
      if (!name.empty()) names.push_back(name);
    }
    std::vector<Screen> kept;
    for (const Screen& screen : screens_) {
      if (std::find(names.begin(), names.end(), screen.name) != names.end()) kept.push_back(screen);
    }
    for (const std::string& name : names) {
      if (std::none_of(kept.begin(), kept.end(), [&](const Screen& screen) { return screen.name == name; })) {
        error_ = "DTM_OPEN_SCREENS names " + name + ", which is no screen of the screen section";
        return false;
      }
    }
    screens_ = std::move(kept);
    return true;
  }

  bool ready_ = false;
  std::string error_;
  std::string project_;
  std::vector<Screen> screens_;

 private:
  bench_upload::fs::path folder_;
  std::string previousRegistry_;
};

// Every screen is opened once in a round: three rounds (under callgrind one,
// each screen once: the counted run takes a few minutes instead of a quarter
// of an hour, and the first round holds each screen's slowest open).
constexpr int kScreenRounds = 3;

void BM_OpenEveryScreen(benchmark::State& state) {
  EveryScreenInstallation installation;
  if (!installation.ready_) {
    state.SkipWithError(("set-up failed: " + installation.error_).c_str());
    return;
  }
  // Clock time moves only as the frame makes it, as in every dtmframe
  // command: what an open does (a refresh that falls due, a timer) then
  // follows from the screen and not from how long the machine took.
  const platform::ScopedStoppedClock clock;
  frame::cmd::Arguments arguments;
  std::ostringstream out, err;
  {
    frame::cmd::OnlineSession session(arguments, out, err);
    if (!ConnectSessionWithoutLatency(state, installation.project_, session, err)) return;
    frame::Frame& frame = session.GetFrame();
    Milliseconds total{}, slowest{};
    std::string slowestScreen;
    std::int64_t opened = 0;
    // Under callgrind: the instructions of each screen's open, in every thread.
    const bench_callgrind::Counter counter;
    bool counted = counter.Counting();
    const int rounds = counted ? 1 : kScreenRounds;
    std::vector<double> instructions(installation.screens_.size(), 0.0);
    // The process's first open pays what every later open finds made: the
    // font configuration (its cost grows with the fonts the machine has), the
    // first parse of the configuration, the first page and its controls. A
    // warm-up open of the first screen pays it, uncounted in the figures
    // above and counted apart ("first_open_instructions", reported): the
    // figures measure the screens, not the machine's set-up.
    double firstOpen = -1;
    if (!installation.screens_.empty()) {
      const auto& screen = installation.screens_.front();
      std::string error;
      counter.Start();
      const std::wstring invokeId = frame.OpenFunction(session.Instance(), screen.useCase, &error);
      if (invokeId.empty()) {
        state.SkipWithError(("the warm-up open of " + screen.name + " failed: " + error).c_str());
        return;
      }
      frame.Settle();
      firstOpen = counter.Stop();
      const bool closed = frame.CloseFunction(invokeId) != frame::CloseOutcome::Refused;
      frame.Settle();
      frame.Container().Events().Clear();
      if (!closed) {
        state.SkipWithError(("the warm-up open of " + screen.name + " refused to close").c_str());
        return;
      }
    }
    for (auto _ : state) {
      for (int round = 0; round < rounds && !state.error_occurred(); ++round) {
        for (std::size_t index = 0; index < installation.screens_.size(); ++index) {
          const auto& screen = installation.screens_[index];
          std::string error;
          const auto start = std::chrono::steady_clock::now();
          counter.Start();
          const std::wstring invokeId = frame.OpenFunction(session.Instance(), screen.useCase, &error);
          if (invokeId.empty()) {
            state.SkipWithError(("the screen " + screen.name + " did not open: " + error).c_str());
            break;
          }
          frame.Settle();
          const Milliseconds spent = std::chrono::steady_clock::now() - start;
          const double executed = counter.Stop();
          if (executed < 0) counted = false;
          instructions[index] = std::max(instructions[index], executed);
          total += spent;
          if (spent > slowest) {
            slowest = spent;
            slowestScreen = screen.name;
          }
          ++opened;
          state.PauseTiming();
          const frame::CloseOutcome closed = frame.CloseFunction(invokeId);
          frame.Settle();
          frame.Container().Events().Clear();
          state.ResumeTiming();
          if (closed == frame::CloseOutcome::Refused) {
            state.SkipWithError(("the screen " + screen.name + " refused to close").c_str());
            break;
          }
        }
      }
    }
    if (opened > 0) {
      state.counters["slowest_ms"] = slowest.count();
      state.counters["mean_ms"] = total.count() / static_cast<double>(opened);
      state.counters["screens"] = static_cast<double>(installation.screens_.size());
      std::string label = "slowest: " + slowestScreen;
      if (counted) {
        const auto most = std::max_element(instructions.begin(), instructions.end());
        double sum = 0;
        for (const double executed : instructions) sum += executed;
        state.counters["mean_open_instructions"] = sum / static_cast<double>(instructions.size());
        state.counters["slowest_open_instructions"] = *most;
        if (firstOpen >= 0) state.counters["first_open_instructions"] = firstOpen;
        const std::string mostScreen = installation.screens_[static_cast<std::size_t>(most - instructions.begin())].name;
        label += "; most instructions: " + mostScreen;
        // Every screen's count, for a look at which screen grew.
        if (const char* table = std::getenv("DTM_OPEN_INSTRUCTIONS_TABLE"); table != nullptr && *table != '\0') {
          std::ofstream list(table);
          for (std::size_t index = 0; index < instructions.size(); ++index)
            list << installation.screens_[index].name << '\t' << static_cast<std::int64_t>(instructions[index]) << '\n';
        }
      }
      state.SetLabel(label);
    }
    state.SetItemsProcessed(opened);
    session.Finish(frame::cmd::kOk);
  }
}
BENCHMARK(BM_OpenEveryScreen)->Unit(benchmark::kMillisecond)->Iterations(1);


// The CPU time of each thread of the process (by thread id) in milliseconds,
// with the thread's name.
struct ThreadTimes {
  std::map<long, std::pair<std::string, double>> byThread;

  static ThreadTimes Now() {
    ThreadTimes times;
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr) return times;
    while (const dirent* entry = readdir(tasks)) {
      const long tid = std::strtol(entry->d_name, nullptr, 10);
      if (tid <= 0) continue;
      // The thread's own CPU clock (as pthread_getcpuclockid makes it).
      const clockid_t clock = static_cast<clockid_t>((~static_cast<clockid_t>(tid) << 3) | 6);
      timespec t{};
      if (clock_gettime(clock, &t) != 0) continue;
      std::ifstream comm("/proc/self/task/" + std::to_string(tid) + "/comm");
      std::string name;
      std::getline(comm, name);
      times.byThread[tid] = {name, static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6};
    }
    closedir(tasks);
    return times;
  }
  // The threads' CPU from `before` to these times, the largest first: "name(tid) ms".
  std::vector<std::pair<double, std::string>> Since(const ThreadTimes& before) const {
    std::vector<std::pair<double, std::string>> spent;
    for (const auto& [tid, entry] : byThread) {
      const auto old = before.byThread.find(tid);
      const double ms = entry.second - (old != before.byThread.end() ? old->second.second : 0.0);
      if (ms > 0) spent.emplace_back(ms, entry.first + "(" + std::to_string(tid) + ")");
    }
    std::sort(spent.begin(), spent.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    return spent;
  }
};

// CLOCK_MONOTONIC in seconds.
double MonotonicSeconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Process CPU time, in milliseconds.
double ProcessCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

void BM_TrendScreenHour(benchmark::State& state) {
  const int functionId = static_cast<int>(state.range(0));
  bench_upload::Installation* installation = bench_upload::ReadyInstallation(state);
  if (installation == nullptr) return;
  // On a stopped clock, as in every dtmframe command: a refresh is what its
  // "--wait 1000" step makes it, however long the machine takes.
  const platform::ScopedStoppedClock clock;
  frame::cmd::Arguments arguments;
  std::ostringstream out, err;
  frame::cmd::OnlineSession session(arguments, out, err);
  if (!ConnectSessionWithoutLatency(state, installation->project, session, err)) return;
  frame::Frame& frame = session.GetFrame();
  std::string error;
  constexpr int kRefreshes = 3600;
  std::vector<std::string> rest;
  std::vector<frame::UserStep> step;
  frame::ExtractUserSteps({"--wait", "1000"}, &rest, &step, err);
  double total = 0, slowest = 0;
  std::int64_t refreshes = 0, slowestAt = 0;
  // Under callgrind: the instructions of each refresh, in every thread.
  const bench_callgrind::Counter counter;
  double instructions = 0, mostInstructions = 0, mostLaterInstructions = 0;
  std::int64_t mostInstructionsAt = 0;
  bool counted = counter.Counting();
  std::vector<std::pair<double, std::string>> slowestThreads;
  double slowestStartS = 0, slowestEndS = 0;
  Milliseconds opening{};
  // A warm-up open with one refresh, uncounted: the process's first open and
  // first refresh pay what the later ones find made (the font configuration
  // and the fonts the charts draw with, whose cost depends on the fonts the
  // machine has, the configuration's first parse), and the figures measure
  // the screen's refreshes, not the machine's set-up.
  {
    const std::wstring warmUp = frame.OpenFunction(session.Instance(), functionId, &error);
    if (warmUp.empty()) {
      state.SkipWithError(("the warm-up open failed: " + error).c_str());
      return;
    }
    frame.Settle();
    frame::UserStepContext context{frame, frame.UserInterfaces().Find(warmUp)->window, [&frame] { frame.Settle(); },
                                   out};
    const bool stepped = frame::RunUserSteps(step, context, &error);
    const bool closed = frame.CloseFunction(warmUp) != frame::CloseOutcome::Refused;
    frame.Settle();
    if (!stepped || !closed) {
      state.SkipWithError(("the warm-up refresh failed: " + (stepped ? std::string("the screen refused to close") : error))
                              .c_str());
      return;
    }
  }
  for (auto _ : state) {
    const auto openStart = std::chrono::steady_clock::now();
    const std::wstring invokeId = frame.OpenFunction(session.Instance(), functionId, &error);
    if (invokeId.empty()) {
      state.SkipWithError(("open failed: " + error).c_str());
      break;
    }
    frame.Settle();
    opening = std::max<Milliseconds>(opening, std::chrono::steady_clock::now() - openStart);
    frame::UserStepContext context{frame, frame.UserInterfaces().Find(invokeId)->window, [&frame] { frame.Settle(); },
                                   out};
    ThreadTimes threadsBefore = ThreadTimes::Now();
    for (int i = 0; i < kRefreshes; ++i) {
      const double startS = MonotonicSeconds();
      const double start = ProcessCpuMs();
      counter.Start();
      const bool stepped = frame::RunUserSteps(step, context, &error);
      const double executed = counter.Stop();
      const double spent = ProcessCpuMs() - start;
      if (!stepped) {
        state.SkipWithError(("steps failed: " + error).c_str());
        break;
      }
      if (executed < 0) counted = false;
      instructions += executed;
      if (executed > mostInstructions) {
        mostInstructions = executed;
        mostInstructionsAt = i;
      }
      if (i > 0) mostLaterInstructions = std::max(mostLaterInstructions, executed);
      ThreadTimes threadsAfter = ThreadTimes::Now();  // outside the measured span
      total += spent;
      if (spent > slowest) {
        slowest = spent;
        slowestAt = i;
        slowestThreads = threadsAfter.Since(threadsBefore);
        slowestStartS = startS;
        slowestEndS = MonotonicSeconds();
      }
      threadsBefore = std::move(threadsAfter);
      ++refreshes;
    }
    if (frame.CloseFunction(invokeId) == frame::CloseOutcome::Refused) state.SkipWithError("the screen refused to close");
  }
  if (refreshes > 0) {
    state.counters["cpu_ms_per_refresh"] = total / static_cast<double>(refreshes);
    state.counters["slowest_refresh_cpu_ms"] = slowest;
    state.counters["slowest_refresh_at"] = static_cast<double>(slowestAt);
    state.counters["refreshes"] = static_cast<double>(refreshes);
    state.counters["open_ms"] = opening.count();
    std::string label = "slowest refresh by thread:";
    for (std::size_t i = 0; i < slowestThreads.size() && i < 3; ++i) {
      char ms[32];
      std::snprintf(ms, sizeof ms, " %.1f ms", slowestThreads[i].first);
      label += " " + slowestThreads[i].second + ms;
    }
    if (counted) {
      state.counters["instructions_per_refresh"] = instructions / static_cast<double>(refreshes);
      state.counters["slowest_refresh_instructions"] = mostInstructions;
      state.counters["slowest_refresh_instructions_at"] = static_cast<double>(mostInstructionsAt);
      state.counters["slowest_later_refresh_instructions"] = mostLaterInstructions;
    }
    state.SetLabel(label);
    if (!slowestThreads.empty()) state.counters["slowest_refresh_top_thread_ms"] = slowestThreads.front().first;
    // When it ran (CLOCK_MONOTONIC, as "perf record -k CLOCK_MONOTONIC" stamps
    // its samples): the window to look at in a profile of the run.
    state.counters["slowest_refresh_start_s"] = slowestStartS;
    state.counters["slowest_refresh_end_s"] = slowestEndS;
  }
  session.Finish(frame::cmd::kOk);
}
// A sensor trend, the thermocouple screen with its rewrite, a monitor's two
// charts, a large chart.
BENCHMARK(BM_TrendScreenHour)->Arg(9711)->Arg(9727)->Arg(710)->Arg(318)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) { return bench_goals::Main(argc, argv); }
