// Asynchronous item requests through the real transaction manager: delivery
// to the requesting user interface, queue order, cancellation, refusals.
#include <algorithm>

#include "tests/CoreLib/DtmLib/dataaccess/DataAccessFixture.h"

namespace dataaccess_test {
namespace {

using DtmLib::DtmState;

// Sends asynchronous reads and writes from the test thread, which stands for the frame thread, to
// a worker that serves them from the offline data source. Completions return to a RecordingUi
// registered under an invoke id, and they arrive while the test pumps messages, so the tests wait
// with PumpUntil instead of blocking. Hooks on the data source run as the worker serves a request
// and hold it there, which makes queue size and serving order checkable without a race. The
// request id ties a call, its hook and its completion together.
class AsyncRequestsTest : public DataAccessTest {};

TEST_F(AsyncRequestsTest, ReadAsyncResultsReachTheUserInterfaceOnTheFrameThreadWithTheRequestId) {
  DataAccessDtm& dtm = CreateAccessDtm();
  dtm.Offline()->SetValue(L"PV", com::Variant::I4(42));
  auto ui = com::MakeObject<RecordingUi>();
  dtm.AddContainer(L"ui-1", static_cast<IDtmContainerControl*>(ui.get()));

  com::SafeArray items = Items(dtm, {L"PV", L"MISSING"});
  ASSERT_EQ(dtm.ReadAsync(items.get(), com::Bstr(L"ui-1").get(), com::Bstr(L"req-7").get()), S_OK);
  // An empty array is a valid read, unlike the null array refused with E_FAIL further down: it is
  // queued and completes with an array that is empty but not null.
  com::SafeArray none = Items(dtm, {});
  ASSERT_EQ(dtm.ReadAsync(none.get(), com::Bstr(L"ui-1").get(), com::Bstr(L"req-empty").get()), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return ui->Has(L"req-7") && ui->Has(L"req-empty"); }));

  const Completion read = ui->Of(L"req-7");
  EXPECT_FALSE(read.write);
  EXPECT_EQ(read.thread, GetCurrentThreadId());
  // The request as a whole succeeds although MISSING was never given a value. The failure shows
  // only in that item's own status, and results keep the order of the requested items.
  EXPECT_EQ(read.status, 0u);
  ASSERT_EQ(read.names, (std::vector<std::wstring>{L"PV", L"MISSING"}));
  EXPECT_EQ(read.values[0], L"42");
  EXPECT_EQ(read.statuses[0], 0);
  EXPECT_EQ(static_cast<ULONG>(read.statuses[1]), 0x8000002Du);

  const Completion empty = ui->Of(L"req-empty");
  EXPECT_FALSE(empty.nullArray);
  EXPECT_TRUE(empty.names.empty());
  // Polled rather than compared once, because the request may still be counted as pending when its
  // completion has already reached the user interface.
  EXPECT_TRUE(PumpUntil([&] { return dtm.GetPendingRequestCount() == 0; }));

  // A write with a null array is carried out and completed with no results.
  ASSERT_EQ(dtm.WriteAsync2(nullptr, com::Bstr(L"ui-1").get(), com::Bstr(L"w-null").get(), 1), S_OK);
  com::SafeArray values = Values(dtm, {{L"SP", com::Variant::I4(5)}});
  ASSERT_EQ(dtm.WriteAsync2(values.get(), com::Bstr(L"ui-1").get(), com::Bstr(L"w-1").get(), 3), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return ui->Has(L"w-null") && ui->Has(L"w-1"); }));
  EXPECT_TRUE(ui->Of(L"w-null").write);
  EXPECT_TRUE(ui->Of(L"w-null").names.empty());
  EXPECT_EQ(ui->Of(L"w-1").names, std::vector<std::wstring>{L"SP"});
  EXPECT_EQ(ui->Of(L"w-1").thread, GetCurrentThreadId());
  EXPECT_EQ(dtm.Offline()->Value(L"SP").raw().lVal, 5);
}

