// A DTM instance with its real transaction manager and a scriptable offline
// data source, driven on the test's thread as the frame's thread: the test
// pumps that thread's messages while the worker serves requests.
//
// On top of the DTM-core fixture:
//   - the COM object's IGenericDtm also answers ITypeInfoProvider and
//     IDtmDataExchange and forwards the synchronous write and the offline read
//     to the DTM object, as the COM class does;
//   - a frame whose data-set lock can be refused;
//   - a user interface (container + IDtmDataExchange) that records every
//     completion it receives, with the thread it ran on;
//   - a transaction manager whose queue can be made to refuse requests;
//   - a gate that holds the worker inside a chosen request.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CoreLib/DtmLib/DeviceDtm/CDeviceDtmBase.h"
#include "CoreLib/DtmLib/ItemCollection.h"
#include "CoreLib/DtmLib/TransactionManager.h"
#include "CoreLib/DtmLib/Wait.h"
#include "tests/CoreLib/DtmLib/dtmcore/DtmCoreFixture.h"
#include "tests/support/DispatchObject.h"

namespace dataaccess_test {

using dtmcore_test::PumpUntil;

// Real-time bounded wait for a condition set by another thread (used on the
// worker, which must never hang a test).
inline bool WaitFor(const std::function<bool()>& done, std::chrono::seconds bound = std::chrono::seconds(30)) {
  const auto giveUp = std::chrono::steady_clock::now() + bound;
  while (!done()) {
    if (std::chrono::steady_clock::now() > giveUp) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Holds the worker inside a request until released.
class Gate {
 public:
  void Enter() {
    std::unique_lock lock(mutex_);
    entered_ = true;
    changed_.notify_all();
    changed_.wait_for(lock, std::chrono::seconds(30), [&] { return released_; });
  }
  bool Entered() const {
    std::lock_guard lock(mutex_);
    return entered_;
  }
  void Release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool entered_ = false;
  bool released_ = false;
};

// One completion received by a user interface.
struct Completion {
  bool write = false;
  std::wstring requestId;
  ULONG status = 0;
  DWORD thread = 0;
  bool nullArray = false;
  std::vector<std::wstring> names;
  std::vector<std::wstring> values;  // reads
  std::vector<LONG> statuses;        // per item
};

// A user interface: its container registration and its result callback.
class RecordingUi : public test_support::DispatchObject<IDtmContainerControl, IDtmDataExchange> {
 public:
  // IDtmContainerControl
  HRESULT UserValueChanged(IDtmControl*) override { return S_OK; }
  HRESULT GetInvokeID(BSTR* invokeId) override {
    *invokeId = nullptr;
    return S_OK;
  }
  HRESULT Notify(INT) override { return S_OK; }
  HRESULT NotifyPage(INT, BSTR, INT) override { return S_OK; }
  HRESULT GetFunctionId(INT* functionId) override {
    *functionId = 0;
    return S_OK;
  }
  HRESULT RefreshWindow() override { return S_OK; }
  HRESULT RefreshItems(SAFEARRAY**) override { return S_OK; }
  HRESULT LaunchUI(INT) override { return S_OK; }
  HRESULT IsChangingView(VARIANT_BOOL* changing) override {
    *changing = VARIANT_FALSE;
    return S_OK;
  }
  // IDtmDataExchange
  HRESULT ReadAsyncCallback(SAFEARRAY* results, BSTR requestId, ULONG status) override {
    Completion c = Begin(false, results, requestId, status);
    DtmLib::ItemValueResultCollection collection;
    if (results) DtmLib::ItemValueResultCollection::FromSafeArray(results, collection);
    for (const auto& result : collection) {
      c.names.push_back(result.GetName());
      c.values.push_back(result.GetStringValue());
      c.statuses.push_back(result.GetStatus());
    }
    Record(std::move(c));
    return S_OK;
  }
  HRESULT WriteAsyncCallback(SAFEARRAY* results, BSTR requestId, ULONG status) override {
    Completion c = Begin(true, results, requestId, status);
    DtmLib::ItemResultCollection collection;
    if (results) DtmLib::ItemResultCollection::FromSafeArray(results, collection);
    for (const auto& result : collection) {
      c.names.push_back(result.GetName());
      c.statuses.push_back(result.GetStatus());
    }
    Record(std::move(c));
    return S_OK;
  }

  std::vector<Completion> Completions() const {
    std::lock_guard lock(mutex_);
    return completions_;
  }
  bool Has(const std::wstring& requestId) const {
    for (const Completion& c : Completions())
      if (c.requestId == requestId) return true;
    return false;
  }
  Completion Of(const std::wstring& requestId) const {
    for (const Completion& c : Completions())
      if (c.requestId == requestId) return c;
    return {};
  }

 private:
  static Completion Begin(bool write, SAFEARRAY* results, BSTR requestId, ULONG status) {
    Completion c;
    c.write = write;
    c.requestId = com::BstrToWString(requestId);
    c.status = status;
    c.thread = GetCurrentThreadId();
    c.nullArray = results == nullptr;
    return c;
  }
  void Record(Completion c) {
    std::lock_guard lock(mutex_);
    completions_.push_back(std::move(c));
  }
  mutable std::mutex mutex_;
  std::vector<Completion> completions_;
};

// The frame, with a data-set lock that can be refused.
class ScriptedFrame : public dtmcore_test::FakeFrame {
 public:
  HRESULT LockDataSet(BSTR, VARIANT_BOOL* result) override {
    ++locks;
    *result = grantLock ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  bool grantLock = true;  // frame thread only
};

// The record descriptions and the DTM's own result callback, as the COM
// object hands them out beside IGenericDtm.
class TypeInfoTearOff : public test_support::DispatchObject<ITypeInfoProvider> {
 public:
  HRESULT GetRecordInfo(BSTR name, IRecordInfo** info) override { return dtm ? dtm->GetRecordInfo(name, info) : E_FAIL; }
  DtmLib::CDeviceDtmBase* dtm = nullptr;
};

class DataAccessShim : public dtmcore_test::DtmObjectShim {
 public:
  DataAccessShim() : typeInfo_(com::MakeObject<TypeInfoTearOff>()) {}
  void Attach(DtmLib::CDeviceDtmBase* object) {
    dtm = object;
    typeInfo_->dtm = object;
  }
  void Detach() { Attach(nullptr); }
  void SetWithTypeInfo(bool with) { withTypeInfo_ = with; }

  HRESULT WriteSync(SAFEARRAY* items, SAFEARRAY** results, ULONG* status) override {
    return dtm ? dtm->WriteSync(items, results, status) : E_FAIL;
  }
  HRESULT ReadOffLineItems(SAFEARRAY* items, SAFEARRAY** results) override {
    return dtm ? dtm->ReadOffLineItems(items, results) : E_FAIL;
  }

 protected:
  bool QueryExtraInterface(REFIID riid, void** object) override {
    if (riid == uuidof<ITypeInfoProvider>() && withTypeInfo_) {
      *object = static_cast<ITypeInfoProvider*>(typeInfo_.get());
      return true;
    }
    return false;
  }

 private:
  com::ComPtr<TypeInfoTearOff> typeInfo_;
  bool withTypeInfo_ = true;
};

// A transaction manager whose queue refuses requests on demand (as it does
// once it has been told to stop), without stopping its worker.
class TogglingManager : public DtmLib::TransactionManager {
 public:
  void SetRefusing(bool refusing) { stop_ = refusing; }
};

class DataAccessDtm : public dtmcore_test::TestDeviceDtm {
 public:
  DtmLib::TransactionManager* CreateTransactionManager() override { return new TogglingManager(); }
  TogglingManager* Manager() const { return static_cast<TogglingManager*>(GetTransactionManager()); }
  void SetStorageState(const std::wstring& state) { _StorageState = state; }
  // The registered user interfaces are forgotten, so that release does not
  // wait for them to close.
  void ForgetContainers() { _ContainerMap.clear(); }
};

class DataAccessTest : public dtmcore_test::DtmCoreTest {
 protected:
  void SetUp() override {
    DtmCoreTest::SetUp();
    scripted_ = com::MakeObject<ScriptedFrame>();
    frame_ = com::ComPtr<dtmcore_test::FakeFrame>(scripted_.get());
    DtmLib::SetUiThread(GetCurrentThreadId());
  }
  void TearDown() override {
    if (dtm_) static_cast<DataAccessDtm&>(*dtm_).ForgetContainers();
    DtmCoreTest::TearDown();
    if (access_) access_->Detach();
    access_ = nullptr;
    scripted_ = nullptr;
    DtmLib::SetUiThread(0);
  }

  // The instance after IDtm::Environment: the worker runs and serves from
  // the offline data source.
  DataAccessDtm& CreateAccessDtm() {
    DestroyDtm();  // one instance at a time: an earlier one is released as the frame would
    access_ = com::MakeObject<DataAccessShim>();
    shim_ = com::ComPtr<dtmcore_test::DtmObjectShim>(access_.get());
    auto dtm = std::make_unique<DataAccessDtm>();
    DataAccessDtm& ref = *dtm;
    dtm_ = std::move(dtm);
    access_->Attach(&ref);
    ref.SetGenericDtm(static_cast<IGenericDtm*>(access_.get()));
    ref.DtmFinalConstruct(dtmcore_test::kSubKey);
    DriveToEnvironment(ref);
    return ref;
  }

  static com::ComPtr<IRecordInfo> Record(DtmLib::CDeviceDtmBase& dtm, const wchar_t* name) {
    com::ComPtr<IRecordInfo> record;
    EXPECT_EQ(dtm.GetRecordInfo(com::Bstr(name).get(), record.Out()), S_OK);
    return record;
  }
  static com::SafeArray Items(DtmLib::CDeviceDtmBase& dtm, const std::vector<std::wstring>& names) {
    DtmLib::ItemCollection items;
    for (const auto& name : names) items.Add(DtmLib::Item(name));
    return com::SafeArray(DtmLib::ItemCollection::ToSafeArray(items, Record(dtm, L"DataItem").get()));
  }
  static com::SafeArray Values(DtmLib::CDeviceDtmBase& dtm,
                               const std::vector<std::pair<std::wstring, com::Variant>>& values) {
    DtmLib::ItemValueCollection collection;
    for (const auto& [name, value] : values) collection.Add(DtmLib::ItemValue(name, *value.get()));
    return com::SafeArray(DtmLib::ItemValueCollection::ToSafeArray(collection, Record(dtm, L"DataItemValue").get()));
  }

  com::ComPtr<DataAccessShim> access_;
  com::ComPtr<ScriptedFrame> scripted_;
};

}  // namespace dataaccess_test
