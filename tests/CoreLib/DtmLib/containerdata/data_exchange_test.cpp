// A container's reads and writes: what is queued at the DTM object (priority,
// invoke id, records asked anew), how completions travel through the
// container window's messages, the refused data-set lock, requests without a
// completion (time-out, abort, cancel, closing) and completions that arrive
// late, twice or broken.
#include <gtest/gtest.h>
#include <log4cxx/appenderskeleton.h>

#include <mutex>
#include <stdexcept>

#include "CoreLib/DtmLib/Utilities.h"
#include "tests/CoreLib/DtmLib/containerdata/ContainerDataFixture.h"

namespace container_data_test {
namespace {

using DtmLib::Callback;
using DtmLib::ItemResultCollection;
using DtmLib::ItemValueResultCollection;
namespace Status = DtmLib::Status;

constexpr const char* kDeniedText = "Frame application denied write access. Data exchange impossible!!!";

// Keeps the collection's order, so comparing the result with a list also checks the order of the
// items.
std::vector<std::wstring> NamesOf(const ItemValueResultCollection& results) {
  std::vector<std::wstring> names;
  for (const auto& result : results) names.push_back(result.GetName());
  return names;
}

// --- queued requests --------------------------------------------------------

TEST_F(ContainerDataTest, SyncReadCompletesThroughTheReadMessageAndLeavesNoEntry) {
  // The request status is nonzero but without the top bit, and the read below still returns S_OK:
  // such a status does not make it a failure.
  AnswerReadsWith(Status::kSuccess, 0x04000003u);
  auto items = Items({L"PV", L"SV"});
  ItemValueResultCollection results;

  EXPECT_EQ(exchange().ReadItems(items, results), S_OK);

  EXPECT_EQ(NamesOf(results), (std::vector<std::wstring>{L"PV", L"SV"}));
  // The value 42 comes from ReadResultArray, so it shows that values make the whole way through
  // the array and the message, not just names.
  EXPECT_EQ(results.at(0).GetValue().get()->lVal, 42);
  EXPECT_EQ(Count(DtmLib::kAsyncReadCallbackMessage), 1u);
  ASSERT_EQ(queue().queued.size(), 1u);
  EXPECT_EQ(queue().queued[0].invokeId, L"invoke-7");
  EXPECT_EQ(queue().queued[0].names, (std::vector<std::wstring>{L"PV", L"SV"}));
  EXPECT_EQ(exchange().GetPendingRequestCount(), 0u);
  EXPECT_EQ(container._ReadCounter, 0);
  EXPECT_FALSE(container._ReadInProgress);
  EXPECT_TRUE(queue().withdrawn.empty());  // a completed request is not withdrawn
}

// Every operation queues with its priority and asks for its record description
// each time it runs.
TEST_F(ContainerDataTest, EveryOperationQueuesWithItsPriorityAndAsksForItsRecordAnew) {
  AnswerReadsWith(Status::kSuccess);
  // Declared outside the loop because completions reach it from PumpMessages, after the operation
  // itself has returned.
  RecordingTarget page;
  struct Case {
    const char* name;
    std::function<void()> run;
    bool write;
    int priority;
    const wchar_t* record;
  };
  const std::vector<Case> cases = {
      {"ReadItems",
       [&] {
         auto i = Items({L"A"});
         ItemValueResultCollection r;
         exchange().ReadItems(i, r);
       },
       false, 2, L"DataItem"},
      {"ReadItem",
       [&] {
         DtmLib::ItemValueResult r;
         // The single-item forms build a one-element request, so they queue with the same priority
         // and record name as the collection forms.
         exchange().ReadItem(DtmLib::Item(L"A"), r);
       },
       false, 2, L"DataItem"},
      {"WriteItems",
       [&] {
         auto v = Values({L"A"});
         ItemResultCollection r;
         exchange().WriteItems(v, r);
       },
       true, 2, L"DataItemValue"},
      {"WriteItem",
       [&] {
         DtmLib::ItemValue v(L"A", *com::Variant::I4(1).get());
         DtmLib::ItemResult r;
         exchange().WriteItem(v, r);
       },
       true, 2, L"DataItemValue"},
      {"WriteItemsAsync",
       [&] {
         // These collections are gone when the lambda returns, while the completion arrives in the
         // later PumpMessages. An asynchronous write must therefore not hold on to the caller's
         // values or results.
         auto v = Values({L"A"});
         ItemResultCollection r;
         exchange().WriteItemsAsync(v, r, &page);
       },
       true, 2, L"DataItemValue"},
      {"AsyncReadItems",
       [&] {
         auto i = Items({L"A"});
         // The caller supplies the request id here, so each run needs a new one.
         // AsyncReadItemsLocal can take the same context twice because it adds a unique part
         // itself.
         exchange().AsyncReadItems(DtmLib::CreateGuidString(), i, &page);
       },
       false, 0, L"DataItem"},
      {"AsyncReadItemsLocal",
       [&] {
         auto i = Items({L"A"});
         exchange().AsyncReadItemsLocal(L"ctx", i);
       },
       false, 0, L"DataItem"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Emptied for each case so that the counts below belong to this operation alone.
    queue().queued.clear();
    dtm->provider->asked.clear();
    // Run twice on purpose: the second run proves that the request id is new and that the record
    // description is not kept from the first.
    c.run();
    c.run();
    // The asynchronous operations complete only here. Without the pump their entries would still
    // be pending at the last check.
    PumpMessages();
    ASSERT_EQ(queue().queued.size(), 2u);
    for (const QueuedRequest& request : queue().queued) {
      EXPECT_EQ(request.write, c.write);
      EXPECT_EQ(request.priority, c.priority);
      EXPECT_EQ(request.invokeId, L"invoke-7");
      EXPECT_EQ(request.names, std::vector<std::wstring>{L"A"});
    }
    EXPECT_NE(queue().queued[0].requestId, queue().queued[1].requestId);
    // Two runs must give exactly two requests for the same record name; a stored description would
    // leave one.
    EXPECT_EQ(dtm->provider->asked, (std::vector<std::wstring>{c.record, c.record}));
    EXPECT_EQ(exchange().GetPendingRequestCount(), 0u);
  }
}

TEST_F(ContainerDataTest, StartUpReadsCarryTheTrimmedContextAndReachTheContainer) {
  AnswerReadsWith(Status::kSuccess);
  struct Case {
    const wchar_t* context;
    std::wstring prefix;
  };
  // The first context loses its outer blanks and gets "::" added. The second is blank throughout,
  // so nothing is left to prefix and the "::" is dropped too.
  for (const Case& c : {Case{L"  PrepareToLaunch::Main \t", L"PrepareToLaunch::Main::"}, Case{L"   ", L""}}) {
    queue().queued.clear();
    container.reads.clear();
    auto items = Items({L"FEATURE_1"});
    exchange().AsyncReadItemsLocal(c.context, items);
    ASSERT_EQ(queue().queued.size(), 1u);
    const std::wstring id = queue().queued[0].requestId;
    EXPECT_EQ(id.substr(0, c.prefix.size()), c.prefix);
    // The id is the prefix followed by a GUID text. "PrepareToLaunch::Main::" has 23 characters,
    // so the id is 23 longer than a GUID; for the blank context it is as long as the GUID alone.
    EXPECT_EQ(id.size(), c.prefix.size() + DtmLib::CreateGuidString().size()) << platform::Narrow(id);
    EXPECT_TRUE(container.reads.empty());  // only from the window message
    PumpMessages();
    ASSERT_EQ(container.reads.size(), 1u);
    // The target is given the full request id as its context, generated part included, so a
    // receiver that looks for its own context has to compare the beginning.
    EXPECT_EQ(container.reads[0].context, id);
    EXPECT_EQ(container.reads[0].names, std::vector<std::wstring>{L"FEATURE_1"});
  }
}

TEST_F(ContainerDataTest, AsyncReadOfNoItemsQueuesNothing) {
  RecordingTarget page;
  auto none = Items({});
  exchange().AsyncReadItems(L"r1", none, &page);
  EXPECT_TRUE(queue().queued.empty());
  EXPECT_EQ(exchange().GetPendingRequestCount(), 0u);
  // The record description is fetched even for an empty list, so the check for no items comes
  // after that step.
  EXPECT_EQ(dtm->provider->asked, std::vector<std::wstring>{L"DataItem"});
}

// --- the data-set lock ----------------------------------------------------------

TEST_F(ContainerDataTest, RefusedLockGivesEveryValueTheDeniedStatusAndQueuesNothing) {
  struct Case {
    const char* name;
    bool granted;
    HRESULT result;
  };
  // The first case answers the call but refuses the lock. The second fails the call although the
  // flag says granted, so both the HRESULT and the flag have to be looked at.
  for (const Case& c : {Case{"refused", false, S_OK}, Case{"lock call failed", true, E_FAIL}}) {
    SCOPED_TRACE(c.name);
    queue().lockGranted = c.granted;
    queue().lockResult = c.result;
    queue().frameMessages.clear();
    log.Clear();
    // The names are out of alphabetical order, so the loop below can tell submission order from a
    // sorted one.
    auto values = Values({L"Z", L"X", L"Y"});
    ItemResultCollection results;

    // S_OK although nothing was written: a synchronous write reports its failure in each item's
    // status, so callers must look there.
    EXPECT_EQ(exchange().WriteItems(values, results), S_OK);

    ASSERT_EQ(results.size(), 3u);
    const std::vector<std::wstring> order{L"Z", L"X", L"Y"};
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(results.at(i).GetName(), order[i]);
      // Compared as unsigned because the top bit is set, which would make the signed status
      // negative.
      EXPECT_EQ(static_cast<uint32_t>(results.at(i).GetStatus()), 0x8000002Bu);
    }
    EXPECT_TRUE(queue().queued.empty());
    EXPECT_EQ(queue().frameMessages, std::vector<std::wstring>{platform::Widen(kDeniedText)});
    EXPECT_EQ(log.At("ERROR", "LockDataSet failed!").size(), 1u);
    // The counter is part of the expected text: 0 means it was already taken back when the entry
    // was written, so a refused lock leaves no write counted.
    EXPECT_EQ(log.At("INFO", "IDtmActiveXControl::Write LockDataSet failed _WriteCounter0").size(), 1u);
    EXPECT_EQ(container._WriteCounter, 0);
    EXPECT_EQ(exchange().GetPendingRequestCount(), 0u);
  }
}

TEST_F(ContainerDataTest, RefusedLockStillCompletesAnAsyncWriteFromAWindowMessage) {
  queue().lockGranted = false;
  RecordingTarget page;
  auto values = Values({L"B", L"A"});
  ItemResultCollection untouched;
  // An asynchronous write hands its results to the target. The collection passed in must stay as
  // it was, which this entry makes visible.
  untouched.Add(DtmLib::ItemResult(L"keep", Status::kSuccess));

  EXPECT_EQ(exchange().WriteItemsAsync(values, untouched, &page), S_OK);
  // Even a write that is refused at once does not call its target from inside WriteItemsAsync, so
  // a page is not re-entered while it is still submitting.
  EXPECT_TRUE(page.writes.empty());
  EXPECT_EQ(untouched.size(), 1u);
  PumpMessages();

  ASSERT_EQ(page.writes.size(), 1u);
  EXPECT_EQ(static_cast<uint32_t>(page.writes[0].status), 0x8000002Bu);
  EXPECT_EQ(page.writes[0].names, (std::vector<std::wstring>{L"B", L"A"}));
  EXPECT_EQ(page.writes[0].statuses,
            (std::vector<DtmLib::StatusCode>{Status::kDataSetNotLocked, Status::kDataSetNotLocked}));
  EXPECT_EQ(Count(DtmLib::kAsyncWriteCallbackMessage), 1u);
  EXPECT_TRUE(queue().queued.empty());
  EXPECT_EQ(exchange().GetPendingRequestCount(), 0u);
}

TEST_F(ContainerDataTest, AsyncWriteThatCannotBeQueuedCompletesAsFailed) {
  // The lock is granted here and the queue refuses afterwards, so the target gets the general
  // failure instead of the status for a refused lock.
  queue().queueResult = E_FAIL;
  RecordingTarget page;
  auto values = Values({L"A"});
  ItemResultCollection results;
  EXPECT_EQ(exchange().WriteItemsAsync(values, results, &page), S_OK);
  PumpMessages();
  ASSERT_EQ(page.writes.size(), 1u);
  EXPECT_EQ(page.writes[0].status, Status::kGeneralFailure);
  EXPECT_EQ(page.writes[0].statuses, std::vector<DtmLib::StatusCode>{Status::kGeneralFailure});
  EXPECT_EQ(log.At("ERROR", "IDtmActiveXControl::Write Generic Dtm ReadAsync Failed").size(), 1u);
  EXPECT_EQ(exchange().GetPendingRequestCount(), 0u);
}

// The frame's lock request may let the container close meanwhile: the write
// then stops before anything is queued and completes nobody.
TEST_F(ContainerDataTest, DataExchangeClosedDuringTheLockStopsTheWrite) {
  queue().onLock = [this] { exchange().CloseDataExchange(); };
  auto values = Values({L"A"});
  ItemResultCollection results;
  results.Add(DtmLib::ItemResult(L"before", Status::kSuccess));
  EXPECT_EQ(exchange().Write(nullptr, L"w", std::make_shared<DtmLib::SyncCallback>(), 2), E_FAIL);
  EXPECT_EQ(exchange().WriteItems(values, results), S_OK);
  // What was there stays; the value the write could not take failed.
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results.at(0).GetName(), L"before");
  EXPECT_EQ(results.at(1).GetName(), L"A");
  EXPECT_EQ(results.at(1).GetStatus(), Status::kGeneralFailure);
  EXPECT_EQ(queue().lockRequests, 1);  // the second write found data exchange closed at once
  EXPECT_TRUE(queue().queued.empty());
  EXPECT_EQ(log.At("ERROR", "IDtmActiveXControl::Write IO not Acceptable returning.").size(), 1u);
  EXPECT_EQ(log.At("INFO", "IDtmActiveXControl::Write  IO not Acceptable _WriteCounter0").size(), 1u);
  EXPECT_EQ(container._WriteCounter, 0);
  EXPECT_FALSE(container._WriteInProgress);
  EXPECT_EQ(exchange().GetPendingRequestCount(), 0u);
}

// --- requests without a completion ------------------------------------------------

TEST_F(ContainerDataTest, TimedOutReadFailsIsWithdrawnAndItsLateCompletionIsDropped) {
  // No reaction is set on the queue, so nobody answers and the wait ends after these 20 ms.
  exchange().SetTransactionTimeOut(20);
  auto items = Items({L"PV"});
  ItemValueResultCollection results;
  results.Add(DtmLib::ItemValueResult(L"before", Status::kSuccess));

  const HRESULT hr = exchange().ReadItems(items, results);

  EXPECT_EQ(hr, DtmLib::kSyncRequestTimedOut);
  // The code is negative, so a caller that tests with FAILED sees the time-out as an error.
  EXPECT_LT(hr, 0);
  EXPECT_EQ(NamesOf(results), std::vector<std::wstring>{L"before"});
  ASSERT_EQ(queue().queued.size(), 1u);
  // Kept now, because the status-code read further down queues a second request.
  const std::wstring id = queue().queued[0].requestId;
  EXPECT_EQ(queue().withdrawn, std::vector<std::wstring>{id});
  EXPECT_EQ(exchange().GetPendingRequestCount(), 0u);
  // The cast selects the overload that answers a status code. It times out in its turn, and there
  // the time-out turns into the general failure.
  EXPECT_EQ(container.ReadItems(static_cast<const DtmLib::ItemCollection&>(items), results), Status::kGeneralFailure);

  // The answer comes after all: nothing is filled, posted or delivered.
  log.Clear();
  com::SafeArray late(ReadResultArray({L"PV"}, Status::kSuccess));
  // The late caller is still told S_OK; that the completion was dropped shows only in the log and
  // in the missing message.
  EXPECT_EQ(dataExchange->ReadAsyncCallback(late.get(), com::Bstr(id).get(), 0), S_OK);
  PumpMessages();
  EXPECT_EQ(log.At("ERROR", "IDtmActiveXControl::ReadAsyncCallback Callback or resultCollection null").size(), 1u);
  EXPECT_EQ(Count(DtmLib::kAsyncReadCallbackMessage), 0u);
}

TEST_F(ContainerDataTest, TimedOutWriteReportsEveryValueAsTimedOut) {
  exchange().SetTransactionTimeOut(20);
  auto values = Values({L"A", L"B"});
  ItemResultCollection results;
  // Unlike a read, which returns the time-out as its HRESULT, a write returns S_OK and puts the
  // time-out into each value's status.
  EXPECT_EQ(exchange().WriteItems(values, results), S_OK);
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results.at(0).GetStatus(), Status::kTimeout);
  EXPECT_EQ(results.at(1).GetStatus(), Status::kTimeout);
  ASSERT_EQ(queue().queued.size(), 1u);
  const std::wstring id = queue().queued[0].requestId;
  EXPECT_EQ(queue().withdrawn, std::vector<std::wstring>{id});
  EXPECT_EQ(container._WriteCounter, 0);
  EXPECT_FALSE(container._WriteInProgress);

