// The configuration document: loading DtmConfiguration.xml into the definition
// tree, the lookups of every definition kind, section and element XML, use cases
// by function id, the conversion rules of attribute texts, and bad files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>

#include "CoreLib/DtmLib/Configuration/AlertDefinition.h"
#include "CoreLib/DtmLib/Configuration/AttributeConversion.h"
#include "CoreLib/DtmLib/Configuration/CallbackDefinitions.h"
#include "CoreLib/DtmLib/Configuration/ChannelDefinition.h"
#include "CoreLib/DtmLib/Configuration/ChartDefinitions.h"
#include "CoreLib/DtmLib/Configuration/CommandDefinition.h"
#include "CoreLib/DtmLib/Configuration/DataItemDefinition.h"
#include "CoreLib/DtmLib/Configuration/DeviceInformationDefinition.h"
#include "CoreLib/DtmLib/Configuration/DtmDataGaugeDefinition.h"
#include "CoreLib/DtmLib/Configuration/EnumerationDefinition.h"
#include "CoreLib/DtmLib/Configuration/ItemListDefinitions.h"
#include "CoreLib/DtmLib/Configuration/MenuDefinition.h"
#include "CoreLib/DtmLib/Configuration/PrintBlockDefinition.h"
#include "CoreLib/DtmLib/Configuration/ScreenDefinition.h"
#include "CoreLib/DtmLib/Configuration/Section.h"
#include "CoreLib/DtmLib/Configuration/TaskDefinition.h"
#include "CoreLib/DtmLib/Configuration/UseCaseDefinition.h"
#include "tests/CoreLib/DtmLib/config/config_test_support.h"

using namespace DtmLib;
using config_test::LoadFixture;
using config_test::LogCapture;

namespace {

// Two lookups by name: the section under the root, then the element in that section. A missing
// section gives null just as a missing element does, so callers need one check. The pointer
// belongs to the tree and is good only while the configuration that was searched lives.
ConfigurationElementDefinition* Find(const DtmConfiguration& root, const wchar_t* section, const wchar_t* name) {
  ConfigurationElementDefinition* s = root.GetChildElement(section);
  return s ? s->GetChildElement(name) : nullptr;
}

// Adds a class check to Find. An element of another class comes back as null instead of a wrongly
// cast pointer, so an ASSERT_TRUE on the result proves both that the name is known and that the
// tag was mapped to class T.
template <class T>
T* FindAs(const DtmConfiguration& root, const wchar_t* section, const wchar_t* name) {
  ConfigurationElementDefinition* e = Find(root, section, name);
  return e && e->IsKindOf(&T::kClass) ? static_cast<T*>(e) : nullptr;
}

// Turns a child list into its names in list order, so that one comparison checks content, order
// and count. A null list gives an empty vector like an empty list does; where the difference
// matters, the tests compare the list pointer with nullptr instead.
std::vector<std::wstring> Names(const ConfigurationElementList* list) {
  std::vector<std::wstring> names;
  if (list)
    for (ConfigurationElementDefinition* e : *list) names.push_back(e->GetName());
  return names;
}

// Puts a text on disk for the life of the object, because LoadConfiguration takes a path and not a
// text. Keep it as a named local that outlives the load; the destructor deletes the file.
class TempFile {
 public:
  explicit TempFile(const std::string& text) {
    // Shared by all instances in the process, so two files alive at once get different names. The
    // process id in the name separates test programs running side by side: in process 4711 the
    // second file is dtm_config_test_4711_2.xml.
    static int counter = 0;
    path_ = std::filesystem::temp_directory_path() /
            ("dtm_config_test_" + std::to_string(::getpid()) + "_" + std::to_string(++counter) + ".xml");
    // The stream is a temporary that closes at the end of this statement, so the whole text is on
    // disk before the constructor returns. Binary mode keeps line ends as given.
    std::ofstream(path_, std::ios::binary) << text;
  }
  // A file that is already gone is no error here: remove then just returns false.
  ~TempFile() { std::filesystem::remove(path_); }
  std::wstring path() const { return platform::Widen(path_.string()); }

