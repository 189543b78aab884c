// The read-response rewrites of the thermocouple resistance and statistical
// process monitoring pages, run through each page's own ProcessReadResponse:
// what the framework is handed after the page's step.
#include <gtest/gtest.h>

#include <cmath>
#include <cwchar>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CoreLib/DtmLib/StatusCode.h"
#include "device/screens/ThermocoupleResistance.h"
#include "device/screens/TrendScreens.h"

namespace {

using DtmLib::ItemValueResult;
using DtmLib::ItemValueResultCollection;
using dtmvarn::CVarnDtmPropertyPage;

constexpr DtmLib::StatusCode kFailed = DtmLib::Status::kCommunicationError;
constexpr DtmLib::StatusCode kWarning = DtmLib::Status::kNoReadConverter;

// One result of a response: a float, a text (not a number) or no value, with its status.
struct In {
  const wchar_t* name;
  std::optional<float> value;
  DtmLib::StatusCode status = 0;
  const wchar_t* text = nullptr;
};

ItemValueResultCollection Response(const std::vector<In>& in) {
  ItemValueResultCollection results;
  for (const In& r : in) {
    if (r.text != nullptr) {
      results.Add(ItemValueResult(r.name, com::Variant::Str(r.text).raw(), r.status));
    } else if (r.value) {
      results.Add(ItemValueResult(r.name, com::Variant::R4(*r.value).raw(), r.status));
    } else {
      results.Add(ItemValueResult(r.name, r.status));
    }
  }
  return results;
}

// Runs the page's response step on a page without a window: the page is
// marked closing, so the framework's part returns at once and the collection
// it was handed is what the test sees.
ItemValueResultCollection Processed(CVarnDtmPropertyPage& page, ItemValueResultCollection results) {
  page._ClosingWindow = true;
  page.ProcessReadResponse(results);
  return results;
}

template <class Page>
std::function<std::unique_ptr<CVarnDtmPropertyPage>()> Make() {
  return [] { return std::make_unique<Page>(); };
}

// What one item shows after the step: a single-precision value of status 0,
// or the device's result unchanged.
struct Out {
  const wchar_t* name;
  float value;
  bool rewritten;
};

struct Case {
  const char* what;
  std::function<std::unique_ptr<CVarnDtmPropertyPage>()> page;
  std::vector<In> response;
  std::vector<Out> shown;
};

void ExpectShown(const Case& c, const ItemValueResultCollection& before, const ItemValueResultCollection& after) {
  ASSERT_EQ(after.size(), before.size()) << c.what;
  for (const Out& o : c.shown) {
    const ItemValueResult* result = after.Find(o.name);
    ASSERT_NE(result, nullptr) << c.what << ": " << std::string(o.name, o.name + wcslen(o.name));
    const ItemValueResult* original = before.Find(o.name);
    if (o.rewritten) {
      EXPECT_EQ(result->Value().vt, VT_R4) << c.what;
      EXPECT_EQ(result->GetStatus(), 0) << c.what;
      EXPECT_FLOAT_EQ(result->Value().fltVal, o.value) << c.what;
    } else {
      ASSERT_NE(original, nullptr);
      EXPECT_EQ(result->GetStatus(), original->GetStatus()) << c.what;
      EXPECT_EQ(result->Value().vt, original->Value().vt) << c.what;
      if (original->Value().vt == VT_R4) {
        EXPECT_EQ(result->Value().fltVal, original->Value().fltVal) << c.what;
      }
    }
  }
}

constexpr const wchar_t* kB1 = L"tb1_tc_resistance_snsr1_baseline_value";
constexpr const wchar_t* kT1 = L"tb1_tc_resistance_snsr1_trigger_level";
constexpr const wchar_t* kB2 = L"tb1_tc_resistance_snsr2_baseline_value";
constexpr const wchar_t* kT2 = L"tb1_tc_resistance_snsr2_trigger_level";

TEST(TrendRewrites, ThermocouplePagesShowTheBaselineAndTriggerLevelTheDiagnosticUses) {
  const Case cases[] = {
      {"sensor 1, negative baseline", Make<dtmvarn::Sensor1TC>(), {{kB1, -1.0F}, {kT1, 10.0F}},
       {{kB1, -2.0F, true}, {kT1, 10.2F, true}}},
      {"sensor 1, positive baseline", Make<dtmvarn::Sensor1TC>(), {{kB1, 5.0F}, {kT1, 7.5F}},
       {{kB1, 0.0F, true}, {kT1, 7.5F, true}}},
      {"sensor 1, not-a-number baseline counts as not negative", Make<dtmvarn::Sensor1TC>(),
       {{kB1, std::nanf("")}, {kT1, 3.0F}}, {{kB1, 0.0F, true}, {kT1, 3.0F, true}}},
      {"sensor 2, negative baseline", Make<dtmvarn::Sensor2TC>(), {{kB2, -2.0F}, {kT2, 5.0F}},
       {{kB2, -3.0F, true}, {kT2, 5.3F, true}}},
      {"sensor 2, zero baseline", Make<dtmvarn::Sensor2TC>(), {{kB2, 0.0F}, {kT2, 5.0F}},
       {{kB2, 0.0F, true}, {kT2, 5.0F, true}}},
      {"sensor 2, positive baseline", Make<dtmvarn::Sensor2TC>(), {{kB2, 4.0F}, {kT2, 5.0F}},
       {{kB2, 0.0F, true}, {kT2, 5.0F, true}}},
      {"sensor 2, trigger level alone", Make<dtmvarn::Sensor2TC>(), {{kT2, 5.0F}, {L"tb1_st_rev", 3.0F}},
       {{kT2, 0, false}}},
      {"sensor 1, baseline alone", Make<dtmvarn::Sensor1TC>(), {{kB1, -4.0F}}, {{kB1, 0, false}}},
      {"sensor 2 page ignores sensor 1's items", Make<dtmvarn::Sensor2TC>(), {{kB1, -1.0F}, {kT1, 10.0F}},
       {{kB1, 0, false}, {kT1, 0, false}}},
      {"failed baseline read", Make<dtmvarn::Sensor2TC>(), {{kB2, std::nullopt, kFailed}, {kT2, 5.0F}},
       {{kB2, 0, false}, {kT2, 0, false}}},
      {"negative status with a value", Make<dtmvarn::Sensor1TC>(), {{kB1, -1.0F}, {kT1, 10.0F, kFailed}},
       {{kB1, 0, false}, {kT1, 0, false}}},
      {"warning status", Make<dtmvarn::Sensor1TC>(), {{kB1, -1.0F, kWarning}, {kT1, 10.0F}},
       {{kB1, 0, false}, {kT1, 0, false}}},
      {"a value that is no number", Make<dtmvarn::Sensor2TC>(), {{kB2, std::nullopt, 0, L"n/a"}, {kT2, 5.0F}},
       {{kB2, 0, false}, {kT2, 0, false}}},
  };
  for (const Case& c : cases) {
    const auto page = c.page();
    const ItemValueResultCollection before = Response(c.response);
    ExpectShown(c, before, Processed(*page, before));
  }
}

TEST(TrendRewrites, RewrittenResultsFollowTheOthersBaselineFirst) {
  dtmvarn::Sensor2TC page;
  const ItemValueResultCollection after =
      Processed(page, Response({{kT2, 5.0F}, {kB2, -2.0F}, {L"tb1_tc_resistance_snsr2_tc_resistance", 1.5F}}));
  ASSERT_EQ(after.size(), 3u);
  EXPECT_EQ(after.at(0).GetName(), L"tb1_tc_resistance_snsr2_tc_resistance");
  EXPECT_EQ(after.at(1).GetName(), kB2);
  EXPECT_EQ(after.at(2).GetName(), kT2);
}

constexpr const wchar_t* kBaseMean = L"tb3_spm1_baseline_mean";
constexpr const wchar_t* kBaseStdev = L"tb3_spm1_baseline_stdev";
constexpr const wchar_t* kHigh = L"tb3_spm1_high_variation_lim";
constexpr const wchar_t* kLow = L"tb3_spm1_low_dynamics_lim";
constexpr const wchar_t* kMean = L"tb3_spm1_mean";
constexpr const wchar_t* kMeanLim = L"tb3_spm1_mean_lim";

std::vector<In> MeanResponse(float mean, float limit, DtmLib::StatusCode limitStatus = 0) {
  return {{kBaseMean, mean}, {kHigh, 7.0F}, {kLow, 3.0F}, {kMean, 19.0F}, {kMeanLim, limit, limitStatus}};
}
std::vector<In> StdevResponse(DtmLib::StatusCode stdevStatus = 0) {
  return {{kBaseStdev, 0.4F, stdevStatus}, {kHigh, 7.0F}, {kLow, 3.0F}};
}

TEST(TrendRewrites, MonitorPagesPutTheLimitLinesWhereTheDiagnosticsDrawThem) {
  std::vector<Case> cases;
  const std::pair<const char*, std::function<std::unique_ptr<CVarnDtmPropertyPage>()>> meanPages[] = {
      {"SPMPM1MEAN", Make<dtmvarn::SPMPM1MEAN>()}, {"SPMPM2MEAN", Make<dtmvarn::SPMPM2MEAN>()},
      {"SPMPM3MEAN", Make<dtmvarn::SPMPM3MEAN>()}, {"SPMPM4MEAN", Make<dtmvarn::SPMPM4MEAN>()}};
  for (const auto& [name, make] : meanPages) {
    cases.push_back({name, make, MeanResponse(20.0F, 10.0F), {{kHigh, 22.0F, true}, {kLow, 22.0F, true}}});
    cases.push_back({name, make, MeanResponse(-8.0F, 25.0F), {{kHigh, -10.0F, true}, {kLow, -10.0F, true}}});
    cases.push_back({name, make, MeanResponse(20.0F, 10.0F, kFailed), {{kHigh, 0, false}, {kLow, 0, false}}});
  }
  // Without the current mean the response is not the page's full read.
  std::vector<In> noMean = MeanResponse(20.0F, 10.0F);
  noMean.erase(noMean.begin() + 3);
  cases.push_back({"SPMPM1MEAN without the mean", Make<dtmvarn::SPMPM1MEAN>(), noMean,
                   {{kHigh, 0, false}, {kLow, 0, false}}});

  const std::pair<const char*, std::function<std::unique_ptr<CVarnDtmPropertyPage>()>> stdevPages[] = {
      {"SPMPM2STD", Make<dtmvarn::SPMPM2STD>()}, {"SPMPM3STD", Make<dtmvarn::SPMPM3STD>()},
      {"SPMPM4STD", Make<dtmvarn::SPMPM4STD>()}};
  for (const auto& [name, make] : stdevPages) {
    cases.push_back({name, make, StdevResponse(), {{kHigh, 100.0F, true}, {kLow, 0.0F, true}}});
    cases.push_back({name, make, StdevResponse(kFailed), {{kHigh, 0, false}, {kLow, 0, false}}});
  }
  cases.push_back({"SPMPM1STD shows the device's limits", Make<dtmvarn::SPMPM1STD>(), StdevResponse(),
                   {{kHigh, 0, false}, {kLow, 0, false}}});
  cases.push_back({"SPMCMTrend1 shows the device's limits", Make<dtmvarn::SPMCMTrend1>(), MeanResponse(20.0F, 10.0F),
                   {{kHigh, 0, false}, {kLow, 0, false}}});
  std::vector<In> noLow = StdevResponse();
  noLow.pop_back();
  cases.push_back({"SPMPM2STD without the low-dynamics limit", Make<dtmvarn::SPMPM2STD>(), noLow,
                   {{kHigh, 0, false}}});

  for (const Case& c : cases) {
    const auto page = c.page();
    const ItemValueResultCollection before = Response(c.response);
    ExpectShown(c, before, Processed(*page, before));
  }
}

}  // namespace
