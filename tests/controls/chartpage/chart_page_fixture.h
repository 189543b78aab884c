// A page of the page framework (DtmUIBase) with places for chart controls:
// the page binds each control from a test configuration (its definition,
// subscription items, enumeration) and hands it what its reads bring, as the
// device screens do. The test answers the page's reads with the device's
// values.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CoreLib/DtmLib/Configuration/DtmConfigurationHelper.h"
#include "CoreLib/DtmLib/Gui/DtmUIBase.h"
#include "platform/log.h"
#include "platform/ui/dialog.h"
#include "platform/ui/render.h"
#include "platform/win/message.h"
#include "tests/support/FakePageHost.h"

namespace chartpage_test {

using page_test::FakePageDtm;
using page_test::FakePageGui;

class ChartPage : public CDialog, public DtmLib::DtmUIBase {
 public:
  ~ChartPage() override {
    if (m_hWnd != nullptr) CDialog::DestroyWindow();
  }
  void StartSubscription() override {}
  void StopSubscription() override {}
  void ProcessContextReadResponse(std::wstring, DtmLib::ItemValueResultCollection&) override {}
  // The next periodic read of the subscribed items.
  void Refresh() { AsyncReadItems(_SubscriptionItems); }

  std::map<int, com::ComPtr<IUnknown>> places;

 protected:
  IUnknown* GetWindowControl(HWND window) override {
    auto place = places.find(::GetDlgCtrlID(window));
    return place == places.end() ? nullptr : place->second.get();
  }
};

// The page of dialog template `dialog` for the screen `screen` of the
// configuration file (relative to the source tree).
class ChartPageTest : public ::testing::Test {
 protected:
  ChartPageTest(const char* configuration, const wchar_t* screen, UINT dialog)
      : file_(configuration), screen_(screen), dialog_(dialog) {}

  void SetUp() override {
    platform::win::EnsureMessageQueue();
    configuration_ = std::make_shared<DtmLib::DtmConfiguration>();
    configuration_->InitializeElementMap();
    ASSERT_EQ(configuration_->LoadConfiguration(platform::Widen(std::string(DTM_SOURCE_DIR "/") + file_)), S_OK);
    dtm_ = com::MakeObject<FakePageDtm>(configuration_);
    helper_.SetGenericDtm(com::ComPtr<IGenericDtm>(dtm_.get()));
    helper_.SetConfiguration(configuration_);
    page_ = std::make_unique<ChartPage>();
    page_->_ConfigurationHelper = &helper_;
    page_->_DtmGui = &gui_;
    page_->_UserLevel = L"maintenance";
    page_->_ScreenDefinition = helper_.GetScreenDefinition(screen_);
    page_->_CanSubscribe = TRUE;
    page_->_SubscriptionInterval = 1000;
    page_->_RefreshTimerId = 77;
    page_->SetGenericDtm(dtm_.get());
    ASSERT_TRUE(page_->Create(dialog_, nullptr));
    page_->ShowWindow(SW_SHOW);
  }
  void TearDown() override {
    for (auto& [id, control] : page_->places) {
      com::ComPtr<IOleObject> ole;
      if (SUCCEEDED(control->QueryInterface(uuidof<IOleObject>(), ole.OutVoid()))) ole->Close(0);
    }
    controls_.clear();
    page_.reset();
    platform::win::PumpPendingMessages();
  }

  // A control of class T at the place `id`, shown there as a template would.
  template <class T>
  T& PlaceControl(int id) {
    com::ComPtr<T> control = com::MakeObject<T>();
    EXPECT_EQ(control->Start(), S_OK);
    RECT inPage = platform::ui::WindowRectInParent(::GetDlgItem(*page_, id));
    EXPECT_EQ(control->DoVerb(0, nullptr, nullptr, 0, *page_, &inPage), S_OK);
    page_->places[id] = com::ComPtr<IUnknown>(static_cast<IDtmControl*>(control.get()));
    controls_.push_back(com::ComPtr<IUnknown>(static_cast<IDtmControl*>(control.get())));
    return *control;
  }

  // Binds the page and completes its first read.
  void Open() {
    page_->_WndHandle = page_->m_hWnd;
    page_->InitializeScreenSubscription();
    AnswerAll();
    page_->Refresh();
    AnswerAll();
  }
  // Completes every pending read with the device's values.
  void AnswerAll() {
    while (!gui_.pending.empty()) gui_.CompleteOldest(gui_.AnswerFor(gui_.pending.front()));
    platform::win::PumpPendingMessages();
  }
  // The device's values, then a periodic read answered.
  void Read(std::initializer_list<std::pair<const wchar_t*, com::Variant>> values) {
    for (const auto& [name, value] : values) gui_.deviceValues[name] = value;
    page_->Refresh();
    AnswerAll();
  }
  std::vector<std::wstring> ErrorLines() const {
    std::vector<std::wstring> lines;
    for (const auto& call : dtm_->LogCalls())
      if (call.level == L"Error") lines.push_back(call.text);
    return lines;
  }
  // The page drawn to a picture of that name.
  bool DrawPage(const std::string& name) {
    std::filesystem::create_directories(DTM_UI_PICTURE_DIR);
    return platform::ui::RenderWindowToPng(*page_, std::string(DTM_UI_PICTURE_DIR) + "/" + name);
  }
  static com::Variant N(double v) { return com::Variant::R8(v); }
  static com::Variant T(const wchar_t* text) { return com::Variant::Str(text); }

  const char* file_;
  const wchar_t* screen_;
  UINT dialog_;
  DtmLib::DtmConfigurationPtr configuration_;
  com::ComPtr<FakePageDtm> dtm_;
  DtmLib::DtmConfigurationHelper helper_;
  FakePageGui gui_;
  std::unique_ptr<ChartPage> page_;
  std::vector<com::ComPtr<IUnknown>> controls_;
};

}  // namespace chartpage_test
