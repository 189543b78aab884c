// The control runtime's Variant: coercions under both decimal separators, the
// run-time errors they raise, and the text forms the controls show.
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "controls/common/RuntimeVariant.h"

namespace {

using DtmControls::RuntimeError;
using DtmControls::Variant;

// Sets the decimal separator of text conversions for one test and restores it.
class DecimalSeparatorScope {
 public:
  // The separator is state shared by text conversions, so the initialiser saves the old one before
  // the body sets the new one. Scopes that overlap must end in reverse order, or the wrong
  // separator is restored.
  explicit DecimalSeparatorScope(wchar_t separator) : previous_(com::GetDecimalSeparator()) {
    com::SetDecimalSeparator(separator);
  }
  // Running in the destructor, the restore also happens when a loop body leaves by continue or an
  // exception unwinds it, so the next case starts from the earlier separator.
  ~DecimalSeparatorScope() { com::SetDecimalSeparator(previous_); }

 private:
  wchar_t previous_;
};

// The error number a conversion raised; 0 when it raised none.
template <class Action>
long ErrorNumberOf(Action&& action) {
  // An exception of another type is not caught here and fails the test through the test framework.
  // An error numbered 0 would look the same as success.
  try {
    action();
  } catch (const RuntimeError& e) {
    return e.number();
  }
  return 0;
}

struct CoercionCase {
  const char* what;
  Variant input;
  VARTYPE target;
  wchar_t separator;
  std::wstring expectedText;  // the result's text form under the same separator
  long expectedError;         // 0: the conversion succeeds
};

// A half goes to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. The range check
// follows the rounding: 32767.5 lies between 32767 and 32768, the even one is 32768, and that no
// longer fits 16 bits, so error 6 is raised. 255.5 to a byte becomes 256 and fails in the same
// way.
TEST(RuntimeVariantTest, CoercionsRoundHalfToEvenReadTheSeparatorAndRaiseRuntimeErrors) {
  // The rows expect 6 for a value out of range, 13 for text that cannot be read as the target, and
  // 94 for null. An empty variant is not null: it converts to 0 or to empty text. A separator from
  // the other setting is refused, not skipped, so "1.5" under comma raises 13 and does not become
  // 15.
  const CoercionCase cases[] = {
      {"2.5 to 16-bit", Variant::Double(2.5), VT_I2, L'.', L"2", 0},
      {"3.5 to 16-bit", Variant::Double(3.5), VT_I2, L'.', L"4", 0},
      {"-2.5 to 16-bit", Variant::Double(-2.5), VT_I2, L'.', L"-2", 0},
      {"text 2.5 to 16-bit", Variant::Text(L"2.5"), VT_I2, L'.', L"2", 0},
      {"text 2,5 to 16-bit under comma", Variant::Text(L"2,5"), VT_I2, L',', L"2", 0},
      {"text 3,5 to 32-bit under comma", Variant::Text(L" 3,5 "), VT_I4, L',', L"4", 0},
      {"32767.5 rounds out of 16-bit", Variant::Double(32767.5), VT_I2, L'.', L"", 6},
      {"text 40000 to 16-bit", Variant::Text(L"40000"), VT_I2, L'.', L"", 6},
      {"text 40000 to 32-bit", Variant::Text(L"40000"), VT_I4, L'.', L"40000", 0},
      {"255.5 to byte", Variant::Double(255.5), VT_UI1, L'.', L"", 6},
      {"-1 to byte", Variant::Long(-1), VT_UI1, L'.', L"", 6},
      {"true to 16-bit", Variant::Boolean(true), VT_I2, L'.', L"-1", 0},
      {"empty to 32-bit", Variant(), VT_I4, L'.', L"0", 0},
      {"text abc to 16-bit", Variant::Text(L"abc"), VT_I2, L'.', L"", 13},
      {"null to 16-bit", Variant::Null(), VT_I2, L'.', L"", 94},
      {"text 1.5 to double", Variant::Text(L"1.5"), VT_R8, L'.', L"1.5", 0},
      {"text 1,5 to double under comma", Variant::Text(L"1,5"), VT_R8, L',', L"1,5", 0},
      {"text 1.5 to double under comma", Variant::Text(L"1.5"), VT_R8, L',', L"", 13},
      {"text 1,5 to double under point", Variant::Text(L"1,5"), VT_R8, L'.', L"", 13},
      {"text abc to double", Variant::Text(L"abc"), VT_R8, L'.', L"", 13},
      {"null to double", Variant::Null(), VT_R8, L'.', L"", 94},
      {"text True to Boolean", Variant::Text(L"True"), VT_BOOL, L'.', L"True", 0},
      {"text false to Boolean", Variant::Text(L"false"), VT_BOOL, L'.', L"False", 0},
      {"7 to Boolean", Variant::Long(7), VT_BOOL, L'.', L"True", 0},
      {"0 to Boolean", Variant::Double(0), VT_BOOL, L'.', L"False", 0},
      {"text yes to Boolean", Variant::Text(L"yes"), VT_BOOL, L'.', L"", 13},
      {"null to Boolean", Variant::Null(), VT_BOOL, L'.', L"", 94},
      {"null to text", Variant::Null(), VT_BSTR, L'.', L"", 94},
      {"empty to text", Variant(), VT_BSTR, L'.', L"", 0},
  };
  for (const CoercionCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Lives to the end of the pass, because both the conversion and the ToText call below read the
    // separator.
    DecimalSeparatorScope separator(c.separator);
    Variant result;
    const long error = ErrorNumberOf([&] { result = c.input.ConvertTo(c.target); });
    EXPECT_EQ(error, c.expectedError);
    // After an expected error, result was not assigned, so its type and text have nothing to show.
    // The empty expectedText of those rows is not compared.
    if (c.expectedError != 0) continue;
    EXPECT_EQ(result.Type(), c.target);
    EXPECT_EQ(result.ToText(), c.expectedText);
  }
}

// ToInteger is the 16-bit accessor and ToLong the 32-bit one, so text 40000 passes through ToLong
// but raises 6 from ToInteger. No separator is set here, so the texts with a point rely on the
// point being in force when the test starts.
TEST(RuntimeVariantTest, TypedAccessorsGiveTheConvertedValueOrTheError) {
  EXPECT_EQ(Variant::Double(2.5).ToInteger(), 2);
  EXPECT_EQ(Variant::Text(L"40000").ToLong(), 40000);
  EXPECT_EQ(Variant::Double(254.5).ToByte(), 254);
  EXPECT_DOUBLE_EQ(Variant::Text(L"-0.25").ToDouble(), -0.25);
  EXPECT_FLOAT_EQ(Variant::Text(L"1.25").ToSingle(), 1.25f);
  EXPECT_TRUE(Variant::Text(L"TRUE").ToBool());
  EXPECT_DOUBLE_EQ(Variant::Long(2).ToDate(), 2.0);

  EXPECT_EQ(ErrorNumberOf([] { Variant::Text(L"40000").ToInteger(); }), 6);
  EXPECT_EQ(ErrorNumberOf([] { Variant::Text(L"x").ToDouble(); }), 13);
  EXPECT_EQ(ErrorNumberOf([] { Variant::Null().ToText(); }), 94);
  EXPECT_EQ(ErrorNumberOf([] { Variant::Null().ToBool(); }), 94);
  // The largest finite single is about 3.4e38, so 1e300 must raise an overflow and not turn into
  // an infinity.
  EXPECT_EQ(ErrorNumberOf([] { Variant::Double(1e300).ToSingle(); }), 6);
}

struct TextCase {
  const char* what;
  Variant input;
  wchar_t separator;
  std::wstring text;
};

TEST(RuntimeVariantTest, TextFormsUseTrueFalseFifteenDigitsAndTheSeparator) {
  // Fifteen significant digits hide binary rounding: 0.1 + 0.2 is stored as about
  // 0.30000000000000004 and shows as 0.3. A single gets seven digits, since 1.1f widened to double
  // is about 1.10000002. Exponents carry a sign and at least two digits. Text is passed through
  // untouched, so " 1.50 " keeps its blanks and its point even under comma.
  const TextCase cases[] = {
      {"true", Variant::Boolean(true), L'.', L"True"},
      {"false", Variant::Boolean(false), L',', L"False"},
      {"one third", Variant::Double(1.0 / 3.0), L'.', L"0.333333333333333"},
      {"one third under comma", Variant::Double(1.0 / 3.0), L',', L"0,333333333333333"},
      {"0.1 + 0.2 at 15 digits", Variant::Double(0.1 + 0.2), L'.', L"0.3"},
      {"large", Variant::Double(1e20), L'.', L"1E+20"},
      {"small", Variant::Double(1.5e-7), L',', L"1,5E-07"},
      {"whole double", Variant::Double(40000), L',', L"40000"},
      {"single at 7 digits", Variant::Single(1.1f), L'.', L"1.1"},
      {"16-bit", Variant::Integer(-7), L'.', L"-7"},
      {"byte", Variant::Byte(255), L'.', L"255"},
      {"text stays", Variant::Text(L" 1.50 "), L',', L" 1.50 "},
      {"empty", Variant(), L'.', L""},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.what);
    DecimalSeparatorScope separator(c.separator);
    EXPECT_EQ(c.input.ToText(), c.text);
  }
}

