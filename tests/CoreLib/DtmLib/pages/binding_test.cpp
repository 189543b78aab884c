// Binding a page's controls: status at binding, item lists by storage type,
// data modes and user levels, enumeration filtering with the feature cache,
// gauges and charts, and the screen's subscription items.
#include <algorithm>

#include "CoreLib/DtmLib/Configuration/EnumerationDefinition.h"
#include "tests/CoreLib/DtmLib/pages/PageFixture.h"

namespace page_test {
namespace {

bool Has(const std::vector<std::wstring>& names, const std::wstring& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

TEST_F(PageTest, BindingShowsInsecureValueAndSortsItemsByStorageType) {
  struct Case {
    const wchar_t* item;
    bool read, subscribed, staticList;
  };
  // Device-sourced, subscribing controls; the storage type alone decides the list.
  const Case cases[] = {
      {L"pv_primary", true, true, false},     // Dynamic
      {L"alarm_hi", true, true, false},       // ApplicationRequest (also a screen subscription item)
      {L"sensor_type", true, false, true},    // Static
      {L"tag_desc", true, false, true},       // no storageType attribute
      {L"odd_storage", true, false, true},    // an unknown storage type
      {L"unit_code", true, false, false},     // NonVolatile
      {L"damping", true, false, false},       // Constant
  };
  gui_.cache[L"sensor_count"] = com::Variant::I4(2);  // the screen's alarm_hi feature is present
  std::vector<FakePageControl*> controls;
  for (const Case& c : cases) controls.push_back(&Place(c.item));
  page_->_DynamicSubscription = TRUE;  // keep the static list out of the refresh list
  Open();

  const auto read = Names(page_->_ReadItems);
  const auto subscribed = Names(page_->_SubscriptionItems);
  const auto staticItems = Names(page_->_StaticSubscriptionItems);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.item);
    EXPECT_EQ(controls[i]->mode, 105);
    EXPECT_EQ(controls[i]->modeText, L"Insecure Value");
    EXPECT_EQ(controls[i]->LastText(L"putref_DataItemDef"), c.item);
    EXPECT_EQ(Has(read, c.item), c.read);
    EXPECT_EQ(Has(staticItems, c.item), c.staticList);
    if (std::wstring(c.item) != L"alarm_hi") {
      EXPECT_EQ(Has(subscribed, c.item), c.subscribed);
    }
    EXPECT_EQ(page_->_DataControls.count(c.item), 1u);
    EXPECT_EQ(page_->_Controls.count(c.item), 1u);
  }
  // The screen's subscription items: includeIf true or absent; false, unknown feature and
  // a false predicate are left out.
  EXPECT_EQ(Names(page_->_ScreenSubscriptionItems), (std::vector<std::wstring>{L"alarm_hi", L"range_hi"}));
  EXPECT_TRUE(Has(subscribed, L"range_hi"));
  EXPECT_FALSE(Has(read, L"alarm_lo"));
  EXPECT_FALSE(Has(read, L"range_lo"));
}

TEST_F(PageTest, StaticItemsJoinTheRefreshListOnlyWithoutDynamicSubscription) {
  Place(L"sensor_type");
  Open();
  EXPECT_TRUE(Has(Names(page_->_SubscriptionItems), L"sensor_type"));
  page_->RemoveStaticItemsFromSubscribtion();
  EXPECT_FALSE(Has(Names(page_->_SubscriptionItems), L"sensor_type"));
  page_->AddStaticItemsToSubscribtion();
  EXPECT_TRUE(Has(Names(page_->_SubscriptionItems), L"sensor_type"));
}

// A non-dynamic page adds its static items when it is initialised and again
// when it is first activated: each is in the refresh list once, and a
// refresh tick reads it once.
TEST_F(PageTest, StaticItemsEnterTheRefreshListOnce) {
  Place(L"sensor_type");
  Place(L"tag_desc");
  Open();                                 // initialised
  page_->AddStaticItemsToSubscribtion();  // first activation
  const auto subscribed = Names(page_->_SubscriptionItems);
  for (const wchar_t* item : {L"sensor_type", L"tag_desc"}) {
    SCOPED_TRACE(platform::Narrow(item));
    EXPECT_EQ(std::count(subscribed.begin(), subscribed.end(), item), 1);
  }
  // A refresh tick reads the refresh list.
  const std::size_t before = gui_.pending.size();
  ::SendMessageW(page_->m_hWnd, WM_TIMER, page_->_RefreshTimerId, 0);
  ASSERT_EQ(gui_.pending.size(), before + 1);
  const auto read = Names(gui_.pending.back().items);
  EXPECT_EQ(std::count(read.begin(), read.end(), L"sensor_type"), 1);
  EXPECT_EQ(std::count(read.begin(), read.end(), L"tag_desc"), 1);
}

TEST_F(PageTest, ControlPropertiesDecideWhatIsReadAndRegistered) {
  FakePageControl& inactive = Place(L"pv_primary");
  inactive.active = VARIANT_FALSE;
  FakePageControl& hostSourced = Place(L"pv_secondary");
  hostSourced.source = DtmValueSourceHost;
  FakePageControl& noSubscription = Place(L"trend_value");
  noSubscription.canSubscribe = VARIANT_FALSE;
  FakePageControl& unknown = Place(L"not_configured");
  FakePageControl& twinA = Place(L"bar_one");
  FakePageControl& twinB = Place(L"bar_one");
  Open();

  // Inactive: status 105, in _Controls only, no definition, never read.
  EXPECT_EQ(inactive.mode, 105);
  EXPECT_EQ(page_->_Controls.count(L"pv_primary"), 1u);
  EXPECT_EQ(page_->_DataControls.count(L"pv_primary"), 0u);
  EXPECT_EQ(inactive.Count(L"putref_DataItemDef"), 0);
  EXPECT_FALSE(Has(Names(page_->_ReadItems), L"pv_primary"));
  // Not from the device: registered with its definition, in no list.
  EXPECT_EQ(page_->_DataControls.count(L"pv_secondary"), 1u);
  EXPECT_EQ(hostSourced.Count(L"putref_DataItemDef"), 1);
  EXPECT_FALSE(Has(Names(page_->_ReadItems), L"pv_secondary"));
  EXPECT_FALSE(Has(Names(page_->_SubscriptionItems), L"pv_secondary"));
  // CanSubscribe false: read with full reads, never refreshed.
  EXPECT_TRUE(Has(Names(page_->_ReadItems), L"trend_value"));
  EXPECT_FALSE(Has(Names(page_->_SubscriptionItems), L"trend_value"));
  // An item the configuration lacks: bound as a control, never as a value control.
  EXPECT_EQ(unknown.mode, 105);
  EXPECT_EQ(page_->_DataControls.count(L"not_configured"), 0u);
  // Two controls of one item: both registered, the item read and refreshed twice.
  EXPECT_EQ(page_->_DataControls.count(L"bar_one"), 2u);
  const auto read = Names(page_->_ReadItems);
  EXPECT_EQ(std::count(read.begin(), read.end(), L"bar_one"), 2);
  EXPECT_EQ(twinA.Count(L"Init"), 1);
  EXPECT_EQ(twinB.Count(L"Init"), 1);
}

TEST_F(PageTest, DataModeAndUserLevelDisableControls) {
  struct Case {
    bool online;
    DtmDataMode mode;
    const wchar_t* userLevel;
    bool valueControl;
    bool enabled;
  };
  const Case cases[] = {
      {true, DtmDataModeOffline, L"maintenance", false, false},
      {true, DtmDataModeOnline, L"maintenance", false, true},
      {false, DtmDataModeOnline, L"maintenance", false, false},
      {false, DtmDataModeOffline, L"maintenance", false, true},
      {true, DtmDataModeBoth, L"maintenance", false, true},
      {false, DtmDataModeBoth, L"maintenance", false, true},
      {true, DtmDataModeBoth, L"observer", true, false},
      {true, DtmDataModeBoth, L"", true, false},
      {true, DtmDataModeBoth, L"Observer", true, true},
      {true, DtmDataModeBoth, L"observer", false, true},  // only value controls follow the user level
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.online) + " mode " + std::to_string(c.mode) + " " + platform::Narrow(c.userLevel));
    auto page = MakePage(L"Bare");
    page->_UserLevel = c.userLevel;
    dtm_->SetValue(L"DATA_MODE", com::Variant::Bool(c.online));
    FakePageControl& control =
        Place(*page, L"pv_primary", c.valueControl ? FakePageControl::kDataControl : FakePageControl::kDtmControl);
    control.dataMode = c.mode;
    Open(*page);
    EXPECT_EQ(control.enable == VARIANT_TRUE, c.enabled);
  }
}

