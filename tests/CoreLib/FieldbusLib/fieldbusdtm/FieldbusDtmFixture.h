// A fieldbus device DTM in a world of its own: a registry store and a copy of
// the data folder, the document libraries and the channel components
// registered, a frame double (container and events that record what they are
// told) and the COM object's IGenericDtm.
//
// TestFieldbusDtm is the class under test with the device layer's two
// operations filled in the least way (UpdateDeviceTag counted) and access to
// its members.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CoreLib/DtmLib/PersistManager.h"
#include "CoreLib/DtmLib/TransactionManager.h"
#include "CoreLib/FieldbusLib/FieldbusDeviceDtmBase.h"
#include "platform/com/apartment.h"
#include "platform/com/classreg.h"
#include "platform/com/persist.h"
#include "platform/fdt/FdtFrame.h"
#include "platform/win/module.h"
#include "platform/win/registry.h"
#include "platform/log.h"
#include "tests/support/DeviceDtmShim.h"
#include "tests/support/FakeGenericDtm.h"
#include "tests/support/DispatchObject.h"
#include "tests/support/EditedData.h"

namespace fieldbusdtm_test {

namespace fs = std::filesystem;

// Both constants name the same key and must change together: the first is handed to
// DtmFinalConstruct, the second, with SOFTWARE in front, is where SetUp writes AppData and
// AppPath.
inline const wchar_t kSubKey[] = L"Corvane\\DTMVarn";
inline const wchar_t kKeyPath[] = L"SOFTWARE\\Corvane\\DTMVarn";

class TestFieldbusDtm : public FieldbusLib::FieldbusDeviceDtmBase {
 public:
  void UpdateDeviceTag() override { ++deviceTagUpdates; }
  LONG DeviceSpecificCheck() override { return 1; }

  // Member access for the tests.
  SHORT& NodeID() { return _NodeID; }
  // Most accessors return a reference, so a test can both prepare a state and check it without
  // going through the DTM's own calls.
  SHORT& ThisNode() { return _ThisNode; }
  SHORT& LinkID() { return _LinkID; }
  SHORT& SelectorID() { return _SelectorID; }
  SHORT& SlaveAddress() { return _SlaveAddress; }
  std::wstring& DeviceID() { return _DeviceID; }
  std::wstring& DeviceTag() { return _DeviceTag; }
  std::wstring& PdTag() { return _PdTag; }
  std::wstring& VfdTag() { return _VfdTag; }
  std::string& ChannelData() { return _ChannelData; }
  std::wstring& StorageState() { return _StorageState; }
  std::wstring& DataStage() { return _DataStage; }
  SHORT& FrameRelease() { return _FrameReleaseVersion; }
  LONG& ConnectionStatus() { return _ConnectionStatus; }
  com::Bstr& CommunicationReference() { return _CommunicationReference; }
  // Reaches _FFH1CommunicationState, although the accessor has a different name.
  LONG& Phase() { return _FFH1CommunicationState; }
  // Returns a copy taken with load(), so a test can look at the kind but not set it.
  LONG DataSourceKind() const { return _DataSourceKind.load(); }
  // Fills the members directly. CreateDtm passes the same RecordingFrame for both pointers, since
  // it implements both interfaces.
  void SetFrame(IFdtContainer* container, IDtmEvents* events, const std::wstring& systemTag) {
    _FdtContainer = container;
    _DtmEventsPtr = events;
    _SystemTag = com::Bstr(systemTag);
  }
  void SetCommunicationDirect(IFdtCommunication* communication) { _Communication = communication; }
  void SetDtmStateDirect(DtmLib::DtmState state) { _DtmState = state; }
  // The DTM keeps ownership. The pointer is null while there is no online source and must not be
  // kept once the DTM drops or replaces it.
  DtmLib::DataSource* Online() const { return _OnlineDataSource.get(); }
  // Accepts nothing but nullptr, so a test can take the offline store away but cannot put another
  // one in.
  void SetOffLineDataStoreForTest(std::nullptr_t) { _OffLineDataStore.reset(); }

