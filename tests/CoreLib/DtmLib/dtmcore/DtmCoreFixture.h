// The world a DTM instance lives in during these tests: a registry store and
// data folder of its own, the document library registered, a frame (container,
// events, dialog) and the COM object's IGenericDtm, and a concrete device DTM.
//
// TestDeviceDtm is a TEST DOUBLE of the fieldbus and device layers: its
// protocol and device operations do the least that lets the base class run
// (two fake data sources, a fixed parameter document, channel initialisation
// counted) and expose the base class's members to the tests.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "CoreLib/DtmLib/DeviceDtm/CDeviceDtmBase.h"
#include "CoreLib/DtmLib/TransactionManager.h"
#include "platform/com/apartment.h"
#include "platform/com/classreg.h"
#include "platform/fdt/FdtFrame.h"
#include "platform/log.h"
#include "platform/win/clock.h"
#include "platform/win/message.h"
#include "platform/win/module.h"
#include "platform/win/registry.h"
#include "tests/support/DtmLogCapture.h"
#include "tests/support/FakeDataSource.h"
#include "tests/support/FakeGenericDtm.h"

namespace dtmcore_test {

namespace fs = std::filesystem;

inline const wchar_t kSubKey[] = L"Corvane\\DTMVarn";
inline const wchar_t kKeyPath[] = L"SOFTWARE\\Corvane\\DTMVarn";
inline const wchar_t kFfH1[] = L"036D1691-387B-11D4-86E1-00E0987270B9";

inline fs::path FixtureData() { return fs::path(DTM_SOURCE_DIR "/tests/CoreLib/DtmLib/dtmcore/fixtures/data"); }

// Pumps the calling thread's messages (and so the calls other apartments
// make into it) until `done` holds; false after a generous real-time bound.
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

// A data source that records the blocks whose cache was expired.
class RecordingDataSource : public FakeDataSource {
 public:
  using FakeDataSource::FakeDataSource;
  void ExpireBlockItemsCache(const std::wstring& blockName) override {
    std::lock_guard lock(blocksMutex_);
    expiredBlocks_.push_back(blockName);
  }
  std::vector<std::wstring> ExpiredBlocks() const {
    std::lock_guard lock(blocksMutex_);
    return expiredBlocks_;
  }

 private:
  mutable std::mutex blocksMutex_;
  std::vector<std::wstring> expiredBlocks_;
};

class TestDeviceDtm : public DtmLib::CDeviceDtmBase {
 public:
  // Test double of the protocol layer's operations.
  void InitializeDataSource() override {
    _OffLineDataStore = std::make_unique<RecordingDataSource>(L"offline");
    _OnlineDataSource = std::make_unique<RecordingDataSource>(L"online");
  }
  void InitializeProtocolConfiguration() override {}
  HRESULT OnCommunicationSet() override { return S_OK; }
  HRESULT HandleSetParameter(BSTR, BSTR, VARIANT_BOOL* result) override {
    _StorageState = L"transient";
    _DataStage = L"validModified";
    *result = VARIANT_TRUE;
    return S_OK;
  }
  HRESULT HandleGetParameter(BSTR, BSTR* xml) override {
    *xml = com::AllocBstr(L"<parameters storage='" + _StorageState + L"'/>");
    return S_OK;
  }
  HRESULT HandleGetInformation(IXmlObject*) override { return S_OK; }
  HRESULT HandleConnectResponse(BSTR, BSTR) override { return S_OK; }
  IXmlObject* PrepareConnectRequest() override { return nullptr; }
  HRESULT PrepareDisConnectRequest(IXmlObject** request) override {
    *request = nullptr;
    return S_OK;
  }
  DtmLib::StatusCode GetDeviceStatus() override { return 0; }
  HRESULT HandleGetChannelsCollection(IFdtChannelCollection** channels) override {
    if (channels) *channels = nullptr;
    return S_OK;
  }
  HRESULT HandleTransactionResponse(BSTR, BSTR) override { return S_OK; }
  LONG DeviceSpecificCheck() override { return 1; }
  HRESULT HandleDeviceIdentificationInformation(BSTR, BSTR, BSTR* xml) override {
    if (xml) *xml = nullptr;
    return S_OK;
  }
  HRESULT HandleInitializeChannel(DtmLib::ChannelInitializeType type) override {
    ++channelInitializations;
    return S_OK;
  }
  // One feature item, so that IDtm::Environment queues a read of its own.
  LONG GetFeatureItems(DtmLib::ItemCollection& items) override {
    if (withFeatureRead) items.Add(DtmLib::Item(L"rb_feature"));
    return 0;
  }
  using DtmLib::CDeviceDtmBase::GetDeviceStatus;