TEST_F(AsyncRequestsTest, SynchronousRequestOvertakesQueuedAsynchronousReads) {
  DataAccessDtm& dtm = CreateAccessDtm();
  dtm.Offline()->SetValue(L"PV", com::Variant::I4(1));
  auto ui = com::MakeObject<RecordingUi>();
  dtm.AddContainer(L"ui", static_cast<IDtmContainerControl*>(ui.get()));
  DtmLib::TransactionManager* manager = dtm.GetTransactionManager();
  // The worker holds the first request until the other three are queued.
  std::atomic<bool> entered{false};
  // Set by the hook once the queue holds a1, a2 and the synchronous read. The blocker has already
  // left the queue, so the expected size is 3, not 4.
  std::atomic<bool> sawAllQueued{false};
  dtm.Offline()->SetHook([&](DtmLib::Request& request) {
    if (com::BstrToWString(request.GetRequestId()) != L"blocker") return;
    entered = true;
    // The worker has to watch the queue itself: the test thread is stuck inside ReadSync by then
    // and could not open a gate.
    sawAllQueued = WaitFor([&] { return manager->GetQueueSize() == 3; });
  });

  com::SafeArray items = Items(dtm, {L"PV"});
  ASSERT_EQ(dtm.ReadAsync(items.get(), com::Bstr(L"ui").get(), com::Bstr(L"blocker").get()), S_OK);
  // The blocker must be in the worker's hands before anything else is queued. Otherwise it would
  // still count in the queue size, and the synchronous read could overtake it too.
  ASSERT_TRUE(PumpUntil([&] { return entered.load(); }));
  ASSERT_EQ(dtm.ReadAsync(items.get(), com::Bstr(L"ui").get(), com::Bstr(L"a1").get()), S_OK);
  ASSERT_EQ(dtm.ReadAsync(items.get(), com::Bstr(L"ui").get(), com::Bstr(L"a2").get()), S_OK);
  com::SafeArray results;
  ULONG status = 1;
  ASSERT_EQ(dtm.ReadSync(items.get(), results.Out(), &status), S_OK);
  EXPECT_TRUE(sawAllQueued);
  ASSERT_TRUE(PumpUntil([&] { return ui->Has(L"a1") && ui->Has(L"a2"); }));

  const std::vector<std::wstring> served = dtm.Offline()->Served();
  ASSERT_EQ(served.size(), 4u);
  // The synchronous read (a fresh id) comes right after the blocker.
  const auto syncAt = std::find_if(served.begin(), served.end(),
                                   [](const std::wstring& id) { return id != L"blocker" && id != L"a1" && id != L"a2"; });
  // With requests issued as blocker, a1, a2, synchronous read, the expected serving order puts the
  // synchronous one at index 1, ahead of both older reads.
  ASSERT_NE(syncAt, served.end());
  EXPECT_EQ(served.front(), L"blocker");
  EXPECT_EQ(syncAt - served.begin(), 1);
}

TEST_F(AsyncRequestsTest, CancelWhileQueuedFreesWithoutCallbackCancelWhileRunningStillDelivers) {
  DataAccessDtm& dtm = CreateAccessDtm();
  dtm.Offline()->SetValue(L"PV", com::Variant::I4(3));
  auto ui = com::MakeObject<RecordingUi>();
  dtm.AddContainer(L"ui", static_cast<IDtmContainerControl*>(ui.get()));
  Gate blocker;
  Gate running;
  dtm.Offline()->SetHook([&](DtmLib::Request& request) {
    const std::wstring id = com::BstrToWString(request.GetRequestId());
    if (id == L"blocker") blocker.Enter();
    if (id == L"running") running.Enter();
  });
  com::SafeArray items = Items(dtm, {L"PV"});

  // Cancelled while queued: out of the queue at once, freed (the leak checker
  // of the sanitizer build sees a request that is not), never served.
  ASSERT_EQ(dtm.ReadAsync(items.get(), com::Bstr(L"ui").get(), com::Bstr(L"blocker").get()), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return blocker.Entered(); }));
  ASSERT_EQ(dtm.ReadAsync(items.get(), com::Bstr(L"ui").get(), com::Bstr(L"queued").get()), S_OK);
  // Only the second read counts here, because the blocker left the queue when the worker took it.
  EXPECT_EQ(dtm.GetTransactionManager()->GetQueueSize(), 1u);
  EXPECT_EQ(dtm.RemoveRequestFromQueueByRequestID(com::Bstr(L"queued").get()), S_OK);
  EXPECT_EQ(dtm.GetTransactionManager()->GetQueueSize(), 0u);
  // The pending count also covers the request being served, so the blocker keeps it at 1 while the
  // queue is empty.
  EXPECT_EQ(dtm.GetPendingRequestCount(), 1u);
  blocker.Release();
  ASSERT_TRUE(PumpUntil([&] { return ui->Has(L"blocker"); }));

  // Cancelled while the worker serves it: completes and still delivers.
  ASSERT_EQ(dtm.ReadAsync(items.get(), com::Bstr(L"ui").get(), com::Bstr(L"running").get()), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return running.Entered(); }));
  EXPECT_EQ(dtm.RemoveRequestFromQueueByRequestID(com::Bstr(L"running").get()), S_OK);
  // Cancelling a running request takes it off the pending count at once, while the worker is still
  // held inside it. A count of 0 therefore does not mean that the worker is idle.
  EXPECT_EQ(dtm.GetPendingRequestCount(), 0u);
  running.Release();
  ASSERT_TRUE(PumpUntil([&] { return ui->Has(L"running"); }));
  EXPECT_EQ(ui->Of(L"running").values, std::vector<std::wstring>{L"3"});

  // Unknown and completed ids change nothing.
  EXPECT_EQ(dtm.RemoveRequestFromQueueByRequestID(com::Bstr(L"running").get()), S_OK);
  EXPECT_EQ(dtm.RemoveRequestFromQueueByRequestID(com::Bstr(L"never-queued").get()), S_OK);

  // Checked last, after a later request was served and delivered, so that a stray callback or a
  // late serving of the cancelled read would have had time to show up.
  EXPECT_FALSE(ui->Has(L"queued"));
  EXPECT_EQ(dtm.Offline()->Served(), (std::vector<std::wstring>{L"blocker", L"running"}));
}

