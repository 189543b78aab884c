// What the SPM set-up and the display configuration need of the simulated
// transmitter: SPM switched on with 255 (and off with 0, nothing else), the
// channels' user commands, and the eight unused function blocks without tag.
#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <stdexcept>
#include <string>

#include "frame/sim/Transmitter.h"
#include "tests/frame/sim/SimFixture.h"

namespace spm_display_sim_test {
namespace {

using frame::sim::Transmitter;

// Encodes the text by the item's type and length and sends it through Write, so the result shows
// whether the device takes the value. Errors in the set-up throw because the function has to
// return a result; GoogleTest reports the exception as a failure.
frame::sim::FmsResult WriteText(Transmitter& device, const wchar_t* name, const wchar_t* text) {
  const auto* item = DeviceTable().Item(name);
  if (item == nullptr) throw std::runtime_error("no item");
  auto bytes = frame::sim::EncodeText(item->type, item->length, text);
  if (!bytes) throw std::runtime_error("bad value");
  return device.Write(item->index, static_cast<std::uint32_t>(item->subIndex), *bytes);
}

TEST(SpmDisplaySim, SpmIsSwitchedOnWith255AndOffWith0) {
  Transmitter device{DeviceTable()};
  struct Case {
    const wchar_t* value;
    bool taken;
  };
  // 0 comes after 255, so it is tested as a switch-off of an active SPM. The refused values
  // include 254, just below the code that is taken.
  for (const Case c : {Case{L"255", true}, Case{L"0", true}, Case{L"1", false}, Case{L"2", false}, Case{L"254", false}}) {
    SCOPED_TRACE(std::string(c.value, c.value + std::wcslen(c.value)));
    const auto result = WriteText(device, L"tb3_spm_active", c.value);
    EXPECT_EQ(result.ok(), c.taken);
    if (c.taken) {
      EXPECT_EQ(device.ItemNumber(L"tb3_spm_active").value_or(-1), std::stod(std::wstring(c.value)));
    }
  }
}

TEST(SpmDisplaySim, UserCommandsCanBeSetAndUnusedBlocksHaveNoTag) {
  Transmitter device{DeviceTable()};
  // The value is set once by name and once through an FMS write, so both ways are covered.
  for (const wchar_t* item : {L"tb3_spm1_user_command", L"tb3_spm4_user_command"}) {
    ASSERT_TRUE(device.SetItem(item, L"2"));
    EXPECT_EQ(device.ItemNumber(item).value_or(-1), 2);
    EXPECT_TRUE(WriteText(device, item, L"3").ok());
  }
  // Runs from 2400 to 3100 in steps of 100, which gives the eight blocks.
  for (int block = 2400; block <= 3100; block += 100) {
    const std::wstring item = L"index_" + std::to_wstring(block) + L"_block_tag";
    SCOPED_TRACE(std::string(item.begin(), item.end()));
    const auto bytes = device.ItemBytes(item);
    ASSERT_TRUE(bytes.has_value());
    // Spaces and zero bytes both count as an empty tag.
    for (std::uint8_t byte : *bytes) EXPECT_TRUE(byte == ' ' || byte == 0) << int(byte);
  }
  // A block in use is the counterpart: its tag begins with these seven characters, and the rest of
  // the field is not compared.
  const auto ai1 = device.ItemBytes(L"ai1_block_tag");
  ASSERT_TRUE(ai1.has_value());
  EXPECT_EQ(std::string(ai1->begin(), ai1->begin() + 7), "AI 1300");
}

}  // namespace
}  // namespace spm_display_sim_test
