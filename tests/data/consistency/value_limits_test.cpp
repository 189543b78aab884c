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

}  // namespace
