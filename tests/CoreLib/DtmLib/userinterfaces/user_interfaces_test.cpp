// The DTM object's user interfaces: the pop-up admission rule, opening a
// function's screen through the frame, closing and releasing registered
// containers, and the close deferred through the hidden window.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "tests/CoreLib/DtmLib/userinterfaces/UiFixture.h"
#include "tests/support/FrameThread.h"

namespace ui_test {
namespace {

// Runs a UiDtm against a recording frame and compares its bookkeeping with what the frame was
// asked to do. Opening passes the admission check, enters the function id in the online or offline
// list, raises a counter and calls the frame. The recording frame creates no container, so tests
// that close something call Register themselves, as a started user interface would. Closing undoes
// the list entry and the counters but keeps the registration, while releasing ends that too. The
// last test moves the DTM to a frame thread, because a deferred close needs a message queue.
const wchar_t kScreenErrorText[] = L"A popup screen is open. Please close it to open another popup screen.";

// ---------------------------------------------------------------------------
// Pop-up admission
// ---------------------------------------------------------------------------

struct PopupCase {
  // Goes to SCOPED_TRACE, so a failing row is reported by name.
  const char* name;
  std::vector<LONG> open;  // the list passed in
  BYTE popupOnPopup;       // count before
  LONG functionId;
  // 1 marks a pop-up-on-pop-up screen, and its admission raises the counter; 0 leaves the counter
  // alone.
  LONG flag;
  LONG expected;  // 1 refused, 0 admitted
};

TEST_F(UiTest, PopupAdmissionFollowsPairsPopupOnPopupAndOpenScreens) {
  // An ordinary screen is refused when another one is in its own list, a flag-1 screen when the
  // counter is already 1, whichever list the first is in. The ids 318 to 332 form pairs eight
  // apart (318 with 326, 320 with 328) and are checked against their partner alone: 320 is
  // admitted beside 318 and 101. An id already in the list is refused in each group.
  const PopupCase cases[] = {
      {"ordinary screen, empty list", {}, 0, 101, 0, 0},
      {"second ordinary screen of a list", {101}, 0, 102, 0, 1},
      {"ordinary screen while only the other list has a flag-1 screen", {}, 1, 102, 0, 0},
      {"flag-1 screen while ordinary screens are open", {101, 102}, 0, 110, 1, 0},
      {"second flag-1 screen, same list", {101, 110}, 1, 111, 1, 1},
      {"second flag-1 screen, first in the other list", {}, 1, 111, 1, 1},
      {"already open flag-1 screen", {110}, 0, 110, 1, 1},
      {"already open ordinary screen", {101}, 0, 101, 0, 1},
      {"318 refused while 326 open", {326}, 0, 318, 0, 1},
      {"326 refused while 318 open", {318}, 0, 326, 0, 1},
      {"320 refused while 328 open", {328}, 0, 320, 0, 1},
      {"328 refused while 320 open", {320}, 0, 328, 0, 1},
      {"322 refused while 330 open", {330}, 0, 322, 0, 1},
      {"330 refused while 322 open", {322}, 0, 330, 0, 1},
      {"324 refused while 332 open", {332}, 0, 324, 0, 1},
      {"332 refused while 324 open", {324}, 0, 332, 0, 1},
      {"paired id looks only at its partner", {318, 101}, 0, 320, 0, 0},
      {"paired id ignores the pop-up-on-pop-up count", {}, 1, 326, 1, 0},
      {"already open paired id", {326}, 0, 326, 0, 1},
  };
  UiDtm& dtm = CreateUiDtm();
  for (const PopupCase& c : cases) {
    SCOPED_TRACE(c.name);
    dtm.dialogs.clear();
    // The counter is a member of the DTM and would carry over from the previous row, unlike the
    // list, which is passed in.
    dtm.SetPopupOnPopupCount(c.popupOnPopup);
    // An admission appends to the list it is given, so the row's own vector has to be copied.
    std::vector<LONG> list = c.open;
    DtmLogCapture log;
    EXPECT_EQ(dtm.IsPopUpOpen(c.functionId, c.flag, list), c.expected);
    if (c.expected == 0) {
      std::vector<LONG> admitted = c.open;
      admitted.push_back(c.functionId);
      EXPECT_EQ(list, admitted);
      // The flag alone decides about the counter. The row for 326 with flag 1 goes from 1 to 2,
      // although the paired ids do not look at the counter.
      EXPECT_EQ(dtm.PopupOnPopupCount(), c.popupOnPopup + (c.flag == 1 ? 1 : 0));
      EXPECT_TRUE(dtm.dialogs.empty());
    } else {
      // A refusal leaves list and counter exactly as they were and tells the user once.
      EXPECT_EQ(list, c.open);
      EXPECT_EQ(dtm.PopupOnPopupCount(), c.popupOnPopup);
      ASSERT_EQ(dtm.dialogs.size(), 1u);
      const DialogCall& d = dtm.dialogs[0];
      EXPECT_EQ(d.messageType, L"messageStop");
      EXPECT_EQ(d.buttons, L"buttonsOk");
      EXPECT_EQ(d.defaultButton, L"buttonOk");
      EXPECT_EQ(d.title, L"Screen Error");
      EXPECT_EQ(d.text, kScreenErrorText);
      EXPECT_EQ(log.At("ERROR", "OpenDialogActiveXControl  : A screen already Opened").size(), 1u);
    }
  }
}

TEST_F(UiTest, AFailedScreenErrorDialogIsLoggedAndTheScreenStillRefused) {
  UiDtm& dtm = CreateUiDtm();
  dtm.dialogResult = E_FAIL;
  std::vector<LONG> list{101};
  DtmLogCapture log;
  // The answer does not depend on the dialog: the screen is refused even if the user could not be
  // told.
  EXPECT_EQ(dtm.IsPopUpOpen(102, 0, list), 1);
  EXPECT_EQ(log.At("ERROR", "OpenDialogActiveXControl  failed in ShowUserDialog hr : ").size(), 1u);
  EXPECT_EQ(list, std::vector<LONG>{101});
}

// ---------------------------------------------------------------------------
// Opening a function's user interface
// ---------------------------------------------------------------------------

TEST_F(UiTest, OpenDialogChoosesDialogOrTabbedOpeningByFrame) {
  struct Case {
    const char* name;
    SHORT releaseVersion;
    std::wstring schemaPath;
    bool frameOffersDialogs;
    FakeFdtActiveX::Kind expected;
  };
  // The first row meets all conditions for dialog opening: a release version, the plain schema
  // folder and a frame with IFdtActiveX2. Each later row breaks one of them and falls back to the
  // tabbed Open.
  const Case cases[] = {
      {"FDT 1.2.1 frame", 1, L"C:\\Frame\\Schemas\\", true, FakeFdtActiveX::Kind::OpenDialog},
      {"frame without release version", 0, L"C:\\Frame\\Schemas\\", true, FakeFdtActiveX::Kind::Open},
      {"frame with its own schema folder", 1, L"D:\\QuillMoor\\Schemas\\", true, FakeFdtActiveX::Kind::Open},
      {"frame without IFdtActiveX2", 1, L"C:\\Frame\\Schemas\\", false, FakeFdtActiveX::Kind::Open},
  };
  UiDtm& dtm = CreateUiDtm();
  dtm.SetConnectionStatus(DtmLib::kConnectionConnected);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dtm.SetFrameReleaseVersion(c.releaseVersion);
    dtm.SetXmlSchemaPath(c.schemaPath);
    ActiveX().offerActiveX2 = c.frameOffersDialogs;
    // The recorder keeps the calls of earlier rows, so the check is for one more call than before.
    const auto before = ActiveX().Calls().size();
    // A successful opening leaves 102 in the offline list; without this the next row would be
    // refused as already open.
    dtm.OfflineIds().clear();
    EXPECT_EQ(dtm.OpenDialogActiveXControl(102), S_OK);
    const auto calls = ActiveX().Calls();
    ASSERT_EQ(calls.size(), before + 1);
    EXPECT_EQ(calls.back().kind, c.expected);
    EXPECT_EQ(calls.back().systemTagOrInvokeId, L"Tag1");
    EXPECT_NE(calls.back().functionCall.find(L"functionId=\"102\""), std::wstring::npos) << calls.back().functionCall;
    EXPECT_EQ(dtm.OfflineIds(), std::vector<LONG>{102});  // OfflineOnline screens go to the offline list
  }
}

TEST_F(UiTest, OpenDialogRefusalsAskNothingOfTheFrame) {
  UiDtm& dtm = CreateUiDtm();
  dtm.SetFrameReleaseVersion(1);

  // An online screen while not connected.
  dtm.SetConnectionStatus(DtmLib::kConnectionNotConnected);
  // Not being connected is no error to the caller: the result is S_OK, and neither list nor
  // counter moves.
  EXPECT_EQ(dtm.OpenDialogActiveXControl(101), S_OK);
  EXPECT_TRUE(dtm.OnlineIds().empty());
  EXPECT_EQ(dtm.ScreenCount(), 0);

  // The observer opens nothing; "Observer" is not the observer.
  dtm.SetUserLevelDirect(L"observer");
  // 201 is a method usable offline, so the user level is all that stops it here. The attempt must
  // not use up the single method slot.
  EXPECT_EQ(dtm.OpenDialogActiveXControl(201), S_OK);
  EXPECT_EQ(dtm.MethodCount(), 0);
  EXPECT_TRUE(ActiveX().Calls().empty());
  // The comparison is case-sensitive: with the capital letter the same call goes through below.
  dtm.SetUserLevelDirect(L"Observer");

  // One method at a time: the second is refused with the user told.
  EXPECT_EQ(dtm.OpenDialogActiveXControl(201), S_OK);
  EXPECT_EQ(dtm.MethodCount(), 1);
  // S_FALSE marks a refusal the user was told about, unlike the silent S_OK refusals above.
  EXPECT_EQ(dtm.OpenDialogActiveXControl(201), S_FALSE);
  EXPECT_EQ(dtm.MethodCount(), 1);
  ASSERT_EQ(dtm.dialogs.size(), 1u);
  EXPECT_EQ(dtm.dialogs[0].title, L"Method Error");
  EXPECT_EQ(dtm.dialogs[0].text, L"A method is already running.\nPlease close the running method to execute another");
  EXPECT_EQ(ActiveX().Calls().size(), 1u);

  // A second ordinary screen of the same list.
  EXPECT_EQ(dtm.OpenDialogActiveXControl(102), S_OK);
  // 102 is open in the same offline list, but a pop-up-on-pop-up screen may be opened over an
  // ordinary one.
  EXPECT_EQ(dtm.OpenDialogActiveXControl(110), S_OK);  // pop-up on pop-up
  EXPECT_EQ(dtm.ScreenCount(), 2);
  EXPECT_EQ(dtm.OpenDialogActiveXControl(102), S_FALSE);
  EXPECT_EQ(dtm.ScreenCount(), 2);
  // One method and two screens reached the frame. The method has its own counter, which is why
  // ScreenCount is 2 and not 3.
  EXPECT_EQ(ActiveX().Calls().size(), 3u);
}

TEST_F(UiTest, AMissingFunctionCallTemplateOpensNothingAndStaysMissing) {
  // Removed before the DTM exists, so no copy of the template can have been cached yet.
  fs::remove(folder_ / "data" / "FunctionCallTemplate.xml");
  UiDtm& dtm = CreateUiDtm();
  DtmLogCapture log;
  // The result is S_OK although nothing opens; the log shows which step failed.
  EXPECT_EQ(dtm.OpenActiveXControl(102), S_OK);
  EXPECT_EQ(log.At("ERROR", "CDeviceDtmBase::BuildFunctionCallDocument GetFileData failed").size(), 1u);
  // The empty text is cached: the second attempt fails in the parse step.
  fs::copy_file(fs::path(DTM_SOURCE_DIR) / "data" / "FunctionCallTemplate.xml",
                folder_ / "data" / "FunctionCallTemplate.xml");
  // The restored file is not read: the cached empty text passes the loading step and fails as XML.
  EXPECT_EQ(dtm.OpenActiveXControl(102), S_OK);
  EXPECT_EQ(log.At("ERROR", "CDeviceDtmBase::BuildFunctionCallDocument Parse failed").size(), 1u);
  EXPECT_TRUE(ActiveX().Calls().empty());
}

// ---------------------------------------------------------------------------
// Close and release
// ---------------------------------------------------------------------------

TEST_F(UiTest, AClosedScreenLeavesItsListAndCountsButStaysRegistered) {
  UiDtm& dtm = CreateUiDtm();
  dtm.SetConnectionStatus(DtmLib::kConnectionConnected);
  ASSERT_EQ(dtm.OpenDialogActiveXControl(101), S_OK);  // online list
  ASSERT_EQ(dtm.OpenDialogActiveXControl(102), S_OK);  // offline list
  ASSERT_EQ(dtm.OpenDialogActiveXControl(111), S_OK);  // online, pop-up on pop-up
  ASSERT_EQ(dtm.ScreenCount(), 3);
  ASSERT_EQ(dtm.PopupOnPopupCount(), 1);
  // 101 is deliberately left without a container, so its id should survive the closing of the
  // other two.
  auto settings = Register(dtm, 102, L"{A-102}");
  auto live = Register(dtm, 111, L"{A-111}");

  // The frame refuses: nothing changes.
  ActiveX().closeAnswer = VARIANT_FALSE;
  // 1 reports that the user interface is still open, 0 that it was closed.
  EXPECT_EQ(dtm.CloseActiveXByInvokeIDInternal(L"{A-102}"), 1);
  EXPECT_TRUE(dtm.IsOpen(L"{A-102}"));
  EXPECT_EQ(dtm.OfflineIds(), std::vector<LONG>{102});
  EXPECT_EQ(dtm.ScreenCount(), 3);

  ActiveX().closeAnswer = VARIANT_TRUE;
  EXPECT_EQ(dtm.CloseActiveXByInvokeIDInternal(L"{A-102}"), 0);
  EXPECT_FALSE(dtm.IsOpen(L"{A-102}"));
  EXPECT_TRUE(dtm.IsRegistered(L"{A-102}"));
  EXPECT_TRUE(dtm.OfflineIds().empty());
  // Closing the offline screen must not touch the online list, nor the order of its entries.
  EXPECT_EQ(dtm.OnlineIds(), (std::vector<LONG>{101, 111}));
  EXPECT_EQ(dtm.ScreenCount(), 2);
  EXPECT_EQ(dtm.LastClosedProgId(), L"DtmVarn.DtmGuiContainer");

  // This variant gets the container and not an id, and asks the frame to close {A-111}, the invoke
  // id the container was created with.
  EXPECT_EQ(dtm.CloseActiveX(live.get()), S_OK);
  EXPECT_EQ(dtm.OnlineIds(), std::vector<LONG>{101});
  EXPECT_EQ(dtm.PopupOnPopupCount(), 0);
  // Three screens were opened and two closed; 101 remains.
  EXPECT_EQ(dtm.ScreenCount(), 1);
  // {A-102} appears twice because the refused attempt was put to the frame as well.
  EXPECT_EQ(ActiveX().ClosedIds(), (std::vector<std::wstring>{L"{A-102}", L"{A-102}", L"{A-111}"}));
}

TEST_F(UiTest, ClosingAnOfflinePopupOnPopupScreenAdmitsTheNextOne) {
  UiDtm& dtm = CreateUiDtm();
  dtm.SetConnectionStatus(DtmLib::kConnectionConnected);
  ASSERT_EQ(dtm.OpenDialogActiveXControl(110), S_OK);  // offline list, pop-up on pop-up
  auto trend = Register(dtm, 110, L"{A-110}");
  // 111 would go to the online list, which is empty. What refuses it is the counter of 1 that both
  // lists share.
  ASSERT_EQ(dtm.OpenDialogActiveXControl(111), S_FALSE);
  ASSERT_EQ(dtm.CloseActiveXByInvokeIDInternal(L"{A-110}"), 0);
  EXPECT_EQ(dtm.PopupOnPopupCount(), 0);
  EXPECT_EQ(dtm.OpenDialogActiveXControl(111), S_OK);
}

TEST_F(UiTest, ReleaseEndsTheRegistrationAndTheMethodAndASecondReleaseOnlyLogs) {
  UiDtm& dtm = CreateUiDtm();
  ASSERT_EQ(dtm.OpenDialogActiveXControl(201), S_OK);
  auto method = Register(dtm, 201, L"{M-201}");
  // One reference is held by the test and one by the DTM's registration; the release has to give
  // up the second.
  ASSERT_EQ(method->RefCount(), 2u);
  EXPECT_EQ(dtm.ReleaseActiveX(com::Bstr(L"{M-201}").get()), S_OK);
  EXPECT_EQ(method->RefCount(), 1u);
  EXPECT_FALSE(dtm.IsRegistered(L"{M-201}"));
  EXPECT_FALSE(dtm.IsOpen(L"{M-201}"));
  EXPECT_EQ(dtm.MethodCount(), 0);
  EXPECT_EQ(dtm.OpenDialogActiveXControl(201), S_OK);  // admitted again
  DtmLogCapture log;
  EXPECT_EQ(dtm.ReleaseActiveX(com::Bstr(L"{M-201}").get()), S_OK);
  EXPECT_EQ(log.At("ERROR", "CDeviceDtmBase::ReleaseActiveX invokeid not found _ContainerMap").size(), 1u);
  // The repeated release finds no container, so it must not lower the counter, which by now
  // belongs to the method opened in between.
  EXPECT_EQ(dtm.MethodCount(), 1);
}

TEST_F(UiTest, NavigationBookkeepingDiffersBetweenCloseAndRelease) {
  UiDtm& dtm = CreateUiDtm();
  auto offline = Register(dtm, 301, L"{N-301}");
  auto online = Register(dtm, 302, L"{N-302}");

  // Sets flags, handles and the dirty check directly, so both navigations count as open whatever
  // the registrations did before.
  dtm.SetNavigation(true, true, L"{N-301}", L"{N-302}");
  ASSERT_EQ(dtm.CloseActiveXByInvokeIDInternal(L"{N-301}"), 0);
  EXPECT_FALSE(dtm.OfflineNavigationOpen());
  EXPECT_TRUE(dtm.OnlineNavigationOpen());  // the online navigation is still open
  EXPECT_TRUE(dtm.OfflineUiHandle().empty());
  EXPECT_EQ(dtm.OnlineUiHandle(), L"{N-302}");
  // SetNavigation had set it to true, so closing the navigation is what cleared it.
  EXPECT_FALSE(dtm.CheckIsDirty());

  // The close above changed this state, so it is set up again before the release is tried.
  dtm.SetNavigation(true, true, L"{N-301}", L"{N-302}");
  ASSERT_EQ(dtm.ReleaseActiveX(com::Bstr(L"{N-302}").get()), S_OK);
  EXPECT_TRUE(dtm.OfflineNavigationOpen());  // a release keeps the other one open
  EXPECT_FALSE(dtm.OnlineNavigationOpen());
  EXPECT_EQ(dtm.OfflineUiHandle(), L"{N-301}");
  EXPECT_TRUE(dtm.OnlineUiHandle().empty());
}

// "Online screens are open" holds exactly while a user interface of an
// online-only use case is registered and not yet closed or released:
// screens, navigation containers and methods alike.
TEST_F(UiTest, OnlineFlagFollowsTheOnlineUserInterfacesThatAreOpen) {
  UiDtm& dtm = CreateUiDtm();
  dtm.SetConnectionStatus(DtmLib::kConnectionConnected);
  ActiveX().closeAnswer = VARIANT_TRUE;
  auto settings = Register(dtm, 102, L"{A-102}");  // offline and online
  auto method = Register(dtm, 201, L"{M-201}");    // offline and online
  // 102 and 201 are configured as OfflineOnline, so registering them does not raise the flag.
  EXPECT_FALSE(dtm.OnlineNavigationOpen());
  auto overview = Register(dtm, 101, L"{A-101}");
  EXPECT_TRUE(dtm.OnlineNavigationOpen());
  auto live = Register(dtm, 111, L"{A-111}");
  auto navigation = Register(dtm, 302, L"{N-302}");
  ASSERT_EQ(dtm.CloseActiveXByInvokeIDInternal(L"{A-101}"), 0);
  // 111 and 302 are still open, so closing 101 must not lower the flag. It follows the remaining
  // interfaces, not the latest event.
  EXPECT_TRUE(dtm.OnlineNavigationOpen());
  EXPECT_EQ(dtm.ReleaseActiveX(com::Bstr(L"{A-111}").get()), S_OK);
  EXPECT_TRUE(dtm.OnlineNavigationOpen());
  EXPECT_EQ(dtm.ReleaseActiveX(com::Bstr(L"{N-302}").get()), S_OK);
  // 302 was the last online one. Both paths, the close of 101 and the two releases, have counted.
  EXPECT_FALSE(dtm.OnlineNavigationOpen());
  // The offline-and-online ones left open do not count.
  EXPECT_TRUE(dtm.IsOpen(L"{A-102}"));
  EXPECT_TRUE(dtm.IsOpen(L"{M-201}"));
  // A closed online screen opened again counts again.
  auto again = Register(dtm, 101, L"{A-101b}");
  // {A-101} is still registered after its close, so the reopened screen comes in under a new
  // invoke id.
  EXPECT_TRUE(dtm.OnlineNavigationOpen());
  EXPECT_EQ(dtm.ReleaseActiveX(com::Bstr(L"{A-101b}").get()), S_OK);
  EXPECT_FALSE(dtm.OnlineNavigationOpen());
}

TEST_F(UiTest, CloseAllAsksMethodHostsToCloseAndTheFrameForTheRest) {
  UiDtm& dtm = CreateUiDtm();
  auto screen = Register(dtm, 102, L"{A-102}");
  auto hosted = Register(dtm, 201, L"{H-201}");
  auto host = com::MakeObject<FakeMethodHost>();
  // The same invoke id is now known both as a container and as a host, and CloseAllActiveXControls
  // turns to the host for it.
  ASSERT_EQ(dtm.RegisterMethodHost(host.get(), com::Bstr(L"{H-201}").get(), 201), S_OK);
  // The release comes back into the DTM while it is still closing its containers, so the walk has
  // to survive an entry vanishing from the map.
  ActiveX().onClose = [&](const std::wstring& id) {
    // A frame may release the container inside its close.
    dtm.ReleaseActiveX(com::Bstr(id).get());
  };
  EXPECT_EQ(dtm.CloseAllActiveXControls(), S_OK);
  EXPECT_EQ(host->closes, 1);
  // {H-201} is missing here because its host was asked instead; the frame is not involved for it.
  EXPECT_EQ(ActiveX().ClosedIds(), std::vector<std::wstring>{L"{A-102}"});
  EXPECT_FALSE(dtm.IsRegistered(L"{A-102}"));
  EXPECT_TRUE(dtm.IsRegistered(L"{H-201}"));  // the host's container releases itself later
  // The lambda refers to this test's local dtm, so it is taken out before the fixture is torn
  // down.
  ActiveX().onClose = nullptr;
}

// ---------------------------------------------------------------------------
// Deferred close through the hidden window
// ---------------------------------------------------------------------------

TEST_F(UiTest, ADeferredCloseRunsOnTheFrameThreadAfterTheCallerReturned) {
  test_support::FrameThread frame;
  UiDtm* dtm = nullptr;
  com::ComPtr<FakeContainer> container;
  frame.Run([&] {
    // Created on the frame thread, because the hidden window's messages are delivered to the
    // thread that made it.
    dtm = &CreateUiDtm();
    dtm->SetConnectionStatus(DtmLib::kConnectionConnected);
    ASSERT_EQ(dtm->OpenDialogActiveXControl(102), S_OK);
    container = Register(*dtm, 102, L"{D-102}");
  });
  // A failed ASSERT inside the lambda leaves just the lambda; this check ends the test itself.
  ASSERT_NE(dtm, nullptr);

  // Asked from inside the user interface that is to close: the call returns
  // before the frame is asked anything.
  std::vector<std::wstring> closedWhenReturned;
  bool openWhenReturned = false;
  frame.Run([&] {
    EXPECT_EQ(dtm->CloseActiveXByInvokeID(com::Bstr(L"{D-102}").get()), S_OK);
    // Read within the same Run as the call, before the frame thread gets back to its queue; a
    // later reading could already see the close.
    closedWhenReturned = ActiveX().ClosedIds();
    openWhenReturned = dtm->IsOpen(L"{D-102}");
  });
  EXPECT_TRUE(closedWhenReturned.empty());
  EXPECT_TRUE(openWhenReturned);

  // A marker posted behind message 2259 arrives after it has been handled.
  constexpr UINT kMarker = WM_USER + 77;
  PostMessageW(frame.Window(), kMarker, 0, 0);
  // A message that never arrives then fails the test after 30 seconds instead of hanging it.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  auto markerSeen = [&] {
    for (UINT m : frame.Handler().Messages())
      if (m == kMarker) return true;
    return false;
  };
  while (!markerSeen() && std::chrono::steady_clock::now() < giveUp)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(markerSeen());

  // Back on the frame thread, where the close ran, so the DTM's state is not read from two threads
  // at once.
  frame.Run([&] {
    EXPECT_EQ(ActiveX().ClosedIds(), std::vector<std::wstring>{L"{D-102}"});
    EXPECT_FALSE(dtm->IsOpen(L"{D-102}"));
    EXPECT_TRUE(dtm->IsRegistered(L"{D-102}"));
    EXPECT_TRUE(dtm->OfflineIds().empty());
    EXPECT_TRUE(dtm->HasHiddenWindow());
    // The DTM goes on the thread that owns its hidden window, and before Stop ends that thread.
    DestroyDtm();
    container = nullptr;
  });
  frame.Stop();
}

}  // namespace
}  // namespace ui_test
