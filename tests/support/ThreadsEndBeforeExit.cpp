// Linked into every test program: after the last test, waits (bounded) until
// the threads the tests started have ended. Self-deleting workers (the
// transaction manager, transfers) end a little after the object that started
// them is released; left running into the process's exit they would meet
// static objects of the libraries already destroyed. The wait keeps serving
// this thread's messages and cross-apartment calls.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/win/message.h"
#include "platform/win/sync.h"

namespace {

class ThreadsEndBeforeExit : public ::testing::Environment {
 public:
  void SetUp() override { baseline_ = platform::win::RunningThreadCount(); }
  void TearDown() override {
#ifndef DTM_TEST_LABELLED_THREADS
    // The ThreadSanitizer stage runs only the programs labelled "threads"; a
    // program that starts platform threads without the label would escape it.
    EXPECT_EQ(platform::win::StartedThreadCount(), 0u)
        << "this test program starts threads: give it the label \"threads\" in its CMakeLists.txt";
#endif
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (platform::win::RunningThreadCount() > baseline_ && std::chrono::steady_clock::now() < deadline) {
      // A worker may be ending with a call into this thread's apartment (its
      // release notice): serve it, as the frame's loop would.
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

 private:
  std::size_t baseline_ = 0;
};

const auto* const kRegistered = ::testing::AddGlobalTestEnvironment(new ThreadsEndBeforeExit);

}  // namespace