 private:
  std::filesystem::path path_;
};

// Copies the fixture byte for byte, since stream buffer iterators skip no white space. A file that
// can't be opened gives an empty string, which is why the caller checks the size before using the
// text.
std::string ReadFixtureText() {
  std::ifstream in(platform::Narrow(config_test::FixturePath()), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// An element parsed on its own, with the configuration's class table.
struct ParsedElement {
  // Fills the class table first, because the factory looks the tag up in it. An empty tag stands
  // for the root node's own name. Failed parsing is reported with EXPECT, as the ASSERT macros
  // return from the function and can't be used in a constructor. For a tag without a class the
  // factory gives null, so element stays null and tests check it before use.
  explicit ParsedElement(const std::wstring& text, const std::wstring& tag = L"") {
    table.InitializeElementMap();
    EXPECT_TRUE(document.loadXML(text));
    xml::Node node = document.documentElement();
    element = CreateConfigurationElement(tag.empty() ? node.nodeName() : tag, &table.GetClassTable());
    if (element) element->ParseXML(node);
  }
  // The order of these members matters: they are destroyed in reverse, so the element goes first,
  // while the document it was parsed from and the class table it was given still exist.
  DtmConfiguration table;
  xml::Document document;
  std::unique_ptr<ConfigurationElementDefinition> element;
};

}  // namespace

TEST(DtmConfigurationLoad, BuildsEverySectionOfTheFixtureIntoTheTree) {
  // The returned pointer owns the whole tree, and everything found below it is borrowed. A failed
  // load has to stop the test here, because the following lines use root without another check.
  DtmConfigurationPtr root = LoadFixture();
  ASSERT_TRUE(root);
  // The full list is compared, so a section that is lost, doubled or moved fails the test. The
  // entries are tags, because an element without a name attribute is listed under its tag.
  const std::vector<std::wstring> expected = {
      L"moduleSection", L"alertSection", L"dataItemSection", L"enumerationSection", L"validatorSection",
      L"channelSection", L"channelModuleSection", L"featureSection", L"navigationSection",
      L"offlineNavigationSection", L"printSection", L"blockSection", L"taskSection", L"screenSection",
      L"useCaseSection", L"deviceValidityItemSection", L"deviceInformationSection", L"vendorInformationSection",
      L"uploadSection", L"downloadSection", L"dtmItemListSection", L"dtmDataGaugeSection", L"dtmTrendSection",
      L"dtmWaveFormTrendSection", L"dtmBarChartSection"};
  // Sections in document order; the comment, the text and the unknown section made nothing.
  EXPECT_EQ(Names(&root->GetChildren()), expected);
  for (ConfigurationElementDefinition* section : root->GetChildren()) {
    EXPECT_TRUE(section->IsKindOf(&Section::kClass)) << platform::Narrow(section->GetName());
    // Addresses are compared, not contents: the sections share the root's one class table instead
    // of holding copies, so a tag registered there is known when a section creates its children.
    EXPECT_EQ(section->GetElementClassTable(), &root->GetClassTable());
  }
  EXPECT_EQ(root->GetChildElement(L"unknownSection"), nullptr);
  EXPECT_EQ(Find(*root, L"dataItemSection", L"HIDDEN"), nullptr);
  // Nested lists are built depth first, in document order.
  EXPECT_EQ(Names(FindAs<DataItemDefinition>(*root, L"dataItemSection", L"PV")->GetRefreshItems()),
            (std::vector<std::wstring>{L"PV_UNIT", L"PV_STATUS"}));
}

// One element of each kind is read through its typed getters. FindAs has already proved the class,
// and the ASSERT after a lookup keeps a missing element from being used. Values come from the
// fixture file, so a change there has to be repeated here.
TEST(DtmConfigurationLookup, FindsEveryDefinitionKindByNameWithItsOwnAttributes) {
  DtmConfigurationPtr root = LoadFixture();
  ASSERT_TRUE(root);
  const DtmConfiguration& r = *root;

  auto* module = FindAs<ModuleDefinition>(r, L"moduleSection", L"classProviderMethod");
  ASSERT_TRUE(module);
  EXPECT_EQ(module->GetModule(), L"DTMVarn.GetDtmRuntimeClass");

  auto* group = FindAs<AlertDefinition>(r, L"alertSection", L"SensorAlerts");
  ASSERT_TRUE(group);
  Alert* alert = group->GetAlert(L"Sensor1Failure");
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->GetItemName(), L"SENSOR1_STATUS");
  // An alert turns its function id into a number, whereas the menu item and the use case further
  // down hand theirs out as text.
  EXPECT_EQ(alert->GetFunctionId(), 301);
  EXPECT_EQ(alert->GetRAHeight(), 12);
  EXPECT_EQ(alert->GetIsDetailAvailable(), L"yes");
  EXPECT_TRUE(group->HasAlert(L"Sensor2Failure"));
  EXPECT_FALSE(group->HasAlert(L"Nope"));
  EXPECT_EQ(Names(group->GetAlert(L"Sensor2Failure")->GetAlertItems()),
            (std::vector<std::wstring>{L"SENSOR2_STATUS", L"SENSOR2_VALUE"}));

  auto* pv = FindAs<DataItemDefinition>(r, L"dataItemSection", L"PV");
  ASSERT_TRUE(pv);
  EXPECT_EQ(pv->GetDataType(), DataItemType_Float);
  EXPECT_EQ(pv->GetTypeName(), L"Float");
  EXPECT_EQ(pv->GetAccess(), DataItemAccess_Read);
  EXPECT_EQ(pv->GetSource(), DataItemSource_Device);
  EXPECT_EQ(pv->GetUnitItem(), L"PV_UNIT");
  EXPECT_EQ(pv->GetEnumerationName(), L"Units");
  EXPECT_EQ(pv->GetOrder(), 3);
  EXPECT_TRUE(pv->IsCachable());
  EXPECT_EQ(pv->GetCacheExpiry(), 5);
  EXPECT_EQ(pv->GetStorageType(), DataItemStorageType_Dynamic);
  EXPECT_EQ(pv->GetFormatter(), L"DTMVarn.FormatPv");
  EXPECT_EQ(Names(pv->GetPostReadActions()), std::vector<std::wstring>{L"ReadAction"});
  // The list holds base class pointers and this cast isn't checked at run time, so it relies on
  // the entry being a PostReadActionElementDefinition.
  EXPECT_EQ(static_cast<PostReadActionElementDefinition*>((*pv->GetPostReadActions())[0])->GetIncludeIf(),
            L"HasSensor2");
  EXPECT_EQ(Names(pv->GetPostEditActions()), std::vector<std::wstring>{L"EditAction"});
  EXPECT_EQ(Names(pv->GetPostWriteActions()), std::vector<std::wstring>{L"WriteTag"});
  EXPECT_EQ(Names(pv->GetPreWriteActions()), std::vector<std::wstring>{L"PreWrite"});
  // A list element that is absent from the item gives null, not an empty list, so code that walks
  // such a list has to test the pointer first.
  EXPECT_EQ(pv->GetValidatorList(), nullptr);
  auto* count = FindAs<DataItemDefinition>(r, L"dataItemSection", L"COUNT");
  ASSERT_TRUE(count);
  // Casting a null pointer gives null again, so the ASSERT below still catches a validator that
  // isn't found.
  auto* range = static_cast<ValidatorElementDefinition*>(count->GetValidator(L"rangeValidation"));
  ASSERT_TRUE(range);
  EXPECT_EQ(range->GetErrorString(), L"Count out of range");
  // Attributes can also be read by name through the base class, and then they stay text: "100",
  // not the number 100.
  EXPECT_EQ(range->GetAttribute(L"max"), L"100");

  auto* units = FindAs<EnumerationDefinition>(r, L"enumerationSection", L"Units");
  ASSERT_TRUE(units);
  EXPECT_EQ(units->GetEnumLabel(L"1000"), L"Kelvin");  // the first of two equal codes
  // A code without a label gives the empty text and no error. Among equal codes the first one
  // wins, the opposite of the lookup by element name, where the last one does.
  EXPECT_EQ(units->GetEnumLabel(L"42"), L"");

  EXPECT_EQ(FindAs<ValidatorDefinition>(r, L"validatorSection", L"lengthValidation")->GetModule(),
            L"DTMVarn.LengthValidator");
  auto* channel = FindAs<ChannelDefinition>(r, L"channelSection", L"PV_CHANNEL");
  ASSERT_TRUE(channel);
  EXPECT_EQ(channel->GetSlot(), 1);
  // The index is kept in 16 bits: 70000 - 65536 = 4464, which still fits a signed 16-bit number
  // and so stays positive.
  EXPECT_EQ(channel->GetIndex(), static_cast<std::int16_t>(70000 & 0xFFFF));
  EXPECT_EQ(channel->GetBitLength(), -2);
  EXPECT_TRUE(channel->IsProtected());
  EXPECT_EQ(channel->GetCommandNumber(), 9);

  auto* channelModule = FindAs<ChannelModuleDefinition>(r, L"channelModuleSection", L"Main");
  ASSERT_TRUE(channelModule);
  EXPECT_TRUE(channelModule->GetOption(L"Dual"));
  // The vector starts with an entry of its own to show that GetChannelCollection appends and
  // doesn't clear what the caller already has.
  std::vector<std::wstring> channels{L"kept"};
  EXPECT_EQ(channelModule->GetChannelCollection(L"Dual", channels), S_OK);
  EXPECT_EQ(channels, (std::vector<std::wstring>{L"kept", L"PV_CHANNEL", L"SV_CHANNEL"}));
  // An unknown option counts as success and adds nothing, so the size stays at three; the return
  // code can't be used to find out whether the option exists.
  EXPECT_EQ(channelModule->GetChannelCollection(L"Missing", channels), S_OK);
  EXPECT_EQ(channels.size(), 3u);

  EXPECT_EQ(FindAs<FeatureDefinition>(r, L"featureSection", L"HasSensor2")->GetModule(), L"DTMVarn.HasSensor2");
  auto* online = FindAs<MenuGroupDefinition>(r, L"navigationSection", L"OnlineMenu");
  ASSERT_TRUE(online);
  EXPECT_EQ(online->GetTreeName(), L"Device");
  // The cast comes before the class check, which is acceptable because IsKindOf is asked of the
  // object's run-time class. The && keeps a null result from being asked at all.
  auto* menuItem = static_cast<MenuItem*>(online->GetChildElement(L"Overview"));
  ASSERT_TRUE(menuItem && menuItem->IsKindOf(&MenuItem::kClass));
  EXPECT_EQ(menuItem->GetFunctionId(), L"101");
  EXPECT_TRUE(FindAs<MenuGroupDefinition>(r, L"offlineNavigationSection", L"OfflineMenu"));

  auto* print = FindAs<PrintDefinition>(r, L"printSection", L"MainPrint");
  ASSERT_TRUE(print);
  // This getter returns a reference where the data item's lists are pointers, hence the address
  // operator to fit Names.
  EXPECT_EQ(Names(&print->GetPrintItemCollection()), (std::vector<std::wstring>{L"PV", L"TAG_DESC"}));
  auto* block = FindAs<BlockDefinition>(r, L"blockSection", L"Resource");
  ASSERT_TRUE(block);
  EXPECT_EQ(Names(&block->GetBlockItemCollection()), std::vector<std::wstring>{L"RB_MODE"});

  auto* poll = FindAs<TaskDefinition>(r, L"taskSection", L"Poll");
  ASSERT_TRUE(poll);
  EXPECT_EQ(poll->GetInterval(), 500);
  EXPECT_EQ(poll->GetParams(), L"fast");

  auto* overview = FindAs<ScreenDefinition>(r, L"screenSection", L"Overview");
  ASSERT_TRUE(overview);
  EXPECT_EQ(overview->GetScreenType(), L"Tab");
  EXPECT_EQ(overview->GetPopupFunctionId(), 5);
  EXPECT_EQ(overview->GetAlertGroup(), L"SensorAlerts");
  EXPECT_EQ(Names(overview->GetSubscriptionItems()), std::vector<std::wstring>{L"PV"});
  ASSERT_TRUE(overview->GetScreenPostProcessors());
  EXPECT_EQ(static_cast<ScreenPostprocessorDefinition*>((*overview->GetScreenPostProcessors())[0])->GetModule(),
            L"DTMVarn.OverviewPost");
  EXPECT_EQ(Names(overview->GetScreenPreWriteActions()), std::vector<std::wstring>{L"Check"});
  // Lists inside an element are elements too. "screenItems" is found under its tag, and the items
  // are then indexed by name inside it, not directly in the screen.
  auto* screenItem = static_cast<ScreenItemDefinition*>(
      overview->GetChildElement(L"screenItems")->GetChildElement(L"PV"));
  ASSERT_TRUE(screenItem->IsKindOf(&ScreenItemDefinition::kClass));
  EXPECT_EQ(screenItem->GetUnitItem(), L"PV_UNIT");
  // Pre-write actions in a "screenPreWriteActions" list are not looked at.
  EXPECT_EQ(FindAs<ScreenDefinition>(r, L"screenSection", L"Legacy")->GetScreenPreWriteActions(), nullptr);

  auto* calibrate = FindAs<UseCaseDefinition>(r, L"useCaseSection", L"Calibrate");
  ASSERT_TRUE(calibrate);
  EXPECT_EQ(calibrate->GetId(), L"200");
  EXPECT_EQ(calibrate->GetScreenKind(), 1);
  EXPECT_EQ(calibrate->GetOperationalMode(), L"");
  auto* start = static_cast<ScreenInfo*>(calibrate->GetChildElement(L"CalStart"));
  ASSERT_TRUE(start && start->IsKindOf(&ScreenInfo::kClass));
  EXPECT_EQ(start->GetOrder(), 1);
  EXPECT_TRUE(start->CanSubscribe());
  EXPECT_EQ(start->GetCancelPage(), L"CalAbort");
  // The process value stays text even when it looks like a number. The type tag is compared first
  // because bstrVal is the valid union member only for VT_BSTR.
  EXPECT_EQ(start->GetProcessValue().vt(), VT_BSTR);
  EXPECT_EQ(com::BstrToWString(start->GetProcessValue().raw().bstrVal), L"42");

  auto* identity = FindAs<DeviceValidityItemDefinition>(r, L"deviceValidityItemSection", L"Identity");
  ASSERT_TRUE(identity);
  EXPECT_EQ(identity->GetManufacturerCodeItem(), L"MANUFAC_ID");
  EXPECT_EQ(identity->GetHardwareRevisionItem(), L"HW_REV");

  auto* info = FindAs<DeviceInformationDefinition>(r, L"deviceInformationSection", L"VarnDtm");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->GetManufacturerCode(), 4660);
  EXPECT_TRUE(info->Is8xx());
  EXPECT_EQ(Names(info->GetSoftwareRevisions()), (std::vector<std::wstring>{L"sw1", L"sw2"}));
  EXPECT_EQ(static_cast<HardwareRevisionDefinition*>((*info->GetHardwareRevisions())[0])->GetRevision(), L"A");
  EXPECT_EQ(static_cast<FdtVersionDefinition*>((*info->GetFDTversions())[0])->GetBuild(), L"7");
  // With no revision list in the file the getter gives null, the same rule as for the lists of a
  // data item.
  EXPECT_EQ(FindAs<DeviceInformationDefinition>(r, L"deviceInformationSection", L"Defaults")->GetSoftwareRevisions(),
            nullptr);

