// The FMS write command: the bytes it encodes (a field not supplied is read
// first), and the status it takes from the device's answer - FMS errors
// through the FMS error table, anything but an FMS write response a failure.
#include <gtest/gtest.h>

#include "CoreLib/FieldbusLib/Commands/WriteCommand.h"
#include "CoreLib/FieldbusLib/FmsErrors.h"
#include "tests/CoreLib/FieldbusLib/commands/CannedDevice.h"

namespace fieldbus_commands_test {
namespace {

using DtmLib::StatusCode;
namespace Status = DtmLib::Status;

class WriteCommandTest : public CommandsFixture {
 protected:
  std::unique_ptr<FieldbusLib::WriteCommand> Command() {
    auto command = std::make_unique<FieldbusLib::WriteCommand>();
    command->SetCommandDefinition(fieldbusConfiguration_.GetWriteCommandDefinition(L"RANGE_HI"));
    command->SetGenericDtm(dtm_.get());
    command->SetDataSource(&source_);
    return command;
  }
};

TEST_F(WriteCommandTest, AnswersMapToStatusesAndTheDeviceText) {
  struct Case {
    const char* name;
    std::wstring answer;
    StatusCode status;
    const wchar_t* description;  // null: none handed out
  } cases[] = {
      {"FMS write response", answer::WriteOk(), Status::kSuccess, nullptr},
      {"FMS error 6/5", answer::FmsError(L"6", L"5", L"attribute inconsistent"), DtmLib::Status::Make(0x80000076u),
       L"attribute inconsistent"},
      {"class beyond 8 bits", answer::FmsError(L"262", L"5", L"x"), DtmLib::Status::Make(0x80000076u), L"x"},
      {"pair not in the table", answer::FmsError(L"200", L"1", L"?"), Status::kGeneralFailure, L"?"},
      // Not a write response at all: never a successful write.
      {"communication error", answer::CommunicationError(), Status::kCommunicationError, nullptr},
      {"read response", answer::Read({1}), Status::kCommunicationError, nullptr},
      {"not XML", L"<FDT><broken", Status::kDocumentObjectFailed, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto command = Command();
    com::Bstr description;
    EXPECT_EQ(command->Parse(com::Bstr(c.answer).get(), description.Out()), c.status);
    EXPECT_EQ(command->GetStatusCode(), c.status);
    if (c.description) {
      EXPECT_EQ(description.str(), c.description);
    } else {
      EXPECT_TRUE(description.is_null());
    }
    // The one-text form agrees.
    EXPECT_EQ(Command()->Parse(com::Bstr(c.answer).get()), c.status);
  }
  EXPECT_EQ(log_.At("INFO", "<FDT><broken").size(), 2u);  // the unparsable answer is shown
}

// The status of FMS error class 6, code 5 and the label key of its text.
TEST_F(WriteCommandTest, FmsErrorSixFiveHasItsStatusAndLabel) {
  EXPECT_EQ(source_.GetErrorStatusCode(0x0605), DtmLib::Status::Make(0x80000076u));
  EXPECT_EQ(source_.GetErrorStatusCode(0x0605), source_.GetErrorStatusCode(1541));
  EXPECT_EQ(source_.GetErrorStatusCode(0x7777), Status::kGeneralFailure);
  FieldbusLib::ProtocolErrorDescriptions labels;
  FieldbusLib::FillProtocolErrorDescriptions(labels);
  EXPECT_EQ(FieldbusLib::LookupProtocolErrorLabel(labels, source_.GetErrorStatusCode(0x0605)),
            L"FIELDBUSACCESSATTRINCONSISTENT_LABEL");
}

TEST_F(WriteCommandTest, FieldNotSuppliedIsReadAndEncodedBehindTheFirst) {
  auto command = Command();
  command->SetValue(L"RANGE_HI", *com::Variant::R4(100.0f).get());
  ASSERT_EQ(command->Build(), Status::kSuccess);
  // The nested read of RANGE_LO went to the device; the request carries
  // 100.0 then the current -10.0; the Application parameter adds nothing.
  ASSERT_EQ(device_.Sent().size(), 1u);
  EXPECT_EQ(device_.Sent()[0].index, 1050);
  EXPECT_FALSE(device_.Sent()[0].write);
  const SentRequest request = Decode(com::BstrToWString(command->GetRequest()));
  EXPECT_TRUE(request.write);
  EXPECT_EQ(request.index, 1050);
  EXPECT_EQ(request.subIndex, 2);
  EXPECT_EQ(request.data, (std::vector<BYTE>{0x42, 0xC8, 0x00, 0x00, 0xC1, 0x20, 0x00, 0x00}));
}

// The current value cannot be read: writing would put a made-up value into
// the device's other field, so the command ends with the read's status.
TEST_F(WriteCommandTest, FailedReadOfAFieldNotSuppliedBuildsNothing) {
  struct Case {
    const char* name;
    std::function<void(CannedDevice&)> fault;
    StatusCode status;
  } cases[] = {
      {"time-out", [](CannedDevice& d) { d.FailWith(1050, Status::kTimeout); }, Status::kTimeout},
      {"FMS error answer", [](CannedDevice& d) { d.AnswerWith(1050, answer::ReadError(L"6", L"5")); },
       Status::kCommunicationError},
      {"truncated answer", [](CannedDevice& d) { d.AnswerWith(1050, answer::Read({0x42, 0x48, 0, 0, 0xC1})); },
       Status::kInvalidReadAnswer},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    device_.Heal(1050);
    c.fault(device_);
    auto command = Command();
    command->SetValue(L"RANGE_HI", *com::Variant::R4(100.0f).get());
    EXPECT_EQ(command->Build(), c.status);
    EXPECT_EQ(com::BstrToWString(command->GetRequest()), L"");
  }
}

TEST_F(WriteCommandTest, RefusedValueOrMissingConverterBuildsNothing) {
  auto command = Command();
  command->SetValue(L"RANGE_HI", *com::Variant::Str(L"not a number").get());
  command->SetValue(L"RANGE_LO", *com::Variant::R4(1.0f).get());
  EXPECT_EQ(command->Build(), Status::kWriteConversionFailed);
  EXPECT_EQ(com::BstrToWString(command->GetRequest()), L"");
  EXPECT_TRUE(device_.Sent().empty());
}

}  // namespace
}  // namespace fieldbus_commands_test
