// Run-time errors: numbers from failed calls and back to HRESULTs, the
// controls' log forms of a trapped error, and the thread's pending error.
#include <new>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "controls/common/ErrorTrap.h"
#include "controls/common/Logger.h"
#include "controls/common/RuntimeVariant.h"
#include "controls/common/RuntimeError.h"
#include "tests/support/FakeGenericDtm.h"

namespace {

using DtmControls::RuntimeError;

// The way back need not give the HRESULT that came in: DISP_E_OVERFLOW becomes error 6, and 6 goes
// back as 0x800A0006. A code without a run-time number of its own is kept whole as the number, so
// E_FAIL survives the round trip.
TEST(RuntimeErrorTest, FailedCallsBecomeRuntimeNumbersAndGoBackAsTheirHresults) {
  // hr goes in, number and description are what it turns into, and back is the HRESULT made from
  // that error again.
  struct Case {
    HRESULT hr;
    long number;
    const wchar_t* description;
    HRESULT back;
  };
  const Case cases[] = {
      {DISP_E_OVERFLOW, 6, L"Overflow", MakeHresult(0x800A0006u)},
      {DISP_E_TYPEMISMATCH, 13, L"Type mismatch", MakeHresult(0x800A000Du)},
      {E_OUTOFMEMORY, 7, L"Out of memory", MakeHresult(0x800A0007u)},
      {MakeHresult(0x800A005Eu), 94, L"Invalid use of Null", MakeHresult(0x800A005Eu)},
      {E_FAIL, E_FAIL, L"Automation error", E_FAIL},
      {E_NOINTERFACE, E_NOINTERFACE, L"Automation error", E_NOINTERFACE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hr);
    const RuntimeError e = RuntimeError::FromHresult(c.hr);
    EXPECT_EQ(e.number(), c.number);
    EXPECT_EQ(e.description(), c.description);
    EXPECT_EQ(e.ToHresult(), c.back);
  }
  // A text supplied with the code takes the place of the standard "Automation error".
  EXPECT_EQ(RuntimeError::FromHresult(E_FAIL, L"no frame").description(), L"no frame");
  // S_FALSE is a success code; only codes with the failure bit set raise.
  EXPECT_NO_THROW(DtmControls::RaiseIfFailed(S_FALSE));
  try {
    DtmControls::RaiseIfFailed(DISP_E_TYPEMISMATCH);
    ADD_FAILURE() << "no error raised";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number(), 13);
  }
}

// The order of the cases follows the sources of an exception: a run-time error is kept as it is, a
// COM error brings its HRESULT and text, lack of memory becomes 7, and any other standard
// exception becomes 51 with its message kept in the description.
TEST(RuntimeErrorTest, AnyExceptionInACatchBlockBecomesARuntimeError) {
  auto convert = [](auto thrower) {
    try {
      thrower();
    } catch (...) {
      // Has to be called inside the catch block, because only there does a current exception exist
      // to be examined.
      return RuntimeError::FromCurrentException();
    }
    // Reached only if the thrower did not throw; number 0 then fails the checks below.
    return RuntimeError(0);
  };
  const RuntimeError own = convert([] { throw RuntimeError(94); });
  EXPECT_EQ(own.number(), 94);
  EXPECT_EQ(own.description(), L"Invalid use of Null");

  const RuntimeError com = convert([] { throw com::ComError(E_ACCESSDENIED, L"locked"); });
  EXPECT_EQ(com.number(), E_ACCESSDENIED);
  EXPECT_EQ(com.description(), L"locked");

  EXPECT_EQ(convert([] { throw std::bad_alloc(); }).number(), 7);
  const RuntimeError other = convert([] { throw std::out_of_range("index 9"); });
  EXPECT_EQ(other.number(), 51);
  EXPECT_NE(other.description().find(L"index 9"), std::wstring::npos);
}