  auto* vendor = FindAs<VendorInformationDefinition>(r, L"vendorInformationSection", L"Vendor");
  ASSERT_TRUE(vendor);
  EXPECT_EQ(vendor->GetLogoPathSmall(), L"small.png");

  auto* upload = FindAs<UploadDownloadItemDefinition>(r, L"uploadSection", L"TAG_DESC");
  ASSERT_TRUE(upload);
  EXPECT_EQ(upload->GetIncludeIf(), L"HasSensor2");
  // TAG_DESC is also an element of the upload section. Names are looked up inside one section, so
  // the same name in two sections doesn't clash.
  EXPECT_TRUE(FindAs<UploadDownloadItemDefinition>(r, L"downloadSection", L"TAG_DESC"));
  auto* dtmItem = FindAs<DtmItemDefinition>(r, L"dtmItemListSection", L"first7");
  ASSERT_TRUE(dtmItem);
  EXPECT_EQ(dtmItem->GetUpperRange(), L"10");

  auto* gauge = FindAs<DtmDataGaugeDefinition>(r, L"dtmDataGaugeSection", L"PVGauge");
  ASSERT_TRUE(gauge);
  EXPECT_EQ(gauge->GetUpperRange(), L"PV_HI");
  EXPECT_EQ(gauge->GetLowLowLimitColor(), L"red");
  // The file format spells the attribute "uowerRange"; "upperRange" is not read.
  EXPECT_EQ(FindAs<DtmDataGaugeDefinition>(r, L"dtmDataGaugeSection", L"WrongSpelling")->GetUpperRange(), L"");

  auto* trend = FindAs<DtmTrendDefinition>(r, L"dtmTrendSection", L"PVTrend");
  ASSERT_TRUE(trend);
  EXPECT_EQ(trend->yLabel, L"PV");
  ASSERT_TRUE(trend->GetTrendSource());
  EXPECT_EQ(static_cast<TrendSourceDefinition*>(trend->GetTrendSource())->itemName, L"PV");
  // The getter returns the base class, and the range source is checked with IsKindOf before its
  // fields are read. The fields of the chart sources are plain public data, not getters.
  auto* band = static_cast<TrendRangeSourceDefinition*>(trend->GetTrendRangeSource());
  ASSERT_TRUE(band && band->IsKindOf(&TrendRangeSourceDefinition::kClass));
  EXPECT_EQ(band->itemNameHi, L"PV_HI");
  EXPECT_EQ(band->itemNameLow, L"");
  // A source that the trend doesn't have is null, so chart code must check each of the sources
  // before using it.
  EXPECT_EQ(trend->GetTrendLimitSource(), nullptr);
  EXPECT_EQ(trend->GetTrendAlertSource(), nullptr);

