// The exported validators, run with the DTM object's helper fed by the test double.
#include <gtest/gtest.h>

#include "CoreLib/DtmLib/Configuration/DtmConfigurationHelper.h"
#include "CoreLib/DtmLib/Configuration/Validators.h"
#include "tests/CoreLib/DtmLib/config/config_test_support.h"

using namespace DtmLib;
using config_test::ConfigServingDtm;

namespace {

using ValidatorFunction = VARIANT_BOOL (*)(const wchar_t*, IGenericDtm*, VARIANT, BSTR*, DtmConfigurationHelper*);

// One row of the table below. The answer and the error text are checked apart because a refusal
// can come without a text: a value outside the limits brings the item's configured text, while a
// value that does not convert, such as "abc" for COUNT, gives false and leaves the error null. The
// separator stands last with a default, so a row names it just when it needs a comma.
struct Case {
  const char* what;
  ValidatorFunction validator;
  const wchar_t* item;
  com::Variant value;
  bool valid;
  const wchar_t* errorText;  // null: no error text set
  wchar_t decimalSeparator = L'.';  // of the user's locale during the call
};

// Holds the decimal separator at a chosen value for one scope. It changes state outside the
// object, so it has to be a named local that lives until the validator has returned.
class DecimalSeparator {
 public:
  // The initializer reads the separator in force before the body replaces it; in the other order
  // the destructor would put the test's own value back.
  explicit DecimalSeparator(wchar_t separator) : previous_(com::GetDecimalSeparator()) {
    com::SetDecimalSeparator(separator);
  }
  ~DecimalSeparator() { com::SetDecimalSeparator(previous_); }

 private:
  wchar_t previous_;
};

}  // namespace

