// The documents the frame sends: user information, GUI label, frame and
// parent information; their values, defaults and trapped failures.
#include <gtest/gtest.h>

#include "tests/xmldocs/generic2/Generic2Fixture.h"
#include "xmldocs/generic/FrameInformation.h"
#include "xmldocs/generic/ParentInformation.h"
#include "xmldocs/generic/SystemGuiLabel.h"
#include "xmldocs/generic/UserInformation.h"

namespace {

using namespace generic2_test;

// Load takes a document from prog id to typed interface in one step, so the tests below start from
// an object that has already parsed its text. VersionDocumentsTest derives from this class to
// reuse it.
class FrameDocumentsTest : public xmldocs_test::XmlDocsFixture {
 protected:
  // Returns the typed interface even when Parse answers something other than parseHr: the mismatch
  // is recorded as a test failure and the test goes on. A fatal ASSERT is not possible here,
  // because GoogleTest allows it in functions returning void.
  template <class I>
  com::ComPtr<I> Load(const wchar_t* progId, std::wstring_view text, HRESULT parseHr = S_OK) {
    com::ComPtr<IXmlObject> object = Create(progId);
    EXPECT_EQ(Parse(object, text), parseHr);
    return As<I>(object);
  }
};

// The attributes are spliced in as raw markup, so the caller writes complete name='value' pairs
// and keeps the quotes balanced. They carry no prefix, while the element itself is in the
// namespace bound to u.
std::wstring UserDoc(std::wstring_view attributes) {
  return L"<u:FDT xmlns:u='x-schema:DTMUserInformationSchema.xml'><u:FDTUserInformation " + std::wstring(attributes) +
         L"/></u:FDT>";
}

TEST_F(FrameDocumentsTest, UserInformationReadsEveryAttribute) {
  auto user = Load<_UserInformation>(
      L"GenericVarnP.UserInformation",
      UserDoc(L"projectName='P' userName='Ann' userLevel='Maintenance' loginLocation='Hall 2' "
              L"sessionDescription='S' administrator='TRUE' oemService='0'"));
  using Get = HRESULT (_UserInformation::*)(BSTR*);
  // The text getters share one signature, so a table of member pointers lets one loop apply the
  // same two checks to each. The expected values differ from each other, so a getter that reads a
  // neighbour's attribute is noticed.
  const std::pair<Get, const wchar_t*> texts[] = {{&_UserInformation::get_ProjectName, L"P"},
                                                  {&_UserInformation::get_UserName, L"Ann"},
                                                  {&_UserInformation::get_UserLevel, L"Maintenance"},
                                                  {&_UserInformation::get_LoginLocation, L"Hall 2"},
                                                  {&_UserInformation::get_SessionDescription, L"S"}};
  for (const auto& [get, expected] : texts) {
    TextAnswer answer = GetText(user.get(), get);
    EXPECT_EQ(answer.hr, S_OK);
    EXPECT_EQ(answer.text, expected);
  }
  // Each flag starts as the opposite of its expected value; a getter that answers S_OK without
  // writing its result would fail the checks below.
  VARIANT_BOOL administrator = VARIANT_FALSE, oem = VARIANT_TRUE;
  EXPECT_EQ(user->get_Administrator(&administrator), S_OK);
  EXPECT_EQ(user->get_OEMService(&oem), S_OK);
  // The document spells the two flags differently: 'TRUE' must read as VARIANT_TRUE and '0' as
  // VARIANT_FALSE.
  EXPECT_EQ(administrator, VARIANT_TRUE);
  EXPECT_EQ(oem, VARIANT_FALSE);
}

TEST_F(FrameDocumentsTest, UserInformationDefaultsAndFailuresPerProperty) {
  // Attributes missing: the three required texts fail, the optional ones are empty.
  auto user = Load<_UserInformation>(L"GenericVarnP.UserInformation", UserDoc(L"administrator='maybe'"));
  for (auto get : {&_UserInformation::get_ProjectName, &_UserInformation::get_UserName,
                   &_UserInformation::get_UserLevel}) {
    TextAnswer answer = GetText(user.get(), get);
    // The failure comes back as the getter's own HRESULT; the empty log checked at the end of the
    // test shows that it is not trapped.
    EXPECT_EQ(answer.hr, kObjectRequired);
    EXPECT_TRUE(answer.null);
  }
  for (auto get : {&_UserInformation::get_LoginLocation, &_UserInformation::get_SessionDescription}) {
    TextAnswer answer = GetText(user.get(), get);
    EXPECT_EQ(answer.hr, S_OK);
    EXPECT_EQ(answer.text, L"");
  }
  // A text that is no truth value and a missing attribute answer FALSE.
  VARIANT_BOOL flag = VARIANT_TRUE;
  EXPECT_EQ(user->get_Administrator(&flag), S_OK);
  EXPECT_EQ(flag, VARIANT_FALSE);
  // Set back to TRUE because the previous call left FALSE, which would hide a getter that writes
  // nothing.
  flag = VARIANT_TRUE;
  EXPECT_EQ(user->get_OEMService(&flag), S_OK);
  EXPECT_EQ(flag, VARIANT_FALSE);

  // No user element: required and optional texts fail, the flags are FALSE.
  user = Load<_UserInformation>(L"GenericVarnP.UserInformation", L"<FDT xmlns='urn:u'/>");
  EXPECT_EQ(GetText(user.get(), &_UserInformation::get_ProjectName).hr, kObjectRequired);
  // With the element present, a missing loginLocation gave S_OK and an empty text; without the
  // element the same getter fails. Optional therefore covers the attribute, not the element around
  // it.
  EXPECT_EQ(GetText(user.get(), &_UserInformation::get_LoginLocation).hr, kObjectRequired);
  flag = VARIANT_TRUE;
  EXPECT_EQ(user->get_Administrator(&flag), S_OK);
  EXPECT_EQ(flag, VARIANT_FALSE);
  // Covers both documents of this test, since dtm_ is not replaced in between: neither the failing
  // texts nor the defaulted flags write a log line.
  EXPECT_TRUE(dtm_->LogCalls().empty());
}

TEST_F(FrameDocumentsTest, GuiLabelReadsThePrefixedAttributeAndTrapsTheRest) {
  const wchar_t* kNs = L"xmlns:fdt='x-schema:DTMSystemGuiLabelSchema.xml'";
  auto label = Load<_SystemGuiLabel>(
      L"GenericVarnP.SystemGuiLabel",
      L"<fdt:FDT " + std::wstring(kNs) + L"><fdt:SystemGuiLabel fdt:systemGuiLabel='PT-101 (Line 4)'/></fdt:FDT>");
  EXPECT_EQ(GetText(label.get(), &_SystemGuiLabel::get_GuiLabel).text, L"PT-101 (Line 4)");

  // No label element: empty, nothing logged.
  label = Load<_SystemGuiLabel>(L"GenericVarnP.SystemGuiLabel", L"<fdt:FDT " + std::wstring(kNs) + L"/>");
  // An absent element is a normal case for this getter, unlike for the text getters of
  // UserInformation, which fail with 91.
  TextAnswer answer = GetText(label.get(), &_SystemGuiLabel::get_GuiLabel);
  EXPECT_EQ(answer.hr, S_OK);
  EXPECT_EQ(answer.text, L"");
  // Has to stand before the third document: the log is not reset, and the size check further down
  // counts from the start of the test.
  EXPECT_TRUE(dtm_->LogCalls().empty());

  // The attribute without its prefix: empty, and error 91 logged.
  label = Load<_SystemGuiLabel>(
      L"GenericVarnP.SystemGuiLabel",
      L"<fdt:FDT " + std::wstring(kNs) + L"><fdt:SystemGuiLabel systemGuiLabel='PT-101'/></fdt:FDT>");
  // Attribute names are matched with their prefix, so systemGuiLabel does not satisfy a look-up of
  // fdt:systemGuiLabel. The failure is trapped: the caller sees S_OK and an empty text, and the
  // log line is the sole sign of it.
  answer = GetText(label.get(), &_SystemGuiLabel::get_GuiLabel);
  EXPECT_EQ(answer.hr, S_OK);
  EXPECT_EQ(answer.text, L"");
  // Fatal, because the next lines index the first entry.
  ASSERT_EQ(dtm_->LogCalls().size(), 1u);
  EXPECT_EQ(dtm_->LogCalls()[0].level, L"Error");
  EXPECT_EQ(dtm_->LogCalls()[0].loggerName, L"SystemGuiLabel");
  // The whole line reads "GuiLabel ErroCode = 91 ,Description = Object variable or With block
  // variable not set": a member prefix followed by the TrapText form.
  EXPECT_EQ(dtm_->LogCalls()[0].text, L"GuiLabel ErroCode = 91 ,Description = " + xmldocs::DescribeError(kObjectRequired));
}

// One row per version class, so that Check can run the same steps on both. The label is the logger
// name expected in the log lines, which here equals the prog id without its server part.
struct VersionCase {
  const wchar_t* progId;
  const wchar_t* label;
  const wchar_t* document;  // %V stands for the version element's attributes
};

// The position matters: the test below pairs row 0 with _FrameInformation and row 1 with
// _ParentInformation. The documents differ in the default namespace and the wrapping element,
// while v:FDTVersion is the same in both.
const VersionCase kVersionClasses[] = {
    {L"GenericVarnP.FrameInformation", L"FrameInformation",
     L"<FDT xmlns='x-schema:DTMEnvironmentSchema.xml' xmlns:v='x-schema:DTMInformationSchema.xml'>"
     L"<FrameVersion><v:FDTVersion %V/></FrameVersion></FDT>"},
    {L"GenericVarnP.ParentInformation", L"ParentInformation",
     L"<FDT xmlns='x-schema:FDTConnectResponseSchema.xml' xmlns:v='x-schema:DTMInformationSchema.xml'>"
     L"<ParentVersion><v:FDTVersion %V/></ParentVersion></FDT>"},
};

// Replaces the two characters of the first %V; with major='1' the element becomes <v:FDTVersion
// major='1'/>. The document must contain %V, as otherwise find returns npos and replace throws
// std::out_of_range.
std::wstring WithVersion(const wchar_t* document, std::wstring_view attributes) {
  std::wstring text = document;
  text.replace(text.find(L"%V"), 2, attributes);
  return text;
}

// Both version classes share the default interface layout.
template <class I>
void ExpectVersions(I* info, std::vector<SHORT> expected) {
  // Preset to -1, so that an expected 0 proves the getter wrote its result.
  SHORT values[4] = {-1, -1, -1, -1};
  EXPECT_EQ(info->get_MajorVersion(&values[0]), S_OK);
  EXPECT_EQ(info->get_MinorVersion(&values[1]), S_OK);
  EXPECT_EQ(info->get_ReleaseVersion(&values[2]), S_OK);
  EXPECT_EQ(info->get_BuildVersion(&values[3]), S_OK);
  EXPECT_EQ(std::vector<SHORT>(values, values + 4), expected);
}

// Runs one sequence of three documents against each version class: a complete one, one with bad
// values and one without the version element.
class VersionDocumentsTest : public FrameDocumentsTest {
 protected:
  template <class I>
  void Check(const VersionCase& c) {
    // Both classes share the lines below; the trace adds the prog id to a failure message so that
    // it shows which class failed.
    SCOPED_TRACE(platform::Narrow(c.progId));
    // A new logger for each class, put in place before Load, keeps lines of an earlier Check out
    // of the exact log comparison below.
    dtm_ = com::MakeObject<FakeGenericDtm>();
    auto info = Load<I>(c.progId, WithVersion(c.document, L"major='1' minor='2' release='1' build='0'"));
    ExpectVersions(info.get(), {1, 2, 1, 0});
    com::ComPtr<IXMLDOMNode> node;
    ASSERT_EQ(info->GetFdtVersionNode(node.Out()), S_OK);
    ASSERT_TRUE(node);
    com::Bstr name;
    EXPECT_EQ(node->get_nodeName(name.Out()), S_OK);
    // nodeName keeps the prefix as the document writes it.
    EXPECT_EQ(name.str(), L"v:FDTVersion");

    // Fractions round half to even; a text that is no number and a number out
    // of range answer 0 and log the error number; a missing attribute logs 91.
    info = Load<I>(c.progId, WithVersion(c.document, L"major='2.5' minor='x' release='40000'"));
    // '2.5' gives 2, the even neighbour, where '3.5' would give 4. 'x' does not convert, 40000 is
    // above the SHORT maximum of 32767, and build is absent, so these three read 0.
    ExpectVersions(info.get(), {2, 0, 0, 0});
    // The order follows the getter calls in ExpectVersions. MajorVersion has no line, because
    // rounding is not an error.
    std::vector<std::wstring> expected = {
        std::wstring(L"Error|") + c.label + L"|MinorVersion ErroCode = 13 ,Description = " +
            xmldocs::DescribeError(kTypeMismatch),
        std::wstring(L"Error|") + c.label + L"|ReleaseVersion ErroCode = 6 ,Description = " +
            xmldocs::DescribeError(kOverflow),
        std::wstring(L"Error|") + c.label + L"|BuildVersion ErroCode = 91 ,Description = " +
            xmldocs::DescribeError(kObjectRequired)};
    EXPECT_EQ(Logs(), expected);

    // No version element: 0 without a log line, and no node.
    dtm_ = com::MakeObject<FakeGenericDtm>();
    info = Load<I>(c.progId, L"<FDT xmlns='urn:other'/>");
    ExpectVersions(info.get(), {0, 0, 0, 0});
    EXPECT_TRUE(dtm_->LogCalls().empty());
    // node held the element of the first document, so S_OK alone would not show that nothing was
    // found; the null check below does.
    EXPECT_EQ(info->GetFdtVersionNode(node.Out()), S_OK);
    EXPECT_FALSE(node);
  }
};

TEST_F(VersionDocumentsTest, VersionPropertiesReadConvertAndTrap) {
  Check<_FrameInformation>(kVersionClasses[0]);
  Check<_ParentInformation>(kVersionClasses[1]);
}

// FrameVersion is left unclosed, so the text is not well-formed XML. Load is not used for the
// frame object because it expects one exact HRESULT, and here any failure code will do.
TEST_F(VersionDocumentsTest, MalformedTextFailsFrameParseButNotParentParse) {
  const wchar_t* kBroken = L"<FDT><FrameVersion></FDT>";
  com::ComPtr<IXmlObject> frame = Create(L"GenericVarnP.FrameInformation");
  EXPECT_TRUE(FAILED(Parse(frame, kBroken)));
  auto parent = Load<_ParentInformation>(L"GenericVarnP.ParentInformation", kBroken);
  // The parent object stays usable after the failed load and reads as a document without a version
  // element.
  ExpectVersions(parent.get(), {0, 0, 0, 0});
}

}  // namespace
