// Requests per second through the transaction manager: queue, worker and a
// zero-latency data source (values from a table, no device transaction).
//
// BM_QueuedRequests/N queues N synchronous one-item reads at once and waits
// until the worker has completed the last; the counter requests_per_second
// is the throughput of the queue and the worker. Between two batches the
// idle worker polls its queue every 10 ms, so a batch pays that poll once:
// small batches show the poll, large ones the per-request cost.
//
// Logging is off: the figure measures the engine, not the log.
#include <benchmark/benchmark.h>
#include <log4cxx/level.h>
#include <log4cxx/logger.h>

#include <memory>
#include <thread>
#include <vector>

#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/Request.h"
#include "CoreLib/DtmLib/TransactionManager.h"
#include "bench/Goals.h"
#include "tests/support/FakeDataSource.h"

namespace {

void BM_QueuedRequests(benchmark::State& state) {
  DtmLib::Logger()->setLevel(log4cxx::Level::getOff());
  const auto batch = static_cast<std::size_t>(state.range(0));

  FakeDataSource source;
  source.Initialize();
  source.SetValue(L"PV", com::Variant::R4(21.5f));
  auto* tm = new DtmLib::TransactionManager();
  tm->SetOfflineDataSource(&source);
  tm->SwitchDatasource(DtmLib::DatasourceStatus_Offline);
  HANDLE worker = nullptr;
  if (!DtmLib::CreateNewThread(tm, &worker)) {
    state.SkipWithError("worker not started");
    delete tm;
    return;
  }

  std::vector<std::unique_ptr<DtmLib::DtmReadRequest>> requests(batch);
  for (auto& request : requests) {
    request = std::make_unique<DtmLib::DtmReadRequest>();
    request->SetSynchronous(TRUE);
    request->Items().Add(DtmLib::Item(L"PV"));
  }
  for (auto _ : state) {
    for (auto& request : requests) {
      request->SetState(DtmLib::Request::kQueued);
      tm->AddRequestToQueue(request.get());
    }
    DtmLib::Request* last = requests.back().get();
    // Equal priorities: the last request queued is not necessarily the last
    // served, so wait for every one.
    for (auto& request : requests) {
      while (request->GetState() != DtmLib::Request::kCompleted) std::this_thread::yield();
    }
    benchmark::DoNotOptimize(last);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * batch));
  state.counters["requests_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations() * batch), benchmark::Counter::kIsRate);

  tm->StopThread();
  WaitForSingleObject(worker, INFINITE);
  CloseHandle(worker);
  delete tm;
}
BENCHMARK(BM_QueuedRequests)->Arg(1)->Arg(100)->Arg(1000)->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench_goals::Main(argc, argv); }
