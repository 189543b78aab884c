// What the method-run tests and their container library agree on: the
// container's ProgID, the method's function id, the templates of its pages and
// the transmitter items and values its steps write.
#pragma once

#include <cstdint>

namespace method_run {

inline constexpr wchar_t kMethodRunContainerProgId[] = L"MethodRun.DtmMethod";
inline constexpr wchar_t kMethodRunContainerLibrary[] = L"MethodRunContainer";
// The function id of the method in tests/data/methods/transmitter/DtmConfiguration.xml.
inline constexpr int kTransmitterCheckFunction = 60;

// The step template (tests/CoreLib/DtmLib/methods/method_test_pages.dlg) and its message label.
inline constexpr int kStepTemplateId = 5000;
inline constexpr int kMessageLabelId = 2028;

// The sensor transducer block's target mode and its range unit.
inline constexpr wchar_t kModeTargetItem[] = L"tb1_mode_blk_target";
inline constexpr wchar_t kModeActualItem[] = L"tb1_mode_blk_actual";
inline constexpr wchar_t kRangeUnitItem[] = L"tb1_primary_value_range_1_units_index_r_1";
inline constexpr std::uint8_t kModeOutOfService = 0x80;
inline constexpr std::uint8_t kModeAuto = 0x08;
inline constexpr std::uint16_t kRangeUnitKelvin = 1000;
inline constexpr std::uint16_t kRangeUnitCelsius = 1001;

}  // namespace method_run
