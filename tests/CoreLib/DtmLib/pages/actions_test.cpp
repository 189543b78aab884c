// Configured page actions (pre-write, post-edit/read/write, post-processors,
// edit formats), chart feeding and control access by name and id.
#include "CoreLib/DtmLib/Gui/PostProcessorClass.h"
#include "platform/ui/runtime_class.h"
#include "tests/CoreLib/DtmLib/pages/PageFixture.h"

namespace page_test {

// A post-processor class as a container registers it by name.
class PageTestClassPostProcessor : public CObject, public DtmLib::DtmPostProcessorBase {
  DTM_DECLARE_POSTPROCESSOR_CLASS(PageTestClassPostProcessor)

 public:
  void Execute() override {
    ++runs;
    lastResults = GetResults() != nullptr ? static_cast<int>(GetResults()->size()) : -1;
    lastPage = GetPage();
  }
  static inline int runs = 0;
  static inline int lastResults = 0;
  static inline DtmLib::DtmUIBase* lastPage = nullptr;
};
DTM_IMPLEMENT_POSTPROCESSOR_CLASS(PageTestClassPostProcessor)

// Registered under a screen element's name, but no post-processor.
class PageTestNotAPostProcessor : public CObject {
  DECLARE_DYNCREATE(PageTestNotAPostProcessor)
};
IMPLEMENT_DYNCREATE(PageTestNotAPostProcessor, CObject)

namespace {

DtmLib::ItemValueCollection Values(std::initializer_list<std::pair<std::wstring, com::Variant>> entries) {
  DtmLib::ItemValueCollection values;
  for (const auto& [name, value] : entries) values.Add(DtmLib::ItemValue(name, value.raw()));
  return values;
}

std::vector<std::wstring> ValueNames(const DtmLib::ItemValueCollection& values) {
  std::vector<std::wstring> names;
  for (const auto& value : values) names.push_back(value.GetName());
  return names;
}

TEST_F(PageTest, ScreenPreWriteActionsRunInOrderOnTheChangedValues) {
  DtmLogCapture log;
  auto values = Values({{L"damping", com::Variant::R4(2)}});
  page_->ApplyScreenPreWriteActions(values);
  // The first adds a value, the missing one is skipped, the last sees the first's change.
  EXPECT_EQ(*journal_, (std::vector<std::wstring>{L"screenPreWrite addTag", L"screenPreWrite sees damping tag_desc"}));
  EXPECT_EQ(ValueNames(values), (std::vector<std::wstring>{L"damping", L"tag_desc"}));
  EXPECT_EQ(log.At("ERROR", "DtmUIBase::ApplyScreenPreWriteActions : preWriteAction Function not found ").size(), 1u);

  journal_->clear();
  DtmLib::ItemValueCollection none;
  page_->ApplyScreenPreWriteActions(none);
  page_->SetClosing();
  page_->ApplyScreenPreWriteActions(values);
  EXPECT_TRUE(journal_->empty());
}

TEST_F(PageTest, ItemPreWriteActionsLetTheLastActionDecide) {
  // damping: refuse, then accept -> kept; alarm_hi: accept, then refuse -> removed (both
  // of its values); alarm_lo: a missing module element stops the list -> kept; items
  // without actions or definition -> kept.
  auto values = Values({{L"damping", com::Variant::R4(1)},
                        {L"alarm_hi", com::Variant::R4(2)},
                        {L"alarm_lo", com::Variant::R4(3)},
                        {L"alarm_hi", com::Variant::R4(4)},
                        {L"pv_primary", com::Variant::R4(5)},
                        {L"not_configured", com::Variant::R4(6)}});
  page_->ApplyPreWriteActions(values);
  EXPECT_EQ(ValueNames(values), (std::vector<std::wstring>{L"damping", L"alarm_lo", L"pv_primary", L"not_configured"}));
  EXPECT_FALSE(values.Contains(L"alarm_hi"));
  EXPECT_EQ(JournalCount(L"refuse"), 3);  // damping's first, alarm_hi's second (twice)
  EXPECT_EQ(JournalCount(L"accept"), 3);
}

TEST_F(PageTest, PostActionsOfAnItemRunUntilAMissingModuleElement) {
  DtmLogCapture log;
  page_->ApplyPostWriteAction(L"damping");
  EXPECT_EQ(*journal_, (std::vector<std::wstring>{L"postWrite damping"}));
  EXPECT_EQ(log.At("ERROR", " DtmUIBase::ApplyPostWriteAction : Module Definition null").size(), 1u);
  page_->ApplyPostEditAction(L"damping");
  page_->ApplyPostReadAction(L"pv_primary");
  EXPECT_EQ(JournalCount(L"postEdit damping"), 1);
  EXPECT_EQ(JournalCount(L"postRead pv_primary"), 1);
  page_->ApplyPostReadAction(L"not_configured");
  EXPECT_EQ(log.At("ERROR", "DtmUIBase::ApplyPostReadAction DataItemDefinition null for an item : not_configured").size(),
            1u);
  page_->SetClosing();
  page_->ApplyPostEditAction(L"damping");
  EXPECT_EQ(JournalCount(L"postEdit damping"), 1);
}

TEST_F(PageTest, PostProcessorsRunBeforeTheControlsShowTheResponse) {
  gui_.AddPostProcessor(L"PageTestClassPostProcessor", PageTestClassPostProcessor::GetThisClass());
  gui_.AddPostProcessor(L"UnregisteredPostProcessor", RUNTIME_CLASS(PageTestNotAPostProcessor));
  PageTestClassPostProcessor::runs = 0;
  FakePageControl& pv = Place(L"pv_primary");
  bool postProcessorRanFirst = false;
  pv.onSetDeviceValue = [&] { postProcessorRanFirst = JournalCount(L"postProcessor 2") == 1; };
  Open();
  journal_->clear();
  page_->RefreshDataAsync();
  gui_.CompleteOldest(Results({{L"pv_primary", com::Variant::R4(1), 0}, {L"range_hi", com::Variant::R4(9), 0}}));
  // The export ran (once: the gated one's feature is absent), then the registered class
  // of the element without export; the element whose class is no post-processor did nothing.
  EXPECT_EQ(JournalCount(L"postProcessor 2"), 1);
  EXPECT_EQ(JournalCount(L"feature NeverPresent"), 1);
  EXPECT_EQ(PageTestClassPostProcessor::runs, 1);
  EXPECT_EQ(PageTestClassPostProcessor::lastResults, 2);
  EXPECT_EQ(PageTestClassPostProcessor::lastPage, page_.get());
  EXPECT_TRUE(postProcessorRanFirst);
  EXPECT_EQ(JournalCount(L"postRead pv_primary"), 1);

  // An empty response still runs the page's processing, but no post-processor.
  journal_->clear();
  page_->RefreshDataAsync();
  gui_.CompleteOldest({});
  EXPECT_EQ(JournalCount(L"postProcessor 0"), 0);
  EXPECT_EQ(page_->_LastReadValues.size(), 0u);
  EXPECT_EQ(page_->starts, 2);
}

TEST_F(PageTest, EditFormatComesFromTheFormatterOrTheAttribute) {
  FakePageControl& fixed = Place(L"damping", FakePageControl::kDataControl | FakePageControl::kFormatter);
  FakePageControl& computed = Place(L"write_lock", FakePageControl::kDataControl | FakePageControl::kFormatter);
  FakePageControl& lost = Place(L"lost_formatter", FakePageControl::kDataControl | FakePageControl::kFormatter);
  FakePageControl& noFormatter = Place(L"damping");  // no IDTMControlFormatter: left alone
  Open();
  page_->RefreshDataAsync();
  gui_.CompleteOldest(Results({{L"damping", com::Variant::R4(1), 0},
                               {L"write_lock", com::Variant::Bool(true), 0},
                               {L"lost_formatter", com::Variant::I4(3), 0}}));
  EXPECT_EQ(fixed.editFormat, L"##.##");
  EXPECT_EQ(computed.editFormat, L"edit3");  // the formatter saw the three last read values
  EXPECT_EQ(lost.Count(L"put_EditFormat"), 0);  // a formatter that cannot be bound: no format at all
  EXPECT_EQ(noFormatter.Count(L"put_EditFormat"), 0);
  EXPECT_EQ(FakePageControl::Text(noFormatter.value.raw()), L"1.000");
}

TEST_F(PageTest, ChartsReceiveLabelsAndValuesOfEachResponse) {
  dtm_->strings[L"TIME_LABEL"] = L"Time";
  dtm_->strings[L"DEGC_LABEL"] = L"degC";
  dtm_->strings[L"SAMPLE_LABEL"] = L"Sample";
  dtm_->strings[L"LEVEL_LABEL"] = L"Level";
  dtm_->strings[L"WAVE_TITLE"] = L"Wave";
  dtm_->strings[L"BAR_ONE_LABEL"] = L"Sensor 1";
  FakePageControl& trend = Place(L"PvTrend", FakePageControl::kTrend);
  FakePageControl& wave = Place(L"PvWave", FakePageControl::kWaveForm);
  FakePageControl& bars = Place(L"PvBars", FakePageControl::kBarChart);
  Open();
  page_->RefreshDataAsync();
  gui_.CompleteOldest(Results({{L"unit_code", com::Variant::I4(1001), 0},
                               {L"range_hi", com::Variant::R4(100), 0},
                               {L"range_lo", com::Variant::R4(-50), 0},
                               {L"trend_value", com::Variant::R4(21.5f), 0},
                               {L"alarm_hi", com::Variant::R4(80), 0},
                               {L"bar_one", com::Variant::R4(3), 0}}));
  // Trend: a language key and an item shown by its enumeration label; values as read.
  EXPECT_EQ(trend.xLabel, L"Time");
  EXPECT_EQ(trend.yLabel, L"degC");
  EXPECT_EQ(trend.LastText(L"ItemValue"), L"21.5");
  EXPECT_EQ(trend.LastText(L"RangeHighValue"), L"100");
  EXPECT_EQ(trend.LastText(L"RangeLowValue"), L"-50");
  EXPECT_EQ(trend.LastText(L"LimitHighValue"), L"80");
  EXPECT_EQ(trend.LastText(L"LimitLowValue"), L"(empty)");  // not in the response
  EXPECT_EQ(trend.LastText(L"AlertHighValue"), L"(empty)");
  // Wave form: labels with units (an empty unit leaves a trailing blank), title and the
  // arrays of its initialisation function.
  EXPECT_EQ(wave.xLabel, L"Sample ");
  EXPECT_EQ(wave.yLabel, L"Level degC");
  EXPECT_EQ(wave.title, L"Wave");
  EXPECT_EQ(wave.LastText(L"XLower"), L"0");
  EXPECT_EQ(wave.LastText(L"XUpper"), L"2");
  EXPECT_EQ(wave.chartValues[L"XUpper"].vt(), VT_INT);
  EXPECT_EQ(wave.xAxis, (std::vector<std::wstring>{L"0", L"1", L"2"}));
  EXPECT_EQ(wave.yAxis, (std::vector<std::wstring>{L"6", L"10", L"20"}));
  EXPECT_EQ(wave.Count(L"DrawChart"), 1);
  // Bar chart: unit text, ranges, bars (a missing bar empty) and labels.
  EXPECT_EQ(bars.LastText(L"YUnit"), L"degC");
  EXPECT_EQ(bars.LastText(L"LowerRange"), L"-50");
  EXPECT_EQ(bars.LastText(L"UpperRange"), L"100");
  EXPECT_EQ(bars.bars, (std::vector<std::wstring>{L"3", L"(empty)"}));
  EXPECT_EQ(bars.barOneLabel, L"Sensor 1");
  EXPECT_EQ(bars.barTwoLabel, L"BAR_TWO_LABEL");
  EXPECT_EQ(bars.Count(L"DrawChart"), 1);

  // A response without the range items leaves the bar chart's range as it was.
  page_->RefreshDataAsync();
  gui_.CompleteOldest(Results({{L"bar_two", com::Variant::R4(4), 0}}));
  EXPECT_EQ(bars.Count(L"LowerRange"), 1);
  EXPECT_EQ(bars.bars, (std::vector<std::wstring>{L"(empty)", L"4"}));
  EXPECT_EQ(trend.LastText(L"RangeHighValue"), L"(empty)");
}

TEST_F(PageTest, AWaveFormWithoutItsModuleElementStopsTheWaveFormsAfterIt) {
  DtmLogCapture log;
  FakePageControl& good = Place(L"PvWave", FakePageControl::kWaveForm);
  FakePageControl& broken = Place(L"XBrokenWave", FakePageControl::kWaveForm);
  FakePageControl& after = Place(L"ZAfterBroken", FakePageControl::kWaveForm);
  Open();
  page_->RefreshDataAsync();
  gui_.CompleteOldest(Results({{L"pv_primary", com::Variant::R4(1), 0}}));
  EXPECT_EQ(good.Count(L"DrawChart"), 1);
  EXPECT_EQ(broken.Count(L"put_XLabel"), 1);  // labels before the function's look-up
  EXPECT_EQ(broken.Count(L"DrawChart"), 0);
  EXPECT_EQ(after.Count(L"put_XLabel"), 0);
  EXPECT_EQ(log.At("ERROR", " DtmUIBase::SetDtmWaveFormTrendControlValue : Module Definition null").size(), 1u);
}

TEST_F(PageTest, ControlAccessByNameAndId) {
  DtmLogCapture log;
  FakePageControl& first = Place(L"damping", FakePageControl::kDataControl | FakePageControl::kFormatter);
  FakePageControl& second = Place(L"damping");
  FakePageControl& label = Place(L"STATIC_KEY", FakePageControl::kDtmControl);
  Open();
  first.value = com::Variant::Str(L"1.5");

  // Disabling by name goes through _Controls: disabled, the edit mark stays.
  first.hot = VARIANT_TRUE;
  page_->DisableControl(L"damping");
  EXPECT_EQ(first.enable, VARIANT_FALSE);
  EXPECT_EQ(second.enable, VARIANT_FALSE);
  EXPECT_EQ(first.hot, VARIANT_TRUE);
  page_->EnableControl(L"damping");
  EXPECT_EQ(first.enable, VARIANT_TRUE);
  page_->HideControl(L"STATIC_KEY");
  EXPECT_EQ(label.visible, VARIANT_FALSE);
  page_->ShowControl(L"STATIC_KEY");
  EXPECT_EQ(label.visible, VARIANT_TRUE);
  page_->HideControl(L"nobody");
  EXPECT_EQ(log.At("ERROR", "DtmUIBase::EnableControls dataControlList Null ").size(), 1u);

  // The data-control form drops the edit mark when it disables.
  std::list<IDTMDataControl*> list{static_cast<IDTMDataControl*>(&first)};
  page_->EnableControls(list, 0);
  EXPECT_EQ(first.hot, VARIANT_FALSE);

  // Values: read from the first registered control, set on every one like a read value.
  com::Variant value;
  EXPECT_EQ(page_->GetDtmControlValue(L"damping", value), 1);
  EXPECT_EQ(FakePageControl::Text(value.raw()), L"1.5");
  com::Variant untouched = com::Variant::I4(7);
  EXPECT_EQ(page_->GetDtmControlValue(L"nobody", untouched), 0);
  EXPECT_EQ(FakePageControl::Text(untouched.raw()), L"7");
  EXPECT_EQ(page_->SetDtmControlValue(L"damping", com::Variant::R4(2)), 1);
  EXPECT_EQ(FakePageControl::Text(first.value.raw()), L"2.000");
  EXPECT_EQ(FakePageControl::Text(second.value.raw()), L"2.000");
  EXPECT_EQ(second.mode, 100);
  EXPECT_EQ(first.editFormat, L"##.##");
  EXPECT_EQ(page_->SetDtmControlValue(L"nobody", com::Variant::R4(2)), 0);

  // By id: renaming changes what the control reports, not where the page keeps it.
  const int firstId = IdOf(*page_, first);
  EXPECT_EQ(page_->SetDtmDataControlName(firstId, L"renamed"), 0);
  EXPECT_EQ(first.name, L"renamed");
  EXPECT_EQ(page_->GetDtmControlValue(L"renamed", value), 0);
  EXPECT_EQ(page_->GetDtmControlValue(L"damping", value), 1);
  EXPECT_EQ(page_->SetDtmDataControlName(3090, L"x"), 1);  // a plain label
  EXPECT_EQ(page_->SetDtmDataControlName(9999, L"x"), 1);

  // Hot marks.
  second.hot = VARIANT_TRUE;
  page_->ValidatePageSanity();
  EXPECT_TRUE(page_->_HasHotControls);
  EXPECT_EQ(page_->ClearHot(IdOf(*page_, second)), S_OK);
  EXPECT_EQ(second.hot, VARIANT_FALSE);
  EXPECT_TRUE(page_->_HasHotControls);  // until the next check
  EXPECT_EQ(page_->ClearHot(IdOf(*page_, label)), E_FAIL);
  page_->ValidatePageSanity();
  EXPECT_FALSE(page_->_HasHotControls);

  // Texts and the cache face.
  dtm_->strings[L"KNOWN"] = L"Known text";
  EXPECT_EQ(page_->GetLocalizedString(L"KNOWN"), L"Known text");
  EXPECT_EQ(page_->GetLocalizedString(L"UNKNOWN_KEY"), L"UNKNOWN_KEY");
  EXPECT_EQ(page_->WriteItemToCache(L"sensor_count", com::Variant::I4(3).raw()), 0);
  DtmLib::ItemValueResult cached;
  EXPECT_EQ(page_->ReadItemFromCache(L"sensor_count", cached), 0);
  EXPECT_EQ(FakePageControl::Text(cached.Value()), L"3");
}

}  // namespace
}  // namespace page_test
