// The read path without a document object per transaction: requests from the
// prepared template and answers through the reused decoder must be exactly
// what the document objects build and read, and everything else must still go
// through the document objects.
#include <gtest/gtest.h>

#include <optional>

#include "CoreLib/FieldbusLib/Commands/PreparedReadRequest.h"
#include "CoreLib/FieldbusLib/Commands/ReadAnswerDecoder.h"
#include "tests/CoreLib/FieldbusLib/commands/CannedDevice.h"
#include "xmldocs/fieldbus/H1ReadRequest.h"
#include "xmldocs/fieldbus/H1ReadResponse.h"

namespace fieldbus_commands_test {
namespace {

constexpr wchar_t kRequestProgId[] = L"FieldbusVarnP.H1ReadRequest";

std::wstring ValueText(const VARIANT& value) {
  com::Variant text(value);
  if (FAILED(text.ChangeType(VT_BSTR))) return L"<no text>";
  return com::BstrToWString(text.raw().bstrVal);
}

class PreparedReadTest : public CommandsFixture {
 protected:
  // The request the document object builds for the values, as the read
  // command's own path builds it; nothing when the object refuses them.
  std::optional<std::wstring> DocumentRequest(const std::wstring& reference, LONG index, LONG subIndex) {
    com::Bstr text(FileText(SourcePath("data/ReadRequest.xml")));
    com::ComPtr<IXmlObject> object;
    EXPECT_EQ(dtm_->Parse(com::Bstr(kRequestProgId).get(), text.get(), object.Out()), S_OK);
    auto request = object.As<_H1ReadRequest>();
    auto builder = object.As<IXmlBuilder>();
    if (FAILED(request->ReadRequest(com::Bstr(reference).get(), index, subIndex))) return std::nullopt;
    com::Bstr built;
    EXPECT_EQ(builder->Build(built.Out()), S_OK);
    return built.str();
  }

