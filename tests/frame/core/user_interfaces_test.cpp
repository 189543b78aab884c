// The frame's user-interface requests (IFdtActiveX, IFdtActiveX2): function
// calls read from their documents, opens and closes answered from the
// settings and kept in the table of open user interfaces, each recorded and
// described; and the same requests made by the test DTM through the
// container it got with its environment.
#include <gtest/gtest.h>

#include "frame/core/FrameActiveX.h"
#include "interfaces/GenericDtm.h"
#include "tests/frame/core/FrameCoreFixture.h"

namespace {

using frame::FrameEventKind;
using frame::UserInterfaceAnswer;

// The id sits in a prefixed attribute under a default namespace, so reading 140 from this text
// takes a match that copes with both. The table tests reuse it as their valid call.
const wchar_t kCall140[] =
    L"<FDT xmlns='x-schema:DTMFunctionCallSchema.xml' xmlns:func='x-schema:DTMFunctionsSchema.xml'>"
    L"<FDTFunctionCall func:functionId='140'/></FDT>";

// Each row pairs a document with the id it must yield, or nullopt when no usable id exists.
// Prefixes on elements are ignored, spaces around the number are dropped, negative ids are kept
// and sibling elements are skipped. A partly numeric value yields nothing at all: '12a' does not
// become 12.
TEST(FunctionCallTest, TheFunctionIdIsReadFromTheCallElement) {
  struct Case {
    const wchar_t* document;
    std::optional<int> id;
  };
  const Case cases[] = {
      {kCall140, 140},
      {L"<FDT><FDTFunctionCall functionId=' 1048 '/></FDT>", 1048},
      {L"<f:FDT xmlns:f='x'><f:FDTFunctionCall functionId='-3'/></f:FDT>", -3},
      {L"<FDT><Other functionId='1'/><FDTFunctionCall functionId='7'/></FDT>", 7},
      {L"<FDT><FDTFunctionCall/></FDT>", std::nullopt},
      {L"<FDT><FDTFunctionCall functionId='12a'/></FDT>", std::nullopt},
      {L"<FDT><FDTFunctionCall functionId='40000'/></FDT>", std::nullopt},  // not a 16-bit id
      {L"<FDT/>", std::nullopt},
      {L"<FDT><FDTFunctionCall functionId='1'>", std::nullopt},  // not well-formed
      {L"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(frame::ReadFunctionCall(c.document), c.id) << platform::Narrow(c.document);
}

// Drives the table directly, with no DTM. The log is declared before the table because the table
// is constructed from it, and members are built in declaration order.
class UserInterfaceTableTest : public ::testing::Test {
 protected:
  // The two BSTRs live until the call returns, so the raw pointers stay valid throughout it. The
  // result pointer is handed on untouched, which lets a test pass null.
  HRESULT Open(bool dialog, const std::wstring& tag, const std::wstring& call, VARIANT_BOOL* result) {
    com::Bstr t(tag), c(call);
    return dialog ? table_.OpenDialogActiveXControlRequest(t.get(), c.get(), result)
                  : table_.OpenActiveXControlRequest(t.get(), c.get(), result);
  }
  HRESULT Close(const std::wstring& id, VARIANT_BOOL* result) {
    return table_.CloseActiveXControlRequest(com::Bstr(id).get(), result);
  }
  frame::FrameEventLog events_;
  frame::FrameActiveX table_{events_};
};

// Runs three stages on one table: opens under each answer, closes that are turned down, then an
// accepted close repeated on the same id. Later stages rely on the two entries left by the Accept
// row.
TEST_F(UserInterfaceTableTest, OpensAndClosesFollowTheAnswersAndTheTable) {
  struct Case {
    UserInterfaceAnswer answer;
    HRESULT hr;
    VARIANT_BOOL result;
  };
  // Refuse and Fail both leave the result false; only the HRESULT tells them apart. Accept must
  // stay first, since the later rows then run against a table that already holds entries.
  const Case cases[] = {
      {UserInterfaceAnswer::Accept, S_OK, VARIANT_TRUE},
      {UserInterfaceAnswer::Refuse, S_OK, VARIANT_FALSE},
      {UserInterfaceAnswer::Fail, E_FAIL, VARIANT_FALSE},
  };
  for (const Case& c : cases) {
    for (bool dialog : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "answer " << static_cast<int>(c.answer) << " dialog " << dialog);
      events_.Clear();
      // Only the answer for the form under test is changed; the other keeps its default. An open
      // that consulted the wrong answer would therefore show up in the Refuse and Fail rows.
      frame::UserInterfaceAnswers answers;
      (dialog ? answers.openDialog : answers.open) = c.answer;
      table_.SetAnswers(answers);
      // The table is not emptied between passes, so sizes are compared with this count. The Accept
      // row takes it from 0 to 1 to 2, and the other rows must leave it at 2.
      const std::size_t before = table_.OpenUserInterfaces().size();
      // 7 is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so the check below also proves that
      // the call wrote the result.
      VARIANT_BOOL result = 7;
      EXPECT_EQ(Open(dialog, L"TT-1", kCall140, &result), c.hr);
      EXPECT_EQ(result, c.result);
      const auto open = table_.OpenUserInterfaces();
      const auto kind = dialog ? FrameEventKind::OpenDialogUserInterface : FrameEventKind::OpenUserInterface;
      const auto recorded = events_.Of(kind, L"TT-1");
      ASSERT_EQ(recorded.size(), 1u);
      EXPECT_EQ(recorded[0].number, 140);
      EXPECT_EQ(recorded[0].flag, c.result == VARIANT_TRUE);
      if (c.answer != UserInterfaceAnswer::Accept) {
        EXPECT_EQ(open.size(), before);
        EXPECT_TRUE(recorded[0].text.empty());
        EXPECT_NE(frame::DescribeFrameEvent(recorded[0]).find(": function 140 refused"), std::string::npos);
        continue;
      }
      ASSERT_EQ(open.size(), before + 1);
      const frame::OpenUserInterface& ui = open.back();
      EXPECT_EQ(ui.systemTag, L"TT-1");
      EXPECT_EQ(ui.functionId, 140);
      EXPECT_EQ(ui.dialog, dialog);
      // 32 hex digits, 4 hyphens and 2 braces make 38 characters.
      ASSERT_EQ(ui.invokeId.size(), 38u);  // a GUID in braces
      EXPECT_EQ(ui.invokeId.front(), L'{');
      EXPECT_EQ(recorded[0].text, ui.invokeId);
      EXPECT_EQ(frame::DescribeFrameEvent(recorded[0]),
                std::string(dialog ? "OpenDialogActiveXControlRequest" : "OpenActiveXControlRequest") +
                    " TT-1: function 140 opened as " + platform::Narrow(ui.invokeId));
    }
  }
  // Two opened; each id is its own.
  const auto open = table_.OpenUserInterfaces();
  // This is a copy of the list, so its ids remain usable after the table drops an entry. Index 0
  // is the tabbed one and index 1 the dialog, in the order they were opened.
  ASSERT_EQ(open.size(), 2u);
  EXPECT_NE(open[0].invokeId, open[1].invokeId);

  // A refused close keeps the user interface; an accepted one drops it.
  for (const Case& c : cases) {
    if (c.answer == UserInterfaceAnswer::Accept) continue;
    table_.SetAnswers({.close = c.answer});
    VARIANT_BOOL result = 7;
    EXPECT_EQ(Close(open[0].invokeId, &result), c.hr);
    EXPECT_EQ(result, VARIANT_FALSE);
    EXPECT_EQ(table_.OpenUserInterfaces().size(), 2u);
  }
  // Default answers accept a close, as the result below shows.
  table_.SetAnswers({});
  // Clearing the log keeps the earlier attempts on the same id out of the count of one expected
  // below.
  events_.Clear();
  VARIANT_BOOL result = VARIANT_FALSE;
  EXPECT_EQ(Close(open[0].invokeId, &result), S_OK);
  EXPECT_EQ(result, VARIANT_TRUE);
  ASSERT_EQ(table_.OpenUserInterfaces().size(), 1u);
  EXPECT_EQ(table_.OpenUserInterfaces()[0].invokeId, open[1].invokeId);
  // Close events are looked up by invoke id, whereas open events are looked up by system tag.
  auto closed = events_.Of(FrameEventKind::CloseUserInterface, open[0].invokeId);
  ASSERT_EQ(closed.size(), 1u);
  EXPECT_EQ(frame::DescribeFrameEvent(closed[0]), "CloseActiveXControlRequest " + platform::Narrow(open[0].invokeId) +
                                                      ": closed (function 140 of TT-1)");

  // Closing again: nothing is open under that id; still answered, so the
  // DTM can drop its own record of it.
  result = VARIANT_FALSE;
  EXPECT_EQ(Close(open[0].invokeId, &result), S_OK);
  EXPECT_EQ(result, VARIANT_TRUE);
  EXPECT_EQ(table_.OpenUserInterfaces().size(), 1u);
  closed = events_.Of(FrameEventKind::CloseUserInterface, open[0].invokeId);
  // The log was not cleared after the first close, so index 1 is the repeated one.
  ASSERT_EQ(closed.size(), 2u);
  EXPECT_TRUE(closed[1].text.empty());
  EXPECT_NE(frame::DescribeFrameEvent(closed[1]).find("no such user interface was open"), std::string::npos);
}

// Two kinds of bad request differ in their trace: a null result pointer leaves no event, while a
// document without a function id is logged as an open that did not succeed.
TEST_F(UserInterfaceTableTest, BadRequestsOpenNothing) {
  EXPECT_EQ(Open(false, L"TT-1", kCall140, nullptr), E_POINTER);
  EXPECT_EQ(Open(true, L"TT-1", kCall140, nullptr), E_POINTER);
  EXPECT_EQ(Close(L"{x}", nullptr), E_POINTER);
  EXPECT_TRUE(events_.Events().empty());

  for (bool dialog : {false, true}) {
    // Starting from true shows that the failing call resets the result itself.
    VARIANT_BOOL result = VARIANT_TRUE;
    EXPECT_EQ(Open(dialog, L"TT-1", L"<FDT><FDTFunctionCall/></FDT>", &result), E_INVALIDARG);
    EXPECT_EQ(result, VARIANT_FALSE);
  }
  EXPECT_TRUE(table_.OpenUserInterfaces().empty());
  ASSERT_EQ(events_.Events().size(), 2u);
  for (const auto& event : events_.Events()) EXPECT_FALSE(event.flag);
}

// --- The test DTM's requests reach the frame's container --------------------

class DtmUserInterfaceTest : public frame_test::FrameFolderTest {
 protected:
  void SetUp() override {
    FrameFolderTest::SetUp();
    Register();
  }
  // Creation is kept out of SetUp because each test picks the FDT version, which has to be in the
  // options before the frame is built.
  void Start(frame::FdtVersion version) {
    frame::FrameOptions options;
    options.schemaFolder = platform::Widen(DTM_SOURCE_DIR "/data/schemas");
    options.fdtVersion = version;
    frame_ = std::make_unique<frame::Frame>(options);
    std::string error;
    instance_ = frame_->CreateNew(frame_test::kTestDtmProgId, L"TT-7", frame::PersistenceKind::Stream, &error);
    ASSERT_NE(instance_, nullptr) << error;
    generic_ = instance_->As<IGenericDtm>();
    ASSERT_TRUE(generic_);
  }
  void TearDown() override {
    // The interface pointer is released while the frame still exists; the base fixture is torn
    // down last.
    generic_ = nullptr;
    frame_.reset();
    FrameFolderTest::TearDown();
  }
  // Groups events by form, not by time: every tabbed open precedes every dialog open, whatever
  // order they were made in.
  std::vector<frame::FrameEvent> Opens() {
    auto tabbed = frame_->Container().Events().Of(FrameEventKind::OpenUserInterface, L"TT-7");
    auto dialogs = frame_->Container().Events().Of(FrameEventKind::OpenDialogUserInterface, L"TT-7");
    tabbed.insert(tabbed.end(), dialogs.begin(), dialogs.end());
    return tabbed;
  }

  // Declared ahead of the frame and the interface pointer so that it is destroyed after them,
  // keeping COM initialised while they are released.
  com::ScopedCoInit coInit_;
  std::unique_ptr<frame::Frame> frame_;
  frame::DtmInstance* instance_ = nullptr;
  com::ComPtr<IGenericDtm> generic_;
};

// A function without a use case goes straight to the frame; only an FDT 1.2.1
// frame is asked for a dialog.
constexpr INT kPlainFunction = 4242;

TEST_F(DtmUserInterfaceTest, AnFdt12FrameGetsDialogsAsTabbedUserInterfacesAndClosesThem) {
  Start({1, 2, 0, 0});
  ASSERT_EQ(generic_->OpenActiveXControl(kPlainFunction), S_OK);
  ASSERT_EQ(generic_->OpenDialogActiveXControl(kPlainFunction), S_OK);
  const auto opens = Opens();
  ASSERT_EQ(opens.size(), 2u);
  // Both events must be of the tabbed kind, although the second call asked for a dialog.
  for (const auto& event : opens) {
    EXPECT_EQ(event.kind, FrameEventKind::OpenUserInterface);
    EXPECT_EQ(event.number, kPlainFunction);
    EXPECT_TRUE(event.flag);
  }
  const auto open = frame_->Container().UserInterfaces().OpenUserInterfaces();
  ASSERT_EQ(open.size(), 2u);

  // The DTM closes after its call has returned (posted to its window).
  const std::wstring id = open[0].invokeId;
  ASSERT_EQ(generic_->CloseActiveXByInvokeID(com::Bstr(id).get()), S_OK);
  auto& events = frame_->Container().Events();
  // The posted close is handled only while messages are pumped, so the test pumps until the event
  // appears or ten seconds pass. Checking the table straight after the call would be too early.
  ASSERT_TRUE(frame_->PumpUntil([&] { return events.Count(FrameEventKind::CloseUserInterface, id) == 1; },
                                std::chrono::seconds(10)));
  ASSERT_EQ(frame_->Container().UserInterfaces().OpenUserInterfaces().size(), 1u);
  EXPECT_EQ(frame_->Container().UserInterfaces().OpenUserInterfaces()[0].invokeId, open[1].invokeId);
}

TEST_F(DtmUserInterfaceTest, AnFdt121FrameIsAskedForADialogAndARefusalFallsBackToTabbed) {
  Start(frame::kFdt121);
  ASSERT_TRUE(instance_->GotFrameInformation());
  ASSERT_EQ(generic_->OpenDialogActiveXControl(kPlainFunction), S_OK);
  auto opens = Opens();
  ASSERT_EQ(opens.size(), 1u);
  EXPECT_EQ(opens[0].kind, FrameEventKind::OpenDialogUserInterface);
  ASSERT_EQ(frame_->Container().UserInterfaces().OpenUserInterfaces().size(), 1u);
  EXPECT_TRUE(frame_->Container().UserInterfaces().OpenUserInterfaces()[0].dialog);

  // A frame that cannot open dialogs: the DTM asks for the tabbed form instead.
  frame_->Container().UserInterfaces().SetAnswers({.openDialog = UserInterfaceAnswer::Fail});
  // The call still succeeds although the frame fails the dialog request, because the tabbed
  // request that follows is accepted.
  ASSERT_EQ(generic_->OpenDialogActiveXControl(kPlainFunction), S_OK);
  opens = Opens();
  // Three events: the accepted dialog from before, the failed dialog and the tabbed fallback. With
  // tabbed first, index 0 is the fallback and index 1 the earlier dialog.
  ASSERT_EQ(opens.size(), 3u);
  EXPECT_EQ(opens[1].kind, FrameEventKind::OpenDialogUserInterface);  // Opens(): tabbed first, then dialogs
  EXPECT_EQ(opens[0].kind, FrameEventKind::OpenUserInterface);
  EXPECT_TRUE(opens[0].flag);
  const auto open = frame_->Container().UserInterfaces().OpenUserInterfaces();
  // The failed dialog added no entry, so the table holds the first dialog and, after it, the
  // tabbed fallback.
  ASSERT_EQ(open.size(), 2u);
  EXPECT_FALSE(open[1].dialog);
}

}  // namespace
