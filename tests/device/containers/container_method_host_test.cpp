// A method container running inside the outside method host (its invoke id
// marks a host this DTM started): the method mutex, no published user
// interface, message boxes shown by the container itself, the simulated
// method in progress and the unsaved-edits question as a message box.
#include <deque>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "interfaces/MethodOutcome.h"
#include "platform/ui/message_box.h"
#include "platform/win/sync.h"
#include "tests/device/containers/ContainerFixture.h"

namespace container_test {
namespace {

inline constexpr wchar_t kHostInvokeId[] = L"{85858585-1234-9999-8000-00000000ABCD}";

class MethodHostContainerTest : public ContainerTest {
 protected:
  void SetUp() override {
    // Named kernel objects are seen by every process that shares the registry
    // store's folder: the cases of this program run side by side, each with
    // its own store, so one case's method mutex is not another's.
    folder_ = std::filesystem::temp_directory_path() / ("method-host-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    ::setenv("DTM_REGISTRY", (folder_ / "registry.ini").c_str(), 1);
    ContainerTest::SetUp();
    previous_ = platform::ui::SetMessageBoxAnswerer([this](const platform::ui::MessageBoxRequest& request) {
      shown_.push_back(request);
      if (boxAnswers_.empty()) return request.defaultButton;
      const int answer = boxAnswers_.front();
      boxAnswers_.pop_front();
      return answer;
    });
  }
  void TearDown() override {
    ContainerTest::TearDown();
    platform::ui::SetMessageBoxAnswerer(previous_);
    ::unsetenv("DTM_REGISTRY");
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  VARIANT_BOOL OpenInHost(int functionId) {
    container_ = com::ComPtr<DtmLib::DtmGuiContainerBase>(com::MakeObject<dtmvarn::CDtmMethod>().get());
    container_->SetClientSite(site_.get());
    RECT rect{0, 0, 600, 400};
    EXPECT_EQ(container_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, site_.get(), 0, host_->m_hWnd, &rect), S_OK);
    VARIANT_BOOL result = VARIANT_FALSE;
    EXPECT_EQ(container_->Init(com::Bstr(kHostInvokeId).get(), com::Bstr(std::to_wstring(functionId)).get(),
                               reinterpret_cast<IDtm*>(static_cast<IGenericDtm*>(dtm_.get())), &result),
              S_OK);
    return result;
  }
  std::wstring Ask(const wchar_t* buttons) {
    com::Bstr pressed;
    container_->ShowUserDialog(com::Bstr(L"messageQuestion").get(), com::Bstr(buttons).get(),
                               com::Bstr(L"buttonOk").get(), com::Bstr(L"Title").get(), com::Bstr(L"Text").get(),
                               pressed.Out());
    return pressed.str();
  }

  std::filesystem::path folder_;
  platform::ui::MessageBoxAnswerer previous_;
  std::vector<platform::ui::MessageBoxRequest> shown_;
  std::deque<int> boxAnswers_;
};

// The method mutex exists, owned, while the container lives and goes with
// its final close; nothing is published for the host's user interface. A
// screen shown in the host reports the one outcome record of a user
// interface without steps: it is at its end.
TEST_F(MethodHostContainerTest, TheMethodMutexLivesUntilTheFinalClose) {
  ASSERT_EQ(OpenInHost(8), VARIANT_TRUE);
  Pump();
  ASSERT_EQ(dtm_->appData.size(), 1u);
  EXPECT_EQ(dtm_->appData[0].first.rfind(kMethodOutcomeKeyPrefix, 0), 0u);
  const com::Variant record = dtm_->appData[0].second;
  ASSERT_EQ(record.vt(), VT_BSTR);
  const std::optional<MethodOutcome> outcome = MethodOutcomeFromText(com::BstrToWString(record.raw().bstrVal));
  ASSERT_TRUE(outcome.has_value());
  EXPECT_TRUE(outcome->end == MethodEnd::kComplete && !outcome->FailsCommand());
  dtm_->appData.clear();
  ASSERT_NE(container_->_MethodMutex, nullptr);
  HANDLE probe = OpenMutexW(SYNCHRONIZE, FALSE, L"TT-101::METHOD");
  ASSERT_NE(probe, nullptr);
  CloseHandle(probe);
  Pump();
  // The page checked that the DTM object answers before it started work.
  EXPECT_GE(dtm_->external->checks, 1);
  EXPECT_EQ(container_->CheckConnection(), 1);
  VARIANT_BOOL released = VARIANT_FALSE;
  ASSERT_EQ(container_->PrepareToRelease(&released), S_OK);
  EXPECT_EQ(released, VARIANT_TRUE);
  EXPECT_EQ(container_->_MethodMutex, nullptr);
  EXPECT_EQ(OpenMutexW(SYNCHRONIZE, FALSE, L"TT-101::METHOD"), nullptr);
  EXPECT_TRUE(dtm_->appData.empty());
}

// Message boxes are shown by the container; the pressed key follows the
// button set, and "buttonsOk" leaves it untouched.
TEST_F(MethodHostContainerTest, MessageBoxesAreShownByTheContainer) {
  ASSERT_EQ(OpenInHost(8), VARIANT_TRUE);
  struct Case {
    const wchar_t* buttons;
    int answer;
    const wchar_t* pressed;
    UINT style;
  } cases[] = {
      {L"buttonsOk", IDOK, L"", MB_OK | MB_ICONQUESTION},
      {L"buttonsOkCancel", IDOK, L"buttonOk", MB_OKCANCEL | MB_ICONQUESTION},
      {L"buttonsOkCancel", IDCANCEL, L"buttonCancel", MB_OKCANCEL | MB_ICONQUESTION},
      {L"buttonsYesNo", IDNO, L"buttonNo", MB_YESNO | MB_ICONQUESTION},
      {L"buttonsYesNoCancel", IDYES, L"buttonYes", MB_YESNOCANCEL | MB_ICONQUESTION},
      {L"buttonsYesNoCancel", IDCANCEL, L"buttonCancel", MB_YESNOCANCEL | MB_ICONQUESTION},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::Narrow(c.buttons));
    shown_.clear();
    boxAnswers_ = {c.answer};
    EXPECT_EQ(Ask(c.buttons), c.pressed);
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].type, c.style);
    EXPECT_EQ(shown_[0].caption, L"Title");
  }
  EXPECT_TRUE(dtm_->boxes.empty()) << "the frame is not asked inside the host";
}

