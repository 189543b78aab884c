// Final construction (IGenericDtm in the Global Interface Table, callable from
// a worker through its proxy), the server library created by ProgID, and the
// object's destruction at the end of the frame's release.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/com/git.h"
#include "platform/win/sync.h"
#include "tests/CoreLib/DtmLib/dtmimpl/DtmImplFixture.h"

namespace dtmimpl_test {
namespace {

TEST_F(DtmImplTest, FinalConstructionRegistersIGenericDtmAndInitialisesTheDeviceDtm) {
  EXPECT_NE(Device().GenericDtmCookie(), 0u);
  EXPECT_TRUE(Device().HasGenericDtm());
  // The device DTM object was initialised from the registry sub-key: it knows
  // the data folder and has its configuration.
  com::Bstr dataPath;
  ASSERT_EQ(dtm_.As<IGenericDtm>()->GetAppDataPath(dataPath.Out()), S_OK);
  EXPECT_FALSE(dataPath.str().empty());
  EXPECT_TRUE(Device().GetConfiguration() != nullptr);

  // On this thread the table answers the object itself.
  com::ComPtr<IGenericDtm> fromTable;
  ASSERT_EQ(com::GetGlobalInterfaceTable()->GetInterfaceFromGlobal(Device().GenericDtmCookie(), uuidof<IGenericDtm>(),
                                                                    fromTable.OutVoid()),
            S_OK);
  EXPECT_EQ(fromTable.get(), static_cast<IGenericDtm*>(object_));
}

TEST_F(DtmImplTest, WorkerCallsIGenericDtmThroughTheTableAndTheCallRunsOnTheObjectsThread) {
  const DWORD cookie = Device().GenericDtmCookie();
  ASSERT_NE(cookie, 0u);
  const DWORD home = GetCurrentThreadId();
  std::atomic<bool> done{false};
  HRESULT getHr = E_FAIL;
  HRESULT callHr = E_FAIL;
  bool gotProxy = false;
  std::thread worker([&] {
    {
      com::ScopedCoInit apartment;
      com::ComPtr<IGenericDtm> generic;
      getHr = com::GetGlobalInterfaceTable()->GetInterfaceFromGlobal(cookie, uuidof<IGenericDtm>(), generic.OutVoid());
      if (SUCCEEDED(getHr)) {
        gotProxy = generic.get() != static_cast<IGenericDtm*>(object_);
        VARIANT_BOOL result = VARIANT_FALSE;
        callHr = generic->SaveRequest(&result);  // slot 24, recorded by the device DTM double
      }
    }
    done = true;
  });
  EXPECT_TRUE(PumpUntil([&] { return done.load(); }));
  worker.join();
  ASSERT_EQ(getHr, S_OK);
  EXPECT_TRUE(gotProxy);
  EXPECT_EQ(callHr, kRecordedResult);
  const auto calls = Device().Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].operation, "SaveRequest");
  EXPECT_EQ(calls[0].thread, home);
}

TEST_F(DtmImplTest, FrameReleaseDestroysTheObject) {
  DriveToEnvironment();
  ASSERT_NE(Device().GetTransactionManager(), nullptr);
  ASSERT_EQ(DtmLib::dtmimpl::ModuleLockCount(), liveBefore_ + 1);
  VARIANT_BOOL released = VARIANT_FALSE;
  ASSERT_EQ(dtm_->PrepareToRelease(&released), S_OK);
  ASSERT_EQ(released, VARIANT_TRUE);
  // The worker ends with NotifyPreparedToRelease through IGenericDtm, which
  // takes the object out of the table and drops its self-references.
  ASSERT_TRUE(PumpUntil([&] { return frame_->preparedToRelease.load() > 0; }));
  EXPECT_FALSE(Device().HasGenericDtm());
  // The frame lets go; the worker's proxy gives back the last reference on
  // this thread, and the object is destroyed.
  object_ = nullptr;
  dtm_ = nullptr;
  EXPECT_TRUE(PumpUntil([&] { return DtmLib::dtmimpl::ModuleLockCount() == liveBefore_; }));
  WaitForWorkersToEnd();
}

// The server library as the frame stand-in uses it: registered, created by
// ProgID through the class registry, released after IDtm::PrepareToRelease.
TEST_F(DtmImplTest, ServerLibraryCreatesTheDtmByProgId) {
  ASSERT_EQ(com::RegisterServerLibrary(L"TestDtmServer"), S_OK);
  CLSID clsid{};
  ASSERT_EQ(CLSIDFromProgID(kTestDtmProgId, &clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_TestDtm);
  std::wstring progId;
  ASSERT_EQ(ProgIDFromCLSID(CLSID_TestDtm, &progId), S_OK);
  EXPECT_EQ(progId, kTestDtmVersionedProgId);
  const auto devices = com::ClassesImplementingCategory(CATID_FdtDtmDevice);
  EXPECT_NE(std::find(devices.begin(), devices.end(), CLSID_TestDtm), devices.end());

  HMODULE server = LoadLibraryW(L"TestDtmServer");
  ASSERT_NE(server, nullptr);
  auto canUnload = reinterpret_cast<DllCanUnloadNowFunction>(GetProcAddress(server, "DllCanUnloadNow"));
  ASSERT_NE(canUnload, nullptr);
  EXPECT_EQ(canUnload(), S_OK);

  com::ComPtr<IDtm> dtm;
  ASSERT_EQ(dtm.CreateInstance(kTestDtmProgId), S_OK);
  EXPECT_EQ(canUnload(), S_FALSE);  // an object of the library lives
  CLSID reported{};
  ASSERT_EQ(dtm.As<IPersistStreamInit>()->GetClassID(&reported), S_OK);
  EXPECT_EQ(reported, CLSID_TestDtm);

  threadsBeforeEnvironment_ = ThreadCount();
  ASSERT_EQ(dtm.As<IPersistStreamInit>()->InitNew(), S_OK);
  VARIANT_BOOL ok = VARIANT_FALSE;
  ASSERT_EQ(dtm->Environment(com::Bstr(L"Tag2").get(), static_cast<IFdtContainer*>(frame_.get()), &ok), S_OK);
  ASSERT_EQ(ok, VARIANT_TRUE);
  ASSERT_EQ(dtm->PrepareToRelease(&ok), S_OK);
  ASSERT_EQ(ok, VARIANT_TRUE);
  ASSERT_TRUE(PumpUntil([&] { return frame_->preparedToRelease.load() > 0; }));
  dtm = nullptr;
  EXPECT_TRUE(PumpUntil([&] { return canUnload() == S_OK; }));  // destroyed
  EXPECT_TRUE(PumpUntil([&] { return ThreadCount() <= threadsBeforeEnvironment_; }));
  threadsBeforeEnvironment_ = 0;
  EXPECT_EQ(com::UnregisterServerLibrary(L"TestDtmServer"), S_OK);
  EXPECT_EQ(CLSIDFromProgID(kTestDtmProgId, &clsid), CO_E_CLASSSTRING);
}

}  // namespace
}  // namespace dtmimpl_test
