// The audit trail and the frame notifications of the DTM object, against the
// frame stand-in's container: nesting of audit sequences, events inside and
// outside a sequence, a frame without the audit-trail events, error texts
// (also from a worker thread, through the Global Interface Table) and the
// parameter-change notice.
#include "tests/CoreLib/DtmLib/audittrail/AuditTrailFixture.h"

namespace audittrail_test {
namespace {

using frame::FrameEventKind;

constexpr VARIANT_BOOL kUntouched = 7;  // neither TRUE nor FALSE: shows whether an answer was written

// The count runs 1, 2, 1, 0 over the two starts and two ends. Only the step from 0 to 1 and the
// step back to 0 go to the frame, so one start and one end event are expected, while the audit
// event between them is passed on at depth 2.
TEST_F(AuditTrailTest, NestedSequencesReachTheFrameOnceAtTheOutermostLevel) {
  AuditDtm& dtm = CreateDtm();
  // Capturing starts after CreateDtm, so lines logged while the DTM is set up stay out of the
  // comparisons.
  DtmLogCapture log;
  VARIANT_BOOL outerStart = kUntouched, innerStart = kUntouched, innerEnd = kUntouched, outerEnd = kUntouched;

  EXPECT_EQ(dtm.StartAuditSequence(&outerStart), S_OK);
  EXPECT_EQ(dtm.StartAuditSequence(&innerStart), S_OK);
  EXPECT_EQ(dtm.AuditTrailEvent(com::Bstr(L"<FDT/>").get()), S_OK);
  // Read while both sequences are open: the inner start is counted although the frame is not
  // called for it.
  EXPECT_EQ(dtm.AuditSequenceCount(), 2);
  EXPECT_TRUE(frame_->AuditTrail().IsSequenceOpen(kTag));
  EXPECT_EQ(dtm.EndAuditSequence(&innerEnd), S_OK);
  EXPECT_TRUE(frame_->AuditTrail().IsSequenceOpen(kTag)) << "an inner end closed the frame's sequence";
  EXPECT_EQ(dtm.EndAuditSequence(&outerEnd), S_OK);

  EXPECT_EQ(Seen(FrameEventKind::AuditSequenceStart).size(), 1u);
  EXPECT_EQ(Seen(FrameEventKind::AuditSequenceEnd).size(), 1u);
  EXPECT_EQ(Seen(FrameEventKind::AuditTrailEvent).size(), 1u);
  EXPECT_FALSE(frame_->AuditTrail().IsSequenceOpen(kTag));
  // The frame's answers reach the outermost callers only.
  EXPECT_EQ(outerStart, VARIANT_TRUE);
  EXPECT_EQ(outerEnd, VARIANT_TRUE);
  EXPECT_EQ(innerStart, kUntouched);
  EXPECT_EQ(innerEnd, kUntouched);
  // Both lines show the count after the step: 2 after the inner start, 1 after the inner end. The
  // whole list is compared, so a line from an outermost call would fail too. The spelling "alredy"
  // is part of the logged text and has to match it.
  EXPECT_EQ(log.At("DEBUG", "CDeviceDtmBase::StartAuditSequence alredy called skipping this call"),
            std::vector<std::string>{
                "CDeviceDtmBase::StartAuditSequence alredy called skipping this call, _AuditSequenceCount = 2"});
  EXPECT_EQ(log.At("DEBUG", "CDeviceDtmBase::EndAuditSequence AuditSequenceCount"),
            std::vector<std::string>{"CDeviceDtmBase::EndAuditSequence AuditSequenceCount is more than zero "
                                     "skipping this call, _AuditSequenceCount = 1"});
  EXPECT_EQ(dtm.AuditSequenceCount(), 0);
}

// A stray end must not push the count below zero. At -2 the next start would only reach -1, would
// not count as the outermost one, and the frame would miss the sequence.
TEST_F(AuditTrailTest, AnEndWithoutAStartIsIgnoredAndLaterSequencesStillReachTheFrame) {
  AuditDtm& dtm = CreateDtm();
  DtmLogCapture log;
  VARIANT_BOOL answer = kUntouched;
  // Called twice to show that the count does not drift with repeated stray ends and that each of
  // them is logged.
  EXPECT_EQ(dtm.EndAuditSequence(&answer), S_OK);
  EXPECT_EQ(dtm.EndAuditSequence(&answer), S_OK);
  EXPECT_EQ(answer, kUntouched);
  EXPECT_EQ(dtm.AuditSequenceCount(), 0);
  EXPECT_TRUE(Seen(FrameEventKind::AuditSequenceEnd).empty());
  EXPECT_EQ(log.At("ERROR", "CDeviceDtmBase::EndAuditSequence no audit sequence started").size(), 2u);

  // The next sequence is the outermost one again.
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    // Both answers start as FALSE, so the TRUE expected below can only have been written by the
    // calls.
    VARIANT_BOOL started = VARIANT_FALSE, ended = VARIANT_FALSE;
    EXPECT_EQ(dtm.StartAuditSequence(&started), S_OK);
    EXPECT_EQ(dtm.EndAuditSequence(&ended), S_OK);
    EXPECT_EQ(started, VARIANT_TRUE);
    EXPECT_EQ(ended, VARIANT_TRUE);
    // The frame keeps its events over the whole test, so the totals equal the round: 1, then 2.
    // The stray ends above added nothing.
    EXPECT_EQ(Seen(FrameEventKind::AuditSequenceStart).size(), static_cast<std::size_t>(round));
    EXPECT_EQ(Seen(FrameEventKind::AuditSequenceEnd).size(), static_cast<std::size_t>(round));
  }
}

// An audit event needs no open sequence: the same document is sent once before a start and once
// between start and end, and both must arrive.
TEST_F(AuditTrailTest, EventsReachTheFrameInsideAndOutsideASequence) {
  AuditDtm& dtm = CreateDtm();
  const std::wstring document =
      L"<FDT xmlns='x-schema:DTMAuditTrailSchema.xml' xmlns:fdt='x-schema:FDTDataTypesSchema.xml'>"
      L"<AuditTrailEvent><AuditTrailVariableEvent fdt:name='Damping'><ChangedFrom><AuditTrailVariable "
      L"fdt:display='0.5'/></ChangedFrom><ChangedTo><AuditTrailVariable fdt:display='2.0'/></ChangedTo>"
      L"</AuditTrailVariableEvent></AuditTrailEvent></FDT>";
  EXPECT_EQ(dtm.AuditTrailEvent(com::Bstr(document).get()), S_OK);
  VARIANT_BOOL answer = VARIANT_FALSE;
  dtm.StartAuditSequence(&answer);
  EXPECT_EQ(dtm.AuditTrailEvent(com::Bstr(document).get()), S_OK);
  dtm.EndAuditSequence(&answer);

  const auto events = Seen(FrameEventKind::AuditTrailEvent);
  ASSERT_EQ(events.size(), 2u);
  for (const auto& event : events) EXPECT_EQ(event.text, document);  // handed on unchanged
  EXPECT_EQ(frame::SummarizeAuditTrail(events[0].text), L"Damping: 0.5 -> 2.0");
  // In arrival order: event, start, event, end.
  std::vector<FrameEventKind> order;
  // This walks the unfiltered event list to see the order across kinds. Data-set locks are left
  // out because they do not belong to the four calls tested here; an event of another kind from
  // this DTM would still fail the comparison.
  for (const auto& event : frame_->Events().Events()) {
    if (event.source == kTag && event.kind != FrameEventKind::LockDataSet &&
        event.kind != FrameEventKind::UnlockDataSet)
      order.push_back(event.kind);
  }
  EXPECT_EQ(order, (std::vector<FrameEventKind>{FrameEventKind::AuditTrailEvent, FrameEventKind::AuditSequenceStart,
                                                FrameEventKind::AuditTrailEvent, FrameEventKind::AuditSequenceEnd}));
}

// The cases share one DTM and run in order, so a start that counted without reaching a frame would
// show up as 1 here and in the next case. The DTM is bound to the bare frame instead of frame_,
// which is why the checks rest on the log and the count.
TEST_F(AuditTrailTest, AFrameWithoutAuditTrailEventsGetsNothingAndTheCountStays) {
  auto bare = com::MakeObject<dtmcore_test::FakeFrame>();  // container, events and dialogs only
  AuditDtm& dtm = CreateDtm(bare.get());
  DtmLogCapture log;
  struct Case {
    const char* call;
    std::function<HRESULT()> run;
    std::string error;
  };
  VARIANT_BOOL answer = kUntouched;
  // The texts are compared whole, trailing spaces included. The end case runs at count 0 yet
  // expects the missing interface to be logged and nothing else, so that check has to come before
  // the one for a started sequence.
  const Case cases[] = {
      {"start", [&] { return dtm.StartAuditSequence(&answer); },
       "AuditTrail Events Null in CDeviceDtmBase::StartAuditSequence  "},
      {"end", [&] { return dtm.EndAuditSequence(&answer); },
       "AuditTrail Events Null in CDeviceDtmBase::EndAuditSequence  "},
      {"event", [&] { return dtm.AuditTrailEvent(com::Bstr(L"<FDT/>").get()); },
       "CDeviceDtmBase::AuditTrailEvents Null in StartAuditSequence  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    // Without this the second case would find two error lines instead of one.
    log.Clear();
    EXPECT_EQ(c.run(), S_OK);
    EXPECT_EQ(log.At("ERROR"), std::vector<std::string>{c.error});
    EXPECT_EQ(answer, kUntouched);
    EXPECT_EQ(dtm.AuditSequenceCount(), 0);
  }
}

TEST_F(AuditTrailTest, ErrorMessagesReachTheFrameUnlessEmpty) {
  AuditDtm& dtm = CreateDtm();
  DtmLogCapture log;
  // S_FALSE is a success code, so a caller that tests with SUCCEEDED cannot tell a refused text
  // from a delivered one; it has to compare with S_OK.
  EXPECT_EQ(dtm.ReportErrorMessageToFrame(nullptr), S_FALSE);
  EXPECT_EQ(dtm.ReportErrorMessageToFrame(com::Bstr(L"").get()), S_FALSE);
  EXPECT_EQ(log.At("ERROR", "CDeviceDtmBase::ReportErrorMessageToFrame parameter errorMsg is NULL or empty").size(),
            2u);
  EXPECT_TRUE(Seen(FrameEventKind::ErrorMessage).empty());

  EXPECT_EQ(dtm.ReportErrorMessageToFrame(com::Bstr(L"Sensor fault: check wiring").get()), S_OK);
  const auto seen = Seen(FrameEventKind::ErrorMessage);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].text, L"Sensor fault: check wiring");
}

