// The DTM parameter, FF H1 channel and device identification documents.
#include <gtest/gtest.h>

#include "platform/com/variant.h"
#include "tests/xmldocs/fieldbus/FieldbusFixture.h"
#include "xmldocs/common/DocError.h"
#include "xmldocs/fieldbus/ChannelParameters.h"
#include "xmldocs/fieldbus/DtmH1Parameter.h"
#include "xmldocs/fieldbus/H1DeviceIdentification.h"

namespace {

using DocumentsTest = fieldbus_test::FieldbusFixture;

// Fills a template through the members, compares fragments of the built text, then loads that text
// into a second document and reads the values back. A wrong write shows in the text checks, a
// wrong read in the getters. The tests here share the fixture's state: object_ is the document
// under test, and dtm_ collects the log lines, which keep adding up within a test.
TEST_F(DocumentsTest, ParameterBuildThenParseGivesTheValuesBack) {
  auto p = LoadTemplate<_DtmH1Parameter>(L"FieldbusVarnP.DtmH1Parameter", "DTMParameterInstance.xml");
  EXPECT_EQ(p->put_DeviceID(com::Bstr(L"564152-0003-01").get()), S_OK);
  EXPECT_EQ(p->put_DeviceTag(com::Bstr(L"PT-101").get()), S_OK);
  EXPECT_EQ(p->put_PdTag(com::Bstr(L"PD-101").get()), S_OK);
  EXPECT_EQ(p->put_ThisNode(0), S_OK);
  EXPECT_EQ(p->put_nodeId(35), S_OK);
  EXPECT_EQ(p->put_ThisLink(4096), S_OK);
  EXPECT_EQ(p->put_VfdSelector(2), S_OK);
  EXPECT_EQ(p->put_SlaveAddress(35), S_OK);
  EXPECT_EQ(p->put_StorageState(com::Bstr(L"persistent").get()), S_OK);
  EXPECT_EQ(p->put_DataSetState(com::Bstr(L"validModified").get()), S_OK);
  EXPECT_EQ(p->AddModifiedInDevice(VARIANT_TRUE), S_OK);
  EXPECT_EQ(p->AddDtmDevTypeIdandVersion(com::Bstr(L"{TYPE}").get(), com::Bstr(L"1.0").get()), S_OK);
  // Both channels get the same bus category and mode, so the built text must hold two sibling
  // ChannelReference elements that differ in idref alone.
  for (const wchar_t* channel : {L"M\\C1", L"M\\C2"}) {
    EXPECT_EQ(p->AddChannelReference(com::Bstr(channel).get(), com::Bstr(L"036D1691-387B-11D4-86E1-00E0987270B9").get(),
                                      com::Bstr(L"processValue").get()),
              S_OK);
  }
  // The four variables cover the string, number and time node kinds. Their order matters, because
  // the array read back below is checked by position.
  EXPECT_EQ(p->AddDtmVariableVariantStringDataNode(com::Bstr(L"1").get(), com::Bstr(L"ascii").get(), com::Bstr(L"abc").get()), S_OK);
  EXPECT_EQ(p->AddDtmVariableVariantNumberDataNode(com::Bstr(L"2").get(), com::Bstr(L"float").get(), com::Bstr(L"1.5").get()), S_OK);
  EXPECT_EQ(p->AddDtmVariableVariantTimeDataNode(com::Bstr(L"3").get(), com::Bstr(L"date").get(), com::Bstr(L"2024-01-02").get()), S_OK);
  // Adding does not check the data type word: "Float" is taken with S_OK. The difference from
  // "float" shows when the variables are exported.
  EXPECT_EQ(p->AddDtmVariableVariantNumberDataNode(com::Bstr(L"4").get(), com::Bstr(L"Float").get(), com::Bstr(L"9").get()), S_OK);
  std::wstring built = Built();
  // The fragment runs from the device tag to the start of the second ChannelReference. It
  // therefore proves that the first reference is closed properly and that M\C1 comes before M\C2,
  // while the rest of the document stays free to change.
  EXPECT_NE(built.find(L"<DtmDevice fdt:tag=\"PT-101\"><fdt:ChannelReferences><fdt:ChannelReference idref=\"M\\C1\">"
                       L"<fdt:ChannelInformation><fdt:BusCategories><fdt:BusCategory busCategory=\"036D1691-387B-11D4-86E1-"
                       L"00E0987270B9\"/></fdt:BusCategories><fdt:ChannelModes><fdt:ChannelMode channelMode=\"processValue\"/>"
                       L"</fdt:ChannelModes></fdt:ChannelInformation></fdt:ChannelReference><fdt:ChannelReference idref=\"M\\C2\">"),
            std::wstring::npos)
      << platform::Narrow(built);
  // VARIANT_TRUE is -1 in COM, but the attribute has to be written as "1".
  EXPECT_NE(built.find(L"fdt:modifiedInDevice=\"1\""), std::wstring::npos);
  EXPECT_NE(built.find(L"<fdt:DtmVariable name=\"2\"><fdt:Value><fdt:Variant dataType=\"float\"><fdt:NumberData number=\"1.5\"/>"),
            std::wstring::npos);
  // Adders can return S_OK after logging a failure, so an empty log is a check of its own.
  EXPECT_TRUE(dtm_->LogCalls().empty());

  // Parsing the built text (schema-validated) gives the members back.
  auto q = Load<_DtmH1Parameter>(L"FieldbusVarnP.DtmH1Parameter", Build(object_));
  EXPECT_TRUE(dtm_->LogCalls().empty());
  com::Bstr text;
  // Starts at -1 because the first number read is ThisNode, whose expected value is 0. A getter
  // that left the argument alone would otherwise pass.
  SHORT number = -1;
  EXPECT_EQ(q->get_DeviceID(text.Out()), S_OK);
  EXPECT_EQ(text.str(), L"564152-0003-01");
  EXPECT_EQ(q->get_DeviceTag(text.Out()), S_OK);
  EXPECT_EQ(text.str(), L"PT-101");
  EXPECT_EQ(q->get_PdTag(text.Out()), S_OK);
  EXPECT_EQ(text.str(), L"PD-101");
  EXPECT_EQ(q->get_DataSetState(text.Out()), S_OK);
  EXPECT_EQ(text.str(), L"validModified");
  EXPECT_EQ(q->get_ThisNode(&number), S_OK);
  EXPECT_EQ(number, 0);
  EXPECT_EQ(q->get_nodeId(&number), S_OK);
  EXPECT_EQ(number, 35);
  EXPECT_EQ(q->get_ThisLink(&number), S_OK);
  EXPECT_EQ(number, 4096);
  EXPECT_EQ(q->get_VfdSelector(&number), S_OK);
  EXPECT_EQ(number, 2);
  VARIANT_BOOL modified = VARIANT_FALSE;
  EXPECT_EQ(q->get_modifiedInDevice(&modified), S_OK);
  EXPECT_EQ(modified, VARIANT_TRUE);

  SAFEARRAY* variables = nullptr;
  EXPECT_EQ(q->GetExportedVariables(&variables), S_OK);
  // Wrapped before the first ASSERT, since a failing ASSERT leaves the test at once and would skip
  // any later clean-up.
  com::SafeArray owned(variables);
  ASSERT_NE(variables, nullptr);
  LONG lower = 0, upper = 0;
  SafeArrayGetLBound(variables, 1, &lower);
  SafeArrayGetUBound(variables, 1, &upper);
  // The array counts from 1, not 0, so bounds 1 to 4 mean one element for each of the four
  // variables added. SafeArrayGetElement takes indexes within these bounds, which is why the loop
  // starts at 1.
  EXPECT_EQ(lower, 1);
  EXPECT_EQ(upper, 4);
  std::vector<std::wstring> values;
  // Stops before the fourth element, which holds no string. Number and date values arrive as
  // strings too: "1.5" is a VT_BSTR, not a double.
  for (LONG i = 1; i <= 3; ++i) {
    com::Variant v;
    // SafeArrayGetElement hands out a copy that the caller must release, so each pass uses a fresh
    // Variant.
    ASSERT_EQ(SafeArrayGetElement(variables, &i, v.Out()), S_OK);
    ASSERT_EQ(v.vt(), VT_BSTR);
    values.push_back(com::BstrToWString(v.raw().bstrVal));
  }
  EXPECT_EQ(values, (std::vector<std::wstring>{L"abc", L"1.5", L"2024-01-02"}));
  // The index needs a variable of its own because SafeArrayGetElement takes its address.
  LONG fourth = 4;
  com::Variant other;
  ASSERT_EQ(SafeArrayGetElement(variables, &fourth, other.Out()), S_OK);
  EXPECT_EQ(other.vt(), VT_EMPTY);  // "Float" is not "float"
}

// Walks through three kinds of failure: nodes the template lacks, text the schemas refuse, and
// text loaded without schemas whose value cannot be converted. Some members return the error and
// others log it and return S_OK, so both channels are checked.
TEST_F(DocumentsTest, ParameterFailures) {
  auto p = LoadTemplate<_DtmH1Parameter>(L"FieldbusVarnP.DtmH1Parameter", "DTMParameterInstance1_2.xml");
  // The FDT 1.2 template has no modified-in-device attribute and no device type.
  EXPECT_EQ(p->put_modifiedInDevice(VARIANT_TRUE), xmldocs::kErrObjectRequired);
  EXPECT_EQ(p->AddDtmDevTypeIdandVersion(com::Bstr(L"a").get(), com::Bstr(L"b").get()), xmldocs::kErrObjectRequired);
  // Add creates the attribute that put could not find above, and the same document then carries
  // it. VARIANT_FALSE is written as "0".
  EXPECT_EQ(p->AddModifiedInDevice(VARIANT_FALSE), S_OK);
  EXPECT_NE(Built().find(L"fdt:modifiedInDevice=\"0\""), std::wstring::npos);
  // A marker address that is compared but never followed. If the call stored anything, even null,
  // the comparison below would fail.
  SAFEARRAY* untouched = reinterpret_cast<SAFEARRAY*>(0x1);
  EXPECT_EQ(p->GetExportedVariables(&untouched), S_OK);  // empty variables: the caller's array stays
  EXPECT_EQ(untouched, reinterpret_cast<SAFEARRAY*>(0x1));
  EXPECT_TRUE(dtm_->LogCalls().empty());

  // Not valid against the schemas: does not load, members find nothing.
  std::wstring text = xmldocs_test::DataFile("DTMParameterInstance.xml");
  // The 12 is the length of thisNode="0": eight letters, the equals sign and three characters for
  // the quoted digit. If the data file loses this text, find gives npos and replace throws.
  text.replace(text.find(L"thisNode=\"0\""), 12, L"thisNode=\"x\"");
  auto bad = Load<_DtmH1Parameter>(L"FieldbusVarnP.DtmH1Parameter", text);
  ASSERT_EQ(Logs().size(), 1u);
  // rfind with start position 0 works as a "starts with" test. The parser's own message follows
  // the prefix and is not compared.
  EXPECT_EQ(Logs()[0].rfind(L"Error|DtmH1Parameter|IXmlParser_Parse::", 0), 0u);
  SHORT number = 0;
  EXPECT_EQ(bad->get_ThisNode(&number), xmldocs::kErrObjectRequired);
  // Unlike the getter above, this member returns S_OK on the empty document and reports error 91
  // in the log alone, under the logger name DtmParameter.
  EXPECT_EQ(bad->AddChannelReferenceOld(com::Bstr(L"C").get()), S_OK);
  EXPECT_EQ(Logs().back(), L"Error|DtmParameter|Error in AddChannelReference: 91  Object variable or With block variable not set");

  // Without schemas the text loads; the conversion fails with 13.
  auto untyped = Load<_DtmH1Parameter>(L"FieldbusVarnP.DtmH1Parameter", text, /*withSchemas=*/false);
  // The attribute is found this time, so the result is not error 91. Its text "x" just cannot
  // become a SHORT.
  EXPECT_EQ(untyped->get_ThisNode(&number), xmldocs::kErrTypeMismatch);
}

// Builds a channel document and compares it whole, reads it back through a second object, then
// calls the getter on a document without a channel to see what it leaves in the caller's
// variables.
TEST_F(DocumentsTest, ChannelBuildAndReadBack) {
  auto c = LoadTemplate<_ChannelParameters>(L"FieldbusVarnP.ChannelParameters", "ChannelParameter.xml");
  EXPECT_EQ(c->SetFDTChannel(com::Bstr(L"Pressure").get(), com::Bstr(L"M\\C1").get(), VARIANT_TRUE, 3,
                             com::Bstr(L"float").get(), com::Bstr(L"input").get()),
            S_OK);
  // A DATE counts days from 30 December 1899, so 45000.0 is 2023-03-15 at midnight. With no time
  // part, the date-only attribute loses nothing and the value can be compared exactly further
  // down.
  EXPECT_EQ(c->SetVersionInformation(com::Bstr(L"PT-101").get(), com::Bstr(L"Corvane").get(), com::Bstr(L"3.1").get(), 45000.0),
            S_OK);
  EXPECT_EQ(c->SetParameterAddress(com::Bstr(L"VCR-5").get(), 1042, 8), S_OK);
  EXPECT_EQ(c->SetSemanticInformation(com::Bstr(L"FDT_FoundationFieldbus").get(), com::Bstr(L"M\\C1").get()), S_OK);
  // The whole text is compared, so the order of elements and attributes counts as well as the
  // values. VARIANT_TRUE appears as "1".
  EXPECT_EQ(Built(),
            L"<FDT xmlns=\"x-schema:FdtFFChannelParameterSchema.xml\" xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\" "
            L"xmlns:fftypes=\"x-schema:FdtFFDataTypesSchema.xml\"><FDTChannelType><fdt:VersionInformation name=\"PT-101\" "
            L"vendor=\"Corvane\" version=\"3.1\" date=\"2023-03-15\"/></FDTChannelType><FDTChannel fdt:tag=\"Pressure\" "
            L"fdt:id=\"M\\C1\" protectedByChannelAssignment=\"1\" number=\"3\" dataType=\"float\" fdt:signalType=\"input\">"
            L"<ParameterAddress fftypes:communicationReference=\"VCR-5\" index=\"1042\" subIndex=\"8\"/>"
            L"<fdt:SemanticInformation applicationDomain=\"FDT_FoundationFieldbus\" semanticId=\"M\\C1\"/></FDTChannel></FDT>");
  // The basic channel is not part of the FF channel document: logged, S_OK.
  EXPECT_EQ(c->put_BasicChannel(com::Bstr(L"t").get(), com::Bstr(L"i").get()), S_OK);
  // Comparing the full list also shows that the four Set calls before it logged nothing.
  EXPECT_EQ(Logs(), (std::vector<std::wstring>{
                        L"Error|ChannelParameters|FDTChannel BasicChannel 91  Object variable or With block variable not set"}));

  auto back = Load<_ChannelParameters>(L"FieldbusVarnP.ChannelParameters", Build(object_));
  // The tag starts with text so that the check below proves an existing value is replaced, not
  // just an empty one filled.
  com::Bstr tag(L"old"), id, type, signal;
  VARIANT_BOOL isProtected = VARIANT_FALSE;
  SHORT number = 0;
  EXPECT_EQ(back->GetFDTChannel(tag.Out(), id.Out(), &isProtected, &number, type.Out(), signal.Out()), S_OK);
  EXPECT_EQ(tag.str(), L"Pressure");
  EXPECT_EQ(id.str(), L"M\\C1");
  EXPECT_EQ(isProtected, VARIANT_TRUE);
  EXPECT_EQ(number, 3);
  EXPECT_EQ(type.str(), L"float");
  EXPECT_EQ(signal.str(), L"input");
  com::Bstr name, vendor, version;
  DATE date = 0;
  EXPECT_EQ(back->GetVersionInformation(name.Out(), vendor.Out(), version.Out(), &date), S_OK);
  EXPECT_EQ(name.str(), L"PT-101");
  EXPECT_EQ(date, 45000.0);
  // The one line is still that of put_BasicChannel, so reading back has logged nothing.
  EXPECT_EQ(Logs().size(), 1u);

  // A channel without "x:FDTChannel": every out-argument keeps what the caller passed.
  auto none = Load<_ChannelParameters>(L"FieldbusVarnP.ChannelParameters", L"<FDT/>");
  // A raw BSTR lets the test compare the pointer itself before and after the call, not just the
  // characters.
  BSTR keep = com::AllocBstr(L"keep");
  BSTR kept = keep;
  // number still holds 3 from the read above. A new value makes a stray write visible.
  number = 42;
  EXPECT_EQ(none->GetFDTChannel(&keep, id.Out(), &isProtected, &number, type.Out(), signal.Out()), S_OK);
  EXPECT_EQ(keep, kept);
  EXPECT_EQ(com::BstrToWString(keep), L"keep");
  // The call left the string alone, so the test still owns it and has to free it.
  SysFreeString(keep);
  EXPECT_EQ(number, 42);
  EXPECT_EQ(Logs().back(),
            L"Error|ChannelParameters|FDTChannel GetFDTChannel 91  Object variable or With block variable not set");
}

// One object parses a good text, two bad ones and the good one again. Parse returns S_OK each
// time, so the caller learns of a failure through the flag or the log.
TEST_F(DocumentsTest, IdentificationParseErrorFlagIsSticky) {
  auto id = Create(L"FieldbusVarnP.H1DeviceIdentification");
  auto flag = [&] {
    // 7 is neither VARIANT_TRUE nor VARIANT_FALSE, so a call that does not write its argument
    // fails the comparison.
    VARIANT_BOOL value = 7;
    EXPECT_EQ(As<_H1DeviceIdentification>(id)->IsParseError(&value), S_OK);
    return value;
  };
  EXPECT_EQ(flag(), VARIANT_FALSE);
  std::wstring good = xmldocs_test::DataFile("DTMDeviceIdentificationInstance.xml");
  EXPECT_EQ(Parse(id, good), S_OK);
  EXPECT_EQ(flag(), VARIANT_FALSE);
  EXPECT_NE(Build(id).find(L"manufacturerId=\"564152\""), std::wstring::npos);
  EXPECT_TRUE(dtm_->LogCalls().empty());

  std::wstring invalid = good;
  // The 18 is the length of deviceRevision="3". The changed text is still well-formed XML, so it
  // is the schema that refuses 300, while the second text in the loop is not even well-formed.
  invalid.replace(invalid.find(L"deviceRevision=\"3\""), 18, L"deviceRevision=\"300\"");
  for (const std::wstring& text : {invalid, std::wstring(L"<FDT")}) {
    EXPECT_EQ(Parse(id, text), S_OK);
    EXPECT_EQ(flag(), VARIANT_TRUE);
  }
  // A good document does not reset the flag. It tells whether this object has ever failed to
  // parse, not whether the last text was good.
  EXPECT_EQ(Parse(id, good), S_OK);
  EXPECT_EQ(flag(), VARIANT_TRUE);
  // The flag was already set when the second bad text was parsed, so the two log lines are what
  // prove that both were refused. The good texts add none.
  ASSERT_EQ(Logs().size(), 2u);
  for (const auto& line : Logs()) EXPECT_EQ(line.rfind(L"Error|FieldBusDeviceIdentification|IXmlParser_Parse::", 0), 0u);
}

}  // namespace
