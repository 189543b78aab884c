// The frame stand-in's audit-trail events: one open sequence per DTM, events
// recorded as they come, and the printed summary of an audit-trail document.
#include <gtest/gtest.h>

#include "frame/core/FrameAuditTrail.h"
#include "frame/core/FrameContainer.h"
#include "platform/log.h"

namespace {

using frame::FrameEventKind;

// Drives start and end calls for two tags through the container's IFdtAuditTrailEvents interface,
// then checks the event log and the open state that the whole run leaves behind.
TEST(FrameAuditTrailTest, OneOpenSequencePerDtm) {
  auto container = com::MakeObject<frame::FrameContainer>(L"schemas");
  com::ComPtr<IFdtAuditTrailEvents> audit;
  ASSERT_EQ(container->QueryInterface(uuidof<IFdtAuditTrailEvents>(), audit.OutVoid()), S_OK);
  const com::Bstr a(L"A"), b(L"B");
  struct Step {
    const char* call;
    const com::Bstr* tag;
    VARIANT_BOOL answer;
  };
  // The rows share one container, so their order matters: each expected answer depends on the
  // sequences that earlier rows opened or closed.
  const Step steps[] = {
      {"end", &a, VARIANT_FALSE},   // nothing open
      {"start", &a, VARIANT_TRUE},  //
      {"start", &a, VARIANT_FALSE}, // already open for A
      {"start", &b, VARIANT_TRUE},  // B has its own
      {"end", &a, VARIANT_TRUE},    //
      {"end", &a, VARIANT_FALSE},   //
      {"end", &b, VARIANT_TRUE},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.call) + " " + platform::Narrow(s.tag->str()));
    // 7 is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so a call that returns without writing
    // its answer fails the comparison.
    VARIANT_BOOL answer = 7;
    const HRESULT hr = std::string(s.call) == "start" ? audit->OnStartTransaction(s.tag->get(), &answer)
                                                      : audit->OnEndTransaction(s.tag->get(), &answer);
    // A refused start or end still returns S_OK; the refusal shows only in the answer.
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(answer, s.answer);
  }
  // A has no open sequence here, so the checks below also show that this failed call neither
  // opened one nor was logged.
  EXPECT_EQ(audit->OnStartTransaction(a.get(), nullptr), E_POINTER);
  // Refused calls are logged too: the rows make three starts, of which two succeed, and four ends,
  // of which two succeed.
  EXPECT_EQ(container->Events().Count(FrameEventKind::AuditSequenceStart), 3u);
  EXPECT_EQ(container->Events().Count(FrameEventKind::AuditSequenceEnd), 4u);
  EXPECT_FALSE(container->AuditTrail().IsSequenceOpen(L"A"));
  EXPECT_FALSE(container->AuditTrail().IsSequenceOpen(L"B"));
}

TEST(FrameAuditTrailTest, EventsAreRecordedAndSummarised) {
  auto container = com::MakeObject<frame::FrameContainer>(L"schemas");
  const std::wstring document =
      L"<FDT xmlns='x-schema:DTMAuditTrailSchema.xml' xmlns:fdt='x-schema:FDTDataTypesSchema.xml'>"
      L"<AuditTrailEvent><AuditTrailVariableEvent fdt:name='Tag'><ChangedFrom><AuditTrailVariable fdt:display='A'/>"
      L"</ChangedFrom><ChangedTo><AuditTrailVariable fdt:display=''/></ChangedTo></AuditTrailVariableEvent>"
      L"</AuditTrailEvent><AuditTrailEvent><AuditTrailFunctionEvent fdt:display='Zero trim'/></AuditTrailEvent>"
      L"</FDT>";
  EXPECT_EQ(container->OnAuditTrailEvent(com::Bstr(L"TT-1").get(), com::Bstr(document).get()), S_OK);
  const auto events = container->Events().Of(FrameEventKind::AuditTrailEvent, L"TT-1");
  // Must stop the test on failure, because events[0] is read next.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].text, document);
  // The two events are joined by "; ", and the empty new value leaves nothing between the arrow
  // and that separator.
  EXPECT_EQ(frame::DescribeFrameEvent(events[0]), "OnAuditTrailEvent TT-1: Tag: A -> ; function Zero trim");

  // A well-formed FDT document without events is told apart from text that is no such document.
  const std::pair<const wchar_t*, const wchar_t*> summaries[] = {
      {L"<FDT xmlns='x-schema:DTMAuditTrailSchema.xml'/>", L"(no events)"},
      {L"not xml", L"(not an audit-trail document)"},
      {L"", L"(not an audit-trail document)"},
  };
  for (const auto& [text, summary] : summaries) EXPECT_EQ(frame::SummarizeAuditTrail(text), summary);
}

}  // namespace
