// The data-set lock handler: its lock states, what it asks the frame and what
// it logs, on the frame's thread and from a worker through the interface table.
#include <gtest/gtest.h>

#include <optional>

#include "CoreLib/DtmLib/DataSetHandler.h"
#include "platform/com/apartment.h"
#include "platform/com/bstr.h"
#include "platform/com/git.h"
#include "platform/win/sync.h"
#include "tests/support/FrameThread.h"
#include "tests/support/DtmLogCapture.h"
#include "tests/support/FakeFdtContainer.h"
#include "tests/support/FakeGenericDtm.h"

using DtmLib::DataSetHandler;

namespace {

// Checks a DataSetHandler against a fake frame container that it reaches through the global
// interface table by cookie. The handler holds one of three lock states: its own requests go to
// the frame and move it between not locked and locked by this DTM, while the frame's events
// OnLockDataSet and OnUnlockDataSet report another user's lock and its end. The tests compare the
// state, the calls the container recorded and the exact log text, since a refusal can come from
// the handler alone or from the frame. The container and its cookie must be registered before a
// handler is built on them.
constexpr LONG kNone = DataSetHandler::kNotLocked;
constexpr LONG kMine = DataSetHandler::kLockedByThisDtm;
constexpr LONG kOther = DataSetHandler::kLockedByOtherUser;

// Container registered in the table from this thread's apartment; the
// handler's frame calls therefore reach the object directly.
class DataSetLockTest : public ::testing::Test {
 protected:
  // The handler is built last and kept in an optional because its constructor needs the cookie,
  // which exists only after the registration.
  void SetUp() override {
    container_ = com::MakeObject<FakeFdtContainer>();
    ASSERT_EQ(git_->RegisterInterfaceInGlobal(static_cast<IFdtContainer*>(container_.get()),
                                              uuidof<IFdtContainer>(), &cookie_),
              S_OK);
    handler_.emplace(git_, cookie_, com::MakeObject<FakeGenericDtm>(), tag_.get());
  }
  // The handler goes first, so that it never outlives the registration its cookie refers to.
  void TearDown() override {
    handler_.reset();
    git_->RevokeInterfaceFromGlobal(cookie_);
  }
  DataSetHandler& Handler() { return *handler_; }
  // Plays the frame's event that another user has taken the lock. The tag differs from the
  // handler's own tag, yet the event is accepted, so the tag does not decide whether it applies.
  HRESULT OtherUserLocks(const wchar_t* user) {
    return Handler().OnLockDataSet(com::Bstr(L"any tag").get(), com::Bstr(user).get());
  }

  // Declared first so that COM is initialised before the interface pointers below are obtained and
  // is left only after they have been released.
  com::ScopedCoInit com_;
  com::ComPtr<IGlobalInterfaceTable> git_ = com::GetGlobalInterfaceTable();
  com::ComPtr<FakeFdtContainer> container_;
  DWORD cookie_ = 0;
  com::Bstr tag_{L"Device 7"};
  // Declared before the handler, so it is already capturing when the handler is constructed and
  // still there when it is destroyed.
  DtmLogCapture log_;
  std::optional<DataSetHandler> handler_;
};

TEST_F(DataSetLockTest, LockAsksTheFrameOnceAndKeepsTheLock) {
  EXPECT_EQ(Handler().LockState(), kNone);
  EXPECT_TRUE(Handler().LockDataSet());
  EXPECT_TRUE(Handler().LockDataSet()) << "second call answered without the frame";
  EXPECT_EQ(Handler().LockState(), kMine);
  auto calls = container_->Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].method, L"LockDataSet");
  EXPECT_EQ(calls[0].systemTag, L"Device 7");

  EXPECT_TRUE(Handler().UnlockDataSet());
  EXPECT_EQ(Handler().LockState(), kNone);
  EXPECT_EQ(container_->CountOf(L"UnlockDataSet"), 1u);
}

