// The FMS read command: the request it builds (index, sub-index, communication
// reference), the values it cuts out of canned answers by position, length and
// bit mask, and its failures.
#include <gtest/gtest.h>

#include <cstdio>

#include "CoreLib/FieldbusLib/Commands/ReadCommand.h"
#include "tests/CoreLib/FieldbusLib/commands/CannedDevice.h"
#include "tests/support/FakeDataSource.h"

namespace fieldbus_commands_test {
namespace {

using DtmLib::StatusCode;
namespace Status = DtmLib::Status;

// A command file with one read command, loaded from text.
class CommandFile {
 public:
  explicit CommandFile(const std::wstring& commands) {
    char path[] = "/tmp/fieldbus-config-XXXXXX";
    int fd = ::mkstemp(path);
    EXPECT_GE(fd, 0);
    ::close(fd);
    path_ = path;
    std::ofstream(path_, std::ios::binary)
        << platform::Narrow(L"<configuration><commandSection>" + commands + L"</commandSection></configuration>");
    configuration_.InitializeElementMap();
    EXPECT_EQ(configuration_.LoadConfiguration(path_.wstring()), S_OK);
    configuration_.Initialize();
  }
  ~CommandFile() { std::filesystem::remove(path_); }
  FieldbusLib::FieldbusCommandDefinition* Read(const std::wstring& item) {
    return configuration_.GetReadCommandDefinition(item);
  }