  com::SafeArray late(WriteResultArray({L"A", L"B"}, Status::kSuccess));
  // The entry was removed when the write timed out, so the late answer finds no callback and posts
  // nothing.
  EXPECT_EQ(dataExchange->WriteAsyncCallback(late.get(), com::Bstr(id).get(), 0), S_OK);
  PumpMessages();
  EXPECT_EQ(Count(DtmLib::kAsyncWriteCallbackMessage), 0u);
}

TEST_F(ContainerDataTest, AbortedReadFailsAndIsWithdrawn) {
  // Posted before the read starts, so the message is already waiting when the read begins to wait,
  // and the read ends as aborted without its time-out having to pass.
  PostThreadMessageW(GetCurrentThreadId(), DtmLib::kSyncWaitAbortMessage, DtmLib::kSyncWaitAbortWParam,
                     DtmLib::kSyncWaitAbortLParam);
  auto items = Items({L"PV"});
  ItemValueResultCollection results;
  EXPECT_EQ(exchange().ReadItems(items, results), DtmLib::kSyncRequestAborted);
  MSG abort{};
  // The read leaves the abort message in the queue. This call checks that it is still there and
  // also takes it out, so it cannot end a later wait on this thread.
  EXPECT_TRUE(PeekMessageW(&abort, nullptr, DtmLib::kSyncWaitAbortMessage, DtmLib::kSyncWaitAbortMessage, PM_REMOVE));
  EXPECT_TRUE(results.empty());
  ASSERT_EQ(queue().queued.size(), 1u);
  EXPECT_EQ(queue().withdrawn, std::vector<std::wstring>{queue().queued[0].requestId});
  EXPECT_EQ(exchange().GetPendingRequestCount(), 0u);
}

