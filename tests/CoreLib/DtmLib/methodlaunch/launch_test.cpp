// The method launch: a new host takes the method under a host invoke id and is
// registered and activated; a host that runs the function is only brought to
// the front; every refusal leaves no host behind.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "CoreLib/DtmLib/Utilities.h"
#include "platform/win/clock.h"
#include "platform/win/process.h"
#include "platform/win/sync.h"
#include "tests/CoreLib/DtmLib/methodlaunch/LaunchFixture.h"

using launch_test::MethodLaunch;

namespace {

// The 32-bit group and the third group of a braced GUID text.
std::wstring GuidGroup(const std::wstring& text, int index) {
  // Drops the two braces, so the text must hold at least those; each pass of the loop then cuts
  // past the next dash. For "{85858585-1111-9999-...}" and index 2 the passes leave
  // "1111-9999-..." and then "9999-...", and the return yields "9999". Without a further dash npos
  // + 1 wraps to 0 and the text stays as it is.
  std::wstring plain = text.substr(1, text.size() - 2);
  for (int i = 0; i < index; ++i) plain = plain.substr(plain.find(L'-') + 1);
  return plain.substr(0, plain.find(L'-'));
}

}  // namespace

TEST_F(MethodLaunch, ANewHostTakesTheMethodIsRegisteredAndBroughtToTheFront) {
  Launch(302);

  ASSERT_EQ(factory->created.size(), 1u);
  // This refers to the host object, not to its slot in the list, so it stays usable after the
  // second launch below lengthens the list.
  auto& host = *factory->created[0];
  EXPECT_TRUE(DtmLib::IsDtmOwnHostInvokeId(host.initInvokeId)) << platform::Narrow(host.initInvokeId);
  EXPECT_EQ(GuidGroup(host.initInvokeId, 0), L"85858585");
  EXPECT_EQ(GuidGroup(host.initInvokeId, 2), L"9999");
  EXPECT_NE(host.initFunctionCall.find(L"functionId=\"302\""), std::wstring::npos);
  EXPECT_EQ(host.initSettings, L"[DtmHostGui]\nFunction=302\n");

  ASSERT_EQ(dtm->external->registrations.size(), 1u);
  const auto& registration = dtm->external->registrations[0];
  EXPECT_EQ(registration.invokeId, host.initInvokeId);
  EXPECT_EQ(registration.functionId, 302);
  // Pointers are compared by address, so the cast goes through IActiveXHost to name which IUnknown
  // of the host is expected.
  EXPECT_EQ(registration.host.get(), static_cast<IUnknown*>(static_cast<IActiveXHost*>(&host)));
  EXPECT_EQ(host.activations, 1);
  EXPECT_EQ(platform::win::LastForegroundPermission(), 4000u);
  EXPECT_TRUE(dtm->dialogs.empty());
  EXPECT_TRUE(gui.shown.empty());

  // Another function gets a host of its own under a new invoke id.
  Launch(301);
  ASSERT_EQ(factory->created.size(), 2u);
  EXPECT_NE(factory->created[1]->initInvokeId, host.initInvokeId);
  EXPECT_EQ(GuidGroup(factory->created[1]->initInvokeId, 0), L"85858585");
}