TEST_F(PageTest, AControlThatRefusesInitOrDataModeIsNotRegistered) {
  FakePageControl& refusing = Place(L"pv_primary", FakePageControl::kDtmControl);
  refusing.initResult = E_FAIL;
  refusing.dataMode = DtmDataModeOffline;  // would be disabled online
  Open();
  EXPECT_EQ(page_->_Controls.count(L"pv_primary"), 0u);
  EXPECT_EQ(refusing.Count(L"put_DtmContainer"), 0);
  EXPECT_EQ(refusing.Count(L"put_Enable"), 0);

  auto page = MakePage(L"Bare");
  dtm_->FailKey(L"DATA_MODE", E_FAIL);
  FakePageControl& unread = Place(*page, L"pv_primary", FakePageControl::kDtmControl);
  unread.dataMode = DtmDataModeOffline;
  Open(*page);
  EXPECT_EQ(page->_Controls.count(L"pv_primary"), 0u);
  EXPECT_EQ(unread.Count(L"put_Enable"), 0);
}

TEST_F(PageTest, EnumerationFilterCallsEachFeatureOncePerPass) {
  DtmLogCapture log;
  gui_.cache[L"sensor_count"] = com::Variant::I4(1);
  FakePageControl& first = Place(L"sensor_type", FakePageControl::kDataControl | FakePageControl::kEnumeration);
  FakePageControl& second = Place(L"sensor_type", FakePageControl::kDataControl | FakePageControl::kEnumeration);
  FakePageControl& plain = Place(L"pv_primary");
  Open();
  journal_->clear();  // the screen's subscription items asked their features at binding
  EXPECT_EQ(first.enumNodesReceived, 0);  // enumerations come with the first response
  gui_.deviceValues[L"sensor_type"] = com::Variant::I4(1);
  gui_.deviceValues[L"pv_primary"] = com::Variant::R4(1.5f);
  page_->RefreshDataAsync();
  Answer();

  // HasSecondSensor is false (one sensor): its three entries go; NeverPresent's too. An
  // unknown feature, an unbound predicate and a blank includeIf stay; the nameless entry
  // is the control's to drop.
  const std::vector<std::wstring> shown{L"1", L"6", L"7", L"8"};
  EXPECT_EQ(first.enumCodes, shown);
  EXPECT_EQ(second.enumCodes, shown);
  EXPECT_EQ(plain.enumNodesReceived, 0);
  EXPECT_TRUE(dtm_->unmarkedExpressions.empty());  // every entry reached the control as a marker
  // One call per feature for the whole pass over both controls: two calls saved on the
  // first control, four on the second (unknown and unbound features are not cached).
  EXPECT_EQ(JournalCount(L"feature HasSecondSensor"), 1);
  // NeverPresent: once in the pass, once more as the gate of a screen post-processor.
  EXPECT_EQ(JournalCount(L"feature NeverPresent"), 2);
  EXPECT_EQ(log.At("INFO", "Total feature calls saved "), (std::vector<std::string>{"Total feature calls saved 6"}));

  // The second response does not filter again.
  page_->RefreshDataAsync();
  Answer();
  EXPECT_EQ(first.enumNodesReceived, 1);
}

