// User dialogs of the DTM object: the document the frame gets, the scripted
// user's answer coming back to the caller, defaults, the GUI label in the
// title, and the failures (no dialog interface, no template, the frame's
// failure, an answer without a pressed button).
#include "frame/core/FrameDialogs.h"
#include "tests/CoreLib/DtmLib/audittrail/AuditTrailFixture.h"

namespace audittrail_test {
namespace {

// A frame whose IFdtDialog keeps each document it gets and answers with a
// set text and HRESULT.
class CapturingDialogFrame : public dtmcore_test::FakeFrame {
 public:
  // The document is stored before the result is looked at, so a failing call is counted too. An
  // answer is written only on success, as a new BSTR that the caller has to free.
  HRESULT UserDialog(BSTR, BSTR userMessage, BSTR* answer) override {
    documents.push_back(com::BstrToWString(userMessage));
    if (SUCCEEDED(result) && answer) *answer = com::AllocBstr(answerText);
    return result;
  }

  std::vector<std::wstring> documents;
  std::wstring answerText;
  HRESULT result = S_OK;
};

// A frame that does not offer IFdtDialog.
class FrameWithoutDialogs : public dtmcore_test::FakeFrame {
 public:
  // Only the dialog interface is refused, with the pointer cleared as COM requires. Other requests
  // go to the base, so Environment still succeeds and the gap shows only when a dialog is asked
  // for.
  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (riid == uuidof<IFdtDialog>()) {
      if (object) *object = nullptr;
      return E_NOINTERFACE;
    }
    return FakeFrame::QueryInterface(riid, object);
  }
};

// A complete Yes/No question; a test replaces just the members it cares about.
struct Texts {
  com::Bstr type{L"messageQuestion"};
  com::Bstr buttons{L"buttonsYesNo"};
  com::Bstr defaultButton{L"buttonYes"};
  com::Bstr title{L"Label Warning"};
  com::Bstr message{L"The label does not match the device tag. Write it?"};
};

// The five inputs are all BSTR, so the compiler would not notice two of them swapped. A temporary
// Texts lives until this call has returned, which keeps the pointers valid.
HRESULT Show(AuditDtm& dtm, const Texts& t, BSTR* pressed) {
  return dtm.ShowUserDialog(t.type.get(), t.buttons.get(), t.defaultButton.get(), t.title.get(), t.message.get(),
                            pressed);
}

// The label goes between single quotes as it stands, so it must not contain an apostrophe, an
// ampersand or a less-than sign.
std::wstring GuiLabelDocument(const std::wstring& label) {
  return L"<fdt:FDT xmlns:fdt='x-schema:DTMSystemGuiLabelSchema.xml'><fdt:SystemGuiLabel fdt:systemGuiLabel='" +
         label + L"'/></fdt:FDT>";
}

TEST_F(AuditTrailTest, ScriptedUserAnswersTheLabelWarningWithNoAndTheCallerGetsIt) {
  struct Case {
    const wchar_t* guiLabel;  // null: the frame never set one
    std::wstring title;       // as the frame shows it
  };
  for (const Case& c : {Case{L"PT-101 (Line 4)", L"PT-101 (Line 4) Label Warning"}, Case{nullptr, L"Label Warning"}}) {
    SCOPED_TRACE(platform::Narrow(c.title));
    AuditDtm& dtm = CreateDtm();
    if (c.guiLabel) {
      VARIANT_BOOL ok = VARIANT_FALSE;
      ASSERT_EQ(dtm.SetSystemGuiLabel(com::Bstr(GuiLabelDocument(c.guiLabel)).get(), &ok), S_OK);
      ASSERT_EQ(ok, VARIANT_TRUE);
    }
    // The script names only "Label Warning" and still has to match the title with the label in
    // front. Its answer is not the default button, so a default cannot pass for the scripted
    // reply.
    user_.Script(L"Label Warning", L"buttonNo");

    com::Bstr pressed;
    EXPECT_EQ(Show(dtm, Texts{}, pressed.Out()), S_OK);
    EXPECT_EQ(pressed.str(), L"buttonNo");

    const auto history = user_.History();
    ASSERT_FALSE(history.empty());
    // The user belongs to the fixture and its history spans both rounds; the last record is this
    // round's.
    const frame::DialogRecord& shown = history.back();
    EXPECT_TRUE(shown.scripted);
    EXPECT_EQ(shown.request.systemTag, kTag);
    EXPECT_EQ(shown.request.title, c.title);
    EXPECT_EQ(shown.request.kind, L"messageQuestion");
    EXPECT_EQ(shown.request.message, L"The label does not match the device tag. Write it?");
    EXPECT_EQ(shown.request.buttons, (std::vector<std::wstring>{L"buttonYes", L"buttonNo"}));
    EXPECT_EQ(shown.request.defaultButton, L"buttonYes");
    DestroyDtm();
  }
  // The frame outlives both DTMs and they share one tag, so the rounds add up to two events.
  EXPECT_EQ(Seen(frame::FrameEventKind::UserDialog).size(), 2u);
}

TEST_F(AuditTrailTest, AnUnscriptedDialogTakesItsDefaultAndIsLogged) {
  AuditDtm& dtm = CreateDtm();
  // A script for another dialog must be neither applied nor used up: the answer is the default,
  // buttonCancel, and one script is still pending at the end.
  user_.Script(L"some other dialog", L"buttonYes");
  Texts t;
  t.buttons = L"buttonsOkCancel";
  t.defaultButton = L"buttonCancel";
  com::Bstr pressed;
  EXPECT_EQ(Show(dtm, t, pressed.Out()), S_OK);
  EXPECT_EQ(pressed.str(), L"buttonCancel");
  const auto seen = Seen(frame::FrameEventKind::UserDialog);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].text, L"buttonCancel");
  EXPECT_FALSE(seen[0].flag);  // the default, not the script
  EXPECT_EQ(user_.PendingScripts(), 1u);
}

