// A page of the page tests: a dialog from the test template whose places
// (control ids) host fake controls, bound to the fixture configuration, a
// fake DTM object and a fake container whose reads the test completes.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CoreLib/DtmLib/Binder.h"
#include "CoreLib/DtmLib/Configuration/DtmConfigurationHelper.h"
#include "CoreLib/DtmLib/Configuration/ScreenDefinition.h"
#include "CoreLib/DtmLib/Gui/DtmUIBase.h"
#include "platform/com/variant.h"
#include "platform/ui/dialog.h"
#include "platform/win/message.h"
#include "platform/win/module.h"
#include "tests/support/DtmLogCapture.h"
#include "tests/support/FakePageControls.h"
#include "tests/support/FakePageHost.h"

namespace page_test {

inline constexpr UINT kPageTemplate = 3000;
inline constexpr int kFirstPlace = 3001;

// A screen page in miniature: its dialog hosts the test's controls, and its
// refresh timer follows the subscription calls (stopped before each periodic
// read, started by the page after a response).
class TestPage : public CDialog, public DtmLib::DtmUIBase {
 public:
  ~TestPage() override {
    if (m_hWnd != nullptr) CDialog::DestroyWindow();
  }

  void StartSubscription() override {
    ++starts;
    if (_SubscriptionInterval > 0 && m_hWnd != nullptr) {
      SetTimer(_RefreshTimerId, static_cast<UINT>(_SubscriptionInterval));
      _TimerStopped = 0;
    }
  }
  void StopSubscription() override {
    ++stops;
    if (m_hWnd != nullptr) KillTimer(_RefreshTimerId);
    _TimerStopped = 1;
  }
  void ProcessContextReadResponse(std::wstring requestId, DtmLib::ItemValueResultCollection& results) override {
    contextResponses.push_back(requestId);
  }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_TIMER && wParam == _RefreshTimerId) {
      StopSubscription();
      AsyncReadItems(_SubscriptionItems);
      return 0;
    }
    return CDialog::WindowProc(message, wParam, lParam);
  }

  std::map<int, com::ComPtr<FakePageControl>> places;
  int starts = 0;
  int stops = 0;
  std::vector<std::wstring> contextResponses;

 protected:
  IUnknown* GetWindowControl(HWND window) override {
    auto place = places.find(::GetDlgCtrlID(window));
    return place == places.end() ? nullptr : static_cast<IDtmControl*>(place->second.get());
  }
};

class PageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    configuration_ = std::make_shared<DtmLib::DtmConfiguration>();
    configuration_->InitializeElementMap();
    ASSERT_EQ(configuration_->LoadConfiguration(platform::Widen(DTM_SOURCE_DIR "/tests/data/pages/DtmConfiguration.xml")),
              S_OK);
    dtm_ = com::MakeObject<FakePageDtm>(configuration_);
    helper_.SetGenericDtm(com::ComPtr<IGenericDtm>(dtm_.get()));
    helper_.SetConfiguration(configuration_);
    page_ = MakePage(L"Overview");
    auto journal = reinterpret_cast<std::vector<std::wstring>* (*)()>(
        DtmLib::GetCallbackFunction(platform::GetProgramFolder(), L"PageTestExports.PageTestJournal"));
    ASSERT_NE(journal, nullptr);
    journal_ = journal();
    journal_->clear();
  }
  void TearDown() override {
    page_.reset();
    second_.reset();
  }

  std::unique_ptr<TestPage> MakePage(const std::wstring& screen) {
    auto page = std::make_unique<TestPage>();
    page->_ConfigurationHelper = &helper_;
    page->_DtmGui = &gui_;
    page->_UserLevel = L"maintenance";
    page->_ScreenDefinition = screen.empty() ? nullptr : helper_.GetScreenDefinition(screen);
    page->_CanSubscribe = TRUE;
    page->_SubscriptionInterval = 1000;
    page->_RefreshTimerId = 77;
    page->SetGenericDtm(dtm_.get());
    return page;
  }

  // Puts a control named `name` at the next free place of `page`.
  FakePageControl& Place(TestPage& page, const std::wstring& name,
                         unsigned answers = FakePageControl::kDataControl) {
    const int id = kFirstPlace + static_cast<int>(page.places.size());
    auto control = FakePageControl::Make(name, answers);
    page.places[id] = control;
    return *control;
  }
  FakePageControl& Place(const std::wstring& name, unsigned answers = FakePageControl::kDataControl) {
    return Place(*page_, name, answers);
  }
  int IdOf(TestPage& page, const FakePageControl& control) {
    for (const auto& [id, placed] : page.places)
      if (placed.get() == &control) return id;
    return -1;
  }

  // Creates the page's dialog and binds it as the screen page does.
  void Open(TestPage& page) {
    ASSERT_TRUE(page.Create(kPageTemplate, nullptr));
    page._WndHandle = page.m_hWnd;
    page.InitializeScreenSubscription();
  }
  void Open() { Open(*page_); }

  // Completes the oldest pending read with the device values of its items.
  void Answer() {
    ASSERT_FALSE(gui_.pending.empty());
    gui_.CompleteOldest(gui_.AnswerFor(gui_.pending.front()));
  }
  static DtmLib::ItemValueResultCollection Results(
      std::initializer_list<std::tuple<std::wstring, com::Variant, DtmLib::StatusCode>> entries) {
    DtmLib::ItemValueResultCollection results;
    for (const auto& [name, value, status] : entries) results.Add(DtmLib::ItemValueResult(name, value.raw(), status));
    return results;
  }
  static std::vector<std::wstring> Names(const DtmLib::ItemCollection& items) {
    std::vector<std::wstring> names;
    for (const DtmLib::Item& item : items) names.push_back(item.GetName());
    return names;
  }
  int JournalCount(const std::wstring& line) const {
    int n = 0;
    for (const std::wstring& entry : *journal_) n += entry == line;
    return n;
  }

  DtmLib::DtmConfigurationPtr configuration_;
  com::ComPtr<FakePageDtm> dtm_;
  DtmLib::DtmConfigurationHelper helper_;
  FakePageGui gui_;
  std::unique_ptr<TestPage> page_;
  std::unique_ptr<TestPage> second_;
  std::vector<std::wstring>* journal_ = nullptr;
};

}  // namespace page_test