TEST_F(PageTest, ALaterPageReadsTheFeatureNameBehindAnEarlierPagesMarker) {
  gui_.cache[L"sensor_count"] = com::Variant::I4(1);
  FakePageControl& early = Place(L"sensor_type", FakePageControl::kDataControl | FakePageControl::kEnumeration);
  Open();
  journal_->clear();
  gui_.deviceValues[L"sensor_type"] = com::Variant::I4(1);
  page_->RefreshDataAsync();
  Answer();
  EXPECT_EQ(early.enumCodes, (std::vector<std::wstring>{L"1", L"6", L"7", L"8"}));

  // Now two sensors: a second page of the same container shares the rewritten node.
  gui_.cache[L"sensor_count"] = com::Variant::I4(2);
  second_ = MakePage(L"Bare");
  FakePageControl& later = Place(*second_, L"sensor_type", FakePageControl::kDataControl | FakePageControl::kEnumeration);
  Open(*second_);
  second_->RefreshDataAsync();
  Answer();
  EXPECT_EQ(later.enumCodes, (std::vector<std::wstring>{L"1", L"2", L"3", L"4", L"6", L"7", L"8"}));
  EXPECT_EQ(JournalCount(L"feature HasSecondSensor"), 2);
  // The first page's control keeps the list it built.
  EXPECT_EQ(early.enumCodes, (std::vector<std::wstring>{L"1", L"6", L"7", L"8"}));
  // The shared node keeps the feature name beside the marker.
  const xml::Node entry = helper_.GetEnumerationDefinition(L"SensorTypes")->GetXmlNode().childNodes().item(2);
  EXPECT_EQ(entry.getAttribute(L"includeIf").value_or(L""), L"$__TRUE__$");
  EXPECT_EQ(entry.getAttribute(L"includeIfEx").value_or(L""), L"HasSecondSensor");
}

