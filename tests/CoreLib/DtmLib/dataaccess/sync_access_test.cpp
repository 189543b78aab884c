// Synchronous item access: the waits with and without the message loop, the
// data-set lock around writes, time-outs of queued requests, refusals.
#include <atomic>
#include <memory>
#include <thread>

#include "platform/win/clock.h"
#include "platform/win/window.h"
#include "tests/CoreLib/DtmLib/dataaccess/DataAccessFixture.h"

namespace dataaccess_test {
namespace {

class SyncAccessTest : public DataAccessTest {};

std::vector<std::pair<std::wstring, LONG>> WriteResults(SAFEARRAY* array) {
  DtmLib::ItemResultCollection results;
  if (array) DtmLib::ItemResultCollection::FromSafeArray(array, results);
  std::vector<std::pair<std::wstring, LONG>> out;
  for (const auto& result : results) out.emplace_back(result.GetName(), result.GetStatus());
  return out;
}

TEST_F(SyncAccessTest, ReadSyncAndWriteSyncRoundTripThroughTheWorkerWithTheDataSetLocked) {
  DataAccessDtm& dtm = CreateAccessDtm();
  dtm.Offline()->SetValue(L"PV", com::Variant::I4(1));
  dtm.SetStorageState(L"persistent");

  com::SafeArray values = Values(dtm, {{L"PV", com::Variant::I4(7)}, {L"SP", com::Variant::I4(8)}});
  com::SafeArray written;
  ULONG status = 1;
  ASSERT_EQ(dtm.WriteSync(values.get(), written.Out(), &status), S_OK);
  EXPECT_EQ(status, 0u);
  EXPECT_EQ(WriteResults(written.get()), (std::vector<std::pair<std::wstring, LONG>>{{L"PV", 0}, {L"SP", 0}}));
  EXPECT_EQ(scripted_->locks, 1);
  EXPECT_EQ(scripted_->unlocks, 1);
  EXPECT_EQ(dtm.GetStorageState(), L"transient");

  com::SafeArray items = Items(dtm, {L"PV", L"SP"});
  com::SafeArray read;
  status = 1;
  ASSERT_EQ(dtm.ReadSync(items.get(), read.Out(), &status), S_OK);
  EXPECT_EQ(status, 0u);
  DtmLib::ItemValueResultCollection results;
  ASSERT_EQ(DtmLib::ItemValueResultCollection::FromSafeArray(read.get(), results), S_OK);
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results.at(0).GetStringValue(), L"7");
  EXPECT_EQ(results.at(1).GetStringValue(), L"8");

  // The collection forms: a write through the object's own interface, a read
  // of one item.
  DtmLib::ItemResult one(L"old", 5);
  EXPECT_EQ(dtm.WriteItem(DtmLib::ItemValue(L"PV", *com::Variant::I4(11).get()), one), 0);
  EXPECT_EQ(one.GetName(), L"PV");
  EXPECT_EQ(one.GetStatus(), 0);
  DtmLib::ItemValueResult value;
  EXPECT_EQ(dtm.ReadItem(DtmLib::Item(L"PV"), value), 0);
  EXPECT_EQ(value.GetStringValue(), L"11");
  EXPECT_EQ(scripted_->locks, 2);
  EXPECT_EQ(scripted_->unlocks, 2);