  auto* wave = FindAs<DtmWaveFormTrendDefinition>(r, L"dtmWaveFormTrendSection", L"Wave");
  ASSERT_TRUE(wave && wave->GetWaveFormInitActions());
  EXPECT_EQ(static_cast<TrendWaveFormInitActionsDefinition*>(wave->GetWaveFormInitActions())->funcName, L"WaveInit");
  auto* bars = FindAs<DtmBarChartDefinition>(r, L"dtmBarChartSection", L"Bars");
  ASSERT_TRUE(bars && bars->GetBarOneSource());
  EXPECT_EQ(static_cast<BarOneSourceDefinition*>(bars->GetBarOneSource())->itemName, L"SENSOR1");
  EXPECT_EQ(bars->yLabelUnit, L"%");
  EXPECT_EQ(bars->GetBarTwoSource(), nullptr);
}

// With two use cases for one id the first answers, while a lookup by name answers with the last.
// Changing the search order would therefore alter which use case opens for id 101.
TEST(DtmConfigurationLookup, UseCaseByFunctionIdIsTheFirstInDocumentOrder) {
  DtmConfigurationPtr root = LoadFixture();
  ASSERT_TRUE(root);
  EXPECT_EQ(root->GetUseCaseNameByID(L"101"), L"OverviewUseCase");
  EXPECT_EQ(root->GetUseCaseNameByID(L"102"), L"useCase");  // no name attribute: its tag
  EXPECT_EQ(root->GetUseCaseNameByID(L"200"), L"Calibrate");
  // An unknown id in an existing section gives just the empty text. The missing section tested
  // below gives the same result but also logs an error.
  EXPECT_EQ(root->GetUseCaseNameByID(L"999"), L"");
  EXPECT_EQ(root->GetUseCaseNameByID(L" 101"), L"");  // exact comparison
  EXPECT_EQ(root->GetMenuItem(L"101"), E_FAIL);

  DtmConfiguration empty;
  empty.InitializeElementMap();
  // Capture starts after the class table is filled, so the log holds what the lookup itself
  // writes. The whole vector is compared, so a second message would fail too.
  LogCapture log;
  EXPECT_EQ(empty.GetUseCaseNameByID(L"101"), L"");
  EXPECT_EQ(log.Errors(), std::vector<std::string>{"DtmConfiguration::GetUseCaseNameByID useCaseSection null"});
}

// The XML handed out is parsed again and its content compared, not its characters, so the test
// doesn't depend on how the serializer places blanks or line breaks.
TEST(DtmConfigurationLookup, SectionAndElementXmlParseBackIntoTheSameContent) {
  DtmConfigurationPtr root = LoadFixture();
  ASSERT_TRUE(root);
  BSTR text = nullptr;
  ASSERT_EQ(root->GetSectionXml(L"enumerationSection", &text), S_OK);
  // By the COM rule the caller owns a BSTR received through an out argument. Attach hands it to an
  // object that frees it, and text is set back to null before it is used for the next call.
  com::Bstr section = com::Bstr::Attach(text);
  xml::Document document;
  ASSERT_TRUE(document.loadXML(section.str()));
  EXPECT_EQ(document.documentElement().nodeName(), L"enumerationSection");
  EXPECT_EQ(document.getElementsByTagName(L"enum").length(), 3);

  // Of two same-named elements, the second one's XML.
  text = nullptr;
  // Two modules are named WriteTag. The element XML follows the name index, so it shows the later
  // one, the same element that GetChildElement returns.
  ASSERT_EQ(root->GetSectionElementXml(L"moduleSection", L"WriteTag", &text), S_OK);
  com::Bstr element = com::Bstr::Attach(text);
  ASSERT_TRUE(document.loadXML(element.str()));
  EXPECT_EQ(document.documentElement().getAttribute(L"module"), L"DTMVarn.WriteTagActionV2");

  // Absent section or element: E_FAIL and the out argument untouched.
  BSTR untouched = reinterpret_cast<BSTR>(0x1);
  // The three calls take the three ways to fail: no such section, a section without that element,
  // and an existing element name asked for in a missing section.
  EXPECT_EQ(root->GetSectionXml(L"noSuchSection", &untouched), E_FAIL);
  EXPECT_EQ(root->GetSectionElementXml(L"moduleSection", L"NoSuchModule", &untouched), E_FAIL);
  EXPECT_EQ(root->GetSectionElementXml(L"noSuchSection", L"WriteTag", &untouched), E_FAIL);
  EXPECT_EQ(untouched, reinterpret_cast<BSTR>(0x1));
}