TEST_F(AsyncRequestsTest, RefusalsAndRequestsWithoutUserInterface) {
  DataAccessDtm& dtm = CreateAccessDtm();
  dtm.Offline()->SetValue(L"PV", com::Variant::I4(9));
  com::SafeArray items = Items(dtm, {L"PV"});

  // A null array is refused for reads in the call itself, whereas a null write array is accepted
  // and completes with no results.
  EXPECT_EQ(dtm.ReadAsync2(nullptr, com::Bstr(L"ui").get(), com::Bstr(L"r0").get(), 1), E_FAIL);

  // No user interface of that invoke id: served, results dropped, freed.
  ASSERT_EQ(dtm.ReadAsync(items.get(), com::Bstr(L"gone").get(), com::Bstr(L"r1").get()), S_OK);
  // No callback can signal the end of this request, so the test watches for it being served and
  // then no longer pending.
  ASSERT_TRUE(PumpUntil([&] { return dtm.Offline()->Served().size() == 1 && dtm.GetPendingRequestCount() == 0; }));

  // The container look-up leaves the out argument alone when unregistered.
  auto* sentinel = reinterpret_cast<IDtmContainerControl*>(0x1234);
  IDtmContainerControl* container = sentinel;
  EXPECT_EQ(dtm.GetDtmContainerControl(com::Bstr(L"gone").get(), &container), S_FALSE);
  EXPECT_EQ(container, sentinel);

  // Released (state 11): reads E_FAIL, writes S_FALSE, synchronous calls the
  // released status; nothing is queued.
  const DtmState state = dtm.GetDtmState();
  // The earlier state is put back below, so the final checks and the tear-down do not run on a
  // released object.
  dtm.SetState(DtmLib::Zombie);
  EXPECT_EQ(dtm.ReadAsync(items.get(), com::Bstr(L"ui").get(), com::Bstr(L"z1").get()), E_FAIL);
  com::SafeArray values = Values(dtm, {{L"PV", com::Variant::I4(1)}});
  EXPECT_EQ(dtm.WriteAsync2(values.get(), com::Bstr(L"ui").get(), com::Bstr(L"z2").get(), 1), S_FALSE);
  ULONG status = 0;
  com::SafeArray results;
  EXPECT_EQ(dtm.ReadSync(items.get(), results.Out(), &status), S_FALSE);
  EXPECT_EQ(status, 0x80000029u);
  // Reset so that the status checked next must come from WriteSync and not from the read before
  // it.
  status = 0;
  EXPECT_EQ(dtm.WriteSync(values.get(), results.Out(), &status), S_FALSE);
  EXPECT_EQ(status, 0x80000029u);
  dtm.SetState(state);
  EXPECT_EQ(dtm.GetPendingRequestCount(), 0u);
  // The lock counter includes refused attempts, so 0 shows that the released object turned the
  // writes away before asking the frame for the data-set lock.
  EXPECT_EQ(scripted_->locks, 0);
}

}  // namespace
}  // namespace dataaccess_test
