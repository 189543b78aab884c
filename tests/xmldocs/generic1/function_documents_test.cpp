// Function-call, operation-phase and function-list documents.
#include <gtest/gtest.h>

#include "tests/xmldocs/common/XmlDocsFixture.h"
#include "xmldocs/common/DocError.h"
#include "xmldocs/generic/DTMFunctionCall.h"
#include "xmldocs/generic/DTMGetFunctions.h"
#include "xmldocs/generic/DtmFunctions.h"
#include "xmldocs/generic/DtmMenu.h"

namespace {

using xmldocs::kErrObjectRequired;
using FunctionDocumentsTest = xmldocs_test::XmlDocsFixture;

using xmldocs_test::kDecl;

// Takes one document from template to text and back: the template carries id 0, so the 12 in the
// built text can only come from put_functionID, and the second object can only know it from that
// text.
TEST_F(FunctionDocumentsTest, FunctionCallTemplateGoldenAndRoundTrip) {
  auto call = Create(L"GenericVarnP.DTMFunctionCall");
  ASSERT_EQ(Parse(call, xmldocs_test::DataFile("FunctionCallTemplate.xml")), S_OK);
  auto members = As<_DTMFunctionCall>(call);
  SHORT id = -1;
  EXPECT_EQ(members->get_functionID(&id), S_OK);
  EXPECT_EQ(id, 0);
  ASSERT_EQ(members->put_functionID(12), S_OK);
  std::wstring built = Build(call);
  EXPECT_EQ(built, std::wstring(kDecl) +
                       L"<FDT xmlns=\"x-schema:DTMFunctionCallSchema.xml\" xmlns:func=\"x-schema:DTMFunctionsSchema.xml\" "
                       L"xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\"><FDTFunctionCall func:functionId=\"12\"/></FDT>\r\n");
  auto again = Create(L"GenericVarnP.DTMFunctionCall");
  ASSERT_EQ(Parse(again, built), S_OK);
  EXPECT_EQ(As<_DTMFunctionCall>(again)->get_functionID(&id), S_OK);
  EXPECT_EQ(id, 12);
  EXPECT_TRUE(dtm_->LogCalls().empty());
}

// One document and what get_functionID makes of it; id is what the out parameter holds afterwards,
// 0 wherever hr is a failure.
struct FunctionIdCase {
  const char* name;
  const wchar_t* document;
  HRESULT hr;
  SHORT id;
};

// Each document is well-formed, so Parse succeeds and a bad or missing id only shows when a member
// is called. The getter converts the attribute text to a 16-bit integer, and a failure comes back
// as the HRESULT alone, with nothing logged.
TEST_F(FunctionDocumentsTest, FunctionIdReadsByAutomationRules) {
  auto doc = [](const wchar_t* attribute) {
    return std::wstring(L"<FDT xmlns='x-schema:C.xml' xmlns:func='x-schema:F.xml' xmlns:f2='x-schema:F.xml'>"
                        L"<FDTFunctionCall ") + attribute + L"/></FDT>";
  };
  // These strings are named because the cases keep bare pointers from c_str(); temporaries made
  // inside the array initializer would be gone before the loop reads them.
  const std::wstring seven = doc(L"func:functionId='7'"), otherPrefix = doc(L"f2:functionId='7'"),
                     half = doc(L"func:functionId='2.5'"), big = doc(L"func:functionId='40000'"),
                     word = doc(L"func:functionId='seven'");
  // 2.5 lies halfway between 2 and 3 and goes to the even 2. 40000 is above 32767, the largest
  // SHORT, so it overflows instead of wrapping to a negative id. f2 is bound to the same namespace
  // as func, yet the attribute is not found: the lookup goes by the written prefix.
  const FunctionIdCase cases[] = {
      {"plain", seven.c_str(), S_OK, 7},
      {"other prefix, same namespace", otherPrefix.c_str(), kErrObjectRequired, 0},
      {"half rounds to even", half.c_str(), S_OK, 2},
      {"beyond 16 bits", big.c_str(), xmldocs::kErrOverflow, 0},
      {"not a number", word.c_str(), xmldocs::kErrTypeMismatch, 0},
      {"no call element", L"<FDT xmlns='x-schema:C.xml'/>", kErrObjectRequired, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto call = Create(L"GenericVarnP.DTMFunctionCall");
    ASSERT_EQ(Parse(call, c.document), S_OK);
    // No case expects -1, so the failing ones also prove that the getter sets the out parameter to
    // 0.
    SHORT id = -1;
    EXPECT_EQ(As<_DTMFunctionCall>(call)->get_functionID(&id), c.hr);
    EXPECT_EQ(id, c.id);
    // The let needs the same element and attribute; it does not read the old value.
    HRESULT expectedLet = c.hr == kErrObjectRequired ? kErrObjectRequired : S_OK;
    // With 40000 or seven in the attribute the getter fails but the setter answers S_OK, since the
    // attribute it writes to exists.
    EXPECT_EQ(As<_DTMFunctionCall>(call)->put_functionID(3), expectedLet);
  }
  EXPECT_TRUE(dtm_->LogCalls().empty());
}

// FDT is closed while FDTFunctionCall is still open, so the text is not well-formed. This class
// reports that twice, by a failing HRESULT and by a log line, and Build then gives an empty text.
TEST_F(FunctionDocumentsTest, MalformedFunctionCallFailsParseAfterOneLogLine) {
  auto call = Create(L"GenericVarnP.DTMFunctionCall");
  EXPECT_EQ(Parse(call, L"<FDT><FDTFunctionCall></FDT>"), kErrObjectRequired);
  ASSERT_EQ(dtm_->LogCalls().size(), 1u);
  EXPECT_EQ(dtm_->LogCalls()[0].loggerName, L"DTMFunctionCall");
  EXPECT_EQ(dtm_->LogCalls()[0].text.rfind(L"IXmlParser_Parse::", 0), 0u);
  EXPECT_EQ(Build(call), L"");
}

// A missing phase still answers S_OK with an empty text, so the log line is the only sign of it.
// The 91 in that line is the low part of 0x800A005B (5B hex), the HRESULT form of the same error.
TEST_F(FunctionDocumentsTest, OperationPhaseReadsTheRootAttributeOrLogsItsAbsence) {
  auto request = Create(L"GenericVarnP.DTMGetFunctions");
  ASSERT_EQ(Parse(request, L"<FDT xmlns='x-schema:DTMGetFunctionsSchema.xml' operationPhase='engineering'/>"), S_OK);
  com::Bstr phase;
  EXPECT_EQ(As<_DTMGetFunctions>(request)->get_OperationPhase(phase.Out()), S_OK);
  EXPECT_EQ(phase.str(), L"engineering");
  EXPECT_TRUE(dtm_->LogCalls().empty());

  ASSERT_EQ(Parse(request, L"<FDT xmlns='x-schema:DTMGetFunctionsSchema.xml'/>"), S_OK);
  EXPECT_EQ(As<_DTMGetFunctions>(request)->get_OperationPhase(phase.Out()), S_OK);
  EXPECT_EQ(phase.str(), L"");
  EXPECT_EQ(Logs(), std::vector<std::wstring>{L"Error|DTMGetFunctions|OperationPhase ErroCode = 91 ,Description = "
                                              L"Object variable or With block variable not set"});
}

constexpr const wchar_t* kFunctionList =
    L"<FDT xmlns='x-schema:DTMFunctionsSchema.xml' xmlns:fdt='x-schema:FDTDataTypesSchema.xml'>"
    L"<StandardFunctions><Function functionId='1' printable='true'/><Function functionId='2' printable='FALSE'/>"
    L"<Function functionId='3'/><Function functionId='4' printable='5'/><Function functionId='5' printable='maybe'/>"
    L"</StandardFunctions></FDT>";

struct PrintCase {
  const wchar_t* id;
  VARIANT_BOOL enabled;
  std::wstring log;  // "" when nothing is logged
};

// The flag is read as a truth value in either letter case, and 5 counts as true because it is not
// zero. Ids are compared as text, so 01 does not find function 1. Unknown id, missing flag and
// unreadable flag all answer S_OK with VARIANT_FALSE and differ only in the logged text.
TEST_F(FunctionDocumentsTest, PrintableFlagOfTheFunctionList) {
  const std::wstring errorPrefix = L"Error|DtmMenu|";
  const PrintCase cases[] = {
      {L"1", VARIANT_TRUE, L""},
      {L"2", VARIANT_FALSE, L""},
      {L"4", VARIANT_TRUE, L""},
      {L"01", VARIANT_FALSE, errorPrefix + L"Given function id 01 Not defined in the xml data"},
      {L"3", VARIANT_FALSE,
       errorPrefix + L"Error in IsPrintIsEnabled: 91  Object variable or With block variable not set"},
      {L"5", VARIANT_FALSE, errorPrefix + L"Error in IsPrintIsEnabled: 13  Type mismatch"},
      // An identifier cannot widen the query.
      {L"9\" or @functionId=\"1", VARIANT_FALSE,
       errorPrefix + L"Given function id 9\" or @functionId=\"1 Not defined in the xml data"},
  };
  auto menu = Create(L"GenericVarnP.DtmMenu");
  ASSERT_EQ(Parse(menu, kFunctionList), S_OK);
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::Narrow(c.id));
    // A new recorder for each case keeps earlier lines out of the comparison. The menu has to be
    // given it through Init, or its lines would not reach the object the test looks at.
    dtm_ = com::MakeObject<FakeGenericDtm>();
    ASSERT_EQ(menu->Init(dtm_.get(), Schemas()), S_OK);
    ASSERT_EQ(Parse(menu, kFunctionList), S_OK);
    // 7 is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so an out parameter left alone fails
    // every case.
    VARIANT_BOOL enabled = 7;
    EXPECT_EQ(As<_DtmMenu>(menu)->IsPrintIsEnabled(com::Bstr(c.id).get(), &enabled), S_OK);
    EXPECT_EQ(enabled, c.enabled);
    EXPECT_EQ(Logs(), c.log.empty() ? std::vector<std::wstring>{} : std::vector<std::wstring>{c.log});
  }
}

