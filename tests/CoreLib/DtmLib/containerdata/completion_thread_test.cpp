// Completions that come from the DTM object's worker thread: the worker takes
// the container's IDtmDataExchange out of the Global Interface Table, so its
// calls run on the container's thread while that thread pumps, and the
// completion reaches the callback through the container window's message.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <thread>

#include "CoreLib/DtmLib/Proxies/GenericDtmProxies.h"
#include "platform/com/git.h"
#include "platform/win/clock.h"
#include "tests/CoreLib/DtmLib/containerdata/ContainerDataFixture.h"

namespace container_data_test {
namespace {

using DtmLib::ItemValueResultCollection;
namespace Status = DtmLib::Status;

// The DTM object's worker: answers each handed request through the
// container's interface from the table, after an optional delay.
class CompletionWorker {
 public:
  struct Job {
    bool write = false;
    std::wstring requestId;
    com::SafeArray results;
    ULONG status = 0;
    DWORD delayMs = 0;
  };

  explicit CompletionWorker(DWORD cookie) : cookie_(cookie) {
    thread_ = std::thread([this] { Run(); });
  }
  ~CompletionWorker() { Stop(); }

  void Hand(Job job) {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
    ++handed_;
    wake_.notify_one();
  }
  int Answered() const { return answered_.load(); }
  int Handed() {
    std::lock_guard lock(mutex_);
    return handed_;
  }
  DWORD ThreadId() const { return threadId_.load(); }

  // Lets the container thread serve the worker's calls until every handed
  // job is answered.
  void PumpUntilAnswered() {
    while (Answered() < Handed()) {
      PumpMessages();
      Sleep(1);
    }
    PumpMessages();
  }
  void Stop() {
    if (!thread_.joinable()) return;
    PumpUntilAnswered();
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
      wake_.notify_one();
    }
    while (!finished_.load()) {  // the worker may still release its proxy through this thread
      PumpMessages();
      Sleep(1);
    }
    thread_.join();
  }

 private:
  void Run() {
    {
      com::ScopedCoInit com;
      threadId_ = GetCurrentThreadId();
      com::ComPtr<IDtmDataExchange> container;
      com::GetGlobalInterfaceTable()->GetInterfaceFromGlobal(cookie_, uuidof<IDtmDataExchange>(), container.OutVoid());
      for (;;) {
        Job job;
        {
          std::unique_lock lock(mutex_);
          wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
          if (jobs_.empty()) break;
          job = std::move(jobs_.front());
          jobs_.pop_front();
        }
        if (job.delayMs > 0) Sleep(job.delayMs);
        if (container) {
          com::Bstr id(job.requestId);
          if (job.write) {
            container->WriteAsyncCallback(job.results.get(), id.get(), job.status);
          } else {
            container->ReadAsyncCallback(job.results.get(), id.get(), job.status);
          }
        }
        ++answered_;
      }
    }
    finished_ = true;
  }

  DWORD cookie_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  int handed_ = 0;
  bool stop_ = false;
  std::atomic<int> answered_{0};
  std::atomic<bool> finished_{false};
  std::atomic<DWORD> threadId_{0};
};

class CompletionThreadTest : public ContainerDataTest {
 protected:
  void SetUp() override {
    ContainerDataTest::SetUp();
    DtmLib::RegisterGenericDtmProxies();
    ASSERT_EQ(com::GetGlobalInterfaceTable()->RegisterInterfaceInGlobal(
                  static_cast<IDtmDataExchange*>(dataExchange.get()), uuidof<IDtmDataExchange>(), &cookie_),
              S_OK);
    worker = std::make_unique<CompletionWorker>(cookie_);
  }
  void TearDown() override {
    worker.reset();
    com::GetGlobalInterfaceTable()->RevokeInterfaceFromGlobal(cookie_);
    ContainerDataTest::TearDown();
  }
  // Every queued request goes to the worker, answered with good values.
  void AnswerFromWorker(DWORD delayMs = 0) {
    queue().onQueued = [this, delayMs](const QueuedRequest& request) {
      CompletionWorker::Job job;
      job.write = request.write;
      job.requestId = request.requestId;
      job.results = com::SafeArray(request.write ? WriteResultArray(request.names, Status::kSuccess)
                                                 : ReadResultArray(request.names, Status::kSuccess));
      job.delayMs = delayMs;
      worker->Hand(std::move(job));
    };
  }

  std::unique_ptr<CompletionWorker> worker;
  DWORD cookie_ = 0;
};

TEST_F(CompletionThreadTest, SyncReadCompletesFromTheWorkerThroughTheReadMessage) {
  AnswerFromWorker();
  auto items = Items({L"PV", L"SV"});
  ItemValueResultCollection results;

  EXPECT_EQ(exchange().ReadItems(items, results), S_OK);

  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results.at(1).GetName(), L"SV");
  EXPECT_EQ(Count(DtmLib::kAsyncReadCallbackMessage), 1u);
  ASSERT_EQ(dataExchange->callThreads.size(), 1u);
  EXPECT_EQ(dataExchange->callThreads[0], GetCurrentThreadId());  // the incoming call ran here
  EXPECT_NE(worker->ThreadId(), GetCurrentThreadId());
  EXPECT_EQ(exchange().GetPendingRequestCount(), 0u);

  auto values = Values({L"A"});
  DtmLib::ItemResultCollection writeResults;
  EXPECT_EQ(exchange().WriteItems(values, writeResults), S_OK);
  ASSERT_EQ(writeResults.size(), 1u);
  EXPECT_EQ(writeResults.at(0).GetStatus(), Status::kSuccess);
  EXPECT_EQ(Count(DtmLib::kAsyncWriteCallbackMessage), 1u);
}

// Refresh reads answered by the worker while some are cancelled and one sync
// read times out: every answered request is delivered once, no cancelled one
// at all, and the late answers are dropped.
TEST_F(CompletionThreadTest, BurstOfReadsWithCancelsAndALateAnswer) {
  AnswerFromWorker();
  RecordingTarget page;
  constexpr int kReads = 24;
  for (int i = 0; i < kReads; ++i) {
    auto items = Items({L"PV"});
    exchange().AsyncReadItems(L"refresh::" + std::to_wstring(i), items, &page);
    if (i % 3 == 0) exchange().CancelCallback(L"refresh::" + std::to_wstring(i));
    if (i % 4 == 1) PumpMessages();
  }
  worker->PumpUntilAnswered();

  std::set<std::wstring> delivered;
  for (const auto& read : page.reads)
    EXPECT_TRUE(delivered.insert(read.context).second) << platform::Narrow(read.context);
  for (int i = 0; i < kReads; ++i) {
    const std::wstring id = L"refresh::" + std::to_wstring(i);
    EXPECT_EQ(delivered.count(id), i % 3 == 0 ? 0u : 1u) << platform::Narrow(id);
  }
  EXPECT_EQ(exchange().GetPendingRequestCount(), 0u);

  // A synchronous read whose answer comes after its time-out.
  AnswerFromWorker(60);
  exchange().SetTransactionTimeOut(10);
  auto items = Items({L"PV"});
  ItemValueResultCollection results;
  EXPECT_EQ(exchange().ReadItems(items, results), DtmLib::kSyncRequestTimedOut);
  log.Clear();
  worker->PumpUntilAnswered();
  EXPECT_TRUE(results.empty());
  EXPECT_EQ(log.At("ERROR", "IDtmActiveXControl::ReadAsyncCallback Callback or resultCollection null").size(), 1u);
  EXPECT_EQ(exchange().GetPendingRequestCount(), 0u);
}

}  // namespace
}  // namespace container_data_test
