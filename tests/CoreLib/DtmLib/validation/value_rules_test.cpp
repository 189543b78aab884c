// The rules of a value's type (ValueRules.h), each refusal with its reason:
// a whole-number type takes a whole number written as one, within what its
// device field holds; a Float takes a finite number a 32-bit float holds,
// not one it would hold as 0. Neither takes a blank at either end or a "+"
// before it (a page's number field takes neither), and says so.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "CoreLib/DtmLib/Utilities.h"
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
      // A whole number but for a blank or a "+": that is the reason given.
      {DtmLib::DataItemType_UInt8, com::Variant::Str(L" 5"),
       L"the item takes a whole number written with no blank or \"+\" sign, not \" 5\""},
      {DtmLib::DataItemType_UInt8, com::Variant::Str(L"5 "),
       L"the item takes a whole number written with no blank or \"+\" sign, not \"5 \""},
      {DtmLib::DataItemType_UInt8, com::Variant::Str(L"+5"),
       L"the item takes a whole number written with no blank or \"+\" sign, not \"+5\""},
      {DtmLib::DataItemType_Int16, com::Variant::Str(L" +-5"), L"the item takes whole numbers only, not \" +-5\""},
      {DtmLib::DataItemType_UInt8, com::Variant::Str(L" 2.5"), L"the item takes whole numbers only, not \" 2.5\""},
      {DtmLib::DataItemType_UInt8, com::Variant::Str(L"+"), L"the item takes whole numbers only, not \"+\""},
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
      {DtmLib::DataItemType_Float, com::Variant::Str(L"-3.4028234663852886e+38"), L""},
      {DtmLib::DataItemType_Float, com::Variant::Str(L"abc"), L"the item takes a number, not \"abc\""},
      {DtmLib::DataItemType_Float, com::Variant::Str(L""), L"the item takes a number, not \"\""},
      {DtmLib::DataItemType_Float, com::Variant::Str(L"2,5"), L"the item takes a number, not \"2,5\""},
      {DtmLib::DataItemType_Float, com::Variant::R8(12.25), L""},
      {DtmLib::DataItemType_Float, com::Variant::Str(L"inf"), L"the item takes a number, not \"inf\""},
      {DtmLib::DataItemType_Float, com::Variant::Str(L"nan"), L"the item takes a number, not \"nan\""},
      // No blank at either end and no "+" before it, as a whole number has
      // it and a page's number field takes it; the exponent has its sign.
      {DtmLib::DataItemType_Float, com::Variant::Str(L" 5"),
       L"the item takes a number written with no blank or \"+\" sign, not \" 5\""},
      {DtmLib::DataItemType_Float, com::Variant::Str(L"5 "),
       L"the item takes a number written with no blank or \"+\" sign, not \"5 \""},
      {DtmLib::DataItemType_Float, com::Variant::Str(L"\t5"),
       L"the item takes a number written with no blank or \"+\" sign, not \"\t5\""},
      {DtmLib::DataItemType_Float, com::Variant::Str(L"+5"),
       L"the item takes a number written with no blank or \"+\" sign, not \"+5\""},
      {DtmLib::DataItemType_Float, com::Variant::Str(L" +2.5e3 "),
       L"the item takes a number written with no blank or \"+\" sign, not \" +2.5e3 \""},
      {DtmLib::DataItemType_Float, com::Variant::Str(L" "), L"the item takes a number, not \" \""},
      {DtmLib::DataItemType_Float, com::Variant::Str(L"+"), L"the item takes a number, not \"+\""},
      {DtmLib::DataItemType_Float, com::Variant::Str(L"+-5"), L"the item takes a number, not \"+-5\""},
      {DtmLib::DataItemType_Float, com::Variant::Str(L"--5"), L"the item takes a number, not \"--5\""},
      {DtmLib::DataItemType_Float, com::Variant::Str(L"1e+5"), L""},
      {DtmLib::DataItemType_Float, com::Variant::Str(L"-2.5E-3"), L""},
      {DtmLib::DataItemType_Float, com::Variant::Str(L".5"), L""},
      {DtmLib::DataItemType_Float, com::Variant::Str(L"5."), L""},
      // What a page's number field cannot hold: no hexadecimal, no bare
      // point or exponent, no second point or exponent, no words.
      {DtmLib::DataItemType_Float, com::Variant::Str(L"0x10"), L"the item takes a number, not \"0x10\""},
      {DtmLib::DataItemType_Float, com::Variant::Str(L"0x1p3"), L"the item takes a number, not \"0x1p3\""},
      {DtmLib::DataItemType_Float, com::Variant::Str(L"."), L"the item takes a number, not \".\""},
      {DtmLib::DataItemType_Float, com::Variant::Str(L"-"), L"the item takes a number, not \"-\""},
      {DtmLib::DataItemType_Float, com::Variant::Str(L"1e"), L"the item takes a number, not \"1e\""},
      {DtmLib::DataItemType_Float, com::Variant::Str(L"e5"), L"the item takes a number, not \"e5\""},
      {DtmLib::DataItemType_Float, com::Variant::Str(L"1.2.3"), L"the item takes a number, not \"1.2.3\""},
      {DtmLib::DataItemType_Float, com::Variant::Str(L"1e5e5"), L"the item takes a number, not \"1e5e5\""},
      {DtmLib::DataItemType_Float, com::Variant::Str(L"infinity"), L"the item takes a number, not \"infinity\""},
      {DtmLib::DataItemType_Float, com::Variant::Str(L"5-"), L"the item takes a number, not \"5-\""},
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
  // Beyond the range of a double as well, either way.
  for (const wchar_t* huge : {L"1e39", L"-1e39", L"3.5e38", L"1e400", L"-0.001e99999", L"123456e999999999999999999"}) {
    SCOPED_TRACE(platform::Narrow(huge));
    const std::wstring refusal = DtmLib::NumberRefusal(DtmLib::DataItemType_Float, com::Variant::Str(huge).raw());
    EXPECT_EQ(platform::Narrow(refusal), platform::Narrow(std::wstring(huge) + outside));
  }
  // A value other than 0 that the float would hold as 0 is refused, whether
  // given as text or as a number.
  const wchar_t* const zero =
      L" is too close to 0 for a Float item: the device would hold it as 0 (the smallest value it holds besides 0 is "
      L"1.4E-45 either way)";
  for (const wchar_t* tiny : {L"1e-50", L"-1e-50", L"5e-46", L"1e-300", L"1e-400", L"-1000e-99999",
                              L"0.00001e-999999999999999999999"}) {
    SCOPED_TRACE(platform::Narrow(tiny));
    const std::wstring refusal = DtmLib::NumberRefusal(DtmLib::DataItemType_Float, com::Variant::Str(tiny).raw());
    EXPECT_EQ(platform::Narrow(refusal), platform::Narrow(std::wstring(tiny) + zero));
  }
  EXPECT_NE(DtmLib::NumberRefusal(DtmLib::DataItemType_Float, com::Variant::R8(1e-50).raw()), L"");
  // Other types have no number rule.
  EXPECT_EQ(DtmLib::NumberRefusal(DtmLib::DataItemType_UInt8, com::Variant::Str(L"abc").raw()), L"");
}