// Unlike DTMFunctionCall, DtmMenu answers S_OK for text that is not well-formed, and a caller
// learns of it only from the log. With nothing loaded the later question gets VARIANT_FALSE, not
// an error.
TEST_F(FunctionDocumentsTest, MalformedFunctionListLoadsNothingAndAnswersFalse) {
  auto menu = Create(L"GenericVarnP.DtmMenu");
  EXPECT_EQ(Parse(menu, L"<FDT"), S_OK);
  ASSERT_EQ(dtm_->LogCalls().size(), 1u);
  EXPECT_EQ(dtm_->LogCalls()[0].loggerName, L"DtmMenu");
  EXPECT_EQ(dtm_->LogCalls()[0].text.rfind(L"::Parse Load Failed", 0), 0u);
  VARIANT_BOOL enabled = VARIANT_TRUE;
  EXPECT_EQ(As<_DtmMenu>(menu)->IsPrintIsEnabled(com::Bstr(L"1").get(), &enabled), S_OK);
  EXPECT_EQ(enabled, VARIANT_FALSE);
}

TEST_F(FunctionDocumentsTest, AddDocumentAppendsEntriesToTheListElement) {
  auto functions = Create(L"GenericVarnP.DtmFunctions");
  ASSERT_EQ(Parse(functions, L"<fdt:FDT xmlns:fdt='x-schema:DTMFunctionsSchema.xml'><fdt:StandardFunctions/></fdt:FDT>"),
            S_OK);
  auto members = As<_DtmFunctions>(functions);
  ASSERT_EQ(members->put_AddDocument(com::Bstr(L"Manual").get(), com::Bstr(L"application/pdf").get(),
                                     com::Bstr(L"The manual").get(), com::Bstr(L"doc/manual.pdf").get()),
            S_OK);
  ASSERT_EQ(members->put_AddDocument(com::Bstr(L"Sheet").get(), com::Bstr(L"text/html").get(), com::Bstr(L"").get(),
                                     com::Bstr(L"sheet.htm").get()),
            S_OK);
  // The list element has the fdt prefix but the new elements have none, so each Document declares
  // the same namespace as its default and MimeType inherits it. The empty help of the second entry
  // is written out, not dropped. The source had no XML declaration, so none is built.
  EXPECT_EQ(Build(functions),
            L"<fdt:FDT xmlns:fdt=\"x-schema:DTMFunctionsSchema.xml\"><fdt:StandardFunctions>"
            L"<Document xmlns=\"x-schema:DTMFunctionsSchema.xml\" label=\"Manual\" help=\"The manual\" path=\"doc/manual.pdf\">"
            L"<MimeType mime-type=\"application/pdf\"/></Document>"
            L"<Document xmlns=\"x-schema:DTMFunctionsSchema.xml\" label=\"Sheet\" help=\"\" path=\"sheet.htm\">"
            L"<MimeType mime-type=\"text/html\"/></Document></fdt:StandardFunctions></fdt:FDT>\r\n");
  EXPECT_TRUE(dtm_->LogCalls().empty());
}

