// The configuration helper fed by an IGenericDtm test double that serves XML
// from a loaded configuration, as the DTM object does.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "CoreLib/DtmLib/Configuration/AlertDefinition.h"
#include "CoreLib/DtmLib/Configuration/CallbackDefinitions.h"
#include "CoreLib/DtmLib/Configuration/ChannelDefinition.h"
#include "CoreLib/DtmLib/Configuration/DataItemDefinition.h"
#include "CoreLib/DtmLib/Configuration/DeviceInformationDefinition.h"
#include "CoreLib/DtmLib/Configuration/DtmConfigurationHelper.h"
#include "CoreLib/DtmLib/Configuration/DtmDataGaugeDefinition.h"
#include "CoreLib/DtmLib/Configuration/EnumerationDefinition.h"
#include "CoreLib/DtmLib/Configuration/ItemListDefinitions.h"
#include "CoreLib/DtmLib/Configuration/PrintBlockDefinition.h"
#include "CoreLib/DtmLib/Configuration/ScreenDefinition.h"
#include "CoreLib/DtmLib/Configuration/SharedConfigurations.h"
#include "CoreLib/DtmLib/Configuration/UseCaseDefinition.h"
#include "tests/CoreLib/DtmLib/config/config_test_support.h"

using namespace DtmLib;
using config_test::ConfigServingDtm;
using config_test::LogCapture;

namespace {

// Gives each test a fresh configuration, a DTM double serving XML from it, and a helper wired to
// both. Tests read the double's call counters to tell a fetch from a cached answer, and build
// further helpers where they need a different setup.
class ConfigurationHelper : public ::testing::Test {
 protected:
  void SetUp() override {
    configuration_ = config_test::LoadFixture();
    // A fatal failure in SetUp makes gtest skip the test body, so the tests can use the members
    // without checking them.
    ASSERT_TRUE(configuration_);
    // Kept under its concrete type so that tests can reach the counters and settings that
    // IGenericDtm callers do not use.
    dtm_ = com::MakeObject<ConfigServingDtm>(configuration_);
    // The DTM object's helper: its own configuration and interface.
    helper_.SetConfiguration(configuration_);
    // The helper holds a reference of its own, which the release test counts.
    helper_.SetGenericDtm(com::ComPtr<IGenericDtm>(dtm_.get()));
  }

  // Destroyed in reverse order: the helper first, then the DTM double, then the configuration.
  DtmConfigurationPtr configuration_;
  com::ComPtr<ConfigServingDtm> dtm_;
  DtmConfigurationHelper helper_;
};

}  // namespace

