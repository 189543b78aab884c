// The channel's reading of request texts and writing of read answers,
// without a channel: requests are read by namespace whatever the sender's
// prefixes, malformed ones say why, and read answers load back with the
// reference and the bytes they were given.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/channel/H1Documents.h"
#include "platform/xml/dom.h"

namespace {

using frame::channel::BuildFmsReadResponse;
using frame::channel::ParseRequest;
using frame::channel::RequestKind;

std::string N(const std::wstring& w) { return std::string(w.begin(), w.end()); }

// A read request with the given prefixes for the FMS and FF data-type
// namespaces and the given body inside the FmsReadRequest element.
std::wstring ReadRequest(const std::wstring& fms, const std::wstring& ff, const std::wstring& body) {
  return L"<FDT xmlns=\"x-schema:FdtFFH1CommunicationSchema.xml\" xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\" "
         L"xmlns:" + ff + L"=\"x-schema:FdtFFDataTypesSchema.xml\" xmlns:" + fms +
         L"=\"x-schema:FdtFFFmsSchema.xml\"><" + fms + L":FmsReadRequest " + ff +
         L":communicationReference=\"H1-1.VFD-1\">" + body + L"</" + fms + L":FmsReadRequest></FDT>";
}

TEST(H1DocumentsTest, RequestsAreReadByNamespaceAndMalformedOnesSayWhy) {
  struct Case {
    const char* what;
    std::wstring text;
    RequestKind kind;
    std::uint32_t index;
    std::uint32_t subIndex;
    std::wstring problem;
  };
  const std::wstring index300 = L"<fms:AccessSpecificationVar><ff:Index fdt:index=\"300\"/></fms:AccessSpecificationVar>";
  const std::vector<Case> cases = {
      {"whole object", ReadRequest(L"fms", L"ff", index300), RequestKind::FmsRead, 300, 0, L""},
      {"member", ReadRequest(L"fms", L"ff", index300 + L"<ff:SubIndex subIndex=\"7\"/>"), RequestKind::FmsRead, 300, 7,
       L""},
      {"other prefixes",
       ReadRequest(L"m", L"t",
                   L"<m:AccessSpecificationVar><t:Index fdt:index=\"301\"/></m:AccessSpecificationVar>"
                   L"<t:SubIndex subIndex=\"2\"/>"),
       RequestKind::FmsRead, 301, 2, L""},
      // The index attribute in no namespace is not the one the service names.
      {"index in the wrong namespace",
       ReadRequest(L"fms", L"ff", L"<fms:AccessSpecificationVar><ff:Index index=\"300\"/></fms:AccessSpecificationVar>"),
       RequestKind::FmsRead, 0, 0, L"request without a valid object index"},
      {"index out of range",
       ReadRequest(L"fms", L"ff",
                   L"<fms:AccessSpecificationVar><ff:Index fdt:index=\"65536\"/></fms:AccessSpecificationVar>"),
       RequestKind::FmsRead, 0, 0, L"request without a valid object index"},
      {"sub-index without its value", ReadRequest(L"fms", L"ff", index300 + L"<ff:SubIndex/>"), RequestKind::FmsRead,
       300, 0, L"request with a malformed sub-index"},
      {"service in another namespace",
       L"<FDT xmlns=\"x-schema:FdtFFH1CommunicationSchema.xml\"><FmsReadRequest/></FDT>", RequestKind::Unknown, 0, 0,
       L"request names no known service"},
      {"not a communication document", L"<FDT><ConnectRequest/></FDT>", RequestKind::Unknown, 0, 0,
       L"request root is not an FF H1 communication document"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto request = ParseRequest(c.text);
    EXPECT_EQ(request.kind, c.kind);
    EXPECT_EQ(N(request.problem), N(c.problem));
    if (c.problem.empty()) {
      EXPECT_EQ(N(request.communicationReference), "H1-1.VFD-1");
      EXPECT_EQ(request.index, c.index);
      EXPECT_EQ(request.subIndex, c.subIndex);
    }
  }
}

TEST(H1DocumentsTest, ReadAnswersLoadBackWithTheirReferenceAndBytes) {
  struct Case {
    std::wstring reference;
    frame::sim::Bytes data;
    std::wstring hex;
  };
  // The second reference needs escaping in an attribute.
  const std::vector<Case> cases = {{L"H1-1.VFD-1", {0x00, 0x01, 0xab}, L"0001ab"},
                                   {L"a&b<\"'>\tc", {}, L""},
                                   {L"H1-2.VFD-9", {0x7f}, L"7f"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(N(c.reference));
    xml::Document doc;
    doc.setValidateOnParse(false);
    ASSERT_TRUE(doc.loadXML(BuildFmsReadResponse(c.reference, c.data))) << N(doc.parseError().reason);
    doc.setProperty(L"SelectionNamespaces",
                    L"xmlns:c='x-schema:FdtFFH1CommunicationSchema.xml' xmlns:fms='x-schema:FdtFFFmsSchema.xml' "
                    L"xmlns:ff='x-schema:FdtFFDataTypesSchema.xml' xmlns:fdt='x-schema:FDTDataTypesSchema.xml'");
    EXPECT_TRUE(doc.selectSingleNode(L"/c:FDT"));
    const xml::Node reference = doc.selectSingleNode(L"/c:FDT/fms:FmsReadResponse/@ff:communicationReference");
    ASSERT_TRUE(reference);
    EXPECT_EQ(N(reference.text()), N(c.reference));
    const xml::Node bytes = doc.selectSingleNode(L"/c:FDT/fms:FmsReadResponse/fdt:CommunicationData/@byteArray");
    ASSERT_TRUE(bytes);
    EXPECT_EQ(N(bytes.text()), N(c.hex));
  }
  // The layout of every read answer the channel sends, as the DTM receives it.
  EXPECT_EQ(N(BuildFmsReadResponse(L"H1-1.VFD-1", {0x12, 0x34})),
            "<FDT xmlns=\"x-schema:FdtFFH1CommunicationSchema.xml\" xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\" "
            "xmlns:fftypes=\"x-schema:FdtFFDataTypesSchema.xml\" xmlns:fms=\"x-schema:FdtFFFmsSchema.xml\">"
            "<fms:FmsReadResponse fftypes:communicationReference=\"H1-1.VFD-1\">"
            "<fdt:CommunicationData byteArray=\"1234\"/></fms:FmsReadResponse></FDT>");
}

}  // namespace