TEST_F(MethodLaunch, AHostRunningTheFunctionIsOnlyActivatedWhateverElseHolds) {
  // Function 300 is refused while this status is 0, so it has to be 1 for the first launch to make
  // the host that is reused later.
  dtm->SetValue(L"PARAM_GET_CONNECTION_STATUS", com::Variant::I4(1));
  Launch(300);
  ASSERT_EQ(factory->created.size(), 1u);

  // Offline now, another method holds the mutex, and the frame would say No:
  // the running host is reused before any of that is looked at.
  dtm->SetValue(L"PARAM_GET_CONNECTION_STATUS", com::Variant::I4(0));
  HANDLE running = CreateMutexW(nullptr, TRUE, L"TT-101::METHOD");
  // With private dialogs blocked the frame would be asked, and its scripted No would end a fresh
  // launch. The empty dialog list below shows that the question was not reached.
  dtm->external->privateDialogs = false;
  dtm->frameAnswer = L"buttonNo";
  Launch(300);
  CloseHandle(running);

  EXPECT_EQ(factory->created.size(), 1u);
  // One activation comes from the launch that made the host and one from the launch that found it
  // again.
  EXPECT_EQ(factory->created[0]->activations, 2);
  EXPECT_EQ(dtm->external->registrations.size(), 1u);
  EXPECT_TRUE(dtm->dialogs.empty());
  EXPECT_TRUE(gui.shown.empty());

  // A host whose process is gone is not activated (and the launch ends there).
  factory->created[0]->processRunning = false;
  Launch(300);
  EXPECT_EQ(factory->created[0]->activations, 2);
  EXPECT_EQ(factory->created.size(), 1u);
}

