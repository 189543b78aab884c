// The compare form of a value (ItemValueCompare.h): two values the device
// holds alike compare equal however they are written, and values it holds
// differently do not.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "CoreLib/DtmLib/ItemValueCompare.h"
#include "platform/log.h"

namespace {

using DtmLib::DataItemType;

constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

struct Pair {
  DataItemType type;
  com::Variant project;
  com::Variant device;
  bool equal;
};

TEST(ItemValueCompare, ValuesTheDeviceHoldsAlikeCompareEqualHoweverTheyAreWritten) {
  const Pair pairs[] = {
      // A whole number by its value: leading zeros, a sign of zero, blanks, a number type.
      {DtmLib::DataItemType_UInt8, com::Variant::Str(L"007"), com::Variant::Str(L"7"), true},
      {DtmLib::DataItemType_UInt16, com::Variant::Str(L"0042"), com::Variant::I4(42), true},
      {DtmLib::DataItemType_Int16, com::Variant::Str(L"-0"), com::Variant::Str(L"0"), true},
      {DtmLib::DataItemType_Int32, com::Variant::Str(L"-0012"), com::Variant::Str(L"-12"), true},
      {DtmLib::DataItemType_UInt32, com::Variant::Str(L" 640001 "), com::Variant::Str(L"640001"), true},
      {DtmLib::DataItemType_BitString16, com::Variant::Str(L"0008"), com::Variant::Str(L"8"), true},
      {DtmLib::DataItemType_UInt8, com::Variant::Str(L"007"), com::Variant::Str(L"70"), false},
      {DtmLib::DataItemType_Int16, com::Variant::Str(L"-7"), com::Variant::Str(L"7"), false},
      // What is no whole number of the type keeps its text: never equal to a number.
      {DtmLib::DataItemType_UInt8, com::Variant::Str(L"2.5"), com::Variant::Str(L"2"), false},
      {DtmLib::DataItemType_UInt8, com::Variant::Str(L"300"), com::Variant::Str(L"44"), false},
      {DtmLib::DataItemType_UInt8, com::Variant::Str(L"abc"), com::Variant::Str(L"abc"), true},
      {DtmLib::DataItemType_UInt8, com::Variant::Str(L""), com::Variant::Str(L"0"), false},
      // A Float by the float it holds.
      {DtmLib::DataItemType_Float, com::Variant::Str(L"5.0"), com::Variant::R4(5.0f), true},
      {DtmLib::DataItemType_Float, com::Variant::Str(L"0.1"), com::Variant::R4(0.1f), true},
      {DtmLib::DataItemType_Float, com::Variant::Str(L"0.1"), com::Variant::R4(0.2f), false},
      // A data set written with 20 decimals holds the same floats.
      {DtmLib::DataItemType_Float, com::Variant::Str(L"25.50000000000000000000"), com::Variant::R4(25.5f), true},
      {DtmLib::DataItemType_Float, com::Variant::Str(L"850.00012207031250000000"), com::Variant::Str(L"850.0001"), true},
      // However close to 0, two floats that differ are different.
      {DtmLib::DataItemType_Float, com::Variant::Str(L"3e-21"), com::Variant::R4(0.0f), false},
      {DtmLib::DataItemType_Float, com::Variant::Str(L"3e-21"), com::Variant::R4(3e-21f), true},
      {DtmLib::DataItemType_Float, com::Variant::Str(L"1.23456e-16"), com::Variant::R4(1.2346e-16f), false},
      {DtmLib::DataItemType_Float, com::Variant::Str(L"1e-45"), com::Variant::R4(0.0f), false},
      // Not a number is no number: never equal to 0, equal to itself.
      {DtmLib::DataItemType_Float, com::Variant::Str(L"NaN"), com::Variant::R4(0.0f), false},
      {DtmLib::DataItemType_Float, com::Variant::Str(L"nan"), com::Variant::Str(L"NaN"), true},
      // An infinity kept ("inf") is the one the device holds, of its sign,
      // and neither not a number nor the largest float.
      {DtmLib::DataItemType_Float, com::Variant::Str(L"inf"), com::Variant::R4(kInfinity), true},
      {DtmLib::DataItemType_Float, com::Variant::Str(L"-inf"), com::Variant::R4(-kInfinity), true},
      {DtmLib::DataItemType_Float, com::Variant::Str(L"inf"), com::Variant::Str(L"1.#INF"), true},
      {DtmLib::DataItemType_Float, com::Variant::Str(L"inf"), com::Variant::R4(-kInfinity), false},
      {DtmLib::DataItemType_Float, com::Variant::Str(L"-inf"), com::Variant::R4(kInfinity), false},
      {DtmLib::DataItemType_Float, com::Variant::Str(L"inf"), com::Variant::R4(kNaN), false},
      {DtmLib::DataItemType_Float, com::Variant::Str(L"inf"), com::Variant::R4(3.4028235e38f), false},
      // A text as it stands, but for blanks at its ends.
      {DtmLib::DataItemType_String, com::Variant::Str(L"007"), com::Variant::Str(L"7"), false},
      {DtmLib::DataItemType_String, com::Variant::Str(L"TT-101  "), com::Variant::Str(L"TT-101"), true},
  };
  for (const Pair& pair : pairs) {
    const DtmLib::ItemValue project(L"item", pair.project.raw());
    const DtmLib::ItemValue device(L"item", pair.device.raw());
    SCOPED_TRACE(testing::Message() << pair.type << " " << platform::Narrow(DtmLib::ItemValueText(project)) << " / "
                                    << platform::Narrow(DtmLib::ItemValueText(device)));
    EXPECT_EQ(DtmLib::CompareText(project, pair.type) == DtmLib::CompareText(device, pair.type), pair.equal);
  }
}

TEST(ItemValueCompare, AFloatIsShownAsTheFloatItHoldsAndNotANumberAsNaN) {
  struct Row {
    com::Variant value;
    const wchar_t* text;
  };
  const Row rows[] = {
      {com::Variant::Str(L"25.50000000000000000000"), L"25.5"},
      {com::Variant::Str(L"3e-21"), L"3e-21"},
      {com::Variant::R4(-0.5f), L"-0.5"},
      {com::Variant::Str(L"NaN"), L"NaN"},
      {com::Variant::Str(L"-nan"), L"NaN"},
      {com::Variant::Str(L"1.#QNAN"), L"NaN"},
      {com::Variant::R4(kInfinity), L"inf"},
      {com::Variant::R4(-kInfinity), L"-inf"},
      {com::Variant::Str(L"-inf"), L"-inf"},
      {com::Variant::Str(L" abc "), L"abc"},
  };
  for (const Row& row : rows) {
    const DtmLib::ItemValue value(L"item", row.value.raw());
    SCOPED_TRACE(platform::Narrow(DtmLib::ItemValueText(value)));
    EXPECT_EQ(platform::Narrow(DtmLib::CompareText(value, DtmLib::DataItemType_Float)), platform::Narrow(row.text));
  }
}

}  // namespace
