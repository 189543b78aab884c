// Entries of the sensor configuration that must write what they show: the
// alpha form whose A, B or C would lie beyond single precision, and the
// damping entry that starts again at 0 after a refused value.
#include <cmath>
#include <cwchar>
#include <limits>
#include <utility>
#include <string>
#include <vector>

#include "device/methods/sensorconfig/CoefficientPages.h"
#include "device/methods/sensorconfig/SensorOptionPages.h"
#include "device/methods/sensorconfig/SensorTypePages.h"
#include "tests/device/sensorconfig/SensorConfigFixture.h"

namespace varn_method_test {
namespace {

using dtmvarn::SelectConfigureSensor;

class CoefficientEntryTest : public SensorConfigTest {
 protected:
  // Sensor 1 as a user-defined 3-wire sensor, through the alpha form, up to the
  // alpha entry.
  void ToAlphaEntry() {
    Start();
    ChooseSensor(SelectConfigureSensor::kSensor1Radio);
    Enter(dtmvarn::SelectSensorTypeOne::kTypeBox, L"32768");
    Enter(dtmvarn::SelectSensorConnectionOne::kConnectionBox, L"3");
    ASSERT_EQ(ActiveName(), L"SelectCoefficientsType");
    Press(kNext);  // alpha delta beta is preselected
    ASSERT_EQ(ActiveName(), L"ABCValuePage");
    Press(kNext);
    ASSERT_EQ(ActiveName(), L"EnterR0ValueOne");
    Enter(3159, L"100");
    ASSERT_EQ(ActiveName(), L"EnterAlphaValue");
  }
  std::vector<std::wstring> CoefficientWrites() const {
    std::vector<std::wstring> writes;
    for (const std::wstring& w : device_.Writes())
      if (w.find(L"_coeff=") != std::wstring::npos) writes.push_back(w);
    return writes;
  }
};

// Alpha, delta and beta whose A, B or C lies beyond single precision are refused
// with a warning and write nothing: a C beyond it keeps the beta page, an A or
// B (which no beta mends) leads back to the alpha page; the others are shown
// as the single-precision values that are then written.
TEST_F(CoefficientEntryTest, AnAlphaFormBeyondSinglePrecisionIsRefusedAndTheRestIsWrittenAsShown) {
  struct Case {
    const wchar_t* alpha;
    const wchar_t* delta;
    const wchar_t* beta;
    const wchar_t* refusedOn;  // the page after the refusal; null when taken
  };
  const Case cases[] = {
      {L"0.0038505", L"1.4998", L"0.1086", nullptr},       // the standard platinum sensor
      {L"1e30", L"0", L"1e30", L"EnterBetaValue"},         // C = -1e52
      {L"3e38", L"100", L"0", L"EnterAlphaValue"},         // A = 6e38
      {L"1e20", L"1e30", L"0", L"EnterAlphaValue"},        // A and B about 1e48 and 1e46
      {L"3e38", L"0", L"0", nullptr},                      // A = 3e38 still fits
      {L"1e-30", L"1", L"1e-30", nullptr},                 // C = -1e-68 is 0 in single precision, and shown as 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.alpha, c.alpha + wcslen(c.alpha)) + " " +
                 std::string(c.beta, c.beta + wcslen(c.beta)));
    Fresh();
    ToAlphaEntry();
    Enter(3150, c.alpha);
    ASSERT_EQ(ActiveName(), L"EnterDeltaValue");
    Enter(3158, c.delta);
    ASSERT_EQ(ActiveName(), L"EnterBetaValue");
    device_.accesses.clear();
    Enter(3153, c.beta);
    if (c.refusedOn != nullptr) {
      EXPECT_EQ(ActiveName(), c.refusedOn);
      EXPECT_EQ(device_.boxes.size(), 1u);
      EXPECT_TRUE(CoefficientWrites().empty());
      continue;
    }
    ASSERT_EQ(ActiveName(), L"ABCandAlphaBetaDeltaValuePage");
    EXPECT_TRUE(device_.boxes.empty());
    // What the summary shows is what the device receives.
    const double shown[] = {DoubleVariable(L"A"), DoubleVariable(L"B"), DoubleVariable(L"C")};
    for (double value : shown) {
      EXPECT_TRUE(std::isfinite(value));
      EXPECT_EQ(value, double{static_cast<float>(value)}) << "not a single-precision value";
    }
    Press(kNext);
    const wchar_t* items[] = {L"tb1_sensor_config_1_a0_coeff", L"tb1_sensor_config_1_b0_coeff",
                              L"tb1_sensor_config_1_c0_coeff"};
    for (int i = 0; i < 3; ++i) {
      ASSERT_EQ(device_.values.count(items[i]), 1u) << items[i];
      com::Variant written = device_.values.at(items[i]);
      ASSERT_TRUE(SUCCEEDED(written.ChangeType(VT_R8))) << items[i];
      EXPECT_EQ(written.raw().dblVal, shown[i]) << items[i];
    }
  }
}

// The summaries show each value as the single-precision value kept and
// written, in full and without a binary tail: a beta of -5.8e-7 reads
// "-5.8e-07" (not -0.00000), and every number shown reads back as exactly the
// value the device receives.
TEST_F(CoefficientEntryTest, TheAlphaFormSummaryShowsTheValuesThatAreWritten) {
  struct Case {
    const wchar_t* alpha;
    const wchar_t* delta;
    const wchar_t* beta;
    const wchar_t* shown;  // the part of the summary naming the entries
  };
  const Case cases[] = {
      {L"0.00385", L"1.5", L"-5.8e-7", L"alpha = 0.00385, delta = 1.5, beta = -5.8e-07 give"},
      {L"0.0038505", L"1.4998", L"0.1086", L"alpha = 0.0038505, delta = 1.4998, beta = 0.1086 give"},
      {L"3.92e-3", L"1.49", L"0.123456789", L"alpha = 0.00392, delta = 1.49, beta = 0.12345679 give"},
      {L"1e-30", L"1", L"1e-30", L"alpha = 1e-30, delta = 1, beta = 1e-30 give"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.beta, c.beta + wcslen(c.beta)));
    Fresh();
    ToAlphaEntry();
    Enter(3150, c.alpha);
    Enter(3158, c.delta);
    Enter(3153, c.beta);
    ASSERT_EQ(ActiveName(), L"ABCandAlphaBetaDeltaValuePage");
    const std::wstring summary = LabelText(kMessageLabel);
    EXPECT_NE(summary.find(std::wstring(L"R0 = 100, ") + c.shown), std::wstring::npos) << summary.c_str();
    // A, B and C as shown are the values written.
    double a = 0.0;
    double b = 0.0;
    double cc = 0.0;
    const std::size_t at = summary.find(L"give A = ");
    ASSERT_NE(at, std::wstring::npos) << summary.c_str();
    ASSERT_EQ(std::swscanf(summary.c_str() + at, L"give A = %lf, B = %lf, C = %lf.", &a, &b, &cc), 3)
        << summary.c_str();
    Press(kNext);
    const std::pair<const wchar_t*, double> written[] = {{L"tb1_sensor_config_1_a0_coeff", a},
                                                         {L"tb1_sensor_config_1_b0_coeff", b},
                                                         {L"tb1_sensor_config_1_c0_coeff", cc}};
    for (const auto& [item, shown] : written) {
      ASSERT_EQ(device_.values.count(item), 1u) << item;
      com::Variant value = device_.values.at(item);
      ASSERT_TRUE(SUCCEEDED(value.ChangeType(VT_R4))) << item;
      EXPECT_EQ(value.raw().fltVal, static_cast<float>(shown)) << item;
    }
  }
}

