// The value cache under concurrent use: the worker stores feature results
// while the frame's thread evaluates conditions and reads the cache and a
// rule on another thread reads it through IReadWrite; the
// release drops the data sources while that thread is still reading.
#include <thread>

#include "tests/CoreLib/DtmLib/validation/ValidationFixture.h"

namespace validation_test {
namespace {

class CacheThreadsTest : public ValidationTest {};

TEST_F(CacheThreadsTest, WorkerFrameAndRuleThreadShareTheCache) {
  ValidationDtm& dtm = CreateValidationDtm();
  DriveToConfigured(dtm);
  dtm.GoOnline();
  WatchedDataSource* online = dtm.WatchedOnline();
  online->SetValue(L"rb_flag", com::Variant::I4(1));
  online->SetValue(L"rb_mode", com::Variant::I4(3));

  // A rule thread reading, through IReadWrite, an item that never expires.
  std::atomic<bool> stop{false};
  std::atomic<int> ruleReads{0};
  dtm.WatchedOnline()->UpdateCacheValue(L"plain", platform::Clock::Now(), com::Variant::I4(5).raw());
  std::thread rule([&] {
    com::ScopedCoInit apartment;
    while (!stop.load()) {
      DtmLib::ItemValueResult result;
      const DtmLib::StatusCode status = dtm.ReadItemFromCache(L"plain", result);
      // Until the release drops the sources the value is there.
      if (status == 0) {
        EXPECT_EQ(result.Value().lVal, 5);
      }
      ++ruleReads;
    }
  });

  // The worker completes feature reads while the frame's thread evaluates.
  for (int round = 0; round < 20; ++round) {
    DtmLib::ItemCollection items;
    items.Add(DtmLib::Item(L"rb_flag"));
    items.Add(DtmLib::Item(L"rb_mode"));
    dtm.ReadFeatures(items);
    VARIANT_BOOL present = VARIANT_FALSE;
    dtm.EvaluateExpression(com::Bstr(L"FlagSet").get(), &present);
    MSG msg{};
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
  // Requests of equal priority are served in no particular order: wait for all of them.
  ASSERT_TRUE(PumpUntil([&] {
    return online->Served().size() == 20u && dtm.GetPendingRequestCount() == 0 && ruleReads.load() > 10;
  }));
  VARIANT_BOOL present = VARIANT_FALSE;
  dtm.EvaluateExpression(com::Bstr(L"FlagSet").get(), &present);
  EXPECT_EQ(present, VARIANT_TRUE);
  EXPECT_EQ(online->GetCachedValue(L"rb_mode").raw().lVal, 3);

  // Release while the rule thread still reads: the sources go away under
  // the lock, later reads find nothing.
  VARIANT_BOOL ok = VARIANT_FALSE;
  ASSERT_EQ(dtm.PrepareToRelease(&ok), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return shim_->notifyCalls.load() > 0; }));
  EXPECT_EQ(dtm.GetOnlineDataSource(), nullptr);
  const int readsAtRelease = ruleReads.load();
  ASSERT_TRUE(PumpUntil([&] { return ruleReads.load() > readsAtRelease + 5; }));
  DtmLib::ItemValueResult after;
  EXPECT_EQ(dtm.ReadItemFromCache(L"plain", after), DtmLib::Status::kNotInCache);
  stop = true;
  rule.join();
}

}  // namespace
}  // namespace validation_test
