// FMS read and write requests and their responses.
#include <gtest/gtest.h>

#include "tests/xmldocs/fieldbus/FieldbusFixture.h"
#include "xmldocs/common/DocError.h"
#include "xmldocs/fieldbus/H1ReadRequest.h"
#include "xmldocs/fieldbus/H1ReadResponse.h"
#include "xmldocs/fieldbus/H1WriteRequest.h"
#include "xmldocs/fieldbus/H1WriteResponse.h"

namespace {

using fieldbus_test::kCommNs;
using ReadWriteTest = fieldbus_test::FieldbusFixture;

// Compares the whole built request for a sub-index of 3 and of 0. Zero means that no sub-index is
// sent: the SubIndex element must vanish, not stay with the value 0.
TEST_F(ReadWriteTest, ReadRequestGoldenWithAndWithoutSubIndex) {
  struct Case {
    LONG subIndex;
    std::wstring expected;
  } cases[] = {
      {3, L"<FDT " + kCommNs +
              L"><fms:FmsReadRequest fftypes:communicationReference=\"CR-7\"><fms:AccessSpecificationVar>"
              L"<fftypes:Index fdt:index=\"1042\"/></fms:AccessSpecificationVar><fftypes:SubIndex subIndex=\"3\"/>"
              L"</fms:FmsReadRequest></FDT>"},
      {0, L"<FDT " + kCommNs +
              L"><fms:FmsReadRequest fftypes:communicationReference=\"CR-7\"><fms:AccessSpecificationVar>"
              L"<fftypes:Index fdt:index=\"1042\"/></fms:AccessSpecificationVar></fms:FmsReadRequest></FDT>"},
  };
  for (const auto& c : cases) {
    // A fresh template for each case is needed because a sub-index of 0 takes the element out of
    // the document.
    auto request = LoadTemplate<_H1ReadRequest>(L"FieldbusVarnP.H1ReadRequest", "ReadRequest.xml");
    EXPECT_EQ(request->ReadRequest(com::Bstr(L"CR-7").get(), 1042, c.subIndex), S_OK);
    EXPECT_EQ(Built(), c.expected);
    // The built request is valid against the schemas and reads back.
    auto again = Load<_H1ReadRequest>(L"FieldbusVarnP.H1ReadRequest", Build(object_));
    // The second object is loaded just for its schema check. An empty log covers both the building
    // and the reloading.
    EXPECT_TRUE(dtm_->LogCalls().empty());
  }
}

// Sends bytes through the write request into hex text, then feeds the same hex to a read response.
// Both classes must agree on one coding, or data written could not be compared with data read.
TEST_F(ReadWriteTest, WriteRequestBytesRoundTripThroughReadResponse) {
  auto request = LoadTemplate<_H1WriteRequest>(L"FieldbusVarnP.H1WriteRequest", "WriteRequest.xml");
  // Each byte tests something: 0x0A needs its leading zero, 0xFF has the top bit set, 0x00 must
  // not end the data early, and 0x7c mixes a digit with a letter.
  com::SafeArray data = Bytes({0x0A, 0xFF, 0x00, 0x7c});
  SAFEARRAY* raw = data.get();
  // The array is passed as a pointer to the SAFEARRAY pointer, so the call could replace it. The
  // next check makes sure that it does not.
  EXPECT_EQ(request->WriteRequest(com::Bstr(L"CR").get(), 7, 0, &raw), S_OK);
  EXPECT_EQ(raw, data.get());  // the caller's array is left as it was
  std::wstring built = Built();
  // Two lower-case digits for each byte, in order and without separators: four bytes give eight
  // characters.
  EXPECT_NE(built.find(L"<fdt:CommunicationData byteArray=\"0aff007c\"/>"), std::wstring::npos) << platform::Narrow(built);
  // The template does contain a SubIndex element, so its absence shows that the sub-index of 0
  // removed it.
  EXPECT_EQ(built.find(L"SubIndex"), std::wstring::npos);

  std::wstring answer = L"<FDT " + kCommNs +
                        L"><fms:FmsReadResponse fftypes:communicationReference=\"CR\">"
                        L"<fdt:CommunicationData byteArray=\"0aff007c\"/></fms:FmsReadResponse></FDT>";
  auto response = Load<_H1ReadResponse>(L"FieldbusVarnP.H1ReadResponse", answer);
  SAFEARRAY* bytes = nullptr;
  EXPECT_EQ(response->get_CommunicationByteData(&bytes), S_OK);
  com::SafeArray owned(bytes);
  // Compared as byte values, so the letter case of the hex text plays no part on the way back.
  EXPECT_EQ(ToVector(bytes), (std::vector<BYTE>{0x0A, 0xFF, 0x00, 0x7C}));
  com::Bstr reference;
  EXPECT_EQ(response->get_CommunicationReference(reference.Out()), S_OK);
  EXPECT_EQ(reference.str(), L"CR");
  EXPECT_TRUE(dtm_->LogCalls().empty());
}

// A request that cannot be built completely is logged and refused, so that no
// half-filled request goes out as a good one.
TEST_F(ReadWriteTest, IncompleteRequestsFailAndLog) {
  // Each row breaks one thing: an element taken out of the template, a null array or a negative
  // index. The rows with a missing element use sub-index 2, since with 0 the missing SubIndex
  // element would be no error.
  struct Case {
    const char* name;
    std::wstring removed;  // element text taken out of the template
    LONG index;
    LONG subIndex;
    bool nullData;
    HRESULT hr;
  } cases[] = {
      {"no data element", L"<fdt:CommunicationData byteArray=\"\"/>", 1, 2, false, xmldocs::kErrObjectRequired},
      {"no index element", L"<fftypes:Index fdt:index=\"0\"/>", 1, 2, false, xmldocs::kErrObjectRequired},
      {"no sub-index element", L"<fftypes:SubIndex subIndex=\"0\"/>", 1, 2, false, xmldocs::kErrObjectRequired},
      {"no byte array", L"", 1, 2, true, xmldocs::kErrObjectRequired},
      {"negative index", L"", -1, 2, false, E_FAIL /* any failure */},
  };
  for (const auto& c : cases) {
    // Adds the row's name to any failure message, as all rows share the same checks.
    SCOPED_TRACE(c.name);
    std::wstring text = xmldocs_test::DataFile("WriteRequest.xml");
    if (!c.removed.empty()) {
      auto at = text.find(c.removed);
      // If the template's wording changes, the row would remove nothing and test the wrong thing,
      // so the test stops here instead.
      ASSERT_NE(at, std::wstring::npos);
      text.erase(at, c.removed.size());
    }
    // A new fake DTM gives each row an empty log, which the count of one below relies on. It has
    // to be in place before Load.
    dtm_ = com::MakeObject<FakeGenericDtm>();
    auto request = Load<_H1WriteRequest>(L"FieldbusVarnP.H1WriteRequest", text);
    com::SafeArray data = Bytes({1, 2});
    // In the null case the call still receives a valid address. It is the array pointer stored
    // there that is null.
    SAFEARRAY* raw = c.nullData ? nullptr : data.get();
    HRESULT hr = request->WriteRequest(com::Bstr(L"CR").get(), c.index, c.subIndex, &raw);
    EXPECT_TRUE(FAILED(hr));
    // E_FAIL in the table means that any failure code will do. The other rows must return exactly
    // their code.
    if (c.hr != E_FAIL) {
      EXPECT_EQ(hr, c.hr);
    }
    ASSERT_EQ(Logs().size(), 1u);
    EXPECT_EQ(Logs()[0].rfind(L"Error|H1WriteRequest::WriteRequest|ErroCode = ", 0), 0u) << platform::Narrow(Logs()[0]);
  }
  // The read request's missing sub-index element with sub-index 0 is what is wanted: no failure.
  std::wstring text = xmldocs_test::DataFile("ReadRequest.xml");
  text.erase(text.find(L"<fftypes:SubIndex"), std::wstring(L"<fftypes:SubIndex subIndex=\"0\"/>").size());
  dtm_ = com::MakeObject<FakeGenericDtm>();
  auto read = Load<_H1ReadRequest>(L"FieldbusVarnP.H1ReadRequest", text);
  // With sub-index 0 there is an element to remove, but it is already gone, and that counts as
  // success. The same object then fails for sub-index 4, which needs the element to hold its
  // value.
  EXPECT_EQ(read->ReadRequest(com::Bstr(L"CR").get(), 5, 0), S_OK);
  EXPECT_EQ(read->ReadRequest(com::Bstr(L"CR").get(), 5, 4), xmldocs::kErrObjectRequired);
  // The single line belongs to the second call, so the first one logged nothing.
  EXPECT_EQ(Logs(), (std::vector<std::wstring>{
                        L"Error|H1ReadRequest::ReadRequest|ErroCode = 91 ,Description = Object variable or With "
                        L"block variable not set"}));
}

// A response without a CommunicationData element still gives S_OK and a real array of size 0.
// Callers can go through the result without a null check, and the log tells that data was missing.
TEST_F(ReadWriteTest, ReadResponseWithoutDataGivesEmptyArrayAndOneLine) {
  auto response = Load<_H1ReadResponse>(L"FieldbusVarnP.H1ReadResponse",
                                        L"<FDT " + kCommNs + L"><fms:FmsReadResponse fftypes:communicationReference=\"C\"/></FDT>");
  SAFEARRAY* bytes = nullptr;
  EXPECT_EQ(response->get_CommunicationByteData(&bytes), S_OK);
  com::SafeArray owned(bytes);
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(owned.size(), 0);
  EXPECT_EQ(Logs(), (std::vector<std::wstring>{
                        L"Error|CommunicationByteData|91  Object variable or With block variable not set"}));
}

// The same broken text goes to two response classes whose Parse results differ: one returns S_OK,
// the other error 91. Code that checks the result of Parse alone would miss the first failure.
TEST_F(ReadWriteTest, MalformedResponsesPerForm) {
  // Fixed-list form: Parse succeeds after logging; members take their failure path.
  auto read = Create(L"FieldbusVarnP.H1ReadResponse");
  EXPECT_EQ(Parse(read, L"<FDT><broken"), S_OK);
  // Root-namespace form: Parse fails with 91.
  auto write = Create(L"FieldbusVarnP.H1WriteResponse");
  EXPECT_EQ(Parse(write, L"<FDT><broken"), xmldocs::kErrObjectRequired);
  // Each object logs one line, whatever its Parse returns. The order is that of the two Parse
  // calls.
  ASSERT_EQ(Logs().size(), 2u);
  EXPECT_EQ(Logs()[0].rfind(L"Error|H1ReadResponse|IXmlParser_Parse::", 0), 0u);
  EXPECT_EQ(Logs()[1].rfind(L"Error|H1WriteResponse|IXmlParser_Parse::", 0), 0u);
  com::Bstr reference;
  EXPECT_EQ(As<_H1ReadResponse>(read)->get_CommunicationReference(reference.Out()), S_OK);
  // The raw pointer is compared because the reference must be null, not an empty string. The call
  // itself returns S_OK and adds the third log line.
  EXPECT_EQ(reference.get(), nullptr);
  EXPECT_EQ(Logs().size(), 3u);
}

// Covers three answers: a service error, a standard response without error details, and an
// ErrorInfo without attributes. A missing ErrorInfo is normal and stays silent, while an empty one
// is logged. Both give null texts with S_OK, so the log is where they differ.
TEST_F(ReadWriteTest, WriteResponseStandardAndServiceError) {
  // Service error only: reference from the error, no standard response, error texts from the first ErrorInfo.
  auto error = Load<_H1WriteResponse>(
      L"FieldbusVarnP.H1WriteResponse",
      L"<FDT " + kCommNs +
          L"><fms:FmsWriteResponse><fms:FmsServiceError fftypes:communicationReference=\"E1\">"
          L"<fms:ErrorInfo errorClass=\"6\" errorCode=\"5\" additionalDescription=\"object access denied\"/>"
          L"<fms:ErrorInfo errorClass=\"9\" errorCode=\"9\" additionalDescription=\"second\"/>"
          L"</fms:FmsServiceError></fms:FmsWriteResponse></FDT>");
  com::Bstr text;
  EXPECT_EQ(error->get_CommunicationReference(text.Out()), S_OK);
  EXPECT_EQ(text.str(), L"E1");
  EXPECT_EQ(error->get_ResponseType(text.Out()), S_OK);
  // The fixed word stands in for a response type when the answer holds no FmsStandardResponse, and
  // it is no failure.
  EXPECT_EQ(text.str(), L"NoStandardResponse");
  EXPECT_EQ(error->get_ErrorClass(text.Out()), S_OK);
  // The second ErrorInfo carries 9 for both class and code, so reading 6 and 5 proves that the
  // first one is used.
  EXPECT_EQ(text.str(), L"6");
  EXPECT_EQ(error->get_ErrorCode(text.Out()), S_OK);
  EXPECT_EQ(text.str(), L"5");
  EXPECT_EQ(error->get_ErrorDesc(text.Out()), S_OK);
  EXPECT_EQ(text.str(), L"object access denied");
  EXPECT_TRUE(dtm_->LogCalls().empty());

  // Standard response without ErrorInfo (the answer to a write the device
  // took): empty error texts, and nothing logged, since nothing failed.
  auto standard = Load<_H1WriteResponse>(
      L"FieldbusVarnP.H1WriteResponse",
      L"<FDT " + kCommNs +
          L"><fms:FmsWriteResponse><fms:FmsStandardResponse fftypes:communicationReference=\"S1\" "
          L"responseType=\"positive\"/></fms:FmsWriteResponse></FDT>");
  EXPECT_EQ(standard->get_CommunicationReference(text.Out()), S_OK);
  EXPECT_EQ(text.str(), L"S1");
  EXPECT_EQ(standard->get_ResponseType(text.Out()), S_OK);
  EXPECT_EQ(text.str(), L"positive");
  // The three getters have the same signature, so one loop over member pointers runs the same
  // checks on each.
  for (auto get : {&_H1WriteResponse::get_ErrorClass, &_H1WriteResponse::get_ErrorCode, &_H1WriteResponse::get_ErrorDesc}) {
    EXPECT_EQ((standard.get()->*get)(text.Out()), S_OK);
    EXPECT_EQ(text.get(), nullptr);
  }
  EXPECT_TRUE(Logs().empty());

  // An ErrorInfo without its attributes is a failure, and each member logs it with its number.
  auto bare = Load<_H1WriteResponse>(
      L"FieldbusVarnP.H1WriteResponse",
      L"<FDT " + kCommNs +
          L"><fms:FmsServiceError fftypes:communicationReference=\"B1\"><fms:ErrorInfo/></fms:FmsServiceError></FDT>");
  // The service error sits directly below FDT in this text, not inside FmsWriteResponse. It is
  // found all the same: without an ErrorInfo these calls would log nothing.
  for (auto get : {&_H1WriteResponse::get_ErrorClass, &_H1WriteResponse::get_ErrorCode, &_H1WriteResponse::get_ErrorDesc}) {
    EXPECT_EQ((bare.get()->*get)(text.Out()), S_OK);
    EXPECT_EQ(text.get(), nullptr);
  }
  const std::wstring missing = L" ,Description = Object variable or With block variable not set";
  // The full text of each line is fixed, and the third has the label ErrorDesc before the number
  // where the others have ErroCode.
  EXPECT_EQ(Logs(), (std::vector<std::wstring>{
                        L"Error|H1WriteResponse  ==> Get ErrorClass|ErroCode = 91" + missing,
                        L"Error|H1WriteResponse  ==> Get ErrorCode|ErroCode = 91" + missing,
                        L"Error|H1WriteResponse  ==> Get ErrorDesc|ErrorDesc = 91" + missing,
                    }));
}

}  // namespace
