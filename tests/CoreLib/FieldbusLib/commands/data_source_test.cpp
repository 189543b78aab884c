// The fieldbus data source: one transaction per command definition, the value
// cache, the call's status, the request forms (cancellation, the write mark,
// the device's message), block expiry and its tables.
#include <gtest/gtest.h>

#include "CoreLib/DtmLib/Request.h"
#include "platform/win/clock.h"
#include "tests/CoreLib/FieldbusLib/commands/CannedDevice.h"

namespace fieldbus_commands_test {
namespace {

using DtmLib::StatusCode;
namespace Status = DtmLib::Status;

using DataSourceTest = CommandsFixture;

std::vector<std::wstring> Names(const DtmLib::ItemValueResultCollection& results) {
  std::vector<std::wstring> names;
  for (const auto& result : results) names.push_back(result.GetName());
  return names;
}

TEST_F(DataSourceTest, GroupsItemsByCommandAndOrdersResults) {
  StatusCode status = -1;
  // No read command, then two items of one command (in reverse name order), then another command.
  DtmLib::ItemValueResultCollection results = ReadItems({L"NOWHERE", L"REC_FLAGS", L"REC_B", L"MODE"}, &status);
  EXPECT_EQ(status, Status::kSuccess);
  EXPECT_EQ(Names(results), (std::vector<std::wstring>{L"NOWHERE", L"REC_B", L"REC_FLAGS", L"MODE"}));
  EXPECT_EQ(results[L"NOWHERE"].GetStatus(), Status::kNoReadCommand);
  EXPECT_EQ(results[L"NOWHERE"].GetValue().vt(), VT_EMPTY);
  EXPECT_EQ(results[L"MODE"].GetValue().raw().bVal, 4);
  ASSERT_EQ(device_.Sent().size(), 2u);
  EXPECT_EQ(device_.Sent()[0].index, 1040);
  EXPECT_EQ(device_.Sent()[1].index, 1041);
  EXPECT_EQ(log_.At("ERROR", "FieldbusDataSource::Read : Read Command Not found for Item NOWHERE").size(), 1u);

  // Every item with its definitions (also twice): the commands' other values stay out all the same.
  EXPECT_EQ(Names(ReadItems({L"REC_FLAGS", L"MODE", L"REC_FLAGS"})),
            (std::vector<std::wstring>{L"REC_FLAGS", L"MODE"}));
}

TEST_F(DataSourceTest, CachableItemsAreServedUntilTheirExpiry) {
  ReadItems({L"REC_A"});
  ASSERT_EQ(device_.Sent().size(), 1u);
  device_.SetObject(1040, {0x00, 0x07, 0, 0, 0, 0, 0});

  DtmLib::ItemValueResultCollection cached = ReadItems({L"REC_A"});
  EXPECT_EQ(device_.Sent().size(), 1u);  // from the cache
  EXPECT_EQ(cached[L"REC_A"].GetValue().raw().uiVal, 0x0102);
  EXPECT_EQ(cached[L"REC_A"].GetStatus(), Status::kSuccess);

  platform::Clock::Advance(std::chrono::seconds(10));  // cacheExpiry 10
  DtmLib::ItemValueResultCollection fresh = ReadItems({L"REC_A"});
  EXPECT_EQ(device_.Sent().size(), 2u);
  EXPECT_EQ(fresh[L"REC_A"].GetValue().raw().uiVal, 7);

  // cacheExpiry 0: never served from the cache.
  ReadItems({L"MODE"});
  ReadItems({L"MODE"});
  EXPECT_EQ(device_.Sent().size(), 4u);
}

// The call's status is the worst of its commands': a failure is not hidden by
// a later success. Failed commands give their requested items VT_INT 0.
TEST_F(DataSourceTest, CallReportsTheWorstCommandStatus) {
  device_.FailWith(1040, Status::kTimeout);
  StatusCode status = 0;
  DtmLib::ItemValueResultCollection results = ReadItems({L"REC_B", L"MODE"}, &status);
  EXPECT_EQ(status, Status::kTimeout);
  EXPECT_EQ(results[L"REC_B"].GetStatus(), Status::kTimeout);
  EXPECT_EQ(results[L"REC_B"].GetValue().vt(), VT_INT);
  EXPECT_EQ(results[L"REC_B"].GetValue().raw().intVal, 0);
  EXPECT_EQ(results[L"MODE"].GetStatus(), Status::kSuccess);

  // Writes: the device's refusal of the first command counts, not only the transport.
  device_.Heal(1040);
  device_.AnswerWith(1050, answer::FmsError(L"6", L"5", L"no"));
  DtmLib::ItemResultCollection written =
      WriteItems({{L"RANGE_HI", com::Variant::R4(1.0f)}, {L"RANGE_LO", com::Variant::R4(0.0f)},
                  {L"UNIT_TEXT", com::Variant::Str(L"V")}},
                 &status);
  EXPECT_EQ(status, DtmLib::Status::Make(0x80000076u));
  EXPECT_EQ(written[L"RANGE_HI"].GetStatus(), DtmLib::Status::Make(0x80000076u));
  EXPECT_EQ(written[L"RANGE_LO"].GetStatus(), DtmLib::Status::Make(0x80000076u));
  EXPECT_EQ(written[L"UNIT_TEXT"].GetStatus(), Status::kSuccess);
}

TEST_F(DataSourceTest, WriteExpiresWrittenItemsAndTheirRelations) {
  ReadItems({L"REC_A", L"RANGE_HI", L"RANGE_LO"});
  const std::size_t reads = device_.Sent().size();
  StatusCode status = -1;
  DtmLib::ItemResultCollection results =
      WriteItems({{L"RANGE_HI", com::Variant::R4(75.0f)}, {L"RANGE_LO", com::Variant::R4(5.0f)}}, &status);
  EXPECT_EQ(status, Status::kSuccess);
  ASSERT_EQ(results.size(), 2u);
  ASSERT_EQ(device_.Sent().size(), reads + 1);  // one request for both
  EXPECT_EQ(device_.Object(1050), (std::vector<BYTE>{0x42, 0x96, 0, 0, 0x40, 0xA0, 0, 0}));
  // RANGE_HI, RANGE_LO and RANGE_HI's refresh relation REC_A are read again.
  ReadItems({L"REC_A", L"RANGE_HI", L"RANGE_LO"});
  EXPECT_EQ(device_.Sent().size(), reads + 3);
}

TEST_F(DataSourceTest, RequestFormsSetStateMarkAndMessage) {
  DtmLib::DtmWriteRequest write;
  write.Values().Add(DtmLib::ItemValue(L"RANGE_HI", com::Variant::R4(1.0f).raw()));
  write.Values().Add(DtmLib::ItemValue(L"RANGE_LO", com::Variant::R4(0.0f).raw()));
  device_.AnswerWith(1050, answer::FmsError(L"6", L"5", L"attribute inconsistent"));
  EXPECT_EQ(source_.Write(&write), DtmLib::Status::Make(0x80000076u));
  EXPECT_EQ(write.GetState(), DtmLib::Request::kCompleted);
  EXPECT_EQ(write.GetStatusCode(), DtmLib::Status::Make(0x80000076u));
  ASSERT_EQ(write.Results().size(), 2u);
  for (const auto& result : write.Results()) {
    EXPECT_EQ(com::BstrToWString(result.Message()), L"attribute inconsistent");
  }
  ASSERT_EQ(dtm_->AppData().count(L"DTM_WRITE_FROM_DTM"), 1u);
  EXPECT_EQ(dtm_->AppData().at(L"DTM_WRITE_FROM_DTM").raw().lVal, 1);

  // A request cancelled while it is served ends with 0x8000002c and keeps the grouping results.
  DtmLib::DtmReadRequest read;
  read.Items().Add(DtmLib::Item(L"NOWHERE"));
  read.Items().Add(DtmLib::Item(L"MODE"));
  read.SetState(DtmLib::Request::kCancelled);
  const std::size_t sent = device_.Sent().size();
  EXPECT_EQ(source_.Read(&read), Status::kRequestStopped);
  EXPECT_EQ(read.GetStatusCode(), Status::kRequestStopped);
  EXPECT_EQ(read.GetState(), DtmLib::Request::kCompleted);
  ASSERT_EQ(read.Results().size(), 1u);
  EXPECT_EQ(read.Results().at(0).GetName(), L"NOWHERE");
  EXPECT_EQ(device_.Sent().size(), sent);
  EXPECT_EQ(source_.Write(static_cast<DtmLib::DtmWriteRequest*>(nullptr)), Status::kGeneralFailure);
}

TEST_F(DataSourceTest, UnknownClassesAndNonWriteCommandsGiveNoWrite) {
  StatusCode status = -1;
  DtmLib::ItemValueResultCollection read = ReadItems({L"ORPHAN"}, &status);
  EXPECT_TRUE(read.empty());
  EXPECT_EQ(log_.At("ERROR", "FieldbusDataSource::Read : commandToBuild Null READ_UNKNOWN").size(), 1u);
  // REC_A stands only in a read command's reply: no write command.
  // MODE_SP stands in a read command's request: that command cannot write it.
  DtmLib::ItemResultCollection written =
      WriteItems({{L"REC_A", com::Variant::I4(1)}, {L"MODE_SP", com::Variant::I4(2)}}, &status);
  ASSERT_EQ(written.size(), 2u);
  EXPECT_EQ(written[L"REC_A"].GetStatus(), Status::kNoWriteCommand);
  EXPECT_EQ(written[L"MODE_SP"].GetStatus(), Status::kNoWriteCommand);
  EXPECT_TRUE(device_.Sent().empty());
}

// The definitions a read finds for an item are used again by later reads
// only while the configuration and the helper still hold them; an item
// without them is looked up (and logged) on every read.
TEST_F(DataSourceTest, LaterReadsUseAnItemsDefinitionsWhileTheyStand) {
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_EQ(ReadItems({L"MODE"})[L"MODE"].GetValue().raw().bVal, 4);
    ReadItems({L"NOWHERE"});
  }
  EXPECT_EQ(device_.Sent().size(), 2u);
  EXPECT_EQ(log_.At("ERROR", "FieldbusDataSource::Read : Read Command Not found for Item NOWHERE").size(), 2u);

