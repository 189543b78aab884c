// The data type controller: conversions by data-type name, its stored data
// type, and the access texts of item definitions.
#include <cwchar>
#include <string>

#include <gtest/gtest.h>

#include "controls/common/DataTypeController.h"

namespace {

using DtmControls::AccessType;
using DtmControls::DataTypeController;
using DtmControls::RuntimeError;
using DtmControls::Variant;

// One conversion and its outcome. A row expects either a result, with error 0, or a run-time error
// number; in the second case resultType and resultText are not looked at and stay 0 and empty.
struct MatchCase {
  const char* what;
  Variant value;
  const wchar_t* type;
  VARTYPE resultType;
  std::wstring resultText;
  long error;  // 0: converts
};

// Halves round to the even neighbour, so 2.5 becomes 2 and 3.5 becomes 4. The range is checked
// after rounding: 255.5 becomes 256, which no longer fits a byte and gives error 6. A type name
// that is not recognised is no error but yields text, and the name is not trimmed, so a leading
// blank is enough to turn " float" into a text conversion. Null raises 94 even then, while Empty
// becomes an empty text.
TEST(DataTypeControllerTest, MatchTypeConvertsByTheLowerCasedTypeName) {
  const MatchCase cases[] = {
      {"2.5 as Int16", Variant::Double(2.5), L"Int16", VT_I2, L"2", 0},
      {"3.5 as int16", Variant::Double(3.5), L"int16", VT_I2, L"4", 0},
      {"text 40000 as int16", Variant::Text(L"40000"), L"int16", 0, L"", 6},
      {"text 40000 as int32", Variant::Text(L"40000"), L"int32", VT_I4, L"40000", 0},
      {"255.5 as byte", Variant::Double(255.5), L"byte", 0, L"", 6},
      {"-1 as Byte", Variant::Long(-1), L"Byte", 0, L"", 6},
      {"abc as float", Variant::Text(L"abc"), L"float", 0, L"", 13},
      {"text 12 as FLOAT is a double", Variant::Text(L"12"), L"FLOAT", VT_R8, L"12", 0},
      {"0 as bool", Variant::Long(0), L"bool", VT_BOOL, L"False", 0},
      {"7 as boolean", Variant::Long(7), L"boolean", VT_BOOL, L"True", 0},
      {"yes as bool", Variant::Text(L"yes"), L"bool", 0, L"", 13},
      {"12 as UInt16 is text", Variant::Long(12), L"UInt16", VT_BSTR, L"12", 0},
      {"12 without type is text", Variant::Long(12), L"", VT_BSTR, L"12", 0},
      {"2.5 as Float (any case) with a blank is text", Variant::Double(2.5), L" float", VT_BSTR, L"2.5", 0},
      {"empty without type", Variant(), L"", VT_BSTR, L"", 0},
      {"null without type", Variant::Null(), L"", 0, L"", 94},
      {"null as int32", Variant::Null(), L"Int32", 0, L"", 94},
  };
  const DataTypeController controller;
  for (const MatchCase& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      const Variant result = controller.MatchType(c.value, c.type);
      // Reached only when MatchType returned, so a row that expects an error fails here if the
      // conversion succeeds.
      EXPECT_EQ(c.error, 0);
      EXPECT_EQ(result.Type(), c.resultType);
      EXPECT_EQ(result.ToText(), c.resultText);
    } catch (const RuntimeError& e) {
      // A row that expects a result has error 0 and therefore fails here if the conversion raises.
      EXPECT_EQ(e.number(), c.error);
    }
  }
}

// Reading the data type compares the stored value with 1 and answers "String" on a match,
// otherwise the stored value itself. The comparison follows run-time rules, so the kind of the
// stored value decides whether it matches, passes through or raises.
TEST(DataTypeControllerTest, StoredDataTypeReadsStringForOneAndTakesNoPartInMatchType) {
  DataTypeController controller;
  EXPECT_TRUE(controller.DataType().IsEmpty());

  controller.SetDataType(Variant::Text(L"int16"));
  // Called without a type name, MatchType ignores the stored "int16"; had it been used, 2.5 would
  // have come back as "2".
  EXPECT_EQ(controller.MatchType(Variant::Double(2.5)).ToText(), L"2.5");
  try {
    // The setter accepted the text without complaint; the error 13 arises only on reading, when
    // "int16" has to be compared as a number.
    controller.DataType();
    ADD_FAILURE() << "a stored text that is no number compares with a number";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number(), 13);
  }

  controller.SetDataType(Variant::Long(1));
  EXPECT_EQ(controller.DataType().Type(), VT_BSTR);
  EXPECT_EQ(controller.DataType().ToText(), L"String");
  // The text "1" is numerically equal to 1, so it matches just as the number does.
  controller.SetDataType(Variant::Text(L"1"));
  EXPECT_EQ(controller.DataType().ToText(), L"String");
  controller.SetDataType(Variant::Long(2));
  EXPECT_EQ(controller.DataType().Type(), VT_I4);
  EXPECT_EQ(controller.DataType().ToLong(), 2);
  controller.SetDataType(Variant::Boolean(true));  // -1, not 1
  EXPECT_EQ(controller.DataType().Type(), VT_BOOL);
  // Null neither matches 1 nor raises; it is handed back unchanged.
  controller.SetDataType(Variant::Null());
  EXPECT_TRUE(controller.DataType().IsNull());
}

// ReadOnly is the answer for every text other than the exact "Write" and "ReadWrite", including an
// empty one. Unlike the type names of MatchType, these texts are case-sensitive, and a trailing
// blank is enough to lose write access.
TEST(DataTypeControllerTest, AccessTextsCompareExactly) {
  const struct {
    const wchar_t* text;
    AccessType access;
  } cases[] = {
      {L"Read", AccessType::ReadOnly},       {L"Write", AccessType::WriteOnly},
      {L"ReadWrite", AccessType::ReadWrite}, {L"read", AccessType::ReadOnly},
      {L"readwrite", AccessType::ReadOnly},  {L"WRITE", AccessType::ReadOnly},
      {L"", AccessType::ReadOnly},           {L"ReadWrite ", AccessType::ReadOnly},
  };
  const DataTypeController controller;
  for (const auto& c : cases) {
    // The wide text is narrowed character by character for the failure message, which works
    // because the texts are plain ASCII.
    EXPECT_EQ(controller.GetAccessType(c.text), c.access) << std::string(c.text, c.text + std::wcslen(c.text));
  }
}

}  // namespace