TEST_F(PageTest, GaugeGetsItsDefinitionAndTheEnumerationOfItsFirstItem) {
  FakePageControl& gauge = Place(L"PvGauge", FakePageControl::kEnumeration | FakePageControl::kSubscription |
                                                 FakePageControl::kGaugeRange);
  gauge.subscriptionItems = {L"unit_code", L"", L"pv_primary"};
  FakePageControl& noEnum =
      Place(L"PvGauge", FakePageControl::kEnumeration | FakePageControl::kSubscription | FakePageControl::kGaugeRange);
  noEnum.subscriptionItems = {L"pv_primary"};
  Open();
  ASSERT_FALSE(gauge.gaugeNode.isNull());
  EXPECT_EQ(gauge.gaugeNode.getAttribute(L"name").value_or(L""), L"PvGauge");
  EXPECT_EQ(gauge.enumCodes, (std::vector<std::wstring>{L"1001", L"1002"}));
  EXPECT_EQ(noEnum.enumNodesReceived, 0);
  EXPECT_EQ(page_->_SubscriptionControls.count(L"unit_code"), 1u);
  EXPECT_EQ(page_->_SubscriptionControls.count(L"pv_primary"), 2u);
  EXPECT_EQ(page_->_SubscriptionControls.count(L""), 0u);
  EXPECT_TRUE(Has(Names(page_->_SubscriptionItems), L"unit_code"));
}

TEST_F(PageTest, ChartsGetTheirDefinitionsAndListTheItemsTheyShow) {
  FakePageControl& trend = Place(L"PvTrend", FakePageControl::kTrend);
  FakePageControl& wave = Place(L"PvWave", FakePageControl::kWaveForm);
  FakePageControl& bars = Place(L"PvBars", FakePageControl::kBarChart);
  page_->_ScreenDefinition = nullptr;  // only the charts' items
  Open();
  EXPECT_EQ(trend.chartNode.getAttribute(L"name").value_or(L""), L"PvTrend");
  EXPECT_EQ(wave.chartNode.getAttribute(L"name").value_or(L""), L"PvWave");
  EXPECT_EQ(bars.chartNode.getAttribute(L"name").value_or(L""), L"PvBars");
  // Trend: yLabel, upperRange and lowerRange name items (xLabel does not), then the
  // sources; bar chart: ranges, unit item and the two bars. The wave form adds none.
  EXPECT_EQ(Names(page_->_ReadItems),
            (std::vector<std::wstring>{L"unit_code", L"range_hi", L"range_lo", L"trend_value", L"range_hi",
                                       L"range_lo", L"alarm_hi", L"alarm_lo", L"not_read_hi", L"not_read_lo",
                                       L"range_hi", L"range_lo", L"unit_code", L"bar_one", L"bar_two"}));
}

}  // namespace
}  // namespace page_test
