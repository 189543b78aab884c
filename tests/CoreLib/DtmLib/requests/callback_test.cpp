// Request callbacks. A SyncCallback waits while the user-interface thread
// keeps dispatching (its completion arrives as a dispatched message), times
// out on the platform clock, and ends as aborted on the abort message, which
// stays queued. An AsyncCallback hands its completion to the page.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "CoreLib/DtmLib/Callback.h"
#include "CoreLib/DtmLib/Wait.h"
#include "platform/com/variant.h"
#include "platform/win/clock.h"
#include "platform/win/message.h"
#include "platform/win/window.h"

namespace {

using DtmLib::AsyncCallback;
using DtmLib::Callback;
using DtmLib::SyncCallback;
using DtmLib::SyncWaitOperation;

// The three messages lie at or above WM_APP, the range that RecordingWindow records; lower ones,
// except WM_TIMER, it ignores.
constexpr UINT kOther = WM_APP + 1;     // an unrelated message
constexpr UINT kComplete = WM_APP + 2;  // the container's re-posted completion
constexpr UINT kLater = WM_APP + 3;     // queued behind the completion

// A window of the test thread that records the messages dispatched to it and
// runs a test's action for each.
class RecordingWindow : public WindowHandler {
 public:
  // Creating the window can already send messages to OnMessage. hwnd_ is declared last, so `seen`
  // and `action` are constructed by then; moving it up would break that.
  RecordingWindow() : hwnd_(platform::win::CreateWindowWithHandler(this)) {}
  // Destroying the window sends messages to the handler too, so it's done in the destructor's
  // body, while the members still exist.
  ~RecordingWindow() override { DestroyWindow(hwnd_); }
  LRESULT OnMessage(HWND, UINT message, WPARAM wParam, LPARAM) override {
    // Drops the system's own messages, such as those of creation, so that `seen` can be compared
    // exactly. WM_TIMER lies below WM_APP and is let through for the clock tests.
    if (message < WM_APP && message != WM_TIMER) return 0;
    // Recorded before the action runs, so the message whose action completes a callback is in the
    // list as well.
    seen.push_back(message);
    if (action) action(message, wParam);
    return 0;
  }
  HWND hwnd() const { return hwnd_; }
  // Posted, not sent: the message stays in the queue until a wait dispatches it, which is what
  // lets tests check how far a wait got.
  void Post(UINT message, WPARAM wParam = 0) { ASSERT_TRUE(PostMessageW(hwnd_, message, wParam, 0)); }

  std::vector<UINT> seen;
  std::function<void(UINT, WPARAM)> action;

 private:
  HWND hwnd_;
};

// A time-out of 0 just polls and returns at once.
bool IsSet(HANDLE event) { return WaitForSingleObject(event, 0) == WAIT_OBJECT_0; }

void PostAbort(WPARAM wParam = DtmLib::kSyncWaitAbortWParam, LPARAM lParam = DtmLib::kSyncWaitAbortLParam,
               UINT message = DtmLib::kSyncWaitAbortMessage) {
  // A thread message belongs to no window, so it can't show up in `seen`. It shares the queue with
  // the window's messages and keeps its place among them.
  ASSERT_TRUE(PostThreadMessageW(GetCurrentThreadId(), message, wParam, lParam));
}

// The head of the test thread's queue, left in place.
std::optional<MSG> Head() {
  MSG msg{};
  if (!PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) return std::nullopt;
  return msg;
}

class SyncCallbackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The user-interface thread is a setting shared by the whole process. It's kept here and put
    // back in TearDown, so that later tests find it unchanged.
    previousUi_ = DtmLib::GetUiThread();
    DtmLib::SetUiThread(GetCurrentThreadId());
    // Posting to a thread without a message queue fails, and PostAbort posts to this thread.
    platform::win::EnsureMessageQueue();
  }
  void TearDown() override {
    MSG msg;
    // Empties the queue, since tests leave messages behind on purpose. An abort message that
    // stayed would end the first wait of the next test on this thread.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    DtmLib::SetUiThread(previousUi_);
  }

  // The container's completion of a read: context, status and results, then ReadCall.
  static void DeliverRead(Callback& cb, DtmLib::StatusCode status) {
    // Context, status and results have to be in place before ReadCall: it completes the callback,
    // and the waiting code reads them right after.
    cb.SetContext(L"request-1");
    cb.SetStatusCode(status);
    DtmLib::ItemValueResultCollection results;
    results.Add(DtmLib::ItemValueResult(L"PV", com::Variant::R4(1.5f).raw(), 0));
    cb.SetReadResults(results);
    cb.ReadCall();
  }

  DWORD previousUi_ = 0;
  RecordingWindow window_;
};

