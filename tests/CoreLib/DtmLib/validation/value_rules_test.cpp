// The rules of a value's type (ValueRules.h), each refusal with its reason:
// a whole-number type takes a whole number written as one, within what its
// device field holds; a Float takes a finite number a 32-bit float holds,
// not one it would hold as 0. Neither takes a blank at either end.
#include <gtest/gtest.h>

#include <string>

#include "CoreLib/DtmLib/ValueRules.h"
#include "platform/log.h"

namespace {

using DtmLib::DataItemType;

struct Case {
  DataItemType type;
  com::Variant value;
  const wchar_t* refusal;  // "": taken
};

TEST(ValueRules, AWholeNumberTypeTakesAWholeNumberWithinItsFieldAndNothingElse) {
  const Case cases[] = {
      {DtmLib::DataItemType_UInt8, com::Variant::Str(L"0"), L""},
      {DtmLib::DataItemType_UInt8, com::Variant::Str(L"255"), L""},
      {DtmLib::DataItemType_UInt8, com::Variant::Str(L"007"), L""},
      {DtmLib::DataItemType_UInt8, com::Variant::Str(L"256"), L"256 is outside the range of a UInt8 item (0 to 255)"},
      {DtmLib::DataItemType_UInt8, com::Variant::Str(L"-1"), L"-1 is outside the range of a UInt8 item (0 to 255)"},
      {DtmLib::DataItemType_UInt8, com::Variant::Str(L"3.5"), L"the item takes whole numbers only, not \"3.5\""},
      {DtmLib::DataItemType_UInt8, com::Variant::Str(L"1e9"), L"the item takes whole numbers only, not \"1e9\""},
      {DtmLib::DataItemType_UInt8, com::Variant::Str(L""), L"the item takes whole numbers only, not \"\""},
      {DtmLib::DataItemType_UInt8, com::Variant::Str(L" 5"), L"the item takes whole numbers only, not \" 5\""},
      {DtmLib::DataItemType_UInt8, com::Variant::Str(L"5 "), L"the item takes whole numbers only, not \"5 \""},
      {DtmLib::DataItemType_UInt8, com::Variant::Str(L"+5"), L"the item takes whole numbers only, not \"+5\""},
      {DtmLib::DataItemType_UInt16, com::Variant::Str(L"2.5"), L"the item takes whole numbers only, not \"2.5\""},
      {DtmLib::DataItemType_UInt16, com::Variant::Str(L"65536"), L"65536 is outside the range of a UInt16 item (0 to 65535)"},
      {DtmLib::DataItemType_Int16, com::Variant::Str(L"-32768"), L""},
      {DtmLib::DataItemType_Int16, com::Variant::Str(L"-32769"),
       L"-32769 is outside the range of an Int16 item (-32768 to 32767)"},
      {DtmLib::DataItemType_Int32, com::Variant::Str(L"2147483648"),
       L"2147483648 is outside the range of an Int32 item (-2147483648 to 2147483647)"},
      {DtmLib::DataItemType_UInt32, com::Variant::Str(L"4294967295"), L""},
      {DtmLib::DataItemType_UInt32, com::Variant::Str(L"4294967296"),
       L"4294967296 is outside the range of a UInt32 item (0 to 4294967295)"},
      {DtmLib::DataItemType_UInt32, com::Variant::Str(L"99999999999999999999999"),
       L"99999999999999999999999 is outside the range of a UInt32 item (0 to 4294967295)"},
      {DtmLib::DataItemType_UInt32, com::Variant::Str(L"0.4"), L"the item takes whole numbers only, not \"0.4\""},
      {DtmLib::DataItemType_Int32, com::Variant::Str(L"-2147483648"), L""},
      {DtmLib::DataItemType_Bool, com::Variant::Str(L"-1"), L""},
      {DtmLib::DataItemType_Bool, com::Variant::Str(L"2"), L"2 is outside the range of a Bool item (-1 to 1)"},
      {DtmLib::DataItemType_Bit, com::Variant::Str(L"1"), L""},
      {DtmLib::DataItemType_Bit, com::Variant::Str(L"-1"), L"-1 is outside the range of a Bit item (0 to 1)"},
      {DtmLib::DataItemType_Duration, com::Variant::Str(L"65536"),
       L"65536 is outside the range of a Duration item (0 to 65535)"},
      {DtmLib::DataItemType_BitString16, com::Variant::Str(L"1.5"), L"the item takes whole numbers only, not \"1.5\""},
      {DtmLib::DataItemType_BitString64, com::Variant::Str(L"18446744073709551615"), L""},
      // Values of number types: whole ones are taken, a fraction is not.
      {DtmLib::DataItemType_UInt8, com::Variant::I4(200), L""},
      {DtmLib::DataItemType_UInt8, com::Variant::I4(-1), L"-1 is outside the range of a UInt8 item (0 to 255)"},
      {DtmLib::DataItemType_UInt16, com::Variant::R8(2.0), L""},
      {DtmLib::DataItemType_UInt16, com::Variant::R8(2.5), L"the item takes whole numbers only, not \"2.5\""},
      // A check box's true is the type's true.
      {DtmLib::DataItemType_Bit, com::Variant::Bool(true), L""},
      {DtmLib::DataItemType_Bool, com::Variant::Bool(true), L""},
      // Other types have no whole-number rule.
      {DtmLib::DataItemType_String, com::Variant::Str(L"2.5"), L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " " << platform::Narrow(DtmLib::RuleText(c.value.raw()).value_or(L"?")));
    EXPECT_EQ(platform::Narrow(DtmLib::WholeNumberRefusal(c.type, c.value.raw())), platform::Narrow(c.refusal));
    EXPECT_EQ(platform::Narrow(DtmLib::TypeRefusal(c.type, c.value.raw())), platform::Narrow(c.refusal));
  }
}

TEST(ValueRules, AFloatTakesAFiniteNumberAFloatHolds) {
  const wchar_t* const outside =
      L" is outside the range of a Float item (a 32-bit floating-point number, at most 3.4E+38 either way)";
  const Case cases[] = {
      {DtmLib::DataItemType_Float, com::Variant::Str(L"0.5"), L""},
      {DtmLib::DataItemType_Float, com::Variant::Str(L"-1"), L""},
      {DtmLib::DataItemType_Float, com::Variant::Str(L"1e9"), L""},
      {DtmLib::DataItemType_Float, com::Variant::Str(L"3.4e38"), L""},
      {DtmLib::DataItemType_Float, com::Variant::Str(L"abc"), L"the item takes a number, not \"abc\""},
      {DtmLib::DataItemType_Float, com::Variant::Str(L""), L"the item takes a number, not \"\""},
      {DtmLib::DataItemType_Float, com::Variant::Str(L"2,5"), L"the item takes a number, not \"2,5\""},
      {DtmLib::DataItemType_Float, com::Variant::R8(12.25), L""},
      {DtmLib::DataItemType_Float, com::Variant::Str(L"inf"), L"the item takes a number, not \"inf\""},
      {DtmLib::DataItemType_Float, com::Variant::Str(L"nan"), L"the item takes a number, not \"nan\""},
      // One rule for blanks at both ends, as a whole number has it.
      {DtmLib::DataItemType_Float, com::Variant::Str(L" 5"), L"the item takes a number, not \" 5\""},
      {DtmLib::DataItemType_Float, com::Variant::Str(L"5 "), L"the item takes a number, not \"5 \""},
      {DtmLib::DataItemType_Float, com::Variant::Str(L"\t5"), L"the item takes a number, not \"\t5\""},
      {DtmLib::DataItemType_Float, com::Variant::Str(L" "), L"the item takes a number, not \" \""},
      // The smallest a float holds are taken, as is 0 itself.
      {DtmLib::DataItemType_Float, com::Variant::Str(L"1e-45"), L""},
      {DtmLib::DataItemType_Float, com::Variant::Str(L"-1.2e-38"), L""},
      {DtmLib::DataItemType_Float, com::Variant::Str(L"0"), L""},
      {DtmLib::DataItemType_Float, com::Variant::Str(L"-0.0"), L""},
      {DtmLib::DataItemType_Float, com::Variant::Str(L"0e-99"), L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::Narrow(DtmLib::RuleText(c.value.raw()).value_or(L"?")));
    EXPECT_EQ(platform::Narrow(DtmLib::NumberRefusal(c.type, c.value.raw())), platform::Narrow(c.refusal));
  }
  for (const wchar_t* huge : {L"1e39", L"-1e39", L"3.5e38"}) {
    SCOPED_TRACE(platform::Narrow(huge));
    const std::wstring refusal = DtmLib::NumberRefusal(DtmLib::DataItemType_Float, com::Variant::Str(huge).raw());
    EXPECT_EQ(platform::Narrow(refusal), platform::Narrow(std::wstring(huge) + outside));
  }
  // A value other than 0 that the float would hold as 0 is refused, whether
  // given as text or as a number.
  const wchar_t* const zero =
      L" is too close to 0 for a Float item: the device would hold it as 0 (the smallest value it holds besides 0 is "
      L"1.4E-45 either way)";
  for (const wchar_t* tiny : {L"1e-50", L"-1e-50", L"5e-46", L"1e-300"}) {
    SCOPED_TRACE(platform::Narrow(tiny));
    const std::wstring refusal = DtmLib::NumberRefusal(DtmLib::DataItemType_Float, com::Variant::Str(tiny).raw());
    EXPECT_EQ(platform::Narrow(refusal), platform::Narrow(std::wstring(tiny) + zero));
  }
  EXPECT_NE(DtmLib::NumberRefusal(DtmLib::DataItemType_Float, com::Variant::R8(1e-50).raw()), L"");
  // Other types have no number rule.
  EXPECT_EQ(DtmLib::NumberRefusal(DtmLib::DataItemType_UInt8, com::Variant::Str(L"abc").raw()), L"");
}

TEST(ValueRules, AWholeNumberIsHeldAsTheDeviceHoldsIt) {
  EXPECT_EQ(DtmLib::HeldValueText(DtmLib::DataItemType_UInt8, com::Variant::Str(L"007").raw()), L"7");
  EXPECT_EQ(DtmLib::HeldValueText(DtmLib::DataItemType_Int16, com::Variant::Str(L"-0").raw()), L"0");
  EXPECT_EQ(DtmLib::HeldValueText(DtmLib::DataItemType_Bit, com::Variant::Bool(true).raw()), L"1");
  EXPECT_EQ(DtmLib::HeldValueText(DtmLib::DataItemType_Bool, com::Variant::Bool(true).raw()), L"-1");
  // A value the type does not take, and any other type, keep their text.
  EXPECT_EQ(DtmLib::HeldValueText(DtmLib::DataItemType_UInt8, com::Variant::Str(L"2.5").raw()), L"2.5");
  EXPECT_EQ(DtmLib::HeldValueText(DtmLib::DataItemType_String, com::Variant::Str(L"007").raw()), L"007");
}

}  // namespace
