// The document-object base: Init, the Parse forms, Build, look-ups, typed
// values, the error convention and traps, on a small document class of the test.
#include <gtest/gtest.h>

#include <functional>

#include "tests/support/FakeGenericDtm.h"
#include "tests/xmldocs/common/XmlDocsFixture.h"
#include "xmldocs/common/XmlDocumentObject.h"

namespace {

using xmldocs::DocError;
using xmldocs::DocumentTraits;
using xmldocs::ParseForm;

// A document class whose members run a test-supplied body through the base's
// error answers.
struct _ProbeDocument : IDispatch {
  static constexpr GUID kIID{0x9a859570, 0x85ec, 0x46ce, {0xa1, 0x25, 0xbf, 0xf5, 0x39, 0x4f, 0x1f, 0x70}};
  using BaseInterface = IDispatch;
};

// The using-declarations republish inherited DocumentCore helpers as public members, so a test's
// lambda can call them on an instance. The helpers report failure by throwing, so tests call them
// inside RunUntrapped or RunTrapped, which turn the throw into an HRESULT.
class ProbeDocument : public xmldocs::XmlDocumentObject<_ProbeDocument> {
 public:
  explicit ProbeDocument(DocumentTraits traits) : XmlDocumentObject(std::move(traits)) {}
  using DocumentCore::AddAttributeText;
  using DocumentCore::AppendElement;
  using DocumentCore::AppendElementNS;
  using DocumentCore::AttributeByName;
  using DocumentCore::BytesValue;
  using DocumentCore::FindElementByName;
  using DocumentCore::FirstElementByName;
  using DocumentCore::PutBytes;
  using DocumentCore::Required;
  using DocumentCore::SelectNode;
  using DocumentCore::ShortValue;
  using DocumentCore::TextValue;

  // A failure thrown by the body comes back as this call's HRESULT and leaves no log line.
  HRESULT RunUntrapped(const std::function<void()>& body) { return Untrapped(body); }
  // The first string becomes the logger name and the second the prefix of the logged text, so an
  // overflow reads "Error|Probe::Member|Member::ErroCode = 6 ,Description = Overflow". The call
  // then answers S_OK, unless the object has no logger or the logger itself fails.
  HRESULT RunTrapped(const std::function<void()>& body) { return Trapped(L"Probe::Member", L"Member::", body); }

  // Left empty, it adds no step to Parse; a test sets it before parsing to observe or fail the
  // class's own step.
  std::function<void()> onParsed;

