// The communication hand-over and release, the connect request and the
// frame's communication events of a device DTM.
#include "CommunicationFixture.h"
#include "CoreLib/DtmLib/UploadDownload/TransferCancelEvent.h"

namespace communication_test {
namespace {

using DtmLib::DtmState;

// ---------------------------------------------------------------------------
// Connect request
// ---------------------------------------------------------------------------

struct ConnectCase {
  const char* name;
  // Runs after a successful hand-over, so it only affects the second connect request, the one the
  // test makes itself.
  std::function<void(CommDtm&, FakeCommunication&, CountingFrame&)> arrange;
  // The answer of InitializeCommunication. It is 1 when the frame could be told of the failure, so
  // 1 does not mean that the connection was made.
  BOOL expected;
  int functionChangedCalls;  // OnFunctionChanged calls the failure made
};

// The first three cases fail while the request is built, so the frame gets no OnFunctionChanged
// and the answer is 0. The last three reach the channel; there the frame is notified once, and the
// answer depends on whether that notification succeeds: 1 for a refusal that was told, 0 when the
// telling fails as well.
TEST_F(CommunicationTest, EveryFailedConnectRequestClearsThePendingFlag) {
  const ConnectCase cases[] = {
      {"no request document", [](CommDtm& d, auto&, auto&) { d.connectDocument = nullptr; }, 0, 0},
      {"document without builder",
       [](CommDtm& d, auto&, auto&) { d.connectDocument = com::MakeObject<BuilderlessDocument>(); }, 0, 0},
      {"build fails",
       [](CommDtm& d, auto&, auto&) { d.connectDocument = com::MakeObject<RequestDocument>(L"", E_OUTOFMEMORY); },
       0, 0},
      {"frame refuses, told", [](auto&, FakeCommunication& c, auto&) { c.accept = false; }, 1, 1},
      {"frame refuses, telling fails",
       [](auto&, FakeCommunication& c, CountingFrame& f) {
         c.accept = false;
         f.functionChangedResult = E_FAIL;
       },
       0, 1},
      {"call fails", [](auto&, FakeCommunication& c, auto&) { c.connectResult = E_UNEXPECTED; }, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CommDtm& dtm = Connected();
    // The frame outlives each case and keeps counting, so only the difference from here on belongs
    // to the request under test.
    const int before = events_->functionChanged;
    c.arrange(dtm, *channel_, *events_);
    // Starts from a connected status, so that the not-connected status checked below must have
    // been set by the failure.
    dtm.SetConnectionStatus(DtmLib::kConnectionConnected);
    EXPECT_EQ(dtm.InitializeCommunication(), c.expected);
    EXPECT_FALSE(dtm.ConnectPending());
    EXPECT_EQ(events_->functionChanged - before, c.functionChangedCalls);
    // The status is checked only for the cases in which the frame was notified; for the early
    // failures the test makes no statement about it.
    if (c.functionChangedCalls > 0) {
      EXPECT_EQ(dtm.ConnectionStatus(), DtmLib::kConnectionNotConnected);
    }
    // Frame and channel are shared by the cases. Without the reset and the new channel, a scripted
    // refusal or failure would also hit the hand-over in the next Connected().
    events_->functionChangedResult = S_OK;
    channel_ = com::MakeObject<FakeCommunication>();
  }
}

TEST_F(CommunicationTest, AcceptedConnectRequestStaysPendingUntilTheResponse) {
  CommDtm& dtm = Connected();
  EXPECT_EQ(channel_->connects, 1);
  EXPECT_EQ(channel_->lastRequest, L"<connect/>");
  // 32 hexadecimal digits and 4 hyphens make 36 characters; braces would make it 38.
  EXPECT_EQ(channel_->lastInvokeId.size(), 36u);  // a GUID without braces
  EXPECT_TRUE(dtm.ConnectPending());

  com::Bstr id(L"id"), response(L"<response/>");
  dtm.SetState(DtmLib::DtmStateConfigured);  // a response outside communication is refused
  // The refused response still returns S_OK, so the refusal shows only in the flag that stays set
  // and in the handler that was not called.
  EXPECT_EQ(dtm.OnConnectResponse(id.get(), response.get()), S_OK);
  EXPECT_TRUE(dtm.ConnectPending());
  EXPECT_TRUE(dtm.connectResponses.empty());

  dtm.SetState(DtmLib::DtmStateCommunicationSet);
  // S_FALSE differs from the plain S_OK of the refused response, so it proves that the handler's
  // own result is passed on.
  dtm.connectResponseResult = S_FALSE;
  EXPECT_EQ(dtm.OnConnectResponse(id.get(), response.get()), S_FALSE);
  EXPECT_FALSE(dtm.ConnectPending());
  EXPECT_EQ(dtm.connectResponses, std::vector<std::wstring>{L"<response/>"});
}

TEST_F(CommunicationTest, ConnectRequestWithoutChannelOrUnderTheTestFrameFails) {
  {
    SCOPED_TRACE("no channel");
    CommDtm& dtm = Configured();
    EXPECT_EQ(dtm.InitializeCommunication(), 0);
    EXPECT_FALSE(dtm.ConnectPending());
    // No baseline is needed: the frame is new in this test, and the one call comes from the failed
    // request.
    EXPECT_EQ(events_->functionChanged, 1);
    EXPECT_EQ(dtm.ConnectionStatus(), DtmLib::kConnectionNotConnected);
  }
  {
    SCOPED_TRACE("test frame");
    // Has to be set before Configured(), so that the DTM sees this path from the start.
    events_->schemaPath = L"C:\\Tools\\DtmInSpector\\Schemas\\";
    CommDtm& dtm = Configured();
    VARIANT_BOOL ok = VARIANT_FALSE;
    ASSERT_EQ(dtm.SetCommunication(channel_.get(), &ok), S_OK);
    // The hand-over succeeds although its connect request counts as failed; the caller learns of
    // that only through the status.
    EXPECT_EQ(ok, VARIANT_TRUE);
    EXPECT_EQ(channel_->connects, 1);  // the request went out but counts as failed
    EXPECT_FALSE(dtm.ConnectPending());
    EXPECT_EQ(dtm.ConnectionStatus(), DtmLib::kConnectionNotConnected);
    EXPECT_EQ(dtm.PrepareToReleaseCalled(), 0);  // the frame was told: InitializeCommunication answered 1
  }
}

// ---------------------------------------------------------------------------
// SetCommunication
// ---------------------------------------------------------------------------

TEST_F(CommunicationTest, SetCommunicationRegistersTheChannel) {
  CommDtm& dtm = Configured();
  VARIANT_BOOL ok = VARIANT_FALSE;
  ASSERT_EQ(dtm.SetCommunication(channel_.get(), &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_TRUE);
  EXPECT_EQ(dtm.State(), DtmLib::DtmStateCommunicationSet);
  EXPECT_TRUE(dtm.HasCommunication());
  // A nonzero cookie stands for a registered channel; 0 means that none is registered.
  EXPECT_NE(dtm.CommunicationCookie(), 0u);
  EXPECT_EQ(channel_->connects, 1);

  // A second hand-over in state 6 is refused and changes nothing.
  auto other = com::MakeObject<FakeCommunication>();
  const DWORD cookie = dtm.CommunicationCookie();
  // The out value is still VARIANT_TRUE from the first hand-over, so the VARIANT_FALSE below must
  // come from this call. The HRESULT is S_OK even for a refusal.
  EXPECT_EQ(dtm.SetCommunication(other.get(), &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_FALSE);
  EXPECT_EQ(dtm.CommunicationCookie(), cookie);
  EXPECT_EQ(other->connects, 0);
}

TEST_F(CommunicationTest, SetCommunicationWithoutInterfaceWorksOffline) {
  CommDtm& dtm = Configured();
  VARIANT_BOOL ok = VARIANT_FALSE;
  // A null channel is a valid hand-over: the DTM still enters state 6, but without a cookie and
  // with the offline data source.
  ASSERT_EQ(dtm.SetCommunication(nullptr, &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_TRUE);
  EXPECT_EQ(dtm.State(), DtmLib::DtmStateCommunicationSet);
  EXPECT_FALSE(dtm.HasCommunication());
  EXPECT_EQ(dtm.CommunicationCookie(), 0u);
  EXPECT_EQ(dtm.DataSourceKind(), DtmLib::kDataSourceOffline);
}

// Each block starts the out value at VARIANT_TRUE, so a refusal has to write VARIANT_FALSE. The
// blocks share one channel, whose connect count must stay 0 throughout, because no hand-over gets
// past its questions and the state check.
TEST_F(CommunicationTest, SetCommunicationQuestions) {
  {
    SCOPED_TRACE("offline screens open, user says no");
    CommDtm& dtm = Configured();
    dtm.SetOfflineNavigationOpen(true);
    dtm.answers = {L"buttonNo"};
    VARIANT_BOOL ok = VARIANT_TRUE;
    ASSERT_EQ(dtm.SetCommunication(channel_.get(), &ok), S_OK);
    EXPECT_EQ(ok, VARIANT_FALSE);
    EXPECT_EQ(dtm.State(), DtmLib::DtmStateConfigured);
    EXPECT_EQ(channel_->connects, 0);
    ASSERT_EQ(dtm.questions.size(), 1u);
    EXPECT_NE(dtm.questions[0].find(L"Offline screens are open"), std::wstring::npos);
  }
  {
    SCOPED_TRACE("unsaved values, user cancels");
    CommDtm& dtm = Configured();
    dtm.SetCheckIsDirty(true);
    dtm.answers = {L"buttonCancel"};
    VARIANT_BOOL ok = VARIANT_TRUE;
    ASSERT_EQ(dtm.SetCommunication(channel_.get(), &ok), S_OK);
    EXPECT_EQ(ok, VARIANT_FALSE);
    EXPECT_EQ(dtm.State(), DtmLib::DtmStateConfigured);
    // Cancelling leaves the values marked as unsaved, unlike the answer yes in the next block.
    EXPECT_TRUE(dtm.CheckIsDirty());
    ASSERT_EQ(dtm.questions.size(), 1u);
    EXPECT_EQ(dtm.questions[0], L"buttonsYesNoCancel|Unsaved values");
  }
  {
    SCOPED_TRACE("state 4: questions asked, then refused");
    CommDtm& dtm = Configured();
    dtm.SetState(DtmLib::DtmStateInitialized);
    dtm.SetOfflineNavigationOpen(true);
    dtm.SetCheckIsDirty(true);
    // One answer for each expected question. The questions come before the state check, so the
    // user's yes takes effect although the hand-over is then refused.
    dtm.answers = {L"buttonYes", L"buttonYes"};
    VARIANT_BOOL ok = VARIANT_TRUE;
    ASSERT_EQ(dtm.SetCommunication(channel_.get(), &ok), S_OK);
    EXPECT_EQ(ok, VARIANT_FALSE);
    EXPECT_EQ(dtm.questions.size(), 2u);
    EXPECT_FALSE(dtm.CheckIsDirty());  // the answer cleared it
    EXPECT_EQ(dtm.State(), DtmLib::DtmStateInitialized);
    EXPECT_EQ(channel_->connects, 0);
  }
}

// ---------------------------------------------------------------------------
// PrepareToReleaseCommunication and ReleaseCommunication
// ---------------------------------------------------------------------------

TEST_F(CommunicationTest, PrepareAndReleaseTakeTheChannelAway) {
  CommDtm& dtm = Connected();
  // The channel never sends a response, so the connected status is set by hand to let the release
  // change it.
  dtm.SetConnectionStatus(DtmLib::kConnectionConnected);
  const int changedBefore = events_->functionChanged;

  VARIANT_BOOL ok = VARIANT_FALSE;
  // Preparing ends the use of the channel but does not leave state 6: it sends the disconnect
  // request, gives up the cookie, switches to offline data and notifies the frame. The interface
  // pointer and the state change only in ReleaseCommunication, so the two calls belong together in
  // this order.
  ASSERT_EQ(dtm.PrepareToReleaseCommunication(&ok), S_OK);
  EXPECT_EQ(ok, VARIANT_TRUE);
  EXPECT_EQ(channel_->disconnects, std::vector<std::wstring>{L"<disconnect/>"});
  EXPECT_EQ(dtm.CommunicationCookie(), 0u);
  EXPECT_EQ(dtm.DataSourceKind(), DtmLib::kDataSourceOffline);
  EXPECT_EQ(dtm.ConnectionStatus(), DtmLib::kConnectionNotConnected);
  EXPECT_EQ(events_->preparedToReleaseCommunication, 1);
  EXPECT_EQ(events_->functionChanged, changedBefore + 1);
  EXPECT_EQ(dtm.PrepareToReleaseCalled(), 1);
  EXPECT_EQ(dtm.State(), DtmLib::DtmStateCommunicationSet);
  EXPECT_TRUE(dtm.HasCommunication());  // kept until the release

  ASSERT_EQ(dtm.ReleaseCommunication(&ok), S_OK);
  EXPECT_EQ(ok, VARIANT_TRUE);
  EXPECT_EQ(dtm.State(), DtmLib::DtmStateConfigured);
  EXPECT_FALSE(dtm.HasCommunication());
  EXPECT_FALSE(dtm.ConnectPending());
  // A timeout of 0 only polls: WAIT_TIMEOUT means that the online event is not signalled after the
  // release.
  EXPECT_EQ(WaitForSingleObject(dtm.EventOnline(), 0), static_cast<DWORD>(WAIT_TIMEOUT));

  ASSERT_EQ(dtm.ReleaseCommunication(&ok), S_OK);  // second release: refused in state 5
  EXPECT_EQ(ok, VARIANT_FALSE);
}

TEST_F(CommunicationTest, PrepareToReleaseRefusalsAndFailures) {
  {
    SCOPED_TRACE("upload running");
    CommDtm& dtm = Connected();
    dtm.SetUpDownloadRunning(true);
    VARIANT_BOOL ok = VARIANT_TRUE;
    ASSERT_EQ(dtm.PrepareToReleaseCommunication(&ok), S_OK);
    EXPECT_EQ(ok, VARIANT_FALSE);
    // The refusal comes before any step of the release, so the cookie is still valid and no
    // disconnect request was sent.
    EXPECT_NE(dtm.CommunicationCookie(), 0u);
    EXPECT_TRUE(channel_->disconnects.empty());
    dtm.SetUpDownloadRunning(false);
  }
  {
    SCOPED_TRACE("frame fails the prepared notification");
    // A new channel keeps the scripted disconnect failure and the recorded requests apart from the
    // other blocks.
    channel_ = com::MakeObject<FakeCommunication>();
    CommDtm& dtm = Connected();
    events_->preparedResult = E_ACCESSDENIED;
    channel_->disconnectResult = E_FAIL;  // logged, does not stop the release
    VARIANT_BOOL ok = VARIANT_TRUE;
    // The frame's own error code is returned. The cookie is 0 all the same, so a failed
    // notification does not undo the steps already taken.
    EXPECT_EQ(dtm.PrepareToReleaseCommunication(&ok), E_ACCESSDENIED);
    EXPECT_EQ(ok, VARIANT_FALSE);
    EXPECT_EQ(dtm.CommunicationCookie(), 0u);
    events_->preparedResult = S_OK;
  }
  {
    SCOPED_TRACE("online screens under the test frame: no question");
    // Written in lower case and with forward slashes, while the connect test uses mixed case and
    // backslashes: both are taken for the test frame.
    events_->schemaPath = L"/opt/dtminspector/schemas/";
    channel_ = com::MakeObject<FakeCommunication>();
    CommDtm& dtm = Connected();
    // No answer is prepared, so a question would be recorded and its dialog would fail; the empty
    // list below shows that none was asked.
    dtm.SetOnlineNavigationOpen(true);
    VARIANT_BOOL ok = VARIANT_FALSE;
    ASSERT_EQ(dtm.PrepareToReleaseCommunication(&ok), S_OK);
    EXPECT_EQ(ok, VARIANT_TRUE);
    EXPECT_TRUE(dtm.questions.empty());
  }
}

TEST_F(CommunicationTest, ReleaseReturnsTheFramesFailure) {
  CommDtm& dtm = Connected();
  // Set only after Connected(), so that the hand-over is not affected and the failure meets the
  // release alone. The DTM still goes back to state 5: the caller gets the error, but the channel
  // counts as released.
  events_->functionChangedResult = E_ABORT;
  VARIANT_BOOL ok = VARIANT_TRUE;
  EXPECT_EQ(dtm.ReleaseCommunication(&ok), E_ABORT);
  EXPECT_EQ(ok, VARIANT_FALSE);
  EXPECT_EQ(dtm.State(), DtmLib::DtmStateConfigured);
  events_->functionChangedResult = S_OK;
  DWORD zero = 0;
  // A cookie of 0 means nothing is registered; revoking it succeeds and leaves it at 0, so callers
  // need not test for it first.
  EXPECT_EQ(dtm.RevokeInterfaceFromGlobal(zero), S_OK);
  EXPECT_EQ(zero, 0u);
}

// ---------------------------------------------------------------------------
// Events
// ---------------------------------------------------------------------------

TEST_F(CommunicationTest, AbortReportsAndReturnsToCommunicationSet) {
  CommDtm& dtm = Connected();
  dtm.SetState(DtmLib::DtmStateReserved8);
  ASSERT_EQ(dtm.OnAbort(nullptr), S_OK);
  EXPECT_EQ(dtm.ConnectionStatus(), DtmLib::kConnectionAborted);
  EXPECT_EQ(dtm.State(), DtmLib::DtmStateCommunicationSet);
  EXPECT_EQ(events_->errorMessages, std::vector<std::wstring>{L"Communication aborted"});
  EXPECT_EQ(events_->onlineStates, std::vector<bool>{false});

  dtm.SetState(DtmLib::DtmStateReserved9);
  // With the notification failing, OnAbort returns that error and neither changes the state nor
  // reports a second message.
  events_->functionChangedResult = E_FAIL;
  EXPECT_EQ(dtm.OnAbort(nullptr), E_FAIL);
  EXPECT_EQ(dtm.State(), DtmLib::DtmStateReserved9);  // nothing after the failed notification
  EXPECT_EQ(events_->errorMessages.size(), 1u);
  events_->functionChangedResult = S_OK;

  dtm.SetState(DtmLib::Zombie);
  EXPECT_EQ(dtm.OnDisconnectResponse(nullptr, nullptr), S_OK);  // in any state
  // One entry is from the first abort; the failed abort and the disconnect response together added
  // the other two.
  EXPECT_EQ(events_->onlineStates.size(), 3u);
  // The abort is refused in this state. S_OK alone does not show that, but the number of online
  // reports stays at 3.
  EXPECT_EQ(dtm.OnAbort(nullptr), S_OK);  // refused
  EXPECT_EQ(events_->onlineStates.size(), 3u);
  dtm.SetState(DtmLib::DtmStateCommunicationSet);
}

TEST_F(CommunicationTest, CancelActionSignalsTheRunningTransfer) {
  CommDtm& dtm = Connected();
  // The object gets a handle of its own (it closes it once it has signalled);
  // the test watches the event through the transfer's other handle.
  DtmLib::TransferCancelHandles handles;
  ASSERT_TRUE(DtmLib::CreateTransferCancelEvent(&handles));
  HANDLE cancel = handles.worker;
  dtm.SetCancelEvent(handles.owner);
  dtm.SetUpDownloadRunning(true);
  VARIANT_BOOL ok = VARIANT_TRUE;

  dtm.SetState(DtmLib::DtmStateReserved8);
  // In this state the action is refused although a transfer is marked as running, and the event
  // stays unsignalled.
  ASSERT_EQ(dtm.CancelAction(nullptr, &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_FALSE);
  EXPECT_EQ(WaitForSingleObject(cancel, 0), static_cast<DWORD>(WAIT_TIMEOUT));

  dtm.SetState(DtmLib::DtmStateReserved9);
  // Here the cancel is accepted: it signals the event, gives up the handle and clears the running
  // flag in one call. That is why the same call below, with nothing left to cancel, answers
  // VARIANT_FALSE.
  ASSERT_EQ(dtm.CancelAction(nullptr, &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_TRUE);
  EXPECT_EQ(WaitForSingleObject(cancel, 0), static_cast<DWORD>(WAIT_OBJECT_0));
  EXPECT_EQ(dtm.CancelEvent(), nullptr);
  EXPECT_FALSE(dtm.UpDownloadRunning());

  ASSERT_EQ(dtm.CancelAction(nullptr, &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_FALSE);
  // Only the worker's handle is closed here; closing the owner's handle as well would close it
  // twice.
  CloseHandle(cancel);
  dtm.SetState(DtmLib::DtmStateCommunicationSet);
}

}  // namespace
}  // namespace communication_test
