/*
 * Checks how status codes are sorted into classes and how the item classes convert, copy and
 * report what they hold. The status tests run tables of codes through the predicates, first by raw
 * number, then by named value, and last by what a code says about a write. The value tests build
 * items from variants, read them through the typed getters, and compare either the converted
 * result or the exception text that FailureOf captures. The last two tests compare string pointers
 * and bytes to show that copies share no memory with their source.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "CoreLib/DtmLib/Item.h"
#include "CoreLib/DtmLib/StatusCode.h"
#include "tests/support/WriteJudgements.h"

namespace {

using namespace DtmLib;

// The smallest COM object, with nothing beyond IUnknown; it supplies a real interface pointer to
// store in a variant.
class Counted : public com::ComObject<IUnknown> {};

TEST(StatusCodeTest, GoodAndWarningTests) {
  // The rows sit at the edges of the classes. 0x03FFFFFF is still good, while the warning rows all
  // have bit 0x04000000 set. 0x84000000 has that bit and the sign bit too, and still counts as a
  // warning, so a negative code is not necessarily an error.
  const struct {
    std::uint32_t value;
    bool good;
    bool warning;
  } cases[] = {
      {0x00000000u, true, false},  {0x00000001u, true, false},  {0x03FFFFFFu, true, false},
      {0x04000006u, false, true},  {0x04000003u, false, true},  {0x7FFFFFFFu, false, true},
      {0x80000000u, false, false}, {0x80000028u, false, false}, {0x84000000u, false, true},
  };
  for (const auto& c : cases) {
    const auto s = static_cast<StatusCode>(c.value);
    EXPECT_EQ(IsGoodStatus(s), c.good) << std::hex << c.value;
    // Failed is the exact opposite of good, so a warning such as 0x04000006 is failed and a
    // warning at once.
    EXPECT_EQ(IsFailedStatus(s), !c.good) << std::hex << c.value;
    EXPECT_EQ(IsWarningStatus(s), c.warning) << std::hex << c.value;
  }
}

TEST(StatusCodeTest, NamedValuesFallInTheirClass) {
  // The warnings are not good but not errors; every other named failure is an error.
  for (StatusCode s : {Status::kNoReadConverter, Status::kWriteConversionFailed, Status::kNoTransactionNeeded}) {
    EXPECT_TRUE(IsWarningStatus(s) && IsFailedStatus(s) && s > 0) << std::hex << s;
  }
  for (StatusCode s :
       {Status::kGeneralFailure, Status::kNoRequest, Status::kCommunicationError, Status::kFrameRefused,
        Status::kNoCommunicationInterface, Status::kProcessItemReadFailed, Status::kNotInCache, Status::kTimeout,
        Status::kOfflineConversionFailed, Status::kDocumentObjectFailed, Status::kRequestDocumentFailed,
        Status::kNoProcessItem, Status::kReadConversionFailed, Status::kNoReadCommand, Status::kNoWriteCommand,
        Status::kInvalidReadAnswer, Status::kNotConnected, Status::kRecordInfoMissing, Status::kDtmReleased,
        Status::kDataSetNotLocked, Status::kRequestStopped, Status::kNotInOfflineDataSet}) {
    EXPECT_TRUE(s < 0 && !IsWarningStatus(s) && !Status::IsDeviceError(s)) << std::hex << s;
  }
  EXPECT_TRUE(Status::IsDeviceError(Status::kDeviceErrorFirst));
  EXPECT_TRUE(Status::IsDeviceError(Status::kDeviceErrorLast));
  // The device error range includes both of its ends; the code one above the last is already
  // outside.
  EXPECT_FALSE(Status::IsDeviceError(Status::kDeviceErrorLast + 1));
}

// "Was it written?" has two answers. Confirmed written: the value was sent
// and taken (a remark aside). May have changed: written, or sent with no
// answer that tells how it ended. Everything else says the device kept its
// value: it refused it, or nothing was sent.
TEST(StatusCodeTest, AWriteIsConfirmedWrittenOrMayHaveChangedOrKept) {
  // One expected judgement: written implies a confirmed answer, while mayHaveChanged also covers a
  // write whose outcome is unknown.
  struct Case {
    StatusCode status;
    bool written;
    bool mayHaveChanged;
  };
  const Case cases[] = {
      {Status::kCommunicationError, false, true},
      {Status::kGeneralFailure, false, true},
      {Status::kNotConnected, false, true},
      {Status::kDeviceErrorLast, false, false},
      {Status::kNoWriteCommand, false, false},
      {Status::kNoRequest, false, false},
      {Status::kRequestDocumentFailed, false, false},
      {Status::kNoProcessItem, false, false},
      {Status::kProcessItemReadFailed, false, false},
      {Status::kFrameRefused, false, false},
      {Status::kDataSetNotLocked, false, false},
      {Status::kOfflineConversionFailed, false, false},
      {Status::kNotInOfflineDataSet, false, false},
  };
  // Copied into a vector so that the shared rows can be appended and one loop judges them all.
  std::vector<Case> all(std::begin(cases), std::end(cases));
  // The rows every judge of a write runs.
  for (const write_judgements::WriteJudgement& row : write_judgements::kWriteJudgements)
    all.push_back({row.status, row.written, row.mayHaveChanged});
  for (const write_judgements::WriteJudgement& row : write_judgements::kUnansweredWrites)
    all.push_back({row.status, row.written, row.mayHaveChanged});
  for (const Case& c : all) {
    SCOPED_TRACE(testing::Message() << std::hex << static_cast<std::uint32_t>(c.status));
    EXPECT_EQ(IsWrittenStatus(c.status), c.written);
    EXPECT_EQ(WriteMayHaveChanged(c.status), c.mayHaveChanged);
    // Kept is the negation of may-have-changed, not of written: kCommunicationError is neither
    // written nor kept, whereas kDeviceErrorLast is not written and therefore kept.
    EXPECT_EQ(IsKeptStatus(c.status), !c.mayHaveChanged);
  }
}

// Runs a getter and gives its exception text, or "" when it returned.
std::string FailureOf(const std::function<void()>& getter) {
  // Only std::runtime_error is turned into text. An exception of another type passes through and
  // fails the calling test.
  try {
    getter();
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return {};
}

TEST(ItemValueTest, GettersConvertACopy) {
  // The temporary variant dies at the end of this statement, so the reads below depend on the item
  // holding its own copy of the string.
  ItemValue text(L"t", com::Variant::Str(L"12").raw());
  EXPECT_EQ(text.GetIntValue(), 12);
  EXPECT_EQ(text.GetShortValue(), 12);
  EXPECT_EQ(text.GetByteValue(), 12);
  EXPECT_FLOAT_EQ(ItemValue(L"f", com::Variant::Str(L"1.5").raw()).GetFloatValue(), 1.5f);
  EXPECT_EQ(ItemValue(L"r", com::Variant::R4(2.5f).raw()).GetStringValue(), L"2.5");
  EXPECT_EQ(text.Value().vt, VT_BSTR);  // the stored value is not converted
  EXPECT_EQ(text.GetStringValue(), L"12");

  EXPECT_TRUE(ItemValue(L"b", com::Variant::I4(1).raw()).GetBoolValue());
  EXPECT_FALSE(ItemValue(L"b", com::Variant::I4(0).raw()).GetBoolValue());
  EXPECT_TRUE(ItemValue(L"b", com::Variant::Bool(true).raw()).GetBoolValue());
  EXPECT_EQ(ItemValue(L"e").GetIntValue(), 0);  // VT_EMPTY converts to 0
  EXPECT_EQ(ItemValue(L"e").GetStringValue(), L"");
  // VARIANT_TRUE is -1, and the conversion to an integer keeps that value instead of giving 1.
  EXPECT_EQ(ItemValue(L"b", com::Variant::Bool(true).raw()).GetIntValue(), -1);
  // A null BSTR stands for an empty string, so it converts without an error, unlike VT_NULL in the
  // next test.
  EXPECT_EQ(ItemValue(L"n", com::Variant::NullBstr().raw()).GetStringValue(), L"");
}

TEST(ItemValueTest, GettersFailWithTheirTexts) {
  const ItemValue null(L"n", com::Variant::Null().raw());
  const ItemValue word(L"w", com::Variant::Str(L"abc").raw());
  // 70000 fits an int but neither a short (at most 32767) nor a byte (at most 255). Both narrow
  // getters must throw; plain truncation to 16 bits would quietly give 4464.
  const ItemValue big(L"b", com::Variant::I4(70000).raw());
  const struct {
    const char* what;
    std::function<void()> getter;
    const char* text;
  } cases[] = {
      {"bool of text", [&] { word.GetBoolValue(); }, "Not a boolean value"},
      {"int of text", [&] { word.GetIntValue(); }, "Not an Integer value"},
      {"short overflow", [&] { big.GetShortValue(); }, "Not a Short value"},
      {"byte overflow", [&] { big.GetByteValue(); }, "Not a Byte value"},
      {"float of text", [&] { word.GetFloatValue(); }, "Not a Float value"},
      {"string of null", [&] { null.GetStringValue(); }, "Not a String value"},
      {"int of null", [&] { null.GetIntValue(); }, "Not an Integer value"},
  };
  for (const auto& c : cases) EXPECT_EQ(FailureOf(c.getter), c.text) << c.what;
}

TEST(ItemValueTest, InterfaceValuesAreRefusedByEveryGetter) {
  auto object = com::MakeObject<Counted>();
  const ItemValue v(L"u", com::Variant::Unknown(object.get()).raw());
  const std::function<void()> getters[] = {
      [&] { v.GetBoolValue(); },  [&] { v.GetIntValue(); },    [&] { v.GetShortValue(); },
      [&] { v.GetFloatValue(); }, [&] { v.GetStringValue(); }, [&] { v.GetByteValue(); },
  };
  // The text is the same for all six getters, so the interface type is refused with its own
  // message and not with the "Not a ... value" text of the getter called.
  for (const auto& g : getters) EXPECT_EQ(FailureOf(g), "Not a Valid type");
  EXPECT_EQ(v.Value().vt, VT_UNKNOWN);
}

TEST(ItemValueTest, CopiesAreDeep) {
  ItemValueResult a(L"a", com::Variant::Str(L"value").raw(), Status::kTimeout, -1);
  ItemValueResult b = a;
  EXPECT_EQ(b.GetName(), L"a");
  EXPECT_EQ(b.GetStatus(), Status::kTimeout);
  EXPECT_EQ(b.GetAuxiliary(), -1);
  // The two items must own separate strings; a shared BSTR would change or be freed under one item
  // when the other is altered.
  EXPECT_NE(b.Value().bstrVal, a.Value().bstrVal);
  a.SetValue(com::Variant::I4(3).raw());
  EXPECT_EQ(b.GetStringValue(), L"value");
  // GetValue hands out a further copy, which the local variant owns and frees.
  com::Variant copy = b.GetValue();
  EXPECT_NE(copy.raw().bstrVal, b.Value().bstrVal);
  // Assignment over an item that holds a string has to replace type and value together: b goes
  // from "value" to the 3 set in a above.
  b = a;
  EXPECT_EQ(b.GetIntValue(), 3);
}

TEST(ItemResultTest, MessageIsCopiedByteForByte) {
  // Five bytes are not a whole number of wide characters. A copy sized by character count would
  // drop the tail, so this message shows that the byte length is what gets carried over.
  com::Bstr odd = com::Bstr::Attach(SysAllocStringByteLen("abcde", 5));
  ItemResult a(L"r", Status::kSuccess, odd.get());
  ItemResult b = a;
  ASSERT_NE(b.Message(), nullptr);
  EXPECT_NE(b.Message(), odd.get());
  EXPECT_EQ(SysStringByteLen(b.Message()), 5u);
  EXPECT_EQ(std::memcmp(b.Message(), "abcde", 5), 0);
  // The caller owns what GetMessage returns, hence the SysFreeString below; Message only lends the
  // item's own string.
  BSTR out = b.GetMessage();
  EXPECT_NE(out, b.Message());
  EXPECT_EQ(SysStringByteLen(out), 5u);
  SysFreeString(out);

  ItemResult none(L"n", Status::kGeneralFailure);
  // An item without a message returns null, not an allocated empty string.
  EXPECT_EQ(none.GetMessage(), nullptr);
  none.SetStatus(Status::kSuccess);
  EXPECT_EQ(none.GetStatus(), Status::kSuccess);
}

}  // namespace