// A completion already posted when its request is cancelled never reaches the
// page, and its callback outlives the message (ASan watches the late paths).
TEST_F(ContainerDataTest, CancelBetweenPostAndDeliveryDropsTheCompletion) {
  RecordingTarget page;
  auto items = Items({L"PV"});
  // Nothing answers on its own in this test: the request stays pending until the completion is
  // given by hand below.
  exchange().AsyncReadItems(L"refresh::1", items, &page);
  com::SafeArray answer(ReadResultArray({L"PV"}, Status::kSuccess));
  EXPECT_EQ(dataExchange->ReadAsyncCallback(answer.get(), com::Bstr(L"refresh::1").get(), 0), S_OK);
  // Posting does not end a request. Its entry stays until the message is delivered, which is why a
  // cancel can still catch it in between.
  EXPECT_EQ(exchange().GetPendingRequestCount(), 1u);

  exchange().CancelCallback(L"refresh::1");
  EXPECT_EQ(exchange().GetPendingRequestCount(), 0u);
  EXPECT_TRUE(queue().withdrawn.empty());  // a single cancel leaves the queue alone
  PumpMessages();

  EXPECT_TRUE(page.reads.empty());
  // The posted message cannot be called back, so it still arrives; the exchange finds the callback
  // cancelled and leaves the page alone.
  EXPECT_EQ(Count(DtmLib::kAsyncReadCallbackMessage), 1u);
  EXPECT_EQ(log.At("INFO", "IDtmActiveXControl::OnAsyncReadCallback Callback cancelled OSCancelled").size(), 1u);

  // And once more after the cancel: no entry, nothing posted.
  EXPECT_EQ(dataExchange->ReadAsyncCallback(answer.get(), com::Bstr(L"refresh::1").get(), 0), S_OK);
  PumpMessages();
  EXPECT_EQ(Count(DtmLib::kAsyncReadCallbackMessage), 1u);
  EXPECT_TRUE(page.reads.empty());
}