// The one way attribute texts become values, with the defaults of the classes.
TEST(ConfigurationConversionRules, AttributeTextsConvertOneWayThroughout) {
  DtmConfigurationPtr root = LoadFixture();
  ASSERT_TRUE(root);
  const DtmConfiguration& r = *root;
  auto item = [&](const wchar_t* name) { return FindAs<DataItemDefinition>(r, L"dataItemSection", name); };
  auto info = [&](const wchar_t* name) {
    return FindAs<DeviceInformationDefinition>(r, L"deviceInformationSection", name);
  };
  auto useCase = [&](const wchar_t* name) { return FindAs<UseCaseDefinition>(r, L"useCaseSection", name); };
  auto screenInfo = [&](const wchar_t* name) {
    return static_cast<ScreenInfo*>(useCase(L"Calibrate")->GetChildElement(name));
  };
  auto alert = [&](const wchar_t* name) {
    return FindAs<AlertDefinition>(r, L"alertSection", L"SensorAlerts")->GetAlert(name);
  };
  // Brings numbers, enum values and comparisons to one text form. Small types are promoted to int
  // first, so an 8-bit address of 44 becomes "44" and not a character, and a bool becomes "1" or
  // "0".
  auto str = [](auto v) { return std::to_wstring(v); };
  auto flag = [](bool b) { return std::wstring(b ? L"true" : L"false"); };
  // Parsing replaces the constructor's values even when the attribute is absent: order goes from
  // -1 to 0 and the cancel page from MethodCancelPage to empty. Device information differs,
  // keeping 1000, 15000 and 50 for absent settings.
  ScreenInfo direct;  // made by the page framework without parsing
  // Has the class table but no file, for the rows about tags and the factory. The row that counts
  // 92 tags must be changed whenever a tag is added or removed.
  DtmConfiguration table;
  table.InitializeElementMap();
  // An element without attributes, showing what parsing makes of a data item when nothing is
  // given: type 22, the same as for a type text that isn't recognized.
  ParsedElement bare(L"<dataItem/>");

  // The value is a function and not a finished text, so it is worked out inside the loop, where
  // the trace with the rule's name is already set. The functions refer to locals of this test and
  // can't outlive it.
  struct Row {
    const char* rule;
    std::function<std::wstring()> actual;
    std::wstring expected;
  };
  // Number texts are read up to the first character that doesn't fit: blanks or a tab, one sign,
  // then digits. "\t-7x" gives -7, "0x1F" stops at the x and gives 0, and "- 5" gives 0 because a
  // digit has to follow the sign directly. Too large values stop at the 32-bit limits instead of
  // wrapping.
  const Row rows[] = {
      // Absent attribute: the empty text; numbers from it are 0.
      {"absent attribute is empty text", [&] { return item(L"PV")->GetAttribute(L"noSuchAttribute"); }, L""},
      {"absent number is 0", [&] { return str(item(L"PV")->GetIntAttribute(L"noSuchAttribute")); }, L"0"},
      {"variant of absent attribute is an empty BSTR",
       [&] { return str(item(L"PV")->GetVariantAttribute(L"noSuchAttribute").vt()); }, str(VT_BSTR)},
      // Numbers convert as the C run-time's wide text-to-int does.
      {"leading blanks, digits, then letters", [&] { return str(item(L"PV")->GetSpecialUnitCode()); }, L"12"},
      {"no digits give 0", [&] { return str(item(L"COUNT")->GetOrder()); }, L"0"},
      {"sign and tab", [&] { return str(WToI(L"\t-7x")); }, L"-7"},
      {"plus sign", [&] { return str(WToI(L"+5")); }, L"5"},
      {"sign then blank is no number", [&] { return str(WToI(L"- 5")); }, L"0"},
      {"hexadecimal is decimal 0", [&] { return str(WToI(L"0x1F")); }, L"0"},
      {"overflow saturates high", [&] { return str(WToI(L"99999999999")); },
       str(std::numeric_limits<std::int32_t>::max())},
      {"overflow saturates low", [&] { return str(WToI(L"-99999999999")); },
       str(std::numeric_limits<std::int32_t>::min())},
      {"lowest value exactly", [&] { return str(WToI(L"-2147483648")); }, L"-2147483648"},
      {"address keeps the low 8 bits", [&] { return str(info(L"VarnDtm")->GetAddress1()); }, L"44"},
      // Flags: true only for exactly "true".
      {"exact true", [&] { return flag(item(L"PV")->IsCachable()); }, L"true"},
      {"True is false", [&] { return flag(item(L"COUNT")->IsCachable()); }, L"false"},
      {"absent flag is false", [&] { return flag(item(L"SCALE")->IsCachable()); }, L"false"},
      {"is8xx true", [&] { return flag(info(L"VarnDtm")->Is8xx()); }, L"true"},
      // Default-true flags: false only for exactly "false".
      {"applyAll no", [&] { return flag(useCase(L"OverviewUseCase")->GetApplyAll()); }, L"true"},
      {"applyAll false", [&] { return flag(useCase(L"SecondFor101")->GetApplyAll()); }, L"false"},
      {"applyAll absent", [&] { return flag(useCase(L"Calibrate")->GetApplyAll()); }, L"true"},
      {"enableCancel false", [&] { return flag(screenInfo(L"CalStart")->IsCancelEnabled()); }, L"false"},
      {"enableOK no", [&] { return flag(screenInfo(L"CalStart")->IsOKEnabled()); }, L"true"},
      {"enableCancel absent", [&] { return flag(screenInfo(L"CalEnd")->IsCancelEnabled()); }, L"true"},
      // Names: exact and case-sensitive.
      {"type float (lower case) is none", [&] { return str(item(L"TWO_LISTS")->GetDataType()); }, L"22"},
      {"absent type is none and has no name", [&] { return item(L"UNTYPED")->GetTypeName(); }, L""},
      {"storage static (lower case)", [&] { return str(item(L"TAG_DESC")->GetStorageType()); }, L"2"},
      {"storage NonVolatile", [&] { return str(item(L"COUNT")->GetStorageType()); }, L"0"},
      {"storage absent", [&] { return str(item(L"UNTYPED")->GetStorageType()); }, L"2"},
      {"source device (lower case)", [&] { return str(item(L"TAG_DESC")->GetSource()); }, L"1"},
      {"access absent reads as Read", [&] { return str(item(L"UNTYPED")->GetAccess()); }, L"0"},
      {"access ReadWrite", [&] { return str(item(L"COUNT")->GetAccess()); }, L"2"},
      {"launchType InsideContainer", [&] { return str(alert(L"Sensor1Failure")->GetLaunchType()); }, L"2"},
      {"launchType other case", [&] { return str(alert(L"Sensor2Failure")->GetLaunchType()); }, L"1"},
      {"use case type Tab", [&] { return str(useCase(L"OverviewUseCase")->GetScreenKind()); }, L"0"},
      {"use case type tab", [&] { return str(useCase(L"SecondFor101")->GetScreenKind()); }, L"1"},
      // Element names: the name attribute, else the tag; some classes read it plain.
      {"unnamed element is indexed under its tag", [&] { return Find(r, L"useCaseSection", L"useCase")->GetId(); },
       L"102"},
      {"unnamed task has the empty name",
       [&] { return str(Find(r, L"taskSection", L"")->IsKindOf(&TaskDefinition::kClass)); }, L"1"},
      {"unnamed task is not found by its tag", [&] { return str(Find(r, L"taskSection", L"task") != nullptr); },
       L"0"},
      {"unnamed enum: base name is its tag",
       [&] { return FindAs<EnumerationDefinition>(r, L"enumerationSection", L"Units")->GetChildren()[1]->GetName(); },
       L"enum"},
      {"unnamed enum: own name is empty",
       [&] {
         // This element has two names. GetName falls back to the tag "enum", while GetEnumName
         // returns the plain attribute, which is empty here. It is reached by its position, the
         // second in document order, because other enums may share that tag as their name.
         return static_cast<EnumItem*>(
                    FindAs<EnumerationDefinition>(r, L"enumerationSection", L"Units")->GetChildren()[1])
             ->GetEnumName();
       },
       L""},
      // Of several same-named children, the last one wins.
      {"last same-named module", [&] { return FindAs<ModuleDefinition>(r, L"moduleSection", L"WriteTag")->GetModule(); },
       L"DTMVarn.WriteTagActionV2"},
      {"both same-named modules stay listed",
       [&] { return str(r.GetChildElement(L"moduleSection")->GetChildren().size()); }, L"3"},
      {"second validators list is used", [&] { return Names(item(L"TWO_LISTS")->GetValidatorList())[0]; },
       L"second"},
      // The class table.
      {"92 distinct tags", [&] { return str(table.GetClassTable().size()); }, L"92"},
      {"moduleSection is a Section",
       [&] { return std::wstring(platform::Widen(table.GetClassTable().at(L"moduleSection")->className)); },
       L"Section"},
      {"unknown tag makes no element",
       [&] { return str(CreateConfigurationElement(L"unknownSection", &table.GetClassTable()) != nullptr); }, L"0"},
      {"root tag has no class",
       [&] { return str(CreateConfigurationElement(L"configuration", &table.GetClassTable()) != nullptr); }, L"0"},
      {"factory makes the class of the tag",
       [&] {
         // The tag alertItem is in the table but has no class of its own, so the factory makes the
         // base class. The new element is a temporary that lives to the end of this expression,
         // long enough to read its class name.
         return std::wstring(
             platform::Widen(CreateConfigurationElement(L"alertItem", &table.GetClassTable())->GetRuntimeClass()->className));
       },
       L"ConfigurationElementDefinition"},
      // Defaults.
      {"delayedResponseWaitTime default", [&] { return str(info(L"Defaults")->GetDelayedResponseWaitTime()); },
       L"1000"},
      {"transactionTimeOut default", [&] { return str(info(L"Defaults")->GetTransactionTimeOut()); }, L"15000"},
      {"maxDRTries default", [&] { return str(info(L"Defaults")->GetMaxDRTries()); }, L"50"},
      {"transactionTimeOut 0", [&] { return str(info(L"VarnDtm")->GetTransactionTimeOut()); }, L"0"},
      {"delayedResponseWaitTime given", [&] { return str(info(L"VarnDtm")->GetDelayedResponseWaitTime()); }, L"250"},
      {"bare data item type", [&] { return str(static_cast<DataItemDefinition*>(bare.element.get())->GetDataType()); },
       L"22"},
      {"parsed screenInfo without cancelPage", [&] { return screenInfo(L"CalEnd")->GetCancelPage(); }, L""},
      {"direct screenInfo cancelPage", [&] { return direct.GetCancelPage(); }, L"MethodCancelPage"},
      {"parsed screenInfo without order", [&] { return str(screenInfo(L"CalEnd")->GetOrder()); }, L"0"},
      {"direct screenInfo order", [&] { return str(direct.GetOrder()); }, L"-1"},
      {"use case operationalMode absent", [&] { return useCase(L"Calibrate")->GetOperationalMode(); }, L""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.rule);
    EXPECT_EQ(row.actual(), row.expected);
  }
}