TEST(RuntimeVariantTest, ByReferenceValuesAreCopiedAsWhatTheyReferTo) {
  VARIANT inner;
  // VariantInit sets the type to empty and no more, so type and value are filled in by hand. The
  // VARIANTs in this test hold plain numbers or borrowed pointers, so none of them needs
  // VariantClear.
  VariantInit(&inner);
  inner.vt = VT_R8;
  inner.dblVal = 2.5;
  VARIANT byRefVariant;
  VariantInit(&byRefVariant);
  // With these flags pvarVal points at another VARIANT. The copy must take on the type of that
  // inner value, here VT_R8, and drop the by-reference flag.
  byRefVariant.vt = VT_BYREF | VT_VARIANT;
  byRefVariant.pvarVal = &inner;
  const Variant fromVariant(byRefVariant);
  EXPECT_EQ(fromVariant.Type(), VT_R8);
  EXPECT_EQ(fromVariant.ToInteger(), 2);

  SHORT key = 65;
  VARIANT byRefShort;
  VariantInit(&byRefShort);
  byRefShort.vt = VT_BYREF | VT_I2;
  byRefShort.byref = &key;
  const Variant fromShort(byRefShort);
  key = 66;  // the copy does not follow the reference
  EXPECT_EQ(fromShort.Type(), VT_I2);
  EXPECT_EQ(fromShort.ToInteger(), 65);

  VARIANT nullVariant;
  VariantInit(&nullVariant);
  nullVariant.vt = VT_NULL;
  // byRefVariant still has its by-reference type, so changing the pointer is enough to refer to
  // another value. The null must survive the copy as a null and not become empty.
  byRefVariant.pvarVal = &nullVariant;
  EXPECT_TRUE(Variant(byRefVariant).IsNull());
}

