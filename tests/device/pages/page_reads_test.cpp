// A page on the device's own DTM, online with the simulated transmitter: the
// page's refresh travels from the page through its container to the DTM
// object's queue, the transaction manager's worker, the frame's channel and
// the transmitter, and its completion comes back through the container's
// IDtmDataExchange to the page, which shows the values with their status.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>

#include "CoreLib/DtmLib/Callback.h"
#include "CoreLib/DtmLib/Configuration/DtmConfigurationHelper.h"
#include "CoreLib/DtmLib/Gui/DtmUIBase.h"
#include "frame/core/Connection.h"
#include "frame/sim/ParameterTable.h"
#include "frame/sim/Transmitter.h"
#include "platform/com/recordinfo.h"
#include "platform/ui/dialog.h"
#include "platform/win/clock.h"
#include "platform/win/message.h"
#include "tests/frame/core/FrameCoreFixture.h"
#include "tests/support/OnlineDeviceDtm.h"
#include "tests/support/DispatchObject.h"
#include "tests/support/FakePageControls.h"
#include "tests/support/FakePageHost.h"
#include "tests/support/QueuedDtmReads.h"

namespace {

// The container as the DTM object and the page see it: it queues the page's
// reads at the DTM object under its invoke id and completes them from
// IDtmDataExchange on the user-interface thread.
class ScenarioContainer : public test_support::DispatchObject<IDtmContainerControl, IDtmDataExchange>,
                          public page_test::FakePageGui {
 public:
  explicit ScenarioContainer(com::ComPtr<IGenericDtm> dtm) : reads_(std::move(dtm), kInvokeId) {}

  long Read(SAFEARRAY* items, std::wstring requestId, DtmLib::Callback* callback, int priority) override {
    return reads_.Queue(items, requestId, callback, priority);
  }

  HRESULT ReadAsyncCallback(SAFEARRAY* results, BSTR requestId, ULONG status) override {
    if (reads_.Complete(results, requestId, status)) ++completions;
    return S_OK;
  }
  HRESULT WriteAsyncCallback(SAFEARRAY*, BSTR, ULONG) override { return S_OK; }

  HRESULT UserValueChanged(IDtmControl*) override { return S_OK; }
  HRESULT GetInvokeID(BSTR* id) override {
    *id = com::AllocBstr(kInvokeId);
    return S_OK;
  }
  HRESULT Notify(INT) override { return S_OK; }
  HRESULT NotifyPage(INT, BSTR, INT) override { return S_OK; }
  HRESULT GetFunctionId(INT* id) override {
    *id = 0;
    return S_OK;
  }
  HRESULT RefreshWindow() override { return S_OK; }
  HRESULT RefreshItems(SAFEARRAY**) override { return S_OK; }
  HRESULT LaunchUI(INT) override { return S_OK; }
  HRESULT IsChangingView(VARIANT_BOOL* changing) override {
    *changing = VARIANT_FALSE;
    return S_OK;
  }

  static constexpr wchar_t kInvokeId[] = L"{6B1D3C70-0000-4000-8000-00000000FA6E}";
  int completions = 0;

 private:
  test_support::QueuedDtmReads reads_;
};

// A page hosting the test's controls in plain windows of its own.
class ScenarioPage : public CWnd, public DtmLib::DtmUIBase {
 public:
  ~ScenarioPage() override {
    if (m_hWnd != nullptr) CWnd::DestroyWindow();
  }
  void StartSubscription() override { ++starts; }
  void StopSubscription() override {}

  void AddControl(int id, com::ComPtr<FakePageControl> control) {
    CWnd* child = new CWnd;
    children_.emplace_back(child);
    ASSERT_TRUE(child->Create(L"STATIC", L"", WS_CHILD | WS_VISIBLE, RECT{0, 0, 10, 10}, this, id));
    controls_[id] = std::move(control);
  }
  int starts = 0;

 protected:
  IUnknown* GetWindowControl(HWND window) override {
    auto control = controls_.find(::GetDlgCtrlID(window));
    return control == controls_.end() ? nullptr : static_cast<IDtmControl*>(control->second.get());
  }

 private:
  std::map<int, com::ComPtr<FakePageControl>> controls_;
  std::vector<std::unique_ptr<CWnd>> children_;
};

class PageOnDeviceDtmTest : public test_support::OnlineDeviceDtmTest {
 protected:
  void SetUp() override {
    OnlineDeviceDtmTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
  }
  void TearDown() override {
    page_.reset();
    if (container_ && genericDtm_) genericDtm_->ReleaseActiveX(com::Bstr(ScenarioContainer::kInvokeId).get());
    container_.Reset();
    helper_.reset();
    OnlineDeviceDtmTest::TearDown();
  }

