// Apartments, RunInApartment and the Global Interface Table with a proxy.
#include <gtest/gtest.h>

#include <atomic>

#include "tests/support/FrameThread.h"
#include "platform/com/apartment.h"
#include "platform/com/git.h"
#include "platform/win/message.h"
#include "platform/win/sync.h"

using platform::win::StartThread;
using platform::win::UniqueHandle;
using test_support::FrameThread;

namespace {

// Add reports the thread it ran on, so a test can tell a direct call from one carried to the
// owner. CounterProxy makes this interface callable from other apartments.
struct ICounter : IUnknown {
  // The three interface IDs here must stay distinct, since the table and As tell the interfaces of
  // one Counter apart by ID alone.
  static constexpr GUID kIID{0x5a1e0001, 0x7c11, 0x4d2b, {0x9a, 0x10, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60}};
  // Adds `by` and reports the new total and the thread the call ran on.
  virtual HRESULT Add(LONG by, LONG* total, DWORD* thread) = 0;
};

// A second interface that has a proxy of its own, so that asking one proxy for another interface
// can succeed.
struct INamed : IUnknown {
  static constexpr GUID kIID{0x5a1e0002, 0x7c11, 0x4d2b, {0x9a, 0x10, 0x10, 0x20, 0x30, 0x40, 0x50, 0x61}};
  virtual HRESULT Thread(DWORD* thread) = 0;
};

// An interface without a proxy.
struct IUnproxied : IUnknown {
  static constexpr GUID kIID{0x5a1e0003, 0x7c11, 0x4d2b, {0x9a, 0x10, 0x10, 0x20, 0x30, 0x40, 0x50, 0x62}};
  virtual HRESULT Nothing() = 0;
};

// Atomic because counters are created and destroyed on different frame threads. The last test
// expects 0, which covers counters left by earlier tests in the same process too, so a test that
// registers one must also revoke it.
std::atomic<int> g_liveCounters{0};

// Lives in the apartment that created it; not thread-safe on purpose, so
// that ThreadSanitizer sees any call that does not run on the owner.
class Counter final : public com::ComObject<ICounter, INamed, IUnproxied> {
 public:
  Counter() { ++g_liveCounters; }
  // Reports the thread that released the last reference, which should be the owner even when
  // another thread revokes the cookie.
  ~Counter() override {
    destroyedOn_ = GetCurrentThreadId();
    --g_liveCounters;
    if (destroyedOnOut_ != nullptr) *destroyedOnOut_ = destroyedOn_;
  }
  HRESULT Add(LONG by, LONG* total, DWORD* thread) override {
    total_ += by;
    // Runs on the thread that serves the call, after the total has changed and before the caller's
    // results are written.
    if (onCall_) onCall_();
    *total = total_;
    *thread = GetCurrentThreadId();
    return S_OK;
  }
  HRESULT Thread(DWORD* thread) override {
    *thread = GetCurrentThreadId();
    return S_OK;
  }
  HRESULT Nothing() override { return S_OK; }

  // Add reads this without a lock, so set it on the owner thread through FrameThread::Run.
  std::function<void()> onCall_;
  // Not owned: the target must outlive the Counter, whose destructor writes to it. Atomic because
  // the owner thread writes it and the test thread reads it.
  std::atomic<DWORD>* destroyedOnOut_ = nullptr;

