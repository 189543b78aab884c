// Reading and showing values: status modes after reads, failed reads, hot
// controls, the observer's read-only access, float display, display
// formatters, request ids and contexts, the refresh cycle on a virtual clock,
// synchronous reads that time out, and a page that closes mid-response.
#include <chrono>
#include <cmath>

#include "CoreLib/DtmLib/Gui/FloatDisplay.h"
#include "platform/win/clock.h"
#include "tests/CoreLib/DtmLib/pages/PageFixture.h"

namespace page_test {
namespace {

TEST_F(PageTest, FirstRefreshSetsGoodOrDynamicStatusAndAFailedReadChangesNothing) {
  FakePageControl& dynamicItem = Place(L"pv_primary");
  FakePageControl& staticItem = Place(L"sensor_count");
  FakePageControl& failing = Place(L"tag_desc");
  FakePageControl& warned = Place(L"unit_code");
  Open();
  ASSERT_EQ(gui_.pending.size(), 0u);
  page_->RefreshDataAsync();
  ASSERT_EQ(gui_.pending.size(), 1u);  // one request for all items
  gui_.CompleteOldest(Results({{L"pv_primary", com::Variant::R4(21.5f), 0},
                               {L"sensor_count", com::Variant::I4(2), 0},
                               {L"tag_desc", com::Variant::Str(L"never shown"), DtmLib::Status::kTimeout},
                               {L"unit_code", com::Variant::I4(1001), static_cast<DtmLib::StatusCode>(0x04000006)}}));

  EXPECT_EQ(dynamicItem.mode, 106);
  EXPECT_EQ(dynamicItem.modeText, L"DYNAMIC_VALUE");
  EXPECT_EQ(staticItem.mode, 100);
  EXPECT_EQ(staticItem.modeText, L"");
  EXPECT_EQ(FakePageControl::Text(staticItem.value.raw()), L"2");  // integers reach the control as read
  EXPECT_EQ(staticItem.value.vt(), VT_I4);
  // A failed read: value and status as they were (never read: 105 "Insecure Value").
  EXPECT_EQ(failing.mode, 105);
  EXPECT_EQ(failing.modeText, L"Insecure Value");
  EXPECT_EQ(failing.Count(L"SetDeviceValue"), 0);
  // The warning bit alone is shown like a good value.
  EXPECT_EQ(warned.mode, 100);
  EXPECT_EQ(page_->_LastReadValues.size(), 4u);
  EXPECT_EQ(page_->starts, 1);
  EXPECT_FALSE(gui_._Busy);

  // A later failure of a read item leaves what it showed.
  page_->RefreshDataAsync();
  gui_.CompleteOldest(Results({{L"sensor_count", com::Variant::I4(3), DtmLib::Status::kGeneralFailure}}));
  EXPECT_EQ(FakePageControl::Text(staticItem.value.raw()), L"2");
  EXPECT_EQ(staticItem.mode, 100);
  EXPECT_EQ(page_->_LastReadValues.size(), 1u);  // replaced, not merged
}

TEST_F(PageTest, HotControlsKeepTheirEditAndObserversGetReadOnlyControls) {
  FakePageControl& edited = Place(L"damping");
  page_->_UserLevel = L"observer";
  FakePageControl& watched = Place(L"sensor_count");
  Open();
  edited.hot = VARIANT_TRUE;
  edited.value = com::Variant::Str(L"9.9");
  for (int i = 0; i < 3; ++i) {
    page_->RefreshDataAsync();
    gui_.CompleteOldest(Results({{L"damping", com::Variant::R4(1.25f), 0}, {L"sensor_count", com::Variant::I4(1), 0}}));
  }
  EXPECT_EQ(FakePageControl::Text(edited.value.raw()), L"9.9");
  EXPECT_EQ(edited.mode, 105);
  EXPECT_EQ(FakePageControl::Text(edited.previousValue.raw()), L"1.250");  // "%.3f" display form
  EXPECT_EQ(edited.Count(L"put_Access"), 0);
  EXPECT_EQ(watched.access, DtmAccessReadOnly);
  EXPECT_EQ(watched.Count(L"put_Access"), 3);
}

struct FloatCase {
  const char* label;
  const wchar_t* format;  // the item's format text as the language table gives it
  com::Variant value;
  wchar_t separator;
  const wchar_t* defaultFormat;
  const wchar_t* shown;
};

class FloatDisplayTest : public ::testing::TestWithParam<FloatCase> {};

TEST_P(FloatDisplayTest, ShowsTheValueWithAUsableFormat) {
  const FloatCase& c = GetParam();
  const wchar_t previous = com::GetDecimalSeparator();
  com::SetDecimalSeparator(c.separator);
  const std::wstring shown = DtmLib::FormatFloatDisplay(c.format, c.value.raw(), c.defaultFormat);
  com::SetDecimalSeparator(previous);
  EXPECT_EQ(shown, c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FloatDisplayTest,
    ::testing::Values(
        FloatCase{"two decimals", L"%.2f", com::Variant::R4(1.5f), L'.', L"%g", L"1.50"},
        FloatCase{"comma locale", L"%.2f", com::Variant::R4(1.5f), L',', L"%g", L"1,50"},
        FloatCase{"text value under comma locale", L"%.1f", com::Variant::Str(L"2.25"), L',', L"%g", L"2,2"},
        FloatCase{"flags and width", L"%+08.3f units", com::Variant::R8(-3.14159), L'.', L"%g", L"-003.142 units"},
        FloatCase{"percent sign kept", L"%.0f %%", com::Variant::I4(42), L'.', L"%g", L"42 %"},
        FloatCase{"letters are NaN", L"%.2f", com::Variant::Str(L"abc"), L'.', L"%g", L"NaN"},
        FloatCase{"numeric text that does not convert stays", L"%.2f", com::Variant::Str(L"1.2.3"), L'.', L"%g",
                  L"1.2.3"},
        FloatCase{"string conversion falls back to the default", L"%s", com::Variant::R4(2.5f), L'.', L"%.1f",
                  L"2.5"},
        FloatCase{"%n falls back", L"%f%n", com::Variant::R4(2.5f), L'.', L"%.1f", L"2.5"},
        FloatCase{"two conversions fall back", L"%f %f", com::Variant::R4(2.5f), L'.', L"%.1f", L"2.5"},
        FloatCase{"no conversion falls back", L"DEFAULT_DISPLAY_FORMAT", com::Variant::R4(2.5f), L'.', L"%.3f",
                  L"2.500"},
        FloatCase{"hostile default falls back to the built-in", L"%n", com::Variant::R4(2.5f), L'.', L"%s%s",
                  L"2.5"},
        FloatCase{"star width refused", L"%*f", com::Variant::R4(2.5f), L'.', L"%.2f", L"2.50"},
        FloatCase{"infinity in one spelling", L"%+08.3f", com::Variant::R4(INFINITY), L'.', L"%g", L"1.#INF"},
        FloatCase{"negative infinity in one spelling", L"%G", com::Variant::R8(-INFINITY), L',', L"%g", L"-1.#INF"},
        FloatCase{"not a number in one spelling", L"%.2f", com::Variant::R4(NAN), L'.', L"%g", L"NaN"}),
    [](const ::testing::TestParamInfo<FloatCase>& info) {
      std::string name;
      for (char ch : std::string(info.param.label)) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return name;
    });

TEST_F(PageTest, FloatItemsUseTheirFormatKeyOrTheDefaultDisplayFormat) {
  dtm_->strings[L"PV_FORMAT"] = L"%.1f";
  dtm_->strings[L"DEFAULT_DISPLAY_FORMAT"] = L"%.4f";
  FakePageControl& keyed = Place(L"pv_primary");    // formatString PV_FORMAT
  FakePageControl& plain = Place(L"pv_secondary");  // no formatString
  FakePageControl& direct = Place(L"damping");      // "%.3f" written into the configuration
  FakePageControl& gauge = Place(L"PvGauge", FakePageControl::kSubscription);
  gauge.subscriptionItems = {L"pv_primary"};
  Open();
  page_->RefreshDataAsync();
  gui_.CompleteOldest(Results({{L"pv_primary", com::Variant::R4(21.25f), 0},
                               {L"pv_secondary", com::Variant::R4(3.5f), 0},
                               {L"damping", com::Variant::R4(0.5f), 0}}));
  EXPECT_EQ(FakePageControl::Text(keyed.value.raw()), L"21.2");
  EXPECT_EQ(FakePageControl::Text(plain.value.raw()), L"3.5000");
  EXPECT_EQ(FakePageControl::Text(direct.value.raw()), L"0.500");
  // The gauge receives the same display form.
  ASSERT_EQ(gauge.subscriptionUpdates.size(), 1u);
  EXPECT_EQ(gauge.subscriptionUpdates[0], (std::pair<std::wstring, std::wstring>{L"pv_primary", L"21.2"}));
}

TEST_F(PageTest, ADisplayFormatterFormatsAnyTypeAndAMissingOneLeavesTheValue) {
  dtm_->strings[L"SERIAL_FORMAT"] = L"SN";
  FakePageControl& serial = Place(L"serial");
  Open();
  page_->RefreshDataAsync();
  gui_.CompleteOldest(Results({{L"serial", com::Variant::I4(4711), 0}, {L"pv_primary", com::Variant::R4(1), 0}}));
  EXPECT_EQ(FakePageControl::Text(serial.value.raw()), L"SN:4711");
  EXPECT_EQ(JournalCount(L"display 2"), 1);  // it saw the whole response as last read values
}

TEST_F(PageTest, RequestIdsCarryContextGuidAndScreenName) {
  Place(L"pv_primary");
  Open();
  DtmLib::ItemCollection items;
  items.Add(DtmLib::Item(L"pv_primary"));
  page_->AsyncReadItems(L"  REFRESH ", items);
  page_->AsyncReadItems(L"", items);
  auto bare = MakePage(L"");
  bare->AsyncReadItems(L"CTX", items);
  ASSERT_EQ(gui_.pending.size(), 3u);
  const std::wstring& refresh = gui_.pending[0].requestId;
  EXPECT_EQ(refresh.rfind(L"REFRESH::", 0), 0u);
  EXPECT_EQ(refresh.size(), 9u + 36u + 10u);
  EXPECT_EQ(refresh.substr(45), L"::Overview");
  EXPECT_EQ(gui_.pending[0].priority, 0);
  EXPECT_EQ(gui_.pending[1].requestId.size(), 36u + 10u);
  EXPECT_EQ(gui_.pending[2].requestId.rfind(L"CTX::", 0), 0u);
  EXPECT_EQ(gui_.pending[2].requestId.size(), 5u + 36u);
  EXPECT_NE(gui_.pending[0].requestId.substr(9, 36), gui_.pending[1].requestId.substr(0, 36));
  gui_.CompleteOldest({});
  gui_.CompleteOldest({});
  delete gui_.pending.back().callback;  // the bare page goes before its completion
  gui_.pending.pop_back();
}

TEST_F(PageTest, CompletionsByContext) {
  FakePageControl& pv = Place(L"pv_primary");
  Open();
  DtmLib::ItemCollection items;
  items.Add(DtmLib::Item(L"pv_primary"));
  const auto value = Results({{L"pv_primary", com::Variant::R4(7), 0}});

  page_->RefreshItems(items);  // a relation re-read: handed to the hook only
  gui_.CompleteOldest(value);
  EXPECT_EQ(pv.Count(L"SetDeviceValue"), 0);
  EXPECT_EQ(page_->starts, 0);
  ASSERT_EQ(page_->contextResponses.size(), 1u);
  EXPECT_EQ(page_->contextResponses[0].rfind(L"REFRESHRELATION::", 0), 0u);

  page_->AsyncReadItems(L"", items);  // no context: the hook, then shown like a refresh
  gui_.CompleteOldest(value);
  EXPECT_EQ(pv.Count(L"SetDeviceValue"), 1);
  EXPECT_EQ(page_->contextResponses.size(), 2u);
  EXPECT_EQ(page_->starts, 1);

  page_->AsyncReadItems(items);  // a refresh: not handed to the hook
  gui_.CompleteOldest(value);
  EXPECT_EQ(page_->contextResponses.size(), 2u);
  EXPECT_EQ(pv.Count(L"SetDeviceValue"), 2);

  DtmLib::ItemCollection unshown;
  unshown.Add(DtmLib::Item(L"range_hi"));
  page_->RefreshItems(unshown);  // no value control shows it: no read
  EXPECT_TRUE(gui_.pending.empty());
}

TEST_F(PageTest, RefreshCycleKeepsOnePeriodicReadOutstanding) {
  // Step the process clock instead of waiting: timers fire when it passes their time.
  platform::ScopedClockRate frozen(1e-9);
  Place(L"pv_primary");
  Open();
  gui_.deviceValues[L"pv_primary"] = com::Variant::R4(1);
  page_->StartSubscription();
  auto tick = [](int ms) {
    platform::Clock::Advance(std::chrono::milliseconds(ms));
    MSG msg;
    for (int round = 0; round < 50; ++round) {
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
      platform::Clock::SleepFor(std::chrono::milliseconds(0));
    }
  };
  tick(1100);
  ASSERT_EQ(gui_.pending.size(), 1u);
  EXPECT_EQ(page_->_TimerStopped, 1);  // stopped before the read
  tick(5000);
  EXPECT_EQ(gui_.pending.size(), 1u);  // no second read while one is outstanding
  Answer();
  EXPECT_EQ(page_->_TimerStopped, 0);  // armed again after the response
  tick(1100);
  EXPECT_EQ(gui_.pending.size(), 1u);
  Answer();

  // An empty refresh list: the tick stops the timer and nothing starts it again.
  page_->_SubscriptionItems.Clear();
  tick(1100);
  EXPECT_TRUE(gui_.pending.empty());
  EXPECT_EQ(page_->_TimerStopped, 1);
  tick(5000);
  EXPECT_TRUE(gui_.pending.empty());
}

TEST_F(PageTest, ASynchronousReadThatTimesOutIsWithdrawnAndFails) {
  gui_.syncTimesOut = true;
  DtmLib::ItemCollection items;
  items.Add(DtmLib::Item(L"pv_primary"));
  items.Add(DtmLib::Item(L"sensor_count"));
  DtmLib::ItemValueResultCollection results;
  EXPECT_EQ(page_->ReadItems(items, results), DtmLib::Status::kGeneralFailure);
  ASSERT_EQ(results.size(), 2u);
  for (const auto& result : results) EXPECT_LT(result.GetStatus(), 0) << platform::Narrow(result.GetName());
  ASSERT_EQ(gui_.syncRequestIds.size(), 1u);
  EXPECT_EQ(gui_.cancelled, gui_.syncRequestIds);
  EXPECT_EQ(dtm_->queue->removed, gui_.syncRequestIds);

  DtmLib::ItemValueResult one;
  std::wstring name = L"pv_primary";
  EXPECT_LT(page_->ReadItem(name, one), 0);
  EXPECT_LT(one.GetStatus(), 0);

  // Answered: success, nothing withdrawn.
  gui_.syncTimesOut = false;
  gui_.deviceValues[L"pv_primary"] = com::Variant::R4(4);
  EXPECT_EQ(page_->ReadItem(name, one), 0);
  EXPECT_EQ(one.GetStatus(), 0);
  EXPECT_EQ(FakePageControl::Text(one.Value()), L"4");
  EXPECT_EQ(gui_.cancelled.size(), 2u);
}

TEST_F(PageTest, APageThatClosesDuringAResponseSkipsTheRestAndReadsNoMore) {
  FakePageControl& first = Place(L"pv_primary");
  FakePageControl& second = Place(L"pv_secondary");
  Open();
  // Showing the first value lets the page close (as a close pumped inside a control would).
  first.onSetDeviceValue = [this] { page_->SetClosing(); };
  page_->RefreshDataAsync();
  gui_.CompleteOldest(Results({{L"pv_primary", com::Variant::R4(1), 0}, {L"pv_secondary", com::Variant::R4(2), 0}}));
  EXPECT_EQ(first.Count(L"SetDeviceValue"), 1);
  EXPECT_EQ(second.Count(L"SetDeviceValue"), 0);
  EXPECT_EQ(JournalCount(L"postRead pv_primary"), 0);
  EXPECT_FALSE(gui_._Busy);
  // A closing page issues no read and drops completions.
  page_->RefreshDataAsync();
  EXPECT_TRUE(gui_.pending.empty());
  DtmLib::ItemValueResultCollection late = Results({{L"pv_secondary", com::Variant::R4(3), 0}});
  std::wstring id = L"REFRESH::late";
  page_->ReadCallbackFunc(late, id, 0);
  EXPECT_EQ(second.Count(L"SetDeviceValue"), 0);
}

TEST_F(PageTest, AWriteCompletionRecomputesTheHotMarkUnlessThePageIsClosing) {
  FakePageControl& edited = Place(L"damping");
  Open();
  page_->_HasHotControls = true;
  DtmLib::ItemResultCollection results;
  results.Add(DtmLib::ItemResult(L"damping", 0));
  page_->WriteCallbackFunc(results, L"write-1", 0);
  EXPECT_FALSE(page_->_HasHotControls);  // no control holds an edit any more
  edited.hot = VARIANT_TRUE;
  page_->SetClosing();
  page_->WriteCallbackFunc(results, L"write-2", 0);
  EXPECT_FALSE(page_->_HasHotControls);  // dropped: nothing recomputed
}

}  // namespace
}  // namespace page_test
