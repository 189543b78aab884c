// Release of an instance: PrepareToRelease stops the worker, the worker's
// NotifyPreparedToRelease tells the frame and releases what the instance
// held, and the object is then destroyed (run under AddressSanitizer and
// ThreadSanitizer: no leak, no use after free, no race). Also the
// notifications of open user interfaces.
#include "tests/CoreLib/DtmLib/dtmcore/DtmCoreFixture.h"

namespace dtmcore_test {
namespace {

// Plays an open user interface of the DTM. Notify, NotifyPage and RefreshItems each append one
// text line to `calls`, so a test can compare which container was reached, with which arguments
// and in which order. The remaining methods give fixed answers and record nothing.
class FakeContainer : public com::ComObject<IDtmContainerControl> {
 public:
  explicit FakeContainer(INT functionId) : functionId_(functionId) {}
  HRESULT GetTypeInfoCount(UINT* c) override {
    if (c) *c = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, const wchar_t**, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }
  HRESULT UserValueChanged(IDtmControl*) override { return S_OK; }
  HRESULT GetInvokeID(BSTR* id) override {
    *id = nullptr;
    return S_OK;
  }
  HRESULT Notify(INT code) override {
    calls.push_back(L"Notify " + std::to_wstring(code));
    return S_OK;
  }
  HRESULT NotifyPage(INT code, BSTR page, INT value) override {
    calls.push_back(L"NotifyPage " + std::to_wstring(code) + L" " + com::BstrToWString(page) + L" " +
                    std::to_wstring(value));
    return S_OK;
  }
  // Answers with the id given at construction. Two fakes built with 101 look the same here, so
  // which of them gets a call depends on the order in which the DTM searches.
  HRESULT GetFunctionId(INT* id) override {
    *id = functionId_;
    return S_OK;
  }
  HRESULT RefreshWindow() override { return S_OK; }
  HRESULT RefreshItems(SAFEARRAY** items) override {
    // A null out pointer and a pointer to a null array are both recorded as "RefreshItems null"; a
    // test cannot tell the two apart.
    calls.push_back(items && *items ? L"RefreshItems" : L"RefreshItems null");
    return S_OK;
  }
  HRESULT LaunchUI(INT) override { return S_OK; }
  HRESULT IsChangingView(VARIANT_BOOL* v) override {
    *v = VARIANT_FALSE;
    return S_OK;
  }
  std::vector<std::wstring> calls;