  // The bytes the response document object reads from the answer (empty
  // when it reads none).
  std::vector<BYTE> DocumentBytes(const std::wstring& answer) {
    com::ComPtr<IXmlObject> object;
    dtm_->Parse(com::Bstr(L"FieldbusVarnP.H1ReadResponse").get(), com::Bstr(answer).get(), object.Out());
    auto response = object.As<_H1ReadResponse>();
    com::SafeArray array;
    response->get_CommunicationByteData(array.Out());
    std::vector<BYTE> bytes;
    for (LONG i = 0; array && i < array.size(); ++i) {
      BYTE b = 0;
      SafeArrayGetElement(array.get(), &i, &b);
      bytes.push_back(b);
    }
    return bytes;
  }
};

TEST_F(PreparedReadTest, PreparedRequestsAreTheDocumentObjectsOwnOrLeftToIt) {
  FieldbusLib::PreparedReadRequest prepared;
  com::Bstr text(FileText(SourcePath("data/ReadRequest.xml")));
  prepared.Prepare(dtm_.get(), kRequestProgId, text.get());
  EXPECT_TRUE(prepared.IsPreparedFrom(text.get()));
  EXPECT_FALSE(prepared.IsPreparedFrom(com::Bstr(L"<FDT/>").get()));

  struct Case {
    const wchar_t* reference;
    LONG index;
    LONG subIndex;
    bool prepared;  // built here rather than left to the document object
  } cases[] = {
      {L"CR-17", 1040, 0, true},
      {L"CR-17", 1041, 3, true},
      {L"", 0, 0, true},
      {L"{0B0B-22}.x:y_z", 2147483647, 2147483647, true},
      {L"a&b \"<c>\"", 5, 1, false},  // escaped by the document object
      {L"CR-17", -1, 0, false},       // the object refuses a negative index
      {L"CR-17", 7, -2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::Narrow(c.reference) + " " + std::to_string(c.index) + "/" + std::to_string(c.subIndex));
    const std::optional<std::wstring> built = prepared.Build(c.reference, c.index, c.subIndex);
    ASSERT_EQ(built.has_value(), c.prepared);
    if (built) {
      EXPECT_EQ(*built, DocumentRequest(c.reference, c.index, c.subIndex));
    }

    // As a BSTR: into a room of exactly its length (a last request for the
    // same values), else into a new BSTR with the room left as it was.
    const std::wstring text = built.value_or(L"");
    com::Bstr exact(std::wstring(text.size(), L'#'));
    com::Bstr shorter(std::wstring(text.size() / 2, L'#'));
    for (BSTR room : {BSTR{nullptr}, exact.get(), shorter.get()}) {
      const std::wstring before = com::BstrToWString(room);
      com::Bstr made;
      EXPECT_EQ(prepared.BuildText(c.reference, c.index, c.subIndex, room, made), c.prepared);
      if (!c.prepared) {
        EXPECT_TRUE(made.is_null());
        EXPECT_EQ(com::BstrToWString(room), before);
      } else if (room == exact.get()) {
        EXPECT_TRUE(made.is_null());
        EXPECT_EQ(com::BstrToWString(room), text);
      } else {
        EXPECT_EQ(made.str(), text);
        EXPECT_EQ(com::BstrToWString(room), before);
      }
    }
  }
}

TEST_F(PreparedReadTest, TemplateThatCannotBeBuiltLeavesEveryRequestToTheDocumentObject) {
  FieldbusLib::PreparedReadRequest prepared;
  // No sub-index element: only requests without a sub-index are prepared.
  com::Bstr noSubIndex(L"<FDT " + kNs +
                       L"><fms:FmsReadRequest fftypes:communicationReference=\"\"><fms:AccessSpecificationVar>"
                       L"<fftypes:Index fdt:index=\"0\"/></fms:AccessSpecificationVar></fms:FmsReadRequest></FDT>");
  prepared.Prepare(dtm_.get(), kRequestProgId, noSubIndex.get());
  EXPECT_TRUE(prepared.Build(L"CR-17", 9, 0).has_value());
  EXPECT_FALSE(prepared.Build(L"CR-17", 9, 4).has_value());

  prepared.Prepare(dtm_.get(), kRequestProgId, com::Bstr(L"not a document").get());
  EXPECT_FALSE(prepared.IsPreparedFrom(com::Bstr(L"not a document").get()));
  EXPECT_FALSE(prepared.Build(L"CR-17", 9, 0).has_value());
}

TEST_F(PreparedReadTest, DecoderReadsOnlyPlainAnswersAndOnlyOnceConfirmed) {
  const std::wstring plain = answer::Read({0x01, 0xAB, 0xFF});
  FieldbusLib::ReadAnswerDecoder decoder;
  EXPECT_FALSE(decoder.Decode(com::Bstr(plain).get()).has_value()) << "nothing before a confirmation";
  decoder.Confirm(com::Bstr(plain).get(), {0x09});  // not what it reads: still unconfirmed
  EXPECT_FALSE(decoder.Decode(com::Bstr(plain).get()).has_value());
  decoder.Confirm(com::Bstr(plain).get(), DocumentBytes(plain));

  const std::wstring open = L"<FDT " + kNs + L"><fms:FmsReadResponse fftypes:communicationReference=\"CR-17\">";
  const std::wstring close = L"</fms:FmsReadResponse></FDT>";
  struct Case {
    const char* what;
    std::wstring answer;
    bool decoded;
  } cases[] = {
      {"plain", plain, true},
      {"upper case", open + L"<fdt:CommunicationData byteArray=\"0A0b\"/>" + close, true},
      {"declaration", L"<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + plain, true},
      {"first of two", open + L"<fdt:CommunicationData byteArray=\"11\"/><fdt:CommunicationData byteArray=\"22\"/>" +
                           close, true},
      {"blanks", open + L"<fdt:CommunicationData byteArray=\" 0a \"/>" + close, false},
      {"character reference", open + L"<fdt:CommunicationData byteArray=\"&#x30;a\"/>" + close, false},
      {"odd digits", open + L"<fdt:CommunicationData byteArray=\"abc\"/>" + close, false},
      {"not hexadecimal", open + L"<fdt:CommunicationData byteArray=\"zz\"/>" + close, false},
      {"empty", open + L"<fdt:CommunicationData byteArray=\"\"/>" + close, false},
      {"no data", answer::ReadError(L"6", L"7"), false},
      {"communication error", answer::CommunicationError(), false},
      {"not well-formed", plain.substr(0, plain.size() - 3), false},
      {"other namespace", L"<FDT xmlns=\"x-schema:FdtFFH1CommunicationSchema.xml\" xmlns:fdt=\"urn:other\" "
                          L"xmlns:fftypes=\"x-schema:FdtFFDataTypesSchema.xml\" xmlns:fms=\"x-schema:FdtFFFmsSchema.xml\">"
                          L"<fdt:CommunicationData byteArray=\"0a\"/></FDT>", false},
      {"document type", L"<!DOCTYPE FDT [<!ENTITY b \"0a\">]>" + plain, false},
      {"comment", open + L"<!-- x --><fdt:CommunicationData byteArray=\"0a\"/>" + close, false},
      {"text content", open + L"x<fdt:CommunicationData byteArray=\"0a\"/>" + close, false},
      {"declaration after blanks", L" <?xml version=\"1.0\"?>" + plain, false},
      {"unbound prefix", L"<FDT><fdt:CommunicationData byteArray=\"0a\"/></FDT>", false},
      {"duplicate attribute", open + L"<fdt:CommunicationData byteArray=\"0a\" byteArray=\"0b\"/>" + close, false},
      {"same attribute by namespace",
       L"<FDT xmlns:a=\"urn:x\" xmlns:b=\"urn:x\" xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\">"
       L"<fdt:CommunicationData a:v=\"1\" b:v=\"2\" byteArray=\"0a\"/></FDT>", false},
      {"mismatched end", open + L"<fdt:CommunicationData byteArray=\"0a\"></fdt:Communicationdata>" + close, false},
      {"two roots", plain + L"<FDT/>", false},
      {"non-ASCII", open + L"<fdt:CommunicationData byteArray=\"0a\" note=\"\u00e9\"/>" + close, false},
      {"empty text", L"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<std::vector<BYTE>> decoded = decoder.Decode(com::Bstr(c.answer).get());
    ASSERT_EQ(decoded.has_value(), c.decoded);
    if (decoded) {
      EXPECT_EQ(*decoded, DocumentBytes(c.answer));
    }
  }
}

// Answers around the digits of the last answer read are read by the layout
// kept from it; whatever they hold, the decoder reads exactly what the
// document object reads, or leaves the answer to it.
TEST_F(PreparedReadTest, DecoderReadsAnswersOfTheKeptLayoutAsTheDocumentObjectDoes) {
  const std::wstring plain = answer::Read({0x01, 0xAB});
  const std::size_t digits = plain.find(L"byteArray=\"") + 11;
  const std::wstring head = plain.substr(0, digits);
  const std::wstring tail = plain.substr(plain.find(L'"', digits));
  FieldbusLib::ReadAnswerDecoder decoder;
  decoder.Confirm(com::Bstr(plain).get(), DocumentBytes(plain));

  struct Case {
    const char* what;
    std::wstring answer;
    bool decoded;
  } cases[] = {
      {"other bytes", head + L"00112233445566778899AaBbCcDdEeFf" + tail, true},
      {"one byte", head + L"7f" + tail, true},
      {"odd digits", head + L"abc" + tail, false},
      {"no digits", head + tail, false},
      {"not hexadecimal", head + L"0g" + tail, false},
      {"blank among the digits", head + L"0a 0b" + tail, false},
      {"the other quote among the digits", head + L"0a'0b" + tail, false},
      {"back to the layout", head + L"0b" + tail, true},
      {"another reference", answer::Read({0x05}).replace(plain.find(L"CR-17"), 5, L"CR-9"), true},
      {"the first layout again", head + L"c0ffee" + tail, true},
      {"an unbound prefix in the tail", head + L"0a" + tail.substr(0, tail.size() - 6) + L"</x:FDT>", false},
      {"cut short", head + L"0a" + tail.substr(0, tail.size() - 1), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<std::vector<BYTE>> decoded = decoder.Decode(com::Bstr(c.answer).get());
    ASSERT_EQ(decoded.has_value(), c.decoded);
    if (decoded) {
      EXPECT_EQ(*decoded, DocumentBytes(c.answer));
    }
  }
}

TEST_F(PreparedReadTest, ReadsThroughTheSourceGiveTheSameValuesAndRequestsAsTheDocumentObjects) {
  // The first read confirms the decoder; later ones go through it. Each read
  // sends the document object's request and gives the same values.
  std::vector<DtmLib::ItemValueResultCollection> rounds;
  for (int round = 0; round < 3; ++round) {
    device_.ClearSent();
    source_.ExpireAllCache();
    DtmLib::StatusCode status = DtmLib::Status::kGeneralFailure;
    rounds.push_back(ReadItems({L"REC_A", L"MODE"}, &status));
    EXPECT_EQ(status, DtmLib::Status::kSuccess);
    ASSERT_EQ(device_.Sent().size(), 2u);
    EXPECT_EQ(device_.Sent()[0].text, DocumentRequest(L"CR-17", 1040, 0));
    EXPECT_EQ(device_.Sent()[1].text, DocumentRequest(L"CR-17", 1041, 3));
  }
  for (const auto& results : rounds) {
    ASSERT_EQ(results.size(), rounds.front().size());
    for (std::size_t i = 0; i < results.size(); ++i) {
      EXPECT_EQ(results.at(i).GetName(), rounds.front().at(i).GetName());
      EXPECT_EQ(ValueText(results.at(i).Value()), ValueText(rounds.front().at(i).Value()));
    }
  }
  // An answer the decoder leaves alone still fails as the document object says.
  device_.AnswerWith(1041, answer::CommunicationError());
  DtmLib::StatusCode status = DtmLib::Status::kSuccess;
  ReadItems({L"MODE"}, &status);
  EXPECT_EQ(status, DtmLib::Status::kCommunicationError);
  // A source started with a template the request cannot be completed in
  // (no sub-index element) prepares nothing from it and sends nothing.
  dtm_->OverrideFile(L"ReadRequest.xml", L"<FDT " + kNs +
                                             L"><fms:FmsReadRequest fftypes:communicationReference=\"\">"
                                             L"<fms:AccessSpecificationVar><fftypes:Index fdt:index=\"0\"/>"
                                             L"</fms:AccessSpecificationVar></fms:FmsReadRequest></FDT>");
  ASSERT_EQ(source_.Initialize(), DtmLib::Status::kSuccess);
  device_.ClearSent();
  ReadItems({L"MODE"}, &status);
  EXPECT_EQ(status, DtmLib::Status::kRequestDocumentFailed);
  EXPECT_TRUE(device_.Sent().empty());
}

}  // namespace
}  // namespace fieldbus_commands_test