// The texts are fixed to the character. In the first form the number follows the name without a
// blank, so name and 6 read as "SetDeviceValue6". The tooltip form has a blank before the number
// and a colon after it.
TEST(RuntimeErrorTest, LogTextsHaveTheControlsFixedForms) {
  const RuntimeError overflow(6);
  EXPECT_EQ(DtmControls::ErrorOnLogText(L"DataTextBox IDTMDataControl_SetDeviceValue", overflow),
            L"Error on DataTextBox IDTMDataControl_SetDeviceValue6 ,Description = Overflow");
  EXPECT_EQ(DtmControls::ErrorOnLogText(L"IDTMDataControl_Value", RuntimeError(13)),
            L"Error on IDTMDataControl_Value13 ,Description = Type mismatch");
  EXPECT_EQ(DtmControls::TooltipErrorLogText(L"DtmTextBox", RuntimeError(91)),
            L"Error in CreateTooltip of DtmTextBox 91:Object variable or With block variable not set");
  EXPECT_EQ(DtmControls::PendingErrorLogText(RuntimeError(0)), L"0 : ");
  // An HRESULT is printed as a signed decimal: 0x80004005 appears as -2147467259.
  EXPECT_EQ(DtmControls::PendingErrorLogText(RuntimeError(E_FAIL, L"x")), L"-2147467259 : x");
}

class ErrorTrapTest : public ::testing::Test {
 protected:
  // Declared before logger_, since members are initialised in this order and the logger is created
  // from this object.
  com::ComPtr<FakeGenericDtm> dtm_ = com::MakeObject<FakeGenericDtm>();
  DtmControls::Logger logger_ = DtmControls::Log::CreateLogger(dtm_.get(), L"DTMDataTextBox");
};

// The trap ends the body at the failing statement but not the caller, which continues behind it.
// Of the three trapped bodies two raise and one does not, hence exactly two log entries.
TEST_F(ErrorTrapTest, TrappedErrorsAreLoggedOnceAndEndTheBodyOnly) {
  bool after = false;
  DtmControls::TrapErrorsOn(logger_, L"IDTMDataControl_Value", [&] {
    // "abc" is no number, so this raises 13 and the next statement is skipped.
    DtmControls::Variant::Text(L"abc").ToDouble();
    after = true;
  });
  EXPECT_FALSE(after);
  DtmControls::TrapTooltipErrors(logger_, L"DtmTextBox", [] { throw RuntimeError(E_FAIL, L"no window"); });
  DtmControls::TrapErrorsOn(logger_, L"IDTMDataControl_Value", [&] { after = true; });
  EXPECT_TRUE(after);

  ASSERT_EQ(dtm_->LogCalls().size(), 2u);
  EXPECT_EQ(dtm_->LogCalls()[0].level, L"Error");
  EXPECT_EQ(dtm_->LogCalls()[0].loggerName, L"DTMDataTextBox");
  EXPECT_EQ(dtm_->LogCalls()[0].text, L"Error on IDTMDataControl_Value13 ,Description = Type mismatch");
  EXPECT_EQ(dtm_->LogCalls()[1].text, L"Error in CreateTooltip of DtmTextBox -2147467259:no window");
}

// Here the error is turned into a return value and nothing is logged. Null to text is error 94, or
// 0x5E, and so gives 0x800A005E, while E_INVALIDARG comes back unchanged.
TEST_F(ErrorTrapTest, MembersThatReturnTheirFailureGiveTheErrorsHresult) {
  EXPECT_EQ(DtmControls::ReturnErrors([] {}), S_OK);
  EXPECT_EQ(DtmControls::ReturnErrors([] { DtmControls::Variant::Null().ToText(); }), MakeHresult(0x800A005Eu));
  EXPECT_EQ(DtmControls::ReturnErrors([] { DtmControls::RaiseIfFailed(E_INVALIDARG); }), E_INVALIDARG);
  EXPECT_TRUE(dtm_->LogCalls().empty());
}

TEST_F(ErrorTrapTest, PendingErrorIsLoggedAsNumberAndDescriptionThenCleared) {
  // The pending error belongs to the thread and not to the fixture, so one left by an earlier test
  // must be cleared first.
  DtmControls::ClearPendingRuntimeError();
  // Writes an entry even when nothing is pending, which explains the "0 : " expected below.
  DtmControls::LogAndClearPendingError(logger_);
  // 40000 exceeds the 16-bit limit of 32767 and raises 6. The error is swallowed but stays pending
  // until it is logged and cleared.
  DtmControls::RunIgnoringErrors([] { DtmControls::Variant::Text(L"40000").ToInteger(); });
  EXPECT_EQ(DtmControls::PendingRuntimeError().number(), 6);
  DtmControls::LogAndClearPendingError(logger_);
  EXPECT_EQ(DtmControls::PendingRuntimeError().number(), 0);

  ASSERT_EQ(dtm_->LogCalls().size(), 2u);
  EXPECT_EQ(dtm_->LogCalls()[0].text, L"0 : ");
  EXPECT_EQ(dtm_->LogCalls()[1].text, L"6 : Overflow");
}

}  // namespace
