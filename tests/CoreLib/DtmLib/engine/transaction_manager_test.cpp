// The transaction manager on a real frame-thread loop: the worker serves the
// queue by priority through the current data source, one transaction with
// the frame at a time; the outcomes of a transaction; the data-source switch;
// the shut-down.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "EngineFixture.h"
#include "platform/win/clock.h"

using namespace DtmLib;
using engine_test::Engine;
using engine_test::LogCapture;
using engine_test::RecordingDataExchange;
using engine_test::WaitUntil;

namespace {

// Builds a read of one item whose name follows from the id: request "r" reads "ITEM_r", so a test
// can prepare the matching value in a data source. The queue is handed only the raw pointer. The
// returned owner must therefore live until the worker is done with the request.
std::unique_ptr<DtmReadRequest> MakeRead(LONG priority, const std::wstring& requestId,
                                         const std::wstring& invokeId = L"ui-1") {
  auto request = std::make_unique<DtmReadRequest>();
  request->SetSynchronous(TRUE);
  request->SetPriority(priority);
  request->SetRequestId(requestId.c_str());
  request->SetInvokeId(invokeId.c_str());
  request->Items().Add(Item(L"ITEM_" + requestId));
  return request;
}

// A synchronous request the worker has completed and no longer touches, so
// that the test may free it.
bool Completed(const Request& request) {
  return request.GetState() == Request::kCompleted && request.IsFinished();
}

// The owner of asynchronous requests: hands the results to the requester, as
// the DTM object does, records the completion and deletes the request.
class RecordingOwner : public RequestCompletionHandler {
 public:
  // Holds copies of what the tests check, because the request itself is deleted before the
  // callback returns.
  struct Completion {
    std::wstring requestId;
    StatusCode status;
    bool hadRequester;
  };
  // The order matters: the requester is called first, then the completion is recorded, then the
  // request is deleted. A test that sees the completion thus knows that the requester's call has
  // already returned. The requester is called outside the lock, so a slow call does not block a
  // test that polls Completions.
  LONG ReadAsyncCallback(DtmReadRequest* request) override {
    IDtmDataExchange* requester = request->GetRequester();
    if (requester) requester->ReadAsyncCallback(nullptr, request->GetRequestId(), request->GetStatusCode());
    {
      std::lock_guard lock(mutex_);
      completions_.push_back({com::BstrToWString(request->GetRequestId()), request->GetStatusCode(), requester != nullptr});
    }
    delete request;
    return 0;
  }
  LONG WriteAsyncCallback(DtmWriteRequest* request) override {
    delete request;
    return 0;
  }
  // Returns a copy made under the lock, since the test polls while the worker may still be adding
  // entries.
  std::vector<Completion> Completions() const {
    std::lock_guard lock(mutex_);
    return completions_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Completion> completions_;
};

}  // namespace

TEST(TransactionManager, ServesTheHighestPriorityFirstOneTransactionAtATime) {
  Engine engine;
  engine.UseTransactions(engine.offline);
  // The priorities are neither sorted nor all positive, so arrival order cannot pass for priority
  // order. Sorted downwards they are 5, 4, 3, 2, 1, -4, which gives d, f, b, c, a, e.
  const std::vector<std::pair<LONG, std::wstring>> queued = {{1, L"a"}, {3, L"b"}, {2, L"c"}, {5, L"d"}, {-4, L"e"}, {4, L"f"}};
  std::vector<std::unique_ptr<DtmReadRequest>> requests;
  for (const auto& [priority, id] : queued) {
    requests.push_back(MakeRead(priority, id));
    ASSERT_TRUE(engine.tm().AddRequestToQueue(requests.back().get()));
  }
  // The worker starts only after all six requests are queued. If it ran earlier it could take "a"
  // before the more urgent ones had arrived.
  engine.Start();
  ASSERT_TRUE(WaitUntil([&] {
    for (const auto& request : requests)
      if (!Completed(*request)) return false;
    return true;
  }));

  EXPECT_EQ(engine.offline.Served(), (std::vector<std::wstring>{L"d", L"f", L"b", L"c", L"a", L"e"}));
  EXPECT_TRUE(engine.online.Served().empty());
  for (const auto& request : requests) {
    const std::wstring id = com::BstrToWString(request->GetRequestId());
    SCOPED_TRACE(platform::Narrow(id));
    EXPECT_EQ(request->GetStatusCode(), Status::kSuccess);
    ASSERT_EQ(request->Results().size(), 1u);
    // Each request received the answer to its own transaction.
    EXPECT_EQ(request->Results().at(0).GetStringValue(), L"value of <read item=ITEM_" + id + L"/>");
  }
  const auto transactions = engine.comm->Transactions();
  ASSERT_EQ(transactions.size(), queued.size());
  // Six requests were waiting, yet the frame never had more than one open transaction.
  EXPECT_EQ(engine.comm->MaxOutstanding(), 1);
  // The worker makes the calls, but each one must arrive on the frame's own thread.
  for (const auto& transaction : transactions) EXPECT_EQ(transaction.threadId, engine.frame.Id());
  // All the requests carry the invoke id "ui-1", so differing ids here show that a transaction
  // gets an id of its own. Answers are matched by that id.
  EXPECT_NE(transactions[0].invokeId, transactions[1].invokeId);
}

// Runs each row of a table on a fresh engine: the row's setUp breaks or changes one thing, one
// request is queued, and the status and the number of transactions are compared. Rows that answer
// late or wrongly do so through the frame's answer callback.
TEST(TransactionManager, TransactionOutcomes) {
  struct Case {
    const char* name;
    std::function<void(Engine&)> setUp;
    StatusCode status;
    bool sent;  // the frame received the request
  };
  // Replaces the frame's reply with the given action. The callback is kept by the frame and runs
  // after setUp has returned, so it holds the manager's address and its own copy of the action
  // instead of references to locals.
  auto answerWith = [](Engine& engine, std::function<void(TransactionManager&, const std::wstring&)> act) {
    TransactionManager* tm = &engine.tm();
    engine.comm->SetAnswer([tm, act](const std::wstring& id, const std::wstring&) { act(*tm, id); });
  };
  // E_FAIL means "no answer call has returned yet"; the rows that use this expect S_FALSE or S_OK.
  // It is atomic because the answer callback writes it while the test polls it, and it is declared
  // outside the loop so that it outlives each engine.
  std::atomic<HRESULT> answerResult{E_FAIL};
  const Case cases[] = {
      {"answered", [](Engine&) {}, Status::kSuccess, true},
      {"answer with another invoke id",
       [&](Engine& e) {
         answerWith(e, [&](TransactionManager& tm, const std::wstring& id) {
           // The id differs from that of the open transaction, so the answer is turned away and
           // the worker goes on waiting until its time runs out.
           answerResult = tm.OnTransactionResponse(com::Bstr(id + L"-other").get(), com::Bstr(L"late").get());
         });
       },
       Status::kTimeout, true},
      {"answer without invoke id",
       [&](Engine& e) {
         answerWith(e, [&](TransactionManager& tm, const std::wstring&) {
           // A null id matches no transaction and ends the same way as a wrong one.
           answerResult = tm.OnTransactionResponse(nullptr, com::Bstr(L"late").get());
         });
       },
       Status::kTimeout, true},
      {"empty answer",
       [&](Engine& e) {
         answerWith(e, [&](TransactionManager& tm, const std::wstring& id) {
           // The id is right and only the text is empty: that counts as a valid answer, not as a
           // missing one.
           answerResult = tm.OnTransactionResponse(com::Bstr(id).get(), com::Bstr(L"").get());
         });
       },
       Status::kSuccess, true},
      {"no answer", [&](Engine& e) { answerWith(e, [](TransactionManager&, const std::wstring&) {}); }, Status::kTimeout,
       true},
      {"abort while waiting",
       [&](Engine& e) { answerWith(e, [](TransactionManager& tm, const std::wstring&) { tm.AbortCommunication(); }); },
       Status::kNotConnected, true},
      {"stop while waiting",
       [&](Engine& e) { answerWith(e, [](TransactionManager& tm, const std::wstring&) { tm.StopThread(); }); },
       Status::kGeneralFailure, true},
      {"frame refuses", [](Engine& e) { e.comm->SetAccept(false); }, Status::kFrameRefused, true},
      {"frame call fails", [](Engine& e) { e.comm->SetFailure(E_UNEXPECTED); }, Status::kFrameRefused, true},
      {"no communication cookie", [](Engine& e) { e.tm().ClearCommunicationCookie(); },
       Status::kNoCommunicationInterface, false},
      {"communication revoked from the table",
       [](Engine& e) {
         // The manager still holds its cookie here, unlike in the row before, but the interface
         // table no longer knows it. Both rows must end in the same status, without a call to the
         // frame. The revoking is run on the frame's thread.
         e.frame.Run([&] { com::GetGlobalInterfaceTable()->RevokeInterfaceFromGlobal(e.commCookie); });
       },
       Status::kNoCommunicationInterface, false},
      {"aborted before", [](Engine& e) { e.tm().AbortCommunication(); }, Status::kNotConnected, false},
      {"not connected", [](Engine& e) { e.tm().SetCommunicationStatus(CommunicationStatus_NotConnected); },
       Status::kNotConnected, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this reset the result of the previous row would end the wait for the answer below at
    // once.
    answerResult = E_FAIL;
    Engine engine(200);
    engine.UseTransactions(engine.offline);
    // Runs before the request is queued and the worker started, so the changed condition already
    // holds when the worker reaches the request.
    c.setUp(engine);
    auto request = MakeRead(2, L"r");
    ASSERT_TRUE(engine.tm().AddRequestToQueue(request.get()));
    engine.Start();
    // Failures have to complete the request as well; otherwise a synchronous caller would wait for
    // good.
    ASSERT_TRUE(WaitUntil([&] { return Completed(*request); }));
    EXPECT_EQ(request->GetStatusCode(), c.status);
    ASSERT_EQ(request->Results().size(), 1u);
    // The status is found both on the request and on its single item result, so a caller that
    // looks at only one of them still sees the failure.
    EXPECT_EQ(request->Results().at(0).GetStatus(), c.status);
    // A call that the frame refuses or fails still counts as received. The status "not connected"
    // set beforehand does not stop the call either, whereas an earlier abort does.
    EXPECT_EQ(engine.comm->Transactions().size(), c.sent ? 1u : 0u);
    // The frame's answer call returns after it has completed the request.
    const bool answered = std::string(c.name).find("invoke id") != std::string::npos ||
                          std::string(c.name) == "empty answer";
    if (answered) {
      // Also keeps the engine alive until the callback has stored its result, because the engine
      // is destroyed at the end of each round.
      ASSERT_TRUE(WaitUntil([&] { return answerResult.load() != E_FAIL; }));
    }
    if (std::string(c.name).find("invoke id") != std::string::npos) {
      // S_FALSE tells the frame that the answer was not used, without reporting an error.
      EXPECT_EQ(answerResult.load(), S_FALSE);
    }
    if (std::string(c.name) == "empty answer") {
      EXPECT_EQ(answerResult.load(), S_OK);
      EXPECT_EQ(request->Results().at(0).GetStringValue(), L"");
    }
  }
}

TEST(TransactionManager, SwitchesDataSourceOnlyBetweenRequests) {
  Engine engine;
  engine.offline.SetValue(L"ITEM_first", com::Variant::I4(1));
  engine.online.SetValue(L"ITEM_second", com::Variant::I4(2));
  engine.online.SetValue(L"ITEM_third", com::Variant::I4(3));
  TransactionManager* tm = &engine.tm();
  // While the first request is served, the DTM goes online.
  engine.offline.SetHook([tm](Request& request) {
    // The switch happens in the middle of serving "first". The id check is needed because the hook
    // stays installed: without it "fourth", which is served offline later, would switch the
    // manager online again.
    if (com::BstrToWString(request.GetRequestId()) == L"first") tm->SwitchDatasource(DatasourceStatus_Online);
  });
  auto first = MakeRead(3, L"first");
  auto second = MakeRead(2, L"second");
  auto third = MakeRead(1, L"third");
  for (auto* r : {first.get(), second.get(), third.get()}) ASSERT_TRUE(engine.tm().AddRequestToQueue(r));
  // The chosen source becomes the current one only when the worker takes it over, so before the
  // start there is none.
  EXPECT_EQ(engine.tm().GetCurrentDataSource(), nullptr);
  engine.Start();
  // "third" has the lowest priority, so once it is complete the other two are complete too.
  ASSERT_TRUE(WaitUntil([&] { return Completed(*third); }));

  EXPECT_EQ(engine.offline.Served(), std::vector<std::wstring>{L"first"});
  EXPECT_EQ(engine.online.Served(), (std::vector<std::wstring>{L"second", L"third"}));
  EXPECT_EQ(first->GetStatusCode(), Status::kSuccess);  // served by the source it started on
  // Only the online source was given this item, with the value 2.
  EXPECT_EQ(second->Results().at(0).GetIntValue(), 2);
  EXPECT_EQ(engine.tm().GetCurrentDataSource(), &engine.online);

  // Back offline for the next request.
  engine.tm().SwitchDatasource(DatasourceStatus_Offline);
  auto fourth = MakeRead(2, L"fourth");
  ASSERT_TRUE(engine.tm().AddRequestToQueue(fourth.get()));
  // The worker was idle when the switch was made from the test's thread; it has to take up the new
  // source before it serves this request.
  ASSERT_TRUE(WaitUntil([&] { return Completed(*fourth); }));
  EXPECT_EQ(engine.offline.Served(), (std::vector<std::wstring>{L"first", L"fourth"}));
}

TEST(TransactionManager, WithoutAChosenDataSourceRequestsFailButComplete) {
  // Declared before the engine, so it is already capturing when the worker starts and is destroyed
  // after the engine.
  LogCapture log;
  Engine engine;
  engine.tm().SwitchDatasource(DatasourceStatus_NotConfigured);
  auto request = MakeRead(2, L"r");
  ASSERT_TRUE(engine.tm().AddRequestToQueue(request.get()));
  engine.Start();
  ASSERT_TRUE(WaitUntil([&] { return Completed(*request); }));
  // The request fails, but it still reaches the completed state that a synchronous caller waits
  // for.
  EXPECT_EQ(request->GetStatusCode(), Status::kGeneralFailure);
  EXPECT_TRUE(log.Has("ERROR", "TransactionManager::ChangeDatasource _DatasourceStatus is configured"));
  EXPECT_TRUE(engine.offline.Served().empty());

  // With no current source there is no cache to expire; the call logs the error and returns.
  engine.tm().ExpireAllItemsCache();
  EXPECT_TRUE(log.Has("ERROR", "TransactionManager::ExpireAllItemsCache DataSource null "));
}

TEST(TransactionManager, ExpiresTheCurrentDataSourcesCache) {
  Engine engine;
  engine.offline.SetValue(L"ITEM_r", com::Variant::I4(1));
  auto request = MakeRead(2, L"r");
  ASSERT_TRUE(engine.tm().AddRequestToQueue(request.get()));
  engine.Start();
  // Serving a request first is what makes the offline source the current one. Expiring before that
  // would find no source.
  ASSERT_TRUE(WaitUntil([&] { return Completed(*request); }));
  // Both sources get the same item with the present time, so any difference found below comes from
  // the expiry and not from the age of the value.
  engine.offline.UpdateCacheValue(L"x", platform::Clock::Now(), *com::Variant::I4(4).get());
  engine.online.UpdateCacheValue(L"x", platform::Clock::Now(), *com::Variant::I4(4).get());
  engine.tm().ExpireAllItemsCache();
  EXPECT_TRUE(engine.offline.IsCacheExpired(L"x", 1000));
  EXPECT_FALSE(engine.online.IsCacheExpired(L"x", 1000));
}

TEST(TransactionManager, CancelledAndWithdrawnRequestsAreNotServed) {
  Engine engine;
  auto cancelled = MakeRead(9, L"cancelled");
  // Cancelled before it is queued, and with the highest priority, so it is the first request the
  // worker meets and has to pass over.
  cancelled->SetState(Request::kCancelled);
  auto closing1 = MakeRead(8, L"closing1", L"ui-closing");
  auto closing2 = MakeRead(1, L"closing2", L"ui-closing");
  auto withdrawn = MakeRead(7, L"withdrawn");
  auto kept = MakeRead(2, L"kept");
  for (auto* r : {cancelled.get(), closing1.get(), closing2.get(), withdrawn.get(), kept.get()})
    ASSERT_TRUE(engine.tm().AddRequestToQueue(r));
  // One call removes both requests with this invoke id, although their priorities, 8 and 1, put
  // them far apart in the queue.
  engine.tm().RemoveRequestsByInvokeId(L"ui-closing");
  engine.tm().RemoveRequestByRequestId(L"withdrawn");
  // Five were added and three withdrawn. The cancelled request still takes a place beside "kept",
  // since cancelling does not remove it from the queue.
  EXPECT_EQ(engine.tm().GetQueueSize(), 2u);
  engine.Start();
  ASSERT_TRUE(WaitUntil([&] { return Completed(*kept); }));
  // After the join the worker can no longer touch the requests, so their states can be compared
  // and the objects freed.
  engine.StopAndJoin();

  EXPECT_EQ(engine.offline.Served(), std::vector<std::wstring>{L"kept"});
  EXPECT_EQ(cancelled->GetState(), Request::kCancelled);
  // Withdrawing neither completes a request nor changes its state, so whoever withdraws it must
  // not wait for its completion.
  for (auto* r : {closing1.get(), closing2.get(), withdrawn.get()}) EXPECT_EQ(r->GetState(), Request::kQueued);
}

TEST(TransactionManager, AsynchronousRequestsReachTheirRequesterThroughTheFrameThread) {
  Engine engine;
  com::ComPtr<RecordingDataExchange> exchange;
  // The requester is created and registered on the frame's thread, so it belongs to that thread
  // and calls from the worker have to cross over to it.
  engine.frame.Run([&] {
    exchange = com::MakeObject<RecordingDataExchange>();
    engine.dtm->AddRequester(L"ui-1", exchange);
  });
  RecordingOwner owner;
  for (const wchar_t* invokeId : {L"ui-1", L"ui-unknown"}) {
    auto* request = new ReadAsyncRequest();  // deleted by its owner on completion
    request->SetOwner(&owner);
    // The different priorities fix the order of completion, so that completions[0] below is the
    // request of "ui-1".
    request->SetPriority(std::wstring(invokeId) == L"ui-1" ? 3 : 2);
    request->SetRequestId((std::wstring(L"async ") + invokeId).c_str());
    request->SetInvokeId(invokeId);
    request->Items().Add(Item(L"MISSING"));
    ASSERT_TRUE(engine.tm().AddRequestToQueue(request));
  }
  engine.Start();
  ASSERT_TRUE(WaitUntil([&] { return owner.Completions().size() == 2; }));

  const auto completions = owner.Completions();
  EXPECT_EQ(completions[0].requestId, L"async ui-1");
  EXPECT_TRUE(completions[0].hadRequester);
  EXPECT_EQ(completions[0].status, Status::kGeneralFailure);  // the item is not in the fake's table
  EXPECT_EQ(completions[1].requestId, L"async ui-unknown");
  // An invoke id that nobody registered yields a null requester. The owner is still called, and
  // that is what frees the request.
  EXPECT_FALSE(completions[1].hadRequester);
  // The requester was called from the worker, but ran on the frame's thread.
  const auto calls = exchange->Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].first, L"async ui-1");
  EXPECT_EQ(calls[0].second, engine.frame.Id());
  // The worker must have ended before the local owner goes out of scope, as requests hold a plain
  // pointer to it.
  engine.StopAndJoin();
  // Released on the thread that created the object, not on the test's thread when the pointer goes
  // out of scope.
  engine.frame.Run([&] { exchange.Reset(); });
}

