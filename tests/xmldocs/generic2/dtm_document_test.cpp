// The documentation document: the data folder's template filled through
// IGenericDtmDocument (golden text), the body's structure, the group search,
// and templates whose first two root children are not what the class needs.
#include <gtest/gtest.h>

#include "tests/xmldocs/generic2/Generic2Fixture.h"
#include "xmldocs/generic/DtmDocument.h"

namespace {

using namespace generic2_test;

// Prefixes for the XPath queries on built text. XPath matches by namespace, and an unprefixed name
// would not find elements in a default namespace, so d stands for the one that the built document
// declares without a prefix.
constexpr const wchar_t* kNamespaces =
    L"xmlns:d='x-schema:DTMDocumentationSchema.xml' xmlns:fdt='x-schema:FDTDataTypesSchema.xml'";

// The tests fill the document through IGenericDtmDocument but build it through object_. Each Load
// replaces object_, so Build(object_) refers to the template loaded last.
class DtmDocumentTest : public xmldocs_test::XmlDocsFixture {
 protected:
  // The Parse result is only expected, not asserted, and the interface is returned even after a
  // failure. The template tests depend on this to call members on a document whose Parse answered
  // kTypeMismatch.
  com::ComPtr<IGenericDtmDocument> Load(std::wstring_view text, HRESULT parseHr = S_OK) {
    object_ = Create(L"GenericVarnP.DtmDocument");
    EXPECT_EQ(Parse(object_, text), parseHr);
    return As<IGenericDtmDocument>(object_);
  }
  com::ComPtr<IXmlObject> object_;
};

// Owns a string for the length of one call. A temporary lives until the end of the full statement,
// so the BSTR stays valid during the member call but must not be kept after it.
struct B {
  com::Bstr s;
  B(const wchar_t* text) : s(text) {}  // NOLINT
  operator BSTR() const { return s.get(); }  // NOLINT
};

// The setters fill attributes that the template already has, so the attribute order in the golden
// text is the template's and not the order of these calls. Groups and variables, in contrast,
// appear in the order they were added.
TEST_F(DtmDocumentTest, GoldenDocumentationFromTheTemplate) {
  auto doc = Load(xmldocs_test::DataFile("DocumentTemplate.xml"));
  ASSERT_EQ(doc->SetTitle(B(L"Process values")), S_OK);
  ASSERT_EQ(doc->SetManufacturerId(B(L"4478")), S_OK);
  ASSERT_EQ(doc->SetClassificationId(B(L"pressure")), S_OK);
  ASSERT_EQ(doc->SetDeviceTypeId(B(L"3")), S_OK);
  ASSERT_EQ(doc->SetDeviceTypeInformation(B(L"VarnP FF Transmitter")), S_OK);
  ASSERT_EQ(doc->SetDeviceDescriptor(B(L"PT-101")), S_OK);
  ASSERT_EQ(doc->SetDate(B(L"2024-05-17")), S_OK);
  ASSERT_EQ(doc->SetDeviceName(B(L"VarnP")), S_OK);
  ASSERT_EQ(doc->SetVendorName(B(L"Corvane")), S_OK);
  ASSERT_EQ(doc->SetVersion(B(L"3.0")), S_OK);
  ASSERT_EQ(doc->SetDeviceDate(B(L"2024-06-01")), S_OK);
  ASSERT_EQ(doc->SetMainGroupTitle(B(L"Overview")), S_OK);
  ASSERT_EQ(doc->SetMainGroupImage(B(L"Picture"), B(L"images/device.png")), S_OK);
  // A group has to be added before its variables. A variable for an unknown group is dropped with
  // S_OK, so the assertions on the calls would not notice a wrong order; only the golden text
  // would.
  ASSERT_EQ(doc->AddGroup(B(L"Process")), S_OK);
  // The arguments are group, name, display value, descriptor and status flag: here PT-101 ends up
  // in fdt:display and ok in fdt:statusFlag.
  ASSERT_EQ(doc->AddVariable(B(L"Process"), B(L"Tag"), B(L"PT-101"), B(L"Tag of the device"), B(L"ok")), S_OK);
  // Unit name, unit descriptor, lower and upper limit sit between the descriptor and the status
  // flag: bar and Bar go to the EnumeratorEntry, 0 to LowerRange and 10 to UpperRange.
  ASSERT_EQ(doc->AddVariableWithUnitAndRange(B(L"Process"), B(L"PV"), B(L"1.5"), B(L"Pressure"), B(L"bar"),
                                             B(L"Bar"), B(L"0"), B(L"10"), B(L"ok")),
            S_OK);
  ASSERT_EQ(doc->AddGroup(B(L"Limits")), S_OK);
  // Hi has a unit without a range, and Lo below has a range without a unit. The golden text shows
  // that the unused block is left out altogether instead of being written empty.
  ASSERT_EQ(doc->AddVariableWithUnit(B(L"Limits"), B(L"Hi"), B(L"9"), B(L"High"), B(L"bar"), B(L"Bar"), B(L"ok")),
            S_OK);
  ASSERT_EQ(doc->AddVariableWithRange(B(L"Limits"), B(L"Lo"), B(L"1"), B(L"Low"), B(L"-1"), B(L"5"), B(L"bad")),
            S_OK);
  std::wstring built = Build(object_);
  // The comparison is exact, including the CRLF after the declaration and at the end, and Unit
  // before Ranges. A change to the template file changes this text too.
  EXPECT_EQ(built, L"<?xml version=\"1.0\"?>\r\n<FDT xmlns=\"x-schema:DTMDocumentationSchema.xml\" "
            L"xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\" xmlns:dtmi=\"x-schema:DTMInformationSchema.xml\" "
            L"title=\"Process values\" fdt:manufacturerId=\"4478\" fdt:classificationId=\"pressure\" "
            L"fdt:deviceTypeId=\"3\" dtmi:deviceTypeInformation=\"VarnP FF Transmitter\" fdt:date=\"2024-05-17\">"
            L"<DeviceDocumentation descriptor=\"PT-101\" name=\"VarnP\" vendor=\"Corvane\" version=\"3.0\" "
            L"date=\"2024-06-01\"/><DocumentGroup fdt:name=\"Overview\">"
            L"<GroupImage title=\"Picture\" path=\"images/device.png\"/>"
            L"<DocumentVariables fdt:name=\"Process\">"
            L"<DocumentVariable fdt:name=\"Tag\" fdt:display=\"PT-101\" fdt:descriptor=\"Tag of the device\" "
            L"fdt:statusFlag=\"ok\"/>"
            L"<DocumentVariable fdt:name=\"PV\" fdt:display=\"1.5\" fdt:descriptor=\"Pressure\" fdt:statusFlag=\"ok\">"
            L"<fdt:Unit><fdt:EnumeratorVariable><fdt:Variable>"
            L"<fdt:EnumeratorEntry index=\"1\" name=\"bar\" descriptor=\"Bar\"/>"
            L"</fdt:Variable></fdt:EnumeratorVariable></fdt:Unit>"
            L"<fdt:Ranges><fdt:Range><fdt:LowerRange><fdt:NumberData number=\"0\"/></fdt:LowerRange>"
            L"<fdt:UpperRange><fdt:NumberData number=\"10\"/></fdt:UpperRange></fdt:Range></fdt:Ranges>"
            L"</DocumentVariable></DocumentVariables>"
            L"<DocumentVariables fdt:name=\"Limits\">"
            L"<DocumentVariable fdt:name=\"Hi\" fdt:display=\"9\" fdt:descriptor=\"High\" fdt:statusFlag=\"ok\">"
            L"<fdt:Unit><fdt:EnumeratorVariable><fdt:Variable>"
            L"<fdt:EnumeratorEntry index=\"1\" name=\"bar\" descriptor=\"Bar\"/>"
            L"</fdt:Variable></fdt:EnumeratorVariable></fdt:Unit></DocumentVariable>"
            L"<DocumentVariable fdt:name=\"Lo\" fdt:display=\"1\" fdt:descriptor=\"Low\" fdt:statusFlag=\"bad\">"
            L"<fdt:Ranges><fdt:Range><fdt:LowerRange><fdt:NumberData number=\"-1\"/></fdt:LowerRange>"
            L"<fdt:UpperRange><fdt:NumberData number=\"5\"/></fdt:UpperRange></fdt:Range></fdt:Ranges>"
            L"</DocumentVariable></DocumentVariables></DocumentGroup></FDT>\r\n");
  EXPECT_TRUE(dtm_->LogCalls().empty());

  // Read back: the members' values where they belong.
  xml::Document back = LoadBuilt(built, kNamespaces);
  EXPECT_EQ(AttributeAt(back, L"d:FDT", L"fdt:deviceTypeId"), L"3");
  // Positions in XPath count from 1, so the first child of the root is the device element and the
  // second the main group, whatever their names are.
  EXPECT_EQ(AttributeAt(back, L"d:FDT/*[1]", L"descriptor"), L"PT-101");
  EXPECT_EQ(AttributeAt(back, L"d:FDT/*[2]/*[1]", L"path"), L"images/device.png");
  // The name attribute needs its fdt prefix in the filter because it is written in that namespace,
  // while number on NumberData has none.
  EXPECT_EQ(AttributeAt(back, L"//d:DocumentVariable[@fdt:name='PV']/fdt:Ranges/fdt:Range/fdt:UpperRange/fdt:NumberData",
                        L"number"),
            L"10");
  EXPECT_EQ(back.selectNodes(L"//d:DocumentVariables[@fdt:name='Limits']/d:DocumentVariable").length(), 2);
}

TEST_F(DtmDocumentTest, GroupsAreFoundByExactNameAndTheLastOfThatNameWins) {
  auto doc = Load(xmldocs_test::DataFile("DocumentTemplate.xml"));
  // Adding a group does not check for an existing one of the same name: the second call succeeds
  // and leaves two elements.
  ASSERT_EQ(doc->AddGroup(B(L"G")), S_OK);
  ASSERT_EQ(doc->AddGroup(B(L"G")), S_OK);
  ASSERT_EQ(doc->AddVariable(B(L"G"), B(L"v"), B(L"1"), B(L"d"), B(L"ok")), S_OK);
  // Taken after the one variable that is accepted, so the equality below proves that the two
  // dropped calls changed nothing, although both answered S_OK.
  std::wstring before = Build(object_);
  // A name differing in letter case only: dropped, S_OK.
  EXPECT_EQ(doc->AddVariable(B(L"g"), B(L"w"), B(L"1"), B(L"d"), B(L"ok")), S_OK);
  EXPECT_EQ(doc->AddVariableWithUnitAndRange(B(L"none"), B(L"w"), B(L"1"), B(L"d"), B(L"u"), B(L"U"), B(L"0"),
                                             B(L"1"), B(L"ok")),
            S_OK);
  EXPECT_EQ(Build(object_), before);
  xml::Document back = LoadBuilt(before, kNamespaces);
  xml::NodeList groups = back.selectNodes(L"//d:DocumentVariables");
  ASSERT_EQ(groups.length(), 2);
  // item counts from 0: the first G stays without children, and the second, added last, holds the
  // variable.
  EXPECT_FALSE(groups.item(0).hasChildNodes());
  EXPECT_EQ(groups.item(1).childNodes().length(), 1);
}

TEST_F(DtmDocumentTest, TemplatesThatDoNotServeTheMembers) {
  // A comment before the device element: Parse fails with a type mismatch,
  // the root still takes its values, the device and main group members do nothing.
  auto doc = Load(L"<FDT xmlns='x-schema:DTMDocumentationSchema.xml' title=''><!-- c --><Device name=''/>"
                  L"<Group/></FDT>",
                  kTypeMismatch);
  EXPECT_EQ(doc->SetTitle(B(L"T")), S_OK);
  EXPECT_EQ(doc->SetDeviceName(B(L"N")), S_OK);
  EXPECT_EQ(doc->SetMainGroupImage(B(L"a"), B(L"b")), S_OK);
  // With the same template SetDeviceName answers S_OK and SetDeviceDescriptor an error, so a
  // caller can't treat the device members alike when the device element was not taken.
  EXPECT_EQ(doc->SetDeviceDescriptor(B(L"D")), kObjectRequired);
  // The template does contain a Group element, yet AddGroup has no main group to work on, because
  // Parse already failed at the comment in the first position.
  EXPECT_EQ(doc->AddGroup(B(L"G")), kObjectRequired);
  std::wstring built = Build(object_);
  EXPECT_NE(built.find(L"title=\"T\""), std::wstring::npos);
  // The name is still empty, which shows that the S_OK from SetDeviceName above meant that nothing
  // was written.
  EXPECT_NE(built.find(L"<Device name=\"\"/>"), std::wstring::npos);

  // A header attribute missing from the template fails only its own member.
  doc = Load(L"<FDT xmlns='x-schema:DTMDocumentationSchema.xml' title=''><Device name=''/><Group/></FDT>");
  // The Device element has only a name. The setter does not create the vendor attribute, and the
  // next call shows that the attribute that does exist can still be set.
  EXPECT_EQ(doc->SetVendorName(B(L"V")), kObjectRequired);
  EXPECT_EQ(doc->SetDeviceName(B(L"N")), S_OK);
  EXPECT_EQ(doc->SetMainGroupImage(B(L"a"), B(L"b")), S_OK);  // no image element: nothing to do

  // A group without its name stops every variable member while the walk reaches it.
  doc = Load(L"<FDT xmlns='x-schema:DTMDocumentationSchema.xml' xmlns:fdt='x-schema:FDTDataTypesSchema.xml'>"
             L"<Device/><Group><DocumentVariables/></Group></FDT>");
  // An unnamed group is an error, not a mismatch to be skipped. A group name that is merely not
  // found would have given S_OK.
  EXPECT_EQ(doc->AddVariable(B(L"G"), B(L"v"), B(L"1"), B(L"d"), B(L"ok")), kObjectRequired);

  // A template that does not load: one line, S_OK, header members do nothing,
  // AddGroup fails, the variable members fail with the selection's error, Build is empty.
  dtm_ = com::MakeObject<FakeGenericDtm>();
  // Load expects S_OK here although the text is malformed, so the log line is the only sign of the
  // failure at this point.
  doc = Load(L"<FDT><Device></FDT>");
  EXPECT_EQ(dtm_->LogCalls().size(), 1u);
  EXPECT_EQ(doc->SetTitle(B(L"T")), S_OK);
  // S_OK, where the same member answered kObjectRequired for the template with the comment: the
  // result depends on whether any document was loaded.
  EXPECT_EQ(doc->SetDeviceDescriptor(B(L"D")), S_OK);
  EXPECT_EQ(doc->AddGroup(B(L"G")), kObjectRequired);
  // Only failure is checked, not the code, since the code comes from the node selection and not
  // from this class.
  HRESULT variable = doc->AddVariable(B(L"G"), B(L"v"), B(L"1"), B(L"d"), B(L"ok"));
  EXPECT_TRUE(FAILED(variable));
  EXPECT_EQ(Build(object_), L"");
}

TEST_F(DtmDocumentTest, DefaultInterfaceServesTheSameMembersUnderPrefixedNames) {
  // The returned interface is not needed. Load is called for its effect on object_, which is then
  // asked for the default interface.
  Load(xmldocs_test::DataFile("DocumentTemplate.xml"));
  auto document = As<_DtmDocument>(object_);
  ASSERT_EQ(document->IGenericDtmDocument_SetTitle(B(L"Prefixed")), S_OK);
  ASSERT_EQ(document->IGenericDtmDocument_AddGroup(B(L"G")), S_OK);
  ASSERT_EQ(document->IGenericDtmDocument_AddVariableWithUnit(B(L"G"), B(L"v"), B(L"1"), B(L"d"), B(L"u"), B(L"U"),
                                                              B(L"ok")),
            S_OK);
  com::Bstr built;
  ASSERT_EQ(document->IXmlBuilder_Build(built.Out()), S_OK);
  xml::Document back = LoadBuilt(built.str(), kNamespaces);
  EXPECT_EQ(AttributeAt(back, L"d:FDT", L"title"), L"Prefixed");
  // No argument supplies the index, so the class itself writes 1 for the unit entry.
  EXPECT_EQ(AttributeAt(back, L"//d:DocumentVariable/fdt:Unit/fdt:EnumeratorVariable/fdt:Variable/fdt:EnumeratorEntry",
                        L"index"),
            L"1");

  // The building routines need an element to build on.
  com::ComPtr<IXMLDOMElement> element, result;
  // The element to build on is passed as null. Each of the three calls must report this and leave
  // result empty, which the last check confirms for all of them.
  EXPECT_EQ(document->CreateElement(nullptr, B(L"x"), result.Out()), kObjectRequired);
  EXPECT_EQ(document->CreateElementWithNameSpace(nullptr, B(L"x"), result.Out()), kObjectRequired);
  // This member takes the address of an element pointer. The address is valid here, but the
  // pointer behind it is null, and that counts as a missing element too.
  EXPECT_EQ(document->AddVariableWithRange(element.Out(), B(L"0"), B(L"1"), result.Out()), kObjectRequired);
  EXPECT_FALSE(result);
}

}  // namespace
