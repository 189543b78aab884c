// The device-status and online-compare answers edited from the data
// folder's templates: golden texts, the entries they add, and the trapped
// and untrapped failures.
#include <gtest/gtest.h>

#include "tests/xmldocs/generic2/Generic2Fixture.h"
#include "xmldocs/generic/DeviceStatus.h"
#include "xmldocs/generic/OnlineCompare.h"

namespace {

using namespace generic2_test;

// Namespace declaration shared by the hand-written documents, as opposed to those read from the
// template files.
constexpr const wchar_t* kFdt = L"xmlns:fdt='x-schema:FDTDataTypesSchema.xml'";

// Keeps the IXmlObject beside the typed interface that Load returns: the setters are called on the
// typed interface, while Build and a repeated Parse go through object_.
class StatusDocumentsTest : public xmldocs_test::XmlDocsFixture {
 protected:
  // Each call replaces object_, so a later Build(object_) shows the document loaded last. Passing
  // false for withSchemas lets a test load a text that the schemas would refuse.
  template <class I>
  com::ComPtr<I> Load(const wchar_t* progId, std::wstring_view text, bool withSchemas = true) {
    object_ = Create(progId, withSchemas);
    EXPECT_EQ(Parse(object_, text), S_OK);
    return As<I>(object_);
  }
  com::ComPtr<IXmlObject> object_;
};

TEST_F(StatusDocumentsTest, DeviceStatusGoldenFromTheTemplate) {
  auto status = Load<_DeviceStatus>(L"GenericVarnP.DeviceStatus", xmldocs_test::DataFile("DeviceStatus.xml"));
  com::Bstr ok(L"ok"), one(L"1"), a(L"a"), b(L"b"), c(L"c"), da(L"first"), db(L"second"), dc(L"third");
  ASSERT_EQ(status->put_StatusFlag(ok.get()), S_OK);
  ASSERT_EQ(status->put_DeviceInitiatedCommunication(one.get()), S_OK);
  ASSERT_EQ(status->put_StatusEntry(0, a.get(), da.get()), S_OK);
  ASSERT_EQ(status->put_StatusEntry(1, b.get(), db.get()), S_OK);
  // The index is a plain value, not a position: -2 is accepted and its entry still comes last,
  // after 0 and 1.
  ASSERT_EQ(status->put_StatusEntry(-2, c.get(), dc.get()), S_OK);
  std::wstring built = Build(object_);
  // Compared character by character, including the line ends and the attribute order. The prefixes
  // are part of the format: statusFlag carries fdt here, while deviceInitiatedCommunication and
  // the entry attributes have none.
  EXPECT_EQ(built, L"<?xml version=\"1.0\"?>\r\n<fdt:FDT xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\">"
            L"<fdt:DtmDeviceStatus fdt:statusFlag=\"ok\" deviceInitiatedCommunication=\"1\"><fdt:StatusInformation>"
            L"<fdt:EnumeratorEntry index=\"0\" name=\"a\" descriptor=\"first\"/>"
            L"<fdt:EnumeratorEntry index=\"1\" name=\"b\" descriptor=\"second\"/>"
            L"<fdt:EnumeratorEntry index=\"-2\" name=\"c\" descriptor=\"third\"/>"
            L"</fdt:StatusInformation></fdt:DtmDeviceStatus></fdt:FDT>\r\n");
  EXPECT_TRUE(dtm_->LogCalls().empty());

  // Read back: one StatusInformation with the entries in call order.
  xml::Document doc = LoadBuilt(built, L"xmlns:f='x-schema:FDTDataTypesSchema.xml'");
  // The path uses the prefix f bound for this query, but the attribute is asked for by the name
  // written in the document, fdt:statusFlag.
  EXPECT_EQ(AttributeAt(doc, L"f:FDT/f:DtmDeviceStatus", L"fdt:statusFlag"), L"ok");
  // Three entries must share one StatusInformation rather than get one each.
  EXPECT_EQ(doc.selectNodes(L"f:FDT/f:DtmDeviceStatus/f:StatusInformation").length(), 1);
  xml::NodeList entries = doc.selectNodes(L"f:FDT/f:DtmDeviceStatus/f:StatusInformation/f:EnumeratorEntry");
  // Fatal, since the lines below index into the list.
  ASSERT_EQ(entries.length(), 3);
  EXPECT_EQ(entries.item(2).getAttribute(L"index").value_or(L""), L"-2");
  EXPECT_EQ(entries.item(1).getAttribute(L"descriptor").value_or(L""), L"second");
}

TEST_F(StatusDocumentsTest, DeviceStatusFailures) {
  // The status attribute without its prefix (loaded without the schemas,
  // which would reject it): StatusFlag fails with 91.
  auto status = Load<_DeviceStatus>(
      L"GenericVarnP.DeviceStatus",
      L"<fdt:FDT " + std::wstring(kFdt) + L"><fdt:DtmDeviceStatus statusFlag='x'/></fdt:FDT>", false);
  com::Bstr ok(L"ok");
  // The setter looks for the prefixed attribute and does not create it, so the unprefixed
  // statusFlag is no substitute.
  EXPECT_EQ(status->put_StatusFlag(ok.get()), kObjectRequired);
  // The attribute is missing altogether here, with the same result: the setters change what the
  // template supplies.
  EXPECT_EQ(status->put_DeviceInitiatedCommunication(ok.get()), kObjectRequired);

  // No DtmDeviceStatus: StatusEntry logs two lines and answers S_OK.
  status = Load<_DeviceStatus>(L"GenericVarnP.DeviceStatus", L"<fdt:FDT " + std::wstring(kFdt) + L"/>");
  // Unlike the two setters above, this one traps its failure, so the caller cannot tell from the
  // S_OK that no entry was added.
  EXPECT_EQ(status->put_StatusEntry(3, ok.get(), ok.get()), S_OK);
  // This is the entire log of the test, so the two failed setters above left no line. The texts
  // name VariableEvent although the call was put_StatusEntry; the comparison is exact and needs
  // them as they stand.
  EXPECT_EQ(Logs(), (std::vector<std::wstring>{
                        L"Error|DeviceStatus|VariableEvent::",
                        L"Error|DeviceStatus|VariableEvent::IDtmInstanceManager_Parse::ErroCode = 91 ,Description = " +
                            xmldocs::DescribeError(kObjectRequired)}));
}

TEST_F(StatusDocumentsTest, OnlineCompareGoldenWithEntriesAndWithACommunicationError) {
  // Edits the template with a flag and one entry, then starts again from the unedited template for
  // the error case.
  auto compare = Load<_OnlineCompare>(L"GenericVarnP.OnlineCompare", xmldocs_test::DataFile("OnlineCompare.xml"));
  com::Bstr equal(L"equal"), name(L"PV"), descriptor(L"matches");
  ASSERT_EQ(compare->put_StatusFlag(equal.get()), S_OK);
  ASSERT_EQ(compare->put_StatusEntry(7, name.get(), descriptor.get()), S_OK);
  // In this template statusFlag has no prefix, unlike in the device status. No call sets
  // deviceInitiatedCommunication, so its 0 comes from the template.
  EXPECT_EQ(Build(object_), L"<?xml version=\"1.0\"?>\r\n<fdt:FDT xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\">"
            L"<fdt:CompareResult statusFlag=\"equal\" deviceInitiatedCommunication=\"0\"><fdt:StatusInformation>"
            L"<fdt:EnumeratorEntry index=\"7\" name=\"PV\" descriptor=\"matches\"/>"
            L"</fdt:StatusInformation></fdt:CompareResult></fdt:FDT>\r\n");

  // A communication error replaces the result; StatusFlag then fails.
  compare = Load<_OnlineCompare>(L"GenericVarnP.OnlineCompare", xmldocs_test::DataFile("OnlineCompare.xml"));
  com::Bstr error(L"noConnection"), tag(L"PT-101");
  ASSERT_EQ(compare->put_communicationError(error.get(), tag.get()), S_OK);
  // CompareResult is gone with everything in it, and CommunicationError is the one child left
  // under the root.
  EXPECT_EQ(Build(object_), L"<?xml version=\"1.0\"?>\r\n<fdt:FDT xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\">"
            L"<fdt:CommunicationError communicationError=\"noConnection\" tag=\"PT-101\"/></fdt:FDT>\r\n");
  // With CompareResult removed there is no element that could hold the flag, and the failure is
  // returned, not logged.
  EXPECT_EQ(compare->put_StatusFlag(equal.get()), kObjectRequired);
  // No result element and none kept: the entry is logged, not added.
  EXPECT_EQ(compare->put_StatusEntry(1, name.get(), descriptor.get()), S_OK);
  // StatusEntry:: occurs twice in the second line and is expected that way. The failed
  // put_StatusFlag before it added no line.
  EXPECT_EQ(Logs(), (std::vector<std::wstring>{
                        L"Error|OnlineCompare|StatusEntry::",
                        L"Error|OnlineCompare|StatusEntry::StatusEntry::ErroCode = 91 ,Description = " +
                            xmldocs::DescribeError(kObjectRequired)}));
}

TEST_F(StatusDocumentsTest, OnlineCompareKeepsItsOwnStatusElementForOneDocument) {
  // A StatusInformation of the template is not used; a second Parse starts afresh.
  std::wstring text = L"<fdt:FDT " + std::wstring(kFdt) +
                      L"><fdt:CompareResult statusFlag='x'><fdt:StatusInformation/></fdt:CompareResult></fdt:FDT>";
  auto compare = Load<_OnlineCompare>(L"GenericVarnP.OnlineCompare", text);
  com::Bstr n(L"n"), d(L"d");
  // The first entry makes the object add its own StatusInformation; the second must land in that
  // same element.
  ASSERT_EQ(compare->put_StatusEntry(1, n.get(), d.get()), S_OK);
  ASSERT_EQ(compare->put_StatusEntry(2, n.get(), d.get()), S_OK);
  xml::Document doc = LoadBuilt(Build(object_), L"xmlns:f='x-schema:FDTDataTypesSchema.xml'");
  xml::NodeList infos = doc.selectNodes(L"f:FDT/f:CompareResult/f:StatusInformation");
  // Item 0 is the element from the text and stays empty; item 1 is the object's own and holds both
  // entries.
  ASSERT_EQ(infos.length(), 2);
  EXPECT_FALSE(infos.item(0).hasChildNodes());
  EXPECT_EQ(infos.item(1).childNodes().length(), 2);

  // Parse is called on the existing object, because Load would create a new one and so could not
  // show whether the kept element is dropped.
  com::Bstr again(text);
  ASSERT_EQ(As<IXmlParser>(object_)->Parse(again.get()), S_OK);
  ASSERT_EQ(compare->put_StatusEntry(3, n.get(), d.get()), S_OK);
  doc = LoadBuilt(Build(object_), L"xmlns:f='x-schema:FDTDataTypesSchema.xml'");
  // Entry 3 alone: entries 1 and 2 went with the old document. An element still kept from that
  // document would take the new entry out of sight, and the count would be 0.
  EXPECT_EQ(doc.selectNodes(L"f:FDT/f:CompareResult/f:StatusInformation/f:EnumeratorEntry").length(), 1);
}

}  // namespace
