// Closing and release of a container: refusals while requests are under way
// or while the user keeps unsaved edits, the teardown in its order, the
// frame's save request after a write, closes that start inside the system.
#include "CoreLib/DtmLib/DtmImpl.h"
#include "tests/device/containers/ContainerFixture.h"
#include "tests/support/DtmLogCapture.h"

namespace container_test {
namespace {

class ContainerClosingTest : public ContainerTest {
 protected:
  // The plain use case's sheet with one data control on its screen, shown.
  FakePageControl& OpenWithControl() {
    FakePageControl& control = sheet_test_place(L"Process", sheet_test::kFirstPlace, L"damping");
    EXPECT_EQ(Open(8), VARIANT_TRUE);
    Pump();
    EXPECT_NE(Sheet(), nullptr);
    return control;
  }
  FakePageControl& sheet_test_place(const std::wstring& screen, int place, const std::wstring& item) {
    auto control = FakePageControl::Make(item, FakePageControl::kDataControl);
    sheet_test::SheetPlaces()[screen][place] = control;
    return *control;
  }
  // The user types into the control; the control reports it to its container.
  void Edit(FakePageControl& control, com::Variant typed) {
    control.value = std::move(typed);
    control.hot = VARIANT_TRUE;
    container_->UserValueChanged(&control);
  }
  // The writes a sheet makes are completed from the worker thread as they come.
  void CompleteWritesFromWorker() {
    dtm_->requestQueue->onWrite = [this](const QueueOfRequests::Request& request) { CompleteLater(request); };
  }
  VARIANT_BOOL Release() {
    VARIANT_BOOL result = VARIANT_FALSE;
    EXPECT_EQ(container_->PrepareToRelease(&result), S_OK);
    return result;
  }
  int Writes() const {
    int n = 0;
    for (const auto& request : dtm_->requestQueue->requests) n += request.write;
    return n;
  }
};

// A release asked for while a synchronous read through the container waits
// is refused with the notice and counted; once the read has completed the
// next one is accepted.
TEST_F(ContainerClosingTest, ReleaseDuringASynchronousReadIsRefusedAndAcceptedAfterwards) {
  ASSERT_EQ(Open(8), VARIANT_TRUE);
  Pump();
  ASSERT_NE(Sheet(), nullptr);
  VARIANT_BOOL duringRead = VARIANT_TRUE;
  dtm_->requestQueue->onRead = [&](const QueueOfRequests::Request& request) {
    if (request.priority != 2) return;
    duringRead = Release();
    CompleteLater(request, {{L"damping", com::Variant::R4(2.5f)}});
  };
  DtmLib::ItemCollection items;
  items.Add(DtmLib::Item(L"damping"));
  DtmLib::ItemValueResultCollection results;
  EXPECT_GE(container_->ReadItems(items, results), 0);
  JoinWorkers();
  EXPECT_EQ(duringRead, VARIANT_FALSE);
  EXPECT_EQ(container_->_CloseAttempts, 1);
  ASSERT_EQ(dtm_->boxes.size(), 1u);
  EXPECT_EQ(dtm_->boxes[0].title, L"Busy");
  EXPECT_EQ(dtm_->boxes[0].text, L"Device communication is in progress.");
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results.at(0).GetValue().raw().fltVal, 2.5f);
  EXPECT_TRUE(dtm_->released.empty());

  EXPECT_EQ(Release(), VARIANT_TRUE);
  EXPECT_EQ(dtm_->released, std::vector<std::wstring>{kInvokeId});
}

// The release is refused while the start-up runs, the page is being made or
// a page's Apply is writing (the sheet marks the container busy meanwhile).
TEST_F(ContainerClosingTest, ReleaseIsRefusedDuringStartUpPageCreationAndApply) {
  ASSERT_EQ(Open(8), VARIANT_TRUE);
  Pump();
  struct Case {
    const char* mark;
    bool DtmLib::DtmGuiContainerBase::*flag;
  };
  const Case cases[] = {
      {"start-up", &DtmLib::DtmGuiContainerBase::_IsInitializing},
      {"page creation", &DtmLib::DtmGuiContainerBase::_ViewCreationInProgress},
      {"apply", &DtmLib::DtmGuiContainerBase::_ApplyInProgress},
      {"busy", &DtmLib::DtmGuiContainerBase::_Busy},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mark);
    (*container_).*c.flag = true;
    EXPECT_EQ(Release(), VARIANT_FALSE);
    EXPECT_NE(container_->_DtmWindow, nullptr);
    (*container_).*c.flag = false;
  }
  EXPECT_EQ(Release(), VARIANT_TRUE);
}

