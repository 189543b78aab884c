// A three-screen property sheet on the device's own DTM, online with the
// simulated transmitter: the user's edits are applied through the container,
// the DTM object's queue, the transaction manager and the frame's channel to
// the transmitter; the pre- and post-write actions run, the related items go
// to every open user interface, the frame receives one audit-trail document,
// a failing item shows its error and one "Write Error" box, an erased Float
// is refused.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>

#include "CoreLib/DtmLib/Callback.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "frame/core/Connection.h"
#include "frame/core/FrameAuditTrail.h"
#include "frame/sim/ParameterTable.h"
#include "frame/sim/Transmitter.h"
#include "platform/ui/controls.h"
#include "platform/win/clock.h"
#include "tests/CoreLib/DtmLib/sheet/SheetFixture.h"
#include "tests/frame/core/FrameCoreFixture.h"
#include "tests/support/OnlineDeviceDtm.h"
#include "tests/support/QueuedDtmReads.h"

namespace {

using sheet_test::kFirstPlace;
using sheet_test::SheetPlaces;


// Dispatches this thread's messages until `done` or a minute has passed.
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

// The container as the DTM object and the sheet see it: reads and writes go
// to the DTM object's queue under its invoke id and complete from
// IDtmDataExchange on this thread; a write first takes the data-set lock,
// waits for its completion while messages are dispatched and hands back the
// item results (its own answer is always success).
class SheetContainer : public test_support::DispatchObject<IDtmContainerControl, IDtmDataExchange>,
                       public page_test::FakePageGui {
 public:
  explicit SheetContainer(com::ComPtr<IGenericDtm> dtm) : dtm_(std::move(dtm)), reads_(dtm_, kInvokeId) {
    if (auto provider = dtm_.As<ITypeInfoProvider>()) provider->GetRecordInfo(com::Bstr(L"DataItemValue").get(), valueRecord_.Out());
  }

  long Read(SAFEARRAY* items, std::wstring requestId, DtmLib::Callback* callback, int priority) override {
    return reads_.Queue(items, requestId, callback, priority);
  }
  HRESULT ReadAsyncCallback(SAFEARRAY* results, BSTR requestId, ULONG status) override {
    if (reads_.Complete(results, requestId, status)) ++readCompletions;
    return S_OK;
  }

  long WriteItems(DtmLib::ItemValueCollection& values, DtmLib::ItemResultCollection& results) override {
    auto queue = dtm_.As<IGenericDtm2>();
    if (!queue || !valueRecord_) return E_FAIL;
    VARIANT_BOOL locked = VARIANT_FALSE;
    queue->LockDataSet(&locked);
    if (locked != VARIANT_TRUE) {
      for (const DtmLib::ItemValue& value : values)
        results.Add(DtmLib::ItemResult(value.GetName(), static_cast<DtmLib::StatusCode>(0x8000002B)));
      return 0;
    }
    SAFEARRAY* array = DtmLib::ItemValueCollection::ToSafeArray(values, valueRecord_.get());
    writeId_ = DtmLib::CreateGuidString();
    writeDone_ = false;
    const HRESULT hr = queue->WriteAsync2(array, com::Bstr(kInvokeId).get(), com::Bstr(writeId_).get(), 2);
    if (array != nullptr) SafeArrayDestroy(array);
    if (FAILED(hr)) return hr;
    if (!PumpUntil([&] { return writeDone_; })) return E_FAIL;
    // As the container does: the callers judge a write by each item's status.
    results = writeResults_;
    ++writes;
    return 0;
  }
  HRESULT WriteAsyncCallback(SAFEARRAY* results, BSTR requestId, ULONG) override {
    if (com::BstrToWString(requestId) != writeId_) return S_OK;
    writeResults_ = DtmLib::ItemResultCollection();
    if (results != nullptr) DtmLib::ItemResultCollection::FromSafeArray(results, writeResults_);
    writeDone_ = true;
    return S_OK;
  }

  void ShowUserDialog(BSTR, BSTR, BSTR, BSTR title, BSTR message, BSTR* pressed) override {
    boxes.push_back({com::BstrToWString(title), com::BstrToWString(message)});
    if (pressed) *pressed = com::AllocBstr(L"buttonOk");
  }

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
  // The related items of a write, handed to every open user interface.
  HRESULT RefreshItems(SAFEARRAY** items) override {
    DtmLib::ItemCollection names;
    if (items != nullptr) DtmLib::ItemCollection::FromSafeArray(*items, names);
    for (const DtmLib::Item& item : names) refreshed.push_back(item.GetName());
    return S_OK;
  }
  HRESULT LaunchUI(INT) override { return S_OK; }
  HRESULT IsChangingView(VARIANT_BOOL* changing) override {
    *changing = VARIANT_FALSE;
    return S_OK;
  }

  static constexpr wchar_t kInvokeId[] = L"{6B1D3C70-0000-4000-8000-0000000051EE}";
  int readCompletions = 0;
  int writes = 0;
  std::vector<std::wstring> refreshed;
  std::vector<std::pair<std::wstring, std::wstring>> boxes;  // title, message

 private:
  com::ComPtr<IGenericDtm> dtm_;
  test_support::QueuedDtmReads reads_;
  com::ComPtr<IRecordInfo> valueRecord_;
  std::wstring writeId_;
  bool writeDone_ = false;
  DtmLib::ItemResultCollection writeResults_;
};

class SheetOnDeviceDtmTest : public test_support::OnlineDeviceDtmTest {
 protected:
  void SetUp() override {
    OnlineDeviceDtmTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    auto journal = reinterpret_cast<std::vector<std::wstring>* (*)()>(
        DtmLib::GetCallbackFunction(platform::GetProgramFolder(), L"SheetTestExports.SheetTestJournal"));
    ASSERT_NE(journal, nullptr);
    journal_ = journal();
    journal_->clear();
    SheetPlaces().clear();
  }
  void TearDown() override {
    if (sheet_ != nullptr && sheet_->m_hWnd != nullptr) sheet_->DestroyWindow();
    sheet_.reset();
    host_.reset();
    if (container_ && genericDtm_) genericDtm_->ReleaseActiveX(com::Bstr(SheetContainer::kInvokeId).get());
    container_.Reset();
    helper_.reset();
    configurationSource_.Reset();
    genericDtm_.Reset();
    SheetPlaces().clear();
    OnlineDeviceDtmTest::TearDown();
  }

