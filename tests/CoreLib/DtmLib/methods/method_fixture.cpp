/*
 * Brings up a method wizard without a real device or container and drives it as a user would.
 * SetUp registers the control library in the test's own registry store and loads a configuration;
 * a test then calls Build, Open and Press in that order, and may load another configuration before
 * Build. The test pages report their steps through two lists shared by the whole program, which
 * SetUp empties. The wizard holds plain pointers to the fixture's helper and GUI, so it has to be
 * destroyed before they are replaced.
 */
#include "tests/CoreLib/DtmLib/methods/MethodFixture.h"

#include <chrono>
#include <thread>

#include "platform/xml/dom.h"
#include "tests/support/Settle.h"
#include "tests/support/StringFile.h"

namespace method_test {

std::map<std::wstring, int>& ScriptedSteps() {
  static std::map<std::wstring, int> steps;
  return steps;
}

std::vector<std::wstring>& StepLog() {
  static std::vector<std::wstring> log;
  return log;
}

IMPLEMENT_DYNCREATE(MethodTestPage, DtmLib::DtmMethodPage)
IMPLEMENT_DYNCREATE(MethodDelayPage, MethodTestPage)
IMPLEMENT_DYNCREATE(SensorCheckWizard, DtmLib::DtmMethodWizard)

BOOL MethodTestPage::OnSetActive() {
  const BOOL result = DtmLib::DtmMethodPage::OnSetActive();
  SetDlgItemText(kMessageLabelId, _Message.c_str());
  return result;
}

int MethodTestPage::HandleOKBtnClick() {
  // Logged before the answer is looked up, so a step counts as run whatever it returns.
  StepLog().push_back(_ScreenName);
  // Uses find and not the index operator, which would insert a 0 for an unscripted page and hide
  // the base's answer.
  auto scripted = ScriptedSteps().find(_ScreenName);
  return scripted != ScriptedSteps().end() ? scripted->second : DtmLib::DtmMethodPage::HandleOKBtnClick();
}

BOOL MethodDelayPage::OnInitDialog() {
  const BOOL result = MethodTestPage::OnInitDialog();
  // As the device's waiting pages do: the configured delay presses Next.
  SetDelayInterval(static_cast<int>(_DelayInterval), kOkButtonId);
  return result;
}

BOOL SensorCheckWizard::OnInitDialog() {
  DtmLib::DtmMethodWizard::OnInitDialog();
  // The flag tells the kinds apart: true names a page to show, false a function to call.
  AddAbortMethod(L"RestoreNotice", true);
  AddAbortMethod(L"RestoreMode", false);
  return TRUE;
}

void MethodTest::SetUp() {
  platform::win::EnsureMessageQueue();
  // Must come before DllRegisterServer runs, so that the control library's entries go into this
  // test's store.
  registry_.SetUp();
  HMODULE controls = LoadLibraryW(L"DTMControlsVarnP");
  ASSERT_NE(controls, nullptr);
  auto registerServer = reinterpret_cast<DllRegisterServerFunction>(GetProcAddress(controls, "DllRegisterServer"));
  ASSERT_NE(registerServer, nullptr);
  ASSERT_EQ(registerServer(), S_OK);
  LoadConfiguration("DtmConfiguration.xml");
  // The journal belongs to the library that exports this function; the fixture keeps a plain
  // pointer and empties the list, which may still hold lines from an earlier test.
  auto journal = reinterpret_cast<std::vector<std::wstring>* (*)()>(
      DtmLib::GetCallbackFunction(platform::GetProgramFolder(), L"MethodTestExports.MethodTestJournal"));
  ASSERT_NE(journal, nullptr);
  journal_ = journal();
  journal_->clear();
  ScriptedSteps().clear();
  StepLog().clear();
}

// Replaces the configuration, the DTM object and the helper together, because the latter two are
// bound to the configuration they were given.
void MethodTest::LoadConfiguration(const std::string& file) {
  configuration_ = std::make_shared<DtmLib::DtmConfiguration>();
  configuration_->InitializeElementMap();
  ASSERT_EQ(configuration_->LoadConfiguration(platform::Widen(DTM_SOURCE_DIR "/tests/data/methods/" + file)), S_OK);
  dtm_ = com::MakeObject<FakeMethodDtm>(configuration_);
  dtm_->strings = test_support::LoadStringFile(platform::Widen(DTM_SOURCE_DIR "/tests/data/methods/Languages/1033/string.xml"));
  ASSERT_FALSE(dtm_->strings.empty());
  helper_ = std::make_unique<DtmLib::DtmConfigurationHelper>();
  helper_->SetGenericDtm(com::ComPtr<IGenericDtm>(dtm_.get()));
  helper_->SetConfiguration(configuration_);
}

void MethodTest::TearDown() {
  // The wizard deletes its pages and its window goes with it.
  wizard_.reset();
  // The container window goes after the wizard, which is its child; messages left over are then
  // served before the registry store is taken away.
  container_.reset();
  platform::win::PumpPendingMessages();
  ScriptedSteps().clear();
  registry_.TearDown();
}

void MethodTest::Build(const std::wstring& useCase, const CRuntimeClass* wizardClass) {
  container_ = std::make_unique<CWnd>();
  container_->CreateEx(0, L"Static", L"container", WS_POPUP | WS_VISIBLE, RECT{0, 0, 560, 380}, nullptr, 0);
  // Owned as a plain CObject until the check below has passed, so an object of the wrong kind is
  // still deleted. Ownership then moves to wizard_, and window keeps pointing into the same
  // object.
  std::unique_ptr<CObject> object(wizardClass->CreateObject());
  DtmLib::CDtmWindow* window = DtmLib::DtmWindowOf(object.get());
  ASSERT_NE(window, nullptr);
  wizard_.reset(static_cast<DtmLib::DtmMethodWizard*>(object.release()));
  window->_DtmGui = &gui_;
  window->_UseCase = helper_->GetUseCaseDefinition(useCase);
  window->SetGenericDtm(dtm_.get());
  window->_ConfigurationHelper = helper_.get();
  window->_NotTabUseCase = 1;
  window->_UserLevel = L"maintenance";
  window->SetApplicationPath(platform::GetProgramFolder());
  // Comes last, when the use case, the helper, the user level and the path are all in place.
  window->Initialize();
}

void MethodTest::Open() {
  DtmLib::CDtmWindow* window = wizard_.get();
  ASSERT_TRUE(window->Create(container_.get()));
  platform::win::PumpPendingMessages();
}

void MethodTest::Press(int id) {
  DtmLib::DtmMethodPage* page = Active();
  // The click is sent straight to the page, so it arrives even if the button is disabled or
  // absent; tests check the button's state separately. Pumping afterwards serves what the handler
  // posted, so the active page may have changed on return.
  ASSERT_NE(page, nullptr);
  ::SendMessageW(page->m_hWnd, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
                 reinterpret_cast<LPARAM>(::GetDlgItem(page->m_hWnd, id)));
  platform::win::PumpPendingMessages();
}

std::wstring MethodTest::ButtonText(int id) const {
  HWND button = Button(id);
  // Keeps a missing button apart from one with an empty caption. Captions are cut at 63
  // characters, which leaves room for the closing zero.
  if (button == nullptr) return L"(none)";
  wchar_t text[64] = {};
  ::GetWindowTextW(button, text, 64);
  return text;
}

std::wstring MethodTest::Label(int id) const {
  if (Active() == nullptr) return L"";
  wchar_t text[256] = {};
  ::GetDlgItemTextW(Active()->m_hWnd, id, text, 256);
  return text;
}

void MethodTest::LetTimePass(std::chrono::milliseconds time) {
  // Moves the clock forward without sleeping; Settle then lets the timers that have come due
  // deliver their messages.
  platform::Clock::Advance(time);
  dtm_test::Settle();
}

int MethodTest::JournalCount(const std::wstring& line) const {
  int n = 0;
  // Counts whole-line matches, each comparison adding 1 or 0.
  for (const std::wstring& entry : *journal_) n += entry == line;
  return n;
}

}  // namespace method_test