// A number wider than its field is read as the C run-time's wide text-to-int
// reads it (beyond 32 bits: the largest or smallest 32-bit number) and kept in
// the field's width: an address its low 8 bits, a channel's numbers and the
// delayed-response settings their low 16. The element is built as every other,
// its siblings too, and nothing is logged as an error.
TEST(ConfigurationConversionRules, ANumberWiderThanItsFieldIsKeptInTheFieldsWidth) {
  // One attribute that is out of range for its field, with the getter that shows what was kept.
  // The section and tag say where the element is built, as the loading path differs between them.
  struct Case {
    const char* section;
    const char* tag;
    const char* attributes;  // of the element named "Odd"
    // The result is 64 bits wide so that signed and unsigned fields of 8, 16 and 32 bits all fit
    // without a change of value.
    std::function<std::int64_t(const ConfigurationElementDefinition&)> field;
    // The lowest 32-bit number is written as -2147483647 - 1, because 2147483648 doesn't fit an
    // int, and the minus sign isn't part of the literal.
    std::int64_t expected;
  };
  // The casts in these three helpers aren't checked; they hold because the tag in the same row
  // decides the class of the element.
  auto item = [](const ConfigurationElementDefinition& e) -> const DataItemDefinition& {
    return static_cast<const DataItemDefinition&>(e);
  };
  auto info = [](const ConfigurationElementDefinition& e) -> const DeviceInformationDefinition& {
    return static_cast<const DeviceInformationDefinition&>(e);
  };
  auto channel = [](const ConfigurationElementDefinition& e) -> const ChannelDefinition& {
    return static_cast<const ChannelDefinition&>(e);
  };
  // Text is first limited to 32 bits, then cut to the field. 300 - 256 = 44 and -1 becomes 255 in
  // 8 bits; 65537 leaves 1 and -32769 becomes 32767 in 16 bits. 99999999999 is first held at
  // 0x7FFFFFFF, whose low 16 bits are 0xFFFF: 65535 in the unsigned wait time, but -1 in the
  // signed byte count.
  const Case cases[] = {
      {"dataItemSection", "dataItem", R"(cacheExpiry="99999999999")",
       [&](const auto& e) { return item(e).GetCacheExpiry(); }, 2147483647},
      {"dataItemSection", "dataItem", R"(order="2147483648")", [&](const auto& e) { return item(e).GetOrder(); },
       2147483647},
      {"dataItemSection", "dataItem", R"(specialUnitCode=" -40999999999999999999995")",
       [&](const auto& e) { return item(e).GetSpecialUnitCode(); }, -2147483647 - 1},
      {"deviceInformationSection", "deviceInformation", R"(address1="300")",
       [&](const auto& e) { return info(e).GetAddress1(); }, 44},
      {"deviceInformationSection", "deviceInformation", R"(shortAddress="-1")",
       [&](const auto& e) { return info(e).GetShortAddress(); }, 255},
      {"deviceInformationSection", "deviceInformation", R"(maxDRTries="65537")",
       [&](const auto& e) { return info(e).GetMaxDRTries(); }, 1},
      {"deviceInformationSection", "deviceInformation", R"(delayedResponseWaitTime="99999999999")",
       [&](const auto& e) { return info(e).GetDelayedResponseWaitTime(); }, 0xFFFF},
      {"deviceInformationSection", "deviceInformation", R"(transactionTimeOut="-99999999999")",
       [&](const auto& e) { return info(e).GetTransactionTimeOut(); }, -2147483647 - 1},
      {"channelSection", "channel", R"(index="70000")", [&](const auto& e) { return channel(e).GetIndex(); }, 4464},
      {"channelSection", "channel", R"(slot="-32769")", [&](const auto& e) { return channel(e).GetSlot(); }, 32767},
      {"channelSection", "channel", R"(byteCount="99999999999")",
       [&](const auto& e) { return channel(e).GetByteCount(); }, -1},
      {"screenSection", "screen", R"(functionId="40999999999999999999995")",
       [&](const auto& e) { return static_cast<const ScreenDefinition&>(e).GetFunctionId(); }, 2147483647},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tag) + " " + c.attributes);
    // A device information builds its revisions while the file loads; the
    // other sections build their children on the first lookup.
    const std::string revisions = std::string(c.tag) == "deviceInformation"
                                      ? R"(<softwareRevisions><softwareRevision name="sw1" revision="1"/></softwareRevisions>)"
                                      : "";
    // The odd element stands between two plain ones, so a number that broke off the parsing would
    // show as a missing "After". For the channel index the middle part reads <channel name="Odd"
    // index="70000"></channel>.
    TempFile file(std::string("<configuration><") + c.section + "><" + c.tag + R"( name="Before"/><)" + c.tag +
                  R"( name="Odd" )" + c.attributes + ">" + revisions + "</" + c.tag + "><" + c.tag +
                  R"( name="After"/></)" + c.section + "></configuration>");
    DtmConfiguration configuration;
    configuration.InitializeElementMap();
    // The capture must span both the load and the lookups, because the number may be read in
    // either. That is why the log is checked last, after the field has been read.
    LogCapture log;
    ASSERT_EQ(configuration.LoadConfiguration(file.path()), S_OK);
    ConfigurationElementDefinition* section = configuration.GetChildElement(platform::Widen(c.section));
    ASSERT_NE(section, nullptr);
    // GetChildElement has no node to wait for: this compares the full list, so it proves that the
    // neighbours were built and that their order was kept.
    EXPECT_EQ(Names(&section->GetChildren()), (std::vector<std::wstring>{L"Before", L"Odd", L"After"}));
    ConfigurationElementDefinition* odd = section->GetChildElement(L"Odd");
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(c.field(*odd), c.expected);
    EXPECT_EQ(log.Errors(), std::vector<std::string>{});
  }
}

