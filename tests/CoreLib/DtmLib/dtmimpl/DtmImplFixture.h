// The world of the COM template tests: a registry store and data folder of
// their own (the device DTM fixture's DtmConfiguration.xml), the document
// library and the test server library registered, a frame stand-in, and one
// test DTM object created through its class factory.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/DtmImpl.h"
#include "platform/com/apartment.h"
#include "platform/com/classreg.h"
#include "platform/fdt/FdtFrame.h"
#include "platform/win/message.h"
#include "platform/win/sync.h"
#include "platform/win/module.h"
#include "platform/win/registry.h"
#include "tests/CoreLib/DtmLib/dtmimpl/TestDtm.h"
#include "tests/support/DtmLogCapture.h"

namespace dtmimpl_test {

namespace fs = std::filesystem;

inline const wchar_t kKeyPath[] = L"SOFTWARE\\Corvane\\DTMVarn";

// Pumps the calling thread's messages (and so the calls other apartments make
// into it) until `done` holds; false after a generous real-time bound.
inline bool PumpUntil(const std::function<bool()>& done) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done()) {
    if (std::chrono::steady_clock::now() > giveUp) return false;
    MSG msg{};
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// The number of worker threads of this process that are still running
// (sanitizer runtimes start threads of their own, so /proc is no measure).
inline std::size_t ThreadCount() { return platform::win::RunningThreadCount(); }

// The frame stand-in: its container (with a scriptable data-set lock answer)
// and event sink.
class TestFrame : public com::ComObject<IFdtContainer, IDtmEvents> {
 public:
  HRESULT GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, const wchar_t**, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }
  // IFdtContainer
  HRESULT SaveRequest(BSTR, VARIANT_BOOL* result) override {
    *result = VARIANT_TRUE;
    return S_OK;
  }
  HRESULT GetXmlSchemaPath(BSTR* path) override {
    *path = com::AllocBstr(L"C:\\Frame\\Schemas\\");
    return S_OK;
  }
  HRESULT LockDataSet(BSTR, VARIANT_BOOL* result) override {
    ++locks;
    *result = grantLock;
    return S_OK;
  }
  HRESULT UnlockDataSet(BSTR, VARIANT_BOOL* result) override {
    ++unlocks;
    *result = VARIANT_TRUE;
    return S_OK;
  }
  // IDtmEvents
  HRESULT OnParameterChanged(BSTR, BSTR) override { return S_OK; }
  HRESULT OnErrorMessage(BSTR, BSTR) override { return S_OK; }
  HRESULT OnProgress(BSTR, BSTR, SHORT, VARIANT_BOOL) override { return S_OK; }
  HRESULT OnUploadFinished(BSTR, VARIANT_BOOL) override { return S_OK; }
  HRESULT OnDownloadFinished(BSTR, VARIANT_BOOL) override { return S_OK; }
  HRESULT OnFunctionChanged(BSTR) override { return S_OK; }
  HRESULT OnOnlineStateChanged(BSTR, VARIANT_BOOL) override { return S_OK; }
  HRESULT OnApplicationClosed(BSTR) override { return S_OK; }
  HRESULT OnInvokedFunctionFinished(BSTR, VARIANT_BOOL) override { return S_OK; }
  HRESULT OnPreparedToRelease(BSTR) override {
    ++preparedToRelease;
    return S_OK;
  }
  HRESULT OnPreparedToReleaseCommunication(BSTR) override { return S_OK; }

  VARIANT_BOOL grantLock = VARIANT_TRUE;
  int locks = 0;
  int unlocks = 0;
  std::atomic<int> preparedToRelease{0};
};

class DtmImplTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DtmLib::SetFunctionTraceEnabled(true);
    folder_ = fs::temp_directory_path() / ("dtmimpl-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    fs::copy(fs::path(DTM_SOURCE_DIR "/tests/CoreLib/DtmLib/dtmcore/fixtures/data"), folder_ / "data",
             fs::copy_options::recursive);
    ::setenv("DTM_REGISTRY", (folder_ / "registry.ini").c_str(), 1);
    ASSERT_EQ(com::RegisterServerLibrary(L"GenericVarnP"), S_OK);
    const std::wstring data = (folder_ / "data").wstring() + L"/";
    ASSERT_EQ(platform::registry::SetString(HKEY_LOCAL_MACHINE, kKeyPath, L"AppData", data), ERROR_SUCCESS);
    ASSERT_EQ(platform::registry::SetString(HKEY_LOCAL_MACHINE, kKeyPath, L"AppPath", platform::GetProgramFolder()),
              ERROR_SUCCESS);
    liveBefore_ = DtmLib::dtmimpl::ModuleLockCount();
    frame_ = com::MakeObject<TestFrame>();
    CreateDtm();
    // The object's settings (no EnableFunctionLog) switched the trace off;
    // the trace names are part of what these tests check.
    DtmLib::SetFunctionTraceEnabled(true);
  }

  void TearDown() override {
    if (dtm_) ReleaseDtm();
    frame_ = nullptr;
    EXPECT_EQ(DtmLib::dtmimpl::ModuleLockCount(), liveBefore_) << "a DTM object or class factory outlived its test";
    // The function trace may have been switched off by the object's settings.
    DtmLib::SetFunctionTraceEnabled(true);
    ::unsetenv("DTM_REGISTRY");
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  // Creation as a frame's CoCreateInstance does it, through the class factory.
  void CreateDtm() {
    com::ComPtr<IClassFactory> factory;
    ASSERT_EQ(DtmLib::GetDtmClassObject<CTestDtm>(CLSID_TestDtm, uuidof<IClassFactory>(), factory.OutVoid()), S_OK);
    ASSERT_EQ(factory->CreateInstance(nullptr, uuidof<IDtm>(), dtm_.OutVoid()), S_OK);
    object_ = static_cast<CTestDtm*>(dtm_.get());
  }

  RecordingDeviceDtm& Device() { return object_->Device(); }

  // 0 -> 1 -> 2: a new instance in its frame environment.
  void DriveToEnvironment() {
    threadsBeforeEnvironment_ = ThreadCount();
    com::ComPtr<IPersistStreamInit> persist = dtm_.As<IPersistStreamInit>();
    ASSERT_EQ(persist->InitNew(), S_OK);
    VARIANT_BOOL ok = VARIANT_FALSE;
    ASSERT_EQ(dtm_->Environment(com::Bstr(L"Tag1").get(), static_cast<IFdtContainer*>(frame_.get()), &ok), S_OK);
    ASSERT_EQ(ok, VARIANT_TRUE);
  }

  // The frame's release: PrepareToRelease when the state allows it (the
  // worker then calls NotifyPreparedToRelease through IGenericDtm); otherwise
  // the same release the worker would make. Then the frame's last Release;
  // the worker's proxy gives back the object's last reference when it ends.
  void ReleaseDtm() {
    VARIANT_BOOL released = VARIANT_FALSE;
    if (Device().GetTransactionManager() != nullptr) {
      dtm_->PrepareToRelease(&released);
      if (released == VARIANT_TRUE) {
        EXPECT_TRUE(PumpUntil([&] { return frame_->preparedToRelease.load() > 0; }));
      }
    }
    if (released != VARIANT_TRUE) {
      Device().SetState(DtmLib::Zombie);
      Device().NotifyPreparedToRelease();
    }
    object_ = nullptr;
    dtm_ = nullptr;
    WaitForWorkersToEnd();
  }

  // Pumps until every DTM object of this library is gone and the threads that
  // IDtm::Environment started have ended.
  void WaitForWorkersToEnd() {
    EXPECT_TRUE(PumpUntil([&] { return DtmLib::dtmimpl::ModuleLockCount() == liveBefore_; }));
    if (threadsBeforeEnvironment_ != 0) {
      EXPECT_TRUE(PumpUntil([&] { return ThreadCount() <= threadsBeforeEnvironment_; }));
    }
  }

  com::ScopedCoInit coInit_;
  fs::path folder_;
  LONG liveBefore_ = 0;
  std::size_t threadsBeforeEnvironment_ = 0;
  com::ComPtr<TestFrame> frame_;
  com::ComPtr<IDtm> dtm_;
  CTestDtm* object_ = nullptr;
};

}  // namespace dtmimpl_test