 private:
  INT functionId_;
};

class LifecycleTest : public DtmCoreTest {};

TEST_F(LifecycleTest, PrepareToReleaseStopsTheWorkerWhichNotifiesTheFrame) {
  // The release is entered once straight from Configured and once after PrepareToDelete. Each pass
  // builds, releases and destroys its own instance.
  for (bool delete_ : {false, true}) {
    SCOPED_TRACE(delete_ ? "after PrepareToDelete" : "from Configured");
    TestDeviceDtm& dtm = CreateDtm(/*withFeatureRead=*/true);
    DriveToConfigured(dtm);
    VARIANT_BOOL ok = VARIANT_FALSE;
    if (delete_) {
      ASSERT_EQ(dtm.PrepareToDelete(&ok), S_OK);
      ASSERT_EQ(ok, VARIANT_TRUE);
    }
    ASSERT_EQ(dtm.PrepareToRelease(&ok), S_OK);
    EXPECT_EQ(ok, VARIANT_TRUE);
    // These checks stand before PumpUntil on purpose: the Zombie state, the dropped manager and
    // the freed mutex must hold as soon as PrepareToRelease returns, while the user, data set
    // handler and data store are checked only after the worker's notification.
    EXPECT_EQ(dtm.GetDtmState(), DtmLib::Zombie);
    EXPECT_EQ(dtm.GetTransactionManager(), nullptr) << "the stopped manager is forgotten";
    EXPECT_FALSE(dtm.MutexHeld());
    // The worker ends and calls back through the interface table.
    ASSERT_TRUE(PumpUntil([&] { return !frame_->preparedToRelease.empty(); }));
    EXPECT_EQ(frame_->preparedToRelease, (std::vector<std::wstring>{L"Tag1"}));
    // The expected count is 1 in both passes although only the frame's list is cleared below, so
    // the count has to start anew with each instance.
    EXPECT_EQ(shim_->notifyCalls.load(), 1);
    EXPECT_FALSE(dtm.HasUser());
    EXPECT_FALSE(dtm.HasDataSetHandler());
    EXPECT_EQ(dtm.GetOffLineDataStore(), nullptr);
    EXPECT_EQ(dtm.GenericDtmCookie(), 0u);
    EXPECT_EQ(dtm.GetPendingRequestCount(), 0u);
    // Data requests are refused from now on.
    com::Bstr id(L"x");
    EXPECT_EQ(dtm.ReadAsync(nullptr, id.get(), id.get()), E_FAIL);
    DestroyDtm();
    // The frame outlives the instance. With the old entry left in place, the second pass would
    // stop waiting at once and then find two tags instead of one.
    frame_->preparedToRelease.clear();
  }
}

// No device type and no user has been set at this point, but Environment has already created the
// transaction manager, so the release must still go through the worker and reach the frame.
TEST_F(LifecycleTest, PrepareToReleaseRightAfterEnvironment) {
  TestDeviceDtm& dtm = CreateDtm();
  DriveToEnvironment(dtm);
  VARIANT_BOOL ok = VARIANT_FALSE;
  ASSERT_EQ(dtm.PrepareToRelease(&ok), S_OK);
  EXPECT_EQ(ok, VARIANT_TRUE);
  ASSERT_TRUE(PumpUntil([&] { return !frame_->preparedToRelease.empty(); }));
  DestroyDtm();
}

// Without a transaction manager (IDtm::Environment never ran) the release
// notifies at once.
TEST_F(LifecycleTest, NotifyPreparedToReleaseInAnotherStateReleasesNothing) {
  TestDeviceDtm& dtm = CreateDtm();
  DriveToConfigured(dtm);
  DtmLogCapture log;
  // The call answers S_OK even when it is refused. Only the log line and the members that are
  // still held show that nothing was released.
  EXPECT_EQ(dtm.NotifyPreparedToRelease(), S_OK);
  EXPECT_EQ(log.At("ERROR", "CDeviceDtmBase::NotifyPreparedToRelease state machine failed, current state = 5").size(),
            1u);
  EXPECT_TRUE(dtm.HasUser());
  EXPECT_TRUE(dtm.HasDataSetHandler());
  EXPECT_TRUE(frame_->preparedToRelease.empty());
}

TEST_F(LifecycleTest, DestroyedWithoutEnvironment) {
  TestDeviceDtm& dtm = CreateDtm();
  ASSERT_EQ(dtm.InitNew(), S_OK);
  // Starts as VARIANT_TRUE so that the VARIANT_FALSE expected below proves that the call wrote the
  // flag. The refusal is carried by the flag, not by the HRESULT, which stays S_OK.
  VARIANT_BOOL ok = VARIANT_TRUE;
  DtmLogCapture log;
  ASSERT_EQ(dtm.PrepareToRelease(&ok), S_OK);
  EXPECT_EQ(ok, VARIANT_FALSE) << "state 1 is not released";
  DestroyDtm();
}

TEST_F(LifecycleTest, ContainerNotifications) {
  TestDeviceDtm& dtm = CreateDtm();
  DriveToConfigured(dtm);
  com::ComPtr<FakeContainer> first = com::MakeObject<FakeContainer>(101);
  com::ComPtr<FakeContainer> second = com::MakeObject<FakeContainer>(101);
  com::ComPtr<FakeContainer> other = com::MakeObject<FakeContainer>(202);
  // {B} is added before {A}, so the order of adding and the order of the ids differ. The
  // notification for 101 reaching `first` shows that the ids decide.
  dtm.AddContainer(L"{B}", second.get());
  dtm.AddContainer(L"{A}", first.get());
  dtm.AddContainer(L"{C}", other.get());
  // An entry without a container object: the failing searches for 999 and the refresh of all
  // containers have to get past it.
  dtm.AddContainer(L"{D}", nullptr);
  // The second argument selects the container and the third arrives as the code of Notify; the
  // leading 0 does not show up in the recorded call.
  EXPECT_EQ(dtm.NotifyModule(0, 101, 333), S_OK);
  // 202 selects the container, while 5, the page name and 9 are handed on unchanged, which gives
  // "NotifyPage 5 Overview 9".
  EXPECT_EQ(dtm.NotifyPage(5, 202, com::Bstr(L"Overview").get(), 9), S_OK);
  EXPECT_EQ(first->calls, (std::vector<std::wstring>{L"Notify 333"})) << "the first invoke id in order is reached";
  EXPECT_TRUE(second->calls.empty());
  EXPECT_EQ(other->calls, (std::vector<std::wstring>{L"NotifyPage 5 Overview 9"}));
  DtmLogCapture log;
  EXPECT_EQ(dtm.NotifyPage(1, 999, nullptr, 0), S_FALSE);
  EXPECT_EQ(log.At("ERROR", "CDeviceDtmBase::NotifyPage : Container not founf for function Id 999").size(), 1u);
  EXPECT_EQ(dtm.NotifyModule(0, 999, 1), S_FALSE);
  EXPECT_EQ(dtm.RefreshAllContainers(nullptr), S_OK);
  EXPECT_EQ(first->calls.back(), L"RefreshItems null");
  EXPECT_EQ(other->calls.back(), L"RefreshItems null");
  VARIANT menu;
  // The variant is filled with 77 beforehand, so the check after the failing GetMenuItem shows
  // that the caller's value was left alone.
  menu.vt = VT_I4;
  menu.lVal = 77;
  EXPECT_EQ(dtm.GetMenuItem(com::Bstr(L"Main").get(), &menu), E_FAIL);
  EXPECT_EQ(menu.lVal, 77);
  com::Bstr useCase;
  EXPECT_EQ(dtm.GetUseCaseNameByID(com::Bstr(L"101").get(), useCase.Out()), S_OK);
  EXPECT_EQ(useCase.str(), L"Overview") << "the configuration was loaded at initialisation";
}

TEST_F(LifecycleTest, UserLevelEmptyBeforeConfig) {
  TestDeviceDtm& dtm = CreateDtm();
  com::Bstr level;
  ASSERT_EQ(dtm.GetUserLevel(level.Out()), S_OK);
  // COM code commonly treats a null BSTR and an empty one alike, so the text comparison alone
  // would not prove that a real, empty string was returned.
  EXPECT_FALSE(level.is_null());
  EXPECT_EQ(level.str(), L"");
}

}  // namespace
}  // namespace dtmcore_test
