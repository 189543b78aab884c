// The world of the validation, value-cache, related-item and offline tests:
// the device DTM instance of the dtmcore tests with a configuration of its own
// (items, features bound to ValidationTestExports), data sources the tests can
// make fail and watch, and a frame whose answers the tests choose.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "CoreLib/DtmLib/OffLineDataSource.h"
#include "tests/CoreLib/DtmLib/dtmcore/DtmCoreFixture.h"

namespace validation_test {

using namespace dtmcore_test;

inline fs::path ValidationData() { return fs::path(DTM_SOURCE_DIR "/tests/CoreLib/DtmLib/validation/fixtures"); }

// A data source whose reads can be made to fail item by item (a failed item
// gets no value and a communication error) and that records the items of
// every read it serves.
class WatchedDataSource : public RecordingDataSource {
 public:
  using RecordingDataSource::RecordingDataSource;
  using RecordingDataSource::Read;

  void SetFailing(bool failing) { failing_ = failing; }
  std::vector<std::vector<std::wstring>> ReadItems() const {
    std::lock_guard lock(mutex_);
    return reads_;
  }

  DtmLib::StatusCode Read(DtmLib::DtmReadRequest* request) override {
    std::vector<std::wstring> names;
    for (const DtmLib::Item& item : request->GetItems()) names.push_back(item.GetName());
    {
      std::lock_guard lock(mutex_);
      reads_.push_back(names);
    }
    if (!failing_) return RecordingDataSource::Read(request);
    DtmLib::ItemValueResultCollection results;
    for (const std::wstring& name : names) {
      results.Add(DtmLib::ItemValueResult(name, DtmLib::Status::kCommunicationError));
    }
    request->Results() = results;
    request->SetStatusCode(DtmLib::Status::kCommunicationError);
    return DtmLib::Status::kCommunicationError;
  }

 private:
  std::atomic<bool> failing_{false};
  mutable std::mutex mutex_;
  std::vector<std::vector<std::wstring>> reads_;
};

class ValidationDtm : public TestDeviceDtm {
 public:
  // The offline side is the real offline data source when asked for.
  void InitializeDataSource() override {
    if (realOffline) {
      auto offline = std::make_unique<DtmLib::OffLineDataSource>();
      offline->SetConfigurationHelper(&_ConfigurationHelper);
      _OffLineDataStore = std::move(offline);
    } else {
      auto offline = std::make_unique<WatchedDataSource>(L"offline");
      offline->SetConfigurationHelper(&_ConfigurationHelper);
      _OffLineDataStore = std::move(offline);
    }
    auto online = std::make_unique<WatchedDataSource>(L"online");
    online->SetConfigurationHelper(&_ConfigurationHelper);
    _OnlineDataSource = std::move(online);
  }
  HRESULT DeviceValidityCallBack(SAFEARRAY*, INT status) override {
    validityCalls.push_back(status);
    return S_OK;
  }

  // The worker serves from the online source from its next request on.
  void GoOnline() {
    GetTransactionManager()->SetOnlineDataSource(_OnlineDataSource.get());
    SwitchDatasource(DtmLib::kDataSourceOnline);
  }
  WatchedDataSource* WatchedOnline() const { return static_cast<WatchedDataSource*>(_OnlineDataSource.get()); }
  WatchedDataSource* WatchedOffline() const { return dynamic_cast<WatchedDataSource*>(_OffLineDataStore.get()); }
  DtmLib::OffLineDataSource* OfflineSet() const {
    return dynamic_cast<DtmLib::OffLineDataSource*>(_OffLineDataStore.get());
  }
  DtmLib::DocumentServices& Documents() { return _DocumentServices; }
  DtmLib::DtmConfigurationHelper& Helper() { return _ConfigurationHelper; }
  void SetDataStage(const std::wstring& stage) { _DataStage = stage; }
  bool HasDataSetHandlerNow() const { return static_cast<bool>(_DataSetHandler); }

  bool realOffline = false;
  std::vector<INT> validityCalls;
};

// The COM object's ITypeInfoProvider: the record descriptions of the DTM object.
class RecordProvider : public com::ComObject<ITypeInfoProvider> {
 public:
  explicit RecordProvider(DtmObjectShim* owner) : owner_(owner) {}
  HRESULT GetTypeInfoCount(UINT* count) override {
    if (count) *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, const wchar_t**, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }
  HRESULT GetRecordInfo(BSTR typeName, IRecordInfo** recordInfo) override {
    return owner_->dtm ? owner_->dtm->GetRecordInfo(typeName, recordInfo) : E_FAIL;
  }