TEST_F(ConfigurationHelper, EveryKindIsFetchedParsedOnceAndCached) {
  struct Case {
    const char* kind;
    // Returns the base pointer so that one loop can handle getters of different types; the class
    // name then checks the real type behind it.
    std::function<ConfigurationElementDefinition*()> get;
    const char* className;
  };
  DtmConfigurationHelper& h = helper_;
  const Case cases[] = {
      {"data item", [&] { return h.GetDataItemDefinition(L"PV"); }, "DataItemDefinition"},
      {"data gauge", [&] { return h.GetDtmDataGaugeDefinition(L"PVGauge"); }, "DtmDataGaugeDefinition"},
      {"enumeration", [&] { return h.GetEnumerationDefinition(L"Units"); }, "EnumerationDefinition"},
      {"screen", [&] { return h.GetScreenDefinition(L"Overview"); }, "ScreenDefinition"},
      {"use case", [&] { return h.GetUseCaseDefinition(L"Calibrate"); }, "UseCaseDefinition"},
      {"validator", [&] { return h.GetValidatorDefinition(L"rangeValidation"); }, "ValidatorDefinition"},
      {"feature", [&] { return h.GetFeatureDefinition(L"HasSensor2"); }, "FeatureDefinition"},
      {"print group", [&] { return h.GetPrintDefinition(L"MainPrint"); }, "PrintDefinition"},
      {"block group", [&] { return h.GetBlockDefinition(L"Resource"); }, "BlockDefinition"},
      {"module", [&] { return h.GetModuleDefinition(L"WriteTag"); }, "ModuleDefinition"},
      {"device information", [&] { return h.GetDeviceInformationDefinition(L"VarnDtm"); },
       "DeviceInformationDefinition"},
      {"alert group", [&] { return h.GetAlertDefinition(L"SensorAlerts"); }, "AlertDefinition"},
      {"channel module", [&] { return h.GetChannelModuleDefinition(L"Main"); }, "ChannelModuleDefinition"},
      {"channel", [&] { return h.GetChannelDefinition(L"PV_CHANNEL"); }, "ChannelDefinition"},
      {"trend", [&] { return h.GetDtmTrendDefinition(L"PVTrend"); }, "DtmTrendDefinition"},
      {"wave form", [&] { return h.GetDtmWaveFormTrendDefinition(L"Wave"); }, "DtmWaveFormTrendDefinition"},
      {"bar chart", [&] { return h.GetDtmBarChartDefinition(L"Bars"); }, "DtmBarChartDefinition"},
      {"device validity", [&] { return h.GetDeviceValidityItemDefinition(L"Identity"); },
       "DeviceValidityItemDefinition"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // The counter keeps running across the rows, so each row measures from its own start: the
    // first goes from 0 to 1, the second from 1 to 2.
    const int callsBefore = dtm_->childXmlCalls;
    ConfigurationElementDefinition* first = c.get();
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->GetRuntimeClass()->className, c.className);
    EXPECT_EQ(dtm_->childXmlCalls.load(), callsBefore + 1);
    EXPECT_EQ(c.get(), first);  // same object, no second call
    EXPECT_EQ(dtm_->childXmlCalls.load(), callsBefore + 1);
  }
  // The parsed copies carry their content, children included.
  EXPECT_EQ(helper_.GetDataItemDefinition(L"PV")->GetUnitItem(), L"PV_UNIT");
  EXPECT_EQ(helper_.GetModuleDefinition(L"WriteTag")->GetModule(), L"DTMVarn.WriteTagActionV2");
  // The revisions are children of the fetched element, so their count shows that the copy brought
  // its subtree along.
  EXPECT_EQ(helper_.GetDeviceInformationDefinition(L"VarnDtm")->GetSoftwareRevisions()->size(), 2u);
  EXPECT_EQ(helper_.GetEnumerationDefinition(L"Units")->GetEnumLabel(L"1001"), L"Celsius");
  // The same name in two kinds gives two definitions.
  EXPECT_NE(static_cast<ConfigurationElementDefinition*>(helper_.GetValidatorDefinition(L"lengthValidation")),
            static_cast<ConfigurationElementDefinition*>(helper_.GetDataItemDefinition(L"TAG_DESC")));
}

TEST_F(ConfigurationHelper, MissingEmptyAndMisplacedNamesGiveNullAndAnErrorLine) {
  LogCapture log;
  EXPECT_EQ(helper_.GetDataItemDefinition(L"NOPE"), nullptr);
  EXPECT_EQ(helper_.GetDataItemDefinition(L"NOPE"), nullptr);  // not cached: asked and logged again
  // Both misses reached the DTM object, so a null result is not remembered.
  EXPECT_EQ(dtm_->childXmlCalls.load(), 2);
  const std::string notFound = "DtmConfigurationHelper::GetDataItemDefinition datanode is null for item =  NOPE";
  // Compares the full list, so one additional error line would fail too. The outer parentheses
  // keep the macro from splitting its arguments at the comma inside the braces.
  EXPECT_EQ(log.Errors(), (std::vector<std::string>{notFound, notFound}));

  log.Clear();
  EXPECT_EQ(helper_.GetDataItemDefinition(L""), nullptr);
  EXPECT_EQ(helper_.GetPrintDefinition(L""), nullptr);
  EXPECT_EQ(dtm_->childXmlCalls.load(), 2);  // an empty name asks the DTM object nothing
  // The two getters log under different class prefixes, and the expected texts follow them
  // exactly.
  EXPECT_EQ(log.Errors(), (std::vector<std::string>{"DtmConfigurationHelper::GetDataItemDefinition itemName is empty",
                                                    "DtmConfiguration::GetPrintDefinition groupName is empty"}));

  // Names compare exactly.
  EXPECT_EQ(helper_.GetDataItemDefinition(L"pv"), nullptr);
  // An element of another kind under the asked name is not handed out as a data item.
  EXPECT_EQ(helper_.GetDataItemDefinition(L"NOT_A_DATA_ITEM"), nullptr);
  EXPECT_EQ(helper_.GetDataItemDefinition(L"NOT_A_DATA_ITEM"), nullptr);
  // The total is 2 for NOPE, 0 for the empty names, 1 for the lower-case pv and 2 for
  // NOT_A_DATA_ITEM. The last 2 show that an element of the wrong kind is not cached either.
  EXPECT_EQ(dtm_->childXmlCalls.load(), 5);
}

