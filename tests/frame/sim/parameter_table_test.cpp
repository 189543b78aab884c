/*
 * Checks the parameter table that the simulated transmitter is built from, and the conversion
 * between texts and bus bytes. The device's own table, shared through DeviceTable, is tested for
 * its blocks, parameter order and item addresses. Small tables written as XML text in the tests
 * show which inconsistencies a load refuses and how a list of allowed codes limits writes to a
 * device. The last test rewrites a table file in a temporary folder and loads it after each
 * change.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "frame/sim/FfEncoding.h"
#include "frame/sim/ParameterTable.h"
#include "frame/sim/Transmitter.h"
#include "tests/frame/sim/SimFixture.h"

using frame::sim::Access;
using frame::sim::ParameterTable;

namespace {

// Cuts each wide character down to a char, which is enough for the ASCII names and messages put
// into test output.
std::string Narrowed(const std::wstring& w) { return std::string(w.begin(), w.end()); }

TEST(ParameterTable, HoldsEveryBlockOfTheTransmitter) {
  const auto& table = DeviceTable();
  std::vector<std::wstring> prefixes;
  for (const auto& b : table.Blocks()) prefixes.push_back(b.prefix);
  // Comparing whole vectors checks the order and the number of blocks too, so a block that is
  // added, missing or moved fails here.
  EXPECT_EQ(prefixes, (std::vector<std::wstring>{L"rb", L"tb1", L"tb2", L"tb3", L"ai1", L"ai2", L"ai3", L"ai4",
                                                 L"pid1", L"pid2", L"isel", L"char", L"arith", L"ospl",
                                                 L"index_2400", L"index_2500", L"index_2600", L"index_2700",
                                                 L"index_2800", L"index_2900", L"index_3000", L"index_3100"}));
  // The identity the DTM's information document announces.
  EXPECT_EQ(table.Identity().manufacturerId, 4478u);
  // The load test at the end of this file searches the table's text for this same device type, so
  // a new number in the data file has to be changed in both places.
  EXPECT_EQ(table.Identity().deviceType, 3);
  EXPECT_FALSE(table.Identity().deviceId.empty());
}

TEST(ParameterTable, StandardBlocksFollowTheFfParameterOrder) {
  const auto& table = DeviceTable();
  // The position in this list is the relative index: BLOCK is 0 and BLOCK_ERR is 6. Parameters
  // particular to one kind of block start at 7.
  const std::vector<std::wstring> common = {L"BLOCK",     L"ST_REV",   L"TAG_DESC", L"STRATEGY",
                                            L"ALERT_KEY", L"MODE_BLK", L"BLOCK_ERR"};
  for (const auto& b : table.Blocks()) {
    for (int i = 0; i < static_cast<int>(common.size()); ++i)
      EXPECT_EQ(b.Parameter(i)->name, common[static_cast<std::size_t>(i)]) << Narrowed(b.prefix) << " relative index " << i;
  }
  struct Case {
    const wchar_t* block;
    int relativeIndex;
    const wchar_t* name;
  };
  // Samples from each kind of block, both near the start and further on. A parameter left out of
  // the table would shift the ones after it, so a late index such as pid1 65 also guards the many
  // before it.
  const Case cases[] = {
      {L"rb", 7, L"RS_STATE"},   {L"rb", 10, L"MANUFAC_ID"},  {L"rb", 16, L"RESTART"},  {L"rb", 34, L"WRITE_LOCK"},
      {L"rb", 41, L"ITK_VER"},   {L"ai1", 7, L"PV"},          {L"ai2", 8, L"OUT"},      {L"ai3", 10, L"XD_SCALE"},
      {L"ai4", 15, L"CHANNEL"},  {L"ai1", 36, L"LO_LO_ALM"},  {L"pid1", 8, L"SP"},      {L"pid2", 23, L"GAIN"},
      {L"pid1", 24, L"RESET"},   {L"pid1", 65, L"DV_LO_ALM"}, {L"isel", 19, L"SELECT_TYPE"},
      {L"char", 15, L"CURVE_X"}, {L"arith", 29, L"ARITH_TYPE"}, {L"ospl", 16, L"IN_ARRAY"},
  };
  for (const auto& c : cases) {
    const auto* block = table.Block(c.block);
    // The block and the parameter are asserted before they are used, so a gap in the table ends
    // the test with a message instead of a null dereference.
    ASSERT_NE(block, nullptr) << Narrowed(c.block);
    ASSERT_NE(block->Parameter(c.relativeIndex), nullptr) << Narrowed(c.block) << " " << c.relativeIndex;
    EXPECT_EQ(block->Parameter(c.relativeIndex)->name, c.name) << Narrowed(c.block) << " " << c.relativeIndex;
  }
}

TEST(ParameterTable, ItemsCarryIndexSubIndexAndPosition) {
  const auto& table = DeviceTable();
  // The index is absolute on the bus, while position and length are bytes inside the parameter's
  // value. Subindex 0 stands for the whole parameter and record members count from 1.
  struct Case {
    const wchar_t* item;
    std::uint32_t index;
    int subIndex;
    std::size_t position;
    std::size_t length;
    const wchar_t* type;
    Access access;
  };
  const auto* rb = table.Block(L"rb");
  const auto* tb1 = table.Block(L"tb1");
  // The start indices of both blocks are read for the cases below, so the test can't go on without
  // them.
  ASSERT_TRUE(rb && tb1);
  // Indices are written relative to the block's start, so moving a block in the table leaves these
  // cases valid. A position is the sum of the sizes of the members before it: the 21st point of
  // the curve, at four bytes each, starts at (21 - 1) * 4 = 80, and the actual mode at 1 follows
  // the one-byte target.
  const Case cases[] = {
      {L"rb_st_rev", rb->startIndex + 1, 0, 0, 2, L"UInt16", Access::Read},
      {L"rb_mode_blk_target", rb->startIndex + 5, 1, 0, 1, L"UInt8", Access::ReadWrite},
      {L"rb_mode_blk_actual", rb->startIndex + 5, 2, 1, 1, L"UInt8", Access::Read},
      {L"rb_block_tag", rb->startIndex, 1, 0, 32, L"String", Access::ReadWrite},
      {L"rb_test_float", rb->startIndex + 8, 8, 15, 4, L"Float", Access::ReadWrite},
      {L"rb_write_lock", rb->startIndex + 34, 0, 0, 1, L"UInt8", Access::ReadWrite},
      {L"tb1_primary_value_1_value", tb1->startIndex + 14, 2, 1, 4, L"Float", Access::Read},
      {L"tb1_primary_value_range_1_units_index_r_1", tb1->startIndex + 15, 3, 8, 2, L"UInt16", Access::ReadWrite},
      {L"tb1_sensor_type_2", tb1->startIndex + 37, 0, 0, 2, L"UInt16", Access::ReadWrite},
      {L"tb1_sensor_config_1_c0_coeff", tb1->startIndex + 21, 4, 12, 4, L"Float", Access::ReadWrite},
      {L"char_curve_x_21", table.Block(L"char")->startIndex + 15, 21, 80, 4, L"Float", Access::ReadWrite},
  };
  for (const auto& c : cases) {
    const auto* item = table.Item(c.item);
    ASSERT_NE(item, nullptr) << Narrowed(c.item);
    EXPECT_EQ(item->index, c.index) << Narrowed(c.item);
    EXPECT_EQ(item->subIndex, c.subIndex) << Narrowed(c.item);
    EXPECT_EQ(item->position, c.position) << Narrowed(c.item);
    EXPECT_EQ(item->length, c.length) << Narrowed(c.item);
    EXPECT_EQ(item->type, c.type) << Narrowed(c.item);
    EXPECT_EQ(item->access, c.access) << Narrowed(c.item);
  }
  // Items the DTM's screens name are in the table.
  for (const wchar_t* name : {L"tb1_sensor_connection_1", L"tb1_user_2w_offset2", L"tb1_sensor_cal_date_1",
                              L"tb1_tc_resistance_snsr2_trigger_level", L"tb2_display_param_sel", L"tb2_blk_type_4",
                              L"tb3_spm4_low_dynamics_lim", L"tb3_diag_evt_unacknowledged", L"rb_dev_options",
                              L"rb_restart", L"isel_select_type", L"ai4_block_tag"})
    EXPECT_NE(table.Item(name), nullptr) << Narrowed(name);
}

TEST(ParameterTable, RefusesInconsistentTables) {
  // MODE has only TARGET and ACTUAL here. The case with a value list for NORMAL relies on that
  // member being absent.
  const std::wstring structures =
      L"<structure name='BLOCK'><member subIndex='1' name='TAG' type='String' size='32' access='RW'/></structure>"
      L"<structure name='MODE'><member subIndex='1' name='TARGET' type='UInt8' size='1' access='RW'/>"
      L"<member subIndex='2' name='ACTUAL' type='UInt8' size='1' access='R'/></structure>";
  // Opens a block with the parameters 0 to 3 and leaves the element open. A case can add its own
  // parameter, with index 4 as the next free one, and has to append the closing tag itself.
  auto header = [](const wchar_t* prefix, int start) {
    return L"<block prefix='" + std::wstring(prefix) + L"' startIndex='" + std::to_wstring(start) +
           L"' profile='0x0119'>"
           L"<parameter index='0' name='BLOCK' structure='BLOCK' access='RW'/>"
           L"<parameter index='1' name='ST_REV' type='UInt16' size='2' access='R' initial='0'/>"
           L"<parameter index='2' name='MODE_BLK' structure='MODE' access='RW' class='nonvolatile'/>"
           L"<parameter index='3' name='BLOCK_ERR' type='BitString16' size='2' access='R' initial='0'/>";
  };
  // Wraps the blocks in a root element with a valid identity and the shared structures, so a case
  // differs from a good table only in what it passes in.
  auto table = [&](const std::wstring& blocks) {
    return L"<deviceParameterTable manufacturerId='1' deviceType='2' deviceRevision='3'>" + structures + blocks +
           L"</deviceParameterTable>";
  };
  std::wstring error;
  // The plain table has to load first. Otherwise the refusals below could come from the common
  // part and not from what each case changes.
  ASSERT_TRUE(ParameterTable::LoadText(table(header(L"tb1", 100) + L"</block>"), &error)) << Narrowed(error);

  struct Case {
    std::wstring text;
    const wchar_t* reason;
  };
  // Each text breaks one rule. Index 5 leaves a gap after 3, and 256 is one more than a UInt8
  // holds. A block at 102 runs into tb1, whose four parameters take 100 to 103. The item name
  // st_rev collides with the one that ST_REV already has in the same block. The last texts fail
  // earlier, at the root element or at the XML itself.
  const Case cases[] = {
      {table(header(L"tb1", 100) + L"<parameter index='5' name='X' type='UInt8' size='1' access='RW'/></block>"),
       L"relative indices"},
      {table(header(L"tb1", 100) + L"<parameter index='4' name='X' type='UInt9' size='1' access='RW'/></block>"),
       L"unknown type"},
      {table(header(L"tb1", 100) +
             L"<parameter index='4' name='X' type='UInt8' size='1' access='RW' initial='256'/></block>"),
       L"out of range"},
      {table(header(L"tb1", 100) + L"<parameter index='4' name='X' type='Float' size='2' access='RW'/></block>"),
       L"bad size"},
      {table(header(L"tb1", 100) + L"<parameter index='4' name='X' type='UInt8' size='1' access='W'/></block>"),
       L"access"},
      {table(header(L"tb1", 100) + L"</block>" + header(L"tb2", 102) + L"</block>"), L"overlap"},
      {table(header(L"tb1", 100) + L"</block>" + header(L"tb1", 200) + L"</block>"), L"prefix used twice"},
      {table(header(L"tb1", 100) +
             L"<parameter index='4' name='ST' type='UInt8' size='1' access='RW' item='st_rev'/></block>"),
       L"item name used twice"},
      {table(L"<block prefix='tb1' startIndex='100' profile='1'>"
             L"<parameter index='0' name='BLOCK' structure='BLOCK' access='RW'/></block>"),
       L"lacks ST_REV"},
      {table(header(L"tb1", 100) + L"<parameter index='4' name='M' structure='MODE' access='RW'>"
                                   L"<memberValues member='NORMAL' values='1 2'/></parameter></block>"),
       L"memberValues of unknown member"},
      {table(header(L"tb1", 100) + L"<parameter index='4' name='M' structure='MODE' access='RW'>"
                                   L"<memberValues member='TARGET' values='1 two'/></parameter></block>"),
       L"not a number"},
      {table(header(L"tb1", 100) + L"<parameter index='4' name='B' structure='BLOCK' access='RW'>"
                                   L"<memberValues member='TAG' values='1'/></parameter></block>"),
       L"numbers only"},
      {table(L""), L"no block"},
      {L"<deviceParameterTable/>", L"manufacturerId"},
      {L"<notATable/>", L"root element"},
      {L"<deviceParameterTable", L"does not load"},
  };
  for (const auto& c : cases) {
    // Cleared so that a message from the case before can't satisfy the search below.
    error.clear();
    EXPECT_FALSE(ParameterTable::LoadText(c.text, &error)) << Narrowed(c.reason);
    // Only a fragment of the message is looked for, so its wording may change around that
    // fragment. Checking the reason shows that the table was refused for the intended rule and not
    // for some other one.
    EXPECT_NE(error.find(c.reason), std::wstring::npos) << "expected '" << Narrowed(c.reason) << "' in: " << Narrowed(error);
  }
}

// A record member with a list of its own takes only the listed codes, whether
// it is written alone or with its whole record; other members and the same
// structure elsewhere take any value.
TEST(ParameterTable, ARecordMemberWithItsListTakesOnlyItsCodes) {
  // With the block at 100, LISTED is at index 104 and FREE at 105. Both use the structure PAIR,
  // but only LISTED gives CODE a list, the codes 1 and 2, and LEVEL has none in either.
  const std::wstring text =
      L"<deviceParameterTable manufacturerId='1' deviceType='2' deviceRevision='3'>"
      L"<structure name='BLOCK'><member subIndex='1' name='TAG' type='String' size='4' access='RW'/></structure>"
      L"<structure name='MODE'><member subIndex='1' name='TARGET' type='UInt8' size='1' access='RW'/>"
      L"<member subIndex='2' name='ACTUAL' type='UInt8' size='1' access='R'/>"
      L"<member subIndex='3' name='PERMITTED' type='UInt8' size='1' access='RW'/>"
      L"<member subIndex='4' name='NORMAL' type='UInt8' size='1' access='RW'/></structure>"
      L"<structure name='PAIR'><member subIndex='1' name='CODE' type='UInt8' size='1' access='RW'/>"
      L"<member subIndex='2' name='LEVEL' type='UInt8' size='1' access='RW'/></structure>"
      L"<block prefix='tb1' startIndex='100' profile='0x0119'>"
      L"<parameter index='0' name='BLOCK' structure='BLOCK' access='RW'/>"
      L"<parameter index='1' name='ST_REV' type='UInt16' size='2' access='R' initial='0'/>"
      L"<parameter index='2' name='MODE_BLK' structure='MODE' access='RW' class='nonvolatile'>"
      L"<init member='TARGET' value='8'/><init member='ACTUAL' value='8'/><init member='PERMITTED' value='136'/>"
      L"</parameter>"
      L"<parameter index='3' name='BLOCK_ERR' type='BitString16' size='2' access='R' initial='0'/>"
      L"<parameter index='4' name='LISTED' structure='PAIR' access='RW'>"
      L"<init member='CODE' value='1'/><memberValues member='CODE' values='1 2'/></parameter>"
      L"<parameter index='5' name='FREE' structure='PAIR' access='RW'/>"
      L"</block></deviceParameterTable>";
  std::wstring error;
  auto table = ParameterTable::LoadText(text, &error);
  ASSERT_TRUE(table) << Narrowed(error);
  // The device is declared after the table it is built from, so it is destroyed first.
  frame::sim::Transmitter device{*table};
  struct Case {
    std::uint32_t index;
    std::uint32_t subIndex;
    std::vector<std::uint8_t> bytes;
    bool taken;
  };
  // The rows run in order on one device. Code 2 is taken, 3 and 0 are refused, and the record {1,
  // 9} then sets the code to 1. The record {5, 9} must be refused whole because of its first byte,
  // although 9 was just accepted for LEVEL.
  const Case cases[] = {
      {104, 1, {2}, true},      {104, 1, {3}, false},    {104, 1, {0}, false},
      {104, 2, {77}, true},     // the member without a list
      {104, 0, {1, 9}, true},   {104, 0, {5, 9}, false},  // the whole record
      {105, 1, {3}, true},      // the same structure without a list
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.index) + "." + std::to_string(c.subIndex) + " = " + std::to_string(c.bytes[0]));
    EXPECT_EQ(device.Write(c.index, c.subIndex, c.bytes).ok(), c.taken);
  }
  // A 5 here would mean that the refused record was stored after all, and a 2 that the accepted
  // record was not.
  EXPECT_EQ(device.ItemNumber(L"tb1_listed_code").value_or(-1), 1);  // the last value taken
}

TEST(FfEncoding, EncodesTableTextsAsBusBytes) {
  using frame::sim::Bytes;
  struct Case {
    const wchar_t* type;
    std::size_t size;
    const wchar_t* text;
    Bytes bytes;
  };
  // Numbers go out with the high byte first and negative ones in two's complement: -200 is 65536 -
  // 200 = 65336, or 0xFF38. A short String is filled up with spaces, a short OctetString with
  // zeros. In the date, 0xC738 is 51000, the seconds in milliseconds, followed by minute 17 and
  // hour 21. Then 0x94 holds day of week 4 above day 20, and month 8 and year 15 end it.
  const Case cases[] = {
      {L"UInt8", 1, L"200", {0xC8}},
      {L"UInt16", 2, L"0x1234", {0x12, 0x34}},
      {L"UInt32", 4, L"4478", {0x00, 0x00, 0x11, 0x7E}},
      {L"Int16", 2, L"-200", {0xFF, 0x38}},
      {L"Int8", 1, L"-1", {0xFF}},
      {L"Float", 4, L"10", {0x41, 0x20, 0x00, 0x00}},
      {L"Float", 4, L"-2.5", {0xC0, 0x20, 0x00, 0x00}},
      {L"Float", 4, L"+INF", {0x7F, 0x80, 0x00, 0x00}},
      {L"Bool", 1, L"true", {0x01}},
      {L"String", 4, L"AB", {0x41, 0x42, 0x20, 0x20}},
      {L"OctetString", 3, L"A", {0x41, 0x00, 0x00}},
      {L"BitString16", 2, L"0x8001", {0x80, 0x01}},
      // 2015-08-20 (a Thursday, day of week 4 in the top bits) 21:17:51.
      {L"Date_Time", 7, L"2015-08-20 21:17:51", {0xC7, 0x38, 0x11, 0x15, 0x94, 0x08, 0x0F}},
      {L"Time_Value", 8, L"", Bytes(8, 0)},
      {L"Duration", 6, L"hex:000000001000", {0x00, 0x00, 0x00, 0x00, 0x10, 0x00}},
  };
  for (const auto& c : cases) {
    std::wstring error;
    auto bytes = frame::sim::EncodeText(c.type, c.size, c.text, &error);
    ASSERT_TRUE(bytes) << Narrowed(c.type) << " " << Narrowed(c.text) << ": " << Narrowed(error);
    EXPECT_EQ(*bytes, c.bytes) << Narrowed(c.type) << " " << Narrowed(c.text);
  }
  struct Bad {
    const wchar_t* type;
    std::size_t size;
    const wchar_t* text;
  };
  // The integers lie just outside their range, on either side. The others are a word for a number,
  // a text longer than its field, a month 13, a size that doesn't fit the type, two hex bytes for
  // a field of six, and an unknown type.
  const Bad bad[] = {{L"UInt8", 1, L"256"},   {L"UInt16", 2, L"-1"},        {L"Int8", 1, L"128"},
                     {L"Float", 4, L"ten"},   {L"String", 2, L"ABC"},       {L"Date_Time", 7, L"2015-13-01 00:00:00"},
                     {L"UInt8", 2, L"1"},     {L"Duration", 6, L"hex:0011"}, {L"Nope", 1, L"1"}};
  // The error argument is left out here, so a refusal has to work without a place for its message.
  for (const auto& c : bad) EXPECT_FALSE(frame::sim::EncodeText(c.type, c.size, c.text)) << Narrowed(c.type) << " " << Narrowed(c.text);

  // The result is an optional, and an empty one never equals a number, so a failed decode fails
  // these checks too.
  EXPECT_EQ(frame::sim::DecodeNumber(L"Int16", Bytes{0xFF, 0x38}), -200.0);
  EXPECT_EQ(frame::sim::DecodeNumber(L"Float", Bytes{0xC0, 0x20, 0x00, 0x00}), -2.5);
  EXPECT_FALSE(frame::sim::DecodeNumber(L"String", Bytes{0x41}));
  // As text, whole: every digit of a 32-bit integer, a float in the fewest
  // digits that read back as the same float.
  struct Text {
    const wchar_t* type;
    Bytes bytes;
    const char* text;
  };
  // The same bytes 80 00 00 00 read as -2147483648 or 2147483648 depending on the type. The float
  // 0x4B800001 is 2^24 + 2, the next one after 16777216, and shows that large values keep their
  // last digit. Infinity is written +INF, the spelling the encoder takes as well.
  const Text texts[] = {
      {L"Int32", {0x7F, 0xFF, 0xFF, 0xFF}, "2147483647"},
      {L"Int32", {0x80, 0x00, 0x00, 0x00}, "-2147483648"},
      {L"UInt32", {0x80, 0x00, 0x00, 0x00}, "2147483648"},
      {L"UInt32", {0xFF, 0xFF, 0xFF, 0xFF}, "4294967295"},
      {L"UInt32", {0x00, 0x09, 0xC4, 0x00}, "640000"},
      {L"Int16", {0xFF, 0x38}, "-200"},
      {L"UInt8", {0xFF}, "255"},
      {L"Float", {0x3D, 0xCC, 0xCC, 0xCD}, "0.1"},
      {L"Float", {0x41, 0x45, 0x87, 0xE6}, "12.345678"},
      {L"Float", {0x4B, 0x80, 0x00, 0x01}, "16777218"},
      {L"Float", {0x7F, 0x7F, 0xFF, 0xFF}, "3.4028235e+38"},
      {L"Float", {0xC0, 0x20, 0x00, 0x00}, "-2.5"},
      {L"Float", {0x7F, 0x80, 0x00, 0x00}, "+INF"},
      {L"Float", {0xFF, 0x80, 0x00, 0x00}, "-INF"},
      {L"Float", {0x7F, 0xC0, 0x00, 0x00}, "NaN"},
  };
  for (const Text& c : texts) EXPECT_EQ(frame::sim::NumberText(c.type, c.bytes), c.text) << Narrowed(c.type) << " " << c.text;
  EXPECT_FALSE(frame::sim::NumberText(L"String", Bytes{0x41}));
  // A value of the wrong length gives no text: Int32 needs four bytes and gets one.
  EXPECT_FALSE(frame::sim::NumberText(L"Int32", Bytes{0x41}));
  // Hex is written in lower case but read in either case.
  EXPECT_EQ(frame::sim::ToHex(Bytes{0x00, 0xAB, 0x7E}), L"00ab7e");
  EXPECT_EQ(frame::sim::FromHex(L"00AB7e"), (Bytes{0x00, 0xAB, 0x7E}));
  EXPECT_FALSE(frame::sim::FromHex(L"0g"));
  // An odd number of digits leaves half a byte, so the text is refused.
  EXPECT_FALSE(frame::sim::FromHex(L"123"));
}

// Every device of a process reads the same table file: what a load hands out
// is what the file holds at that moment, however often it was read before.
TEST(ParameterTable, ALoadReadsTheFileAsItIsNow) {
  namespace fs = std::filesystem;
  // The process id in the name keeps test processes that run at the same time out of each other's
  // folder.
  const fs::path folder = fs::temp_directory_path() / ("parameter-table-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const fs::path path = folder / "DeviceParameterTable.xml";
  std::ifstream in(fs::path(DTM_SOURCE_DIR) / "data" / "DeviceParameterTable.xml", std::ios::binary);
  const std::string original{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // The stream is a temporary that closes at the end of the statement, so the text is in the file
  // before the next load. Truncating matters when the half text follows a full one, since the rest
  // of the old file would otherwise remain.
  const auto write = [&](const std::string& text) { std::ofstream(path, std::ios::binary | std::ios::trunc) << text; };
  std::string changed = original;
  const std::size_t at = changed.find("deviceType=\"3\"");
  ASSERT_NE(at, std::string::npos);
  // The new attribute is exactly as long as the old one, so the file keeps its size. A load that
  // judged by the size alone whether the file had changed would still report type 3.
  changed.replace(at, std::string("deviceType=\"3\"").size(), "deviceType=\"7\"");

  struct Step {
    const std::string* text;
    int deviceType;  // 0: the load fails
  };
  // Half of the text loses the closing tag of the root element, so it is no longer well-formed
  // XML.
  const std::string broken = original.substr(0, original.size() / 2);
  // The repeated first text covers reading an unchanged file again. The later steps go to a
  // changed file, back to the first, to a broken one and back once more, so neither an older table
  // nor an earlier failure may show through.
  const Step steps[] = {{&original, 3}, {&original, 3}, {&changed, 7}, {&original, 3}, {&broken, 0}, {&original, 3}};
  for (const Step& step : steps) {
    write(*step.text);
    std::wstring error;
    auto table = ParameterTable::Load(path.wstring(), &error);
    if (step.deviceType == 0) {
      EXPECT_FALSE(table);
      EXPECT_FALSE(error.empty());
      // A failed load has no table to look into.
      continue;
    }
    ASSERT_TRUE(table) << Narrowed(error);
    EXPECT_EQ(table->Identity().deviceType, step.deviceType);
    // The items of a table handed out again point into its own blocks.
    ASSERT_NE(table->Item(L"tb1_mode_blk_target"), nullptr);
    // Compares addresses, not contents. An item copied along with its table but still pointing to
    // a block of the table it came from would fail here.
    EXPECT_EQ(table->Item(L"tb1_mode_blk_target")->block, table->Block(L"tb1"));
  }
  fs::remove_all(folder);
}

}  // namespace