TEST_F(ContainerDataTest, CancelAllWithdrawsEveryRequestAndDropsLateCompletions) {
  RecordingTarget page;
  // Queued as b, a, c, while the withdrawals below come as a, b, c: CancelAllCallbacks goes
  // through the requests in the order of their ids, not of their arrival.
  for (const wchar_t* id : {L"b", L"a", L"c"}) {
    auto items = Items({L"PV"});
    exchange().AsyncReadItems(id, items, &page);
  }
  com::SafeArray answer(ReadResultArray({L"PV"}, Status::kSuccess));
  dataExchange->ReadAsyncCallback(answer.get(), com::Bstr(L"c").get(), 0);  // posted, not yet delivered

  exchange().CancelAllCallbacks();

  // "c" is withdrawn as well although its answer is already posted, because its entry was still
  // waiting for delivery.
  EXPECT_EQ(queue().withdrawn, (std::vector<std::wstring>{L"a", L"b", L"c"}));
  EXPECT_EQ(exchange().GetPendingRequestCount(), 0u);
  for (const wchar_t* id : {L"a", L"b"}) dataExchange->ReadAsyncCallback(answer.get(), com::Bstr(id).get(), 0);
  PumpMessages();
  EXPECT_TRUE(page.reads.empty());
  // Two entries, for the late answers to "a" and "b". The one for "c" was accepted before the
  // cancel and so does not take this path.
  EXPECT_EQ(log.At("ERROR", "IDtmActiveXControl::ReadAsyncCallback Callback or resultCollection null").size(), 2u);
}