 private:
  LONG total_ = 0;
  DWORD destroyedOn_ = 0;
};

// Call passes the lambda the real object in the owner's apartment. The lambda captures the
// caller's arguments by reference, so the owner writes straight into the caller's variables, and
// Call must not return while the lambda can still run.
class CounterProxy : public com::ComProxy<ICounter> {
 public:
  using ComProxy::ComProxy;
  HRESULT Add(LONG by, LONG* total, DWORD* thread) override {
    return Call([&](ICounter* real) { return real->Add(by, total, thread); });
  }
};
class NamedProxy : public com::ComProxy<INamed> {
 public:
  using ComProxy::ComProxy;
  HRESULT Thread(DWORD* thread) override {
    return Call([&](INamed* real) { return real->Thread(thread); });
  }
};
// These globals are constructed before main runs the tests, so the proxies are known by then.
// IUnproxied gets no registration, which is what makes requests for it from another apartment fail
// with E_NOINTERFACE.
com::ProxyRegistration<CounterProxy> registerCounterProxy;
com::ProxyRegistration<NamedProxy> registerNamedProxy;

// Creates a Counter on the frame thread and registers it in the table.
DWORD RegisterCounterOn(FrameThread& frame, Counter** raw = nullptr) {
  // Stays 0 if registration fails; the callers that go on to use the object assert on that or on
  // the later lookup.
  DWORD cookie = 0;
  frame.Run([&] {
    // Created inside Run so that the counter belongs to the frame's apartment. This local
    // reference ends with the lambda, leaving the table's registration to keep the object alive;
    // `raw` is therefore valid only until the cookie is revoked.
    auto counter = com::MakeObject<Counter>();
    if (raw != nullptr) *raw = counter.get();
    EXPECT_EQ(com::GetGlobalInterfaceTable()->RegisterInterfaceInGlobal(
                  static_cast<ICounter*>(counter.get()), uuidof<ICounter>(), &cookie),
              S_OK);
  });
  return cookie;
}

// Runs `body` on a worker thread with an apartment of its own.
void OnWorker(std::function<void()> body) {
  UniqueHandle t(StartThread([&] {
    // Declared before the body runs, so interface pointers local to the body are released while
    // the apartment still exists.
    com::ScopedCoInit init;
    EXPECT_EQ(init.Result(), S_OK);
    body();
    return 0u;
  }));
  // The thread's lambda refers to `body` by reference, so this function must not return before the
  // thread ends.
  WaitForSingleObject(t.get(), INFINITE);
}

TEST(Apartments, InitialisationCountsAndModes) {
  // A fresh thread has no apartment yet, whatever other tests did on theirs.
  UniqueHandle t(StartThread([] {
    EXPECT_EQ(com::CurrentApartment(), nullptr);
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    // S_FALSE means already initialised in the same mode, but it still counts. The refused mode
    // change below does not, so the count goes 1, 2, 2, then 1 after OleUninitialize (still alive)
    // and 0 after CoUninitialize (ended).
    EXPECT_EQ(OleInitialize(nullptr), S_FALSE);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
    auto apartment = com::CurrentApartment();
    EXPECT_TRUE(apartment && !apartment->IsMultithreaded());
    EXPECT_EQ(apartment->OwnerThreadId(), GetCurrentThreadId());
    EXPECT_TRUE(platform::win::HasMessageQueue(GetCurrentThreadId()));
    OleUninitialize();
    EXPECT_TRUE(apartment->IsAlive());
    CoUninitialize();
    EXPECT_FALSE(apartment->IsAlive());
    EXPECT_EQ(com::CurrentApartment(), nullptr);
    // With the count back at 0, the same thread may choose the other mode.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    EXPECT_TRUE(com::CurrentApartment()->IsMultithreaded());
    CoUninitialize();
    return 0u;
  }));
  WaitForSingleObject(t.get(), INFINITE);
}

TEST(Apartments, RunInApartmentRunsOnTheOwnerAndFailsOnceItHasEnded) {
  com::ApartmentPtr frameApartment;
  FrameThread frame;
  frame.Run([&] { frameApartment = com::CurrentApartment(); });
  ASSERT_TRUE(frameApartment);
  DWORD ranOn = 0;
  EXPECT_EQ(com::RunInApartment(frameApartment, [&] { ranOn = GetCurrentThreadId(); }), S_OK);
  EXPECT_EQ(ranOn, frame.Id());
  // An exception from the function travels back to the calling thread instead of becoming an
  // HRESULT.
  EXPECT_THROW(com::RunInApartment(frameApartment, [] { throw com::ComError(E_FAIL); }), com::ComError);
  frame.Stop();
  bool ran = false;
  // The pointer kept from before Stop still refers to the ended apartment, so the call can be
  // refused with a result, and the function is not run.
  EXPECT_EQ(com::RunInApartment(frameApartment, [&] { ran = true; }), RPC_E_DISCONNECTED);
  EXPECT_FALSE(ran);
  EXPECT_EQ(com::RunInApartment(nullptr, [] {}), E_INVALIDARG);
}

TEST(GlobalInterfaceTable, OwnerGetsTheObjectOtherThreadsAProxyThatRunsOnTheOwner) {
  FrameThread frame;
  Counter* raw = nullptr;
  DWORD cookie = RegisterCounterOn(frame, &raw);
  ASSERT_NE(cookie, 0u);
  auto git = com::GetGlobalInterfaceTable();

  frame.Run([&] {
    com::ComPtr<ICounter> same;
    EXPECT_EQ(git->GetInterfaceFromGlobal(cookie, uuidof<ICounter>(), same.OutVoid()), S_OK);
    // The cast matters: Counter has several interface bases, and the comparison must use its
    // ICounter base.
    EXPECT_EQ(same.get(), static_cast<ICounter*>(raw));
  });

  OnWorker([&] {
    com::ComPtr<ICounter> counter;
    ASSERT_EQ(git->GetInterfaceFromGlobal(cookie, uuidof<ICounter>(), counter.OutVoid()), S_OK);
    EXPECT_NE(counter.get(), static_cast<ICounter*>(raw)) << "a proxy, not the object";
    LONG total = 0;
    DWORD thread = 0;
    EXPECT_EQ(counter->Add(5, &total, &thread), S_OK);
    EXPECT_EQ(total, 5);
    EXPECT_EQ(thread, frame.Id());
    // Another interface through the proxy: a proxy of that interface.
    com::ComPtr<INamed> named = counter.As<INamed>();
    ASSERT_TRUE(named);
    DWORD namedThread = 0;
    EXPECT_EQ(named->Thread(&namedThread), S_OK);
    EXPECT_EQ(namedThread, frame.Id());
    // No proxy for that one: refused, not handed out raw.
    EXPECT_EQ(counter.As<IUnproxied>(), nullptr);
    com::ComPtr<IUnproxied> unproxied;
    EXPECT_EQ(git->GetInterfaceFromGlobal(cookie, uuidof<IUnproxied>(), unproxied.OutVoid()), E_NOINTERFACE);
    EXPECT_EQ(unproxied, nullptr);
  });

  // The missing output pointer is reported first: this thread has no apartment either, yet the
  // result is E_INVALIDARG and not CO_E_NOTINITIALIZED as in the next call.
  EXPECT_EQ(git->GetInterfaceFromGlobal(cookie, uuidof<ICounter>(), nullptr), E_INVALIDARG);
  com::ComPtr<ICounter> none;
  EXPECT_EQ(git->GetInterfaceFromGlobal(cookie, uuidof<ICounter>(), none.OutVoid()), CO_E_NOTINITIALIZED)
      << "this thread has no apartment";
  std::atomic<DWORD> destroyedOn{0};
  // Set on the owner thread, where the counter is used, and before the revoke that destroys it.
  frame.Run([&] { raw->destroyedOnOut_ = &destroyedOn; });
  // Called from the test thread, yet the release has to happen on the owner and be finished on
  // return, because destroyedOn is read without further waiting.
  EXPECT_EQ(git->RevokeInterfaceFromGlobal(cookie), S_OK);
  EXPECT_EQ(git->RevokeInterfaceFromGlobal(cookie), E_INVALIDARG);
  EXPECT_EQ(destroyedOn.load(), frame.Id()) << "the last reference went on the owner thread";
}

TEST(GlobalInterfaceTable, CallsAreServedWhileTheOwnerSitsInAPumpingWait) {
  FrameThread frame;
  DWORD cookie = RegisterCounterOn(frame);
  UniqueHandle done(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  HANDLE d = done.get();
  std::atomic<int> waitResult{-1};
  std::atomic<DWORD> callThread{0};
  // The frame sits in a pumping wait until the worker's call has come back.
  UniqueHandle waiter(StartThread([&frame, d, &waitResult] {
    frame.Run([d, &waitResult] {
      DWORD r;
      do {
        // With one handle, WAIT_OBJECT_0 means the event was set and WAIT_OBJECT_0 + 1 means input
        // arrived. Input is pumped, which serves the worker's call, and the wait resumes; any
        // other result ends the loop and is checked below.
        r = MsgWaitForMultipleObjects(1, &d, FALSE, INFINITE, QS_ALLINPUT);
      } while (r == WAIT_OBJECT_0 + 1 && platform::win::PumpPendingMessages());
      waitResult = static_cast<int>(r);
    });
    return 0u;
  }));
  OnWorker([&] {
    com::ComPtr<ICounter> counter;
    ASSERT_EQ(com::GetGlobalInterfaceTable()->GetInterfaceFromGlobal(cookie, uuidof<ICounter>(), counter.OutVoid()),
              S_OK);
    LONG total = 0;
    DWORD thread = 0;
    EXPECT_EQ(counter->Add(2, &total, &thread), S_OK);
    callThread = thread;
    SetEvent(d);
  });
  WaitForSingleObject(waiter.get(), INFINITE);
  EXPECT_EQ(waitResult.load(), static_cast<int>(WAIT_OBJECT_0));
  EXPECT_EQ(callThread.load(), frame.Id());
  com::GetGlobalInterfaceTable()->RevokeInterfaceFromGlobal(cookie);
}

// The owner blocked in a wait that does not pump holds calls made to it
// through a proxy until the wait returns (as single-threaded apartments do).
TEST(GlobalInterfaceTable, ANonPumpingWaitOnTheOwnerHoldsCallsUntilItReturns) {
  FrameThread frame;
  Counter* raw = nullptr;
  DWORD cookie = RegisterCounterOn(frame, &raw);
  UniqueHandle release(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  UniqueHandle blocked(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  UniqueHandle called(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  HANDLE r = release.get(), b = blocked.get(), c = called.get();
  bool waitReturned = false;  // frame thread only
  bool callSawWaitReturned = false;
  // Installed before the frame is blocked, since Run could not reach it afterwards. The hook
  // records whether the wait had already ended when Add ran.
  frame.Run([&] { raw->onCall_ = [&, c] { callSawWaitReturned = waitReturned; SetEvent(c); }; });
  UniqueHandle holder(StartThread([&frame, r, b, &waitReturned] {
    frame.Run([r, b, &waitReturned] {
      SetEvent(b);
      WaitForSingleObject(r, INFINITE);
      waitReturned = true;
    });
    return 0u;
  }));
  // Makes sure the frame is already occupied before the worker starts; otherwise the worker's call
  // could be served ahead of the wait.
  WaitForSingleObject(b, INFINITE);
  UniqueHandle worker(StartThread([cookie] {
    com::ScopedCoInit init;
    com::ComPtr<ICounter> counter;
    com::GetGlobalInterfaceTable()->GetInterfaceFromGlobal(cookie, uuidof<ICounter>(), counter.OutVoid());
    LONG total = 0;
    DWORD thread = 0;
    // The exit code carries the ID of the thread that ran Add, or 0 if the lookup or the call
    // failed.
    return counter && SUCCEEDED(counter->Add(1, &total, &thread)) ? thread : 0u;
  }));
  // Nothing reaches the owner while it waits without pumping...
  EXPECT_EQ(WaitForSingleObject(c, 200), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(worker.get(), 0), WAIT_TIMEOUT);
  // ...and the call runs once the wait has returned and the loop pumps again.
  SetEvent(r);
  EXPECT_EQ(WaitForSingleObject(worker.get(), INFINITE), WAIT_OBJECT_0);
  DWORD thread = 0;
  GetExitCodeThread(worker.get(), &thread);
  EXPECT_EQ(thread, frame.Id());
  WaitForSingleObject(holder.get(), INFINITE);
  // Read on the frame thread, the one that wrote it, so the plain bool needs no lock.
  frame.Run([&] { EXPECT_TRUE(callSawWaitReturned); });
  com::GetGlobalInterfaceTable()->RevokeInterfaceFromGlobal(cookie);
}

TEST(GlobalInterfaceTable, ProxyOfAnEndedOwnerReportsDisconnection) {
  auto frame = std::make_unique<FrameThread>();
  DWORD cookie = RegisterCounterOn(*frame);
  UniqueHandle proxyReady(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  UniqueHandle ownerGone(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  HANDLE pr = proxyReady.get(), og = ownerGone.get();
  std::atomic<HRESULT> afterEnd{S_OK};
  // Handles and cookie are copied; only the atomic result is shared by reference.
  UniqueHandle worker(StartThread([=, &afterEnd] {
    com::ScopedCoInit init;
    com::ComPtr<ICounter> counter;
    // The proxy must be obtained while the owner still lives, so the test stops the frame only
    // after the event that follows.
    com::GetGlobalInterfaceTable()->GetInterfaceFromGlobal(cookie, uuidof<ICounter>(), counter.OutVoid());
    SetEvent(pr);
    WaitForSingleObject(og, INFINITE);
    LONG total = 0;
    DWORD thread = 0;
    // E_POINTER marks a failed lookup, so it cannot pass for the expected disconnection.
    afterEnd = counter ? counter->Add(1, &total, &thread) : E_POINTER;
    return 0u;
  }));
  WaitForSingleObject(pr, INFINITE);
  frame->Stop();
  SetEvent(og);
  WaitForSingleObject(worker.get(), INFINITE);
  EXPECT_EQ(afterEnd.load(), RPC_E_DISCONNECTED);
  com::ComPtr<ICounter> none;
  OnWorker([&] {
    EXPECT_EQ(com::GetGlobalInterfaceTable()->GetInterfaceFromGlobal(cookie, uuidof<ICounter>(), none.OutVoid()),
              RPC_E_DISCONNECTED);
  });
  // The cookie outlives its owner: lookups fail, but it can still be revoked once.
  EXPECT_EQ(com::GetGlobalInterfaceTable()->RevokeInterfaceFromGlobal(cookie), S_OK);
  EXPECT_EQ(g_liveCounters.load(), 0);
}

}  // namespace
