// Audit-trail and user-message documents.
#include <gtest/gtest.h>

#include "tests/xmldocs/common/XmlDocsFixture.h"
#include "xmldocs/common/DocError.h"
#include "xmldocs/generic/AuditTrial.h"
#include "xmldocs/generic/FDTUserMessage.h"

namespace {

using AuditAndMessageTest = xmldocs_test::XmlDocsFixture;

using xmldocs_test::kDecl;
// Start tag of the root alone, left open. Each use adds what follows: a closing slash for an empty
// trail, or events and the end tag.
constexpr const wchar_t* kAuditRoot =
    L"<FDT xmlns=\"x-schema:DTMAuditTrailSchema.xml\" xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\">";

// Parses the template, records three events and compares the whole text, then parses that text
// again. Parse drops the first event it finds, so a finished trail does not survive a second Parse
// unchanged.
TEST_F(AuditAndMessageTest, AuditTrailTemplateGolden) {
  auto audit = Create(L"GenericVarnP.AuditTrial");
  ASSERT_EQ(Parse(audit, xmldocs_test::DataFile("AuditTrial.xml")), S_OK);
  // The template's example event is gone.
  std::wstring emptied = std::wstring(kAuditRoot);
  // Inserts the slash before the final ">", which turns the start tag into an empty element, the
  // form Build gives a root without children.
  emptied.insert(emptied.size() - 1, L"/");
  EXPECT_EQ(Build(audit), std::wstring(kDecl) + emptied + L"\r\n");
  auto members = As<_AuditTrial>(audit);
  ASSERT_EQ(members->VariableEvent(com::Bstr(L"Damping").get(), com::Bstr(L"1.5").get(), com::Bstr(L"2").get()), S_OK);
  // An empty old value must still be written as fdt:display="", so that ChangedFrom stays
  // complete.
  ASSERT_EQ(members->VariableEvent(com::Bstr(L"Tag").get(), com::Bstr(L"").get(), com::Bstr(L"TT-1").get()), S_OK);
  ASSERT_EQ(members->FunctionEvent(com::Bstr(L"Master reset").get()), S_OK);
  const std::wstring built = Build(audit);
  // Events appear in the order of the calls. A variable event holds an old and a new value, a
  // function event just its display text.
  EXPECT_EQ(built,
            std::wstring(kDecl) + kAuditRoot +
                L"<AuditTrailEvent><AuditTrailVariableEvent fdt:name=\"Damping\">"
                L"<ChangedFrom><AuditTrailVariable fdt:display=\"1.5\"/></ChangedFrom>"
                L"<ChangedTo><AuditTrailVariable fdt:display=\"2\"/></ChangedTo></AuditTrailVariableEvent></AuditTrailEvent>"
                L"<AuditTrailEvent><AuditTrailVariableEvent fdt:name=\"Tag\">"
                L"<ChangedFrom><AuditTrailVariable fdt:display=\"\"/></ChangedFrom>"
                L"<ChangedTo><AuditTrailVariable fdt:display=\"TT-1\"/></ChangedTo></AuditTrailVariableEvent></AuditTrailEvent>"
                L"<AuditTrailEvent><AuditTrailFunctionEvent fdt:display=\"Master reset\"/></AuditTrailEvent></FDT>\r\n");
  EXPECT_TRUE(dtm_->LogCalls().empty());

  // Parsing the built text removes the first event again (it is taken for the example).
  auto again = Create(L"GenericVarnP.AuditTrial");
  ASSERT_EQ(Parse(again, built), S_OK);
  std::wstring reparsed = Build(again);
  // Three events go in and two come out: Damping was first and is lost, while Tag and Master reset
  // remain.
  EXPECT_EQ(reparsed.find(L"Damping"), std::wstring::npos);
  EXPECT_NE(reparsed.find(L"fdt:name=\"Tag\""), std::wstring::npos);
  EXPECT_NE(reparsed.find(L"fdt:display=\"Master reset\""), std::wstring::npos);
}

// The text is well-formed but its root is not FDT, so Parse succeeds and the trouble starts when
// an event is added. Both event members then return S_OK, and the log is the one sign that nothing
// was recorded.
TEST_F(AuditAndMessageTest, AuditEventsWithoutRootAreLoggedAndTrapped) {
  auto audit = Create(L"GenericVarnP.AuditTrial");
  ASSERT_EQ(Parse(audit, L"<Other xmlns='x-schema:DTMAuditTrailSchema.xml'/>"), S_OK);
  // The same trap text is expected from both members, so a FunctionEvent failure also carries the
  // name VariableEvent in the log.
  const std::wstring trap = L"VariableEvent::IDtmInstanceManager_Parse::ErroCode = 91 ,Description = "
                            L"Object variable or With block variable not set";
  EXPECT_EQ(As<_AuditTrial>(audit)->FunctionEvent(com::Bstr(L"Reset").get()), S_OK);
  // Three lines for one failure, in this order: the member's own message, a bare prefix, then the
  // trapped error. The member's own message is what tells the two cases apart.
  EXPECT_EQ(Logs(), (std::vector<std::wstring>{L"Error|AuditTrial|FunctionEvent::nodeFDT is NULL",
                                               L"Error|AuditTrial|VariableEvent::", L"Error|AuditTrial|" + trap}));
  dtm_ = com::MakeObject<FakeGenericDtm>();
  // The object already exists and would keep logging to the earlier fake DTM, so it needs Init
  // again to use the new one.
  ASSERT_EQ(audit->Init(dtm_.get(), Schemas()), S_OK);
  ASSERT_EQ(Parse(audit, L"<Other xmlns='x-schema:DTMAuditTrailSchema.xml'/>"), S_OK);
  EXPECT_EQ(As<_AuditTrial>(audit)->VariableEvent(com::Bstr(L"a").get(), com::Bstr(L"b").get(), com::Bstr(L"c").get()),
            S_OK);
  EXPECT_EQ(Logs(), (std::vector<std::wstring>{L"Error|AuditTrial::VariableEvent::|VariableEvent fdt:FDT is null",
                                               L"Error|AuditTrial|VariableEvent::", L"Error|AuditTrial|" + trap}));
  // The failed event left the document as it was. No XML declaration appears, because the parsed
  // text had none, and the single quotes come out as double quotes.
  EXPECT_EQ(Build(audit), L"<Other xmlns=\"x-schema:DTMAuditTrailSchema.xml\"/>\r\n");
}

// Text that is not well-formed makes Parse itself fail with error 91, unlike the foreign root
// above, which parses and fails later.
TEST_F(AuditAndMessageTest, MalformedAuditTrailFailsParse) {
  auto audit = Create(L"GenericVarnP.AuditTrial");
  EXPECT_EQ(Parse(audit, L"<FDT"), xmldocs::kErrObjectRequired);
  ASSERT_EQ(dtm_->LogCalls().size(), 1u);
  EXPECT_EQ(dtm_->LogCalls()[0].loggerName, L"AuditTrial");
  EXPECT_EQ(dtm_->LogCalls()[0].text.rfind(L"IXmlParser_Parse::", 0), 0u);
}

// Start tag of the message root, left open like the audit one, so that tests can append a message
// element or close it at once.
constexpr const wchar_t* kMessageRoot =
    L"<FDT xmlns=\"x-schema:FDTUserMessageSchema.xml\" xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\">";

// Fills the message template, compares the whole text, then reads the attributes back through a
// second object.
TEST_F(AuditAndMessageTest, UserMessageTemplateGoldenAndRoundTrip) {
  auto message = Create(L"GenericVarnP.FDTUserMessage");
  ASSERT_EQ(Parse(message, xmldocs_test::DataFile("FDtUserMessageTemplate.xml")), S_OK);
  auto members = As<_FDTUserMessage>(message);
  // The setters change attributes that the template already has. On a document without them they
  // add nothing, as the test of missing attributes shows.
  ASSERT_EQ(members->put_MessageType(com::Bstr(L"messageQuestion").get()), S_OK);
  ASSERT_EQ(members->put_MessageButtons(com::Bstr(L"buttonsYesNo").get()), S_OK);
  ASSERT_EQ(members->put_MessageDefault(com::Bstr(L"buttonNo").get()), S_OK);
  ASSERT_EQ(members->put_Title(com::Bstr(L"TT-1: Master reset").get()), S_OK);
  // Each call appends one TextLine below FDTUserMessage, so the order of the calls is the order of
  // the lines in the message.
  ASSERT_EQ(members->AddTextLine(com::Bstr(L"Reset the device?").get()), S_OK);
  ASSERT_EQ(members->AddTextLine(com::Bstr(L"All values are lost.").get()), S_OK);
  const std::wstring built = Build(message);
  EXPECT_EQ(built, std::wstring(kDecl) + kMessageRoot +
                       L"<FDTUserMessage title=\"TT-1: Master reset\" messageType=\"messageQuestion\" "
                       L"messageButtons=\"buttonsYesNo\" messageDefault=\"buttonNo\">"
                       L"<TextLine fdt:string=\"Reset the device?\"/><TextLine fdt:string=\"All values are lost.\"/>"
                       L"</FDTUserMessage></FDT>\r\n");
  EXPECT_TRUE(dtm_->LogCalls().empty());

  auto again = Create(L"GenericVarnP.FDTUserMessage");
  ASSERT_EQ(Parse(again, built), S_OK);
  auto read = As<_FDTUserMessage>(again);
  // Pairs a getter with its expected value, so that one loop can check all four attributes.
  struct Get {
    HRESULT (_FDTUserMessage::*get)(BSTR*);
    const wchar_t* value;
  };
  for (const Get& g : {Get{&_FDTUserMessage::get_MessageType, L"messageQuestion"},
                       Get{&_FDTUserMessage::get_MessageButtons, L"buttonsYesNo"},
                       Get{&_FDTUserMessage::get_MessageDefault, L"buttonNo"},
                       Get{&_FDTUserMessage::get_Title, L"TT-1: Master reset"}}) {
    com::Bstr value;
    EXPECT_EQ(((*read).*g.get)(value.Out()), S_OK);
    EXPECT_EQ(value.str(), g.value);
  }
  // Parsing and building again gives the same text to the last character. No child element is
  // dropped, in contrast to the audit trail.
  EXPECT_EQ(Build(again), built);
  EXPECT_TRUE(dtm_->LogCalls().empty());
}

// An answer carries just resultMessage. Reading it works, while reading or setting the absent
// title is logged and still returns S_OK.
TEST_F(AuditAndMessageTest, UserMessageAnswerAndMissingAttributes) {
  auto message = Create(L"GenericVarnP.FDTUserMessage");
  const std::wstring answer = std::wstring(kMessageRoot) + L"<FDTUserMessage resultMessage=\"buttonYes\"/></FDT>";
  ASSERT_EQ(Parse(message, answer), S_OK);
  auto members = As<_FDTUserMessage>(message);
  com::Bstr value;
  EXPECT_EQ(members->get_ResultMessage(value.Out()), S_OK);
  EXPECT_EQ(value.str(), L"buttonYes");
  EXPECT_TRUE(dtm_->LogCalls().empty());

  const std::wstring trap = L"ErroCode = 91 ,Description = Object variable or With block variable not set";
  EXPECT_EQ(members->get_Title(value.Out()), S_OK);
  // value held "buttonYes" before the call, so the empty string shows that the getter clears the
  // old text on failure.
  EXPECT_EQ(value.str(), L"");
  EXPECT_EQ(members->put_Title(com::Bstr(L"New").get()), S_OK);
  // The helper's name stands twice in each line, and the error is the same for reading and
  // writing: the attribute was not found.
  EXPECT_EQ(Logs(), (std::vector<std::wstring>{L"Error|FDTUserMessage|GetAttributeText::GetAttributeText::" + trap,
                                               L"Error|FDTUserMessage|SetAttributeText::SetAttributeText::" + trap}));
  // No attribute was added.
  EXPECT_EQ(Build(message), answer + L"\r\n");
}

// The root is there but has no FDTUserMessage child, so the new line has no parent. AddTextLine
// returns S_OK, and one log line with error 91 is the only trace.
TEST_F(AuditAndMessageTest, TextLineWithoutMessageElementIsTrapped) {
  auto message = Create(L"GenericVarnP.FDTUserMessage");
  ASSERT_EQ(Parse(message, std::wstring(kMessageRoot) + L"</FDT>"), S_OK);
  EXPECT_EQ(As<_FDTUserMessage>(message)->AddTextLine(com::Bstr(L"x").get()), S_OK);
  EXPECT_EQ(Logs(), std::vector<std::wstring>{L"Error|FDTUserMessage|AddTextLine::AddTextLine::ErroCode = 91 "
                                              L",Description = Object variable or With block variable not set"});
}

}  // namespace