  // Nothing to read: refused before anything is queued; the unimplemented
  // variant touches nothing.
  const std::size_t served = dtm.Offline()->Served().size();
  status = 1;
  EXPECT_EQ(dtm.ReadSync(nullptr, read.Out(), &status), E_FAIL);
  EXPECT_EQ(status, 0x80000000u);
  EXPECT_EQ(dtm.Offline()->Served().size(), served);
  status = 77;
  SAFEARRAY* untouched = reinterpret_cast<SAFEARRAY*>(0x10);
  EXPECT_EQ(dtm.ReadSyncWithoutMessage(items.get(), &untouched, &status), E_NOTIMPL);
  EXPECT_EQ(status, 77u);
  EXPECT_EQ(untouched, reinterpret_cast<SAFEARRAY*>(0x10));
  EXPECT_EQ(dtm.GetPendingRequestCount(), 0u);
}

TEST_F(SyncAccessTest, DeferredClosePostedDuringTheWaitRunsDuringIt) {
  DataAccessDtm& dtm = CreateAccessDtm();
  dtm.Offline()->SetValue(L"PV", com::Variant::I4(1));
  auto ui = com::MakeObject<RecordingUi>();
  dtm.AddContainer(L"ui-close", static_cast<IDtmContainerControl*>(ui.get()));

  // The DTM's hidden window: hands message 2259 to the DTM object.
  std::atomic<bool> closed{false};
  class HiddenWindow : public WindowHandler {
   public:
    HiddenWindow(DataAccessDtm& dtm, std::atomic<bool>& closed) : dtm_(dtm), closed_(closed) {}
    LRESULT OnMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam) override {
      if (message == DtmLib::kDeferredCloseMessage) {
        dtm_.HandleMessage(wParam, lParam);
        closed_ = true;
      }
      return 0;
    }

   private:
    DataAccessDtm& dtm_;
    std::atomic<bool>& closed_;
  };
  auto handler = std::make_shared<HiddenWindow>(dtm, closed);
  HWND hidden = platform::win::CreateWindowWithHandler(handler);
  ASSERT_NE(hidden, nullptr);

  // While the worker serves the synchronous read it posts the close and
  // holds the read until the close has run: only a wait that pumps lets the
  // read complete with the close done.
  std::atomic<bool> closedDuringWait{false};
  dtm.Offline()->SetHook([&](DtmLib::Request& request) {
    if (!request.IsSynchronous()) return;
    PostMessageW(hidden, DtmLib::kDeferredCloseMessage, DtmLib::kDeferredCloseMessage,
                 reinterpret_cast<LPARAM>(new std::wstring(L"ui-close")));
    closedDuringWait = WaitFor([&] { return closed.load(); });
  });
  com::SafeArray items = Items(dtm, {L"PV"});
  com::SafeArray read;
  ULONG status = 1;
  EXPECT_EQ(dtm.ReadSync(items.get(), read.Out(), &status), S_OK);
  EXPECT_TRUE(closedDuringWait);
  EXPECT_EQ(status, 0u);
  DestroyWindow(hidden);
  dtm.ReleaseActiveX(com::Bstr(L"ui-close").get());
}

TEST_F(SyncAccessTest, RequestStillQueuedAtTheLimitTimesOutAndIsRemoved) {
  struct Case {
    const char* name;
    bool write;
  };
  for (const Case& c : {Case{"read", false}, Case{"write", true}}) {
    SCOPED_TRACE(c.name);
    DataAccessDtm& dtm = CreateAccessDtm();
    dtm.Offline()->SetValue(L"PV", com::Variant::I4(1));
    auto ui = com::MakeObject<RecordingUi>();
    dtm.AddContainer(L"ui", static_cast<IDtmContainerControl*>(ui.get()));
    DtmLib::TransactionManager* manager = dtm.GetTransactionManager();

    // The worker is busy with the blocker; once the synchronous request is
    // queued behind it, the clock jumps past the limit; the worker goes on
    // only after the synchronous call has returned.
    std::atomic<bool> entered{false};
    std::atomic<bool> returned{false};
    dtm.Offline()->SetHook([&](DtmLib::Request& request) {
      if (com::BstrToWString(request.GetRequestId()) != L"blocker") return;
      entered = true;
      if (WaitFor([&] { return manager->GetQueueSize() == 1; }))
        platform::Clock::Advance(std::chrono::milliseconds(DtmLib::CDeviceDtmBase::kSyncQueueTimeoutMs + 1000));
      WaitFor([&] { return returned.load(); });
    });
    com::SafeArray items = Items(dtm, {L"PV"});
    ASSERT_EQ(dtm.ReadAsync(items.get(), com::Bstr(L"ui").get(), com::Bstr(L"blocker").get()), S_OK);
    ASSERT_TRUE(PumpUntil([&] { return entered.load(); }));

    ULONG status = 0;
    com::SafeArray results;
    if (c.write) {
      com::SafeArray values = Values(dtm, {{L"PV", com::Variant::I4(2)}});
      EXPECT_EQ(dtm.WriteSync(values.get(), results.Out(), &status), S_FALSE);
    } else {
      EXPECT_EQ(dtm.ReadSync(items.get(), results.Out(), &status), E_FAIL);
    }
    EXPECT_EQ(status, 0x80000016u);
    EXPECT_EQ(manager->GetQueueSize(), 0u);
    EXPECT_EQ(dtm.GetPendingRequestCount(), 1u);  // the blocker only
    EXPECT_EQ(scripted_->locks, scripted_->unlocks);
    returned = true;
    ASSERT_TRUE(PumpUntil([&] { return ui->Has(L"blocker"); }));
    ASSERT_TRUE(PumpUntil([&] { return dtm.GetPendingRequestCount() == 0; }));
    // The failed request never reached the data source.
    EXPECT_EQ(dtm.Offline()->Served(), std::vector<std::wstring>{L"blocker"});
    EXPECT_EQ(dtm.Offline()->Value(L"PV").raw().lVal, 1);
    dtm.ForgetContainers();
    DestroyDtm();
  }
}

