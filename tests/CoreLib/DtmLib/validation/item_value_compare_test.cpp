// The compare form of a value (ItemValueCompare.h): two values the device
// holds alike compare equal however they are written, and values it holds
// differently do not.
#include <gtest/gtest.h>

#include <string>

#include "CoreLib/DtmLib/ItemValueCompare.h"
#include "platform/log.h"

namespace {

using DtmLib::DataItemType;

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

}  // namespace