TEST_F(SyncCallbackTest, FreshCallbackIsPendingWithTheDefaultTimeout) {
  SyncCallback cb;
  EXPECT_FALSE(cb.IsAsynchronous());
  EXPECT_EQ(cb.GetState(), Callback::kPending);
  // 180000 ms are three minutes; the clock tests below set the same figure explicitly.
  EXPECT_EQ(cb.GetTimeout(), 180000u);
  EXPECT_TRUE(cb.GetContext().empty());
  EXPECT_TRUE(cb.GetReadResults().empty());
  EXPECT_TRUE(cb.GetWriteResults().empty());
  EXPECT_FALSE(IsSet(cb.GetEvent()));
}

TEST_F(SyncCallbackTest, CompletesFromADispatchedMessageAndStopsDispatching) {
  SyncCallback cb;
  // The action runs inside cb.Wait(), which dispatches on this very thread. If the wait blocked
  // without dispatching, the completion would stay in the queue until the time-out.
  window_.action = [&](UINT message, WPARAM) {
    if (message == kComplete) DeliverRead(cb, 0);
  };
  window_.Post(kOther);
  window_.Post(kComplete);
  window_.Post(kLater);

  EXPECT_EQ(cb.Wait(), SyncWaitOperation::Signalled);
  EXPECT_EQ(cb.GetState(), Callback::kCompleted);
  EXPECT_EQ(cb.GetStatusCode(), 0);
  ASSERT_EQ(cb.GetReadResults().size(), 1u);
  EXPECT_EQ(cb.GetReadResults().at(0).GetName(), L"PV");
  // The wait ends right after the completing message; the next stays queued.
  EXPECT_EQ(window_.seen, (std::vector<UINT>{kOther, kComplete}));
  ASSERT_TRUE(Head().has_value());
  EXPECT_EQ(Head()->message, kLater);
}

TEST_F(SyncCallbackTest, CompletionPostedFromAnotherThreadEndsTheWait) {
  SyncCallback cb;
  window_.action = [&](UINT message, WPARAM) {
    if (message == kComplete) {
      // A status that names a time-out is just data of the completion. The wait still ends as
      // Signalled and the state as kCompleted, so callers need to look at the status too.
      cb.SetStatusCode(DtmLib::Status::kTimeout);
      cb.WriteCall();
    }
  };
  // Like the container's re-post: the worker posts, the wait dispatches.
  std::thread worker([hwnd = window_.hwnd()] {
    // Twenty unrelated messages and then the completion make the 21 entries checked below.
    // Messages from one thread arrive in the order posted, so the completion is the last one seen.
    for (UINT i = 0; i < 20; ++i) PostMessageW(hwnd, kOther, i, 0);
    PostMessageW(hwnd, kComplete, 0, 0);
  });
  // The worker may post before or during the wait; both work, because the window already exists
  // and its messages stay queued. The callback itself is touched by this thread alone.
  const SyncWaitOperation result = cb.Wait();
  worker.join();

  EXPECT_EQ(result, SyncWaitOperation::Signalled);
  EXPECT_EQ(cb.GetState(), Callback::kCompleted);
  EXPECT_EQ(cb.GetStatusCode(), DtmLib::Status::kTimeout);
  ASSERT_EQ(window_.seen.size(), 21u);
  EXPECT_EQ(window_.seen.back(), kComplete);
}

TEST_F(SyncCallbackTest, AlreadySignalledEventReturnsWithoutDispatching) {
  SyncCallback cb;
  // Sets the event directly, without a completion. The loop has to look at it before it takes a
  // message, otherwise kOther would be dispatched.
  SetEvent(cb.GetEvent());
  window_.Post(kOther);
  EXPECT_EQ(SyncCallback::WaitWithMessageLoop(cb.GetEvent(), 180000), SyncWaitOperation::Signalled);
  EXPECT_TRUE(window_.seen.empty());
}