TEST_F(ConfigurationHelper, ReleaseDefinitionsEndsLookupsButKeepsHandedOutObjectsAndTheSharedDocument) {
  // These lookups fill the caches before the release; the raw pointers are compared and read again
  // after it.
  DataItemDefinition* pv = helper_.GetDataItemDefinition(L"PV");
  ChannelDefinition* channel = helper_.GetChannelDefinition(L"PV_CHANNEL");
  DtmDataGaugeDefinition* gauge = helper_.GetDtmDataGaugeDefinition(L"PVGauge");
  ASSERT_TRUE(pv && channel && gauge);
  // Read after the lookups, so that the difference below comes from the release alone.
  const long dtmReferences = dtm_->RefCount();

  helper_.ReleaseDefinitions();

  EXPECT_EQ(dtm_->RefCount(), dtmReferences - 1);  // the interface was released
  EXPECT_EQ(helper_.GetConfiguration(), nullptr);
  EXPECT_EQ(helper_.GetDataItemDefinition(L"PV"), nullptr);
  EXPECT_EQ(helper_.GetEnumerationDefinition(L"Units"), nullptr);
  EXPECT_EQ(helper_.GetUploadSection(), nullptr);
  EXPECT_TRUE(helper_.GetUploadItems().empty());
  // The lookup by number goes through the item lists of the configuration, which the helper no
  // longer has.
  EXPECT_EQ(helper_.GetDataItemDefinition(7), nullptr);
  EXPECT_FALSE(helper_.GetNavigation());
  // Kinds the release leaves alone still answer from their caches.
  EXPECT_EQ(helper_.GetChannelDefinition(L"PV_CHANNEL"), channel);
  EXPECT_EQ(helper_.GetDtmDataGaugeDefinition(L"PVGauge"), gauge);
  // ... but nothing new can be fetched.
  EXPECT_EQ(helper_.GetDtmTrendDefinition(L"PVTrend"), nullptr);
  // A pointer handed out before the release is still a live object (a worker
  // thread may be reading it).
  EXPECT_EQ(pv->GetName(), L"PV");
  // The refresh items are asked for here for the first time, after the release, so the definition
  // must be able to give them without the helper's configuration.
  EXPECT_EQ(pv->GetRefreshItems()->size(), 2u);
  // The DTM object's own configuration document is untouched.
  EXPECT_EQ(configuration_->GetUseCaseNameByID(L"200"), L"Calibrate");
  EXPECT_TRUE(configuration_->GetChildElement(L"dataItemSection"));
  // Unlike the getters above, which answer null or empty without a configuration, this one throws.
  EXPECT_THROW(helper_.GetUseCaseNameByID(L"200"), com::ComError);
}