TEST_F(SyncAccessTest, WriteLocksFirstAndReleasesTheLockOnEveryPath) {
  DataAccessDtm& dtm = CreateAccessDtm();
  dtm.Offline()->SetValue(L"PV", com::Variant::I4(1));
  com::SafeArray values = Values(dtm, {{L"PV", com::Variant::I4(2)}, {L"SP", com::Variant::I4(3)}});

  // Refused by the frame: reported there, every item carries the refusal,
  // nothing is queued, nothing to unlock.
  scripted_->grantLock = false;
  com::SafeArray results;
  ULONG status = 0;
  EXPECT_EQ(dtm.WriteSync(values.get(), results.Out(), &status), S_FALSE);
  EXPECT_EQ(status, 0x8000002Bu);
  const LONG refused = static_cast<LONG>(0x8000002Bu);
  EXPECT_EQ(WriteResults(results.get()),
            (std::vector<std::pair<std::wstring, LONG>>{{L"PV", refused}, {L"SP", refused}}));
  ASSERT_FALSE(scripted_->errorMessages.empty());
  EXPECT_EQ(scripted_->errorMessages.back(), L"Frame application denied write access. Data exchange impossible!!!");
  DtmLib::ItemValueCollection collection;
  collection.Add(DtmLib::ItemValue(L"PV", *com::Variant::I4(4).get()));
  DtmLib::ItemResultCollection itemResults;
  EXPECT_EQ(static_cast<ULONG>(dtm.WriteItems(collection, itemResults)), 0x80000000u);
  ASSERT_EQ(itemResults.size(), 1u);
  EXPECT_EQ(itemResults.at(0).GetStatus(), refused);
  EXPECT_EQ(scripted_->unlocks, 0);
  EXPECT_TRUE(dtm.Offline()->Served().empty());

  // Granted but the queue refuses: the lock is given back.
  scripted_->grantLock = true;
  dtm.Manager()->SetRefusing(true);
  status = 0;
  EXPECT_EQ(dtm.WriteSync(values.get(), results.Out(), &status), E_FAIL);
  dtm.Manager()->SetRefusing(false);
  EXPECT_EQ(scripted_->locks, 3);
  EXPECT_EQ(scripted_->unlocks, 1);
  EXPECT_EQ(dtm.GetPendingRequestCount(), 0u);
  EXPECT_EQ(dtm.Offline()->Value(L"PV").raw().lVal, 1);
}