// While the DTM object reports a simulated method in progress every release
// is refused with the notice.
TEST_F(MethodHostContainerTest, ASimulatedMethodInProgressRefusesEveryRelease) {
  ASSERT_EQ(OpenInHost(8), VARIANT_TRUE);
  Pump();
  dtm_->SetValue(L"SimulateIOInProgress", com::Variant::Bool(true));
  for (int attempt = 0; attempt < 2; ++attempt) {
    VARIANT_BOOL released = VARIANT_TRUE;
    ASSERT_EQ(container_->PrepareToRelease(&released), S_OK);
    EXPECT_EQ(released, VARIANT_FALSE);
  }
  ASSERT_EQ(shown_.size(), 2u);
  EXPECT_EQ(shown_[0].text, L"Method execution is in progress, cannot close user interface");
  dtm_->SetValue(L"SimulateIOInProgress", com::Variant::Bool(false));
  VARIANT_BOOL released = VARIANT_FALSE;
  container_->PrepareToRelease(&released);
  EXPECT_EQ(released, VARIANT_TRUE);
}

// The unsaved-edits question is a message box; a box that could not appear
// is a Cancel.
TEST_F(MethodHostContainerTest, TheUnsavedEditsQuestionIsAMessageBox) {
  struct Case {
    const char* what;
    int answer;
    int expected;
  } cases[] = {{"cancel", IDCANCEL, 0}, {"failed box", 0, 0}, {"no", IDNO, 1}};
  ASSERT_EQ(OpenInHost(8), VARIANT_TRUE);
  Pump();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    shown_.clear();
    boxAnswers_ = {c.answer};
    EXPECT_EQ(container_->SaveDirtyItems(), c.expected);
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].type, MB_ICONQUESTION | MB_YESNOCANCEL);
    EXPECT_EQ(shown_[0].text, L"Save the changed values?");
  }
}

}  // namespace
}  // namespace container_test