  // Dispatches this thread's messages (the worker's completions arrive as
  // calls carried out here) until `done` or a minute has passed.
  template <class Done>
  bool PumpUntil(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    MSG msg;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
      platform::Clock::SleepFor(std::chrono::milliseconds(1));
    }
    return true;
  }

  std::unique_ptr<DtmLib::DtmConfigurationHelper> helper_;
  com::ComPtr<ScenarioContainer> container_;
  std::unique_ptr<ScenarioPage> page_;
};

TEST_F(PageOnDeviceDtmTest, ARefreshReadsTheTransmitterAndShowsItsValues) {
  if (IsSkipped()) return;
  // The container: its configuration helper loaded from the DTM's data folder, and
  // registered at the DTM object under its invoke id.
  helper_ = std::make_unique<DtmLib::DtmConfigurationHelper>();
  helper_->SetGenericDtm(genericDtm_);
  helper_->Initialize();
  container_ = com::MakeObject<ScenarioContainer>(genericDtm_);
  ASSERT_EQ(genericDtm_->RegisterActiveX(static_cast<IDtmContainerControl*>(container_.get()),
                                         com::Bstr(ScenarioContainer::kInvokeId).get()),
            S_OK);

  page_ = std::make_unique<ScenarioPage>();
  page_->_ConfigurationHelper = helper_.get();
  page_->_DtmGui = container_.get();
  page_->_DtmContainer = container_.get();
  page_->_UserLevel = L"maintenance";
  page_->_CanSubscribe = TRUE;
  page_->SetGenericDtm(genericDtm_.get());
  ASSERT_TRUE(page_->_DataItemRecordInfo);  // the DTM object's record descriptions
  ASSERT_TRUE(page_->CreateEx(0, L"STATIC", L"page", WS_POPUP, RECT{0, 0, 200, 100}, nullptr, 0));
  auto pv = FakePageControl::Make(L"tb1_primary_value_1_value", FakePageControl::kDataControl);
  auto revision = FakePageControl::Make(L"tb1_st_rev", FakePageControl::kDataControl);
  auto tag = FakePageControl::Make(L"rb_tag_desc", FakePageControl::kDataControl);
  page_->AddControl(101, pv);
  page_->AddControl(102, revision);
  page_->AddControl(103, tag);
  page_->_WndHandle = page_->m_hWnd;
  page_->InitializeScreenSubscription();
  ASSERT_EQ(pv->mode, 105);
  ASSERT_EQ(pv->LastText(L"putref_DataItemDef"), L"tb1_primary_value_1_value");

  const auto readsBefore = transmitter_->GetCounters().reads;
  page_->RefreshDataAsync();
  ASSERT_TRUE(PumpUntil([&] { return container_->completions > 0; })) << "the read never completed";

  EXPECT_GT(transmitter_->GetCounters().reads, readsBefore);
  EXPECT_EQ(page_->starts, 1);
  EXPECT_EQ(page_->_LastReadValues.size(), 3u);
  // Dynamic items: 106 "DYNAMIC_VALUE"; the static tag: 100.
  EXPECT_EQ(pv->mode, 106);
  EXPECT_EQ(pv->modeText, L"DYNAMIC_VALUE");
  EXPECT_EQ(revision->mode, 106);
  EXPECT_EQ(tag->mode, 100);
  // The values are the transmitter's, as a direct read of the DTM gives them.
  std::vector<frame::ReadValue> direct;
  std::string error;
  ASSERT_TRUE(connection_->ReadItems({L"tb1_st_rev", L"rb_tag_desc"}, &direct, &error)) << error;
  ASSERT_EQ(direct.size(), 2u);
  // The results come in the order the DTM answers them, not necessarily the order asked for.
  auto directText = [&direct](const std::wstring& name) {
    for (const frame::ReadValue& value : direct) {
      if (value.name == name) return FakePageControl::Text(value.value.raw());
    }
    ADD_FAILURE() << "no direct result for " << platform::Narrow(name);
    return std::wstring();
  };
  EXPECT_EQ(FakePageControl::Text(revision->value.raw()), directText(L"tb1_st_rev"));
  EXPECT_EQ(FakePageControl::Text(tag->value.raw()), directText(L"rb_tag_desc"));
  // The float is shown as text in the default display form (a number).
  ASSERT_EQ(pv->value.vt(), VT_BSTR);
  const std::wstring shown = FakePageControl::Text(pv->value.raw());
  EXPECT_FALSE(shown.empty());
  EXPECT_NE(shown, L"NaN");
}

}  // namespace
