// Bit-field reads and read-modify-write writes, and static values, through
// the data source against the canned device.
#include <gtest/gtest.h>

#include "CoreLib/DtmLib/Configuration/DataItemDefinition.h"
#include "CoreLib/FieldbusLib/Commands/StaticValueCommands.h"
#include "tests/CoreLib/FieldbusLib/commands/CannedDevice.h"

namespace fieldbus_commands_test {
namespace {

using DtmLib::StatusCode;
namespace Status = DtmLib::Status;

class BitAndStaticTest : public CommandsFixture {
 protected:
  // The items' values as VT_INT bits; asserts every status is 0.
  std::map<std::wstring, INT> Bits(const std::vector<std::wstring>& names) {
    std::map<std::wstring, INT> bits;
    StatusCode status = -1;
    DtmLib::ItemValueResultCollection results = ReadItems(names, &status);
    EXPECT_EQ(status, Status::kSuccess);
    for (const auto& result : results) {
      EXPECT_EQ(result.GetStatus(), Status::kSuccess) << platform::Narrow(result.GetName());
      EXPECT_EQ(result.GetValue().vt(), VT_INT) << platform::Narrow(result.GetName());
      bits[result.GetName()] = result.GetValue().raw().intVal;
    }
    return bits;
  }
};

// Positions count from the most significant bit (bitwise) or from the least
// significant bit (bit string) of the 2-byte parameter.
TEST_F(BitAndStaticTest, BitReadsCountFromEitherEnd) {
  struct Case {
    std::vector<BYTE> object;
    std::map<std::wstring, INT> bitwise;
    std::map<std::wstring, INT> bitString;
  } cases[] = {
      {{0x80, 0x01}, {{L"ALARM_HI", 1}, {L"ALARM_MID", 0}, {L"ALARM_LO", 1}}, {{L"OPT_0", 1}, {L"OPT_7", 0}, {L"OPT_15", 1}}},
      {{0x01, 0x80}, {{L"ALARM_HI", 0}, {L"ALARM_MID", 1}, {L"ALARM_LO", 0}}, {{L"OPT_0", 0}, {L"OPT_7", 1}, {L"OPT_15", 0}}},
      {{0x00, 0x00}, {{L"ALARM_HI", 0}, {L"ALARM_MID", 0}, {L"ALARM_LO", 0}}, {{L"OPT_0", 0}, {L"OPT_7", 0}, {L"OPT_15", 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::Narrow(Hex(c.object)));
    device_.SetObject(1060, c.object);
    device_.SetObject(1070, c.object);
    device_.ClearSent();
    EXPECT_EQ(Bits({L"ALARM_HI", L"ALARM_MID", L"ALARM_LO"}), c.bitwise);
    EXPECT_EQ(Bits({L"OPT_0", L"OPT_7", L"OPT_15"}), c.bitString);
    EXPECT_EQ(device_.Sent().size(), 2u);  // one transaction per command
  }
}

// A bit of a value that was not read is no bit: the read's failure is passed on.
TEST_F(BitAndStaticTest, BitReadPassesTheReadFailureOn) {
  device_.AnswerWith(1060, answer::ReadError(L"6", L"5"));
  StatusCode status = 0;
  DtmLib::ItemValueResultCollection results = ReadItems({L"ALARM_HI", L"ALARM_LO"}, &status);
  EXPECT_EQ(status, Status::kCommunicationError);
  ASSERT_EQ(results.size(), 2u);
  for (const auto& result : results) EXPECT_EQ(result.GetStatus(), Status::kCommunicationError);
}

TEST_F(BitAndStaticTest, BitWriteMergesIntoTheCurrentValue) {
  struct Case {
    const char* name;
    std::vector<BYTE> current;
    std::vector<std::pair<std::wstring, com::Variant>> written;
    LONG index;
    std::vector<BYTE> sent;
  } cases[] = {
      {"bitwise set position 0", {0x00, 0x00}, {{L"ALARM_HI", com::Variant::Int(1)}}, 1060, {0x80, 0x00}},
      {"bit string set position 0", {0x00, 0x00}, {{L"OPT_0", com::Variant::Int(1)}}, 1070, {0x00, 0x01}},
      {"other bits kept", {0x12, 0x34}, {{L"ALARM_LO", com::Variant::Int(1)}}, 1060, {0x12, 0x35}},
      {"2 clears", {0xFF, 0xFF}, {{L"ALARM_HI", com::Variant::Int(2)}, {L"ALARM_MID", com::Variant::Int(0)}},
       1060, {0x7E, 0xFF}},
      {"whole value and a bit", {0x00, 0x00},
       {{L"OPTIONS", com::Variant::I4(0x1200)}, {L"OPT_15", com::Variant::Int(1)}}, 1070, {0x92, 0x00}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    device_.SetObject(1060, c.current);
    device_.SetObject(1070, c.current);
    device_.ClearSent();
    StatusCode status = -1;
    DtmLib::ItemResultCollection results = WriteItems(c.written, &status);
    EXPECT_EQ(status, Status::kSuccess);
    ASSERT_EQ(results.size(), c.written.size());
    for (const auto& result : results) EXPECT_EQ(result.GetStatus(), Status::kSuccess);
    // The process item was read, then the whole parameter written.
    ASSERT_EQ(device_.Sent().size(), 2u);
    EXPECT_FALSE(device_.Sent()[0].write);
    EXPECT_TRUE(device_.Sent()[1].write);
    EXPECT_EQ(device_.Sent()[1].index, c.index);
    EXPECT_EQ(device_.Object(c.index), c.sent);
  }
}

// A failed read of the process item would merge into 0 and clear every other
// bit of the device's parameter: nothing is written.
TEST_F(BitAndStaticTest, BitWriteSendsNothingWhenTheProcessItemReadFails) {
  device_.SetObject(1060, {0xAB, 0xCD});
  device_.FailWith(1060, Status::kTimeout);
  StatusCode status = 0;
  DtmLib::ItemResultCollection results = WriteItems({{L"ALARM_HI", com::Variant::Int(1)}}, &status);
  EXPECT_EQ(status, Status::kTimeout);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results.at(0).GetStatus(), Status::kTimeout);
  ASSERT_EQ(device_.Sent().size(), 1u);
  EXPECT_FALSE(device_.Sent()[0].write);
  EXPECT_EQ(device_.Object(1060), (std::vector<BYTE>{0xAB, 0xCD}));
}

TEST_F(BitAndStaticTest, StaticValueWriteThenRead) {
  StatusCode status = 0;
  DtmLib::ItemValueResultCollection before = ReadItems({L"UNIT_TEXT", L"SERIAL_TEXT"}, &status);
  EXPECT_EQ(status, 1);  // a command that needed no transaction
  ASSERT_EQ(before.size(), 2u);
  EXPECT_EQ(before[L"UNIT_TEXT"].GetStringValue(), L"mA");
  EXPECT_EQ(before[L"SERIAL_TEXT"].GetStringValue(), L"");  // no value attribute
  EXPECT_EQ(before[L"SERIAL_TEXT"].GetStatus(), Status::kSuccess);

  DtmLib::ItemResultCollection written = WriteItems({{L"UNIT_TEXT", com::Variant::R8(12.5)}}, &status);
  EXPECT_EQ(status, Status::kNoTransactionNeeded);
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written.at(0).GetName(), L"UNIT_TEXT");
  EXPECT_EQ(written.at(0).GetStatus(), Status::kSuccess);

  DtmLib::ItemValueResultCollection after = ReadItems({L"UNIT_TEXT"});
  EXPECT_EQ(after[L"UNIT_TEXT"].GetStringValue(), L"12.5");
  EXPECT_TRUE(device_.Sent().empty());
  // The DTM object's own lookups see the new value too.
  EXPECT_EQ(helper_.GetDataItemDefinition(L"UNIT_TEXT")->GetValue(), L"12.5");
}

TEST_F(BitAndStaticTest, StaticReadOfAMissingDataItemFails) {
  FieldbusLib::StaticValueReadCommand command;
  command.SetCommandDefinition(ReadDefinition(L"GHOST_TEXT"));
  command.SetGenericDtm(dtm_.get());
  command.SetConfigurationHelper(&helper_);
  command.SetDataSource(&source_);
  EXPECT_EQ(command.Build(), Status::kNoTransactionNeeded);
  EXPECT_EQ(command.Parse(nullptr), Status::kGeneralFailure);  // GHOST_TEXT has no data item
  EXPECT_EQ(command.GetValue(L"SERIAL_TEXT").raw().vt, VT_BSTR);  // the others still get theirs
  EXPECT_EQ(command.GetValue(L"GHOST_TEXT").raw().vt, VT_BSTR);
}

}  // namespace
}  // namespace fieldbus_commands_test