TEST_F(ConfigurationHelper, NavigationFollowsTheDataMode) {
  struct Case {
    const char* what;
    // Puts the double into the state under test before a helper is attached to it.
    std::function<void(ConfigServingDtm&)> arrange;
    const wchar_t* section;
  };
  const Case cases[] = {
      {"online", [](ConfigServingDtm& d) { d.SetValue(L"DATA_MODE", com::Variant::Bool(true)); },
       L"navigationSection"},
      {"offline", [](ConfigServingDtm& d) { d.SetValue(L"DATA_MODE", com::Variant::Bool(false)); },
       L"offlineNavigationSection"},
      {"not answered", [](ConfigServingDtm& d) { d.RemoveValue(L"DATA_MODE"); }, L"offlineNavigationSection"},
      {"failing", [](ConfigServingDtm& d) {
         // The stored value says online and the read still fails, so the offline result shows that
         // the failure outweighs the value.
         d.SetValue(L"DATA_MODE", com::Variant::Bool(true));
         d.FailKey(L"DATA_MODE", E_FAIL);
       },
       L"offlineNavigationSection"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new double for each row keeps values and failures from carrying over, and lets the call
    // count below start at zero.
    auto dtm = com::MakeObject<ConfigServingDtm>(configuration_);
    c.arrange(*dtm);
    DtmConfigurationHelper helper;
    helper.SetConfiguration(configuration_);
    helper.SetGenericDtm(com::ComPtr<IGenericDtm>(dtm.get()));
    xml::Node navigation = helper.GetNavigation();
    // Checks which section was asked for, separately from the node that came back.
    EXPECT_EQ(dtm->lastSection, c.section);
    ASSERT_TRUE(navigation);
    EXPECT_EQ(navigation.nodeName(), c.section);
    EXPECT_EQ(navigation.getElementsByTagName(L"menuGroup").length(), 1);
    EXPECT_FALSE(helper.GetNavigation().isNull());
    // One call for each of the two GetNavigation requests in this row.
    EXPECT_EQ(dtm->sectionXmlCalls.load(), 2);  // not cached
  }
  // Has neither interface nor configuration; both calls answer with a null node instead of
  // throwing.
  DtmConfigurationHelper noInterface;
  EXPECT_FALSE(noInterface.GetNavigation());
  EXPECT_FALSE(noInterface.GetSectionXmlNode(L"moduleSection"));
}

TEST_F(ConfigurationHelper, ContainerHelpersShareTheTreeOfTheFileForSectionsAndItemLists) {
  // The shared trees belong to the process, so one left by an earlier test could otherwise be
  // handed out in place of a fresh load.
  SharedConfigurations::Clear();
  DtmConfigurationHelper container;
  // The interface must be set before Initialize, which finds the file through the DTM and throws
  // when there is none.
  container.SetGenericDtm(com::ComPtr<IGenericDtm>(dtm_.get()));
  container.Initialize();
  ASSERT_TRUE(container.GetConfiguration());
  EXPECT_NE(container.GetConfiguration(), configuration_);  // loaded from the DTM's data folder
  // The next container of the process takes the tree of the same file.
  DtmConfigurationHelper next;
  next.SetGenericDtm(com::ComPtr<IGenericDtm>(dtm_.get()));
  next.Initialize();
  // The same pointer, not merely equal content: the second helper did not get a tree of its own.
  EXPECT_EQ(next.GetConfiguration(), container.GetConfiguration());

  const ItemCollection upload = container.GetUploadItems();
  ASSERT_EQ(upload.size(), 2u);
  EXPECT_EQ(upload.at(0).GetName(), L"PV");
  EXPECT_EQ(upload.at(1).GetName(), L"TAG_DESC");
  ASSERT_TRUE(container.GetDownloadSection());
  EXPECT_EQ(container.GetDownloadSection()->size(), 1u);

  // Item-list lookup by id: the first with that id; text that is no number reads as 0.
  ASSERT_TRUE(container.GetDataItemDefinition(7));
  EXPECT_EQ(container.GetDataItemDefinition(7)->GetName(), L"first7");
  ASSERT_TRUE(container.GetDataItemDefinition(0));
  EXPECT_EQ(container.GetDataItemDefinition(0)->GetName(), L"letters");
  // An id that no item carries gives null, although 0 finds an item whose id text is not a number.
  EXPECT_EQ(container.GetDataItemDefinition(8), nullptr);

  EXPECT_EQ(container.GetUseCaseNameByID(L"101"), L"OverviewUseCase");
  // An unknown id gives an empty string; the exception is kept for a helper without a
  // configuration.
  EXPECT_EQ(container.GetUseCaseNameByID(L"555"), L"");
  // The element name comes first and the section second. Both are strings, so the compiler would
  // not notice a swap.
  xml::Node element = container.GetSectionElementXmlNode(L"Overview", L"screenSection");
  ASSERT_TRUE(element);
  EXPECT_EQ(element.getAttribute(L"functionId"), L"101");
}

TEST_F(ConfigurationHelper, ContainerWhoseFileDoesNotLoadStillGetsDefinitionsFromTheDtm) {
  // Must be set before Initialize, which takes the folder from the double when it loads.
  dtm_->appDataPath = config_test::FixtureFolder() + L"missing/";
  DtmConfigurationHelper container;
  container.SetGenericDtm(com::ComPtr<IGenericDtm>(dtm_.get()));
  LogCapture log;
  container.Initialize();
  // The expected line begins with a space and carries the result code in decimal.
  EXPECT_TRUE(log.HasLine("ERROR", " DtmConfigurationHelper::Initialize DtmConfiguration Load failed: hResult =" +
                                       std::to_string(E_FAIL)));
  // The item lists come from the helper's own tree, so after the failed load they are empty or
  // null.
  EXPECT_TRUE(container.GetUploadItems().empty());
  EXPECT_EQ(container.GetUploadSection(), nullptr);
  // The data item's XML comes from the DTM object and not from the file. Making it still needs a
  // class table, so Initialize must leave one usable even when the load fails; without a
  // configuration the same lookup gives null, as the next test shows.
  ASSERT_TRUE(container.GetDataItemDefinition(L"PV"));
  EXPECT_EQ(container.GetDataItemDefinition(L"PV")->GetDataType(), DataItemType_Float);

  DtmConfigurationHelper withoutInterface;
  // Caught by hand because the error code is checked as well as the type; reaching the line after
  // the call counts as a failure.
  try {
    withoutInterface.Initialize();
    ADD_FAILURE() << "no exception";
  } catch (const com::ComError& error) {
    EXPECT_EQ(error.Error(), E_POINTER);
  }
  EXPECT_THROW(withoutInterface.GetUseCaseNameByID(L"101"), com::ComError);
}

TEST_F(ConfigurationHelper, WithoutInterfaceOrDocumentNothingIsMade) {
  DtmConfigurationHelper helper;
  LogCapture log;
  // The request stops in the inner step that fetches the section element, so the logged line names
  // that method and the section, not the getter or the item.
  EXPECT_EQ(helper.GetDataItemDefinition(L"PV"), nullptr);
  EXPECT_TRUE(log.HasLine("ERROR",
                          "DtmConfigurationHelper::GetSectionElementXmlNode _GenericDtmPtr is NULL sectionName = "
                          "dataItemSection"));
  // With an interface but no configuration document there is no class table.
  helper.SetGenericDtm(com::ComPtr<IGenericDtm>(dtm_.get()));
  EXPECT_EQ(helper.GetDataItemDefinition(L"PV"), nullptr);
  xml::Document document;
  // Passed straight to Create, which leaves the DTM object out of it. The same node is used for
  // both calls, so the configuration is what differs between them.
  ASSERT_TRUE(document.loadXML(L"<dataItem name=\"X\"/>"));
  EXPECT_EQ(helper.Create(document.documentElement()), nullptr);
  // A document whose class table was never filled.
  helper.SetConfiguration(std::make_shared<DtmConfiguration>());
  // Drops the lines of the earlier failures, so that the exact comparison below covers the last
  // Create alone.
  log.Clear();
  EXPECT_EQ(helper.Create(document.documentElement()), nullptr);
  EXPECT_EQ(log.Errors(), std::vector<std::string>{"DtmConfigurationHelper::Create GetRuntimeClassProvider Failed"});
}

TEST_F(ConfigurationHelper, ConcurrentFirstRequestsShareOneDefinition) {
  constexpr int kThreads = 4;
  const std::vector<std::wstring> names = {L"PV", L"COUNT", L"TAG_DESC", L"SCALE", L"SMALL", L"FLAG"};
  // One slot per thread, sized before the start, so the threads share the helper but not their
  // results.
  std::vector<std::vector<DataItemDefinition*>> seen(kThreads);
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      while (!go) std::this_thread::yield();
      // Each thread records 20 rounds of 6 names, 120 pointers in a fixed order. The first round
      // races to create the definitions, and the later ones should find them cached.
      for (int round = 0; round < 20; ++round)
        for (const auto& name : names) seen[t].push_back(helper_.GetDataItemDefinition(name));
    });
  }
  go = true;
  // The results are read after the join, when no thread writes to them any more.
  for (auto& thread : threads) thread.join();
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Asked for after the race, this is the definition the cache kept. Name i sits at i, i + 6, i
    // + 12 and so on: for TAG_DESC, i = 2, the entries are 2, 8, up to 116. A thread that had
    // received a second copy would show a different pointer.
    DataItemDefinition* expected = helper_.GetDataItemDefinition(names[i]);
    ASSERT_TRUE(expected);
    for (int t = 0; t < kThreads; ++t)
      for (std::size_t k = i; k < seen[t].size(); k += names.size()) EXPECT_EQ(seen[t][k], expected);
  }
}