TEST(ConfigurationElement, ChildListIndexFollowsAddAndRemove) {
  DtmConfiguration table;
  table.InitializeElementMap();
  // Three children but two index entries: the second A replaces the first under "A", and the
  // unnamed one is entered under its tag.
  ParsedElement parent(L"<alertItems><alertItem name=\"A\"/><alertItem name=\"A\"/><alertItem/></alertItems>");
  ASSERT_TRUE(parent.element);
  ConfigurationElementDefinition& list = *parent.element;
  ASSERT_EQ(list.GetChildren().size(), 3u);
  ConfigurationElementDefinition* first = list.GetChildren()[0];
  ConfigurationElementDefinition* second = list.GetChildren()[1];
  EXPECT_EQ(list.GetChildElement(L"A"), second);
  EXPECT_EQ(list.GetChildElement(L"alertItem"), list.GetChildren()[2]);

  // Removing the earlier duplicate leaves the lookup on the later one.
  std::unique_ptr<ConfigurationElementDefinition> removedFirst = list.RemoveChildElement(first);
  EXPECT_EQ(removedFirst.get(), first);
  EXPECT_EQ(list.GetChildElement(L"A"), second);
  // Removing the indexed one makes the name unknown although another stays listed.
  list.AddChildElement(std::move(removedFirst));
  // Adding puts the element at the end and makes it the indexed one, as if it came last in a file.
  // The list is now second, alertItem, first.
  EXPECT_EQ(list.GetChildElement(L"A"), first);
  std::unique_ptr<ConfigurationElementDefinition> removedAgain = list.RemoveChildElement(first);
  // The index isn't searched again after a removal, so second can't be found by name although it
  // is still in the list. Code that removes a duplicate has to reckon with this.
  EXPECT_EQ(list.GetChildElement(L"A"), nullptr);
  EXPECT_EQ(Names(&list.GetChildren()), (std::vector<std::wstring>{L"A", L"alertItem"}));
  // The pointer is still valid, because removedAgain owns the element. Removing something that
  // isn't a child gives null and leaves the list as it is.
  EXPECT_EQ(list.RemoveChildElement(first), nullptr);  // not a child any more

  // An element without a node: attribute reads raise E_POINTER.
  ConfigurationElementDefinition orphan;
  // A try block is used instead of EXPECT_THROW because the error code matters too. The failure
  // line inside is reached only if nothing was thrown.
  try {
    orphan.GetAttribute(L"name");
    ADD_FAILURE() << "no exception";
  } catch (const com::ComError& error) {
    EXPECT_EQ(error.Error(), E_POINTER);
  }
  EXPECT_THROW(orphan.ParseChildren(), com::ComError);
}

// Loads a second kind of file through the same base class, with a different set of tags. It then
// checks the parameter lists, including how they react when children are removed and added.
TEST(CommandDefinitions, CommandFileElementsReadTheirAttributes) {
  // The fieldbus layer's reader registers these tags in its own table.
  class CommandFile : public DtmConfiguration {
   public:
    // The base version isn't called, so the table holds just these six tags and a tag from the
    // main configuration would make no element here. It has to run before LoadConfiguration, which
    // needs the table to create the elements.
    void InitializeElementMap() override {
      AddElementClass(L"commandSection", &Section::kClass);
      AddElementClass(L"command", &CommandDefinition::kClass);
      AddElementClass(L"transaction", &TransactionDefinition::kClass);
      AddElementClass(L"request", &TransactionRequestDefinition::kClass);
      AddElementClass(L"reply", &TransactionResponseDefinition::kClass);
      AddElementClass(L"param", &ParameterDefinition::kClass);
    }
  };
  // PV has two transactions to show which one counts, and its second request and reply set nearly
  // all the parameter attributes. W1 to W3 differ in the operation text alone: wrong case, another
  // word, and absent.
  TempFile file(R"(<configuration><commandSection>
      <command name="PV" operation="read" type="Read" source="Device" processItemName="PV">
        <transaction><request><param name="old"/></request><reply><param name="oldReply"/></reply></transaction>
        <transaction>
          <request><param name="index" type="UInt16" length="2" position="0" bitmask="0x10"/></request>
          <reply><param name="value" type="Float" length="4" position="2" source="" bitmask="255"
                        shiftLeft="1" shiftRight="2" bitPosition="3" bitLength="4" format="%f"/>
                 <param name="extra" source="Application"/></reply>
        </transaction>
      </command>
      <command name="W1" operation="Read"/>
      <command name="W2" operation="write"/>
      <command name="W3"/>
    </commandSection></configuration>)");
  CommandFile commands;
  commands.InitializeElementMap();
  ASSERT_EQ(commands.LoadConfiguration(file.path()), S_OK);
  auto* pv = FindAs<CommandDefinition>(commands, L"commandSection", L"PV");
  ASSERT_TRUE(pv);
  EXPECT_EQ(pv->GetOperation(), 0);
  EXPECT_EQ(pv->GetCommandType(), L"Read");
  EXPECT_EQ(pv->GetProcessItemName(), L"PV");
  // Only the exact text "read" gives operation 0. "Read", "write" and a missing attribute all give
  // 1, so a misspelled read is taken for the other operation.
  for (const wchar_t* name : {L"W1", L"W2", L"W3"}) {
    EXPECT_EQ(FindAs<CommandDefinition>(commands, L"commandSection", name)->GetOperation(), 1)
        << platform::Narrow(name);
  }
  // The getters look at the last transaction.
  EXPECT_EQ(Names(pv->GetRequestParameters()), std::vector<std::wstring>{L"index"});
  EXPECT_EQ(Names(pv->GetReplyParameters()), (std::vector<std::wstring>{L"value", L"extra"}));
  auto* transaction = static_cast<TransactionDefinition*>(pv->GetChildElement(L"transaction"));
  // The same list object is expected, not an equal copy: the command passes on what its
  // transaction has.
  EXPECT_EQ(transaction->GetReply(), pv->GetReplyParameters());
  auto* index = static_cast<ParameterDefinition*>((*pv->GetRequestParameters())[0]);
  EXPECT_EQ(index->GetLength(), 2);
  EXPECT_EQ(index->GetBitMask(), 0);  // hexadecimal text reads as decimal: 0
  EXPECT_EQ(index->GetSource(), L"Device");
  auto* value = static_cast<ParameterDefinition*>((*pv->GetReplyParameters())[0]);
  EXPECT_EQ(value->GetSource(), L"Device");  // empty source keeps the default
  EXPECT_EQ(value->GetBitMask(), 255);
  EXPECT_EQ(value->GetShiftRight(), 2);
  EXPECT_EQ(value->GetBitLength(), 4);
  EXPECT_EQ(value->GetFormat(), L"%f");
  EXPECT_EQ(static_cast<ParameterDefinition*>((*pv->GetReplyParameters())[1])->GetSource(), L"Application");
  // Loading doesn't link a parameter to its command. The link is null until SetCommand is called,
  // so code that needs it must set it first.
  EXPECT_EQ(value->GetCommand(), nullptr);
  value->SetCommand(pv);
  EXPECT_EQ(value->GetCommand(), pv);
  // A command without a transaction gives null, so callers must check before they walk the
  // parameters.
  EXPECT_EQ(FindAs<CommandDefinition>(commands, L"commandSection", L"W3")->GetRequestParameters(), nullptr);

  // The lists follow changes of the command's and its transaction's children
  // after they were first looked up.
  std::unique_ptr<ConfigurationElementDefinition> taken = pv->RemoveChildElement(transaction);
  ASSERT_EQ(taken.get(), transaction);
  EXPECT_EQ(pv->GetReplyParameters(), nullptr);  // the indexed transaction is gone
  EXPECT_EQ(pv->GetRequestParameters(), nullptr);
  // Adding it again restores the index entry, and the getters find the parameters without a
  // reload.
  pv->AddChildElement(std::move(taken));
  EXPECT_EQ(Names(pv->GetReplyParameters()), (std::vector<std::wstring>{L"value", L"extra"}));
  // One level down: the transaction stays and loses its reply alone. The reply list becomes null
  // while the request list still works, so the two are looked up separately.
  std::unique_ptr<ConfigurationElementDefinition> reply =
      transaction->RemoveChildElement(transaction->GetChildElement(L"reply"));
  ASSERT_TRUE(reply);
  EXPECT_EQ(pv->GetReplyParameters(), nullptr);
  EXPECT_EQ(Names(pv->GetRequestParameters()), std::vector<std::wstring>{L"index"});
  transaction->AddChildElement(std::move(reply));
  EXPECT_EQ(Names(pv->GetReplyParameters()), (std::vector<std::wstring>{L"value", L"extra"}));
}

