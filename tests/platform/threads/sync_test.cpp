// Waitable handles, threads, mutexes, critical sections and the clock.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/resource.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/log.h"
#include "platform/ui/controls.h"
#include "platform/ui/wnd.h"
#include "platform/win/clock.h"
#include "platform/win/message.h"
#include "platform/win/name_table.h"
#include "platform/win/sync.h"

using platform::Clock;
using platform::ScopedClockRate;
using platform::win::StartThread;
using platform::win::UniqueHandle;

namespace {

// A named mutex is kept beside the registry store: these tests name a store
// in a folder of their own for the program's run, so that they never make
// lock files in the store of the user who runs them.
class OwnStore : public ::testing::Environment {
 public:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "dtm-sync-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    ::setenv("DTM_REGISTRY", (folder_ / "registry.ini").c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("DTM_REGISTRY");
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

 private:
  std::filesystem::path folder_;
};
::testing::Environment* const kOwnStore = ::testing::AddGlobalTestEnvironment(new OwnStore);

UniqueHandle Event(bool manual, bool initial, const wchar_t* name = nullptr) {
  return UniqueHandle(CreateEventW(nullptr, manual, initial, name));
}

// Runs `body` on a new thread and returns its exit code.
DWORD RunThread(std::function<DWORD()> body) {
  UniqueHandle t(StartThread(std::move(body)));
  EXPECT_EQ(WaitForSingleObject(t.get(), INFINITE), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeThread(t.get(), &code);
  return code;
}

TEST(Events, ManualAndAutoResetWaitsTable) {
  struct Case {
    bool manual;
    bool initial;
    std::vector<DWORD> threeWaits;  // three zero-time waits in a row
  };
  const Case cases[] = {
      {true, true, {WAIT_OBJECT_0, WAIT_OBJECT_0, WAIT_OBJECT_0}},
      {false, true, {WAIT_OBJECT_0, WAIT_TIMEOUT, WAIT_TIMEOUT}},
      {true, false, {WAIT_TIMEOUT, WAIT_TIMEOUT, WAIT_TIMEOUT}},
      {false, false, {WAIT_TIMEOUT, WAIT_TIMEOUT, WAIT_TIMEOUT}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "manual=" << c.manual << " initial=" << c.initial);
    UniqueHandle e = Event(c.manual, c.initial);
    ASSERT_TRUE(e);
    std::vector<DWORD> got;
    for (int i = 0; i < 3; ++i) got.push_back(WaitForSingleObject(e.get(), 0));
    EXPECT_EQ(got, c.threeWaits);
  }
  UniqueHandle e = Event(true, true);
  ASSERT_TRUE(ResetEvent(e.get()));
  EXPECT_EQ(WaitForSingleObject(e.get(), 0), WAIT_TIMEOUT);
}

TEST(Events, SetFromAnotherThreadWakesTheWaiter) {
  UniqueHandle e = Event(false, false);
  HANDLE h = e.get();
  UniqueHandle t(StartThread([h] {
    Sleep(20);
    SetEvent(h);
    return 0u;
  }));
  EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(t.get(), INFINITE), WAIT_OBJECT_0);
}

TEST(Events, WaitAnyTakesLowestIndexWaitAllTakesEveryObjectAtOnce) {
  UniqueHandle a = Event(false, false), b = Event(false, true), c = Event(false, true);
  HANDLE hs[] = {a.get(), b.get(), c.get()};
  EXPECT_EQ(WaitForMultipleObjects(3, hs, FALSE, 0), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(WaitForSingleObject(c.get(), 0), WAIT_OBJECT_0) << "wait-any took only the first";
  // Wait-all with one object missing takes nothing.
  SetEvent(b.get());
  EXPECT_EQ(WaitForMultipleObjects(3, hs, TRUE, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(b.get(), 0), WAIT_OBJECT_0) << "auto-reset event kept by a failed wait-all";
  SetEvent(a.get());
  SetEvent(b.get());
  SetEvent(c.get());
  EXPECT_EQ(WaitForMultipleObjects(3, hs, TRUE, 0), WAIT_OBJECT_0);
  for (HANDLE h : hs) EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_TIMEOUT);
}

TEST(Handles, InvalidAndClosedHandlesFail) {
  HANDLE bogus = reinterpret_cast<HANDLE>(std::uintptr_t{0x7777});
  EXPECT_EQ(WaitForSingleObject(bogus, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  HANDLE e = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  EXPECT_TRUE(CloseHandle(e));
  EXPECT_FALSE(CloseHandle(e));
  EXPECT_FALSE(SetEvent(e));
  EXPECT_EQ(WaitForMultipleObjects(0, nullptr, FALSE, 0), WAIT_FAILED);
}

TEST(Handles, ClosingAHandleWhileAnotherThreadWaitsOnItLeavesTheWaitIntact) {
  HANDLE e = CreateEventW(nullptr, TRUE, FALSE, L"h5-close-while-waiting");
  HANDLE second = CreateEventW(nullptr, TRUE, FALSE, L"h5-close-while-waiting");
  UniqueHandle started = Event(true, false);
  HANDLE s = started.get();
  UniqueHandle t(StartThread([e, s] {
    SetEvent(s);
    return WaitForSingleObject(e, INFINITE);
  }));
  WaitForSingleObject(s, INFINITE);
  CloseHandle(e);
  SetEvent(second);  // the same named event, through the other handle
  EXPECT_EQ(WaitForSingleObject(t.get(), INFINITE), WAIT_OBJECT_0);
  DWORD code = 1;
  GetExitCodeThread(t.get(), &code);
  // The waiter either saw the event or had not resolved its handle yet.
  EXPECT_TRUE(code == WAIT_OBJECT_0 || code == WAIT_FAILED);
  CloseHandle(second);
}

TEST(NamedObjects, SecondCreateOpensTheSameObjectAndSaysSo) {
  UniqueHandle first(CreateEventW(nullptr, TRUE, FALSE, L"Global\\h5-test-event"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  UniqueHandle second(CreateEventW(nullptr, TRUE, FALSE, L"Global\\h5-test-event"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  ASSERT_TRUE(second);
  EXPECT_NE(first.get(), second.get());
  SetEvent(first.get());
  EXPECT_EQ(WaitForSingleObject(second.get(), 0), WAIT_OBJECT_0);
  // Another kind under the same name fails; another name is another object.
  EXPECT_EQ(CreateMutexW(nullptr, FALSE, L"Global\\h5-test-event"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  UniqueHandle other(CreateEventW(nullptr, TRUE, FALSE, L"global\\h5-test-event"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(WaitForSingleObject(other.get(), 0), WAIT_TIMEOUT);
  UniqueHandle opened(OpenEventW(EVENT_ALL_ACCESS, FALSE, L"Global\\h5-test-event"));
  EXPECT_EQ(WaitForSingleObject(opened.get(), 0), WAIT_OBJECT_0);
  // Once every handle is closed, the name is free again.
  first.Reset();
  second.Reset();
  opened.Reset();
  UniqueHandle again(CreateEventW(nullptr, TRUE, FALSE, L"Global\\h5-test-event"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(OpenMutexW(MUTEX_ALL_ACCESS, FALSE, L"h5-no-such-mutex"), nullptr);
}

// A process that makes objects under new names all day (one per transfer,
// one per instance) keeps only the names whose objects are still open.
TEST(NamedObjects, ANameLastsAsLongAsAHandleOfItsObject) {
  const std::size_t before = platform::win::NamedObjectCount();
  for (int i = 0; i < 50; ++i) {
    const std::wstring event = L"h5-transfer-" + std::to_wstring(i);
    const std::wstring mutex = L"h5-instance-" + std::to_wstring(i);
    UniqueHandle owner(CreateEventW(nullptr, TRUE, FALSE, event.c_str()));
    UniqueHandle worker(OpenEventW(EVENT_ALL_ACCESS, FALSE, event.c_str()));
    UniqueHandle held(CreateMutexW(nullptr, TRUE, mutex.c_str()));
    ASSERT_TRUE(owner && worker && held);
    EXPECT_EQ(platform::win::NamedObjectCount(), before + 2);
    // One handle closed: the object and its name stay for the other.
    owner.Reset();
    EXPECT_EQ(platform::win::NamedObjectCount(), before + 2);
    UniqueHandle reopened(OpenEventW(EVENT_ALL_ACCESS, FALSE, event.c_str()));
    EXPECT_TRUE(reopened);
    reopened.Reset();
    worker.Reset();
    ReleaseMutex(held.get());
    held.Reset();
    EXPECT_EQ(platform::win::NamedObjectCount(), before);
    EXPECT_EQ(OpenEventW(EVENT_ALL_ACCESS, FALSE, event.c_str()), nullptr);
    EXPECT_EQ(OpenMutexW(MUTEX_ALL_ACCESS, FALSE, mutex.c_str()), nullptr);
  }
  EXPECT_EQ(platform::win::NamedObjectCount(), before);
}

TEST(Mutexes, OwnedRecursivelyByOneThreadAndReleasedByTheOwnerOnly) {
  UniqueHandle m(CreateMutexW(nullptr, TRUE, L"Global\\h5-mutex"));
  ASSERT_TRUE(m);
  EXPECT_EQ(WaitForSingleObject(m.get(), 0), WAIT_OBJECT_0) << "the owner enters again";
  UniqueHandle same(CreateMutexW(nullptr, TRUE, L"Global\\h5-mutex"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  HANDLE h = same.get();
  EXPECT_EQ(RunThread([h] { return WaitForSingleObject(h, 0); }), WAIT_TIMEOUT);
  EXPECT_EQ(RunThread([h] { return static_cast<DWORD>(ReleaseMutex(h) ? 0 : GetLastError()); }),
            static_cast<DWORD>(ERROR_NOT_OWNER));
  EXPECT_TRUE(ReleaseMutex(m.get()));
  EXPECT_EQ(RunThread([h] { return WaitForSingleObject(h, 0); }), WAIT_TIMEOUT) << "still held once";
  EXPECT_TRUE(ReleaseMutex(m.get()));
  EXPECT_FALSE(ReleaseMutex(m.get()));
  // A thread that ends holding the mutex lets it go.
  EXPECT_EQ(RunThread([h] { return WaitForSingleObject(h, 0); }), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(m.get(), 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(m.get()));
}

TEST(Threads, IdsExitCodesAndTheHandleSignalledAtTheEnd) {
  UniqueHandle go = Event(true, false);
  HANDLE g = go.get();
  std::atomic<DWORD> seenId{0};
  DWORD id = 0;
  UniqueHandle t(StartThread(
      [g, &seenId] {
        seenId = GetCurrentThreadId();
        WaitForSingleObject(g, INFINITE);
        return 42u;
      },
      &id));
  ASSERT_TRUE(t);
  EXPECT_NE(id, 0u);
  EXPECT_NE(id, GetCurrentThreadId());
  EXPECT_EQ(GetThreadId(t.get()), id);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(t.get(), &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  EXPECT_EQ(WaitForSingleObject(t.get(), 0), WAIT_TIMEOUT);
  SetEvent(g);
  EXPECT_EQ(WaitForSingleObject(t.get(), INFINITE), WAIT_OBJECT_0);
  EXPECT_TRUE(GetExitCodeThread(t.get(), &code));
  EXPECT_EQ(code, 42u);
  EXPECT_EQ(seenId.load(), id);
}

DWORD StaticRoutine(LPVOID p) { return *static_cast<DWORD*>(p) + 1; }
unsigned RuntimeRoutine(void* p) { return *static_cast<unsigned*>(p) * 2; }

TEST(Threads, CreateThreadSuspendedRunsAfterResume) {
  DWORD value = 6;
  DWORD id = 0;
  UniqueHandle t(CreateThread(nullptr, 0, StaticRoutine, &value, CREATE_SUSPENDED, &id));
  ASSERT_TRUE(t);
  EXPECT_EQ(WaitForSingleObject(t.get(), 50), WAIT_TIMEOUT);
  EXPECT_EQ(ResumeThread(t.get()), 1u);
  EXPECT_EQ(WaitForSingleObject(t.get(), INFINITE), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeThread(t.get(), &code);
  EXPECT_EQ(code, 7u);

  unsigned arg = 21, tid = 0;
  UniqueHandle r(reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, RuntimeRoutine, &arg, 0, &tid)));
  ASSERT_TRUE(r);
  EXPECT_NE(tid, 0u);
  EXPECT_EQ(WaitForSingleObject(r.get(), INFINITE), WAIT_OBJECT_0);
  GetExitCodeThread(r.get(), &code);
  EXPECT_EQ(code, 42u);
}

TEST(Threads, RunningCountFollowsThreadBodies) {
  UniqueHandle release(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  HANDLE releaseHandle = release.get();
  UniqueHandle t(platform::win::StartThread([releaseHandle]() -> DWORD {
    WaitForSingleObject(releaseHandle, INFINITE);
    return 0;
  }));
  ASSERT_TRUE(t);
  // Threads of earlier tests may still be ending: they can only lower the count.
  const std::size_t whileHeld = platform::win::RunningThreadCount();
  EXPECT_GE(whileHeld, 1u);
  SetEvent(releaseHandle);
  ASSERT_EQ(WaitForSingleObject(t.get(), INFINITE), WAIT_OBJECT_0);
  // The count drops when the body has returned, just after the handle is signalled.
  for (int i = 0; i < 1000 && platform::win::RunningThreadCount() >= whileHeld; ++i) Sleep(1);
  EXPECT_LT(platform::win::RunningThreadCount(), whileHeld);
}

TEST(Threads, LastErrorIsPerThread) {
  SetLastError(1234);
  EXPECT_EQ(RunThread([] {
              DWORD before = GetLastError();
              SetLastError(99);
              return before;
            }),
            0u);
  EXPECT_EQ(GetLastError(), 1234u);
}

// A thread the platform did not start ends its platform state as it exits:
// a window it left open goes with it, and the end touches nothing the
// thread's other storage held (the logger's storage of the thread, made
// after the thread's record, is gone by then).
TEST(Threads, AThreadOfItsOwnEndsWithAWindowStillOpen) {
  HWND left = nullptr;
  std::thread own([&left] {
    platform::win::EnsureMessageQueue();
    PLATFORM_LOG_DEBUG("a thread of its own opens " << 1u << " window and leaves it open");
    left = CreateWindowExW(0, platform::ui::kButtonClass, L"left open", WS_VISIBLE, 0, 0, 50, 20, nullptr, nullptr);
  });
  own.join();
  ASSERT_NE(left, nullptr);
  EXPECT_FALSE(IsWindow(left));
}

TEST(CriticalSections, RecursiveAndMutuallyExclusive) {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  EnterCriticalSection(&cs);
  EXPECT_TRUE(TryEnterCriticalSection(&cs)) << "the owner enters again";
  CRITICAL_SECTION* p = &cs;
  EXPECT_EQ(RunThread([p] { return static_cast<DWORD>(TryEnterCriticalSection(p)); }), 0u);
  LeaveCriticalSection(&cs);
  LeaveCriticalSection(&cs);

  long counter = 0;  // guarded by cs only
  std::vector<UniqueHandle> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back(StartThread([&] {
      for (int n = 0; n < 1000; ++n) {
        platform::win::ScopedCriticalSection lock(cs);
        platform::win::ScopedCriticalSection again(cs);
        ++counter;
      }
      return 0u;
    }));
  }
  for (auto& t : threads) WaitForSingleObject(t.get(), INFINITE);
  EXPECT_EQ(counter, 4000);
  DeleteCriticalSection(&cs);
}

TEST(Clock, TimeSourcesAgreeAndAdvanceMovesThemAll) {
  LARGE_INTEGER f, c0, c1;
  ASSERT_TRUE(QueryPerformanceFrequency(&f));
  EXPECT_EQ(f.QuadPart, Clock::kCounterFrequency);
  QueryPerformanceCounter(&c0);
  ULONGLONG t0 = GetTickCount64();
  std::int64_t s0 = _time64(nullptr);
  Clock::Advance(std::chrono::seconds(3600));
  QueryPerformanceCounter(&c1);
  ULONGLONG t1 = GetTickCount64();
  EXPECT_GE(t1 - t0, 3600000u);
  EXPECT_GE((c1.QuadPart - c0.QuadPart) / (f.QuadPart / 1000), 3600000);
  EXPECT_GE(_time64(nullptr) - s0, 3600);
  SYSTEMTIME st;
  GetSystemTime(&st);
  EXPECT_GE(st.wYear, 2024);
  EXPECT_GE(st.wMonth, 1);
  EXPECT_LE(st.wMonth, 12);
}

TEST(Clock, ATwentySecondWaitOnAFastClockEndsWithTheSameOutcome) {
  ScopedClockRate fast(100);
  UniqueHandle never = Event(true, false);
  ULONGLONG t0 = GetTickCount64();
  EXPECT_EQ(WaitForSingleObject(never.get(), 20000), WAIT_TIMEOUT);
  ULONGLONG waited = GetTickCount64() - t0;
  EXPECT_GE(waited, 20000u);
  EXPECT_LT(waited, 60000u);

  // An event set half-way (by clock) ends the same wait signalled.
  HANDLE h = never.get();
  t0 = GetTickCount64();
  UniqueHandle setter(StartThread([h] {
    Sleep(10000);
    SetEvent(h);
    return 0u;
  }));
  EXPECT_EQ(WaitForSingleObject(h, 20000), WAIT_OBJECT_0);
  EXPECT_GE(GetTickCount64() - t0, 10000u);
  WaitForSingleObject(setter.get(), INFINITE);

  t0 = GetTickCount64();
  Sleep(20000);
  EXPECT_GE(GetTickCount64() - t0, 20000u);
}

// A wait with a time-out sleeps until what it waits for comes or the clock
// gets to its time-out: it does not wake before (a wait that looked at the
// clock in slices would wake ten times in its first tenth of a second), and
// when a step of the clock or a faster clock brings the time-out nearer, the
// wait ends when the clock gets there, not at the real time its sleep was set for.
TEST(Clock, AWaitSleepsUntilItsTimeOutComesHoweverTheClockIsSteppedOrSpedUp) {
  using namespace std::chrono_literals;
  struct Case {
    const char* change;
    std::function<void(Clock::Duration left)> bringNear;
  };
  const Case cases[] = {
      {"a step to just before the time-out", [](Clock::Duration left) { Clock::Advance(left - 20ms); }},
      {"a step past the time-out", [](Clock::Duration left) { Clock::Advance(left + 1s); }},
      {"a faster clock", [](Clock::Duration) { Clock::SetRate(100000); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    UniqueHandle never = Event(true, false);
    HANDLE h = never.get();
    const Clock::Duration deadline = Clock::Now() + 1h;
    std::atomic<bool> waiting{false};
    struct Outcome {
      DWORD result;
      long blocks;  // the times the waiting thread went to sleep
    };
    std::promise<Outcome> done;
    std::future<Outcome> outcome = done.get_future();
    std::thread waiter([&] {
      rusage before{};
      getrusage(RUSAGE_THREAD, &before);
      waiting = true;
      const DWORD result = platform::win::WaitForObjectsUntil(1, &h, FALSE, deadline);
      rusage after{};
      getrusage(RUSAGE_THREAD, &after);
      done.set_value({result, after.ru_nvcsw - before.ru_nvcsw});
    });
    while (!waiting) std::this_thread::yield();
    std::this_thread::sleep_for(100ms);
    c.bringNear(deadline - Clock::Now());
    const bool ended = outcome.wait_for(30s) == std::future_status::ready;
    if (!ended) SetEvent(h);  // the thread is not left waiting an hour
    waiter.join();
    Clock::SetRate(1.0);
    ASSERT_TRUE(ended) << "the wait went on after the clock had got to its time-out";
    const Outcome o = outcome.get();
    EXPECT_EQ(o.result, WAIT_TIMEOUT);
    EXPECT_GE(Clock::Now(), deadline);
    EXPECT_LE(o.blocks, 4) << "the waiting thread woke before its time-out";
  }
}

TEST(Clock, RateChangesNeverMoveTimeBackwards) {
  ULONGLONG last = GetTickCount64();
  for (double rate : {50.0, 0.5, 200.0, 1.0}) {
    Clock::SetRate(rate);
    EXPECT_EQ(Clock::Rate(), rate);
    Sleep(5);
    ULONGLONG now = GetTickCount64();
    EXPECT_GE(now, last + 5);
    last = now;
  }
  Clock::SetRate(0);  // refused
  EXPECT_EQ(Clock::Rate(), 1.0);
}

}  // namespace