TEST_F(AuditTrailTest, TheDocumentCarriesTheTextsUnchangedAndTheAnswerComesBackAsItIs) {
  // This frame is used instead of the scripted user because the test needs the raw document, not
  // just the request read from it.
  auto capturing = com::MakeObject<CapturingDialogFrame>();
  AuditDtm& dtm = CreateDtm(capturing.get());
  Texts t;
  t.defaultButton = L"buttonCancel";  // not in the set: passed on all the same
  capturing->answerText =
      L"<FDT xmlns='x-schema:FDTUserMessageSchema.xml'><FDTUserMessage resultMessage='buttonNo'/></FDT>";
  com::Bstr pressed;
  EXPECT_EQ(Show(dtm, t, pressed.Out()), S_OK);
  EXPECT_EQ(pressed.str(), L"buttonNo");

  ASSERT_EQ(capturing->documents.size(), 1u);
  const auto request = frame::ReadUserMessage(capturing->documents[0]);
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->kind, L"messageQuestion");
  EXPECT_EQ(request->defaultButton, L"buttonCancel");
  EXPECT_EQ(request->title, L"Label Warning");
  EXPECT_EQ(request->message, L"The label does not match the device tag. Write it?");
  // Searched in the raw text to see the name of the button set itself, which the reader turns into
  // single buttons. The search depends on the attribute being written with double quotes.
  EXPECT_NE(capturing->documents[0].find(L"messageButtons=\"buttonsYesNo\""), std::wstring::npos)
      << platform::Narrow(capturing->documents[0]);
}

// A failing frame and an unreadable answer both give a failure and leave the caller's value alone.
// A readable answer without a result is different: it returns S_OK and replaces the value with an
// empty text.
TEST_F(AuditTrailTest, FailuresComeBackToTheCallerAndLeaveThePressedButtonAsItWas) {
  struct Case {
    const char* name;
    HRESULT frameResult;
    std::wstring answer;
    HRESULT expected;
    const wchar_t* pressed;  // null: the caller's value stays
  };
  const Case cases[] = {
      {"the frame fails", E_ABORT, L"", E_ABORT, nullptr},
      {"the answer is no document", S_OK, L"no xml", E_FAIL, nullptr},
      {"the answer names no button", S_OK,
       L"<FDT xmlns='x-schema:FDTUserMessageSchema.xml'><FDTUserMessage title='x'/></FDT>", S_OK, L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto capturing = com::MakeObject<CapturingDialogFrame>();
    capturing->result = c.frameResult;
    capturing->answerText = c.answer;
    AuditDtm& dtm = CreateDtm(capturing.get());
    DtmLogCapture log;
    // The second pointer remembers the caller's string, so the test can tell afterwards whether
    // the call put another one in its place.
    BSTR original = SysAllocString(L"untouched");
    BSTR pressed = original;
    const HRESULT hr = Show(dtm, Texts{}, &pressed);
    // E_FAIL in the table means any failure code; the other results must match exactly.
    if (c.expected == E_FAIL) {
      EXPECT_TRUE(FAILED(hr)) << hr;
    } else {
      EXPECT_EQ(hr, c.expected);
    }
    EXPECT_EQ(com::BstrToWString(pressed), c.pressed ? c.pressed : L"untouched");
    EXPECT_EQ(capturing->documents.size(), 1u);
    EXPECT_EQ(log.At("ERROR", "CDeviceDtmBase::ShowUserDialog 4 arguments : Failed").size(), FAILED(hr) ? 1u : 0u);
    // Freed only if it was replaced; otherwise both names refer to the same string and it would be
    // freed twice.
    if (pressed != original) SysFreeString(pressed);
    SysFreeString(original);
    DestroyDtm();
  }
}

TEST_F(AuditTrailTest, WithoutTheFrameDialogOrTheTemplateNothingIsShown) {
  {
    SCOPED_TRACE("frame without IFdtDialog");
    auto bare = com::MakeObject<FrameWithoutDialogs>();
    AuditDtm& dtm = CreateDtm(bare.get());
    DtmLogCapture log;
    BSTR pressed = nullptr;
    EXPECT_EQ(Show(dtm, Texts{}, &pressed), E_FAIL);
    EXPECT_EQ(pressed, nullptr);
    EXPECT_EQ(log.At("ERROR"), std::vector<std::string>{"CDeviceDtmBase::ShowUserDialog 4 arguments : Failed"});
    // Released here, while the block's frame still exists.
    DestroyDtm();
  }
  {
    SCOPED_TRACE("no template in the data folder");
    // This removes the test's own copy, which SetUp makes afresh each time. It happens before the
    // DTM is created, so the result does not depend on when the template is read.
    fs::remove(folder_ / "data" / "FDtUserMessageTemplate.xml");
    AuditDtm& dtm = CreateDtm();
    DtmLogCapture log;
    BSTR pressed = nullptr;
    EXPECT_TRUE(FAILED(Show(dtm, Texts{}, &pressed)));
    EXPECT_EQ(pressed, nullptr);
    EXPECT_EQ(log.At("ERROR", "CDeviceDtmBase::ShowUserDialog 4 arguments : Parse Failed").size(), 1u);
    // Neither the frame nor the user saw a request: the failure comes before the frame is called.
    EXPECT_TRUE(Seen(frame::FrameEventKind::UserDialog).empty());
    EXPECT_TRUE(user_.History().empty());
  }
}

}  // namespace
}  // namespace audittrail_test