TEST(ValueRules, AFloatsTextIsTheShortestThatReadsBackAsThatFloat) {
  struct Row {
    float value;
    const wchar_t* text;
  };
  const Row rows[] = {
      {25.5f, L"25.5"},
      {3e-21f, L"3e-21"},
      {1.23456e-16f, L"1.23456e-16"},
      {-3.0f, L"-3"},
      {0.0f, L"0"},
      {0.1f, L"0.1"},
      {850.00012207031250f, L"850.0001"},
      {1.4e-45f, L"1e-45"},
      // The shortest text of the largest float is beyond it as a double,
      // which a reader refuses: the double's own text, which is not.
      {3.4028235e38f, L"3.4028234663852886e+38"},
      {-3.4028235e38f, L"-3.4028234663852886e+38"},
      {3.4028233e38f, L"3.4028233e+38"},
      {std::numeric_limits<float>::quiet_NaN(), L"NaN"},
      {std::numeric_limits<float>::infinity(), L"inf"},
      {-std::numeric_limits<float>::infinity(), L"-inf"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(platform::Narrow(row.text));
    EXPECT_EQ(platform::Narrow(DtmLib::FloatValueText(row.value)), platform::Narrow(row.text));
  }
  // Every text reads back, as the data set reads it (a VARIANT text to a
  // 32-bit float), as the float it was made of: whole ranges of bit patterns
  // around 0, 1 and the largest float, and a spread across all of them.
  std::vector<std::uint32_t> patterns;
  for (std::uint32_t base : {0x00000001u, 0x00800000u, 0x1F000000u, 0x3F800000u, 0x7F7FFF00u}) {
    for (std::uint32_t i = 0; i < 256; ++i) patterns.push_back(base + i);
  }
  for (std::uint32_t bits = 0; bits < 0x7F800000u; bits += 0x0001F3A7u) patterns.push_back(bits);
  int wrong = 0;
  for (const std::uint32_t bits : patterns) {
    for (const std::uint32_t sign : {0u, 0x80000000u}) {
      float value = 0;
      const std::uint32_t pattern = bits | sign;
      std::memcpy(&value, &pattern, sizeof value);
      com::Variant text = com::Variant::Str(DtmLib::FloatValueText(value));
      com::Variant back;
      if (FAILED(DtmLib::VariantChangeTypeFloat(text.get(), back.get())) || back.vt() != VT_R4 ||
          std::memcmp(&back.raw().fltVal, &value, sizeof value) != 0) {
        if (++wrong <= 5) ADD_FAILURE() << "0x" << std::hex << pattern << " written as "
                                        << platform::Narrow(DtmLib::FloatValueText(value));
      }
    }
  }
  if (wrong > 5) ADD_FAILURE() << wrong << " patterns did not read back in all";
}

// The float a text reads back as, as the data set reads it (a VARIANT text to
// a 32-bit float); nothing when it does not read.
std::optional<float> ReadBack(const std::wstring& text) {
  com::Variant variant = com::Variant::Str(text);
  com::Variant back;
  if (FAILED(DtmLib::VariantChangeTypeFloat(variant.get(), back.get())) || back.vt() != VT_R4) return std::nullopt;
  return back.raw().fltVal;
}

// What "%.20f" writes of the float widened to double, "." before the decimals.
std::wstring TwentyDecimals(float value) {
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, "%.20f", static_cast<double>(value));
  std::string text = buffer;
  for (char& c : text)
    if (c == ',') c = '.';
  return platform::Widen(text);
}