TEST_F(FunctionDocumentsTest, ElementMembersCreateAndAttributeElements) {
  auto functions = Create(L"GenericVarnP.DtmFunctions");
  ASSERT_EQ(Parse(functions, L"<FDT xmlns='x-schema:DTMFunctionsSchema.xml'><List/></FDT>"), S_OK);
  auto members = As<_DtmFunctions>(functions);
  // The list element is not handed out; a parent comes from a created element.
  com::ComPtr<IXMLDOMElement> none;
  EXPECT_EQ(members->CreateElementWithNameSpace(nullptr, com::Bstr(L"X").get(), none.Out()), kErrObjectRequired);
  EXPECT_EQ(members->put_AddDocument(com::Bstr(L"a").get(), com::Bstr(L"b").get(), com::Bstr(L"c").get(),
                                     com::Bstr(L"d").get()),
            S_OK);
}

// One object is parsed three times. Only the comment makes Parse itself fail; the other two roots
// pass it and surface when put_AddDocument finds no list element.
TEST_F(FunctionDocumentsTest, FunctionListParseDepartures) {
  auto functions = Create(L"GenericVarnP.DtmFunctions");
  // A root whose first child is a comment is no list element.
  EXPECT_EQ(Parse(functions, L"<FDT xmlns='x-schema:F.xml'><!-- c --><List/></FDT>"), xmldocs::kErrTypeMismatch);
  // A root without children leaves no list element: AddDocument then fails.
  ASSERT_EQ(Parse(functions, L"<FDT xmlns='x-schema:F.xml'/>"), S_OK);
  auto members = As<_DtmFunctions>(functions);
  EXPECT_EQ(members->put_AddDocument(com::Bstr(L"a").get(), com::Bstr(L"b").get(), com::Bstr(L"c").get(),
                                     com::Bstr(L"d").get()),
            kErrObjectRequired);
  EXPECT_TRUE(dtm_->LogCalls().empty());
  // A root that is not FDT is logged, and Parse succeeds.
  ASSERT_EQ(Parse(functions, L"<Other xmlns='x-schema:F.xml'><List/></Other>"), S_OK);
  EXPECT_EQ(Logs(), std::vector<std::wstring>{L"Error|DtmFunctions|DtmFunctions Parse: Getting fdt:FDT Parent node Failed"});
  // Other does have a List child, but under a root that was not accepted it does not become the
  // list element.
  EXPECT_EQ(members->put_AddDocument(com::Bstr(L"a").get(), com::Bstr(L"b").get(), com::Bstr(L"c").get(),
                                     com::Bstr(L"d").get()),
            kErrObjectRequired);
}

}  // namespace