TEST_F(DataSetLockTest, FrameRefusalOrFailureLeavesTheDataSetUnlocked) {
  // The lock counts as granted only if the call succeeds and the answer is true. In the second
  // case the answer is set to VARIANT_TRUE, but the failing HRESULT wins and the logged result is
  // 0. The log prints the HRESULT as a signed decimal: E_ACCESSDENIED, 0x80070005, becomes
  // -2147024891.
  struct Case {
    HRESULT hr;
    VARIANT_BOOL answer;
    const char* logged;
  } cases[] = {
      {S_OK, VARIANT_FALSE, "DataSetHandler::LockDataSet failed hr = 0, result = 0"},
      {E_ACCESSDENIED, VARIANT_TRUE, "DataSetHandler::LockDataSet failed hr = -2147024891, result = 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.logged);
    // Each case expects exactly one matching error, so the entry of the previous case must be
    // gone.
    log_.Clear();
    container_->SetLockAnswer(c.hr, c.answer);
    EXPECT_FALSE(Handler().LockDataSet());
    EXPECT_EQ(Handler().LockState(), kNone);
    EXPECT_EQ(log_.At("ERROR", "DataSetHandler::LockDataSet failed"), std::vector<std::string>{c.logged});
  }
  EXPECT_EQ(container_->CountOf(L"LockDataSet"), 2u) << "each refused attempt asks the frame again";
}

TEST_F(DataSetLockTest, AnotherUsersLockRefusesWithoutAskingTheFrameUntilUnlocked) {
  EXPECT_EQ(OtherUserLocks(L"maria"), S_OK);
  EXPECT_EQ(Handler().LockState(), kOther);
  EXPECT_EQ(Handler().UserName(), L"maria");
  EXPECT_EQ(log_.At("INFO", "DataSetHandler::OnLockDataSet"),
            std::vector<std::string>{"DataSetHandler::OnLockDataSet systemTag = any tag, userName = maria"});

  EXPECT_FALSE(Handler().LockDataSet());
  // The refusal comes from the remembered state alone; a count of 0 shows that the frame was not
  // consulted.
  EXPECT_EQ(container_->CountOf(L"LockDataSet"), 0u);
  EXPECT_EQ(log_.At("DEBUG", "DataSetHandler::LockDataSet Unable"),
            std::vector<std::string>{
                "DataSetHandler::LockDataSet Unable to lock data set, because data set locked by user maria"});

  // Starts as false so that the true value below proves that the handler wrote the out argument.
  VARIANT_BOOL result = VARIANT_FALSE;
  EXPECT_EQ(Handler().OnUnlockDataSet(com::Bstr(L"t").get(), com::Bstr(L"maria").get(), &result), S_OK);
  EXPECT_EQ(result, VARIANT_TRUE);
  EXPECT_EQ(Handler().LockState(), kNone);
  EXPECT_TRUE(Handler().LockDataSet());
  EXPECT_EQ(container_->CountOf(L"LockDataSet"), 1u);
}

TEST_F(DataSetLockTest, AnotherUsersLockIsRefusedWhileThisDtmHoldsTheLock) {
  ASSERT_TRUE(Handler().LockDataSet());
  EXPECT_EQ(OtherUserLocks(L"maria"), E_FAIL);
  EXPECT_EQ(Handler().LockState(), kMine);
  // The refused event leaves no trace in the handler: the state stays its own and the other user's
  // name is not stored.
  EXPECT_EQ(Handler().UserName(), L"");
  EXPECT_EQ(log_.At("WARN").size(), 1u);
  EXPECT_EQ(log_.At("WARN")[0],
            "DataSetHandler::OnLockDataSet dataset locked by me. It is not possible other to access dataset without "
            "my permission ");
  // The frame's unlock event applies whatever the state.
  EXPECT_EQ(Handler().OnUnlockDataSet(nullptr, com::Bstr(L"maria").get(), nullptr), S_OK);
  // The event drops this DTM's own lock although maria never held one, and a null tag and a null
  // result pointer are both accepted.
  EXPECT_EQ(Handler().LockState(), kNone);
}

TEST_F(DataSetLockTest, UnlockAlwaysAsksTheFrameAndKeepsTheStateWhenRefused) {
  container_->SetUnlockAnswer(S_OK, VARIANT_FALSE);
  // The return value follows the state after the call and not the frame's answer. Here the frame
  // refuses, but the state was already kNone, so the call reports success; the same refusal after
  // a successful lock returns false and keeps kMine.
  EXPECT_TRUE(Handler().UnlockDataSet()) << "not locked: the state is 0 whatever the frame says";
  EXPECT_EQ(container_->CountOf(L"UnlockDataSet"), 1u);
  EXPECT_EQ(log_.At("ERROR", "DataSetHandler::UnlockDataSet failed"),
            std::vector<std::string>{"DataSetHandler::UnlockDataSet failed hr = 0, result = 0"});

  ASSERT_TRUE(Handler().LockDataSet());
  EXPECT_FALSE(Handler().UnlockDataSet());
  EXPECT_EQ(Handler().LockState(), kMine);
  // A failing HRESULT counts as a refusal even with a true answer, so the lock is kept.
  container_->SetUnlockAnswer(E_FAIL, VARIANT_TRUE);
  EXPECT_FALSE(Handler().UnlockDataSet());
  EXPECT_EQ(Handler().LockState(), kMine);

  // A data set another user holds is released for this DTM only by the frame's event.
  ASSERT_EQ(Handler().OnUnlockDataSet(nullptr, nullptr, nullptr), S_OK);
  ASSERT_EQ(OtherUserLocks(L"x"), S_OK);
  container_->SetUnlockAnswer(S_OK, VARIANT_TRUE);
  EXPECT_TRUE(Handler().UnlockDataSet());
  // Once the frame grants the unlock, the state goes from kOther to kNone without a further
  // OnUnlockDataSet event.
  EXPECT_EQ(Handler().LockState(), kNone);
}

TEST_F(DataSetLockTest, ACookieThatNoLongerResolvesFailsWithTwoErrors) {
  // Revoking the cookie behind the handler's back makes the next look-up fail with E_INVALIDARG,
  // 0x80070057, which the log shows as -2147024809.
  ASSERT_EQ(git_->RevokeInterfaceFromGlobal(cookie_), S_OK);
  EXPECT_FALSE(Handler().LockDataSet());
  EXPECT_EQ(Handler().LockState(), kNone);
  auto errors = log_.At("ERROR");
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0], "DataSetHandler::LockDataSet getting FdtContainer interface from GIT failed hr = -2147024809");
  // rfind with start position 0 finds a match only at the beginning, so this is a prefix test and
  // any text after the prefix is tolerated.
  EXPECT_EQ(errors[1].rfind("DataSetHandler::LockDataSet failed hr = -2147024809, result = 0", 0), 0u);

  log_.Clear();
  EXPECT_TRUE(Handler().UnlockDataSet()) << "state 0 stays 0";
  errors = log_.At("ERROR");
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0], "DataSetHandler::LockDataSet getting FdtContainer interface from GIT failed hr = -2147024809")
      << "the unlock path logs the lock path's text";
  EXPECT_EQ(container_->Calls().size(), 0u);
  // Re-register so that TearDown's revoke has something to revoke.
  ASSERT_EQ(git_->RegisterInterfaceInGlobal(static_cast<IFdtContainer*>(container_.get()), uuidof<IFdtContainer>(),
                                            &cookie_),
            S_OK);
}

