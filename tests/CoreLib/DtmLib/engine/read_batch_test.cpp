// An upload's batch on the transaction worker: each item is a transaction of
// its own with the frame, the observer hears of every item in order on the
// worker, and the batch ends where the observer says so, when the worker is
// stopped, and when the caller gives it up while an item is being read.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CoreLib/DtmLib/UploadDownload/ReadBatch.h"
#include "EngineFixture.h"

using namespace DtmLib;
using engine_test::Engine;
using engine_test::WaitUntil;

namespace {

// Records the observer calls as "before N" / "after N <status> <result name>"
// with the thread they ran on; ends the batch at the chosen step.
class RecordingObserver final : public ReadBatchObserver {
 public:
  std::size_t stopBefore = SIZE_MAX;
  std::size_t stopAfter = SIZE_MAX;

  bool BeforeItem(std::size_t index) override {
    Add(L"before " + std::to_wstring(index));
    return index != stopBefore;
  }
  bool AfterItem(std::size_t index, StatusCode status, const ItemValueResult& result) override {
    Add(L"after " + std::to_wstring(index) + L" " + std::to_wstring(status) + L" " + result.GetName());
    return index != stopAfter;
  }
  std::vector<std::wstring> Calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  std::vector<DWORD> Threads() const {
    std::lock_guard lock(mutex_);
    return threads_;
  }

 private:
  void Add(std::wstring call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
    threads_.push_back(GetCurrentThreadId());
  }
  mutable std::mutex mutex_;
  std::vector<std::wstring> calls_;
  std::vector<DWORD> threads_;
};

std::unique_ptr<ReadBatchRequest> MakeBatch(ReadBatchObserver* observer, const std::vector<std::wstring>& items) {
  auto batch = std::make_unique<ReadBatchRequest>(observer);
  batch->SetSynchronous(TRUE);
  batch->SetPriority(2);
  batch->SetRequestId(L"upload");
  for (const std::wstring& item : items) batch->Items().Add(Item(item));
  return batch;
}

// Completed and no longer touched by the worker: the test may free it.
bool Finished(const ReadBatchRequest& batch) {
  return batch.GetState() == Request::kCompleted && batch.IsFinished();
}

// Queues the batch, starts the worker and waits until the batch has completed
// and the worker has let go of it; false when either does not come.
bool RunToTheEnd(Engine& engine, ReadBatchRequest& batch) {
  if (!engine.tm().AddRequestToQueue(&batch)) return false;
  engine.Start();
  return batch.WaitCompleted(std::chrono::seconds(30)) && WaitUntil([&] { return Finished(batch); });
}

}  // namespace

TEST(ReadBatch, EachItemIsATransactionOfItsOwnAndTheObserverHearsOfEachInOrderOnTheWorker) {
  Engine engine;
  engine.UseTransactions(engine.offline);
  RecordingObserver observer;
  auto batch = MakeBatch(&observer, {L"A", L"B", L"C"});
  ASSERT_TRUE(RunToTheEnd(engine, *batch));

  EXPECT_EQ(batch->GetStatusCode(), Status::kSuccess);
  EXPECT_EQ(observer.Calls(), (std::vector<std::wstring>{L"before 0", L"after 0 0 A", L"before 1", L"after 1 0 B",
                                                         L"before 2", L"after 2 0 C"}));
  const auto transactions = engine.comm->Transactions();
  ASSERT_EQ(transactions.size(), 3u);
  EXPECT_NE(transactions[0].request.find(L"item=A"), std::wstring::npos);
  EXPECT_NE(transactions[2].request.find(L"item=C"), std::wstring::npos);
  for (const auto& transaction : transactions) EXPECT_EQ(transaction.threadId, engine.frame.Id());
  EXPECT_EQ(engine.comm->MaxOutstanding(), 1);
  // The observer runs on the worker, never on the frame's thread.
  const std::vector<DWORD> threads = observer.Threads();
  for (DWORD thread : threads) {
    EXPECT_EQ(thread, threads.front());
    EXPECT_NE(thread, engine.frame.Id());
  }
}