TEST_F(MethodLaunch, RefusalsLaunchNothing) {
  // Each case spoils one condition of a launch that would otherwise succeed. Function 300 is used
  // where the online check must apply, 302 elsewhere, so that no other refusal comes first.
  struct Case {
    const char* name;
    std::function<void(MethodLaunch&)> setUp;
    LONG functionId;
    const char* logged;  // start of the error line
  };
  const Case cases[] = {
      {"observer", [](MethodLaunch& t) { t.container.userLevel = L"observer"; }, 302,
       "LaunchUI cancelled, observer not allowed to run method 302"},
      {"online-only while offline",
       [](MethodLaunch& t) { t.dtm->SetValue(L"PARAM_GET_CONNECTION_STATUS", com::Variant::I4(0)); }, 300,
       "StartUI: GetOperationMode returns Online, GetApplicationData returns 0 condition failed!!!"},
      {"online-only, status unknown",
       [](MethodLaunch& t) { t.dtm->FailKey(L"PARAM_GET_CONNECTION_STATUS", E_FAIL); }, 300,
       "StartUI: GetOperationMode returns Online, GetApplicationData returns -1 condition failed!!!"},
      {"no IDtm", [](MethodLaunch& t) { t.dtm->answersDtm = false; }, 302,
       "StartUI: IDtmPtr dtmPtr = _GenericDtmPtr assignment failed!!!"},
      {"no system tag", [](MethodLaunch& t) { t.container.systemTag.clear(); }, 302,
       "StartUI: the DTM has no system tag"},
      {"no external interface", [](MethodLaunch& t) { t.dtm->answersExternal = false; }, 302,
       "StartUI: IGenericDtmExternalPtr genericDtmExternalPtr = _GenericDtmPtr assignment failed!!!"},
      {"user says No to the frame",
       [](MethodLaunch& t) {
         t.dtm->external->privateDialogs = false;
         t.dtm->frameAnswer = L"buttonNo";
       },
       302, "StartUI: Private dialog is blocked by frame tool and user clicked 'buttonNo'"},
      {"frame question fails",
       [](MethodLaunch& t) {
         t.dtm->external->privateDialogs = false;
         // Both an empty answer and a failing result are set here. The next case leaves the result
         // alone and empties the answer, which shows that a missing button alone is enough to
         // refuse.
         t.dtm->frameAnswer.reset();
         t.dtm->frameResult = E_FAIL;
       },
       302, "StartUI: the frame gave no answer to 'Do you want to run method?'"},
      {"frame question without a button",
       [](MethodLaunch& t) {
         t.dtm->external->privateDialogs = false;
         t.dtm->frameAnswer.reset();
       },
       302, "StartUI: the frame gave no answer"},
      {"host not registered",
       [](MethodLaunch&) { platform::registry::DeleteTree(HKEY_CLASSES_ROOT, DtmLib::kMethodHostProgId); }, 302,
       "StartUI: CLSIDFromProgID failed to get DtmMethodHost Class ID"},
      {"host lacks its interface", [](MethodLaunch& t) { t.factory->hostsAnswerInterface = false; }, 302,
       "StartUI: QueryInterface for IID_IActiveXHost failed..."},
      {"host refuses the method", [](MethodLaunch& t) { t.factory->initResult = E_FAIL; }, 302,
       "StartUI: pAactiveX->Init failed..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Gives every case a fresh fixture. The first TearDown matches the SetUp that the test
    // framework ran, and the last SetUp is matched by the framework's own TearDown. The case's
    // change must come after SetUp, which would otherwise replace the objects it alters.
    TearDown();
    SetUp();
    c.setUp(*this);
    // Cleared after the set-up, so a matching error line can only come from this launch.
    log.Clear();
    Launch(c.functionId);
    EXPECT_TRUE(Logged("ERROR", c.logged));
    EXPECT_TRUE(dtm->external->registrations.empty());
    // Some refusals come after a host object was made, as when its interface is missing or Init
    // fails, so the list may hold entries; what counts is that none was activated.
    for (auto& host : factory->created) EXPECT_EQ(host->activations, 0);
    EXPECT_TRUE(gui.shown.empty());
  }
}

TEST_F(MethodLaunch, TheOnlineCheckAppliesOnlyToOnlineUseCases) {
  dtm->SetValue(L"PARAM_GET_CONNECTION_STATUS", com::Variant::I4(0));
  // These three launches fill registrations 0 to 2 in this order, so the online launch of 300
  // lands at index 3.
  for (LONG functionId : {301, 302, 999}) Launch(functionId);  // offline, any mode, no use case
  dtm->SetValue(L"PARAM_GET_CONNECTION_STATUS", com::Variant::I4(1));
  Launch(300);
  ASSERT_EQ(dtm->external->registrations.size(), 4u);
  EXPECT_EQ(dtm->external->registrations[2].functionId, 999);
  EXPECT_EQ(dtm->external->registrations[3].functionId, 300);
}

TEST_F(MethodLaunch, ARunningMethodOfTheSameTagRefusesAnotherWithMethodError) {
  // The second argument makes this thread the owner at once. The name is what MethodMutexName
  // gives for the fixture's tag TT-101, so the launch meets it as a running method.
  HANDLE running = CreateMutexW(nullptr, TRUE, L"TT-101::METHOD");
  ASSERT_NE(running, nullptr);
  Launch(302);
  EXPECT_TRUE(factory->created.empty());
  ASSERT_EQ(gui.shown.size(), 1u);
  EXPECT_EQ(gui.shown[0].type, L"messageStop");
  EXPECT_EQ(gui.shown[0].buttons, L"buttonsOk");
  EXPECT_EQ(gui.shown[0].defaultButton, L"buttonOk");
  EXPECT_EQ(gui.shown[0].title, L"[Method Error]");
  EXPECT_EQ(gui.shown[0].text,
            L"[A method is already running.\nPlease close the running method to execute another]");
  // The log line joins the two sentences directly, while the text shown to the user has a line
  // break between them.
  EXPECT_TRUE(Logged("ERROR", "StartUI: A method is already running.Please close the running method"));

  // Another system tag is not held by it.
  container.systemTag = L"TT-102";
  // The mutex for TT-101 is still open here; this launch looks for TT-102::METHOD, which nobody
  // holds.
  Launch(302);
  EXPECT_EQ(factory->created.size(), 1u);
  CloseHandle(running);
}

TEST_F(MethodLaunch, AMethodRunningInAnotherProcessHoldsTheTag) {
  // Index 0 of each pipe is the read end and index 1 the write end. One pipe tells the child to
  // finish, the other tells the parent whether the mutex was made.
  int toChild[2], toParent[2];
  ASSERT_EQ(::pipe(toChild), 0);
  ASSERT_EQ(::pipe(toParent), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The host's process: its container owns the method mutex until told to end.
    HANDLE held = CreateMutexW(nullptr, TRUE, DtmLib::MethodMutexName(L"TT-101").c_str());
    // A failed creation is reported as '0', so the parent stops at its assertion and does not
    // launch against a free tag.
    const char ready = held ? '1' : '0';
    char done = 0;
    // The read blocks until the parent writes, which keeps the process and its mutex alive during
    // the parent's launch. The child then leaves through _exit, so it does not run the rest of the
    // test or the fixture's teardown.
    if (::write(toParent[1], &ready, 1) == 1) (void)::read(toChild[0], &done, 1);
    ::_exit(0);
  }
  char ready = 0;
  // Waiting for this byte orders the two processes: without it the launch could run before the
  // child owns the mutex.
  ASSERT_EQ(::read(toParent[0], &ready, 1), 1);
  ASSERT_EQ(ready, '1');

  Launch(302);
  EXPECT_TRUE(factory->created.empty());
  ASSERT_EQ(gui.shown.size(), 1u);
  EXPECT_EQ(gui.shown[0].title, L"[Method Error]");

  const char done = 'x';
  // Any byte will do, as the child does not look at it. The waitpid below must return before the
  // next launch, since the tag is held until the child has ended.
  ASSERT_EQ(::write(toChild[1], &done, 1), 1);
  int status = 0;
  ::waitpid(child, &status, 0);
  for (int fd : {toChild[0], toChild[1], toParent[0], toParent[1]}) ::close(fd);

  // The other process has ended: the tag is free again.
  Launch(302);
  EXPECT_EQ(factory->created.size(), 1u);
  // The count is still the one from the refused launch, so the second launch showed no message.
  EXPECT_EQ(gui.shown.size(), 1u);
}

TEST_F(MethodLaunch, TheFramesQuestionLaunchesOnlyOnYes) {
  dtm->external->privateDialogs = false;
  // The container has no host invoke id here, so the question goes to the frame and not to a
  // message box.
  dtm->frameAnswer = L"buttonYes";
  Launch(302);
  ASSERT_EQ(dtm->dialogs.size(), 1u);
  const auto& asked = dtm->dialogs[0];
  EXPECT_EQ(asked.type, L"messageQuestion");
  EXPECT_EQ(asked.buttons, L"buttonsYesNo");
  EXPECT_EQ(asked.defaultButton, L"buttonYes");
  EXPECT_EQ(asked.title, L"[Execute Method?]");
  EXPECT_EQ(asked.text, L"[Click Yes to start method execution]");
  EXPECT_EQ(dtm->external->registrations.size(), 1u);

  // With the DTM's own dialogs allowed nobody is asked.
  dtm->external->privateDialogs = true;
  Launch(301);
  EXPECT_EQ(dtm->dialogs.size(), 1u);
  EXPECT_EQ(dtm->external->registrations.size(), 2u);
}

TEST_F(MethodLaunch, InsideAHostTheQuestionBoxLaunchesOnlyOnYes) {
  // A host invoke id on the container marks this launch as coming from inside a host, which moves
  // the question from the frame to a message box.
  container.invokeId = DtmLib::NewMethodHostInvokeId();
  dtm->external->privateDialogs = false;
  struct Case {
    int answer;
    bool launched;
  };
  // IDYES alone launches; No, Cancel and a box that returns 0 all count as refusal.
  for (const Case& c : {Case{IDYES, true}, Case{IDNO, false}, Case{IDCANCEL, false}, Case{0, false}}) {
    SCOPED_TRACE(c.answer);
    std::vector<platform::ui::MessageBoxRequest> boxes;
    auto previous = platform::ui::SetMessageBoxAnswerer([&](const platform::ui::MessageBoxRequest& request) {
      boxes.push_back(request);
      return c.answer;
    });
    const std::size_t before = dtm->external->registrations.size();
    Launch(302);
    // Restored before the assertions, because a failing ASSERT leaves the test at once and the
    // answerer refers to locals of this loop pass.
    platform::ui::SetMessageBoxAnswerer(previous);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, L"[Execute Method?]");
    EXPECT_EQ(boxes[0].text, L"[Click Yes to start method execution]");
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_YESNOCANCEL | MB_ICONQUESTION));
    EXPECT_EQ(dtm->external->registrations.size(), before + (c.launched ? 1 : 0));
    // The next case launches 302 again, and a host still registered for it would be brought to the
    // front without a question.
    dtm->external->registrations.clear();
  }
  EXPECT_TRUE(dtm->dialogs.empty());  // the frame is never asked from inside a host
}