TEST_F(SyncAccessTest, SynchronousCallOnTheWorkerIsRefusedAtOnce) {
  DataAccessDtm& dtm = CreateAccessDtm();
  dtm.Offline()->SetValue(L"PV", com::Variant::I4(1));
  auto ui = com::MakeObject<RecordingUi>();
  dtm.AddContainer(L"ui", static_cast<IDtmContainerControl*>(ui.get()));
  com::SafeArray values = Values(dtm, {{L"PV", com::Variant::I4(2)}});

  std::atomic<LONG> readStatus{0};
  std::atomic<HRESULT> writeHr{S_OK};
  std::atomic<ULONG> writeStatus{0};
  std::atomic<std::size_t> queuedAfter{99};
  dtm.Offline()->SetHook([&](DtmLib::Request& request) {
    if (com::BstrToWString(request.GetRequestId()) != L"probe") return;
    DtmLib::ItemCollection items;
    items.Add(DtmLib::Item(L"PV"));
    DtmLib::ItemValueResultCollection results;
    readStatus = dtm.ReadItems(items, results);
    com::SafeArray written;
    ULONG status = 0;
    writeHr = dtm.WriteSync(values.get(), written.Out(), &status);
    writeStatus = status;
    queuedAfter = dtm.GetTransactionManager()->GetQueueSize();
  });
  com::SafeArray items = Items(dtm, {L"PV"});
  ASSERT_EQ(dtm.ReadAsync(items.get(), com::Bstr(L"ui").get(), com::Bstr(L"probe").get()), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return ui->Has(L"probe"); }));
  EXPECT_EQ(static_cast<ULONG>(readStatus.load()), 0x80000000u);
  EXPECT_EQ(writeHr.load(), E_FAIL);
  EXPECT_EQ(writeStatus.load(), 0x80000000u);
  EXPECT_EQ(queuedAfter.load(), 0u);
  EXPECT_EQ(scripted_->locks, 0);
  EXPECT_EQ(dtm.Offline()->Value(L"PV").raw().lVal, 1);
}

TEST_F(SyncAccessTest, WorkerThreadsWaitWithoutMessageLoopAndGiveUpWhenReleased) {
  DataAccessDtm& dtm = CreateAccessDtm();
  dtm.Offline()->SetValue(L"PV", com::Variant::I4(1));

  // An upload/download-like worker: writes and reads back through the
  // sleeping waits while the frame thread pumps (the lock goes through the
  // frame's interface from the table).
  std::atomic<bool> done{false};
  DtmLib::StatusCode writeStatus = 1;
  DtmLib::StatusCode readStatus = 1;
  std::wstring readBack;
  std::thread worker([&] {
    CoInitialize(nullptr);
    DtmLib::ItemValueCollection values;
    values.Add(DtmLib::ItemValue(L"PV", *com::Variant::I4(5).get()));
    DtmLib::ItemResultCollection results;
    writeStatus = dtm.WriteItemsWithoutMessageLoop(values, results);
    DtmLib::ItemValueResult value;
    readStatus = dtm.ReadItemWithoutMessageQueue(DtmLib::Item(L"PV"), value);
    readBack = value.GetStringValue();
    CoUninitialize();
    done = true;
  });
  ASSERT_TRUE(PumpUntil([&] { return done.load(); }));
  worker.join();
  EXPECT_EQ(writeStatus, 0);
  EXPECT_EQ(readStatus, 0);
  EXPECT_EQ(readBack, L"5");
  EXPECT_EQ(scripted_->locks, 1);
  EXPECT_EQ(scripted_->unlocks, 1);

  // Released while the request is still queued behind a busy worker: the
  // sleeping wait gives up and the request is withdrawn, never served.
  auto ui = com::MakeObject<RecordingUi>();
  dtm.AddContainer(L"ui", static_cast<IDtmContainerControl*>(ui.get()));
  Gate blocker;
  dtm.Offline()->SetHook([&](DtmLib::Request& request) {
    if (com::BstrToWString(request.GetRequestId()) == L"blocker") blocker.Enter();
  });
  com::SafeArray items = Items(dtm, {L"PV"});
  ASSERT_EQ(dtm.ReadAsync(items.get(), com::Bstr(L"ui").get(), com::Bstr(L"blocker").get()), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return blocker.Entered(); }));
  std::atomic<bool> waiting{false};
  std::atomic<DtmLib::StatusCode> abandoned{1};
  std::thread reader([&] {
    DtmLib::ItemCollection toRead;
    toRead.Add(DtmLib::Item(L"PV"));
    DtmLib::ItemValueResultCollection results;
    waiting = true;
    abandoned = dtm.ReadItemsWithoutMessageQueue(toRead, results);
  });
  ASSERT_TRUE(PumpUntil([&] { return waiting.load() && dtm.GetTransactionManager()->GetQueueSize() == 1; }));
  const DtmLib::DtmState state = dtm.GetDtmState();
  dtm.SetDtmState(DtmLib::Zombie);
  reader.join();
  dtm.SetDtmState(state);
  EXPECT_EQ(static_cast<ULONG>(abandoned.load()), 0x80000016u);
  EXPECT_EQ(dtm.GetTransactionManager()->GetQueueSize(), 0u);
  blocker.Release();
  ASSERT_TRUE(PumpUntil([&] { return ui->Has(L"blocker"); }));
  EXPECT_EQ(dtm.Offline()->Served().back(), L"blocker");
}