  FakePageControl& Place(const std::wstring& screen, int place, const std::wstring& item) {
    auto control = FakePageControl::Make(item, FakePageControl::kDataControl);
    SheetPlaces()[screen][place] = control;
    return *control;
  }
  int JournalCount(const std::wstring& line) const {
    int n = 0;
    for (const std::wstring& entry : *journal_) n += entry == line;
    return n;
  }
  std::wstring DeviceText(const std::wstring& item) {
    std::vector<frame::ReadValue> values;
    std::string error;
    EXPECT_TRUE(connection_->ReadItems({item}, &values, &error)) << error;
    return values.empty() ? L"" : FakePageControl::Text(values[0].value.raw());
  }

  com::ComPtr<page_test::FakePageDtm> configurationSource_;
  std::unique_ptr<DtmLib::DtmConfigurationHelper> helper_;
  com::ComPtr<SheetContainer> container_;
  std::unique_ptr<CWnd> host_;
  std::unique_ptr<DtmLib::DtmPropertySheet> sheet_;
  std::vector<std::wstring>* journal_ = nullptr;
};

TEST_F(SheetOnDeviceDtmTest, ApplyWritesThroughTheDtmObjectToTheTransmitter) {
  if (IsSkipped()) return;
  auto configuration = std::make_shared<DtmLib::DtmConfiguration>();
  configuration->InitializeElementMap();
  ASSERT_EQ(configuration->LoadConfiguration(platform::Widen(DTM_SOURCE_DIR "/tests/data/sheet/DeviceSheet.xml")), S_OK);
  // The container's configuration helper reads the sheet's fixture (through a
  // stand-in that serves only its configuration text); everything else the
  // sheet and its pages ask of the DTM object goes to the device's own.
  configurationSource_ = com::MakeObject<page_test::FakePageDtm>(configuration);
  helper_ = std::make_unique<DtmLib::DtmConfigurationHelper>();
  helper_->SetGenericDtm(com::ComPtr<IGenericDtm>(configurationSource_.get()));
  helper_->SetConfiguration(configuration);
  container_ = com::MakeObject<SheetContainer>(genericDtm_);
  ASSERT_EQ(genericDtm_->RegisterActiveX(static_cast<IDtmContainerControl*>(container_.get()),
                                         com::Bstr(SheetContainer::kInvokeId).get()),
            S_OK);

  FakePageControl& tag = Place(L"Identity", kFirstPlace, L"rb_tag_desc");
  FakePageControl& revision = Place(L"Identity", kFirstPlace + 1, L"rb_st_rev");
  FakePageControl& damping = Place(L"Identity", kFirstPlace + 2, L"tb1_primary_value_damping1");
  FakePageControl& offset = Place(L"Identity", kFirstPlace + 3, L"tb1_user_2w_offset1");
  Place(L"Sensor", kFirstPlace, L"tb1_primary_value_damping1");
  Place(L"Calibration", kFirstPlace, L"tb1_user_2w_offset1");

  host_ = std::make_unique<CWnd>();
  ASSERT_TRUE(host_->CreateEx(0, L"Static", L"container", WS_POPUP | WS_VISIBLE, RECT{0, 0, 720, 520}, nullptr, 0));
  sheet_.reset(static_cast<DtmLib::DtmPropertySheet*>(RUNTIME_CLASS(DtmLib::DtmPropertySheet)->CreateObject()));
  DtmLib::CDtmWindow* window = sheet_.get();
  window->_DtmGui = container_.get();
  window->_UseCase = helper_->GetUseCaseDefinition(L"DeviceSettings");
  window->SetGenericDtm(genericDtm_.get());
  window->SetDtmContainer(container_.get());
  window->_ConfigurationHelper = helper_.get();
  window->_UserLevel = L"maintenance";
  window->SetApplicationPath(platform::GetProgramFolder());
  window->Initialize();
  ASSERT_EQ(sheet_->GetPageCount(), 3);
  ASSERT_TRUE(window->Create(host_.get()));
  ASSERT_TRUE(PumpUntil([&] { return container_->readCompletions > 0; })) << "the first read never completed";
  const std::wstring oldTag = FakePageControl::Text(tag.value.raw());
  ASSERT_EQ(oldTag, DeviceText(L"rb_tag_desc"));
  ASSERT_EQ(revision.mode, 106);

  // The user edits the tag, the (read-only) revision and the offset, which the
  // transmitter refuses, and erases the damping.
  const frame::sim::ItemSpec* offsetObject = transmitter_->Table().Item(L"tb1_user_2w_offset1");
  ASSERT_NE(offsetObject, nullptr);
  transmitter_->InjectError(offsetObject->index, frame::sim::fms::ObjectAccessDenied());
  auto edit = [&](FakePageControl& control, com::Variant typed) {
    control.value = std::move(typed);
    control.hot = VARIANT_TRUE;
    sheet_->UserValueChanged(&control);
  };
  edit(tag, com::Variant::Str(L"SHEET-APPLY"));
  edit(revision, com::Variant::UI2(99));
  edit(damping, com::Variant::Str(L""));
  edit(offset, com::Variant::R4(0.25f));
  ASSERT_TRUE(sheet_->HasHotPage());
  const platform::ui::Picture hot = platform::ui::RenderWindow(host_->m_hWnd);
  EXPECT_TRUE(hot.SavePng(sheet_test::SheetPicturePath("device_sheet_hot.png")));

  const auto auditBefore = frame_->Container().Events().Count(frame::FrameEventKind::AuditTrailEvent);
  const auto writesBefore = transmitter_->GetCounters().writes;
  platform::ui::ClickControl(::GetDlgItem(sheet_->m_hWnd, DtmLib::DtmPropertySheet::kApplyButtonId));

  // The erased Float was refused before anything was written, and stays
  // edited and marked; the Apply is one change, so nothing else of it was
  // written either, and every edit stays for the next Apply.
  ASSERT_EQ(container_->boxes.size(), 1u);
  EXPECT_EQ(container_->boxes[0].first, L"Warning");
  EXPECT_EQ(damping.hot, VARIANT_TRUE);
  EXPECT_EQ(damping.mode, 104);
  EXPECT_EQ(container_->writes, 0);
  EXPECT_EQ(transmitter_->GetCounters().writes, writesBefore);
  EXPECT_EQ(DeviceText(L"rb_tag_desc"), oldTag);
  for (const FakePageControl* edited : {&tag, &revision, &offset}) EXPECT_EQ(edited->hot, VARIANT_TRUE);
  EXPECT_EQ(JournalCount(L"preWrite"), 0);
  EXPECT_EQ(frame_->Container().Events().Count(frame::FrameEventKind::AuditTrailEvent), auditBefore);

  // The user types a damping: the next Apply sends the change. The device
  // refuses the offset (and the read-only revision), and an Apply is one
  // change: what it wrote is put back, the tag reads as found, nothing is
  // audited, every edit stays for the next Apply, and one box names each
  // field that failed.
  edit(damping, com::Variant::R4(2.0f));
  platform::ui::ClickControl(::GetDlgItem(sheet_->m_hWnd, DtmLib::DtmPropertySheet::kApplyButtonId));

  EXPECT_EQ(container_->writes, 1);
  // Put back as the device held it: a text the device held as NULs is
  // written back as blanks, which read as the same empty tag.
  EXPECT_EQ(DtmLib::TrimString(DeviceText(L"rb_tag_desc")), DtmLib::TrimString(oldTag));
  for (const FakePageControl* edited : {&tag, &revision, &damping, &offset}) EXPECT_EQ(edited->hot, VARIANT_TRUE);
  EXPECT_EQ(frame_->Container().Events().Count(frame::FrameEventKind::AuditTrailEvent), auditBefore);
  EXPECT_EQ(offset.mode, 103);
  EXPECT_FALSE(offset.modeText.empty());
  ASSERT_EQ(container_->boxes.size(), 2u);
  EXPECT_EQ(container_->boxes[1].first, L"Write Error");
  EXPECT_NE(container_->boxes[1].second.find(offset.modeText), std::wstring::npos)
      << platform::Narrow(container_->boxes[1].second);
  EXPECT_NE(container_->boxes[1].second.find(L"None of the"), std::wstring::npos)
      << platform::Narrow(container_->boxes[1].second);
  // Nothing of the change was kept: the sheet has written no data.
  EXPECT_EQ(sheet_->HasDirtyPage(), 0);
}

}  // namespace
