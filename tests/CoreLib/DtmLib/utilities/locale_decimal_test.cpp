// Decimal separators of the user's locale and the float / string conversions.
#include <gtest/gtest.h>

#include <string>

#include "CoreLib/DtmLib/Utilities.h"

namespace {

// The decimal separator outlives a single test, and some tests change it midway. Setting a comma
// before and a full stop after each test keeps them independent of their order.
class LocaleDecimalTest : public ::testing::Test {
 protected:
  void SetUp() override { com::SetDecimalSeparator(L','); }
  void TearDown() override { com::SetDecimalSeparator(L'.'); }
};

// The type tag is not checked here, so the variant must already be known to hold a VT_BSTR.
std::wstring Text(const VARIANT& v) { return com::BstrToWString(v.bstrVal); }

TEST_F(LocaleDecimalTest, SeparatorReplacementBothWays) {
  // The replacement works character by character without parsing numbers, so the full stop that
  // ends the text is changed as well.
  EXPECT_EQ(DtmLib::ToLocaleDecimal(L"1.5 / 2.25."), L"1,5 / 2,25,");
  EXPECT_EQ(DtmLib::FromLocaleDecimal(L"1,5;2,25"), L"1.5;2.25");
  EXPECT_EQ(DtmLib::ToLocaleDecimal(L""), L"");
  // With a full stop as separator both directions replace it by itself, and the comma in "1,5" is
  // an ordinary character that stays.
  com::SetDecimalSeparator(L'.');
  EXPECT_EQ(DtmLib::ToLocaleDecimal(L"1.5"), L"1.5");
  EXPECT_EQ(DtmLib::FromLocaleDecimal(L"1,5"), L"1,5");
}

TEST_F(LocaleDecimalTest, FloatFromTextWithAFullStopUnderAnyLocale) {
  // Under the comma locale "1.5" has to become "1,5" before it can be converted; under the other
  // it fits as it is.
  for (wchar_t separator : {L',', L'.'}) {
    com::SetDecimalSeparator(separator);
    const com::Variant source = com::Variant::Str(L"1.5");
    com::Variant dest;
    ASSERT_EQ(DtmLib::VariantChangeTypeFloat(source.get(), dest.get()), S_OK) << char(separator);
    EXPECT_EQ(dest.vt(), VT_R4);
    // 1.5 is exactly representable as a float, as are 2.25 and -0.25 below, so comparing for
    // equality is sound.
    EXPECT_EQ(dest.raw().fltVal, 1.5f);
    // The source keeps its own text.
    EXPECT_EQ(Text(source.raw()), L"1.5");
  }
}

TEST_F(LocaleDecimalTest, FloatFromOtherTypesAndFailures) {
  com::Variant dest;
  const com::Variant r8 = com::Variant::R8(2.25);
  ASSERT_EQ(DtmLib::VariantChangeTypeFloat(r8.get(), dest.get()), S_OK);
  EXPECT_EQ(dest.vt(), VT_R4);
  EXPECT_EQ(dest.raw().fltVal, 2.25f);

  const com::Variant word = com::Variant::Str(L"a.b");
  HRESULT hr = DtmLib::VariantChangeTypeFloat(word.get(), dest.get());
  EXPECT_EQ(hr, DISP_E_TYPEMISMATCH);
  // The adapted text "a,b" must not reach the source, not even when the conversion fails.
  EXPECT_EQ(Text(word.raw()), L"a.b");

  // One variant as source and destination: converted in place ...
  com::Variant same = com::Variant::Str(L"-0.25");
  ASSERT_EQ(DtmLib::VariantChangeTypeFloat(same.get(), same.get()), S_OK);
  EXPECT_EQ(same.vt(), VT_R4);
  EXPECT_EQ(same.raw().fltVal, -0.25f);
  // ... and after a failure it holds the adapted text.
  com::Variant bad = com::Variant::Str(L"x.5");
  EXPECT_TRUE(FAILED(DtmLib::VariantChangeTypeFloat(bad.get(), bad.get())));
  ASSERT_EQ(bad.vt(), VT_BSTR);
  EXPECT_EQ(Text(bad.raw()), L"x,5");

  EXPECT_EQ(DtmLib::VariantChangeTypeFloat(nullptr, dest.get()), E_POINTER);
}

// The type of the source decides: VT_R4 and VT_BSTR end up with a full stop, while a double keeps
// the comma. In a text each comma is replaced, wherever it stands.
TEST_F(LocaleDecimalTest, StringUsesAFullStopForFloatsAndTextsOnly) {
  struct Case {
    const char* label;
    com::Variant source;
    std::wstring text;
  } cases[] = {
      {"float", com::Variant::R4(1.5f), L"1.5"},
      {"text with the locale's separator", com::Variant::Str(L"1,5 and 2,5"), L"1.5 and 2.5"},
      {"double keeps the locale's form", com::Variant::R8(1.5), L"1,5"},
      {"integer", com::Variant::I4(-42), L"-42"},
  };
  // The cases are not const because the second conversion overwrites the source. It starts from
  // the same value as the first, which wrote to dest.
  for (auto& c : cases) {
    com::Variant dest;
    ASSERT_EQ(DtmLib::VariantChangeTypeString(c.source.get(), dest.get()), S_OK) << c.label;
    ASSERT_EQ(dest.vt(), VT_BSTR) << c.label;
    EXPECT_EQ(Text(dest.raw()), c.text) << c.label;
    // The same conversion in place.
    ASSERT_EQ(DtmLib::VariantChangeTypeString(c.source.get(), c.source.get()), S_OK) << c.label;
    // In place the source type is lost on conversion, yet the double must still give "1,5" and the
    // float "1.5".
    EXPECT_EQ(Text(c.source.raw()), c.text) << c.label;
  }
}

TEST_F(LocaleDecimalTest, StringReturnsTheConversionFailure) {
  const com::Variant null = com::Variant::Null();  // has no text form
  com::Variant dest;
  EXPECT_EQ(DtmLib::VariantChangeTypeString(null.get(), dest.get()), DISP_E_TYPEMISMATCH);
  // After a failure dest holds no string, so a caller must look at the result before reading
  // bstrVal.
  EXPECT_NE(dest.vt(), VT_BSTR);
}

}  // namespace
