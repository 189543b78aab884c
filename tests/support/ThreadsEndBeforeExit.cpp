// Linked into every test program: after the last test, waits (bounded) until
// the threads the tests started have ended. Self-deleting workers (the
// transaction manager, transfers) end a little after the object that started
// them is released; left running into the process's exit they would meet
// static objects of the libraries already destroyed. The wait keeps serving
// this thread's messages and cross-apartment calls.
#include <gtest/gtest.h>

#include <chrono>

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
    platform::win::AwaitThreadsEnded(baseline_, std::chrono::seconds(10));
  }

 private:
  std::size_t baseline_ = 0;
};

const auto* const kRegistered = ::testing::AddGlobalTestEnvironment(new ThreadsEndBeforeExit);

}  // namespace