  int deviceTagUpdates = 0;
};

// The COM object's IGenericDtm: the calls the channel objects make reach the DTM object.
using DtmObjectShim = DeviceDtmShim;

// The frame's container and event sink, recording what the DTM tells it.
class RecordingFrame : public test_support::DispatchObject<IFdtContainer, IDtmEvents> {
 public:
  // Agrees without saving anything. The count is what tests look at.
  HRESULT SaveRequest(BSTR, VARIANT_BOOL* result) override {
    ++saveRequests;
    *result = VARIANT_TRUE;
    return S_OK;
  }
  HRESULT GetXmlSchemaPath(BSTR* path) override {
    *path = com::AllocBstr(L"");
    return S_OK;
  }
  // Grants the lock without keeping any state, so an unlock with no lock before it succeeds as
  // well.
  HRESULT LockDataSet(BSTR, VARIANT_BOOL* result) override {
    *result = VARIANT_TRUE;
    return S_OK;
  }
  HRESULT UnlockDataSet(BSTR, VARIANT_BOOL* result) override {
    *result = VARIANT_TRUE;
    return S_OK;
  }
  // Keeps the documents in the order of arrival and ignores the first argument, so with several
  // DTMs on one frame the list does not tell who sent which.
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
  HRESULT OnFunctionChanged(BSTR) override {
    ++functionChanges;
    return S_OK;
  }
  HRESULT OnOnlineStateChanged(BSTR, VARIANT_BOOL online) override {
    // VARIANT_TRUE is -1, so the comparison turns it into a plain bool. Another nonzero value
    // would be recorded as false.
    onlineStates.push_back(online == VARIANT_TRUE);
    return S_OK;
  }
  HRESULT OnApplicationClosed(BSTR) override { return S_OK; }
  HRESULT OnInvokedFunctionFinished(BSTR, VARIANT_BOOL) override { return S_OK; }
  HRESULT OnPreparedToRelease(BSTR) override { return S_OK; }
  HRESULT OnPreparedToReleaseCommunication(BSTR) override { return S_OK; }

  int saveRequests = 0;
  int functionChanges = 0;
  std::vector<bool> onlineStates;
  std::vector<std::wstring> parameterDocuments;
  std::vector<std::wstring> errorMessages;
};

class FieldbusDtmTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process number and the test name keep tests that run at the same time apart. Remains of
    // an earlier run under the same name are removed before the folder is filled.
    folder_ = fs::temp_directory_path() / ("fieldbusdtm-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    test_support::CopyDataFolder(DTM_SOURCE_DIR "/data", folder_ / "data");
    ::setenv("DTM_REGISTRY", (folder_ / "registry.ini").c_str(), 1);
    // DTM_REGISTRY has to be set before this loop and the two values below, so that they go to the
    // registry file in the test's own folder. A failed ASSERT in SetUp skips the test body, but
    // TearDown still runs.
    for (const wchar_t* library : {L"GenericVarnP", L"FieldbusVarnP", L"KelFdtDtmComponent"}) {
      ASSERT_EQ(com::RegisterServerLibrary(library), S_OK);
    }
    // AppData points at the copy of the data folder, so a test can rewrite or delete configuration
    // files without touching the source tree.
    ASSERT_EQ(platform::registry::SetString(HKEY_LOCAL_MACHINE, kKeyPath, L"AppData",
                                            (folder_ / "data").wstring() + L"/"),
              ERROR_SUCCESS);
    ASSERT_EQ(platform::registry::SetString(HKEY_LOCAL_MACHINE, kKeyPath, L"AppPath", platform::GetProgramFolder()),
              ERROR_SUCCESS);
    frame_ = com::MakeObject<RecordingFrame>();
  }

  void TearDown() override {
    for (auto& [dtm, shim] : dtms_) {
      // Each DTM is told to let go while the frame and its shim still exist. The shim's plain
      // pointer is cleared next, because the shim is reference-counted and may outlive the DTM
      // that dtms_.clear() destroys.
      dtm->HandlePrepareToRelease();
      shim->dtm = nullptr;
    }
    dtms_.clear();
    // Released only after the DTMs, which were given pointers to this frame.
    frame_ = nullptr;
    ::unsetenv("DTM_REGISTRY");
    std::error_code ignored;
    // The error_code form does not throw, so a folder that cannot be deleted does not fail the
    // test.
    fs::remove_all(folder_, ignored);
  }

  void WriteDataFile(const std::string& name, const std::string& text) {
    // The temporary stream closes at the end of the statement, so the complete file is on disk
    // when the method returns. An existing file of that name is replaced.
    std::ofstream(folder_ / "data" / name, std::ios::binary) << text;
  }

  // A DTM object as the COM object creates it, told of the frame.
  TestFieldbusDtm& CreateDtm() {
    auto shim = com::MakeObject<DtmObjectShim>();
    auto dtm = std::make_unique<TestFieldbusDtm>();
    shim->dtm = dtm.get();
    dtm->SetGenericDtm(static_cast<IGenericDtm*>(shim.get()));
    dtm->DtmFinalConstruct(kSubKey);
    dtm->SetFrame(frame_.get(), frame_.get(), L"Tag1");
    dtm->InitializeDtmInformation();  // the supported protocols (done by IDtm::Environment)
    // Taken before the move. Moving the unique_ptr leaves the object where it is, so the reference
    // stays valid when later calls make dtms_ grow, up to TearDown.
    TestFieldbusDtm& ref = *dtm;
    dtms_.emplace_back(std::move(dtm), shim);
    return ref;
  }

  // Declared first and therefore destroyed last, after the COM pointers below it.
  com::ScopedCoInit coInit_;
  fs::path folder_;
  com::ComPtr<RecordingFrame> frame_;
  std::vector<std::pair<std::unique_ptr<TestFieldbusDtm>, com::ComPtr<DtmObjectShim>>> dtms_;
};

}  // namespace fieldbusdtm_test