 private:
  DtmObjectShim* owner_;  // owns this object
};

// The COM object's IGenericDtm: also answers ITypeInfoProvider and forwards
// the application-data writes (recording their keys) and the configuration text.
class ValidationShim : public DtmObjectShim {
 public:
  ValidationShim() : provider_(com::MakeObject<RecordProvider>(this)) {}
  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (object != nullptr && riid == uuidof<ITypeInfoProvider>()) {
      provider_->AddRef();
      *object = static_cast<ITypeInfoProvider*>(provider_.get());
      return S_OK;
    }
    return DtmObjectShim::QueryInterface(riid, object);
  }
  HRESULT SetApplicationData(BSTR key, VARIANT value, VARIANT_BOOL* result) override {
    {
      std::lock_guard lock(mutex_);
      keys_.push_back(com::BstrToWString(key));
    }
    return dtm ? dtm->HandleSetApplicationData(com::BstrToWString(key), &value, result) : E_FAIL;
  }
  // The configuration helper fetches its definitions through these.
  HRESULT GetConfigurationChildXml(BSTR section, BSTR element, BSTR* xml) override {
    return dtm ? dtm->GetConfigurationChildXml(section, element, xml) : E_FAIL;
  }
  HRESULT GetConfigurationXml(BSTR section, BSTR* xml) override {
    return dtm ? dtm->GetConfigurationXml(section, xml) : E_FAIL;
  }
  std::vector<std::wstring> Keys() const {
    std::lock_guard lock(mutex_);
    return keys_;
  }

 private:
  com::ComPtr<RecordProvider> provider_;
  mutable std::mutex mutex_;
  std::vector<std::wstring> keys_;
};

// The frame, with the answers of the save request and of the data-set lock
// and the schema folder chosen by the test.
class ScriptedFrame : public FakeFrame {
 public:
  HRESULT SaveRequest(BSTR, VARIANT_BOOL* result) override {
    ++saveRequests;
    *result = saveAnswer;
    return saveResult;
  }
  HRESULT LockDataSet(BSTR tag, VARIANT_BOOL* result) override {
    FakeFrame::LockDataSet(tag, result);
    *result = grantLock ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  HRESULT GetXmlSchemaPath(BSTR* path) override {
    *path = com::AllocBstr(schemaFolder);
    return S_OK;
  }

  int saveRequests = 0;
  VARIANT_BOOL saveAnswer = VARIANT_TRUE;
  HRESULT saveResult = S_OK;
  bool grantLock = true;
  std::wstring schemaFolder = L"C:\\Frame\\Schemas\\";
};

class ValidationTest : public DtmCoreTest {
 protected:
  void SetUp() override {
    DtmCoreTest::SetUp();
    fs::copy_file(ValidationData() / "DtmConfiguration.xml", folder_ / "data" / "DtmConfiguration.xml",
                  fs::copy_options::overwrite_existing);
    scripted_ = com::MakeObject<ScriptedFrame>();
    frame_ = scripted_.get();
  }
  void TearDown() override {
    DestroyValidationDtm();
    scripted_ = nullptr;
    DtmCoreTest::TearDown();
  }

  // Creation as the COM object does it, with this folder's doubles.
  ValidationDtm& CreateValidationDtm(bool realOffline = false) {
    DestroyDtm();  // one instance at a time: an earlier one is released as the frame would
    vshim_ = com::MakeObject<ValidationShim>();
    shim_ = vshim_.get();
    auto dtm = std::make_unique<ValidationDtm>();
    dtm->realOffline = realOffline;
    ValidationDtm& ref = *dtm;
    dtm_ = std::move(dtm);
    shim_->dtm = dtm_.get();
    dtm_->SetGenericDtm(static_cast<IGenericDtm*>(shim_.get()));
    dtm_->DtmFinalConstruct(kSubKey);
    return ref;
  }
  void DestroyValidationDtm() {
    DestroyDtm();
    vshim_ = nullptr;
  }

  // A SAFEARRAY of "DataItemValueResult" records, as a completion delivers it.
  com::SafeArray ResultArray(ValidationDtm& dtm, const DtmLib::ItemValueResultCollection& results) {
    com::ComPtr<IRecordInfo> record;
    EXPECT_EQ(dtm.GetRecordInfo(com::Bstr(L"DataItemValueResult").get(), record.Out()), S_OK);
    return com::SafeArray(DtmLib::ItemValueResultCollection::ToSafeArray(results, record.get()));
  }
  com::SafeArray ItemArray(ValidationDtm& dtm, const std::vector<std::wstring>& names) {
    com::ComPtr<IRecordInfo> record;
    EXPECT_EQ(dtm.GetRecordInfo(com::Bstr(L"DataItem").get(), record.Out()), S_OK);
    DtmLib::ItemCollection items;
    for (const std::wstring& name : names) items.Add(DtmLib::Item(name));
    return com::SafeArray(DtmLib::ItemCollection::ToSafeArray(items, record.get()));
  }

  com::ComPtr<ValidationShim> vshim_;
  com::ComPtr<ScriptedFrame> scripted_;
};

}  // namespace validation_test
