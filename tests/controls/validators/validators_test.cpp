// The discrete, length and range validators against "validators" fragments:
// which definition decides, open and carried-over bounds, numeric comparison
// whatever the data type, and the conversion errors.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "controls/common/Validators.h"

namespace {

using controls::DiscreteValidator;
using controls::LengthValidator;
using controls::RangeValidator;
using controls::RuntimeError;

// Feeds small XML fragments and a value to three validators and compares the verdict, the run-time
// error number and the error string left behind. The bulk of the cases are table rows:
// RunValidatorCases walks them, and RunValidatorCase parses the fragment, builds fresh validators
// so that nothing carries over between rows, calls the one the row's kind picks and hands its
// error string back for comparison. The last two tests call the validators directly, because they
// need what a row cannot express: one validator used several times in a row, and a changed decimal
// separator.
enum class Kind { Discrete, Length, Range };

// Rows are filled by position. The last two members have defaults, so a row may stop after valid;
// a row that gives an error string must also give the error number before it. Length rows leave
// dataType empty because that validator takes none.
struct ValidatorCase {
  const char* what;
  Kind kind;
  const wchar_t* fragment;
  const wchar_t* dataType;
  com::Variant value;
  std::optional<bool> valid;  // none: the run-time error below
  // Compared only when Validate throws. Rows that expect a verdict carry 0 here merely to reach
  // errorString.
  LONG error = 0;
  // Checked for rows that throw as well: the null value rows for length and range still expect
  // "Length" and "Range", so the string has to be taken over before the value's conversion fails.
  const wchar_t* errorString = L"";
};

// Runs one case on a fresh validator; returns its error string.
std::wstring RunValidatorCase(const ValidatorCase& c) {
  xml::Document document;
  // EXPECT rather than ASSERT, since ASSERT macros return without a value and this function
  // returns a string.
  EXPECT_TRUE(document.loadXML(c.fragment)) << "fragment does not parse";
  const xml::Node node = document.documentElement();
  // Declared outside the try block so that the error string can still be read after an exception.
  DiscreteValidator discrete;
  LengthValidator length;
  RangeValidator range;
  try {
    bool valid = false;
    switch (c.kind) {
      case Kind::Discrete: valid = discrete.Validate(node, c.dataType, c.value); break;
      case Kind::Length: valid = length.Validate(node, c.value); break;
      case Kind::Range: valid = range.Validate(node, c.dataType, c.value); break;
    }
    // Tests whether a verdict is expected, not which one: a row with valid = false enters this
    // branch too, and *c.valid is the verdict itself.
    if (c.valid) {
      EXPECT_EQ(valid, *c.valid);
    } else {
      // Reached when Validate returned normally although the row expects a run-time error.
      ADD_FAILURE() << "answered " << valid << " instead of run-time error " << c.error;
    }
  } catch (const RuntimeError& error) {
    // A throw in a row that holds a verdict fails here, and again below unless the number happens
    // to be the row's default of 0.
    EXPECT_FALSE(c.valid.has_value()) << "run-time error " << error.number;
    EXPECT_EQ(error.number, c.error);
  }
  switch (c.kind) {
    case Kind::Discrete: return discrete.ErrorString();
    case Kind::Length: return length.ErrorString();
    case Kind::Range: return range.ErrorString();
  }
  // Every enumerator returns above; this only gives the function a result for a value outside the
  // enumeration.
  return {};
}

// The row's name goes into the trace, so a failure inside RunValidatorCase can be told from its
// neighbours. A failed row does not stop the ones after it.
void RunValidatorCases(const std::vector<ValidatorCase>& cases) {
  for (const ValidatorCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(RunValidatorCase(c), c.errorString);
  }
}

// Two matches in one element. B stands last, so B is accepted and A is refused although match1
// names it.
constexpr const wchar_t* kAThenB =
    L"<validators><discreteValidation errorString='Not allowed' match1='A' match2='B'/></validators>";

// The data type decides how a match is compared: the number 1 against '1.0' is equal as float, but
// as String the texts "1" and "1.0" differ. The errors follow from the conversions: 300 does not
// fit a byte (6), Null has no text (94), and 'one' is no Int16 (13).
TEST(DiscreteValidator, TheLastMatchDecidesInTheDataTypesTerms) {
  // An element without a match attribute compares nothing. 'matc' is too short for the prefix, so
  // the value z stays valid there; after an element that already refused y, a matchless one leaves
  // it refused.
  RunValidatorCases({
      {"last match", Kind::Discrete, kAThenB, L"String", com::Variant::Str(L"B"), true, 0, L"Not allowed"},
      {"earlier match", Kind::Discrete, kAThenB, L"String", com::Variant::Str(L"A"), false, 0, L"Not allowed"},
      {"texts case-sensitive", Kind::Discrete, kAThenB, L"String", com::Variant::Str(L"b"), false, 0,
       L"Not allowed"},
      {"float compares values", Kind::Discrete, L"<validators><discreteValidation match='1.0'/></validators>",
       L"float", com::Variant::I4(1), true},
      {"string compares texts", Kind::Discrete, L"<validators><discreteValidation match='1.0'/></validators>",
       L"String", com::Variant::I4(1), false},
      {"match prefix in any letter case", Kind::Discrete,
       L"<validators><discreteValidation MATCHes='x' Match_2='y'/></validators>", L"String",
       com::Variant::Str(L"y"), true},
      {"attributes that do not begin with match", Kind::Discrete,
       L"<validators><discreteValidation matc='x' value='y'/></validators>", L"String", com::Variant::Str(L"z"),
       true},
      {"a later element without matches keeps the result", Kind::Discrete,
       L"<validators><discreteValidation match='x'/><discreteValidation errorString='E'/></validators>",
       L"String", com::Variant::Str(L"y"), false, 0, L"E"},
      {"the last element decides", Kind::Discrete,
       L"<validators><discreteValidation match='x'/><discreteValidation match='y'/></validators>", L"String",
       com::Variant::Str(L"x"), false},
      {"other validators' elements are ignored", Kind::Discrete,
       L"<validators><rangeValidation min='0' max='1' errorString='R'/></validators>", L"Float",
       com::Variant::I4(5), true},
      {"byte out of range", Kind::Discrete, L"<validators><discreteValidation match='1'/></validators>",
       L"Byte", com::Variant::I4(300), std::nullopt, 6},
      {"null value", Kind::Discrete, L"<validators><discreteValidation match='1'/></validators>", L"String",
       com::Variant::Null(), std::nullopt, 94},
      {"not a number", Kind::Discrete, L"<validators><discreteValidation match='one'/></validators>", L"Int16",
       com::Variant::I4(1), std::nullopt, 13},
  });
}

TEST(LengthValidator, CountsTheCharactersOfTheTextForm) {
  // Both bounds are inclusive: two and four characters pass, one and five fail.
  constexpr const wchar_t* kTwoToFour =
      L"<validators><lengthValidation min='2' max='4' errorString='Length'/></validators>";
  // 1.25 counts as four characters and 1.125 as five; False has five. An empty min is skipped
  // without an error, unlike 'two', and the max of 3 still refuses "abcd". A second element
  // without bounds keeps 2 to 4, while max='9' lets five characters through.
  RunValidatorCases({
      {"shortest", Kind::Length, kTwoToFour, L"", com::Variant::Str(L"ab"), true, 0, L"Length"},
      {"longest", Kind::Length, kTwoToFour, L"", com::Variant::Str(L"abcd"), true, 0, L"Length"},
      {"too short", Kind::Length, kTwoToFour, L"", com::Variant::Str(L"a"), false, 0, L"Length"},
      {"too long", Kind::Length, kTwoToFour, L"", com::Variant::Str(L"abcde"), false, 0, L"Length"},
      {"number as text", Kind::Length, kTwoToFour, L"", com::Variant::R8(1.25), true, 0, L"Length"},
      {"number as longer text", Kind::Length, kTwoToFour, L"", com::Variant::R8(1.125), false, 0, L"Length"},
      {"boolean as its word", Kind::Length, L"<validators><lengthValidation min='5' max='5'/></validators>", L"",
       com::Variant::Bool(false), true},
      {"no max is open", Kind::Length, L"<validators><lengthValidation min='2'/></validators>", L"",
       com::Variant::Str(std::wstring(500, L'x')), true},
      {"no min is open", Kind::Length, L"<validators><lengthValidation max='3'/></validators>", L"",
       com::Variant::Str(L""), true},
      {"empty bound is open", Kind::Length, L"<validators><lengthValidation min='' max='3'/></validators>", L"",
       com::Variant::Str(L"abcd"), false},
      {"bounds carry over", Kind::Length,
       L"<validators><lengthValidation min='2' max='4'/><lengthValidation errorString='Later'/></validators>",
       L"", com::Variant::Str(L"abcde"), false, 0, L"Later"},
      {"a later bound replaces an earlier one", Kind::Length,
       L"<validators><lengthValidation min='2' max='4'/><lengthValidation max='9'/></validators>", L"",
       com::Variant::Str(L"abcde"), true},
      {"bound not a number", Kind::Length, L"<validators><lengthValidation min='two'/></validators>", L"",
       com::Variant::Str(L"abc"), std::nullopt, 13},
      {"null value", Kind::Length, kTwoToFour, L"", com::Variant::Null(), std::nullopt, 94, L"Length"},
  });
}

TEST(RangeValidator, ComparesNumbersWhateverTheDataTypeConvertsTo) {
  constexpr const wchar_t* kPercent =
      L"<validators><rangeValidation min='0' max='100' errorString='Range'/></validators>";
  // As texts "9" would sort after "100", so the UInt16 row passes only if numbers are compared.
  // With Int16, 2.5 becomes 2 and meets the max of 2. For Byte, 300 raises error 6 whether it is
  // the value or the bound.
  RunValidatorCases({
      {"float inside", Kind::Range, kPercent, L"Float", com::Variant::I4(50), true, 0, L"Range"},
      {"float at max", Kind::Range, kPercent, L"Float", com::Variant::Str(L"100"), true, 0, L"Range"},
      {"float above", Kind::Range, kPercent, L"Float", com::Variant::I4(150), false, 0, L"Range"},
      {"float below", Kind::Range, kPercent, L"Float", com::Variant::R8(-0.5), false, 0, L"Range"},
      // Types that convert to text still compare as numbers.
      {"text type inside", Kind::Range, kPercent, L"UInt8", com::Variant::I4(50), true, 0, L"Range"},
      {"text type above", Kind::Range, kPercent, L"UInt8", com::Variant::I4(150), false, 0, L"Range"},
      {"text type entered as text", Kind::Range, kPercent, L"UInt16", com::Variant::Str(L"9"), true, 0,
       L"Range"},
      {"int16 rounds half to even", Kind::Range,
       L"<validators><rangeValidation min='0' max='2'/></validators>", L"Int16", com::Variant::R8(2.5), true},
      {"no max is open", Kind::Range, L"<validators><rangeValidation min='10'/></validators>", L"Int32",
       com::Variant::I4(1000000), true},
      {"no min is open, even for a byte", Kind::Range, L"<validators><rangeValidation max='10'/></validators>",
       L"Byte", com::Variant::I4(0), true},
      {"bounds carry over", Kind::Range,
       L"<validators><rangeValidation min='0' max='10'/><rangeValidation errorString='Later'/></validators>",
       L"Float", com::Variant::I4(11), false, 0, L"Later"},
      {"the last element decides", Kind::Range,
       L"<validators><rangeValidation min='0' max='10'/><rangeValidation max='20'/></validators>", L"Float",
       com::Variant::I4(15), true},
      {"value too big for a byte", Kind::Range, L"<validators><rangeValidation max='10'/></validators>", L"Byte",
       com::Variant::I4(300), std::nullopt, 6},
      {"bound too big for a byte", Kind::Range, L"<validators><rangeValidation max='300'/></validators>",
       L"Byte", com::Variant::I4(3), std::nullopt, 6},
      {"value not a number", Kind::Range, kPercent, L"Float", com::Variant::Str(L"abc"), std::nullopt, 13,
       L"Range"},
      {"text type value not a number", Kind::Range, kPercent, L"UInt8", com::Variant::Str(L"abc"), std::nullopt,
       13, L"Range"},
      {"bound not a number", Kind::Range, L"<validators><rangeValidation min='low'/></validators>", L"String",
       com::Variant::I4(1), std::nullopt, 13},
      {"null value", Kind::Range, kPercent, L"Float", com::Variant::Null(), std::nullopt, 94, L"Range"},
  });
}

TEST(Validators, WithoutAValidatorsElementEveryValueIsValidAndTheErrorStringStays) {
  xml::Document document;
  ASSERT_TRUE(document.loadXML(L"<root><validators><rangeValidation min='0' max='1' errorString='First'/>"
                               L"<lengthValidation max='1' errorString='First'/>"
                               L"<discreteValidation match='x' errorString='First'/></validators>"
                               L"<other><rangeValidation min='0' max='1' errorString='Other'/></other></root>"));
  // The literal has no blanks between the elements, so the first child is the validators element
  // itself and its sibling is the other one.
  const xml::Node validators = document.documentElement().firstChild();
  const xml::Node other = validators.nextSibling();
  // 55 breaks all three rules: it is outside 0 to 1, has two characters where one is allowed, and
  // is not x.
  const com::Variant value = com::Variant::I4(55);
  RangeValidator range;
  LengthValidator length;
  DiscreteValidator discrete;
  // These three refusals must come first: they put "First" into each validator, which the checks
  // further down expect to find unchanged.
  EXPECT_FALSE(range.Validate(validators, L"Float", value));
  EXPECT_FALSE(length.Validate(validators, value));
  EXPECT_FALSE(discrete.Validate(validators, L"String", value));
  // The second node is default-constructed and refers to no element.
  for (const xml::Node& node : {other, xml::Node()}) {
    EXPECT_TRUE(range.Validate(node, L"Float", value));
    EXPECT_TRUE(length.Validate(node, value));
    EXPECT_TRUE(discrete.Validate(node, L"String", value));
  }
  // "Other" would show that the range definition under the wrong parent had been read.
  EXPECT_EQ(range.ErrorString(), L"First");
  EXPECT_EQ(length.ErrorString(), L"First");
  EXPECT_EQ(discrete.ErrorString(), L"First");
  // A valid value does not clear it either.
  EXPECT_TRUE(range.Validate(validators, L"Float", com::Variant::I4(1)));
  EXPECT_EQ(range.ErrorString(), L"First");
}

TEST(Validators, NumbersInTextsFollowTheDecimalSeparator) {
  // Stores the separator on construction and puts it back on destruction, so that a return from
  // the ASSERT below restores it too.
  struct SeparatorGuard {
    wchar_t previous = com::GetDecimalSeparator();
    ~SeparatorGuard() { com::SetDecimalSeparator(previous); }
  } guard;
  // Must come after the guard, which would otherwise store the comma as the previous value.
  com::SetDecimalSeparator(L',');
  xml::Document document;
  ASSERT_TRUE(document.loadXML(L"<validators><rangeValidation min='0,5' max='1,5'/>"
                               L"<discreteValidation match='1,0'/></validators>"));
  RangeValidator range;
  DiscreteValidator discrete;
  // 1,25 lies between 0,5 and 1,5; the 1.75 in the next line does not. The last check reads '1,0'
  // as the number 1.
  EXPECT_TRUE(range.Validate(document.documentElement(), L"Float", com::Variant::Str(L"1,25")));
  EXPECT_FALSE(range.Validate(document.documentElement(), L"Float", com::Variant::R8(1.75)));
  EXPECT_TRUE(discrete.Validate(document.documentElement(), L"float", com::Variant::I4(1)));
}

}  // namespace