TEST_F(SyncCallbackTest, ZeroTimeoutTimesOutOnceTheQueueIsEmpty) {
  SyncCallback cb;
  // With no time to wait, the loop still empties the queue before it gives up: kOther is
  // dispatched and then TimedOut is returned. The state stays pending, so a time-out isn't a
  // cancellation.
  cb.SetTimeout(0);
  window_.Post(kOther);
  EXPECT_EQ(cb.Wait(), SyncWaitOperation::TimedOut);
  // Messages queued before are dispatched first; state and status untouched.
  EXPECT_EQ(window_.seen, std::vector<UINT>{kOther});
  EXPECT_EQ(cb.GetState(), Callback::kPending);
  EXPECT_EQ(static_cast<std::uint32_t>(cb.GetStatusCode()), 0x80000000u);
}

// The time-out is measured on the platform clock: a message handler moves the
// clock forward, and the wait times out only when the time-out is exceeded.
struct ClockCase {
  const char* name;
  // Set against a time-out of 180000 ms: 170 s are 170000 ms and leave the wait running, 181 s are
  // 181000 ms and exceed it.
  int advanceSeconds;
  SyncWaitOperation expected;
};

class SyncCallbackClock : public SyncCallbackTest, public ::testing::WithParamInterface<ClockCase> {};