TEST(DataSetLockConstruction, MissingTableOrGenericDtmIsLoggedAndRequestsFail) {
  DtmLogCapture log;
  com::Bstr tag(L"t");
  // The cookie 5 is arbitrary, because without a table there is nothing to look it up in. The
  // constructor logs only the missing generic DTM; the missing table is reported by each later
  // request.
  DataSetHandler handler(nullptr, 5, nullptr, tag.get());
  EXPECT_EQ(log.At("ERROR"), std::vector<std::string>{"DataSetHandler::DataSetHandler genericDtm is NULL"});
  EXPECT_FALSE(handler.LockDataSet());
  // Unlike an unlock whose cookie does not resolve, which returns true in state kNone, an unlock
  // without a table returns false in that same state.
  EXPECT_FALSE(handler.UnlockDataSet());
  EXPECT_EQ(handler.LockState(), kNone);
  auto errors = log.At("ERROR");
  // One error from the constructor, one from the lock and one from the unlock.
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_EQ(errors[1], "DataSetHandler::LockDataSet GIT pointer is NULL");
  EXPECT_EQ(errors[2], "DataSetHandler::UnlockDataSet doesn't have Global Interface Table");
}

// A worker in its own apartment locks and unlocks: the frame's container runs
// each call on the frame's thread, through the table's proxy.
TEST(DataSetLockThreads, WorkerRequestsRunOnTheFrameThread) {
  test_support::FrameThread frame;
  com::ComPtr<FakeFdtContainer> container;
  DWORD cookie = 0;
  auto git = com::GetGlobalInterfaceTable();
  // The container must be created and registered on the frame thread, because that apartment is
  // the one the table's proxy leads calls back to.
  frame.Run([&] {
    container = com::MakeObject<FakeFdtContainer>();
    EXPECT_EQ(git->RegisterInterfaceInGlobal(static_cast<IFdtContainer*>(container.get()), uuidof<IFdtContainer>(),
                                             &cookie),
              S_OK);
  });
  com::Bstr tag(L"worker tag");
  DataSetHandler handler(git, cookie, com::MakeObject<FakeGenericDtm>(), tag.get());
  bool locked = false;
  bool unlocked = false;
  DWORD workerId = 0;
  platform::win::UniqueHandle worker(platform::win::StartThread(
      [&]() -> DWORD {
        // The worker needs an apartment of its own before it can fetch a proxy from the table and
        // call through it.
        com::ScopedCoInit com;
        locked = handler.LockDataSet();
        unlocked = handler.UnlockDataSet();
        return 0;
      },
      &workerId));
  // This blocking wait holds up neither side, since the calls are served by the separate frame
  // thread. It must also come before locked and unlocked are read, because they are plain
  // variables written by the worker.
  WaitForSingleObject(worker.get(), INFINITE);
  EXPECT_TRUE(locked);
  EXPECT_TRUE(unlocked);
  auto calls = container->Calls();
  ASSERT_EQ(calls.size(), 2u);
  for (const auto& call : calls) {
    EXPECT_EQ(call.thread, frame.Id()) << "ran on the owner, not on the worker " << workerId;
    EXPECT_EQ(call.systemTag, L"worker tag");
  }
  // The registration is revoked and the last reference dropped on the thread that created the
  // container, and only after the worker has ended, so no call can still be under way.
  frame.Run([&] {
    EXPECT_EQ(git->RevokeInterfaceFromGlobal(cookie), S_OK);
    container.Reset();
  });
}

}  // namespace