TEST_F(ContainerDataTest, ClosedDataExchangeCancelsInsteadOfQueueing) {
  RecordingTarget page;
  auto items = Items({L"PV"});
  exchange().AsyncReadItems(L"open", items, &page);
  com::SafeArray answer(ReadResultArray({L"PV"}, Status::kSuccess));
  dataExchange->ReadAsyncCallback(answer.get(), com::Bstr(L"open").get(), 0);  // posted before closing
  // Drops the request made while the exchange was open, so that the later check for an empty queue
  // covers just what came after closing.
  queue().queued.clear();

  exchange().CloseDataExchange();
  EXPECT_FALSE(exchange().IsIOAcceptable());

  auto sync = std::make_shared<DtmLib::SyncCallback>();
  // S_FALSE counts as success for SUCCEEDED, so a caller who needs to know that nothing was read
  // must compare with S_OK.
  EXPECT_EQ(exchange().Read(nullptr, L"late", sync, 2), S_FALSE);
  EXPECT_EQ(sync->GetState(), Callback::kCancelled);
  // The cancelled callback's event is signalled, so a thread waiting on it would wake instead of
  // waiting for an answer that cannot come. The zero time-out checks the state without waiting.
  EXPECT_EQ(WaitForSingleObject(sync->GetEvent(), 0), WAIT_OBJECT_0);

  ItemValueResultCollection results;
  results.Add(DtmLib::ItemValueResult(L"before", Status::kSuccess));
  EXPECT_EQ(exchange().ReadItems(items, results), S_FALSE);
  EXPECT_EQ(NamesOf(results), std::vector<std::wstring>{L"before"});
  DtmLib::ItemValueResult one(L"kept", Status::kSuccess);
  // With nothing read, ReadItem leaves the caller's result untouched and only logs, so an old
  // value must not be taken for a new one.
  exchange().ReadItem(DtmLib::Item(L"PV"), one);
  EXPECT_EQ(one.GetName(), L"kept");
  EXPECT_EQ(
      log.At("ERROR", "IDtmActiveXControl::ReadItem : either resultCollection or resultCollection[0] is NULL").size(),
      1u);
  auto values = Values({L"A"});
  ItemResultCollection writeResults;
  EXPECT_EQ(exchange().WriteItems(values, writeResults), S_OK);
  // Closing is noticed before the lock is requested, so the frame is not asked for access that
  // would not be used.
  EXPECT_EQ(queue().lockRequests, 0);
  EXPECT_TRUE(queue().queued.empty());

  PumpMessages();  // the completion posted before closing is not delivered either
  EXPECT_TRUE(page.reads.empty());
}

// --- completions ----------------------------------------------------------------

TEST_F(ContainerDataTest, RepeatedCompletionIsDeliveredOnce) {
  RecordingTarget page;
  auto items = Items({L"PV"});
  exchange().AsyncReadItems(L"r", items, &page);
  com::SafeArray answer(ReadResultArray({L"PV"}, Status::kSuccess));
  dataExchange->ReadAsyncCallback(answer.get(), com::Bstr(L"r").get(), 0);
  dataExchange->ReadAsyncCallback(answer.get(), com::Bstr(L"r").get(), 0);
  PumpMessages();
  // Both answers are posted because the entry still exists at the second call. The first delivery
  // removes it, and the second message then finds nothing to deliver.
  EXPECT_EQ(Count(DtmLib::kAsyncReadCallbackMessage), 2u);
  ASSERT_EQ(page.reads.size(), 1u);
  EXPECT_EQ(page.reads[0].context, L"r");
  EXPECT_EQ(exchange().GetPendingRequestCount(), 0u);
}

TEST_F(ContainerDataTest, UnconvertibleResultsStillReachThePageWithTheStatus) {
  RecordingTarget page;
  auto items = Items({L"PV"});
  exchange().AsyncReadItems(L"r", items, &page);
  // A vector with one string element where records are expected, so converting it to results must
  // fail although the array itself is valid.
  com::SafeArray wrong(SafeArrayCreateVector(VT_BSTR, 0, 1));
  ASSERT_NE(wrong.get(), nullptr);
  dataExchange->ReadAsyncCallback(wrong.get(), com::Bstr(L"r").get(), 0x80000002u);
  PumpMessages();
  // A conversion that fails still ends the request: the page gets an empty result list with the
  // status that came along, so it is not left waiting.
  ASSERT_EQ(page.reads.size(), 1u);
  EXPECT_TRUE(page.reads[0].names.empty());
  EXPECT_EQ(static_cast<uint32_t>(page.reads[0].status), 0x80000002u);
  EXPECT_EQ(log.At("ERROR",
                   "IDtmActiveXControl::ReadAsyncCallback ItemValueResultCollection:: "
                   "\t\t\t\t\t\t\t\t\t\t\t\t FromSafeArray failed hr = ")
                .size(),
            1u);
}