// Runs both validators against one loaded configuration. COUNT shows the pattern: with limits 0
// and 100, the values 0 and 100 pass while -1 and 101 fail with "Count out of range".
TEST(ExportedValidators, AnswerAtTheEdgesOfTheConfiguredLimits) {
  DtmConfigurationPtr configuration = config_test::LoadFixture();
  ASSERT_TRUE(configuration);
  auto dtm = com::MakeObject<ConfigServingDtm>(configuration);
  DtmConfigurationHelper helper;
  helper.SetConfiguration(configuration);
  helper.SetGenericDtm(com::ComPtr<IGenericDtm>(dtm.get()));

  // Rows with a comma separator prove that the measured text does not follow the locale. FOUR
  // takes 1.25, whose text "1.25" has four characters, and refuses 1.5, whose text "1.5" has
  // three.
  const Case cases[] = {
      // Int16 compares as I4; both limits inclusive.
      {"int16 lower limit", RangeValidator, L"COUNT", com::Variant::I4(0), true, nullptr},
      {"int16 upper limit", RangeValidator, L"COUNT", com::Variant::I2(100), true, nullptr},
      {"int16 above", RangeValidator, L"COUNT", com::Variant::I4(101), false, L"Count out of range"},
      {"int16 below", RangeValidator, L"COUNT", com::Variant::I4(-1), false, L"Count out of range"},
      {"int16 from text", RangeValidator, L"COUNT", com::Variant::Str(L"50"), true, nullptr},
      {"letters do not convert", RangeValidator, L"COUNT", com::Variant::Str(L"abc"), false, nullptr},
      {"interface value", RangeValidator, L"COUNT", com::Variant::Unknown(dtm.get()), false, nullptr},
      // Float compares as R4.
      {"float upper limit", RangeValidator, L"SCALE", com::Variant::R8(2.5), true, nullptr},
      {"float lower limit", RangeValidator, L"SCALE", com::Variant::R4(-1.5f), true, nullptr},
      {"float above", RangeValidator, L"SCALE", com::Variant::R4(2.6f), false, L"Scale"},
      // UInt8 compares as I2.
      {"uint8 inside", RangeValidator, L"SMALL", com::Variant::UI1(10), true, nullptr},
      {"uint8 above", RangeValidator, L"SMALL", com::Variant::I4(21), false, L"Small"},
      // Bool compares as BOOL (true is -1, below the limit false).
      {"bool at limit", RangeValidator, L"FLAG", com::Variant::Bool(false), true, nullptr},
      {"bool below", RangeValidator, L"FLAG", com::Variant::Bool(true), false, L"Flag"},
      // Incomplete configuration: the range validator refuses.
      {"range without validator element", RangeValidator, L"UNTYPED", com::Variant::I4(1), false, nullptr},
      {"range without definition", RangeValidator, L"NOPE", com::Variant::I4(1), false, nullptr},
      // Length, with min 1 and max 8.
      {"empty text too short", LengthValidator, L"TAG_DESC", com::Variant::Str(L""), false, L"Text too long"},
      {"eight characters", LengthValidator, L"TAG_DESC", com::Variant::Str(L"12345678"), true, nullptr},
      {"nine characters", LengthValidator, L"TAG_DESC", com::Variant::Str(L"123456789"), false, L"Text too long"},
      // Floats are measured in their text with a full stop, whatever the locale.
      {"float as 1.25 is four", LengthValidator, L"FOUR", com::Variant::R4(1.25f), true, nullptr, L','},
      {"float as 1.5 is three", LengthValidator, L"FOUR", com::Variant::R4(1.5f), false, L"Four", L','},
      {"absent max accepts only empty", LengthValidator, L"NO_MAX_TEXT", com::Variant::Str(L""), true, nullptr},
      {"absent max refuses text", LengthValidator, L"NO_MAX_TEXT", com::Variant::Str(L"a"), false, L"Must be empty"},
      {"negative max sets no upper limit", LengthValidator, L"NEG_MAX",
       com::Variant::Str(std::wstring(300, L'x')), true, nullptr},
      {"negative min refuses every text", LengthValidator, L"NEG_MIN", com::Variant::Str(L"abc"), false, L"NegMin"},
      {"length of an interface value", LengthValidator, L"TAG_DESC", com::Variant::Unknown(dtm.get()), false,
       nullptr},
      // Incomplete configuration: the length validator accepts.
      {"length without validator element", LengthValidator, L"UNTYPED", com::Variant::Str(L"anything"), true,
       nullptr},
      {"length without definition", LengthValidator, L"NOPE", com::Variant::Str(L"anything"), true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Built anew in each pass and destroyed at its end, so a comma set for one row does not reach
    // the next.
    DecimalSeparator separator(c.decimalSeparator);
    BSTR error = nullptr;
    // The table is const and Detach changes its object, so each call works on a copy.
    com::Variant value = c.value;
    // Detach gives up the local's ownership, so its destructor does not clear a string or
    // interface that the validator was handed.
    const VARIANT_BOOL answer = c.validator(c.item, dtm.get(), value.Detach(), &error, &helper);
    // Takes ownership of the returned text before the checks, so it is freed whatever they find.
    com::Bstr owned = com::Bstr::Attach(error);
    EXPECT_EQ(answer, c.valid ? VARIANT_TRUE : VARIANT_FALSE);
    if (c.errorText == nullptr) {
      // Asks for a null string, not an empty one: a validator that set an empty text would fail
      // here.
      EXPECT_TRUE(owned.is_null());
    } else {
      EXPECT_EQ(owned.str(), c.errorText);
    }
  }

  // The range validator needs the DTM object's interface.
  BSTR error = nullptr;
  // The value 5 lies inside COUNT's limits 0 to 100, so the refusal can come from nothing but the
  // null interface.
  EXPECT_EQ(RangeValidator(L"COUNT", nullptr, com::Variant::I4(5).Detach(), &error, &helper), VARIANT_FALSE);
  EXPECT_EQ(error, nullptr);
}

// The exported validators and the definition getters run in this library's
// module context (they are entered from other libraries) and give the
// caller's context back.
TEST(ExportedValidators, RunInTheLibrarysModuleContext) {
  DtmConfigurationPtr configuration = config_test::LoadFixture();
  ASSERT_TRUE(configuration);
  auto dtm = com::MakeObject<ConfigServingDtm>(configuration);
  DtmConfigurationHelper helper;
  helper.SetConfiguration(configuration);
  helper.SetGenericDtm(com::ComPtr<IGenericDtm>(dtm.get()));
  // The test thread must start outside the library's context, or the checks after the calls could
  // not show that a switch was made and undone.
  ASSERT_FALSE(DtmLib::IsThisModuleContextCurrent());

  BSTR error = nullptr;
  RangeValidator(L"COUNT", dtm.get(), *com::Variant::I4(1).get(), &error, &helper);
  SysFreeString(error);
  // Proves that the DTM object was really asked; without a call the context flag would say nothing
  // about the validator.
  EXPECT_GT(dtm->childXmlCalls.load(), 0);
  EXPECT_TRUE(dtm->childXmlInModuleContext.load());
  EXPECT_FALSE(DtmLib::IsThisModuleContextCurrent());

  // Cleared because the validator's call left it true; the next check then depends on
  // GetDataItemDefinition alone.
  dtm->childXmlInModuleContext = false;
  EXPECT_NE(helper.GetDataItemDefinition(L"TAG_DESC"), nullptr);
  EXPECT_TRUE(dtm->childXmlInModuleContext.load());
  EXPECT_FALSE(DtmLib::IsThisModuleContextCurrent());
}
