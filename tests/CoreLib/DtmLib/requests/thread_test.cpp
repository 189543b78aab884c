// The thread object: the hooks run in order on the new thread, Run ends on
// Stop, the flags tell the owner where the thread is, and an auto-delete
// object destroys itself at the end of its thread.
#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CoreLib/DtmLib/Thread.h"
#include "platform/win/clock.h"

namespace {

using DtmLib::CThread;

// Records its hooks and the thread they ran on; Run waits for a go event
// (when given) and then, in looping mode, until Stop.
class RecordingThread : public CThread {
 public:
  struct Log {
    std::mutex mutex;
    std::vector<std::string> hooks;
    std::vector<DWORD> threads;
    std::atomic<bool> destroyed{false};
    void Add(const char* hook) {
      std::lock_guard lock(mutex);
      hooks.push_back(hook);
      threads.push_back(GetCurrentThreadId());
    }
  };

  RecordingThread(Log& log, HANDLE go = nullptr, bool loop = false, bool throwInRun = false)
      : log_(log), go_(go), loop_(loop), throwInRun_(throwInRun) {}
  ~RecordingThread() override { log_.destroyed = true; }

  void ThreadEntry() override { log_.Add("ThreadEntry"); }
  void Run() override {
    log_.Add("Run");
    runningSeenInRun = IsRunning();
    if (go_) WaitForSingleObject(go_, INFINITE);
    while (loop_ && !IsStopped()) Sleep(1);
    if (throwInRun_) throw std::runtime_error("run failed");
  }
  void ThreadExit() override {
    log_.Add("ThreadExit");
    CThread::ThreadExit();
  }
  void OnFinished() override {
    log_.Add("OnFinished");
    CThread::OnFinished();
  }

  std::atomic<bool> runningSeenInRun{false};

 private:
  Log& log_;
  HANDLE go_;
  bool loop_;
  bool throwInRun_;
};

const std::vector<std::string> kHookOrder = {"ThreadEntry", "Run", "ThreadExit", "OnFinished"};

TEST(CThread, FlagsAfterConstruction) {
  RecordingThread::Log log;
  RecordingThread t(log);
  EXPECT_EQ(t.GetThreadHandle(), nullptr);
  EXPECT_EQ(t.GetThreadId(), 0u);
  EXPECT_FALSE(t.IsAutoDelete());
  EXPECT_FALSE(t.IsFinished());
  EXPECT_FALSE(t.IsStopped());
  EXPECT_FALSE(t.IsRunning());
  t.Stop();
  EXPECT_TRUE(t.IsStopped());
}

TEST(CThread, HooksRunInOrderOnTheNewThreadAndTheObjectOutlivesIt) {
  RecordingThread::Log log;
  platform::win::UniqueHandle go(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  RecordingThread t(log, go.get());

  ASSERT_TRUE(DtmLib::CreateNewThread(&t));
  // Running from the start until the thread procedure ends.
  EXPECT_TRUE(t.IsRunning());
  ASSERT_NE(t.GetThreadHandle(), nullptr);
  EXPECT_NE(t.GetThreadId(), 0u);
  EXPECT_EQ(GetThreadId(t.GetThreadHandle()), t.GetThreadId());
  SetEvent(go.get());
  ASSERT_EQ(WaitForSingleObject(t.GetThreadHandle(), INFINITE), WAIT_OBJECT_0);

  EXPECT_EQ(log.hooks, kHookOrder);
  for (DWORD id : log.threads) EXPECT_EQ(id, t.GetThreadId());
  EXPECT_TRUE(t.runningSeenInRun);
  // Without auto-delete the object stays, finished and no longer running.
  EXPECT_FALSE(log.destroyed);
  EXPECT_TRUE(t.IsFinished());
  EXPECT_FALSE(t.IsRunning());
}

TEST(CThread, RunEndsOnStop) {
  RecordingThread::Log log;
  RecordingThread t(log, nullptr, /*loop=*/true);
  ASSERT_TRUE(DtmLib::CreateNewThread(&t));
  t.Stop();
  ASSERT_EQ(WaitForSingleObject(t.GetThreadHandle(), INFINITE), WAIT_OBJECT_0);
  EXPECT_TRUE(t.IsFinished());
  EXPECT_EQ(log.hooks, kHookOrder);
}

TEST(CThread, AutoDeleteObjectDestroysItselfAndTheCallerKeepsTheHandle) {
  RecordingThread::Log log;
  auto* t = new RecordingThread(log, nullptr, /*loop=*/false);
  t->SetAutoDelete(true);
  HANDLE handle = nullptr;
  ASSERT_TRUE(DtmLib::CreateNewThread(t, &handle));
  // `t` may be gone from here on; the handle is the caller's.
  ASSERT_NE(handle, nullptr);
  ASSERT_EQ(WaitForSingleObject(handle, INFINITE), WAIT_OBJECT_0);
  EXPECT_TRUE(log.destroyed);
  EXPECT_EQ(log.hooks, kHookOrder);
  EXPECT_TRUE(CloseHandle(handle));
}

TEST(CThread, AutoDeleteObjectWithoutAHandleRequestEndsOnItsOwn) {
  RecordingThread::Log log;
  platform::win::UniqueHandle go(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  auto* t = new RecordingThread(log, go.get());
  t->SetAutoDelete(true);
  ASSERT_TRUE(DtmLib::CreateNewThread(t));
  const DWORD id = t->GetThreadId();  // still alive: it waits for go
  SetEvent(go.get());
  while (!log.destroyed) Sleep(1);
  std::lock_guard lock(log.mutex);
  EXPECT_EQ(log.hooks, kHookOrder);
  for (DWORD tid : log.threads) EXPECT_EQ(tid, id);
}

TEST(CThread, ExceptionInRunStillEndsTheThreadInOrder) {
  RecordingThread::Log log;
  RecordingThread t(log, nullptr, false, /*throwInRun=*/true);
  ASSERT_TRUE(DtmLib::CreateNewThread(&t));
  ASSERT_EQ(WaitForSingleObject(t.GetThreadHandle(), INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(log.hooks, kHookOrder);
  EXPECT_TRUE(t.IsFinished());
  EXPECT_FALSE(t.IsRunning());
}

TEST(CThread, ThreadFuncOnTheCallingThreadWithoutAutoDelete) {
  RecordingThread::Log log;
  RecordingThread t(log);
  EXPECT_EQ(DtmLib::_ThreadFunc(&t), 0u);
  EXPECT_EQ(log.hooks, kHookOrder);
  EXPECT_TRUE(t.IsFinished());
  EXPECT_FALSE(t.IsRunning());
  EXPECT_FALSE(log.destroyed);
}

TEST(CThread, NullObjectIsRefused) {
  HANDLE handle = reinterpret_cast<HANDLE>(1);
  EXPECT_FALSE(DtmLib::CreateNewThread(nullptr, &handle));
  EXPECT_EQ(handle, nullptr);
}

}  // namespace