TEST_F(ContainerDataTest, CompletionWithoutResultsArrayIsNotDelivered) {
  RecordingTarget page;
  auto items = Items({L"PV"});
  exchange().AsyncReadItems(L"r", items, &page);
  // A missing array is treated differently from one that does not convert: the completion is
  // dropped before anything is posted.
  EXPECT_EQ(dataExchange->ReadAsyncCallback(nullptr, com::Bstr(L"r").get(), 0), S_OK);
  PumpMessages();
  EXPECT_TRUE(page.reads.empty());
  EXPECT_EQ(Count(DtmLib::kAsyncReadCallbackMessage), 0u);
  EXPECT_EQ(log.At("ERROR", "IDtmActiveXControl::ReadAsyncCallback Callback or resultCollection null").size(), 1u);
}

TEST_F(ContainerDataTest, MessageWithAForeignPointerIsRefusedUntouched) {
  // One null value and one that is no callback's address. The exchange has to recognise its own
  // pointers before using them, since following 0x1234 would crash. Each value goes out once as a
  // read and once as a write, which makes two log entries per kind.
  for (LPARAM lParam : {LPARAM{0}, LPARAM{0x1234}}) {
    PostMessageW(window, DtmLib::kAsyncReadCallbackMessage, 0, lParam);
    PostMessageW(window, DtmLib::kAsyncWriteCallbackMessage, 0, lParam);
  }
  PumpMessages();
  EXPECT_EQ(log.At("ERROR", "IDtmActiveXControl::OnAsyncReadCallback Callback null").size(), 2u);
  EXPECT_EQ(log.At("ERROR", "IDtmActiveXControl::OnAsyncWriteCallback Callback null").size(), 2u);
}

TEST_F(ContainerDataTest, ThrowingPageHandlerIsLoggedAndTheCounterRestored) {
  RecordingTarget page;
  // Starts at a value the counter does not take, so the check for 1 also proves that the handler
  // ran.
  int counterInside = -1;
  page.onRead = [&] {
    counterInside = exchange().GetIOCallbackCounter();
    throw std::runtime_error("page broke");
  };
  auto items = Items({L"PV"});
  exchange().AsyncReadItems(L"r", items, &page);
  com::SafeArray answer(ReadResultArray({L"PV"}, Status::kSuccess));
  dataExchange->ReadAsyncCallback(answer.get(), com::Bstr(L"r").get(), 0);
  // The exception has to stop inside the exchange: if it passed through the window procedure and
  // this call, the test would end here.
  PumpMessages();
  EXPECT_EQ(counterInside, 1);
  // Taken back although the handler threw. A counter left at 1 would make the exchange look as if
  // it were still inside a callback.
  EXPECT_EQ(exchange().GetIOCallbackCounter(), 0);
  EXPECT_EQ(log.At("ERROR", "ERROR on pCallback->ReadCall()").size(), 1u);
}