TEST_P(SyncCallbackClock, TimeoutFollowsTheClock) {
  const ClockCase& c = GetParam();
  SyncCallback cb;
  cb.SetTimeout(180000);
  // The first message moves the clock and starts a timer. With 170 s the wait goes on, the timer
  // fires and DeliverRead completes the callback. With 181 s the wait ends by itself, and the
  // timer's branch delivers nothing even if it runs.
  window_.action = [&](UINT message, WPARAM) {
    if (message == kOther) {
      platform::Clock::Advance(std::chrono::seconds(c.advanceSeconds));
      // A timer comes only when the queue is otherwise empty, so the wait
      // has looked at its time-out before the timer can complete it.
      SetTimer(window_.hwnd(), 1, USER_TIMER_MINIMUM, nullptr);
    } else if (message == WM_TIMER) {
      // A timer set with SetTimer repeats until it's killed, so it's stopped at its first message.
      KillTimer(window_.hwnd(), 1);
      if (c.expected == SyncWaitOperation::Signalled) DeliverRead(cb, 0);
    }
  };
  window_.Post(kOther);
  EXPECT_EQ(cb.Wait(), c.expected);
  EXPECT_EQ(cb.GetState(), c.expected == SyncWaitOperation::Signalled ? Callback::kCompleted : Callback::kPending);
  // When the wait times out first, the timer may still be running. Killing one that's already
  // stopped does no harm.
  KillTimer(window_.hwnd(), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, SyncCallbackClock,
                         ::testing::Values(ClockCase{"WithinTimeout", 170, SyncWaitOperation::Signalled},
                                           ClockCase{"PastTimeout", 181, SyncWaitOperation::TimedOut}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SyncCallbackTest, AbortMessageEndsEveryWaitAndStaysQueued) {
  window_.Post(kOther);
  // The queue now holds kOther, the abort and kLater, in this order. The first wait dispatches
  // kOther and stops at the abort without taking it out, so kLater stays behind it.
  PostAbort();
  window_.Post(kLater);

  SyncCallback first;
  EXPECT_EQ(first.Wait(), SyncWaitOperation::Aborted);
  EXPECT_EQ(first.GetState(), Callback::kCancelled);
  EXPECT_EQ(static_cast<std::uint32_t>(first.GetStatusCode()), 0x80000000u);
  // What came before was dispatched; the abort message heads the queue.
  EXPECT_EQ(window_.seen, std::vector<UINT>{kOther});
  ASSERT_TRUE(Head().has_value());
  EXPECT_EQ(Head()->message, DtmLib::kSyncWaitAbortMessage);

  // The next wait on this thread is aborted as well, until someone removes it.
  SyncCallback second;
  // A fresh callback already holds 0x80000000, so the first check can't show who set it. Starting
  // from 0 proves that the aborted wait itself writes that status.
  second.SetStatusCode(0);
  EXPECT_EQ(second.Wait(), SyncWaitOperation::Aborted);
  EXPECT_EQ(static_cast<std::uint32_t>(second.GetStatusCode()), 0x80000000u);

  MSG msg;
  // Takes the abort out by hand, as the waits leave it. The third wait then reaches kLater,
  // dispatches it and times out on the empty queue.
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, DtmLib::kSyncWaitAbortMessage);
  SyncCallback third;
  third.SetTimeout(0);
  EXPECT_EQ(third.Wait(), SyncWaitOperation::TimedOut);
  EXPECT_EQ(window_.seen, (std::vector<UINT>{kOther, kLater}));
}

// Each case changes one of message, wParam and lParam and leaves the other two as the abort has
// them, so a comparison that skips one of the three is noticed.
struct NearMiss {
  const char* name;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

class SyncCallbackNearMiss : public SyncCallbackTest, public ::testing::WithParamInterface<NearMiss> {};

TEST_P(SyncCallbackNearMiss, OnlyTheExactAbortMessageAborts) {
  const NearMiss& c = GetParam();
  PostAbort(c.wParam, c.lParam, c.message);
  // The temporary callback lives until the end of the full expression, so its event handle stays
  // valid for the whole wait. With a time-out of 0 the wait takes the message, finds the queue
  // empty and ends as TimedOut.
  EXPECT_EQ(SyncCallback::WaitWithMessageLoop(SyncCallback().GetEvent(), 0), SyncWaitOperation::TimedOut);
  EXPECT_FALSE(Head().has_value()) << "an ordinary message is taken out of the queue";
}

INSTANTIATE_TEST_SUITE_P(Cases, SyncCallbackNearMiss,
                         ::testing::Values(NearMiss{"OtherMessage", 1240, 10101, 20202},
                                           NearMiss{"OtherWParam", 1241, 10102, 20202},
                                           NearMiss{"OtherLParam", 1241, 10101, 20203}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SyncCallbackTest, QuitDuringTheWaitIsKeptForTheApplicationLoop) {
  SyncCallback cb;
  // WM_QUIT ends the wait as Aborted and cancels the callback. The application's own loop must
  // still get it, with the exit code 7 unchanged; GetMessageW returns 0 for just this message.
  PostQuitMessage(7);
  EXPECT_EQ(cb.Wait(), SyncWaitOperation::Aborted);
  EXPECT_EQ(cb.GetState(), Callback::kCancelled);
  MSG msg{};
  EXPECT_EQ(GetMessageW(&msg, nullptr, 0, 0), 0);
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 7u);
}

TEST_F(SyncCallbackTest, WaitOffTheUserInterfaceThreadIsStillPerformed) {
  // Any id but this thread's own will do: the test is that the wait dispatches and completes even
  // on a thread not set as the user-interface thread.
  DtmLib::SetUiThread(GetCurrentThreadId() + 1000);
  SyncCallback cb;
  window_.action = [&](UINT message, WPARAM) {
    if (message == kComplete) DeliverRead(cb, 0);
  };
  window_.Post(kComplete);
  EXPECT_EQ(cb.Wait(), SyncWaitOperation::Signalled);
  EXPECT_EQ(cb.GetState(), Callback::kCompleted);
}

TEST_F(SyncCallbackTest, CancelSignalsAndDropsResults) {
  SyncCallback cb;
  DtmLib::ItemResultCollection writes;
  writes.Add(DtmLib::ItemResult(L"TAG", 0));
  cb.SetWriteResults(writes);
  DtmLib::ItemValueResultCollection reads;
  reads.Add(DtmLib::ItemValueResult(L"PV"));
  cb.SetReadResults(reads);

  // Both collections are filled first, so that the empty ones below are due to Cancel.
  cb.Cancel();
  EXPECT_EQ(cb.GetState(), Callback::kCancelled);
  EXPECT_TRUE(IsSet(cb.GetEvent()));
  EXPECT_TRUE(cb.GetReadResults().empty());
  EXPECT_TRUE(cb.GetWriteResults().empty());
  // A wait after Cancel returns Signalled, not Aborted, because the event is set. Only the state
  // tells a cancelled callback from a completed one.
  EXPECT_EQ(cb.Wait(), SyncWaitOperation::Signalled);
}

// ---------------------------------------------------------------------------

// A page: records what its completions received.
class FakePage : public DtmLib::ReadWriteCallbackInterface {
 public:
  void ReadCallbackFunc(DtmLib::ItemValueResultCollection& results, std::wstring& context,
                        DtmLib::StatusCode status) override {
    // `results` refers to the callback's own collection, which is emptied after this call, so the
    // size and the first name are copied. The check for empty guards at(0).
    calls.push_back({L"read", context, status, results.size(), results.empty() ? L"" : results.at(0).GetName()});
  }
  void WriteCallbackFunc(DtmLib::ItemResultCollection& results, std::wstring context,
                         DtmLib::StatusCode status) override {
    calls.push_back({L"write", context, status, results.size(), results.empty() ? L"" : results.at(0).GetName()});
  }
  struct Call {
    std::wstring which;
    std::wstring context;
    DtmLib::StatusCode status;
    std::size_t count;
    std::wstring firstName;
  };
  std::vector<Call> calls;
};

class AsyncCallbackTest : public SyncCallbackTest {
 protected:
  // Two reads and one write: the differing counts and first names show which collection reached
  // the page. It's filled anew before each call, since a completion drops both collections.
  static void Fill(AsyncCallback& cb) {
    cb.SetContext(L"req-9");
    cb.SetStatusCode(DtmLib::Status::kNotInCache);
    DtmLib::ItemValueResultCollection reads;
    reads.Add(DtmLib::ItemValueResult(L"PV"));
    reads.Add(DtmLib::ItemValueResult(L"SV"));
    cb.SetReadResults(reads);
    DtmLib::ItemResultCollection writes;
    writes.Add(DtmLib::ItemResult(L"TAG", 0));
    cb.SetWriteResults(writes);
  }
  FakePage page_;
};

TEST_F(AsyncCallbackTest, WaitReturnsAtOnceWithoutDispatching) {
  // The callback is given a plain pointer to the page. page_ is a member of the fixture and so
  // outlives the local callback.
  AsyncCallback cb(&page_);
  EXPECT_TRUE(cb.IsAsynchronous());
  window_.Post(kOther);
  // Signalled here means that there's nothing to wait for, not that the request is done: the state
  // is still pending and the page hasn't been called.
  EXPECT_EQ(cb.Wait(), SyncWaitOperation::Signalled);
  EXPECT_TRUE(window_.seen.empty());
  EXPECT_TRUE(page_.calls.empty());
  EXPECT_EQ(cb.GetState(), Callback::kPending);
}

TEST_F(AsyncCallbackTest, ReadAndWriteCallForwardToThePageThenDropTheResults) {
  AsyncCallback cb(&page_);
  Fill(cb);
  // The page gets the two read results, and then both collections are emptied, including the write
  // results it wasn't given.
  cb.ReadCall();
  EXPECT_TRUE(cb.GetReadResults().empty());
  EXPECT_TRUE(cb.GetWriteResults().empty());

  Fill(cb);
  cb.WriteCall();
  EXPECT_TRUE(cb.GetReadResults().empty());
  EXPECT_TRUE(cb.GetWriteResults().empty());

  ASSERT_EQ(page_.calls.size(), 2u);
  EXPECT_EQ(page_.calls[0].which, L"read");
  EXPECT_EQ(page_.calls[0].context, L"req-9");
  EXPECT_EQ(page_.calls[0].status, DtmLib::Status::kNotInCache);
  EXPECT_EQ(page_.calls[0].count, 2u);
  EXPECT_EQ(page_.calls[0].firstName, L"PV");
  EXPECT_EQ(page_.calls[1].which, L"write");
  EXPECT_EQ(page_.calls[1].context, L"req-9");
  EXPECT_EQ(page_.calls[1].count, 1u);
  EXPECT_EQ(page_.calls[1].firstName, L"TAG");
}

TEST_F(AsyncCallbackTest, CancelDropsResultsWithoutCallingThePage) {
  AsyncCallback cb(&page_);
  Fill(cb);
  // Cancelling tells the page nothing, so a page that counts on a completion has to learn of the
  // cancellation in another way.
  cb.Cancel();
  EXPECT_EQ(cb.GetState(), Callback::kCancelled);
  EXPECT_TRUE(cb.GetReadResults().empty());
  EXPECT_TRUE(cb.GetWriteResults().empty());
  EXPECT_TRUE(page_.calls.empty());
}

TEST_F(AsyncCallbackTest, CompletionWithoutATargetIsDropped) {
  // Without a target ReadCall has nobody to call and must not follow the null pointer, yet it
  // drops the results just as it does after a delivery.
  AsyncCallback cb(nullptr);
  Fill(cb);
  cb.ReadCall();
  EXPECT_TRUE(cb.GetReadResults().empty());
  EXPECT_TRUE(cb.GetWriteResults().empty());
}

}  // namespace
