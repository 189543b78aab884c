// The method tests' set-up: the fixture method configuration and its texts
// (tests/data/methods), a fake DTM object, a fake container whose device
// connection, user dialogs, writes and closing are scripted and recorded, the
// test pages (a step page that shows its message, a page that presses its
// own Next when its delay has passed) and a device-like wizard that registers
// a page and a function as abort methods. The wizard is built and created in
// a container window as a container does.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CoreLib/DtmLib/Binder.h"
#include "CoreLib/DtmLib/Configuration/DtmConfigurationHelper.h"
#include "CoreLib/DtmLib/Configuration/UseCaseDefinition.h"
#include "CoreLib/DtmLib/Gui/AbortDueToDeviceConnectionFailure.h"
#include "CoreLib/DtmLib/Gui/DtmMethodPage.h"
#include "CoreLib/DtmLib/Gui/DtmMethodWizard.h"
#include "platform/com/classreg.h"
#include "platform/ui/render.h"
#include "platform/win/clock.h"
#include "platform/win/message.h"
#include "platform/win/module.h"
#include "tests/platform/registry/registry_fixture.h"
#include "tests/support/DtmLogCapture.h"
#include "tests/support/FakePageHost.h"

namespace method_test {

inline constexpr UINT kStepTemplate = 5000;
inline constexpr int kMessageLabelId = 2028;

// What HandleOKBtnClick of a test page answers, by page name (absent: the base's answer).
std::map<std::wstring, int>& ScriptedSteps();
// The page names whose step's work ran, in order.
std::vector<std::wstring>& StepLog();

// A step page: shows its message in label 2028 when it is activated.
class MethodTestPage : public DtmLib::DtmMethodPage {
  DECLARE_DYNCREATE(MethodTestPage)

 public:
  MethodTestPage() : DtmLib::DtmMethodPage(kStepTemplate) {}
  BOOL OnSetActive() override;
  int HandleOKBtnClick() override;
};

// A page that presses its own Next when its configured delay has passed.
class MethodDelayPage : public MethodTestPage {
  DECLARE_DYNCREATE(MethodDelayPage)

 public:
  BOOL OnInitDialog() override;
};

// A device method's wizard: its start-up registers the page "RestoreNotice"
// and the function "RestoreMode" as abort methods.
class SensorCheckWizard : public DtmLib::DtmMethodWizard {
  DECLARE_DYNCREATE(SensorCheckWizard)

 public:
  BOOL OnInitDialog() override;
};

// The DTM object of a method's pages: its value check takes every change, as
// the device's own object takes a value its method writes.
class FakeMethodDtm : public page_test::FakePageDtm {
 public:
  using page_test::FakePageDtm::FakePageDtm;
  HRESULT ValidateChange(SAFEARRAY*, SAFEARRAY** refusals, VARIANT_BOOL* ok) override {
    ++checks;
    if (refusals != nullptr) *refusals = nullptr;
    if (ok != nullptr) *ok = VARIANT_TRUE;
    return S_OK;
  }
  int checks = 0;
};

class FakeMethodGui : public page_test::FakePageGui {
 public:
  struct Box {
    std::wstring icon, buttons, defaultButton, title, message;
  };
  // Answers of IsDeviceConnected in turn; `connected` once they are used up.
  bool IsDeviceConnected() override {
    ++connectionQuestions;
    if (connectedAnswers.empty()) return connected;
    const bool answer = connectedAnswers.front();
    connectedAnswers.pop_front();
    return answer;
  }
  void ShowUserDialog(BSTR icon, BSTR buttons, BSTR defaultButton, BSTR title, BSTR message, BSTR* pressed) override {
    boxes.push_back({com::BstrToWString(icon), com::BstrToWString(buttons), com::BstrToWString(defaultButton),
                     com::BstrToWString(title), com::BstrToWString(message)});
    if (pressed != nullptr && !answer.empty()) *pressed = com::AllocBstr(answer);
  }
  long WriteItems(DtmLib::ItemValueCollection& values, DtmLib::ItemResultCollection& results) override {
    for (const DtmLib::ItemValue& value : values) {
      written.push_back(value.GetName());
      results.Add(DtmLib::ItemResult(value.GetName(), 0));
    }
    return 0;
  }
  DtmLib::ItemCollection GetFeatureRelationItems(std::wstring features) override {
    featureQuestions.push_back(features);
    DtmLib::ItemCollection items;
    items.Add(DtmLib::Item(L"tb_mode"));
    return items;
  }
  int CheckConnection() override { return ++connectionChecks; }
  void Close() override { ++closes; }
  // Back to a connected device and nothing recorded.
  void Reset() {
    connectedAnswers.clear();
    connected = true;
    answer = L"buttonNo";
    boxes.clear();
    written.clear();
    featureQuestions.clear();
    connectionQuestions = connectionChecks = closes = 0;
  }

  std::deque<bool> connectedAnswers;
  bool connected = true;
  std::wstring answer = L"buttonNo";
  std::vector<Box> boxes;
  std::vector<std::wstring> written;
  std::vector<std::wstring> featureQuestions;
  int connectionQuestions = 0;
  int connectionChecks = 0;
  int closes = 0;
};

class MethodTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Loads a configuration of tests/data/methods.
  void LoadConfiguration(const std::string& file);
  // Builds the wizard of a use case as a container does (links, path, Initialize).
  void Build(const std::wstring& useCase, const CRuntimeClass* wizardClass = RUNTIME_CLASS(DtmLib::DtmMethodWizard));
  // Creates the wizard window in the container window.
  void Open();

  DtmLib::DtmMethodPage* Active() const { return dynamic_cast<DtmLib::DtmMethodPage*>(wizard_->GetActivePage()); }
  std::wstring ActiveName() const {
    DtmLib::DtmMethodPage* page = Active();
    return page != nullptr ? page->_ScreenName : L"(none)";
  }
  // The user clicks a button of the active page.
  void Press(int id);
  HWND Button(int id) const { return Active() != nullptr ? ::GetDlgItem(Active()->m_hWnd, id) : nullptr; }
  std::wstring ButtonText(int id) const;
  bool ButtonEnabled(int id) const { return Button(id) != nullptr && ::IsWindowEnabled(Button(id)); }
  std::wstring Label(int id) const;
  // Lets clock time pass and serves the messages that are then due.
  void LetTimePass(std::chrono::milliseconds time);
  int JournalCount(const std::wstring& line) const;

  // The registry store of this test alone, where the control library is registered.
  class Registry : public registry_test::RegistryFixture {
   public:
    void SetUp() override { RegistryFixture::SetUp(); }
    void TearDown() override { RegistryFixture::TearDown(); }
    void TestBody() override {}
  } registry_;

  DtmLib::DtmConfigurationPtr configuration_;
  com::ComPtr<FakeMethodDtm> dtm_;
  std::unique_ptr<DtmLib::DtmConfigurationHelper> helper_;
  FakeMethodGui gui_;
  std::vector<std::wstring>* journal_ = nullptr;
  std::unique_ptr<CWnd> container_;
  std::unique_ptr<DtmLib::DtmMethodWizard> wizard_;
};

inline std::string MethodPicturePath(const std::string& name) {
  std::filesystem::create_directories(DTM_METHOD_PICTURE_DIR);
  return std::string(DTM_METHOD_PICTURE_DIR) + "/" + name;
}

}  // namespace method_test
