// The frame stand-in's IFdtDialog: reading the user-message document, the
// scripted user's answer written into "resultMessage", defaults (also when
// the button set does not offer the declared default, or no user is set),
// refusals of bad input, and the record in the event log.
#include <gtest/gtest.h>

#include "frame/core/FrameContainer.h"
#include "platform/log.h"
#include "frame/core/FrameDialogs.h"
#include "platform/ui/message_box.h"

namespace {

using frame::FrameEventKind;

std::wstring Message(const std::wstring& buttons, const std::wstring& defaultButton, const std::wstring& title,
                     const std::vector<std::wstring>& lines = {L"Write the label?"}) {
  std::wstring text = L"<FDT xmlns='x-schema:FDTUserMessageSchema.xml' xmlns:fdt='x-schema:FDTDataTypesSchema.xml'>"
                      L"<FDTUserMessage title='" +
                      title + L"' messageType='messageQuestion' messageButtons='" + buttons +
                      L"' messageDefault='" + defaultButton + L"'>";
  for (const auto& line : lines) text += L"<TextLine fdt:string='" + line + L"'/>";
  return text + L"</FDTUserMessage></FDT>";
}

TEST(FrameDialogsTest, ButtonSetsOfTheUserMessageSchema) {
  const std::pair<const wchar_t*, std::vector<std::wstring>> table[] = {
      {L"buttonsAbortRetryIgnore", {L"buttonAbort", L"buttonRetry", L"buttonIgnore"}},
      {L"buttonsOk", {L"buttonOk"}},
      {L"buttonsOkCancel", {L"buttonOk", L"buttonCancel"}},
      {L"buttonsRetryCancel", {L"buttonRetry", L"buttonCancel"}},
      {L"buttonsYesNo", {L"buttonYes", L"buttonNo"}},
      {L"buttonsYesNoCancel", {L"buttonYes", L"buttonNo", L"buttonCancel"}},
      {L"buttonsyesno", {}},
      {L"", {}},
  };
  for (const auto& [set, buttons] : table) EXPECT_EQ(frame::ButtonsOfSet(set), buttons) << platform::Narrow(set);
}

TEST(FrameDialogsTest, ReadsTheRequestAndAnswersWithTheSameDocumentPlusTheButton) {
  const std::wstring document = Message(L"buttonsYesNoCancel", L"buttonNo", L"TT-101 Label Warning",
                                        {L"First line", L"Second line"});
  const auto request = frame::ReadUserMessage(document);
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->kind, L"messageQuestion");
  EXPECT_EQ(request->title, L"TT-101 Label Warning");
  EXPECT_EQ(request->message, L"First line\nSecond line");
  EXPECT_EQ(request->defaultButton, L"buttonNo");
  EXPECT_EQ(request->buttons.size(), 3u);

  const std::wstring answer = frame::UserMessageAnswer(document, L"buttonCancel");
  const auto again = frame::ReadUserMessage(answer);
  ASSERT_TRUE(again.has_value()) << platform::Narrow(answer);
  EXPECT_EQ(again->title, request->title);
  EXPECT_EQ(again->message, request->message);
  EXPECT_NE(answer.find(L"resultMessage=\"buttonCancel\""), std::wstring::npos) << platform::Narrow(answer);

  for (const wchar_t* bad : {L"", L"not xml", L"<FDT xmlns='x-schema:FDTUserMessageSchema.xml'/>"}) {
    EXPECT_FALSE(frame::ReadUserMessage(bad).has_value()) << platform::Narrow(bad);
    EXPECT_EQ(frame::UserMessageAnswer(bad, L"buttonOk"), L"") << platform::Narrow(bad);
  }
}

class FrameDialogsServiceTest : public ::testing::Test {
 protected:
  // The pressed button of one dialog through the container's IFdtDialog.
  std::wstring Ask(const std::wstring& document, HRESULT expected = S_OK) {
    com::ComPtr<IFdtDialog> dialog;
    EXPECT_EQ(container_->QueryInterface(uuidof<IFdtDialog>(), dialog.OutVoid()), S_OK);
    com::Bstr answer;
    EXPECT_EQ(dialog->UserDialog(com::Bstr(L"TT-101").get(), com::Bstr(document).get(), answer.Out()), expected);
    if (answer.is_null()) return L"(none)";
    const auto reply = frame::ReadUserMessage(answer.str());
    EXPECT_TRUE(reply.has_value());
    const auto at = answer.str().find(L"resultMessage=\"");
    if (at == std::wstring::npos) return L"(no resultMessage)";
    const auto start = at + 15;
    return answer.str().substr(start, answer.str().find(L'"', start) - start);
  }

  com::ComPtr<frame::FrameContainer> container_ = com::MakeObject<frame::FrameContainer>(L"schemas");
  frame::ScriptedUser user_;
};