TEST_F(MethodLaunch, AHostThatFailsToStartIsTriedTwiceTwoSecondsApart) {
  const double rate = platform::Clock::Rate();
  // The pause is measured on the platform clock, so raising its rate spares the test the real two
  // seconds. The old rate is put back at the end for the tests that follow.
  platform::Clock::SetRate(1000);
  struct Case {
    // How many creation attempts fail before one succeeds: with 1 the retry works, with 2 both
    // tries are used up.
    int failures;
    bool launched;
  };
  for (const Case& c : {Case{1, true}, Case{2, false}}) {
    SCOPED_TRACE(c.failures);
    factory->attempts = 0;
    factory->failures = c.failures;
    // A host registered by the first case would be reused in the second, and no creation would be
    // attempted.
    dtm->external->registrations.clear();
    log.Clear();
    const auto start = platform::Clock::Now();
    Launch(302);
    const auto paused = platform::Clock::Now() - start;
    // Two attempts in both cases: a failed retry is not followed by a third.
    EXPECT_EQ(factory->attempts, 2);
    EXPECT_GE(paused, std::chrono::milliseconds(2000));
    EXPECT_EQ(dtm->external->registrations.size(), c.launched ? 1u : 0u);
    EXPECT_TRUE(Logged("ERROR", "StartUI: CoCreateInstance failed to create DtmMethodHost Instance 1st time"));
    // The first failure is logged in both cases, the second one just when the retry fails too,
    // which is when nothing is launched.
    EXPECT_EQ(Logged("ERROR", "StartUI: CoCreateInstance failed to create DtmMethodHost Instance 2nd time"),
              !c.launched);
  }
  platform::Clock::SetRate(rate);
}