TEST(ValueRules, AFloatIsStoredWithTwentyDecimalsWhereverTheyReadBackAsItsFloat) {
  struct Row {
    float value;
    const wchar_t* text;
  };
  const Row rows[] = {
      {25.5f, L"25.50000000000000000000"},
      {0.1f, L"0.10000000149011611938"},
      {-3.0f, L"-3.00000000000000000000"},
      {0.0f, L"0.00000000000000000000"},
      {850.00012207031250f, L"850.00012207031250000000"},
      {1e-10f, L"0.00000000010000000134"},
      {3.4028235e38f, L"340282346638528859811704183484516925440.00000000000000000000"},
      {-3.4028235e38f, L"-340282346638528859811704183484516925440.00000000000000000000"},
      // Twenty decimals that still name the float, however small.
      {1e-20f, L"0.00000000000000000001"},
      // Twenty decimals that lose the float: the shortest text that keeps it.
      {1.23456e-16f, L"1.23456e-16"},
      {3e-21f, L"3e-21"},
      {-1.4e-45f, L"-1e-45"},
      {std::numeric_limits<float>::infinity(), L"inf"},
      {-std::numeric_limits<float>::infinity(), L"-inf"},
      {std::numeric_limits<float>::quiet_NaN(), L"NaN"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(platform::Narrow(row.text));
    EXPECT_EQ(platform::Narrow(DtmLib::StoredFloatText(row.value)), platform::Narrow(row.text));
  }
  // Across the bit patterns: every stored text reads back as its float, and
  // it is the twenty decimals wherever they read back as that float.
  std::vector<std::uint32_t> patterns;
  for (std::uint32_t base : {0x00000001u, 0x29000000u, 0x2A800000u, 0x3F800000u, 0x7F7FFF00u}) {
    for (std::uint32_t i = 0; i < 256; ++i) patterns.push_back(base + i);
  }
  for (std::uint32_t bits = 0; bits < 0x7F800000u; bits += 0x0001F3A7u) patterns.push_back(bits);
  int wrong = 0;
  for (const std::uint32_t bits : patterns) {
    for (const std::uint32_t sign : {0u, 0x80000000u}) {
      float value = 0;
      const std::uint32_t pattern = bits | sign;
      std::memcpy(&value, &pattern, sizeof value);
      const std::wstring stored = DtmLib::StoredFloatText(value);
      const std::optional<float> back = ReadBack(stored);
      const std::optional<float> fromTwenty = ReadBack(TwentyDecimals(value));
      const bool twentyHolds = fromTwenty && std::memcmp(&*fromTwenty, &value, sizeof value) == 0;
      const std::wstring expected = twentyHolds ? TwentyDecimals(value) : DtmLib::FloatValueText(value);
      if (!back || std::memcmp(&*back, &value, sizeof value) != 0 || stored != expected) {
        if (++wrong <= 5) ADD_FAILURE() << "0x" << std::hex << pattern << " stored as " << platform::Narrow(stored);
      }
    }
  }
  if (wrong > 5) ADD_FAILURE() << wrong << " patterns were not stored as they should be";
}

// An infinity's texts: as the data set keeps it and as a value's text form
// gives it. The value conversions read none of them.
TEST(ValueRules, AnInfinitysTextsAreKnownAndNoOtherText) {
  struct Row {
    const wchar_t* text;
    std::optional<float> infinity;
  };
  const float inf = std::numeric_limits<float>::infinity();
  const Row rows[] = {
      {L"inf", inf}, {L"-inf", -inf}, {L"1.#INF", inf}, {L"-1.#INF", -inf},
      {L"NaN", std::nullopt}, {L"1.#QNAN", std::nullopt}, {L"infinite", std::nullopt}, {L"3.4e38", std::nullopt},
      {L"", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(platform::Narrow(row.text));
    EXPECT_EQ(DtmLib::InfinityOfText(row.text), row.infinity);
  }
  for (const float value : {inf, -inf}) {
    EXPECT_EQ(DtmLib::InfinityOfText(DtmLib::StoredFloatText(value)), value);
    EXPECT_EQ(DtmLib::InfinityOfText(DtmLib::FloatValueText(value)), value);
  }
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
