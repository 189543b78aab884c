// Connect, SM identify, FMS initiate and disconnect documents.
#include <gtest/gtest.h>

#include "tests/xmldocs/fieldbus/FieldbusFixture.h"
#include "xmldocs/common/DocError.h"
#include "xmldocs/fieldbus/H1ConnectRequest.h"
#include "xmldocs/fieldbus/H1ConnectResponse.h"
#include "xmldocs/fieldbus/H1DisConnectRequest.h"
#include "xmldocs/fieldbus/H1FmsInitiateRequest.h"
#include "xmldocs/fieldbus/H1FmsInitiateResponse.h"
#include "xmldocs/fieldbus/H1SmIdentifyRequest.h"
#include "xmldocs/fieldbus/H1SmIdentifyResponse.h"

namespace {

using fieldbus_test::kCommNs;
using ConnectionTest = fieldbus_test::FieldbusFixture;

// The same declarations as kCommNs but without the fms prefix. The expected texts compare
// declarations literally, so each must use the set its template carries.
const std::wstring kIdentNs =
    L"xmlns=\"x-schema:FdtFFH1CommunicationSchema.xml\" xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\" "
    L"xmlns:fftypes=\"x-schema:FdtFFDataTypesSchema.xml\"";

// Built reads the object loaded last, so each request is filled and compared before the next
// LoadTemplate replaces it. The typed pointers from earlier loads stay valid but are no longer
// what Built shows.
TEST_F(ConnectionTest, RequestGoldens) {
  auto connect = LoadTemplate<_H1ConnectRequest>(L"FieldbusVarnP.H1ConnectRequest", "ConnectRequest.xml");
  EXPECT_EQ(connect->put_api(-3), S_OK);
  EXPECT_EQ(connect->put_BusAddress(17), S_OK);
  EXPECT_EQ(Built(), L"<FDT " + kIdentNs + L"><ConnectRequest api=\"-3\" busAddress=\"17\"/></FDT>");

  auto identify = LoadTemplate<_H1SmIdentifyRequest>(L"FieldbusVarnP.H1SmIdentifyRequest", "FFH1SmIdentifyRequest.xml");
  // After the reference come linkId, nodeId and selector in that order: 4096, 33 and 2 land in the
  // three attributes of DataLinkAddress.
  EXPECT_EQ(identify->SmIdentifyRequest(com::Bstr(L"CR1").get(), 4096, 33, 2), S_OK);
  EXPECT_EQ(Built(), L"<FDT " + kIdentNs +
                         L"><SmIdentifyRequest fftypes:communicationReference=\"CR1\"><fftypes:DataLinkAddress "
                         L"linkId=\"4096\" nodeId=\"33\" selector=\"2\"/></SmIdentifyRequest></FDT>");

  auto initiate = LoadTemplate<_H1FmsInitiateRequest>(L"FieldbusVarnP.H1FmsInitiateRequest", "FmsInitiateRequest.xml");
  // The request is filled by three calls: this one writes the attributes of the request element,
  // the next two its DataLinkAddress and VfdTag children.
  EXPECT_EQ(initiate->FmsInitiateRequest(com::Bstr(L"VCRSelector").get(), com::Bstr(L"CR1").get(),
                                         com::Bstr(L"PT-101").get()),
            S_OK);
  EXPECT_EQ(initiate->DataLinkAddress(4096, 33, 2), S_OK);
  EXPECT_EQ(initiate->vfdTag(com::Bstr(L"FB VFD").get()), S_OK);
  EXPECT_EQ(Built(), L"<FDT " + kCommNs +
                         L"><fms:FmsInitiateRequest connectOption=\"VCRSelector\" fftypes:communicationReference=\"CR1\" "
                         L"fdt:tag=\"PT-101\"><fftypes:DataLinkAddress linkId=\"4096\" nodeId=\"33\" selector=\"2\"/>"
                         L"<fftypes:VfdTag vfdTag=\"FB VFD\"/></fms:FmsInitiateRequest></FDT>");

  // The DTM's spelling of the disconnect request's ProgID reaches H1DisConnectRequest.
  auto disconnect = LoadTemplate<_H1DisConnectRequest>(L"FieldbusVarnP.H1DisconnectRequest", "DisconnectRequest.xml");
  // Load only records a failure and goes on, so the pointer is asserted before use.
  ASSERT_TRUE(disconnect);
  EXPECT_EQ(disconnect->put_CommunicationReference(com::Bstr(L"CR9").get()), S_OK);
  EXPECT_EQ(Built(), L"<FDT " + kIdentNs + L"><DisconnectRequest fftypes:communicationReference=\"CR9\"/></FDT>");
  CLSID clsid{};
  EXPECT_EQ(CLSIDFromProgID(L"FieldbusVarnP.H1DisconnectRequest", &clsid), S_OK);
  // ProgIDs resolve without regard to case, so H1DisconnectRequest and H1DisConnectRequest lead to
  // the same class.
  EXPECT_TRUE(clsid == CLSID_H1DisConnectRequest);
  // The four requests share one logger, so this covers all the calls above.
  EXPECT_TRUE(dtm_->LogCalls().empty());
}

TEST_F(ConnectionTest, RequestsOnIncompleteTemplates) {
  // SM identify without a data-link address: the reference is written, one line, S_OK.
  auto identify = Load<_H1SmIdentifyRequest>(
      L"FieldbusVarnP.H1SmIdentifyRequest",
      L"<FDT " + kIdentNs + L"><SmIdentifyRequest fftypes:communicationReference=\"\"/></FDT>");
  // The member is trapped: the missing address ends it with error 91 in the log, but the reference
  // was written before that and stays.
  EXPECT_EQ(identify->SmIdentifyRequest(com::Bstr(L"CR1").get(), 1, 2, 3), S_OK);
  EXPECT_NE(Built().find(L"communicationReference=\"CR1\""), std::wstring::npos);
  // The disconnect request without its element logs under "DisconnectRequest " and changes nothing.
  std::wstring text = L"<FDT " + kIdentNs + L"><Other fftypes:communicationReference=\"\"/></FDT>";
  auto disconnect = Load<_H1DisConnectRequest>(L"FieldbusVarnP.H1DisconnectRequest", text);
  // The comparison is between two built texts, since the parsed source may differ from its
  // serialised form.
  std::wstring before = Built();
  EXPECT_EQ(disconnect->put_CommunicationReference(com::Bstr(L"CR").get()), S_OK);
  EXPECT_EQ(Built(), before);
  // The connect request's lets are untrapped.
  auto connect = Load<_H1ConnectRequest>(L"FieldbusVarnP.H1ConnectRequest", L"<FDT " + kIdentNs + L"><ConnectRequest/></FDT>");
  // The api attribute is absent, and the failure goes straight to the caller without a log line.
  EXPECT_EQ(connect->put_api(1), xmldocs::kErrObjectRequired);
  // The log gathers all three requests in call order, and the connect request adds nothing. The
  // extra parentheses keep the commas of the list from splitting the macro's arguments.
  EXPECT_EQ(Logs(), (std::vector<std::wstring>{
                        L"Error|H1SmIdentifyRequest::SmIdentifyRequest|ErroCode = 91 ,Description = Object variable or "
                        L"With block variable not set",
                        L"Error|DisconnectRequest |fftypes:CommunicationReference xmlNode null"}));
}

TEST_F(ConnectionTest, ConnectResponse) {
  struct Case {
    const char* name;
    // Placed between the FDT tags, where an unprefixed element falls into the default
    // communication namespace and an fdt: one does not.
    std::wstring body;
    const wchar_t* reference;  // null: none (and one log line)
    VARIANT_BOOL error;
  } cases[] = {
      {"reference", L"<ConnectResponse fftypes:communicationReference=\"CR-1\"/>", L"CR-1", VARIANT_FALSE},
      {"prefixed element is not found", L"<fdt:ConnectResponse fftypes:communicationReference=\"CR-1\"/>", nullptr,
       VARIANT_FALSE},
      {"communication error anywhere",
       L"<ConnectResponse fftypes:communicationReference=\"CR-1\"><fdt:CommunicationError/></ConnectResponse>", L"CR-1",
       VARIANT_TRUE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case counts its own log lines, so the logger is replaced before Load passes it to the
    // new object.
    dtm_ = com::MakeObject<FakeGenericDtm>();
    auto response = Load<_H1ConnectResponse>(L"FieldbusVarnP.H1ConnectResponse", L"<FDT " + kCommNs + L">" + c.body + L"</FDT>");
    // 7 is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so a get that leaves the value
    // unwritten is noticed.
    VARIANT_BOOL error = 7;
    EXPECT_EQ(response->get_IsCommunicationError(&error), S_OK);
    EXPECT_EQ(error, c.error);
    com::Bstr reference;
    EXPECT_EQ(response->get_CommunicationReference(reference.Out()), S_OK);
    if (c.reference) {
      EXPECT_EQ(reference.str(), c.reference);
      EXPECT_TRUE(dtm_->LogCalls().empty());
    } else {
      // A missing element still answers S_OK; the null string, as opposed to an empty one, and the
      // log line are the only signs of it.
      EXPECT_EQ(reference.get(), nullptr);
      EXPECT_EQ(Logs().size(), 1u);
    }
  }
}

TEST_F(ConnectionTest, SmIdentifyResponse) {
  auto response = Load<_H1SmIdentifyResponse>(
      L"FieldbusVarnP.H1SmIdentifyResponse",
      L"<FDT " + kIdentNs +
          L"><SmIdentifyResponse fftypes:communicationReference=\"C\"><SmIdentifyResponseEntry fdt:tag=\"PT-101\" "
          L"fftypes:devID=\"0011223344\"/></SmIdentifyResponse></FDT>");
  com::Bstr text;
  EXPECT_EQ(response->get_DeviceID(text.Out()), S_OK);
  // The device ID is handed out as text, so its leading zeros survive.
  EXPECT_EQ(text.str(), L"0011223344");
  EXPECT_EQ(response->get_ResponseEntryTag(text.Out()), S_OK);
  EXPECT_EQ(text.str(), L"PT-101");
  // Starts as the opposite of the expected answer, so an unwritten result would fail. The second
  // document turns the expectation round.
  VARIANT_BOOL error = VARIANT_TRUE;
  EXPECT_EQ(response->get_IsCommunicationError(&error), S_OK);
  EXPECT_EQ(error, VARIANT_FALSE);

  // Without an entry the two gets fail with 91 and log nothing.
  auto empty = Load<_H1SmIdentifyResponse>(
      L"FieldbusVarnP.H1SmIdentifyResponse",
      L"<FDT " + kIdentNs + L"><SmIdentifyResponse fftypes:communicationReference=\"C\"/><fdt:CommunicationError/></FDT>");
  EXPECT_EQ(empty->get_DeviceID(text.Out()), xmldocs::kErrObjectRequired);
  EXPECT_EQ(empty->get_ResponseEntryTag(text.Out()), xmldocs::kErrObjectRequired);
  // The error element stands beside the response here and inside it in the ConnectResponse test;
  // both places count.
  EXPECT_EQ(empty->get_IsCommunicationError(&error), S_OK);
  EXPECT_EQ(error, VARIANT_TRUE);
  EXPECT_TRUE(dtm_->LogCalls().empty());
}

// A failed initiate (communication error, empty or missing reference, text
// that does not load) answers a failure and no reference.
TEST_F(ConnectionTest, FmsInitiateResponseRefusesFailedInitiates) {
  auto good = Load<_H1FmsInitiateResponse>(
      L"FieldbusVarnP.H1FmsInitiateResponse",
      L"<FDT " + kCommNs +
          L"><fms:FmsInitiateResponse fftypes:communicationReference=\"VCR-5\" fftypes:versionOd=\"70000\" "
          L"profileNumberCalled=\"258\"/></FDT>");
  com::Bstr reference;
  EXPECT_EQ(good->get_CommunicationReference(reference.Out()), S_OK);
  EXPECT_EQ(reference.str(), L"VCR-5");
  SHORT number = 0;
  EXPECT_EQ(good->get_ProfileNumberCalled(&number), S_OK);
  // 258 fits into 16 bits. It also stays in number until the next get, so the 0 expected there
  // shows that the overflowing get really wrote its result.
  EXPECT_EQ(number, 258);
  EXPECT_EQ(good->get_VersionOd(&number), S_OK);  // does not fit 16 bits: 0 and the overflow logged
  EXPECT_EQ(number, 0);
  EXPECT_EQ(Logs(), (std::vector<std::wstring>{L"Error|H1FmsInitiateResponse::VersionOd|ErroCode = 6 ,Description = Overflow"}));

  struct Case {
    const char* name;
    std::wstring text;
  } failures[] = {
      {"empty reference", L"<FDT " + kCommNs + L"><fms:FmsInitiateResponse fftypes:communicationReference=\"\"/></FDT>"},
      {"communication error",
       L"<FDT " + kCommNs +
           L"><fms:FmsInitiateResponse fftypes:communicationReference=\"VCR-5\"/><fdt:CommunicationError/></FDT>"},
      {"no response element", L"<FDT " + kCommNs + L"/>"},
      {"malformed", L"<FDT"},
  };
  for (const auto& c : failures) {
    SCOPED_TRACE(c.name);
    dtm_ = com::MakeObject<FakeGenericDtm>();
    // Load expects Parse to answer S_OK even for the malformed text, so a failed load shows up
    // only when the reference is asked for.
    auto response = Load<_H1FmsInitiateResponse>(L"FieldbusVarnP.H1FmsInitiateResponse", c.text);
    EXPECT_TRUE(FAILED(response->get_CommunicationReference(reference.Out())));
    EXPECT_EQ(reference.get(), nullptr);
    // Asserted because back() on an empty list would be undefined.
    ASSERT_FALSE(Logs().empty());
    // Only the last line is examined, as loading may have logged lines before it. The error number
    // is left open because the failures differ in cause.
    EXPECT_EQ(Logs().back().rfind(L"Error|H1FmsInitiateResponse::CommunicationReference|ErroCode = ", 0), 0u);
  }
}

}  // namespace
