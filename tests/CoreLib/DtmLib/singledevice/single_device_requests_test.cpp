// The single-device request table of the DTM object: one cancel event per
// request, owned so that a replaced entry's event stays open for the worker
// that still tests it, cancels that reach only the newest request of an
// invoke id, and a wait that covers every started worker, not only the last.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "CoreLib/DtmLib/SingleDevice/SingleDeviceAccess.h"
#include "CoreLib/DtmLib/SingleDevice/SingleDeviceRequests.h"
#include "platform/log.h"
#include "platform/win/sync.h"

namespace {

using DtmLib::SingleDeviceRequests;

bool IsSignalled(HANDLE event) { return WaitForSingleObject(event, 0) == WAIT_OBJECT_0; }

TEST(SingleDeviceRequestsTest, CancelReachesOnlyTheNewestRequestOfAnInvokeId) {
  SingleDeviceRequests requests;
  SingleDeviceRequests::CancelEvent first = requests.NewCancelEvent(L"A");
  SingleDeviceRequests::CancelEvent other = requests.NewCancelEvent(L"B");
  SingleDeviceRequests::CancelEvent second = requests.NewCancelEvent(L"A");
  ASSERT_TRUE(first && other && second);
  EXPECT_NE(first->get(), second->get());
  for (const auto& event : {first, other, second}) EXPECT_FALSE(IsSignalled(event->get()));

  HANDLE cancelled = nullptr;
  EXPECT_TRUE(requests.Cancel(L"A", &cancelled));
  EXPECT_EQ(cancelled, second->get());
  EXPECT_TRUE(IsSignalled(second->get()));
  // The replaced request's event is still open and untouched; the other id is untouched.
  EXPECT_FALSE(IsSignalled(first->get()));
  EXPECT_FALSE(IsSignalled(other->get()));

  struct Case {
    const wchar_t* invokeId;
    bool known;
  };
  for (const Case& c : {Case{L"never used", false}, Case{L"", false}, Case{L"B", true}, Case{L"A", true}}) {
    HANDLE event = reinterpret_cast<HANDLE>(1);
    EXPECT_EQ(requests.Cancel(c.invokeId, &event), c.known) << platform::Narrow(c.invokeId);
    EXPECT_EQ(event != nullptr, c.known);
  }
  EXPECT_TRUE(IsSignalled(other->get()));
}

TEST(SingleDeviceRequestsTest, AWorkersEventOutlivesItsEntryUntilTheWorkerHasEnded) {
  SingleDeviceRequests requests;
  SingleDeviceRequests::CancelEvent event = requests.NewCancelEvent(L"A");
  std::weak_ptr<platform::win::UniqueHandle> watch = event;
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE thread = platform::win::StartThread([release] { return WaitForSingleObject(release, INFINITE); });
  ASSERT_NE(thread, nullptr);
  requests.AddWorker(thread, std::move(event));
  // The entry is replaced; the running worker keeps the first event alive.
  requests.NewCancelEvent(L"A");
  requests.ForgetFinished();
  EXPECT_FALSE(watch.expired());
  SetEvent(release);
  requests.WaitForAll(false);
  EXPECT_TRUE(watch.expired());
  CloseHandle(release);
}

TEST(SingleDeviceRequestsTest, WaitForAllWaitsForEveryStartedWorker) {
  SingleDeviceRequests requests;
  constexpr int kWorkers = 4;
  std::vector<HANDLE> gates;
  std::atomic<int> ended{0};
  for (int i = 0; i < kWorkers; ++i) {
    HANDLE gate = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    gates.push_back(gate);
    HANDLE thread = platform::win::StartThread([gate, &ended] {
      WaitForSingleObject(gate, INFINITE);
      ended.fetch_add(1);
      return DWORD{0};
    });
    ASSERT_NE(thread, nullptr);
    requests.AddWorker(thread, requests.NewCancelEvent(L"id" + std::to_wstring(i)));
  }
  EXPECT_TRUE(requests.HasRunningWorkers());
  // The last started worker ends first: a wait for it alone would return
  // while the others still run.
  SetEvent(gates.back());
  HANDLE opener = platform::win::StartThread([&gates] {
    for (std::size_t i = 0; i + 1 < gates.size(); ++i) SetEvent(gates[i]);
    return DWORD{0};
  });
  requests.WaitForAll(false);
  EXPECT_EQ(ended.load(), kWorkers);
  EXPECT_FALSE(requests.HasRunningWorkers());
  WaitForSingleObject(opener, INFINITE);
  CloseHandle(opener);
  for (HANDLE gate : gates) CloseHandle(gate);
}

TEST(SingleDeviceRequestsTest, CancelAllSignalsTheEventsOfRunningWorkersAndOfEntries) {
  SingleDeviceRequests requests;
  SingleDeviceRequests::CancelEvent replaced = requests.NewCancelEvent(L"A");
  HANDLE gate = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE thread = platform::win::StartThread([gate] { return WaitForSingleObject(gate, INFINITE); });
  requests.AddWorker(thread, replaced);
  SingleDeviceRequests::CancelEvent newest = requests.NewCancelEvent(L"A");
  requests.CancelAll();
  EXPECT_TRUE(IsSignalled(replaced->get()));
  EXPECT_TRUE(IsSignalled(newest->get()));
  SetEvent(gate);
  requests.WaitForAll(false);
  CloseHandle(gate);
}

TEST(SingleDeviceRequestsTest, TimeStampIsLocalTimeWithoutFractionOrZone) {
  const std::wstring stamp = DtmLib::SingleDeviceTimeStamp();
  ASSERT_EQ(stamp.size(), 19u) << platform::Narrow(stamp);
  for (std::size_t i = 0; i < stamp.size(); ++i) {
    const wchar_t c = stamp[i];
    switch (i) {
      case 4:
      case 7: EXPECT_EQ(c, L'-'); break;
      case 10: EXPECT_EQ(c, L'T'); break;
      case 13:
      case 16: EXPECT_EQ(c, L':'); break;
      default: EXPECT_TRUE(c >= L'0' && c <= L'9') << i; break;
    }
  }
}

}  // namespace
