// The limits the transmitter puts on a parameter's value are the DTM's too:
// every item a user can write whose device parameter has a least or a
// greatest value carries a "rangeValidation" that refuses what the device
// refuses (its limits within the device's, or the limit taken from another
// of the device's parameters), so that a value the device would refuse is
// refused where it is typed, offline as online, and never reaches a download.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "frame/sim/ParameterTable.h"
#include "platform/log.h"
#include "platform/xml/dom.h"

namespace {

struct Range {
  std::optional<double> min, max;
  std::wstring minItem, maxItem;
};

TEST(ValueLimitsData, EveryWritableItemTheDeviceLimitsIsCheckedWithinTheDevicesLimits) {
  std::wstring error;
  const auto table = frame::sim::ParameterTable::Load(platform::Widen(DTM_SOURCE_DIR "/data/DeviceParameterTable.xml"),
                                                      &error);
  ASSERT_TRUE(table.has_value()) << platform::Narrow(error);
  xml::Document configuration;
  ASSERT_TRUE(configuration.load(platform::Widen(DTM_SOURCE_DIR "/data/DtmConfiguration.xml")));
  std::map<std::wstring, std::optional<Range>> writable;  // the DTM's writable items and their range checks
  for (const xml::Node& item : configuration.selectNodes(L"//dataItemSection/dataItem")) {
    if (item.getAttribute(L"access").value_or(L"") == L"Read") continue;
    std::optional<Range> range;
    if (const xml::Node check = item.selectSingleNode(L"validators/validator[@name='rangeValidation']")) {
      range = Range{};
      if (const auto min = check.getAttribute(L"min")) range->min = std::stod(*min);
      if (const auto max = check.getAttribute(L"max")) range->max = std::stod(*max);
      range->minItem = check.getAttribute(L"minItem").value_or(L"");
      range->maxItem = check.getAttribute(L"maxItem").value_or(L"");
    }
    writable.emplace(item.getAttribute(L"name").value_or(L""), range);
  }

  int checked = 0;
  for (const frame::sim::ItemSpec& item : table->Items()) {
    const frame::sim::ParameterSpec& parameter = *item.parameter;
    if (item.member != nullptr || (!parameter.min && !parameter.max)) continue;
    auto found = writable.find(item.name);
    if (found == writable.end()) continue;  // no item a user writes
    SCOPED_TRACE(platform::Narrow(item.name));
    ++checked;
    ASSERT_TRUE(found->second.has_value()) << "the device limits the value; the DTM checks no range";
    const Range& range = *found->second;
    if (parameter.min) {
      EXPECT_TRUE(!range.minItem.empty() || (range.min && *range.min >= *parameter.min))
          << "the device refuses values below " << *parameter.min;
    }
    if (parameter.max) {
      EXPECT_TRUE(!range.maxItem.empty() || (range.max && *range.max <= *parameter.max))
          << "the device refuses values above " << *parameter.max;
    }
  }
  EXPECT_GT(checked, 0);
}

// The modes in which the transmitter takes a parameter are the DTM's too:
// every item a user writes whose parameter the device takes only in some
// modes of its block says so ("writeModes", the modes by name), and no other
// item does, so that a change is written with its block in a mode that takes it.
TEST(ValueLimitsData, EveryWritableItemTakenOnlyInSomeModesNamesThoseModes) {
  std::wstring error;
  const auto table = frame::sim::ParameterTable::Load(platform::Widen(DTM_SOURCE_DIR "/data/DeviceParameterTable.xml"),
                                                      &error);
  ASSERT_TRUE(table.has_value()) << platform::Narrow(error);
  xml::Document configuration;
  ASSERT_TRUE(configuration.load(platform::Widen(DTM_SOURCE_DIR "/data/DtmConfiguration.xml")));
  std::map<std::wstring, std::wstring> stated;  // writable item -> its "writeModes" as written
  for (const xml::Node& item : configuration.selectNodes(L"//dataItemSection/dataItem")) {
    if (item.getAttribute(L"access").value_or(L"") == L"Read") continue;
    stated.emplace(item.getAttribute(L"name").value_or(L""), item.getAttribute(L"writeModes").value_or(L""));
  }
  const std::pair<std::uint8_t, const wchar_t*> names[] = {{0x80, L"OOS"}, {0x10, L"MAN"}, {0x08, L"AUTO"},
                                                           {0x04, L"CAS"}, {0x02, L"RCAS"}, {0x01, L"ROUT"}};
  std::map<std::uint32_t, std::wstring> byObject;  // object index -> the modes its parameter is taken in
  for (const frame::sim::ItemSpec& item : table->Items()) {
    std::wstring modes;
    for (const auto& [bit, name] : names) {
      if ((item.parameter->writeModes & bit) != 0) modes += (modes.empty() ? L"" : L" ") + std::wstring(name);
    }
    byObject.emplace(item.index, modes);
  }
  // Each item the DTM writes, through the object its write command names.
  xml::Document protocol;
  ASSERT_TRUE(protocol.load(platform::Widen(DTM_SOURCE_DIR "/data/FieldbusConfiguration.xml")));
  std::map<std::wstring, std::wstring> device;
  for (const xml::Node& command : protocol.selectNodes(L"//command[@operation='write'][@index]")) {
    auto object = byObject.find(static_cast<std::uint32_t>(std::stoul(*command.getAttribute(L"index"))));
    for (const xml::Node& param : command.selectNodes(L"transaction/request/param[not(@source='Application')]"))
      device.emplace(param.getAttribute(L"name").value_or(L""), object != byObject.end() ? object->second : L"");
  }
  int gated = 0;
  for (const auto& [name, modes] : stated) {
    auto found = device.find(name);
    const std::wstring expected = found != device.end() ? found->second : std::wstring();
    EXPECT_EQ(platform::Narrow(modes), platform::Narrow(expected)) << platform::Narrow(name);
    if (!modes.empty()) ++gated;
  }
  EXPECT_GT(gated, 0);
}

}  // namespace