  // Access to the base class's members for the tests.
  void SetState(DtmLib::DtmState state) { _DtmState = state; }
  void SetConnectionStatus(LONG status) { _ConnectionStatus = status; }
  void SetUserLevelDirect(const std::wstring& level) { _UserLevel = level; }
  bool CheckIsDirty() const { return _CheckIsDirty; }
  const std::wstring& OnlineUiHandle() const { return _OnlineUiHandle; }
  const std::wstring& OfflineUiHandle() const { return _OfflineUiHandle; }
  const std::vector<std::wstring>& DownloadItems() const { return _DownloadItems; }
  LONG WriteFromDtm() const { return _WriteFromDtm; }
  void AddContainer(const std::wstring& invokeId, IDtmContainerControl* container) {
    _ContainerMap[invokeId] = container;
  }
  RecordingDataSource* Offline() const { return static_cast<RecordingDataSource*>(_OffLineDataStore.get()); }
  // Takes the offline data source out of the object, for a test whose worker
  // goes on serving from it after the object is gone.
  std::unique_ptr<DtmLib::DataSource> TakeOffline() { return std::move(_OffLineDataStore); }
  RecordingDataSource* Online() const { return static_cast<RecordingDataSource*>(_OnlineDataSource.get()); }
  bool HasUser() const { return static_cast<bool>(_DtmUser); }
  bool HasDataSetHandler() const { return static_cast<bool>(_DataSetHandler); }
  DWORD GenericDtmCookie() const { return _GenericDtmCookie; }
  bool MutexHeld() const { return _DtmMutex != nullptr; }
  bool HasSchemaCache() const { return _DocumentServices.GetSchemaCache() != nullptr; }
  // The registry-driven settings.
  std::wstring AppDataPath() const { return _AppDataPath.str(); }
  std::wstring AppDataFolder() const { return _AppDataFolder; }
  std::wstring AppPath() const { return _AppPath.str(); }
  LONG LogLife() const { return _LogLife; }
  std::wstring LogDirectory() const { return _LogDirectory; }
  bool EnableLog() const { return _EnableLog; }

  int channelInitializations = 0;
  bool withFeatureRead = false;
};

// The COM object's IGenericDtm as the worker reaches it: forwards the calls
// the transaction manager makes to the device DTM object.
class DtmObjectShim : public FakeGenericDtm {
 public:
  DtmLib::CDeviceDtmBase* dtm = nullptr;
  HRESULT GetApplicationData(BSTR key, VARIANT* value, VARIANT_BOOL* found) override {
    if (!dtm) return E_FAIL;
    return dtm->HandleGetApplicationData(com::BstrToWString(key), value, found);
  }
  HRESULT NotifyPreparedToRelease() override {
    ++notifyCalls;
    return dtm ? dtm->NotifyPreparedToRelease() : E_FAIL;
  }
  HRESULT GetDtmDataExchangeCallback(BSTR invokeId, IDtmDataExchange** callback) override {
    return dtm ? dtm->GetDtmDataExchangeCallback(invokeId, callback) : E_FAIL;
  }
  std::atomic<int> notifyCalls{0};
};

// The frame: its container, event sink and dialog interface.
class FakeFrame : public com::ComObject<IFdtContainer, IDtmEvents, IFdtDialog> {
 public:
  HRESULT GetTypeInfoCount(UINT* count) override {
    if (count) *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, const wchar_t**, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }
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
    *result = VARIANT_TRUE;
    return S_OK;
  }
  HRESULT UnlockDataSet(BSTR, VARIANT_BOOL* result) override {
    ++unlocks;
    *result = VARIANT_TRUE;
    return S_OK;
  }
  // IDtmEvents
  HRESULT OnParameterChanged(BSTR, BSTR parameters) override {
    parameterDocuments.push_back(com::BstrToWString(parameters));
    return S_OK;
  }
  HRESULT OnErrorMessage(BSTR, BSTR message) override {
    errorMessages.push_back(com::BstrToWString(message));
    return S_OK;
  }
  HRESULT OnProgress(BSTR, BSTR, SHORT, VARIANT_BOOL) override { return S_OK; }
  HRESULT OnUploadFinished(BSTR, VARIANT_BOOL) override { return S_OK; }
  HRESULT OnDownloadFinished(BSTR, VARIANT_BOOL) override { return S_OK; }
  HRESULT OnFunctionChanged(BSTR) override { return S_OK; }
  HRESULT OnOnlineStateChanged(BSTR, VARIANT_BOOL) override { return S_OK; }
  HRESULT OnApplicationClosed(BSTR) override { return S_OK; }
  HRESULT OnInvokedFunctionFinished(BSTR, VARIANT_BOOL) override { return S_OK; }
  HRESULT OnPreparedToRelease(BSTR systemTag) override {
    preparedToRelease.push_back(com::BstrToWString(systemTag));
    return S_OK;
  }
  HRESULT OnPreparedToReleaseCommunication(BSTR) override { return S_OK; }
  // IFdtDialog
  HRESULT UserDialog(BSTR, BSTR, BSTR* answer) override {
    *answer = nullptr;
    return S_OK;
  }

