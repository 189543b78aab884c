// The device parameter table of the data folder, loaded once for the tests.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "frame/sim/ParameterTable.h"

inline const frame::sim::ParameterTable& DeviceTable() {
  static const frame::sim::ParameterTable table = [] {
    std::wstring error;
    auto path = std::filesystem::path(DTM_SOURCE_DIR) / "data" / "DeviceParameterTable.xml";
    auto loaded = frame::sim::ParameterTable::Load(path.wstring(), &error);
    if (!loaded) throw std::runtime_error("device parameter table: " + std::string(error.begin(), error.end()));
    return std::move(*loaded);
  }();
  return table;
}