struct FormatCase {
  const char* what;
  Variant input;
  wchar_t separator;
  std::wstring text;
};

TEST(RuntimeVariantTest, GeneralNumberWritesNumbersWithoutGroupingAndLeavesOtherTexts) {
  // Numeric text is read and written anew, so "12.50" loses its last zero, while text that is no
  // number comes back as it was. A Boolean is formatted as the number behind it, -1 for true, and
  // not as the word True that ToText gives.
  const FormatCase cases[] = {
      {"fraction", Variant::Double(1234567.5), L'.', L"1234567.5"},
      {"fraction under comma", Variant::Double(1234567.5), L',', L"1234567,5"},
      {"numeric text", Variant::Text(L"12.50"), L'.', L"12.5"},
      {"numeric text under comma", Variant::Text(L"12,50"), L',', L"12,5"},
      {"text that is no number", Variant::Text(L"abc"), L'.', L"abc"},
      {"16-bit", Variant::Integer(40), L'.', L"40"},
      {"Boolean as its number", Variant::Boolean(true), L'.', L"-1"},
      {"date as its serial number", Variant::Date(45000.5), L'.', L"45000.5"},
      {"empty", Variant(), L'.', L""},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.what);
    DecimalSeparatorScope separator(c.separator);
    const Variant formatted = DtmControls::FormatGeneralNumber(c.input);
    // The empty input has to satisfy this too: its result is a string of length zero, not an empty
    // variant.
    EXPECT_EQ(formatted.Type(), VT_BSTR);
    EXPECT_EQ(formatted.ToText(), c.text);
  }

  // Null is handed on as null, where ToText on the same value raises 94.
  EXPECT_TRUE(DtmControls::FormatGeneralNumber(Variant::Null()).IsNull());
  // A value that is no number reads "NaN", as every text of a value spells
  // it; an infinity keeps the runtime's own "#" text.
  EXPECT_EQ(DtmControls::FormatGeneralNumber(Variant::Double(std::numeric_limits<double>::quiet_NaN())).ToText(),
            L"NaN");
  for (double special : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
    // Looks for the "#" alone, so the test does not depend on the rest of the text for either
    // infinity.
    EXPECT_NE(DtmControls::FormatGeneralNumber(Variant::Double(special)).ToText().find(L'#'), std::wstring::npos)
        << special;
  }
}

}  // namespace