 protected:
  // Runs within Parse, so what onParsed throws is either returned by Parse or logged, depending on
  // the parse form.
  void OnParsed() override {
    if (onParsed) onParsed();
  }
};

// The prefixes fdt and x name the same namespace here, which tells a look-up by written name from
// one by namespace. The attribute values are picked for conversion: 70000 exceeds the 16-bit
// maximum of 32767 and "abc" is no number.
constexpr const wchar_t* kDoc =
    L"<fdt:FDT xmlns:fdt='x-schema:Probe.xml' xmlns:func='x-schema:F.xml'>"
    L"<fdt:Call func:functionId='7' big='70000' word='abc' flag='true'/>"
    L"<x:Other xmlns:x='x-schema:Probe.xml' id='2'/></fdt:FDT>";
// The open element has no end tag, so the text is not well-formed and fails to load whatever the
// schemas say.
constexpr const wchar_t* kMalformed = L"<fdt:FDT xmlns:fdt='x-schema:A.xml'><open></fdt:FDT>";

class DocumentBaseTest : public xmldocs_test::XmlDocsFixture {
 protected:
  // With init false the object gets neither logger nor schemas. Otherwise it gets the dtm_ current
  // at this moment, so a test that wants a fresh logger must replace dtm_ first.
  com::ComPtr<ProbeDocument> Probe(DocumentTraits traits, bool init = true) {
    auto probe = com::MakeObject<ProbeDocument>(std::move(traits));
    if (init) {
      EXPECT_EQ(probe->Init(dtm_.get(), Schemas()), S_OK);
    }
    return probe;
  }
  static HRESULT ParseText(const com::ComPtr<ProbeDocument>& probe, std::wstring_view text) {
    com::Bstr xml(text);
    return probe->Parse(xml.get());
  }
  static std::wstring BuildText(const com::ComPtr<ProbeDocument>& probe) {
    com::Bstr xml;
    EXPECT_EQ(probe->Build(xml.Out()), S_OK);
    return xml.str();
  }
};

TEST_F(DocumentBaseTest, BuildIsEmptyAfterInitAndGivesTheLoadedTextBackUnchanged) {
  auto probe = Probe({.label = L"Probe"});
  // Building before any parse is a success with empty text, not an error.
  EXPECT_EQ(BuildText(probe), L"");
  ASSERT_EQ(ParseText(probe, kDoc), S_OK);
  std::wstring built = BuildText(probe);
  // The source text quotes attributes with apostrophes and the built text with double quotes, so
  // the test looks for the rewritten element instead of comparing whole strings.
  EXPECT_NE(built.find(L"<fdt:Call func:functionId=\"7\" big=\"70000\" word=\"abc\" flag=\"true\"/>"), std::wstring::npos)
      << platform::Narrow(built);
  EXPECT_TRUE(dtm_->LogCalls().empty());
}

TEST_F(DocumentBaseTest, AnObjectUsedWithoutInitFailsWithObjectRequired) {
  auto probe = Probe({.label = L"Probe"}, /*init=*/false);
  com::Bstr xml;
  EXPECT_EQ(probe->Build(xml.Out()), xmldocs::kErrObjectRequired);
  EXPECT_EQ(ParseText(probe, kDoc), xmldocs::kErrObjectRequired);
  // Even the trapped call returns the failure here, because without Init there is no logger to
  // write it to.
  EXPECT_EQ(probe->RunTrapped([&] { probe->SelectNode(L"FDT"); }), xmldocs::kErrObjectRequired);
}

TEST_F(DocumentBaseTest, InitRefusesAnObjectThatIsNotASchemaCollection) {
  auto probe = Probe({.label = L"Probe"}, /*init=*/false);
  // The fake DTM is a live COM object but has no schema collection interface, so Init passes on
  // the failed interface query.
  EXPECT_EQ(probe->Init(dtm_.get(), static_cast<IGenericDtm*>(dtm_.get())), E_NOINTERFACE);
}

struct FormCase {
  const char* name;
  ParseForm form;
  // What Parse returns for kMalformed, next to the one log line expected of each form.
  HRESULT malformedResult;
};

TEST_F(DocumentBaseTest, MalformedTextIsLoggedOnceAndAnsweredAsTheFormSays) {
  const FormCase cases[] = {
      {"root namespace", ParseForm::kRootNamespace, xmldocs::kErrObjectRequired},
      {"fixed list", ParseForm::kFixedList, S_OK},
      {"fixed list trapped", ParseForm::kFixedListTrapped, S_OK},
      {"prepared after load", ParseForm::kPreparedAfterLoad, S_OK},
      {"fixed list set first", ParseForm::kFixedListSetFirst, S_OK},
      {"no selection language", ParseForm::kNoSelectionLanguage, S_OK},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new logger per form keeps the count of exactly one line meaningful. It must exist before
    // Probe, which hands it to Init.
    dtm_ = com::MakeObject<FakeGenericDtm>();
    auto probe = Probe({.label = L"Probe", .form = c.form, .selectionNamespaces = L"xmlns:x='x-schema:A.xml'"});
    bool ranOwnSteps = false;
    probe->onParsed = [&] { ranOwnSteps = true; };
    EXPECT_EQ(ParseText(probe, kMalformed), c.malformedResult);
    ASSERT_EQ(dtm_->LogCalls().size(), 1u);
    EXPECT_EQ(dtm_->LogCalls()[0].level, L"Error");
    EXPECT_EQ(dtm_->LogCalls()[0].loggerName, L"Probe");
    // Searching backwards from position 0 can match only at the start, so a result of 0 means
    // "begins with". The size check after it demands that some reason follows the prefix.
    EXPECT_EQ(dtm_->LogCalls()[0].text.rfind(L"IXmlParser_Parse::", 0), 0u);
    EXPECT_GT(dtm_->LogCalls()[0].text.size(), std::wstring(L"IXmlParser_Parse::").size());
    // A failed load leaves an empty document behind, which still builds without error.
    EXPECT_EQ(BuildText(probe), L"");
    // The class's own steps run after the contract's, except where the form stops first.
    bool stopsEarly = c.form == ParseForm::kRootNamespace || c.form == ParseForm::kPreparedAfterLoad;
    // The return value does not show whether OnParsed ran: kPreparedAfterLoad answers S_OK and yet
    // skips it, while kFixedList answers S_OK and runs it.
    EXPECT_EQ(ranOwnSteps, !stopsEarly);
  }
}

TEST_F(DocumentBaseTest, RootNamespaceFormBindsFdtToTheRootsNamespace) {
  auto probe = Probe({.label = L"Probe"});
  // The text declares only a default namespace and no fdt prefix. The query below still finds Item
  // because Parse binds fdt to the root's URI, x-schema:Other.xml.
  ASSERT_EQ(ParseText(probe, L"<FDT xmlns='x-schema:Other.xml'><Item id='3'/></FDT>"), S_OK);
  // Required turns a null node into a failure, so S_OK proves that the path matched.
  EXPECT_EQ(probe->RunUntrapped([&] { probe->Required(probe->SelectNode(L"fdt:FDT/fdt:Item")); }), S_OK);
  // An unbound prefix is an XPath error, unlike a path that matches nothing, which gives a null
  // node.
  EXPECT_EQ(probe->RunUntrapped([&] { probe->SelectNode(L"x:FDT"); }), xml::XML_E_XPATH);
}

TEST_F(DocumentBaseTest, FixedListFormsBindTheirDeclarations) {
  for (ParseForm form : {ParseForm::kFixedList, ParseForm::kFixedListSetFirst, ParseForm::kNoSelectionLanguage}) {
    // The root is written fdt:FDT, yet x:FDT selects it, since XPath compares namespace URIs and
    // the fixed list maps x to the same one.
    auto probe = Probe({.label = L"Probe", .form = form, .selectionNamespaces = L"xmlns:x='x-schema:Probe.xml'"});
    ASSERT_EQ(ParseText(probe, kDoc), S_OK);
    EXPECT_EQ(probe->RunUntrapped([&] { probe->Required(probe->SelectNode(L"x:FDT/x:Other")); }), S_OK);
  }
}

TEST_F(DocumentBaseTest, TrappedParseLogsItsFailureAndSucceeds) {
  // The label given as parseTrapLabel becomes the logger name of the line. Unlike RunTrapped, no
  // prefix precedes the error text.
  auto probe = Probe({.label = L"Probe", .form = ParseForm::kFixedListTrapped, .parseTrapLabel = L"Probe::Parse"});
  probe->onParsed = [] { throw DocError(xmldocs::kErrObjectRequired); };
  EXPECT_EQ(ParseText(probe, kDoc), S_OK);
  EXPECT_EQ(Logs(), std::vector<std::wstring>{
                        L"Error|Probe::Parse|ErroCode = 91 ,Description = Object variable or With block variable not set"});
}

TEST_F(DocumentBaseTest, UntrappedParseFailsWithTheClassStepsFailure) {
  auto probe = Probe({.label = L"Probe"});
  // The form left at its default does not trap, so the same kind of throw reaches the caller and
  // the log stays empty.
  probe->onParsed = [] { throw DocError(xmldocs::kErrTypeMismatch); };
  EXPECT_EQ(ParseText(probe, kDoc), xmldocs::kErrTypeMismatch);
  EXPECT_TRUE(dtm_->LogCalls().empty());
}

// One failure seen from both sides: hr is the untrapped answer, while number and description make
// up the trapped log line. Object-required, for instance, is logged as 91, but a DOM failure is
// logged with its HRESULT as the number.
struct ErrorCase {
  const char* name;
  // Takes the probe as a parameter because each case runs on a newly made one.
  std::function<void(ProbeDocument&)> body;
  HRESULT hr;
  long number;
  std::wstring description;
};

TEST_F(DocumentBaseTest, FailuresFollowTheErrorConventionUntrappedAndTrapped) {
  const ErrorCase cases[] = {
      {"missing element", [](ProbeDocument& p) { p.Required(p.SelectNode(L"fdt:FDT/fdt:Missing")); },
       xmldocs::kErrObjectRequired, 91, L"Object variable or With block variable not set"},
      {"missing attribute", [](ProbeDocument& p) { p.ShortValue(p.AttributeByName(p.SelectNode(L"fdt:FDT/fdt:Call"), L"nope")); },
       xmldocs::kErrObjectRequired, 91, L"Object variable or With block variable not set"},
      {"overflow", [](ProbeDocument& p) { p.ShortValue(p.AttributeByName(p.SelectNode(L"fdt:FDT/fdt:Call"), L"big")); },
       xmldocs::kErrOverflow, 6, L"Overflow"},
      {"type mismatch", [](ProbeDocument& p) { p.ShortValue(p.AttributeByName(p.SelectNode(L"fdt:FDT/fdt:Call"), L"word")); },
       xmldocs::kErrTypeMismatch, 13, L"Type mismatch"},
      {"subscript", [](ProbeDocument&) { throw DocError(xmldocs::kErrSubscriptOutOfRange); },
       xmldocs::kErrSubscriptOutOfRange, 9, L"Subscript out of range"},
      {"DOM failure", [](ProbeDocument& p) { p.SelectNode(L"fdt:FDT/[["); }, xml::XML_E_XPATH,
       static_cast<long>(xml::XML_E_XPATH), L"The XPath expression is not valid."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dtm_ = com::MakeObject<FakeGenericDtm>();
    auto probe = Probe({.label = L"Probe"});
    ASSERT_EQ(ParseText(probe, kDoc), S_OK);
    // The body runs twice on the same document, so it must not change it. The untrapped run comes
    // first, which lets the empty log be checked before the trapped run adds its single line.
    EXPECT_EQ(probe->RunUntrapped([&] { c.body(*probe); }), c.hr);
    EXPECT_TRUE(dtm_->LogCalls().empty());
    EXPECT_EQ(probe->RunTrapped([&] { c.body(*probe); }), S_OK);
    EXPECT_EQ(Logs(), std::vector<std::wstring>{L"Error|Probe::Member|Member::ErroCode = " + std::to_wstring(c.number) +
                                                L" ,Description = " + c.description});
  }
}

// A logger whose Error fails: the trapped member ends with that failure.
class FailingLogger : public FakeGenericDtm {
 public:
  HRESULT Error(BSTR, BSTR) override { return E_ACCESSDENIED; }
};

TEST_F(DocumentBaseTest, AFailingLoggerEndsTheTrappedMemberWithItsFailure) {
  auto logger = com::MakeObject<FailingLogger>();
  auto probe = com::MakeObject<ProbeDocument>(DocumentTraits{.label = L"Probe"});
  // Init accepts a null schema collection; the text is then loaded without the data schemas.
  ASSERT_EQ(probe->Init(logger.get(), nullptr), S_OK);
  EXPECT_EQ(probe->RunTrapped([] { throw DocError(xmldocs::kErrObjectRequired); }), E_ACCESSDENIED);
  // Malformed text in this form otherwise answers kErrObjectRequired, but the logger's own failure
  // comes first and replaces it.
  EXPECT_EQ(ParseText(probe, kMalformed), E_ACCESSDENIED);
}

TEST_F(DocumentBaseTest, LookUpsMatchNamesAsWritten) {
  auto probe = Probe({.label = L"Probe"});
  ASSERT_EQ(ParseText(probe, kDoc), S_OK);
  // The outer S_OK catches a look-up that throws, which the checks inside the lambda would not
  // reach.
  EXPECT_EQ(probe->RunUntrapped([&] {
    // Same namespace, other prefix: not found by the qualified name.
    EXPECT_TRUE(probe->FirstElementByName(L"fdt:Other").isNull());
    EXPECT_EQ(probe->FirstElementByName(L"x:Other").nodeName(), L"x:Other");
    EXPECT_EQ(probe->FindElementByName(L"fdt:Call").nodeName(), L"fdt:Call");
    // Names are compared with regard to case, so fdt:call does not find fdt:Call.
    EXPECT_TRUE(probe->FindElementByName(L"fdt:call").isNull());
    xml::Node call = probe->SelectNode(L"fdt:FDT/fdt:Call");
    EXPECT_EQ(probe->TextValue(probe->AttributeByName(call, L"func:functionId")), L"7");
    // An attribute's prefix is part of the name asked for: functionId alone does not match
    // func:functionId.
    EXPECT_TRUE(probe->AttributeByName(call, L"functionId").isNull());
  }), S_OK);
}

TEST_F(DocumentBaseTest, ByteArraysRoundTripThroughBinHexAttributes) {
  auto probe = Probe({.label = L"Probe"});
  // The data-types schema types "byteArray" as bin.hex.
  ASSERT_EQ(ParseText(probe, L"<fdt:CommunicationData xmlns:fdt='x-schema:FDTDataTypesSchema.xml' byteArray='00'/>"),
            S_OK);
  // The zero byte shows that both digits are kept: the five bytes must become the ten digits
  // 001fa0ff7e, in lower case.
  const BYTE bytes[] = {0x00, 0x1f, 0xa0, 0xff, 0x7e};
  com::SafeArray in(SafeArrayCreateVector(VT_UI1, 0, sizeof bytes));
  for (LONG i = 0; i < static_cast<LONG>(sizeof bytes); ++i) {
    // SafeArrayPutElement takes a pointer to non-const data, hence the local copy.
    BYTE b = bytes[i];
    ASSERT_EQ(SafeArrayPutElement(in.get(), &i, &b), S_OK);
  }
  // Declared outside the lambda so that the bytes read back outlive it.
  com::SafeArray out;
  EXPECT_EQ(probe->RunUntrapped([&] {
    xml::Node data = probe->SelectNode(L"fdt:CommunicationData");
    // Replaces the parsed value 00. Reading the attribute back in the next line therefore tests
    // both directions of the conversion.
    probe->PutBytes(probe->AttributeByName(data, L"byteArray"), in.get());
    out = probe->BytesValue(probe->AttributeByName(data, L"byteArray"));
  }), S_OK);
  EXPECT_NE(BuildText(probe).find(L"byteArray=\"001fa0ff7e\""), std::wstring::npos);
  ASSERT_EQ(out.size(), 5);
  for (LONG i = 0; i < 5; ++i) {
    BYTE b = 0;
    ASSERT_EQ(SafeArrayGetElement(out.get(), &i, &b), S_OK);
    EXPECT_EQ(b, bytes[i]);
  }
  // Text that is no hexadecimal byte list does not read as bytes.
  EXPECT_EQ(ParseText(probe, L"<fdt:CommunicationData xmlns:fdt='x-schema:FDTDataTypesSchema.xml' byteArray='0g'/>"),
            xmldocs::kErrObjectRequired);  // does not validate, so does not load
}

TEST_F(DocumentBaseTest, AppendedElementsAndAttributesSerialiseWithTheirNamespaces) {
  auto probe = Probe({.label = L"Probe"});
  ASSERT_EQ(ParseText(probe, L"<fdt:FDT xmlns:fdt='x-schema:Probe.xml'/>"), S_OK);
  EXPECT_EQ(probe->RunUntrapped([&] {
    xml::Node root = probe->SelectNode(L"fdt:FDT");
    // Item has no prefix and a namespace other than the root's, so it is written with its own
    // default declaration, xmlns="x-schema:List.xml".
    xml::Node item = probe->AppendElementNS(root, L"Item", L"x-schema:List.xml");
    // The fdt prefix is already declared on the root, so neither this attribute nor the
    // fdt:Variant element repeats the declaration in the built text.
    probe->AddAttributeText(item, L"fdt:id", L"-1");
    probe->AppendElement(item, L"fdt:Variant");
  }), S_OK);
  EXPECT_EQ(BuildText(probe),
            L"<fdt:FDT xmlns:fdt=\"x-schema:Probe.xml\"><Item xmlns=\"x-schema:List.xml\" fdt:id=\"-1\">"
            L"<fdt:Variant/></Item></fdt:FDT>\r\n");
}

}  // namespace