 private:
  fs::path path_;
  FieldbusLib::FieldbusConfiguration configuration_;
};

class ReadCommandTest : public CommandsFixture {
 protected:
  std::unique_ptr<FieldbusLib::ReadCommand> Command(DtmLib::CommandDefinition* definition) {
    auto command = std::make_unique<FieldbusLib::ReadCommand>();
    command->SetCommandDefinition(definition);
    command->SetGenericDtm(dtm_.get());
    command->SetDataSource(&source_);
    return command;
  }
  static StatusCode ParseText(FieldbusLib::ReadCommand& command, const std::wstring& text) {
    return command.Parse(com::Bstr(text).get());
  }
};

TEST_F(ReadCommandTest, RequestCarriesIndexReferenceAndSubIndexOnlyWhenNotZero) {
  struct Case {
    const wchar_t* item;
    LONG index;
    bool hasSubIndex;
    LONG subIndex;
  } cases[] = {{L"REC_A", 1040, false, 0}, {L"MODE", 1041, true, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::Narrow(c.item));
    auto command = Command(ReadDefinition(c.item));
    ASSERT_EQ(command->Build(), Status::kSuccess);
    const std::wstring request = com::BstrToWString(command->GetRequest());
    const SentRequest decoded = Decode(request);
    EXPECT_FALSE(decoded.write);
    EXPECT_EQ(decoded.index, c.index);
    EXPECT_EQ(decoded.hasSubIndex, c.hasSubIndex);
    EXPECT_EQ(decoded.subIndex, c.subIndex);
    EXPECT_NE(request.find(L"fftypes:communicationReference=\"CR-17\""), std::wstring::npos) << platform::Narrow(request);
  }
}

// Slicing: one reply parameter per case against a four-byte answer.
TEST_F(ReadCommandTest, SlicesByPositionLengthAndBitMask) {
  const std::vector<BYTE> answerBytes{0x81, 0xF2, 0x03, 0xFF};
  struct Case {
    const wchar_t* attributes;
    StatusCode status;
    LONG value;  // as VT_I4 after conversion, when the status is 0
  } cases[] = {
      {L"type=\"UInt8\" position=\"1\" length=\"1\"", Status::kSuccess, 0xF2},
      {L"type=\"UInt16\" position=\"2\" length=\"2\"", Status::kSuccess, 0x03FF},
      {L"type=\"UInt32\" position=\"2\" length=\"4\"", Status::kSuccess, static_cast<LONG>(0x81F203FF)},  // length covers all
      {L"type=\"UInt16\" position=\"3\" length=\"2\"", Status::kInvalidReadAnswer, 0},
      {L"type=\"UInt8\" position=\"9\"", Status::kInvalidReadAnswer, 0},  // no length, position beyond
      {L"type=\"UInt8\" position=\"0\" length=\"1\" bitmask=\"127\"", Status::kSuccess, 0x01},
      {L"type=\"UInt8\" position=\"3\" length=\"1\" bitmask=\"511\"", Status::kSuccess, 0xFF},  // low 8 bits count
      {L"type=\"UInt8\" position=\"-1\" length=\"1\"", Status::kInvalidReadAnswer, 0},  // not a huge wrap-around
      {L"type=\"NoSuchType\" length=\"1\"", Status::kNoReadConverter, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::Narrow(c.attributes));
    CommandFile file(L"<command name=\"C\" type=\"ReadCommand\" operation=\"read\" index=\"7\"><transaction><reply>"
                     L"<param name=\"P\" " + std::wstring(c.attributes) + L"/></reply></transaction></command>");
    auto command = Command(file.Read(L"P"));
    EXPECT_EQ(ParseText(*command, answer::Read(answerBytes)), c.status);
    if (c.status != Status::kSuccess) {
      EXPECT_EQ(command->GetResultValues().count(L"P"), 0u);
      continue;
    }
    com::Variant value = command->GetValue(L"P");
    ASSERT_EQ(value.ChangeType(VT_UI4), S_OK);
    EXPECT_EQ(static_cast<LONG>(value.raw().ulVal), c.value);
  }
}

// A sub-index of 0 reads the whole record; each field comes from its place.
TEST_F(ReadCommandTest, WholeRecordIsCutIntoItsFields) {
  auto command = Command(ReadDefinition(L"REC_A"));
  ASSERT_EQ(ParseText(*command, answer::Read(device_.Object(1040))), Status::kSuccess);
  EXPECT_EQ(command->GetValue(L"REC_A").vt(), VT_UI2);
  EXPECT_EQ(command->GetValue(L"REC_A").raw().uiVal, 0x0102);
  EXPECT_FLOAT_EQ(command->GetValue(L"REC_B").raw().fltVal, 3.14159274f);
  EXPECT_EQ(command->GetValue(L"REC_FLAGS").raw().bVal, 0x7F);  // 0xFF under the mask 127
  EXPECT_FALSE(log_.At("DEBUG", "ReadCommand::Parse Communication Byte Data ( ").empty());
}

TEST_F(ReadCommandTest, AnswersWithoutDataAndConverterGapsFail) {
  // No communication data: an FMS error answer, a communication error.
  for (const std::wstring& text : {answer::ReadError(L"6", L"5"), answer::CommunicationError()}) {
    auto command = Command(ReadDefinition(L"REC_A"));
    EXPECT_EQ(ParseText(*command, text), Status::kCommunicationError);
    EXPECT_TRUE(command->GetResultValues().empty());
  }
  EXPECT_EQ(log_.At("ERROR", "ReadCommand::Parse Communication Error").size(), 2u);

  // A converter missing in the middle: the fields before it keep their values.
  CommandFile file(L"<command name=\"C\" type=\"ReadCommand\" operation=\"read\" index=\"7\"><transaction><reply>"
                   L"<param name=\"A\" type=\"UInt8\" position=\"0\" length=\"1\"/>"
                   L"<param name=\"B\" type=\"Mystery\" position=\"1\" length=\"1\"/>"
                   L"<param name=\"C\" type=\"UInt8\" position=\"2\" length=\"1\"/>"
                   L"<param name=\"D\" source=\"Application\"/></reply></transaction></command>");
  auto command = Command(file.Read(L"A"));
  EXPECT_EQ(ParseText(*command, answer::Read({1, 2, 3})), Status::kNoReadConverter);
  auto values = command->GetResultValues();
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values.at(L"A").raw().bVal, 1);
  EXPECT_EQ(log_.At("ERROR", "ReadCommand::Parse Device To Host Convertor not found for data typeMystery").size(), 1u);
}

// A command used again for its definition's next answer, with the reply the
// source resolved or without it: each parse shows only the values of its own
// answer (a shorter answer leaves the later fields out), and a name given by
// two reply parameters keeps the later one's value.
TEST_F(ReadCommandTest, CommandUsedAgainShowsOnlyItsLastAnswer) {
  CommandFile file(L"<command name=\"C\" type=\"ReadCommand\" operation=\"read\" index=\"7\"><transaction><reply>"
                   L"<param name=\"B\" type=\"UInt8\" position=\"0\" length=\"1\"/>"
                   L"<param name=\"A\" type=\"UInt8\" position=\"1\" length=\"1\"/>"
                   L"<param name=\"B\" type=\"UInt8\" position=\"2\" length=\"1\"/>"
                   L"<param name=\"S\" type=\"String\" position=\"3\" length=\"2\"/></reply></transaction></command>");
  using Listing = std::vector<std::pair<std::wstring, std::wstring>>;
  struct Case {
    std::vector<BYTE> answer;
    StatusCode status;
    Listing values;  // as texts
  } cases[] = {
      {{1, 2, 3, 'h', 'i'}, Status::kSuccess, {{L"A", L"2"}, {L"B", L"3"}, {L"S", L"hi"}}},
      {{4, 5, 6, 'o', 0}, Status::kSuccess, {{L"A", L"5"}, {L"B", L"6"}, {L"S", L"o"}}},
      {{7, 8}, Status::kInvalidReadAnswer, {{L"A", L"8"}, {L"B", L"7"}}},
      {{13, 14, 15}, Status::kInvalidReadAnswer, {{L"A", L"14"}, {L"B", L"15"}}},
      {{10, 11, 12, 'x', 'y'}, Status::kSuccess, {{L"A", L"11"}, {L"B", L"12"}, {L"S", L"xy"}}},
  };
  FieldbusLib::FieldbusCommandDefinition* definition = file.Read(L"A");
  ASSERT_NE(definition, nullptr);
  for (const bool withPlan : {true, false}) {
    auto command = Command(definition);
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << "plan " << withPlan << ", answer of " << c.answer.size() << " bytes");
      command->ClearResults();
      command->SetReplyPlan(withPlan ? &source_.GetReadReplyPlan(*definition) : nullptr);
      EXPECT_EQ(ParseText(*command, answer::Read(c.answer)), c.status);
      Listing values;
      for (const auto& [name, value] : command->GetResultValues()) {
        com::Variant text(value);
        ASSERT_EQ(text.ChangeType(VT_BSTR), S_OK);
        values.emplace_back(name, com::BstrToWString(text.raw().bstrVal));
      }
      EXPECT_EQ(values, c.values);
    }
  }
}