// The single-precision value as shown: the shortest decimal that reads back as it.
TEST(CoefficientShownValue, IsTheShortestDecimalOfTheSinglePrecisionValue) {
  const std::pair<float, double> cases[] = {
      {-5.8e-7f, -5.8e-7}, {3.9083e-3f, 3.9083e-3}, {100.0f, 100.0}, {0.1f, 0.1}, {0.0f, 0.0},
      {3.4028235e38f, 3.4028235e38}, {1e-45f, 1e-45},
  };
  for (const auto& [value, shown] : cases) {
    EXPECT_EQ(dtmvarn::ShownValue(value), shown) << value;
    EXPECT_EQ(static_cast<float>(dtmvarn::ShownValue(value)), value) << value;
  }
  EXPECT_TRUE(std::isnan(dtmvarn::ShownValue(std::numeric_limits<float>::quiet_NaN())));
  EXPECT_EQ(dtmvarn::ShownValue(-std::numeric_limits<float>::infinity()), -std::numeric_limits<double>::infinity());
}

// After a refused damping the page starts again at 0, also when the refused
// value was typed (the box is then edited, and an edited box keeps its text
// against a value it is given), and the page's read of its own entry item,
// which holds nothing, does not blank it.
TEST_F(CoefficientEntryTest, TheDampingEntryStartsAgainAtZeroAfterATypedValueIsRefused) {
  BlockIn(L"tb1", 128);
  ASSERT_NO_FATAL_FAILURE(WalkToTheDampingEntry());
  com::ComPtr<IDTMDataControl> box = Active()->GetDtmDataControlFromID(dtmvarn::EnterValForSnsrDamping::kEntryBox);
  ASSERT_TRUE(box);
  device_.accesses.clear();
  Type(dtmvarn::EnterValForSnsrDamping::kEntryBox, L"32.5");
  ASSERT_EQ(box->put_Hot(VARIANT_TRUE), S_OK);  // as the typed keys leave it
  Press(kNext);
  ASSERT_EQ(ActiveName(), L"ShowMessageActivatePage");
  Press(kNext);
  ASSERT_EQ(ActiveName(), L"EnterValForSnsrDamping");
  VARIANT_BOOL hot = VARIANT_TRUE;
  ASSERT_EQ(box->get_Hot(&hot), S_OK);
  EXPECT_EQ(hot, VARIANT_FALSE);
  com::Variant shown;
  ASSERT_EQ(box->get_Value(shown.Out()), S_OK);
  ASSERT_NE(shown.vt(), VT_EMPTY) << "a blank box, not 0";
  ASSERT_TRUE(SUCCEEDED(shown.ChangeType(VT_R8)));
  EXPECT_EQ(shown.raw().dblVal, 0.0);
  EXPECT_TRUE(device_.Writes().empty());
}

}  // namespace
}  // namespace varn_method_test
