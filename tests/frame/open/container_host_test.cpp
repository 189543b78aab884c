// The frame's windows for DTM user interfaces: which control is created, what
// it is told, how big its window becomes, and how closing goes when the
// control agrees or refuses.
#include <gtest/gtest.h>

#include "platform/ui/wnd.h"
#include "tests/frame/open/OpenFixture.h"

namespace open_test {
namespace {

using frame::CloseOutcome;
using frame::FrameEventKind;

TEST_F(UserInterfaceTest, OpenCreatesTheNamedControlAndInitsItWithTheInvokeIdAndFunctionCall) {
  std::string error;
  ASSERT_TRUE(OpenFake(L"{UI-1}", 140, &error)) << error;
  // This is a reference to the library's one record, not a copy, so the checks after Settle see
  // what the start-up changed.
  const FakeContainerRecord& record = ContainerRecord();
  EXPECT_EQ(record.initCalls, 1);
  EXPECT_EQ(record.invokeId, L"{UI-1}");
  EXPECT_EQ(frame::ReadFunctionCall(record.functionCall), 140);
  EXPECT_TRUE(record.gotDtm);
  // Both GetActiveXGuid and GetActiveXProgId of the double add to askedFor, so a count of one also
  // shows that the frame did not go on to ask for a class id once it had a ProgID.
  ASSERT_EQ(dtm_->askedFor.size(), 1u);
  EXPECT_EQ(frame::ReadFunctionCall(dtm_->askedFor[0]), 140);
  // The control's start-up waits for the frame to serve its messages.
  EXPECT_FALSE(record.startedUp);
  frame_->Settle();
  EXPECT_TRUE(record.startedUp);

  const frame::HostedUserInterface* ui = Host().Find(L"{UI-1}");
  ASSERT_NE(ui, nullptr);
  EXPECT_EQ(ui->control, kFakeContainerProgId);
  EXPECT_TRUE(IsWindow(ui->window));
  EXPECT_TRUE(IsChild(ui->window, ui->host));
  ASSERT_EQ(Events().Count(FrameEventKind::UserInterfaceShown), 1u);
  EXPECT_TRUE(Events().Of(FrameEventKind::UserInterfaceShown)[0].flag);
}

TEST_F(UserInterfaceTest, TheFrameWindowIsFittedToWhatTheControlShows) {
  ContainerSettings().pageWidth = 500;
  ContainerSettings().pageHeight = 330;
  std::string error;
  ASSERT_TRUE(OpenFake(L"{UI-1}", 140, &error)) << error;
  const frame::HostedUserInterface* ui = Host().Find(L"{UI-1}");
  RECT client{};
  GetClientRect(ui->window, &client);
  // The container has no child windows until its posted start-up runs, so there is nothing to
  // measure and the window keeps its initial width.
  EXPECT_EQ(client.right, frame::ContainerHost::kInitialWidth);  // nothing shown yet
  frame_->Settle();
  // The fit has to come after Settle, because the tab control that gives the content its size is
  // created in the deferred start-up.
  Host().FitToContent(L"{UI-1}");
  GetClientRect(ui->window, &client);
  // The tab control spans the pages with a margin of 4 pixels.
  EXPECT_EQ(client.right, 500 - 4);
  // The tab control starts at 4 and is pageHeight - 8 high, so its lower edge is at 4 + 330 - 8 =
  // 326.
  EXPECT_EQ(client.bottom, 330 - 4);
  RECT host{};
  GetClientRect(ui->host, &host);
  EXPECT_EQ(host.right, client.right);
  EXPECT_EQ(host.bottom, client.bottom);
}

// With an empty ProgID the frame has to fall back on GetActiveXGuid. The double answers without
// braces while the hosted entry shows the braced form, so the frame must accept the one and report
// the other.
TEST_F(UserInterfaceTest, TheClassIdServesWhenTheDtmNamesNoProgId) {
  dtm_->progId.clear();
  CLSID clsid{};
  ASSERT_EQ(CLSIDFromProgID(kFakeContainerProgId, &clsid), S_OK);
  dtm_->guid = com::FormatGuid(clsid, false);  // without braces, as some DTMs answer
  std::string error;
  ASSERT_TRUE(OpenFake(L"{UI-1}", 7, &error)) << error;
  EXPECT_EQ(Host().Find(L"{UI-1}")->control, com::FormatGuid(clsid, true));
  EXPECT_EQ(ContainerRecord().initCalls, 1);
}

TEST_F(UserInterfaceTest, NothingStaysOpenWhenTheControlCannotBeShown) {
  struct Case {
    const char* what;
    std::wstring progId;
    bool refuseInit;
    const char* reason;
  };
  const Case cases[] = {
      {"no control named", L"", false, "names no user interface"},
      {"unknown ProgID", L"FrameOpenTest.NoSuchContainer", false, "cannot be created"},
      {"not a DTM user interface", L"DTMControlsVarnP.DTMDataTextBox", false, "is no DTM user interface"},
      {"Init refused", kFakeContainerProgId, true, "refused its Init"},
  };
  // All cases share one frame and one invoke id. A case that left its entry behind would make the
  // next one fail for an id in use instead of for its own reason.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dtm_->progId = c.progId;
    ContainerSettings().refuseInit = c.refuseInit;
    std::string error;
    EXPECT_FALSE(OpenFake(L"{UI-X}", 9, &error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_EQ(Host().Find(L"{UI-X}"), nullptr);
    EXPECT_TRUE(Host().Hosted().empty());
    // The check for living containers comes after the frame has served its messages, so a release
    // that is put off until then still counts.
    frame_->Settle();
    EXPECT_EQ(ContainerRecord().alive, 0);
    const auto shown = Events().Of(FrameEventKind::UserInterfaceShown, L"{UI-X}");
    // Events of the earlier cases stay in the log under the same id, so only the last one belongs
    // to this case. The assertion also keeps back() from being called on an empty list.
    ASSERT_FALSE(shown.empty());
    EXPECT_FALSE(shown.back().flag);
  }
  // The refused Init was followed by a release request before the control went.
  EXPECT_EQ(ContainerRecord().prepareCalls, 1);
  EXPECT_EQ(ContainerRecord().alive, 0);
}

TEST_F(UserInterfaceTest, AReleaseTheControlRefusesKeepsItOpenUntilItAgrees) {
  // The container counts a call before it compares: call 1 is not above the limit of 1 and is
  // refused, call 2 is above it and is granted.
  ContainerSettings().refuseReleases = 1;
  std::string error;
  ASSERT_TRUE(OpenFake(L"{UI-1}", 140, &error)) << error;
  frame_->Settle();
  // The handle is copied now because Find returns null once the interface is closed, and the test
  // still has to ask whether the window is gone.
  const HWND window = Host().Find(L"{UI-1}")->window;

  EXPECT_EQ(Host().Close(L"{UI-1}"), CloseOutcome::Refused);
  ASSERT_NE(Host().Find(L"{UI-1}"), nullptr);
  EXPECT_EQ(Host().Find(L"{UI-1}")->refusedCloses, 1);
  EXPECT_TRUE(IsWindow(window));
  EXPECT_EQ(ContainerRecord().alive, 1);

  EXPECT_EQ(Host().Close(L"{UI-1}"), CloseOutcome::Closed);
  EXPECT_EQ(Host().Find(L"{UI-1}"), nullptr);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_TRUE(ContainerRecord().released);
  frame_->Settle();
  EXPECT_EQ(ContainerRecord().alive, 0);
  EXPECT_EQ(Host().Close(L"{UI-1}"), CloseOutcome::NotOpen);

  const auto released = Events().Of(FrameEventKind::UserInterfaceReleased, L"{UI-1}");
  // Three closes leave two events, one refused and one granted: closing an id that is not open
  // logs nothing.
  ASSERT_EQ(released.size(), 2u);
  EXPECT_FALSE(released[0].flag);
  EXPECT_TRUE(released[1].flag);
}

TEST_F(UserInterfaceTest, ClosingEverythingByForceReleasesARefusingControl) {
  // The limit is far above the number of release requests made here, so the container never agrees
  // and only the forced close can remove it.
  ContainerSettings().refuseReleases = 100;
  std::string error;
  ASSERT_TRUE(OpenFake(L"{UI-1}", 140, &error)) << error;
  frame_->Settle();
  Host().CloseAll(/*force=*/false);
  EXPECT_EQ(Host().Hosted().size(), 1u);
  Host().CloseAll(/*force=*/true);
  EXPECT_TRUE(Host().Hosted().empty());
  frame_->Settle();
  EXPECT_EQ(ContainerRecord().alive, 0);
}

TEST_F(UserInterfaceTest, AnInvokeIdInUseIsNotOpenedTwice) {
  std::string error;
  ASSERT_TRUE(OpenFake(L"{UI-1}", 140, &error)) << error;
  EXPECT_FALSE(OpenFake(L"{UI-1}", 141, &error));
  EXPECT_NE(error.find("in use"), std::string::npos) << error;
  EXPECT_EQ(Host().Hosted().size(), 1u);
  // The created count survives the reset in the container's constructor, so 1 proves that the
  // second open was turned down before any control was made.
  EXPECT_EQ(ContainerRecord().created, 1);
}

}  // namespace
}  // namespace open_test