// A command moved between data sources of different kinds builds the same
// request: the fieldbus source's prepared form, the document object for the
// other kind.
TEST_F(ReadCommandTest, RequestDoesNotDependOnTheKindOfDataSource) {
  FakeDataSource other;
  auto command = Command(ReadDefinition(L"MODE"));
  std::vector<std::wstring> requests;
  for (DtmLib::DataSource* source : std::initializer_list<DtmLib::DataSource*>{&source_, &other, &source_, &other}) {
    command->SetDataSource(source);
    ASSERT_EQ(command->Build(), Status::kSuccess);
    requests.push_back(com::BstrToWString(command->GetRequest()));
  }
  for (const std::wstring& request : requests) EXPECT_EQ(request, requests.front());
  EXPECT_EQ(Decode(requests.front()).index, 1041);
}

// A template the request document cannot be completed in is not built, so
// nothing that addresses the wrong object can be sent.
TEST_F(ReadCommandTest, IncompleteTemplateBuildsNothing) {
  std::wstring text = FileText(SourcePath("data/ReadRequest.xml"));
  const std::wstring index = L"<fftypes:Index fdt:index=\"0\"/>";
  text.erase(text.find(index), index.size());
  dtm_->OverrideFile(L"ReadRequest.xml", text);
  ASSERT_EQ(source_.Initialize(), Status::kSuccess);  // the source starts with that template
  auto command = Command(ReadDefinition(L"MODE"));
  EXPECT_EQ(command->Build(), Status::kRequestDocumentFailed);
  EXPECT_EQ(com::BstrToWString(command->GetRequest()), L"");
  EXPECT_EQ(log_.At("ERROR", "ReadCommand::Build ReadRequest failed hr = ").size(), 1u);

  // Without a data source nothing is built either.
  auto orphan = Command(ReadDefinition(L"MODE"));
  orphan->SetDataSource(nullptr);
  EXPECT_EQ(orphan->Build(), Status::kGeneralFailure);
}

}  // namespace
}  // namespace fieldbus_commands_test