  // A reload of the command configuration replaces its definitions: the read
  // goes through the new ones (the old ones are gone).
  ASSERT_EQ(fieldbusConfiguration_.LoadConfiguration(
                SourcePath("tests/CoreLib/FieldbusLib/commands/fixtures/FieldbusConfiguration.xml").wstring()),
            S_OK);
  fieldbusConfiguration_.Initialize();
  device_.SetObject(1041, {0x08});
  EXPECT_EQ(ReadItems({L"MODE"})[L"MODE"].GetValue().raw().bVal, 8);
  EXPECT_EQ(device_.Sent().size(), 3u);

  // Once the helper has let go of its definitions, the item has none.
  helper_.ReleaseDefinitions();
  EXPECT_TRUE(ReadItems({L"MODE"}).empty());
  EXPECT_EQ(device_.Sent().size(), 3u);
  EXPECT_EQ(log_.At("ERROR", "FieldbusDataSource::Read : dataItemDefinition null for item MODE").size(), 1u);
}

TEST_F(DataSourceTest, BlockExpiryAndTables) {
  ReadItems({L"RANGE_HI", L"REC_A"});
  ASSERT_EQ(device_.Sent().size(), 2u);
  source_.ExpireBlockItemsCache(L"NO_SUCH_BLOCK");
  ReadItems({L"RANGE_HI", L"REC_A"});
  EXPECT_EQ(device_.Sent().size(), 2u);
  source_.ExpireBlockItemsCache(L"RANGE_BLOCK");
  ReadItems({L"RANGE_HI", L"REC_A"});
  EXPECT_EQ(device_.Sent().size(), 3u);  // RANGE_HI again, REC_A still cached

  for (const wchar_t* type : {L"UInt8", L"Float", L"HexString", L"Duration"}) {
    EXPECT_NE(source_.GetDeviceToHostConverter(type), nullptr) << platform::Narrow(type);
    EXPECT_NE(source_.GetHostToDeviceConverter(type), nullptr) << platform::Narrow(type);
  }
  for (const wchar_t* name : {L"ReadCommand", L"WriteCommand", L"BitwiseApplicationReadCommand",
                              L"BitwiseApplicationWriteCommand", L"StaticValueReadCommand", L"StaticValueWriteCommand",
                              L"BitStringBitwiseApplicationReadCommand", L"BitStringBitwiseApplicationWriteCommand"}) {
    const DtmLib::DynamicClass* runtimeClass = source_.GetCommandRuntimeClass(name);
    ASSERT_NE(runtimeClass, nullptr) << platform::Narrow(name);
    EXPECT_EQ(platform::Widen(std::string(runtimeClass->Name())), name);
  }
  EXPECT_NE(source_.GetReadRequestXmlObject(), nullptr);
  EXPECT_NE(source_.GetWriteRequestXmlObject(), nullptr);
}

}  // namespace
}  // namespace fieldbus_commands_test