// The frame drops a user interface that refused its release (the user keeps
// unsaved edits and never answers): closing its host, or destroying its
// window, tears it down all the same: the page goes, the DTM object and the
// frame are told, and the container itself is freed with the last reference.
TEST_F(ContainerClosingTest, AContainerDroppedAfterRefusalsIsTornDownAndFreed) {
  struct Case {
    const char* how;
    std::function<void()> drop;
  };
  const Case cases[] = {
      {"IOleObject::Close", [this] { container_->Close(0); }},
      {"window destroyed", [this] { ::DestroyWindow(container_->ContainerWindow()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    const LONG before = DtmLib::dtmimpl::ModuleLockCount();
    dtm_->released.clear();
    dtm_->frame->closedApplications.clear();
    FakePageControl& damping = OpenWithControl();
    EXPECT_EQ(DtmLib::dtmimpl::ModuleLockCount(), before + 1);
    Edit(damping, com::Variant::R4(4.0f));
    HWND sheetWindow = Sheet()->m_hWnd;
    EXPECT_EQ(Release(), VARIANT_FALSE);
    EXPECT_EQ(Release(), VARIANT_FALSE);
    EXPECT_TRUE(dtm_->released.empty());

    c.drop();
    EXPECT_FALSE(IsWindow(sheetWindow));
    EXPECT_EQ(container_->_DtmWindow, nullptr);
    EXPECT_FALSE(container_->_DataExchange.IsIOAcceptable());
    EXPECT_EQ(dtm_->released, std::vector<std::wstring>{kInvokeId});
    EXPECT_EQ(dtm_->frame->closedApplications, std::vector<std::wstring>{kInvokeId});
    // Once only: the host's Close after the window went does nothing more.
    container_->Close(0);
    EXPECT_EQ(dtm_->released.size(), 1u);
    container_.Reset();
    Pump();
    EXPECT_EQ(DtmLib::dtmimpl::ModuleLockCount(), before) << "the container is gone";
    sheet_test::SheetPlaces().clear();
  }
}

// A DTM object without its request queue makes the start-up's read raise
// E_POINTER inside a window message: the error is logged and shown, and the
// start-up marks do not stay set (the container can still be released).
TEST_F(ContainerClosingTest, AnErrorInTheStartUpIsShownAndTheContainerCanStillGo) {
  DtmLogCapture log;
  dtm_->offerQueue = false;
  ASSERT_EQ(Open(7), VARIANT_TRUE);  // a use case with features: the start-up reads first
  Pump();
  EXPECT_FALSE(container_->_IsInitializing);
  EXPECT_FALSE(container_->_ViewCreationInProgress);
  EXPECT_EQ(log.At("ERROR", "IDtmActiveXControl::OnInitActiveX catch block hr = ").size(), 1u);
  ASSERT_EQ(dtm_->boxes.size(), 1u);
  EXPECT_EQ(dtm_->boxes[0].icon, L"messageStop");
  EXPECT_TRUE(dtm_->boxes[0].text.starts_with(L"The user interface could not be started (0x80004003)"))
      << platform::Narrow(dtm_->boxes[0].text);
  EXPECT_EQ(Release(), VARIANT_TRUE);
  EXPECT_EQ(dtm_->released, std::vector<std::wstring>{kInvokeId});
}

// The unsaved-edits question answered for a close that then did not happen
// (the frame refused it): an edit made afterwards is asked about again at
// release instead of being dropped.
TEST_F(ContainerClosingTest, AnEditAfterARefusedPageCloseIsAskedAboutAtRelease) {
  FakePageControl& damping = OpenWithControl();
  Edit(damping, com::Variant::R4(7.0f));
  dtm_->answers = {L"buttonNo"};
  container_->_DtmWindow->Close();
  EXPECT_TRUE(container_->_DirtyItemsHandled);
  Pump();  // the DTM object's deferred close: the frame refuses, nothing happens
  Edit(damping, com::Variant::R4(8.0f));
  EXPECT_FALSE(container_->_DirtyItemsHandled);
  EXPECT_EQ(Release(), VARIANT_FALSE) << "nobody answers the question: the edit stays";
  ASSERT_EQ(dtm_->boxes.size(), 2u);
  EXPECT_EQ(dtm_->boxes[1].text, L"Save the changed values?");
  dtm_->answers = {L"buttonNo"};
  EXPECT_EQ(Release(), VARIANT_TRUE);
}

// The unsaved-edits question: Cancel keeps the user interface, No releases
// without writing, Yes writes the edits first and the frame is asked to save;
// a question nobody could answer counts as Cancel.
TEST_F(ContainerClosingTest, UnsavedEditsAreOfferedForSaving) {
  struct Case {
    const char* what;
    std::vector<std::wstring> answers;
    VARIANT_BOOL released;
    int writes;
    std::size_t saveRequests;
  } cases[] = {
      {"cancel", {L"buttonCancel"}, VARIANT_FALSE, 0, 0},
      {"no answer", {}, VARIANT_FALSE, 0, 0},
      {"no", {L"buttonNo"}, VARIANT_TRUE, 0, 0},
      {"yes", {L"buttonYes"}, VARIANT_TRUE, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dtm_->requestQueue->requests.clear();
    dtm_->frame->saveRequests.clear();
    dtm_->boxes.clear();
    dtm_->changeChecks = 0;
    FakePageControl& damping = OpenWithControl();
    CompleteWritesFromWorker();
    Edit(damping, com::Variant::R4(4.0f));
    ASSERT_TRUE(container_->_DtmWindow->HasHotPage());
    dtm_->answers.assign(c.answers.begin(), c.answers.end());
    EXPECT_EQ(Release(), c.released);
    JoinWorkers();
    ASSERT_GE(dtm_->boxes.size(), 1u);
    EXPECT_EQ(dtm_->boxes[0].title, L"Information");
    EXPECT_EQ(dtm_->boxes[0].text, L"Save the changed values?");
    EXPECT_EQ(dtm_->boxes[0].buttons, L"buttonsYesNoCancel");
    EXPECT_EQ(Writes(), c.writes);
    EXPECT_EQ(dtm_->changeChecks, c.writes) << "a change is written only after the DTM object's check took it";
    EXPECT_EQ(dtm_->frame->saveRequests.size(), c.saveRequests);
    if (!dtm_->frame->saveRequests.empty()) {
      EXPECT_EQ(dtm_->frame->saveRequests[0], L"TT-101");
    }
    EXPECT_EQ(container_->_DtmWindow == nullptr, c.released == VARIANT_TRUE);
    dtm_->requestQueue->onWrite = nullptr;
    dtm_->answers.clear();
    if (c.released != VARIANT_TRUE) {
      // Leave without asking again: the edit is dropped by the test.
      container_->_DirtyItemsHandled = true;
      EXPECT_EQ(Release(), VARIANT_TRUE);
    }
    container_->Close(0);
    container_.Reset();
    sheet_test::SheetPlaces().clear();
  }
}

// An accepted release tears down in order: the page goes, the definitions
// are released, the audit sequence ends, the DTM object and the frame are
// told, the published user interface is cleared; late completions are dropped.
TEST_F(ContainerClosingTest, AnAcceptedReleaseTearsEverythingDown) {
  ASSERT_EQ(Open(8), VARIANT_TRUE);
  Pump();
  ASSERT_NE(Sheet(), nullptr);
  HWND sheetWindow = Sheet()->m_hWnd;
  dtm_->appData.clear();
  EXPECT_EQ(Release(), VARIANT_TRUE);
  EXPECT_FALSE(IsWindow(sheetWindow));
  EXPECT_EQ(container_->_DtmWindow, nullptr);
  EXPECT_EQ(container_->_UseCaseDefinition, nullptr);
  EXPECT_EQ(dtm_->audit->started, 1);
  EXPECT_EQ(dtm_->audit->ended, 1);
  EXPECT_EQ(dtm_->released, std::vector<std::wstring>{kInvokeId});
  EXPECT_EQ(dtm_->frame->closedApplications, std::vector<std::wstring>{kInvokeId});
  ASSERT_EQ(dtm_->appData.size(), 1u);
  EXPECT_EQ(dtm_->appData[0].first, L"OFFLINE_UI_HANDLE");
  EXPECT_EQ(com::BstrToWString(dtm_->appData[0].second.raw().bstrVal), L"");
  EXPECT_TRUE(dtm_->frame->saveRequests.empty()) << "a page that only read asks for no save";
  EXPECT_FALSE(container_->_DataExchange.IsIOAcceptable());
}

// A container that never got a page releases at once, without the final
// close: the published user interface stays.
TEST_F(ContainerClosingTest, AContainerWithoutPageReleasesAtOnce) {
  ASSERT_EQ(Open(7), VARIANT_TRUE);
  Pump();  // the start-up read is queued, the sheet waits for it
  ASSERT_EQ(container_->_DtmWindow, nullptr);
  dtm_->appData.clear();
  EXPECT_EQ(Release(), VARIANT_TRUE);
  EXPECT_EQ(dtm_->released, std::vector<std::wstring>{kInvokeId});
  EXPECT_EQ(dtm_->frame->closedApplications, std::vector<std::wstring>{kInvokeId});
  EXPECT_EQ(dtm_->audit->ended, 1);
  EXPECT_TRUE(dtm_->appData.empty());
  // The start-up read was withdrawn from the DTM object's queue.
  ASSERT_EQ(dtm_->requestQueue->removed.size(), 1u);
  EXPECT_EQ(dtm_->requestQueue->removed[0], dtm_->requestQueue->requests[0].requestId);
}

// A page's close request goes to the DTM object, which closes the user
// interface from its hidden window after the call; the unsaved-edits
// question is asked once.
TEST_F(ContainerClosingTest, APageCloseRunsThroughTheDtmObjectsHiddenWindow) {
  FakePageControl& damping = OpenWithControl();
  Edit(damping, com::Variant::R4(7.0f));
  VARIANT_BOOL deferred = VARIANT_FALSE;
  dtm_->onDeferredClose = [&](const std::wstring& invokeId) {
    EXPECT_EQ(invokeId, kInvokeId);
    deferred = Release();
  };
  dtm_->answers = {L"buttonNo"};
  container_->_DtmWindow->Close();
  EXPECT_EQ(dtm_->closeRequests, std::vector<std::wstring>{kInvokeId});
  EXPECT_EQ(deferred, VARIANT_FALSE) << "the close runs after the request has returned";
  EXPECT_TRUE(container_->_DirtyItemsHandled);
  Pump();
  EXPECT_EQ(deferred, VARIANT_TRUE);
  EXPECT_EQ(dtm_->boxes.size(), 1u) << "asked once";
  EXPECT_EQ(container_->_DtmWindow, nullptr);
}

// A page's close request while a request is in flight closes nothing and
// shows the notice.
TEST_F(ContainerClosingTest, APageCloseWhileBusyShowsTheNotice) {
  ASSERT_EQ(Open(8), VARIANT_TRUE);
  Pump();
  container_->_ReadCounter = 1;
  container_->Close();
  container_->_ReadCounter = 0;
  EXPECT_TRUE(dtm_->closeRequests.empty());
  ASSERT_EQ(dtm_->boxes.size(), 1u);
  EXPECT_EQ(dtm_->boxes[0].icon, L"messageStop");
}

// An outside close request goes to the frame, which may refuse.
TEST_F(ContainerClosingTest, CloseContainerControlAsksTheFrame) {
  ASSERT_EQ(Open(8), VARIANT_TRUE);
  EXPECT_EQ(container_->CloseContainerControl(), S_OK);
  dtm_->frame->closeAnswer = VARIANT_FALSE;
  EXPECT_EQ(container_->CloseContainerControl(), S_FALSE);
  EXPECT_EQ(dtm_->frame->closeRequests, (std::vector<std::wstring>{kInvokeId, kInvokeId}));
}

// A start-up read that completes after the release began creates no page.
TEST_F(ContainerClosingTest, AStartUpReadCompletingAfterReleaseShowsNothing) {
  ASSERT_EQ(Open(7), VARIANT_TRUE);
  Pump();
  ASSERT_EQ(dtm_->requestQueue->requests.size(), 1u);
  const DWORD cookie = dtm_->exchangeCookie;
  EXPECT_EQ(Release(), VARIANT_TRUE);
  // The completion arrives all the same (the DTM object's worker had it).
  dtm_->exchangeCookie = cookie;
  com::GetGlobalInterfaceTable()->RegisterInterfaceInGlobal(static_cast<IDtmDataExchange*>(container_.get()),
                                                             uuidof<IDtmDataExchange>(), &dtm_->exchangeCookie);
  CompleteFromWorker(0);
  EXPECT_EQ(container_->_DtmWindow, nullptr);
  com::GetGlobalInterfaceTable()->RevokeInterfaceFromGlobal(dtm_->exchangeCookie);
}

}  // namespace
}  // namespace container_test