TEST(TransactionManager, ShutDownFinishesTheCurrentRequestThenReleasesInOrder) {
  Engine engine;
  // Together the two events hold the worker inside a request: "started" reports that it is being
  // served, and "release" lets it go on. The shut-down below therefore surely begins while a
  // request is in progress.
  platform::win::UniqueHandle started(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  platform::win::UniqueHandle release(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  engine.offline.SetValue(L"ITEM_current", com::Variant::I4(1));
  engine_test::EventLog* events = &engine.events;
  // The hook copies what it captures, so it takes the plain handles; the owners stay in the test
  // and close them after use.
  HANDLE startedHandle = started.get();
  HANDLE releaseHandle = release.get();
  engine.offline.SetHook([=](Request& request) {
    events->Add(L"serving " + com::BstrToWString(request.GetRequestId()));
    SetEvent(startedHandle);
    WaitForSingleObject(releaseHandle, INFINITE);
  });
  auto current = MakeRead(3, L"current");
  auto left = MakeRead(1, L"left");
  ASSERT_TRUE(engine.tm().AddRequestToQueue(current.get()));
  ASSERT_TRUE(engine.tm().AddRequestToQueue(left.get()));
  engine.Start();
  ASSERT_EQ(WaitForSingleObject(started.get(), INFINITE), WAIT_OBJECT_0);

  // Returns while the worker is still held in the hook. From here on the queue accepts nothing,
  // even a request more urgent than those waiting.
  engine.tm().StopThread();
  auto late = MakeRead(5, L"late");
  EXPECT_FALSE(engine.tm().AddRequestToQueue(late.get()));  // refused: stays the caller's
  // Has to come before the join: the hook waits without a time limit, so joining first would never
  // return.
  SetEvent(release.get());
  engine.Join();

  EXPECT_TRUE(Completed(*current));
  EXPECT_EQ(current->GetStatusCode(), Status::kSuccess);
  // The shut-down drops waiting requests without completing them, so a caller cannot rely on
  // completion after a stop.
  EXPECT_EQ(left->GetState(), Request::kQueued);  // cleared from the queue, not completed
  EXPECT_EQ(engine.tm().GetQueueSize(), 0u);
  EXPECT_EQ(late->GetState(), Request::kQueued);
  EXPECT_EQ(engine.offline.Served(), std::vector<std::wstring>{L"current"});
  // The order of release: the last request ends, then the DTM is asked how many controls are still
  // open, and only then is it told that it may be released.
  const int served = engine.events.IndexOf(L"serving current");
  const int asked = engine.events.IndexOf(L"GetApplicationData ACTIVE_ACTIVEX_COUNT");
  const int notified = engine.events.IndexOf(L"NotifyPreparedToRelease");
  EXPECT_LT(served, asked);
  EXPECT_LT(asked, notified);
  EXPECT_TRUE(engine.tm().IsFinished());
  EXPECT_FALSE(engine.tm().IsRunning());
  engine.frame.Run([&] { EXPECT_EQ(engine.dtm->Notifications(), 1); });
}

TEST(TransactionManager, OpenUserInterfacesDelayTheShutDownNineSecondsAtMost) {
  LogCapture log;
  // At this rate the nine seconds of clock time pass in about 45 ms.
  platform::ScopedClockRate fast(200);  // 1000 ms of clock time in 5 ms
  Engine engine;
  // The count stays at 3, so the wait can end only by reaching its limit.
  engine.frame.Run([&] { engine.dtm->SetValue(L"ACTIVE_ACTIVEX_COUNT", com::Variant::I4(3)); });
  engine.Start();
  engine.StopAndJoin();

  std::vector<std::wstring> events = engine.events.Events();
  EXPECT_EQ(std::count(events.begin(), events.end(), L"GetApplicationData ACTIVE_ACTIVEX_COUNT"), 9);
  ASSERT_FALSE(events.empty());
  // The notification is sent even though controls are still open; the limit delays the release but
  // does not prevent it.
  EXPECT_EQ(events.back(), L"NotifyPreparedToRelease");
  EXPECT_TRUE(log.Has("ERROR", "TransactionManager::Run : Waiting for opened activex controls to close, timeout occurred"));
}