// A read nested inside another read's wait (a timer of another page, say)
// completes normally, and the counters show the nesting.
TEST_F(ContainerDataTest, ReadNestedInsideAWaitCompletesAndRestoresTheCounters) {
  // Must differ from both completion messages, because the window handler sends those to the
  // exchange and never to onOther.
  constexpr UINT kNestedWork = WM_USER + 5;
  int readCounterInside = 0;
  int writeCounterInside = 0;
  HRESULT innerResult = E_FAIL;
  std::wstring outerId;
  // Runs while the outer write is waiting, reached through the messages that this wait dispatches.
  // It samples the counters first, then completes an inner read, and answers the outer write last,
  // so the inner request starts and ends within the outer one.
  handler->onOther = [&](UINT message) {
    if (message != kNestedWork) return;
    readCounterInside = container._ReadCounter;
    writeCounterInside = container._WriteCounter;
    auto inner = Items({L"INNER"});
    ItemValueResultCollection innerResults;
    innerResult = exchange().ReadItems(inner, innerResults);
    com::SafeArray answer(WriteResultArray({L"OUTER"}, Status::kSuccess));
    dataExchange->WriteAsyncCallback(answer.get(), com::Bstr(outerId).get(), 0);
  };
  // The outer write is not answered here, only its id is kept and the nested work posted. The
  // inner read is answered at once, since nothing else would answer it.
  queue().onQueued = [&](const QueuedRequest& request) {
    if (request.write) {  // the outer write: answered later, from the nested work
      outerId = request.requestId;
      PostMessageW(window, kNestedWork, 0, 0);
      return;
    }
    com::SafeArray results(ReadResultArray(request.names, Status::kSuccess));
    dataExchange->ReadAsyncCallback(results.get(), com::Bstr(request.requestId).get(), 0);
  };
  auto values = Values({L"OUTER"});
  ItemResultCollection results;

  EXPECT_EQ(exchange().WriteItems(values, results), S_OK);

  EXPECT_EQ(innerResult, S_OK);
  // Sampled before the inner read begins, so it is 0 during a write while the write counter is 1:
  // the two directions are counted apart.
  EXPECT_EQ(readCounterInside, 0);
  EXPECT_EQ(writeCounterInside, 1);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results.at(0).GetStatus(), Status::kSuccess);
  EXPECT_EQ(container._ReadCounter, 0);
  EXPECT_EQ(container._WriteCounter, 0);
  EXPECT_FALSE(container._WriteInProgress);
  EXPECT_EQ(exchange().GetPendingRequestCount(), 0u);

  // The same nesting inside a read logs the outer count.
  log.Clear();
  handler->onOther = [&](UINT message) {
    if (message != kNestedWork) return;
    readCounterInside = container._ReadCounter;
    auto inner = Items({L"INNER"});
    ItemValueResultCollection innerResults;
    innerResult = exchange().ReadItems(inner, innerResults);
    com::SafeArray answer(ReadResultArray({L"OUTER"}, Status::kSuccess));
    dataExchange->ReadAsyncCallback(answer.get(), com::Bstr(outerId).get(), 0);
  };
  queue().onQueued = [&](const QueuedRequest& request) {
    // Both requests are reads this time, so the item name tells the outer from the inner one; the
    // write flag could not.
    if (request.names == std::vector<std::wstring>{L"OUTER"}) {
      outerId = request.requestId;
      PostMessageW(window, kNestedWork, 0, 0);
      return;
    }
    com::SafeArray answer(ReadResultArray(request.names, Status::kSuccess));
    dataExchange->ReadAsyncCallback(answer.get(), com::Bstr(request.requestId).get(), 0);
  };
  auto outer = Items({L"OUTER"});
  ItemValueResultCollection outerResults;
  EXPECT_EQ(exchange().ReadItems(outer, outerResults), S_OK);
  // The outer read is already counted when the nested work starts, so the inner read begins at 1
  // and has to return the counter to 1, not to 0.
  EXPECT_EQ(readCounterInside, 1);
  EXPECT_EQ(innerResult, S_OK);
  EXPECT_EQ(NamesOf(outerResults), std::vector<std::wstring>{L"OUTER"});
  EXPECT_EQ(log.At("INFO", "IDtmActiveXControl::Read  _ReadCounter1").size(), 1u);
  EXPECT_EQ(container._ReadCounter, 0);
}

// --- missing services ---------------------------------------------------------------

TEST_F(ContainerDataTest, MissingRecordServiceMakesNoRequest) {
  // Takes effect without setting the DTM object again, so the service is looked up for each
  // operation and not kept from SetUp.
  dtm->offerProvider = false;
  RecordingTarget page;
  auto items = Items({L"PV"});
  ItemValueResultCollection results;
  // A read reports the missing service as its HRESULT, while the writes below return S_OK and
  // report it per value.
  EXPECT_EQ(exchange().ReadItems(items, results), E_FAIL);
  exchange().AsyncReadItems(L"r", items, &page);
  EXPECT_EQ(log.At("ERROR", "IDtmActiveXControl::ReadItems : typeInfoProvider Null  ").size(), 2u);
  auto values = Values({L"A"});
  ItemResultCollection writeResults;
  EXPECT_EQ(exchange().WriteItems(values, writeResults), S_OK);
  EXPECT_EQ(exchange().WriteItemsAsync(values, writeResults, &page), S_OK);
  EXPECT_EQ(log.At("ERROR", "IDtmActiveXControl::WriteItems : typeInfoProvider Null  ").size(), 2u);
  EXPECT_TRUE(queue().queued.empty());
  // The record description is obtained before the lock, so a write that fails at this step never
  // asks the frame for access.
  EXPECT_EQ(queue().lockRequests, 0);

  dtm->offerProvider = true;
  // The service is back but the lookup fails, which is a separate step with its own log text.
  dtm->provider->failRecords = true;
  EXPECT_EQ(exchange().WriteItems(values, writeResults), S_OK);
  EXPECT_EQ(log.At("ERROR",
                   "IDtmActiveXControl::WriteItems : typeInfoProvider GetRecordInfo Failed "
                   "\t\t\t\t\t\t\t\t\t\t\t  hr = ")
                .size(),
            1u);
  EXPECT_TRUE(queue().queued.empty());
  // Two synchronous writes have reported "A" into this collection, and it still holds one entry: a
  // name that is already there is not added a second time.
  ASSERT_EQ(writeResults.size(), 1u);
  EXPECT_EQ(writeResults.at(0).GetStatus(), Status::kGeneralFailure);
}