TEST(ReadBatch, TheObserverEndsTheBatchBeforeOrAfterAnItem) {
  struct Case {
    const char* name;
    std::size_t stopBefore;
    std::size_t stopAfter;
    std::vector<std::wstring> read;
    std::vector<std::wstring> calls;
  };
  const Case cases[] = {
      {"a cancel before the second item", 1, SIZE_MAX, {L"A"}, {L"before 0", L"after 0 0 A", L"before 1"}},
      {"a limit reached after the second item", SIZE_MAX, 1, {L"A", L"B"},
       {L"before 0", L"after 0 0 A", L"before 1", L"after 1 0 B"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Engine engine;
    for (const wchar_t* item : {L"A", L"B", L"C"}) engine.offline.SetValue(item, com::Variant::I4(1));
    std::vector<std::wstring> read;
    std::mutex readLock;
    engine.offline.SetHook([&](Request& request) {
      std::lock_guard lock(readLock);
      read.push_back(static_cast<DtmReadRequest&>(request).Items().at(0).GetName());
    });
    RecordingObserver observer;
    observer.stopBefore = c.stopBefore;
    observer.stopAfter = c.stopAfter;
    auto batch = MakeBatch(&observer, {L"A", L"B", L"C"});
    ASSERT_TRUE(RunToTheEnd(engine, *batch));
    EXPECT_EQ(batch->GetStatusCode(), Status::kSuccess);
    EXPECT_EQ(observer.Calls(), c.calls);
    std::lock_guard lock(readLock);
    EXPECT_EQ(read, c.read);
  }
}

TEST(ReadBatch, AStoppedWorkerEndsTheBatchBeforeTheNextItem) {
  Engine engine;
  for (const wchar_t* item : {L"A", L"B", L"C"}) engine.offline.SetValue(item, com::Variant::I4(1));
  DtmLib::TransactionManager* tm = &engine.tm();
  engine.offline.SetHook([tm](Request& request) {
    // The DTM object is released while the second item is read.
    if (static_cast<DtmReadRequest&>(request).Items().at(0).GetName() == L"B") tm->StopThread();
  });
  RecordingObserver observer;
  auto batch = MakeBatch(&observer, {L"A", L"B", L"C"});
  ASSERT_TRUE(engine.tm().AddRequestToQueue(batch.get()));
  engine.Start();
  ASSERT_TRUE(batch->WaitCompleted(std::chrono::seconds(30)));
  engine.Join();

  EXPECT_TRUE(Finished(*batch));
  EXPECT_EQ(batch->GetStatusCode(), Status::kDtmReleased);
  EXPECT_EQ(observer.Calls(), (std::vector<std::wstring>{L"before 0", L"after 0 0 A", L"before 1", L"after 1 0 B"}));
  EXPECT_EQ(engine.offline.Served().size(), 2u);
}

TEST(ReadBatch, AGivenUpBatchNeverCallsItsObserverAgain) {
  Engine engine;
  for (const wchar_t* item : {L"A", L"B", L"C"}) engine.offline.SetValue(item, com::Variant::I4(1));
  platform::win::UniqueHandle reading(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  platform::win::UniqueHandle detached(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  HANDLE readingHandle = reading.get();
  HANDLE detachedHandle = detached.get();
  engine.offline.SetHook([=](Request& request) {
    if (static_cast<DtmReadRequest&>(request).Items().at(0).GetName() != L"B") return;
    SetEvent(readingHandle);
    WaitForSingleObject(detachedHandle, INFINITE);
  });
  auto observer = std::make_unique<RecordingObserver>();
  auto batch = MakeBatch(observer.get(), {L"A", L"B", L"C"});
  ASSERT_TRUE(engine.tm().AddRequestToQueue(batch.get()));
  engine.Start();
  ASSERT_EQ(WaitForSingleObject(reading.get(), 30000), WAIT_OBJECT_0);
  // The caller gives up while item B is read, and its observer goes with it.
  batch->Detach();
  const std::vector<std::wstring> calls = observer->Calls();
  observer.reset();
  SetEvent(detached.get());
  ASSERT_TRUE(batch->WaitCompleted(std::chrono::seconds(30)));
  ASSERT_TRUE(WaitUntil([&] { return Finished(*batch); }));

  EXPECT_EQ(calls, (std::vector<std::wstring>{L"before 0", L"after 0 0 A", L"before 1"}));
  // Nothing after the item being read when the caller gave up.
  EXPECT_EQ(engine.offline.Served().size(), 2u);
}