TEST_F(FrameDialogsServiceTest, ScriptedAnswersDefaultsAndTheirRecord) {
  container_->Dialogs().SetUser(&user_);
  user_.Script(L"Label Warning", L"buttonNo");
  user_.Script(L"Connect", L"buttonAbort");  // not offered by its dialog: its most cautious button

  struct Case {
    std::wstring document;
    std::wstring pressed;
    bool scripted;
  };
  const Case cases[] = {
      {Message(L"buttonsYesNo", L"buttonYes", L"TT-101 Label Warning"), L"buttonNo", true},
      {Message(L"buttonsYesNo", L"buttonYes", L"TT-101 Label Warning"), L"buttonYes", false},  // script used up
      {Message(L"buttonsOkCancel", L"buttonCancel", L"TT-101 Connect"), L"buttonCancel", false},
      // A default the set does not offer: the first button of the set.
      {Message(L"buttonsYesNo", L"buttonCancel", L"TT-101 Disconnect"), L"buttonYes", false},
      // A set the frame does not know: any declared default is taken.
      {Message(L"buttonsUnknown", L"buttonRetry", L"TT-101 Odd"), L"buttonRetry", false},
  };
  for (const Case& c : cases) EXPECT_EQ(Ask(c.document), c.pressed) << platform::Narrow(c.document);

  const auto events = container_->Events().Of(FrameEventKind::UserDialog, L"TT-101");
  ASSERT_EQ(events.size(), std::size(cases));
  for (std::size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(events[i].text, cases[i].pressed);
    EXPECT_EQ(events[i].flag, cases[i].scripted);
  }
  EXPECT_EQ(frame::DescribeFrameEvent(events[0]), "UserDialog TT-101: buttonNo (scripted)");
  EXPECT_EQ(user_.History().size(), std::size(cases));
  EXPECT_EQ(user_.PendingScripts(), 0u);
}

TEST_F(FrameDialogsServiceTest, WithoutAUserEveryDialogTakesItsDefault) {
  EXPECT_EQ(Ask(Message(L"buttonsRetryCancel", L"buttonRetry", L"Retry?")), L"buttonRetry");
  container_->Dialogs().SetUser(&user_);
  user_.Script(L"*", L"buttonCancel");
  container_->Dialogs().SetUser(nullptr);
  EXPECT_EQ(Ask(Message(L"buttonsRetryCancel", L"buttonRetry", L"Retry?")), L"buttonRetry");
  EXPECT_EQ(user_.PendingScripts(), 1u);
}

TEST_F(FrameDialogsServiceTest, BadInputIsRefusedWithoutAnAnswer) {
  container_->Dialogs().SetUser(&user_);
  EXPECT_EQ(Ask(L"<FDT/>", E_INVALIDARG), L"(none)");
  EXPECT_EQ(Ask(L"", E_INVALIDARG), L"(none)");
  EXPECT_EQ(container_->Dialogs().UserDialog(nullptr, com::Bstr(Message(L"buttonsOk", L"buttonOk", L"t")).get(),
                                             nullptr),
            E_POINTER);
  EXPECT_TRUE(container_->Events().Of(FrameEventKind::UserDialog).empty());
  EXPECT_TRUE(user_.History().empty());
}

}  // namespace

// Message boxes of the window system reach the same scripted user, with the
// buttons named as in the user-message documents.
TEST_F(FrameDialogsServiceTest, MessageBoxesAreAnsweredByTheScriptedUser) {
  container_->Dialogs().SetUser(&user_);
  user_.Script(L"Close the method", L"buttonNo");
  user_.Script(L"Device lost", L"buttonOk");  // not offered: the most cautious button is taken

  struct Case {
    const wchar_t* caption;
    UINT type;
    int pressed;
  };
  const Case cases[] = {
      {L"Close the method", MB_YESNO, IDNO},
      {L"Close the method", MB_YESNO | MB_DEFBUTTON2, IDNO},  // script used up: the default
      {L"Device lost", MB_RETRYCANCEL, IDCANCEL},
  };
  for (const Case& c : cases) EXPECT_EQ(MessageBoxW(nullptr, L"Text", c.caption, c.type), c.pressed) << platform::Narrow(c.caption);

  const auto history = user_.History();
  ASSERT_EQ(history.size(), std::size(cases));
  EXPECT_EQ(history[0].request.kind, L"messageBox");
  EXPECT_EQ(history[0].request.title, L"Close the method");
  EXPECT_EQ(history[0].request.buttons, (std::vector<std::wstring>{L"buttonYes", L"buttonNo"}));
  EXPECT_TRUE(history[0].scripted);
  EXPECT_FALSE(history[2].scripted);

  // Without a user the window system's own default answers again.
  container_->Dialogs().SetUser(nullptr);
  EXPECT_EQ(MessageBoxW(nullptr, L"Text", L"Close the method", MB_YESNO | MB_DEFBUTTON2), IDNO);
  EXPECT_EQ(user_.History().size(), std::size(cases));
}

// A frame runs all day: the user keeps only the newest dialogs, while its count
// of dialogs answered and the marks taken from it go on past the kept window.
TEST_F(FrameDialogsServiceTest, TheUserKeepsTheNewestDialogsAndMarksSeeTheLatest) {
  container_->Dialogs().SetUser(&user_);
  EXPECT_FALSE(user_.Last().has_value());
  const std::size_t limit = frame::ScriptedUser::kHistoryLimit;
  const std::size_t total = limit + 40;
  std::uint64_t mark = 0;
  for (std::size_t i = 0; i < total; ++i) {
    if (i == total - 3) mark = user_.Asked();
    Ask(Message(L"buttonsOk", L"buttonOk", L"Dialog " + std::to_wstring(i)));
  }
  EXPECT_EQ(user_.Asked(), total);
  const auto history = user_.History();
  ASSERT_EQ(history.size(), limit);
  EXPECT_NE(history.front().request.title.find(L"Dialog 40"), std::wstring::npos);
  ASSERT_TRUE(user_.Last().has_value());
  EXPECT_NE(user_.Last()->request.title.find(L"Dialog " + std::to_wstring(total - 1)), std::wstring::npos);

  const auto since = user_.Since(mark);
  ASSERT_EQ(since.size(), 3u);
  EXPECT_NE(since.front().request.title.find(L"Dialog " + std::to_wstring(total - 3)), std::wstring::npos);
  EXPECT_TRUE(user_.Since(user_.Asked()).empty());
  // A mark older than the kept window sees what is kept.
  EXPECT_EQ(user_.Since(0).size(), limit);
}