// A trend finds its sources through the name index, where a source without a name attribute stands
// under its tag. A name of its own therefore hides a source from the getter, as with "custom"
// below.
TEST(ChartDefinitions, SourcesAreFoundByTheirNameOnly) {
  ParsedElement trend(LR"(<dtmTrend name="T">
      <trendSource name="custom" itemName="A"/>
      <limitSource label="L" itemNameLow="LO"/>
    </dtmTrend>)");
  auto* t = static_cast<DtmTrendDefinition*>(trend.element.get());
  ASSERT_TRUE(t);
  EXPECT_EQ(t->GetTrendSource(), nullptr);  // it carries its own name
  ASSERT_TRUE(t->GetTrendLimitSource());
  EXPECT_EQ(static_cast<TrendLimitSourceDefinition*>(t->GetTrendLimitSource())->itemNameLow, L"LO");

  // Two unnamed sources compete for the same index entry and the later one takes it, the same rule
  // as for modules and transactions.
  ParsedElement twoSources(LR"(<dtmTrend><trendSource itemName="first"/><trendSource itemName="second"/></dtmTrend>)");
  auto* t2 = static_cast<DtmTrendDefinition*>(twoSources.element.get());
  ASSERT_TRUE(t2 && t2->GetTrendSource());
  EXPECT_EQ(static_cast<TrendSourceDefinition*>(t2->GetTrendSource())->itemName, L"second");
}

TEST(DtmConfigurationLoad, BadFilesGiveALoggedErrorAndNoTree) {
  // The good text is cut in half below to get a truncated file. The size check makes sure that
  // there is something to cut; an empty read would quietly turn that case into the "empty" one.
  const std::string good = ReadFixtureText();
  ASSERT_GT(good.size(), 1000u);
  struct Case {
    const char* what;
    std::string text;
  };
  // The four texts fail in different ways: a document that ends too early, a closing tag that
  // doesn't match, no root element at all, and plain text where markup is expected.
  const Case cases[] = {
      {"truncated", good.substr(0, good.size() / 2)},
      {"malformed", "<configuration><moduleSection><module name=\"a\"></moduleSection></configuration>"},
      {"empty", ""},
      {"not xml", "this is not a configuration"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFile file(c.text);
    // The same object loaded a good file first: a failed load must not leave it.
    DtmConfigurationPtr configuration = LoadFixture();
    ASSERT_TRUE(configuration);
    ASSERT_FALSE(configuration->GetChildren().empty());
    // Started after the good load, so the first captured error comes from the failing one.
    LogCapture log;
    EXPECT_EQ(configuration->LoadConfiguration(file.path()), E_FAIL);
    EXPECT_TRUE(configuration->GetChildren().empty());
    // This lookup logs an error of its own, as the section is gone. The checks below therefore
    // look at the first message and don't count them.
    EXPECT_EQ(configuration->GetUseCaseNameByID(L"101"), L"");
    BSTR text = nullptr;
    EXPECT_EQ(configuration->GetSectionXml(L"moduleSection", &text), E_FAIL);
    const std::vector<std::string> errors = log.Errors();
    ASSERT_FALSE(errors.empty());
    // Searching backwards from position 0 can match only at the start, so this tests that the
    // message begins with the given text. The ASSERT before it protects the access to errors[0].
    EXPECT_EQ(errors[0].rfind("DtmConfiguration::LoadConfiguration Failed to Load Configuration ", 0), 0u)
        << errors[0];
    // The message has to name the file, so that a failed load can be traced to its path.
    EXPECT_NE(errors[0].find(platform::Narrow(file.path())), std::string::npos) << errors[0];
  }

  DtmConfiguration missing;
  missing.InitializeElementMap();
  LogCapture log;
  // A file that doesn't exist ends like an unreadable one: E_FAIL, no children and a logged error.
  EXPECT_EQ(missing.LoadConfiguration(config_test::FixtureFolder() + L"NoSuchFile.xml"), E_FAIL);
  EXPECT_TRUE(missing.GetChildren().empty());
  EXPECT_FALSE(log.Errors().empty());
}

TEST(DtmConfigurationLoad, TreeComesFromTheFirstConfigurationElement) {
  TempFile noConfiguration("<other><moduleSection/></other>");
  DtmConfiguration empty;
  empty.InitializeElementMap();
  // Well-formed XML without a configuration element isn't a failure: the load succeeds and the
  // tree is empty. A caller that needs content must check for it, since S_OK alone doesn't promise
  // any.
  EXPECT_EQ(empty.LoadConfiguration(noConfiguration.path()), S_OK);
  EXPECT_TRUE(empty.GetChildren().empty());
  xml::Node node;
  EXPECT_EQ(empty.GetSectionNode(L"moduleSection", &node), E_FAIL);

  // The configuration element lies below another root, so it is found by searching the document
  // and not by taking the root element. The second section has no name attribute and serves as the
  // contrast to "Renamed".
  TempFile nested(
      "<wrapper><configuration><moduleSection name=\"Renamed\"><module name=\"m\"/></moduleSection>"
      "<taskSection/></configuration></wrapper>");
  DtmConfiguration deeper;
  deeper.InitializeElementMap();
  ASSERT_EQ(deeper.LoadConfiguration(nested.path()), S_OK);
  // A section carrying a name attribute is indexed under it, not under its tag.
  EXPECT_EQ(deeper.GetChildElement(L"moduleSection"), nullptr);
  EXPECT_TRUE(deeper.GetChildElement(L"Renamed"));
  // The same node variable failed above; with the section present the call returns S_OK and fills
  // it with the section's XML node.
  EXPECT_EQ(deeper.GetSectionNode(L"taskSection", &node), S_OK);
  EXPECT_EQ(node.nodeName(), L"taskSection");
}