TEST_F(AuditTrailTest, ErrorReportBeforeEnvironmentReachesNobody) {
  // Built by hand because CreateDtm would also call InitNew and Environment. The members are used
  // so that TearDown destroys this DTM; DestroyDtm skips PrepareToRelease when there is no
  // transaction manager.
  shim_ = com::MakeObject<dtmcore_test::DtmObjectShim>();
  dtm_ = std::make_unique<AuditDtm>();
  shim_->dtm = dtm_.get();
  dtm_->SetGenericDtm(static_cast<IGenericDtm*>(shim_.get()));
  dtm_->DtmFinalConstruct(dtmcore_test::kSubKey);
  DtmLogCapture log;
  dtm_->ReportErrorToFrame(L"too early");
  EXPECT_EQ(log.At("ERROR", "CDeviceDtmBase::ReportErrorToFrame").size(), 1u);
  // The list is read without a filter by tag, so an event from an unnamed source would be noticed
  // as well.
  EXPECT_TRUE(frame_->Events().Events().empty());
}

TEST_F(AuditTrailTest, ErrorReportFromAWorkerArrivesOnTheFrameThreadThroughTheTableProxy) {
  AuditDtm& dtm = CreateDtm();
  const DWORD frameThread = GetCurrentThreadId();
  // Guards arrivals because a call that did not go through the proxy would run the observer on the
  // worker's thread.
  std::mutex mutex;
  std::vector<DWORD> arrivals;
  frame_->Events().SetObserver([&](const frame::FrameEvent& event) {
    if (event.kind != FrameEventKind::ErrorMessage) return;
    std::lock_guard lock(mutex);
    arrivals.push_back(GetCurrentThreadId());
  });

  std::atomic<bool> done{false};
  DWORD workerThread = 0;
  platform::win::UniqueHandle worker(platform::win::StartThread(
      [&] {
        // The worker needs its own apartment before it uses COM, and keeps it until the report has
        // returned.
        com::ScopedCoInit workerApartment;
        dtm.ReportErrorToFrame(L"Frame application denied write access. Data exchange impossible!!!");
        done = true;
        return DWORD{0};
      },
      &workerThread));
  // The frame's thread serves the proxy's call while it pumps.
  ASSERT_TRUE(PumpUntil([&] { return done.load(); }));
  // Waiting comes only after pumping. Blocking here first would stop this thread from serving the
  // worker's call, and the two would wait for each other.
  WaitForSingleObject(worker.get(), INFINITE);
  // The observer refers to locals of this test, so it is removed before they go out of scope and
  // before TearDown releases the DTM.
  frame_->Events().SetObserver(nullptr);

  std::lock_guard lock(mutex);
  ASSERT_EQ(arrivals.size(), 1u);
  EXPECT_EQ(arrivals[0], frameThread);
  EXPECT_NE(arrivals[0], workerThread);
  const auto seen = Seen(FrameEventKind::ErrorMessage);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].text, L"Frame application denied write access. Data exchange impossible!!!");
}

// The notice first fetches the document through GetParameters. When that fails, an error is logged
// and the frame hears nothing, not even an empty notice.
TEST_F(AuditTrailTest, ParameterChangeHandsTheFrameTheDocumentOnlyWhenParametersAreServed) {
  AuditDtm& dtm = CreateDtm();  // state 2: parameters are not served yet
  DtmLogCapture log;
  dtm.NotifyParameterChange();
  EXPECT_TRUE(Seen(FrameEventKind::ParameterChanged).empty());
  EXPECT_EQ(log.At("ERROR", "CDeviceDtmBase::NotifyParameterChange GetParameters failed hr = ").size(), 1u);

  // The state is set directly, which is enough to have the parameters served.
  dtm.SetState(DtmLib::DtmStateConfigured);
  dtm.NotifyParameterChange();
  const auto seen = Seen(FrameEventKind::ParameterChanged);
  // One event in total: the refused first call was not kept and sent later.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].text, L"<parameters storage='transient'/>");
}

}  // namespace
}  // namespace audittrail_test
