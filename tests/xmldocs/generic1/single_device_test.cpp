// Single-device data documents: the item list, read and write requests and answers.
#include <gtest/gtest.h>

#include "tests/xmldocs/common/XmlDocsFixture.h"
#include "xmldocs/common/DocError.h"
#include "xmldocs/generic/SingleDevReadRequest.h"
#include "xmldocs/generic/SingleDevResponse.h"
#include "xmldocs/generic/SingleDevWriteRequest.h"
#include "xmldocs/generic/SingleDeviceData.h"

namespace {

using SingleDeviceTest = xmldocs_test::XmlDocsFixture;

using xmldocs_test::kDecl;
// Start tag shared by inputs and expected texts, so it is written just as Build writes it, with
// double quotes and the default namespace first. Users append the content and the closing FDT tag.
constexpr const wchar_t* kRoot =
    L"<FDT xmlns=\"x-schema:DTMItemListSchema.xml\" xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\">";

TEST_F(SingleDeviceTest, ItemListTemplateGolden) {
  auto data = Create(L"GenericVarnP.SingleDeviceData");
  ASSERT_EQ(Parse(data, xmldocs_test::DataFile("SingleDeviceItemListInstance.xml")), S_OK);
  // The arguments land in the item in this order: id, name, data type, item type, label, read
  // access, write access, then application domain and semantic id on SemanticInformation, and last
  // the kind on ItemKind.
  ASSERT_EQ(As<_SingleDeviceData>(data)->AddDtmItemInfo(
                -1, com::Bstr(L"PV").get(), com::Bstr(L"float").get(), com::Bstr(L"specific").get(),
                com::Bstr(L"Primary value").get(), 1, 0, com::Bstr(L"DTMMaster").get(), com::Bstr(L"PV").get(),
                com::Bstr(L"diagnostic").get()),
            S_OK);
  const std::wstring built = Build(data);
  EXPECT_EQ(built, std::wstring(kDecl) + kRoot +
                       L"<DtmItemInfoList><DtmItemInfo fdt:id=\"-1\" fdt:name=\"PV\" fdt:dataType=\"float\" "
                       L"itemType=\"specific\" label=\"Primary value\" fdt:readAccess=\"1\" fdt:writeAccess=\"0\">"
                       L"<fdt:SemanticInformation applicationDomain=\"DTMMaster\" semanticId=\"PV\"/>"
                       L"<ItemKind itemKind=\"diagnostic\"/></DtmItemInfo></DtmItemInfoList></FDT>\r\n");
  // What is built is valid against the item-list schema.
  auto check = Create(L"GenericVarnP.SingleDevReadRequest");
  // A read request serves as the validator because its Parse fails on text that breaks the schema.
  // It does not mind that there is no selection list here; only GetDtmItemSelectionList looks for
  // one.
  EXPECT_EQ(Parse(check, built), S_OK);
  EXPECT_TRUE(dtm_->LogCalls().empty());
}

// The root holds DtmItemList where AddDtmItemInfo needs DtmItemInfoList. The call then answers
// S_OK without a log line, unlike the adding members of the answer classes, which log the missing
// list. The null texts do no harm on this path.
TEST_F(SingleDeviceTest, ItemListWithoutListElementChangesNothing) {
  auto data = Create(L"GenericVarnP.SingleDeviceData");
  const std::wstring text = std::wstring(kRoot) + L"<DtmItemList/></FDT>";
  ASSERT_EQ(Parse(data, text), S_OK);
  EXPECT_EQ(As<_SingleDeviceData>(data)->AddDtmItemInfo(1, nullptr, nullptr, nullptr, nullptr, 1, 1, nullptr, nullptr,
                                                        nullptr),
            S_OK);
  EXPECT_EQ(Build(data), text + L"\r\n");
  EXPECT_TRUE(dtm_->LogCalls().empty());
}

// Copies a one-dimensional array of SHORT; a null array gives an empty vector. It counts from
// index 0, so the lower bound must be 0, which the caller checks separately. EXPECT is used
// because a gtest ASSERT cannot stand in a function that returns a value.
std::vector<SHORT> Shorts(SAFEARRAY* array) {
  std::vector<SHORT> values;
  if (!array) return values;
  for (LONG i = 0; i < static_cast<LONG>(array->rgsabound[0].cElements); ++i) {
    SHORT v = 0;
    EXPECT_EQ(SafeArrayGetElement(array, &i, &v), S_OK);
    values.push_back(v);
  }
  return values;
}

// The ids 12, 3, -7 are in no sorted order, so the result shows that document order is kept. Each
// id also leaves one Debug line, with the method's label in the place of the logger name.
TEST_F(SingleDeviceTest, ReadRequestAnswersTheSelectedIdsInDocumentOrder) {
  auto request = Create(L"GenericVarnP.SingleDevReadRequest");
  ASSERT_EQ(Parse(request, std::wstring(kRoot) + L"<DtmItemSelectionList><DtmItemSelection fdt:id='12'/>"
                                                 L"<DtmItemSelection fdt:id='3'/><DtmItemSelection fdt:id='-7'/>"
                                                 L"</DtmItemSelectionList></FDT>"),
            S_OK);
  com::SafeArray ids;
  ASSERT_EQ(As<_SingleDevReadRequest>(request)->GetDtmItemSelectionList(ids.Out()), S_OK);
  ASSERT_TRUE(ids);
  LONG lower = -1;
  EXPECT_EQ(SafeArrayGetLBound(ids.get(), 1, &lower), S_OK);
  EXPECT_EQ(lower, 0);
  EXPECT_EQ(Shorts(ids.get()), (std::vector<SHORT>{12, 3, -7}));
  const std::wstring label = L"SingleDeviceReadResponse::GetDtmItemSelectionList -> ";
  EXPECT_EQ(Logs(), (std::vector<std::wstring>{L"Debug|" + label + L"|12", L"Debug|" + label + L"|3",
                                               L"Debug|" + label + L"|-7"}));
}

// One root content, the HRESULT of GetDtmItemSelectionList and the exact log lines expected from
// it.
struct ReadFailureCase {
  const char* name;
  const wchar_t* list;  // content of the root element
  HRESULT hr;
  std::vector<std::wstring> logs;
};

// All four documents pass Parse and fail only when the list is asked for. A missing list is logged
// but answers S_OK, while an empty one is an error without a line. Items are handled one at a
// time: id 1 is logged before the comment after it stops the call, and 40000 fails before its own
// line is written.
TEST_F(SingleDeviceTest, ReadRequestFailures) {
  const ReadFailureCase cases[] = {
      {"no selection list", L"<DtmItemList/>", S_OK, {L"Error|SingleDeviceReadRequest|Failed to get dtmItemSelectionList"}},
      {"empty list", L"<DtmItemSelectionList/>", xmldocs::kErrSubscriptOutOfRange, {}},
      {"comment among the items",
       L"<DtmItemSelectionList><DtmItemSelection fdt:id='1'/><!-- x --></DtmItemSelectionList>",
       xmldocs::kErrObjectRequired, {L"Debug|SingleDeviceReadResponse::GetDtmItemSelectionList -> |1"}},
      {"id beyond 16 bits", L"<DtmItemSelectionList><DtmItemSelection fdt:id='40000'/></DtmItemSelectionList>",
       xmldocs::kErrOverflow, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Replaced before Create, so that the new object logs to this recorder and the lines of one
    // case do not reach the next.
    dtm_ = com::MakeObject<FakeGenericDtm>();
    auto request = Create(L"GenericVarnP.SingleDevReadRequest");
    ASSERT_EQ(Parse(request, std::wstring(kRoot) + c.list + L"</FDT>"), S_OK);
    com::SafeArray ids;
    EXPECT_EQ(As<_SingleDevReadRequest>(request)->GetDtmItemSelectionList(ids.Out()), c.hr);
    EXPECT_FALSE(ids);  // a null array in every case
    EXPECT_EQ(Logs(), c.logs);
  }
}

// Both request classes treat a schema violation as a failed Parse with a single log line, so the
// caller sees it even without reading the log.
TEST_F(SingleDeviceTest, RequestsThatDoNotValidateFailParse) {
  for (const wchar_t* progId : {L"GenericVarnP.SingleDevReadRequest", L"GenericVarnP.SingleDevWriteRequest"}) {
    SCOPED_TRACE(platform::Narrow(progId));
    dtm_ = com::MakeObject<FakeGenericDtm>();
    auto request = Create(progId);
    // DtmItemSelection needs its fdt:id.
    EXPECT_EQ(Parse(request, std::wstring(kRoot) + L"<DtmItemSelectionList><DtmItemSelection/></DtmItemSelectionList></FDT>"),
              xmldocs::kErrObjectRequired);
    ASSERT_EQ(dtm_->LogCalls().size(), 1u);
    EXPECT_EQ(dtm_->LogCalls()[0].text.rfind(L"IXmlParser_Parse::", 0), 0u);
  }
}

// Four items, each with another kind of value: a number, a string, a time and none at all. The ids
// 4, 9, 11, 12 differ from the positions 0 to 3, so mixing up id and index would show.
constexpr const wchar_t* kWriteRequest =
    L"<FDT xmlns='x-schema:DTMItemListSchema.xml' xmlns:fdt='x-schema:FDTDataTypesSchema.xml'><DtmItemList>"
    L"<DtmItem fdt:id='4'><TimeStamp fdt:time='2024-01-01T00:00:00'/><Quality qualityBits='good'/>"
    L"<fdt:Variant dataType='float'><fdt:NumberData number='12.5'/></fdt:Variant></DtmItem>"
    L"<DtmItem fdt:id='9'><TimeStamp/><Quality/><fdt:Variant dataType='string'><fdt:StringData string='TT-101'/></fdt:Variant></DtmItem>"
    L"<DtmItem fdt:id='11'><TimeStamp/><Quality/><fdt:Variant dataType='time'><fdt:TimeData time='x'/></fdt:Variant></DtmItem>"
    L"<DtmItem fdt:id='12'/>"
    L"</DtmItemList></FDT>";

// Members take a zero-based position, passed by pointer, and not an item id. A number comes back
// as the text of its attribute, 12.5 as a BSTR and not as a double. An item without a number or
// string still answers S_OK, with an empty VARIANT.
TEST_F(SingleDeviceTest, WriteRequestReadsIdsAndValuesOnParse) {
  auto request = Create(L"GenericVarnP.SingleDevWriteRequest");
  ASSERT_EQ(Parse(request, kWriteRequest), S_OK);
  auto members = As<_SingleDevWriteRequest>(request);
  SHORT count = 0;
  ASSERT_EQ(members->GetItemListSize(&count), S_OK);
  ASSERT_EQ(count, 4);
  const SHORT ids[] = {4, 9, 11, 12};
  for (SHORT index = 0; index < count; ++index) {
    SHORT id = 0;
    EXPECT_EQ(members->GetItemID(&index, &id), S_OK);
    EXPECT_EQ(id, ids[index]);
  }
  com::Variant value;
  SHORT index = 0;
  ASSERT_EQ(members->GetItemValue(&index, value.Out()), S_OK);
  ASSERT_EQ(value.vt(), VT_BSTR);
  EXPECT_EQ(com::BstrToWString(value.raw().bstrVal), L"12.5");
  index = 1;
  ASSERT_EQ(members->GetItemValue(&index, value.Out()), S_OK);
  ASSERT_EQ(value.vt(), VT_BSTR);
  EXPECT_EQ(com::BstrToWString(value.raw().bstrVal), L"TT-101");
  for (SHORT empty : {2, 3}) {  // neither NumberData nor StringData; no value element at all
    index = empty;
    ASSERT_EQ(members->GetItemValue(&index, value.Out()), S_OK);
    EXPECT_EQ(value.vt(), VT_EMPTY);
  }
  // The nearest positions on either side of the valid range 0 to 3.
  for (SHORT outside : {-1, 4}) {
    SHORT id = 0;
    EXPECT_EQ(members->GetItemID(&outside, &id), xmldocs::kErrSubscriptOutOfRange);
    EXPECT_EQ(members->GetItemValue(&outside, value.Out()), xmldocs::kErrSubscriptOutOfRange);
  }
  EXPECT_TRUE(dtm_->LogCalls().empty());
}

// This class reads the items during Parse, so an empty list already fails there; the read request
// accepts such a document and fails only when its list is fetched. A Variant element without
// content is an error, whereas an item with no Variant at all is accepted, as item 12 of
// kWriteRequest shows.
TEST_F(SingleDeviceTest, WriteRequestFailuresFailParse) {
  auto request = Create(L"GenericVarnP.SingleDevWriteRequest");
  auto members = As<_SingleDevWriteRequest>(request);
  SHORT count = -1;
  EXPECT_EQ(members->GetItemListSize(&count), S_OK);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(Parse(request, std::wstring(kRoot) + L"<DtmItemList/></FDT>"), xmldocs::kErrSubscriptOutOfRange);
  // An item whose value element has no content.
  EXPECT_EQ(Parse(request, std::wstring(kRoot) + L"<DtmItemList><DtmItem fdt:id='1'><TimeStamp/><Quality/>"
                                                 L"<fdt:Variant/></DtmItem></DtmItemList></FDT>"),
            xmldocs::kErrObjectRequired);
  EXPECT_TRUE(dtm_->LogCalls().empty());
  // No list: logged, and the data of the last list stay.
  ASSERT_EQ(Parse(request, kWriteRequest), S_OK);
  // Parse answers S_OK here although no items were read, so a caller that goes by the HRESULT
  // alone would take the four old items for the new document's.
  ASSERT_EQ(Parse(request, std::wstring(kRoot) + L"<DtmItemSelectionList/></FDT>"), S_OK);
  EXPECT_EQ(Logs(), std::vector<std::wstring>{L"Error|SingleDeviceWriteRequest|Failed to get DtmItemList"});
  EXPECT_EQ(members->GetItemListSize(&count), S_OK);
  EXPECT_EQ(count, 4);
}

// What differs between the two answer classes. The label is the logger name they use, which is
// spelled differently from the progId.
struct ResponseCase {
  const wchar_t* progId;
  const char* templateFile;
  const wchar_t* label;
};

// Both answer classes: the same members on their own interfaces.
class SingleDeviceResponseTest : public SingleDeviceTest {
 protected:
  // A template because the two interfaces are separate types; it needs only the three adding
  // members, under the same names, on each.
  template <class Interface>
  void CheckResponse(const ResponseCase& c);
};

TEST_F(SingleDeviceResponseTest, ReadAnswerTemplateGoldenAndReadBack) {
  CheckResponse<_SingleDevReadResponse>(
      {L"GenericVarnP.SingleDevReadResponse", "SingleDeviceReadResponse.xml", L"SingleDeviceReadResponse"});
}

TEST_F(SingleDeviceResponseTest, WriteAnswerTemplateGoldenAndReadBack) {
  CheckResponse<_SingleDevWriteResponse>(
      {L"GenericVarnP.SingleDevWriteResponse", "SingleDeviceWriteResponse.xml", L"SingleDeviceWriteResponse"});
}

// Adds one item through each of the three members, compares the built text, and reads it back
// through a write request. It then parses a document without the list to see the members decline.
// Both classes are held to the same expected text. A failed ASSERT leaves only this function,
// which is enough because the tests do nothing after the call.
template <class Interface>
void SingleDeviceResponseTest::CheckResponse(const ResponseCase& c) {
  {
    auto response = Create(c.progId);
    ASSERT_EQ(Parse(response, xmldocs_test::DataFile(c.templateFile)), S_OK);
    com::ComPtr<Interface> members = As<Interface>(response);
    ASSERT_TRUE(members);
    ASSERT_EQ(members->AddDtmItemInfo(4, com::Bstr(L"2024-05-01T10:00:00").get(), com::Bstr(L"good").get(),
                                      com::Bstr(L"float").get(), com::Bstr(L"21.75").get()),
              S_OK);
    ASSERT_EQ(members->AddDtmItemInfoWithComError(5, com::Bstr(L"t").get(), com::Bstr(L"bad").get(),
                                                  com::Bstr(L"timeout").get(), com::Bstr(L"TT-1").get()),
              S_OK);
    ASSERT_EQ(members->AddDtmItemInfoWithError(-1, com::Bstr(L"t").get(), com::Bstr(L"bad").get(),
                                               com::Bstr(L"Unknown item").get()),
              S_OK);
    const std::wstring built = Build(response);
    // Items appear in the order of the calls. A good item carries its value in a Variant; the two
    // error items have an ItemError in that place, holding either a communication error with its
    // tag or a plain description.
    EXPECT_EQ(built, std::wstring(kDecl) + kRoot +
                         L"<DtmItemList>"
                         L"<DtmItem fdt:id=\"4\"><TimeStamp fdt:time=\"2024-05-01T10:00:00\"/><Quality qualityBits=\"good\"/>"
                         L"<fdt:Variant dataType=\"float\"><fdt:NumberData number=\"21.75\"/></fdt:Variant></DtmItem>"
                         L"<DtmItem fdt:id=\"5\"><TimeStamp fdt:time=\"t\"/><Quality qualityBits=\"bad\"/><ItemError>"
                         L"<fdt:CommunicationError communicationError=\"timeout\" tag=\"TT-1\"/></ItemError></DtmItem>"
                         L"<DtmItem fdt:id=\"-1\"><TimeStamp fdt:time=\"t\"/><Quality qualityBits=\"bad\"/><ItemError>"
                         L"<ItemErrorDescription itemErrorDescription=\"Unknown item\"/></ItemError></DtmItem>"
                         L"</DtmItemList></FDT>\r\n");
    EXPECT_TRUE(dtm_->LogCalls().empty());
    // The answer is valid, and a write request object reads the value back.
    auto reader = Create(L"GenericVarnP.SingleDevWriteRequest");
    // The last log line is added to the failure message to tell why the text was rejected. The
    // empty check is needed because back() on an empty vector is undefined.
    ASSERT_EQ(Parse(reader, built), S_OK) << (Logs().empty() ? "" : platform::Narrow(Logs().back()));
    auto read = As<_SingleDevWriteRequest>(reader);
    SHORT count = 0, index = 0, id = 0;
    EXPECT_EQ(read->GetItemListSize(&count), S_OK);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(read->GetItemID(&index, &id), S_OK);
    EXPECT_EQ(id, 4);
    com::Variant value;
    EXPECT_EQ(read->GetItemValue(&index, value.Out()), S_OK);
    ASSERT_EQ(value.vt(), VT_BSTR);
    EXPECT_EQ(com::BstrToWString(value.raw().bstrVal), L"21.75");

    // Without the list each member logs and adds nothing.
    dtm_ = com::MakeObject<FakeGenericDtm>();
    // The same object gets the new recorder, and members still points to it, so the calls below
    // act on the document parsed next.
    ASSERT_EQ(response->Init(dtm_.get(), Schemas()), S_OK);
    ASSERT_EQ(Parse(response, std::wstring(kRoot) + L"<DtmItemInfoList/></FDT>"), S_OK);
    // The texts may be null here because the missing list ends each call before anything is added.
    EXPECT_EQ(members->AddDtmItemInfo(1, nullptr, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(members->AddDtmItemInfoWithComError(1, nullptr, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(members->AddDtmItemInfoWithError(1, nullptr, nullptr, nullptr), S_OK);
    const std::wstring prefix = std::wstring(L"Error|") + c.label + L"|";
    EXPECT_EQ(Logs(), (std::vector<std::wstring>{prefix + L"AddDtmItemInfo dtmItemList Node is empty",
                                                 prefix + L"AddDtmItemInfoWithComError dtmItemList Node is empty",
                                                 prefix + L"AddDtmItemInfoWithError dtmItemList Node is empty"}));
    // No declaration is expected this time: the template's document was replaced by one that had
    // none.
    EXPECT_EQ(Build(response), std::wstring(kRoot) + L"<DtmItemInfoList/></FDT>\r\n");
  }
}

}  // namespace
