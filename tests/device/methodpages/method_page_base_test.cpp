// The device's method-page base in a wizard of the fixture configuration
// (use case "ModeEntry": an entry page, the page an aborted method ends on,
// the abort page "AbortOnError", "ReturnToAutoMode" and the cancel and
// complete pages): aborting with a message or a reduced abort list, the
// warning about an invalid entry, the synchronous read with its abort, the
// end page's choice of the next page, and COM errors raised in a page's
// message handler, which stop the method: its record holds the fault, and
// the abort page says so.
#include <functional>
#include <optional>
#include <stdexcept>

#include "device/pages/CVarnPDtmMethodPage.h"
#include "device/pages/DtmMethodMessageAbort.h"
#include "tests/CoreLib/DtmLib/methods/MethodFixture.h"
#include "tests/support/DtmLogCapture.h"

namespace method_test {

// The entry page: its step's work is what the test gives it.
class VarnEntryTestPage : public dtmvarn::CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(VarnEntryTestPage)

 public:
  static constexpr UINT kTemplateId = 5100;
  VarnEntryTestPage() : dtmvarn::CVarnPDtmMethodPage(kTemplateId) {}

  static std::function<void(VarnEntryTestPage&)>& Step() {
    static std::function<void(VarnEntryTestPage&)> step;
    return step;
  }
  int HandleOKBtnClick() override {
    if (Step()) Step()(*this);
    return 0;
  }
};

IMPLEMENT_DYNCREATE(VarnEntryTestPage, dtmvarn::CVarnPDtmMethodPage)