TEST_F(MethodLaunch, AFailedRegistrationStillActivatesTheHost) {
  // The host is already created and initialised when registration fails, so the failure is logged
  // and the host is still shown.
  dtm->external->registerResult = E_FAIL;
  Launch(302);
  ASSERT_EQ(factory->created.size(), 1u);
  EXPECT_EQ(factory->created[0]->activations, 1);
  EXPECT_TRUE(Logged("ERROR", "IDtmActiveXControl::Init RegisterMethodHost failed hr = "));
  // Not found by the next launch: a second host is made.
  Launch(302);
  EXPECT_EQ(factory->created.size(), 2u);
}

TEST(MethodMutexName, EscapesTheTagSoNoTagReachesAnothersName) {
  struct Case {
    const wchar_t* tag;
    const wchar_t* name;
  };
  const Case cases[] = {
      {L"TT-101", L"TT-101::METHOD"},
      {L"", L""},
      {L"A::METHOD", L"A%3A%3AMETHOD::METHOD"},
      {L"Global\\TT", L"Global%5CTT::METHOD"},
      {L"a/b", L"a%2Fb::METHOD"},
      {L"50%", L"50%25::METHOD"},
      {L"line\nbreak", L"line%0Abreak::METHOD"},
      {L"Temperatur \u00fcberwachung", L"Temperatur \u00fcberwachung::METHOD"},
  };
  for (const Case& c : cases) EXPECT_EQ(DtmLib::MethodMutexName(c.tag), c.name) << platform::Narrow(c.tag);
  // Nine characters is the length of "A::METHOD", the name for tag A. The other name starts with
  // "A%3A%3AME", so the two already differ within that length.
  EXPECT_NE(DtmLib::MethodMutexName(L"A"), DtmLib::MethodMutexName(L"A::METHOD").substr(0, 9));
  // Escaping the percent sign itself keeps these apart: the first becomes A%253A::METHOD, the
  // second A%3A::METHOD.
  EXPECT_NE(DtmLib::MethodMutexName(L"A%3A"), DtmLib::MethodMutexName(L"A:"));
}