TEST_F(SyncAccessTest, ObjectGoneBeforeTheWorkerLetsGoOfSynchronousRequests) {
  // The object is destroyed after PrepareToRelease, before its worker has
  // sent NotifyPreparedToRelease. The worker is still inside a read
  // whose caller already took it (the data source marked it completed before
  // returning), and a second read, given up by its caller, is still queued.
  // Neither may be freed while the worker can reach it, and neither may be
  // lost: the worker frees them as it lets go (checked by the sanitizers).
  DataAccessDtm& dtm = CreateAccessDtm();
  dtm.Offline()->SetValue(L"PV", com::Variant::I4(1));
  Gate gate;
  std::atomic<bool> first{true};
  dtm.Offline()->SetHook([&](DtmLib::Request& request) {
    if (!first.exchange(false)) return;
    request.SetState(DtmLib::Request::kCompleted);
    gate.Enter();
  });
  com::SafeArray items = Items(dtm, {L"PV"});
  com::SafeArray read;
  ULONG status = 0;
  dtm.ReadSync(items.get(), read.Out(), &status);
  // The read returns as soon as its request is marked completed, which can
  // be before the worker reaches the gate.
  ASSERT_TRUE(PumpUntil([&] { return gate.Entered(); }));

  std::atomic<DtmLib::StatusCode> abandoned{0};
  std::thread reader([&] {
    DtmLib::ItemCollection toRead;
    toRead.Add(DtmLib::Item(L"PV"));
    DtmLib::ItemValueResultCollection results;
    abandoned = dtm.ReadItemsWithoutMessageQueue(toRead, results);
  });
  ASSERT_TRUE(PumpUntil([&] { return dtm.GetTransactionManager()->GetQueueSize() == 1; }));
  VARIANT_BOOL released = VARIANT_FALSE;
  ASSERT_EQ(dtm.PrepareToRelease(&released), S_OK);
  ASSERT_EQ(released, VARIANT_TRUE);
  reader.join();
  EXPECT_EQ(static_cast<ULONG>(abandoned.load()), 0x80000016u);

  // The worker serves from the offline data source once it goes on: that
  // source outlives the object here.
  std::unique_ptr<DtmLib::DataSource> source = dtm.TakeOffline();
  dtm.DtmFinalRelease();
  access_->Detach();
  dtm_.reset();

  gate.Release();
  ASSERT_TRUE(PumpUntil([&] { return access_->notifyCalls.load() > 0; }));
  EXPECT_EQ(static_cast<FakeDataSource&>(*source).Served().size(), 1u);  // the queued read never ran
}

}  // namespace
}  // namespace dataaccess_test