// A write the container cannot make (data exchange closed, the DTM object's
// queue refuses it, no record description, no record service) still answers
// every submitted value, with a failure: a page must never take a refused
// write for one without anything to report.
TEST_F(ContainerDataTest, AWriteTheContainerRefusesFailsEverySubmittedValue) {
  struct Case {
    const char* name;
    std::function<void()> refuse;
  };
  // Closing is for good: that case comes last.
  const Case cases[] = {
      {"queue refuses", [this] { queue().queueResult = E_FAIL; }},
      {"record description missing", [this] { dtm->provider->failRecords = true; }},
      {"no record service", [this] { dtm->offerProvider = false; }},
      {"data exchange closed", [this] { exchange().CloseDataExchange(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case breaks one thing, and the end of the loop repairs the three that can be repaired,
    // so a failure is due to that case alone.
    c.refuse();
    auto values = Values({L"A", L"B"});
    ItemResultCollection results;
    EXPECT_EQ(exchange().WriteItems(values, results), S_OK);
    ASSERT_EQ(results.size(), 2u);
    for (const wchar_t* name : {L"A", L"B"}) {
      const DtmLib::ItemResult* result = results.Find(name);
      // Fatal, because the next line uses the pointer; a null here means that the value got no
      // answer at all.
      ASSERT_NE(result, nullptr);
      EXPECT_EQ(result->GetStatus(), Status::kGeneralFailure);
    }
    // A refused WriteItem replaces this result, name included. A refused ReadItem leaves its
    // result as it was, so the two must not be handled alike.
    DtmLib::ItemResult one(L"untouched", Status::kSuccess);
    DtmLib::ItemValue value(L"C", com::Variant::I4(1).raw());
    exchange().WriteItem(value, one);
    EXPECT_EQ(one.GetName(), L"C");
    EXPECT_EQ(one.GetStatus(), Status::kGeneralFailure);
    // Back to a working container for the next case.
    queue().queueResult = S_OK;
    dtm->provider->failRecords = false;
    dtm->offerProvider = true;
  }
}

TEST_F(ContainerDataTest, RequestThatCannotBeQueuedIsForgotten) {
  queue().queueResult = E_FAIL;
  auto items = Items({L"PV"});
  ItemValueResultCollection results;
  // The queue's error ends the read at once. Without the early return it would wait out its
  // time-out for a request that was never accepted.
  EXPECT_EQ(exchange().ReadItems(items, results), E_FAIL);
  EXPECT_EQ(log.At("ERROR", "IDtmActiveXControl::Read Generic Dtm ReadAsync Failed").size(), 1u);
  EXPECT_EQ(log.At("ERROR", "IDtmActiveXControl::ReadItems Read Failed hr = ").size(), 1u);
  // The entry is removed again after the refusal; left behind, it would wait for a completion that
  // nobody will send.
  EXPECT_EQ(exchange().GetPendingRequestCount(), 0u);
  EXPECT_EQ(container._ReadCounter, 0);
}

TEST_F(ContainerDataTest, WithoutTheQueueInterfaceReadAndWriteRaiseAPointerError) {
  dtm->offerQueue = false;
  // Set again so that the exchange asks the DTM object for its interfaces now that the queue is
  // switched off.
  exchange().SetGenericDtm(dtm.get());
  auto items = Items({L"PV"});
  ItemValueResultCollection results;
  try {
    exchange().ReadItems(items, results);
    ADD_FAILURE() << "no error raised";
  } catch (const com::ComError& error) {
    // Checked by hand because EXPECT_THROW would show the type of the exception but not its error
    // code.
    EXPECT_EQ(error.Error(), E_POINTER);
  }
  EXPECT_THROW(exchange().Write(nullptr, L"w", std::make_shared<DtmLib::SyncCallback>(), 2), com::ComError);
  // The error leaves through Read and Write as an exception, so the counters and the pending entry
  // have to be cleaned up on that way too.
  EXPECT_EQ(container._ReadCounter, 0);
  EXPECT_EQ(container._WriteCounter, 0);
  EXPECT_EQ(exchange().GetPendingRequestCount(), 0u);
}

// --- log signatures ------------------------------------------------------------------

class LocationRecorder : public log4cxx::AppenderSkeleton {
 public:
  // Keeps the class and method of the log call, not the message, for events whose text equals
  // `text` exactly. The lock covers the list because log4cxx can call an appender from whichever
  // thread is logging.
  void append(const log4cxx::spi::LoggingEventPtr& event, log4cxx::helpers::Pool&) override {
    std::lock_guard lock(mutex);
    if (event->getRenderedMessage() == text)
      functions.push_back(event->getLocationInformation().getClassName() +
                          "::" + event->getLocationInformation().getMethodName());
  }
  std::string text;
  void close() override {}
  bool requiresLayout() const override { return false; }
  std::mutex mutex;
  std::vector<std::string> functions;
};

TEST_F(ContainerDataTest, LogEntriesCarryTheContainerClassInTheirSignature) {
  auto recorder = std::make_shared<LocationRecorder>();
  // Has to be set before the appender is attached: with an empty text the comparison would pass
  // over the entry this test waits for.
  recorder->text = "IDtmActiveXControl::ReadAsyncCallback Callback or resultCollection null";
  DtmLib::Logger()->addAppender(recorder);
  // An unknown id with no results is the shortest way to this log entry; it needs no request
  // beforehand.
  EXPECT_EQ(dataExchange->ReadAsyncCallback(nullptr, com::Bstr(L"unknown").get(), 0), S_OK);
  // The logger outlives the test, so the recorder is taken off again before the checks, where a
  // failed assertion would leave the function early.
  DtmLib::Logger()->removeAppender(recorder);
  ASSERT_EQ(recorder->functions.size(), 1u);
  // Searched for within the joined text, since the container's class may stand in the class part
  // or in the method part of the location.
  EXPECT_NE(recorder->functions[0].find("CTestContainer"), std::string::npos) << recorder->functions[0];
  EXPECT_NE(recorder->functions[0].find("ReadAsyncCallback"), std::string::npos) << recorder->functions[0];
  EXPECT_EQ(exchange().GetClassName(), "CTestContainer");
}

}  // namespace
}  // namespace container_data_test
