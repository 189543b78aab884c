// The whole state of the simulated device as a new process reads it back:
// every item of the device that holds a state (all of source "Device" but
// the dynamic ones and the commands), read with `dtmframe read` in one run.
// A test of a change compares it with the device as found and as chosen,
// item by item, not only the items the change named.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/xml/dom.h"
#include "tests/frame/core/FrameCoreFixture.h"

namespace frame_test {

// The device's items a read shows the state of (every item of source
// "Device" but the dynamic ones and the commands), in the configuration's order.
inline std::vector<std::string> DeviceStateItems() {
  xml::Document configuration;
  EXPECT_TRUE(configuration.load(platform::Widen(DTM_SOURCE_DIR "/data/DtmConfiguration.xml")));
  std::vector<std::string> names;
  for (const xml::Node& node : configuration.selectNodes(L"//dataItem[@source='Device']")) {
    if (node.getAttribute(L"storageType").value_or(L"") == L"Dynamic") continue;
    if (node.getAttribute(L"kind").value_or(L"") == L"command") continue;
    names.push_back(platform::Narrow(node.getAttribute(L"name").value_or(L"")));
  }
  return names;
}

// Every item of the device as a new process reads it: name -> what `read`
// shows after " = " (or the line's failure), `more` given to the read.
inline std::map<std::string, std::string> DeviceState(const std::string& project, const std::vector<std::string>& more = {}) {
  static const std::vector<std::string> items = DeviceStateItems();
  std::vector<std::string> args = {"read", project};
  args.insert(args.end(), more.begin(), more.end());
  args.insert(args.end(), items.begin(), items.end());
  const CommandResult read = RunCommand(args);
  std::map<std::string, std::string> state;
  std::istringstream lines(read.out);
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("  ")) continue;
    const std::size_t end = line.find_first_of(" :", 2);
    const std::string name = line.substr(2, end == std::string::npos ? std::string::npos : end - 2);
    if (std::find(items.begin(), items.end(), name) == items.end()) continue;
    const std::size_t equals = line.find(" = ");
    state[name] = equals != std::string::npos ? line.substr(equals + 3) : end != std::string::npos ? line.substr(end) : "";
  }
  EXPECT_EQ(state.size(), items.size()) << read.out << read.err;
  return state;
}

// The items whose state differs between two reads, with both texts.
inline std::vector<std::string> Differences(const std::map<std::string, std::string>& before,
                                     const std::map<std::string, std::string>& after) {
  std::vector<std::string> differ;
  for (const auto& [name, text] : before) {
    const auto now = after.find(name);
    const std::string then = now == after.end() ? "(not read)" : now->second;
    if (then != text) differ.push_back(name + ": " + text + " -> " + then);
  }
  return differ;
}

}  // namespace frame_test