  int locks = 0;
  int unlocks = 0;
  std::vector<std::wstring> parameterDocuments;
  std::vector<std::wstring> errorMessages;
  std::vector<std::wstring> preparedToRelease;
};

inline std::wstring UserDocument(const std::wstring& level) {
  return L"<fdt:FDT xmlns:fdt='x-schema:DTMUserInformationSchema.xml'><fdt:FDTUserInformation projectName='P' "
         L"userName='U' userLevel='" +
         level + L"'/></fdt:FDT>";
}

inline std::wstring DeviceTypeDocument(const std::wstring& protocolId) {
  return L"<fdt:FDT xmlns:fdt='x-schema:FDTDataTypesSchema.xml'><fdt:BusCategory busCategory='" + protocolId +
         L"'/></fdt:FDT>";
}

class DtmCoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("dtmcore-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    fs::copy(FixtureData(), folder_ / "data", fs::copy_options::recursive);
    ::setenv("DTM_REGISTRY", (folder_ / "registry.ini").c_str(), 1);
    ASSERT_EQ(com::RegisterServerLibrary(L"GenericVarnP"), S_OK);
    const std::wstring data = (folder_ / "data").wstring() + L"/";
    ASSERT_EQ(platform::registry::SetString(HKEY_LOCAL_MACHINE, kKeyPath, L"AppData", data), ERROR_SUCCESS);
    ASSERT_EQ(platform::registry::SetString(HKEY_LOCAL_MACHINE, kKeyPath, L"AppPath", platform::GetProgramFolder()),
              ERROR_SUCCESS);
    frame_ = com::MakeObject<FakeFrame>();
  }

  void TearDown() override {
    DestroyDtm();
    shim_ = nullptr;
    frame_ = nullptr;
    ::unsetenv("DTM_REGISTRY");
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  // Creation as the COM object does it.
  TestDeviceDtm& CreateDtm(bool withFeatureRead = false) {
    DestroyDtm();  // one instance at a time: an earlier one is released as the frame would
    shim_ = com::MakeObject<DtmObjectShim>();  // one COM object per instance
    dtm_ = std::make_unique<TestDeviceDtm>();
    dtm_->withFeatureRead = withFeatureRead;
    shim_->dtm = dtm_.get();
    dtm_->SetGenericDtm(static_cast<IGenericDtm*>(shim_.get()));
    dtm_->DtmFinalConstruct(kSubKey);
    return *dtm_;
  }

  // Release as the frame does it: PrepareToRelease (when the state allows
  // it), then pump until the worker's NotifyPreparedToRelease has arrived,
  // then the COM object's final release and deletion.
  static constexpr double kShutDownClockRate = 100.0;

  void DestroyDtm() {
    if (!dtm_) return;
    // A test may leave user interfaces open: the worker then waits seconds of
    // clock time for them before it ends. Let that time pass quickly.
    platform::ScopedClockRate fastShutDown(kShutDownClockRate);
    if (dtm_->GetTransactionManager() != nullptr) {
      VARIANT_BOOL released = VARIANT_FALSE;
      dtm_->PrepareToRelease(&released);
      if (released == VARIANT_TRUE) {
        EXPECT_TRUE(PumpUntil([&] { return shim_->notifyCalls.load() > 0; }));
      }
    }
    dtm_->DtmFinalRelease();
    shim_->dtm = nullptr;
    dtm_.reset();
  }

  // 0 -> 1 -> 2 (new instance through IDtm::Environment).
  void DriveToEnvironment(TestDeviceDtm& dtm) {
    ASSERT_EQ(dtm.InitNew(), S_OK);
    VARIANT_BOOL ok = VARIANT_FALSE;
    ASSERT_EQ(dtm.Environment(com::Bstr(L"Tag1").get(), static_cast<IFdtContainer*>(frame_.get()), &ok), S_OK);
    ASSERT_EQ(ok, VARIANT_TRUE);
  }
  // ... -> 4 -> 5.
  void DriveToConfigured(TestDeviceDtm& dtm, const std::wstring& level = L"Maintenance") {
    DtmLogCapture log;
    DriveToEnvironment(dtm);
    VARIANT_BOOL ok = VARIANT_FALSE;
    ASSERT_EQ(dtm.InitNew(com::Bstr(DeviceTypeDocument(kFfH1)).get(), &ok), S_OK);
    if (ok != VARIANT_TRUE) {
      for (const auto& line : log.At("ERROR")) ADD_FAILURE() << line;
    }
    ASSERT_EQ(ok, VARIANT_TRUE);
    ASSERT_EQ(dtm.Config(com::Bstr(UserDocument(level)).get(), &ok), S_OK);
    ASSERT_EQ(ok, VARIANT_TRUE);
  }

  com::ScopedCoInit coInit_;
  fs::path folder_;
  com::ComPtr<DtmObjectShim> shim_;
  com::ComPtr<FakeFrame> frame_;
  std::unique_ptr<TestDeviceDtm> dtm_;
};

}  // namespace dtmcore_test