namespace {

constexpr int kModeBox = 2109;   // text box of "tb_mode" (label MODE_LABEL)
constexpr int kSpareBox = 2112;  // text box of "spare_value" (no label)

class MethodPageBaseTest : public MethodTest {
 protected:
  void SetUp() override {
    MethodTest::SetUp();
    VarnEntryTestPage::Step() = nullptr;
    Start();
  }
  void TearDown() override {
    VarnEntryTestPage::Step() = nullptr;
    MethodTest::TearDown();
  }
  // A new run of the method, on its first page.
  void Start() {
    wizard_.reset();
    container_.reset();
    gui_.Reset();
    Build(L"ModeEntry");
    Open();
    ASSERT_EQ(ActiveName(), L"EnterMode");
  }
  VarnEntryTestPage& Entry() {
    auto* page = dynamic_cast<VarnEntryTestPage*>(wizard_->GetPage(L"EnterMode"));
    EXPECT_NE(page, nullptr);
    return *page;
  }
  DtmLib::DtmMethodPage& AbortPage() { return *wizard_->GetPage(L"AbortOnError"); }
  std::vector<std::wstring> AbortList() const {
    std::vector<std::wstring> names;
    for (const auto& method : wizard_->_AbortMethods) names.push_back(method._Name);
    return names;
  }
};

TEST_F(MethodPageBaseTest, AbortMessageReturnToAutoKeepsOnlyTheReturnToAuto) {
  struct Case {
    const char* name;
    std::vector<std::wstring> registered;
    std::vector<std::wstring> remaining;
    std::wstring abortNext;
  };
  const Case cases[] = {
      {"return to Auto and another", {L"ReturnToAutoMode", L"AbortSendConfigSnsr"}, {L"ReturnToAutoMode"},
       L"ReturnToAutoMode"},
      {"return to Auto registered last", {L"AbortSendConfigSnsr", L"ReturnToAutoMode"}, {L"ReturnToAutoMode"},
       L"ReturnToAutoMode"},
      {"without the return to Auto", {L"AbortSendConfigSnsr"}, {}, L"MethodCompletePage"},
      {"nothing registered", {}, {}, L"MethodCompletePage"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start();
    for (const std::wstring& name : c.registered) wizard_->AddAbortMethod(name, true);
    Entry().ShowAbortMessageReturnToAuto(L"SENSOR_FAULT_LABEL");
    EXPECT_EQ(AbortList(), c.remaining);
    EXPECT_EQ(ActiveName(), L"AbortOnError");
    EXPECT_EQ(AbortPage()._Message, L"The sensor reports a fault.");
    EXPECT_EQ(Label(kMessageLabelId), L"The sensor reports a fault.");
    EXPECT_EQ(AbortPage()._NextPage, c.abortNext);
    // The abort page's Next goes where it was pointed.
    Press(DtmLib::DtmMethodPage::kOkButtonId);
    EXPECT_EQ(ActiveName(), c.abortNext);
  }
}

TEST_F(MethodPageBaseTest, AbortMessageShowsTheTextOnTheAbortPageButNotAfterCancel) {
  Entry().ShowAbortMessage(L"SENSOR_FAULT_LABEL");
  EXPECT_EQ(ActiveName(), L"AbortOnError");
  EXPECT_EQ(Label(kMessageLabelId), L"The sensor reports a fault.");

  // Cancel was pressed on the page: the message is set, the page stays.
  Start();
  Entry()._IsPageCancelCalled = 1;
  Entry().ShowAbortMessage(L"Abort_On_Builtin_Error_Label");
  EXPECT_EQ(ActiveName(), L"EnterMode");
  EXPECT_EQ(AbortPage()._Message, L"A value could not be read from the device.");
  Entry().ShowAbortMessageReturnToAuto(L"SENSOR_FAULT_LABEL");
  EXPECT_EQ(ActiveName(), L"EnterMode");
  EXPECT_EQ(AbortPage()._Message, L"The sensor reports a fault.");
}

TEST_F(MethodPageBaseTest, ReadUnsignedParameterMemberAbortsOnAFailedOrWarningStatus) {
  struct Case {
    DtmLib::StatusCode status;
    int answer;
    const wchar_t* page;
  };
  const Case cases[] = {
      {0, 1, L"EnterMode"},
      {0x04000000, 0, L"AbortOnError"},  // a warning, not negative, still a failure here
      {0x04000007, 0, L"AbortOnError"},
      {static_cast<DtmLib::StatusCode>(0x80000000u), 0, L"AbortOnError"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    Start();
    gui_.deviceValues[L"tb_mode"] = com::Variant::I4(8);
    gui_.deviceStatuses[L"tb_mode"] = c.status;
    DtmLogCapture log;
    DtmLib::ItemValueResult result;
    EXPECT_EQ(Entry().ReadUnsignedParameterMember(L"tb_mode", result), c.answer);
    EXPECT_EQ(ActiveName(), c.page);
    EXPECT_EQ(result.GetStatus(), c.status);
    const auto failures = log.At("ERROR", "CVarnPDtmMethodPage::ReadUnsignedParameterMember ReadItem Failed");
    if (c.answer == 1) {
      EXPECT_EQ(result.GetIntValue(), 8);
      EXPECT_TRUE(failures.empty());
    } else {
      EXPECT_EQ(failures.size(), 1u);
      EXPECT_EQ(AbortPage()._Message, L"A value could not be read from the device.");
    }
  }
  // An item the device does not answer at all fails as well.
  Start();
  DtmLib::ItemValueResult missing;
  EXPECT_EQ(Entry().ReadUnsignedParameterMember(L"sensor_type", missing), 0);
  EXPECT_EQ(ActiveName(), L"AbortOnError");
}

TEST_F(MethodPageBaseTest, ValidDataWarningNamesTheItemAndRestoresThePreviousValue) {
  struct Case {
    int control;
    std::wstring message;
  };
  const Case cases[] = {
      {kModeBox, L"Please enter valid data for Transducer block mode"},
      {kSpareBox, L"Please enter valid data for "},  // no label: nothing after the space
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    Start();
    com::ComPtr<IDTMDataControl> box = Entry().GetDtmDataControlFromID(c.control);
    ASSERT_TRUE(box);
    com::Variant shown = com::Variant::Str(L"5");
    ASSERT_EQ(box->SetDeviceValue(shown.get()), S_OK);
    ASSERT_EQ(box->put_Hot(VARIANT_TRUE), S_OK);  // the user's entry, refused by the page
    com::Variant previous;
    ASSERT_EQ(box->get_PreviousValue(previous.Out()), S_OK);
    ::EnableWindow(Button(DtmLib::DtmMethodPage::kCancelButtonId), FALSE);

    Entry().ShowValidDataWarning(static_cast<UINT>(c.control));
    ASSERT_EQ(gui_.boxes.size(), 1u);
    EXPECT_EQ(gui_.boxes[0].message, c.message);
    EXPECT_EQ(gui_.boxes[0].title, L"Warning");
    EXPECT_EQ(gui_.boxes[0].icon, L"messageExclamation");
    EXPECT_EQ(gui_.boxes[0].buttons, L"buttonsOk");
    EXPECT_EQ(gui_.boxes[0].defaultButton, L"buttonOk");
    EXPECT_TRUE(ButtonEnabled(DtmLib::DtmMethodPage::kCancelButtonId));
    VARIANT_BOOL hot = VARIANT_TRUE;
    box->get_Hot(&hot);
    EXPECT_EQ(hot, VARIANT_FALSE);
    com::Variant value;
    box->get_Value(value.Out());
    com::Variant expected = previous;
    ASSERT_EQ(value.ChangeType(VT_BSTR), S_OK);
    ASSERT_EQ(expected.ChangeType(VT_BSTR), S_OK);
    EXPECT_EQ(com::BstrToWString(value.raw().bstrVal), com::BstrToWString(expected.raw().bstrVal));
    // The user corrects the entry on the same page.
    EXPECT_EQ(ActiveName(), L"EnterMode");
  }
}

TEST_F(MethodPageBaseTest, ResetControlHotLeavesTheEntryUnedited) {
  com::ComPtr<IDTMDataControl> box = Entry().GetDtmDataControlFromID(kModeBox);
  ASSERT_TRUE(box);
  ASSERT_EQ(box->put_Hot(VARIANT_TRUE), S_OK);
  Entry().ResetControlHot(kModeBox);
  VARIANT_BOOL hot = VARIANT_TRUE;
  box->get_Hot(&hot);
  EXPECT_EQ(hot, VARIANT_FALSE);
}

// A COM error raised in the page's step (a control id that is no data control
// of the page, a plain COM failure), or another exception, is caught at the
// page's Next handler and
// logged at error level; it is a fault of the method: its record says it
// stopped and is on its way out, naming the page and the error, and once the
// handler is over the abort page says that an error stopped the method; its
// Next goes on along the way out. A second error adds its fault to the
// record and leaves the method on the abort page, its Next usable.
TEST_F(MethodPageBaseTest, ACOMErrorInAHandlerStopsTheMethodAndItsRecordSaysSo) {
  struct Case {
    const char* name;
    std::function<void(VarnEntryTestPage&)> step;
    std::wstring fault;  // what the record's fault holds
    const char* logged;  // the error line's kind
  };
  const Case cases[] = {
      {"warning for a missing control", [](VarnEntryTestPage& page) { page.ShowValidDataWarning(4242); },
       L"no data control of that id on the page", "COM error"},
      {"hot mark of a missing control", [](VarnEntryTestPage& page) { page.ResetControlHot(4242); },
       L"no data control of that id on the page", "COM error"},
      {"warning for a label", [](VarnEntryTestPage& page) { page.ShowValidDataWarning(2111); },
       L"no data control of that id on the page", "COM error"},
      {"failed COM call", [](VarnEntryTestPage&) { throw com::ComError(E_FAIL, L"the device is busy"); },
       L"the device is busy", "COM error"},
      {"an exception in the step", [](VarnEntryTestPage&) { throw std::runtime_error("the value is no integer"); },
       L"the value is no integer", "exception"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start();
    wizard_->AddAbortMethod(L"ReturnToAutoMode", true);
    // Entries the page's own check accepts, so that Next reaches the step.
    for (int id : {kModeBox, kSpareBox}) {
      com::Variant value = com::Variant::Str(L"8");
      ASSERT_EQ(Entry().GetDtmDataControlFromID(id)->SetDeviceValue(value.get()), S_OK);
    }
    VarnEntryTestPage::Step() = c.step;
    DtmLogCapture log;
    EXPECT_FALSE(wizard_->Outcome().Failed());
    Press(DtmLib::DtmMethodPage::kOkButtonId);
    EXPECT_EQ(log.At("ERROR", std::string("CVarnPDtmMethodPage::OnBtnOk failed: ") + c.logged).size(), 1u);
    EXPECT_TRUE(gui_.boxes.empty());
    const MethodOutcome& record = wizard_->Outcome();
    EXPECT_TRUE(record.end == MethodEnd::kStopping && record.FailsCommand());
    ASSERT_EQ(record.faults.size(), 1u);
    EXPECT_NE(record.faults[0].find(L"EnterMode"), std::wstring::npos) << platform::Narrow(record.faults[0]);
    EXPECT_NE(record.faults[0].find(c.fault), std::wstring::npos) << platform::Narrow(record.faults[0]);
    EXPECT_EQ(ActiveName(), L"AbortOnError");
    EXPECT_EQ(Label(kMessageLabelId), L"An error in the page stopped the method.");
    const std::wstring first = record.faults[0];
    EXPECT_FALSE(Entry().RunGuarded("a second error", [] { throw com::ComError(E_FAIL, L"again"); }));
    platform::win::PumpPendingMessages();
    EXPECT_EQ(ActiveName(), L"AbortOnError");
    ASSERT_EQ(wizard_->Outcome().faults.size(), 2u);
    EXPECT_EQ(wizard_->Outcome().faults[0], first);
    EXPECT_NE(wizard_->Outcome().faults[1].find(L"again"), std::wstring::npos);
    EXPECT_TRUE(ButtonEnabled(DtmLib::DtmMethodPage::kOkButtonId));
    // Its Next runs the way out: the return to Auto.
    Press(DtmLib::DtmMethodPage::kOkButtonId);
    EXPECT_EQ(ActiveName(), L"ReturnToAutoMode");
  }
}

TEST_F(MethodPageBaseTest, TheEndOfAnAbortReturnsTheBlockUnlessItWasFoundOutOfService) {
  struct Case {
    const char* name;
    std::optional<LONG> target;
    std::wstring next;
  };
  // The return page gives a block found in another mode that mode back, else Auto.
  const Case cases[] = {
      {"Auto", 8, L"ReturnToAutoMode"},
      {"Out of Service", 128, L"MethodCompletePage"},
      {"Manual", 16, L"ReturnToAutoMode"},
      {"Auto with another bit", 8 | 16, L"ReturnToAutoMode"},
      {"no target known", std::nullopt, L"MethodCompletePage"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start();
    if (c.target) wizard_->SetWizardVariable(DtmLib::ItemValue(L"tb1_mode_blk_target", com::Variant::I4(*c.target).raw()));
    wizard_->AddAbortMethod(L"ReturnToAutoMode", true);
    wizard_->ActivatePage(L"EndOfAbort");
    ASSERT_EQ(ActiveName(), L"EndOfAbort");
    // Its message replaces the label's key.
    com::ComPtr<IDtmControl> label = Active()->GetDtmControlFromID(dtmvarn::DtmMethodMessageAbort::kMessageLabelId);
    ASSERT_TRUE(label);
    com::Bstr shown;
    label->get_Name(shown.Out());
    EXPECT_EQ(shown.str(), L"The method ends.");
    Press(DtmLib::DtmMethodPage::kOkButtonId);
    EXPECT_EQ(ActiveName(), c.next);
    EXPECT_TRUE(AbortList().empty());
  }
}

}  // namespace
}  // namespace method_test
