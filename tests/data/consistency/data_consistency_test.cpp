// Consistency of the device content in the data folder: every name that one file
// gives another (items, enumerations, features, modules, validators, language keys,
// channels) must be defined there. The configuration is read with the DTM's own
// loader; the other files with the XML layer the DTM reads them with.
//
// The checks are tables: a reference rule names where a name stands (a path of
// element tags and an attribute) and what kind of definition it must find. New
// sections (screens, use cases, navigation) only add rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "CoreLib/DtmLib/Binder.h"
#include "CoreLib/DtmLib/Configuration/DataItemDefinition.h"
#include "CoreLib/DtmLib/Configuration/DtmConfiguration.h"
#include "CoreLib/FieldbusLib/Converters/FieldbusDeviceToHostConverter.h"
#include "CoreLib/FieldbusLib/Converters/FieldbusHostToDeviceConverter.h"
#include "controls/library/ControlClasses.h"
#include "frame/sim/ParameterTable.h"
#include "frame/sim/Transmitter.h"
#include "platform/com/guid.h"
#include "platform/log.h"
#include "platform/ui/dialog_template.h"
#include "platform/win/module.h"
#include "platform/xml/dom.h"
#include "tests/support/PageTable.h"

namespace {

using DtmLib::ConfigurationElementDefinition;

// Checks the device's configuration against the other data files, the page registry, the dialog
// templates and the source text, so that a name with nothing behind it fails here. The usual test
// walks to the elements at a tag path with ForEach, looks their names up through Data(), adds a
// line to a Problems list for what is missing and expects the list to be empty at the end, so that
// one run reports the broken entries together. Data() and Library() are built on first use and
// shared by the tests, which assert that the part they need has loaded before they rely on it.
// Several checks also count what they read, since a walk that finds nothing would otherwise pass.
const std::string kDataFolder = DTM_SOURCE_DIR "/data/";
// Serves both as the name given to LoadLibraryW and as the part before the point in a module
// binding such as "DTMVarn.IsWriteLock".
constexpr const wchar_t* kLibrary = L"DTMVarn";
// One spelling ties three places together: the entry in the device information section, the entry
// in the validity section and the version name in the DTM information files.
constexpr const wchar_t* kDtmName = L"VarnP FF V03 DTM Varn03h";

// FormatOrKey has no section of its own. It is looked up among the same names as StringKey, but
// the reference check first lets a value through that is a format itself.
enum class Kind { Item, Enumeration, Feature, Module, Validator, StringKey, Channel, FormatOrKey };

// Supplies the noun for a problem line, as in "no data item". FormatOrKey gives the same words as
// StringKey, because what a failed lookup of either lacks is a language key.
const char* KindName(Kind kind) {
  switch (kind) {
    case Kind::Item: return "data item";
    case Kind::Enumeration: return "enumeration";
    case Kind::Feature: return "feature";
    case Kind::Module: return "module";
    case Kind::Validator: return "validator module";
    case Kind::StringKey: return "language key";
    case Kind::Channel: return "channel";
    case Kind::FormatOrKey: return "language key";
  }
  // Reached only for a value outside the enumeration, as each enumerator returns above.
  return "?";
}

// An element without an XML node gives an empty text, which matches no tag of a path, so Walk
// passes over it instead of failing.
std::wstring Tag(const ConfigurationElementDefinition& element) {
  const auto node = element.GetXmlNode();
  return node ? node.nodeName() : std::wstring();
}

// Problem lines and test messages are narrow strings while the names in the data are wide; the
// short name keeps the long concatenations readable.
std::string N(const std::wstring& text) { return platform::Narrow(text); }

// The loaded data folder and the names each file defines.
class DataFolder {
 public:
  // Loads the configuration first and stops there if that fails, leaving the name sets empty. That
  // is why tests assert loaded() before they look names up: otherwise each reference would be
  // reported as undefined.
  DataFolder() {
    configuration_ = std::make_shared<DtmLib::DtmConfiguration>();
    configuration_->InitializeElementMap();
    // Only S_OK counts as loaded; another success code such as S_FALSE is taken as a failure.
    loaded_ = configuration_->LoadConfiguration(platform::Widen(kDataFolder + "DtmConfiguration.xml")) == S_OK;
    if (!loaded_) return;
    // The index operator creates the set before Collect runs, so a kind has its set, possibly an
    // empty one, even when the section is absent.
    Collect(L"dataItemSection", defined_[Kind::Item]);
    Collect(L"enumerationSection", defined_[Kind::Enumeration]);
    Collect(L"featureSection", defined_[Kind::Feature]);
    Collect(L"moduleSection", defined_[Kind::Module]);
    Collect(L"validatorSection", defined_[Kind::Validator]);
    Collect(L"channelSection", defined_[Kind::Channel]);
    strings_.load(platform::Widen(kDataFolder + "Languages/1033/string.xml"));
    for (const auto& node : strings_.selectNodes(L"/configuration/stringSection/string")) {
      const auto name = node.getAttribute(L"name");
      if (name) {
        // insert reports false for a name already in the set. The repeat is kept in a list of its
        // own, as the set can no longer show it.
        if (!defined_[Kind::StringKey].insert(*name).second) duplicateStrings_.push_back(*name);
        // emplace does not overwrite, so for a key defined twice the first text stays.
        texts_.emplace(*name, node.text());
      }
    }
    // Copied after the loop, once the language keys are complete; an earlier copy would lack the
    // keys read after it.
    defined_[Kind::FormatOrKey] = defined_[Kind::StringKey];
  }

  bool loaded() const { return loaded_; }
  const DtmLib::DtmConfiguration& configuration() const { return *configuration_; }
  // Hands out a pointer that the configuration keeps ownership of. It is null when there is no
  // such section, so callers test it or assert beforehand that the section is there.
  ConfigurationElementDefinition* Section(const wchar_t* name) const { return configuration_->GetChildElement(name); }
  // Uses find because the index operator would insert and is not available on a const map. A kind
  // without a set simply reads as not defined.
  bool Defines(Kind kind, const std::wstring& name) const {
    auto it = defined_.find(kind);
    return it != defined_.end() && it->second.count(name) != 0;
  }
  // at() throws for a kind that has no set, so this may be called only after the configuration has
  // loaded.
  const std::set<std::wstring>& Names(Kind kind) const { return defined_.at(kind); }
  const std::map<std::wstring, std::wstring>& texts() const { return texts_; }
  const std::vector<std::wstring>& duplicateStrings() const { return duplicateStrings_; }

 private:
  // Takes the direct children only, by name. A missing section adds nothing, and children that
  // share a name collapse into one entry of the set.
  void Collect(const wchar_t* section, std::set<std::wstring>& names) {
    if (auto* s = Section(section)) {
      for (auto* child : s->GetChildren()) names.insert(child->GetName());
    }
  }

  // Owns the elements that Section and the walks hand out as plain pointers and references, so it
  // has to outlive them.
  std::shared_ptr<DtmLib::DtmConfiguration> configuration_;
  bool loaded_ = false;
  xml::Document strings_;
  std::map<Kind, std::set<std::wstring>> defined_;
  // Key to text in the one language folder read here, 1033. The tests use it to see what a label
  // or a format really says.
  std::map<std::wstring, std::wstring> texts_;
  std::vector<std::wstring> duplicateStrings_;
};

// The function-local static is built on the first call and kept until the process ends. The
// loading is therefore done once, and element pointers that a test stores stay valid while it
// runs.
const DataFolder& Data() {
  static const DataFolder data;
  return data;
}

// Problems found by one check, reported together.
class Problems {
 public:
  // Taken by value and moved, so the temporary strings built by the callers are not copied again.
  void Add(std::string text) { lines_.push_back(std::move(text)); }
  bool empty() const { return lines_.empty(); }
  // Prints at most 60 lines and then how many were left out: 75 problems give 60 lines and "...
  // and 15 more".
  std::string str() const {
    std::ostringstream out;
    const std::size_t shown = std::min<std::size_t>(lines_.size(), 60);
    for (std::size_t i = 0; i < shown; ++i) out << "  " << lines_[i] << "\n";
    if (lines_.size() > shown) out << "  ... and " << lines_.size() - shown << " more\n";
    return out.str();
  }

 private:
  std::vector<std::string> lines_;
};

// A name given by an attribute of the elements at a tag path below a section.
struct ReferenceRule {
  const wchar_t* path;       // section tag, then element tags, separated by "/"
  const wchar_t* attribute;  // "name" for the element's own name
  Kind kind;
};

// A row does not demand that the attribute is present, only that a value given there can be found.
// A path that meets no element checks nothing and reports nothing, so the tags of a new row must
// be spelt exactly as in the data, and each nesting level needs its own row.
const ReferenceRule kReferenceRules[] = {
    // Data items.
    {L"dataItemSection/dataItem", L"unitItem", Kind::Item},
    {L"dataItemSection/dataItem", L"statusItem", Kind::Item},
    {L"dataItemSection/dataItem", L"lowerRangeItem", Kind::Item},
    {L"dataItemSection/dataItem", L"upperRangeItem", Kind::Item},
    {L"dataItemSection/dataItem", L"specialUnitItem", Kind::Item},
    {L"dataItemSection/dataItem", L"enumeration", Kind::Enumeration},
    {L"dataItemSection/dataItem", L"label", Kind::StringKey},
    {L"dataItemSection/dataItem", L"printlabel", Kind::StringKey},
    {L"dataItemSection/dataItem", L"help", Kind::StringKey},
    {L"dataItemSection/dataItem", L"textboxlabel", Kind::StringKey},
    {L"dataItemSection/dataItem", L"formatString", Kind::FormatOrKey},
    {L"dataItemSection/dataItem/refreshRelation/refreshItem", L"name", Kind::Item},
    {L"dataItemSection/dataItem/validators/validator", L"name", Kind::Validator},
    {L"dataItemSection/dataItem/validators/validator", L"errorString", Kind::StringKey},
    {L"dataItemSection/dataItem/postEditActions/postEditAction", L"name", Kind::Module},
    {L"dataItemSection/dataItem/postReadActions/postReadAction", L"name", Kind::Module},
    {L"dataItemSection/dataItem/postWriteActions/postWriteAction", L"name", Kind::Module},
    {L"dataItemSection/dataItem/preWriteActions/preWriteAction", L"name", Kind::Module},
    {L"dataItemSection/dataItem/postEditActions/postEditAction", L"includeIf", Kind::Feature},
    {L"dataItemSection/dataItem/postReadActions/postReadAction", L"includeIf", Kind::Feature},
    {L"dataItemSection/dataItem/postWriteActions/postWriteAction", L"includeIf", Kind::Feature},
    {L"dataItemSection/dataItem/preWriteActions/preWriteAction", L"includeIf", Kind::Feature},
    // Enumerations and features.
    {L"enumerationSection/enumeration/enum", L"label", Kind::StringKey},
    {L"enumerationSection/enumeration/enum", L"includeIf", Kind::Feature},
    {L"featureSection/feature/refreshRelation/refreshItem", L"name", Kind::Item},
    // Alerts.
    {L"alertSection/alertGroup/alert", L"itemName", Kind::Item},
    {L"alertSection/alertGroup/alert", L"includeIf", Kind::Feature},
    {L"alertSection/alertGroup/alert", L"label", Kind::StringKey},
    {L"alertSection/alertGroup/alert", L"description", Kind::StringKey},
    {L"alertSection/alertGroup/alert", L"recommendedAction", Kind::StringKey},
    {L"alertSection/alertGroup/alert", L"help", Kind::StringKey},
    {L"alertSection/alertGroup/alert", L"controlUnitItem", Kind::Item},
    {L"alertSection/alertGroup/alert/alertItems/alertItem", L"name", Kind::Item},
    // Alerts: what the active-alerts screen shows in an alert's box.
    {L"alertSection/alertGroup/alert", L"controlLabel", Kind::StringKey},
    {L"alertSection/alertGroup/alert", L"gaugestatusimage", Kind::Item},
    {L"alertSection/alertGroup/alert", L"textboxlabel", Kind::StringKey},
    // Blocks, identity and data lists.
    {L"blockSection/blockGroup/blockItem", L"name", Kind::Item},
    {L"blockSection/blockGroup/blockItem", L"includeIf", Kind::Feature},
    {L"deviceValidityItemSection/deviceValidityItems", L"deviceTypeIdItem", Kind::Item},
    {L"deviceValidityItemSection/deviceValidityItems", L"manufacturerCodeItem", Kind::Item},
    {L"deviceValidityItemSection/deviceValidityItems", L"deviceRevisionItem", Kind::Item},
    {L"deviceValidityItemSection/deviceValidityItems", L"softwareRevisionItem", Kind::Item},
    {L"deviceValidityItemSection/deviceValidityItems", L"hardwareRevisionItem", Kind::Item},
    {L"uploadSection/uploadDataItem", L"name", Kind::Item},
    {L"uploadSection/uploadDataItem", L"includeIf", Kind::Feature},
    {L"downloadSection/downloadDataItem", L"name", Kind::Item},
    {L"downloadSection/downloadDataItem", L"includeIf", Kind::Feature},
    {L"dtmItemListSection/dtmItem", L"name", Kind::Item},
    {L"dtmItemListSection/dtmItem", L"lowerRange", Kind::Item},
    {L"dtmItemListSection/dtmItem", L"upperRange", Kind::Item},
    {L"dtmItemListSection/dtmItem", L"includeIf", Kind::Feature},
    // Channels.
    {L"channelSection/channel", L"label", Kind::StringKey},
    {L"channelModuleSection/channelModule/option/channelElement", L"name", Kind::Channel},
    // Pages: screens, use cases, navigation and print groups.
    {L"screenSection/screen/subscriptionItems/subscriptionItem", L"name", Kind::Item},
    {L"screenSection/screen/subscriptionItems/subscriptionItem", L"includeIf", Kind::Feature},
    {L"screenSection/screen/screenPostProcessors/screenPostProcessor", L"includeIf", Kind::Feature},
    {L"useCaseSection/useCase/screenInfo", L"includeIf", Kind::Feature},
    {L"useCaseSection/useCase/screenInfo", L"processItem", Kind::Item},
    {L"useCaseSection/useCase/screenInfo", L"unitItem", Kind::Item},
    {L"navigationSection/menuGroup/menuItem", L"includeIf", Kind::Feature},
    {L"offlineNavigationSection/menuGroup/menuItem", L"includeIf", Kind::Feature},
    {L"printSection/printGroup/printItem", L"name", Kind::Item},
    {L"printSection/printGroup/printItem", L"includeIf", Kind::Feature},
    {L"dtmDataGaugeSection/dtmDataGauge", L"name", Kind::Item},
};

// "a/b/c" gives three parts. A path without a slash gives one part, and so does an empty path, so
// callers may read the first part without a check.
std::vector<std::wstring> Split(const std::wstring& path) {
  std::vector<std::wstring> parts;
  std::wstring part;
  for (wchar_t c : path) {
    if (c == L'/') {
      parts.push_back(part);
      part.clear();
    } else {
      part.push_back(c);
    }
  }
  // The last part has no slash after it and would be lost without this line.
  parts.push_back(part);
  return parts;
}

// depth is the index of the next tag to match. For dataItemSection/dataItem/validators/validator
// the walk starts on the section with depth 1, compares children with dataItem, then with
// validators, then with validator, and visits at depth 4, when no tag is left.
void Walk(const ConfigurationElementDefinition& element, const std::vector<std::wstring>& tags, std::size_t depth,
          const std::function<void(const ConfigurationElementDefinition&)>& visit) {
  if (depth == tags.size()) {
    visit(element);
    return;
  }
  // Goes down into every child with the right tag instead of stopping at the first, so elements
  // under different parents are all visited.
  for (auto* child : element.GetChildren()) {
    if (child && Tag(*child) == tags[depth]) Walk(*child, tags, depth + 1, visit);
  }
}

// Every element at a path, with the section as the first tag.
void ForEach(const wchar_t* path, const std::function<void(const ConfigurationElementDefinition&)>& visit) {
  // The first tag is looked up as a section by name and not walked, hence the start at depth 1. If
  // there is no such section, nothing is visited. A path of one tag visits the section itself.
  const auto tags = Split(path);
  if (auto* section = Data().Section(tags[0].c_str())) Walk(*section, tags, 1, visit);
}

// A percent sign marks a value as a format in its own right, such as "%.2f"; without one it is
// taken for a language key.
bool IsLiteralFormat(const std::wstring& text) { return text.find(L'%') != std::wstring::npos; }

// Whether the screen of that name builds its controls from its processItem.
bool IsLaunchScreen(const std::wstring& screen) {
  // The walk cannot be broken off, so the answer is collected in a flag and the remaining screens
  // are still visited. A name that no screen has gives false.
  bool launch = false;
  ForEach(L"screenSection/screen", [&](const ConfigurationElementDefinition& e) {
    if (e.GetName() == screen && e.GetAttribute(L"type") == L"LabelLaunchScreen") launch = true;
  });
  return launch;
}

// Guards the other tests: a section that is missing or empty would make their walks find nothing
// and pass.
TEST(DataConsistency, ConfigurationLoadsWithEverySection) {
  ASSERT_TRUE(Data().loaded());
  for (const wchar_t* section :
       {L"moduleSection", L"alertSection", L"dataItemSection", L"enumerationSection", L"validatorSection",
        L"channelSection", L"channelModuleSection", L"featureSection", L"blockSection", L"deviceValidityItemSection",
        L"deviceInformationSection", L"uploadSection", L"downloadSection", L"dtmItemListSection"}) {
    auto* s = Data().Section(section);
    // ASSERT, because the next line dereferences the pointer.
    ASSERT_NE(s, nullptr) << N(section);
    EXPECT_FALSE(s->GetChildren().empty()) << N(section);
  }
  EXPECT_TRUE(Data().duplicateStrings().empty()) << "language keys defined twice, first: "
                                                 << N(Data().duplicateStrings().empty() ? L"" : Data().duplicateStrings()[0]);
}

// Runs each row of the rule table over its elements. A value is looked up only if it is not empty,
// is not a format given in full, and is not one of the two kinds of processItem that name
// something other than a data item.
TEST(DataConsistency, EveryNameTheConfigurationGivesIsDefined) {
  ASSERT_TRUE(Data().loaded());
  Problems problems;
  for (const auto& rule : kReferenceRules) {
    ForEach(rule.path, [&](const ConfigurationElementDefinition& element) {
      // "name" goes through GetName; other attributes are read by the name in the rule.
      const std::wstring value = std::wstring(rule.attribute) == L"name" ? element.GetName()
                                                                          : element.GetAttribute(rule.attribute);
      // An absent attribute also reads as empty here, so optional references need no entry.
      if (value.empty()) return;
      if (rule.kind == Kind::FormatOrKey && IsLiteralFormat(value)) return;
      // The block-tag progress page takes its processItem as the context it runs in, not as an item.
      if (std::wstring(rule.attribute) == L"processItem" && element.GetName() == L"ReadBlockTags" &&
          value == L"display")
        return;
      // A launch screen takes its processItem as an enumeration and a button mode (checked below).
      if (std::wstring(rule.attribute) == L"processItem" && IsLaunchScreen(element.GetName())) return;
      // The problem line gives path, element, attribute and value, which together locate the entry
      // in the XML.
      if (!Data().Defines(rule.kind, value)) {
        problems.Add(N(rule.path) + " \"" + N(element.GetName()) + "\" " + N(rule.attribute) + "=\"" + N(value) +
                     "\": no " + KindName(rule.kind));
      }
    });
  }
  EXPECT_TRUE(problems.empty()) << problems.str();
}

// Every child of every enumeration is an entry with a non-empty "code" and "name": the
// enumerated controls take only such entries, and leave out the rest without a word
// (a unit label then shows "Unknown Units", a combo box stays empty). A comment or text
// among the entries makes the controls refuse the whole enumeration.
void CheckEnumerationEntries(const xml::Node& section, Problems& problems) {
  for (const auto& enumeration : section.childNodes()) {
    // What stands between the enumerations is passed over. Inside an enumeration the same kind of
    // node is reported further down.
    if (enumeration.nodeType() != xml::NodeType::Element) continue;
    const std::string name = N(enumeration.getAttribute(L"name").value_or(L"?"));
    long position = 0;
    for (const auto& entry : enumeration.childNodes()) {
      // Counts every child node from 1, including comments and texts, so the number is the place
      // among the nodes and not among the valid entries.
      ++position;
      const std::string where = "enumeration " + name + " entry " + std::to_string(position);
      if (entry.nodeType() != xml::NodeType::Element) {
        // A node that is no element has no attributes to look at, so one line is enough and the
        // attribute checks are skipped.
        problems.Add(where + ": not an entry element");
        continue;
      }
      // The two attributes are checked separately: an entry with neither gives two lines.
      for (const wchar_t* attribute : {L"code", L"name"}) {
        const auto value = entry.getAttribute(attribute);
        if (!value || value->empty()) problems.Add(where + ": no " + N(attribute));
      }
    }
  }
}

TEST(DataConsistency, EveryEnumerationEntryHasCodeAndName) {
  xml::Document doc;
  // Read again as plain XML, because the check is about node types, including comments and texts,
  // and not about the elements made from them.
  ASSERT_TRUE(doc.load(platform::Widen(kDataFolder + "DtmConfiguration.xml")));
  const auto section = doc.selectSingleNode(L"/configuration/enumerationSection");
  ASSERT_TRUE(section);
  Problems problems;
  CheckEnumerationEntries(section, problems);
  EXPECT_TRUE(problems.empty()) << problems.str();
}

// Tests the checker itself on small fragments, both ways: an incomplete entry must be refused and
// a complete one must not be.
TEST(DataConsistency, EnumerationEntryCheckRefusesIncompleteEntries) {
  struct Case {
    const wchar_t* entries;
    bool refused;
  };
  // The second row shows that a missing label is accepted. The last two put a comment or a text
  // after a correct entry, so a checker that stopped at the first good entry would fail them.
  const Case cases[] = {
      {L"<enum name='degC' code='1001' label='Units_1001_label'/>", false},
      {L"<enum name='degC' code='1001'/>", false},
      {L"<enum code='1001' label='Units_1001_label'/>", true},
      {L"<enum name='degC' label='Units_1001_label'/>", true},
      {L"<enum name='' code='1001'/>", true},
      {L"<enum name='degC' code=''/>", true},
      {L"<enum name='degC' code='1001'/><!-- note -->", true},
      {L"<enum name='degC' code='1001'/>text", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(N(c.entries));
    xml::Document doc;
    // Wrapped in the two levels the checker expects: a section, then an enumeration, then the
    // entries.
    ASSERT_TRUE(doc.loadXML(std::wstring(L"<enumerationSection><enumeration name='Units'>") + c.entries +
                            L"</enumeration></enumerationSection>"));
    Problems problems;
    CheckEnumerationEntries(doc.documentElement(), problems);
    // Only whether something was reported is compared, not which line or how many.
    EXPECT_EQ(!problems.empty(), c.refused) << problems.str();
  }
}

TEST(DataConsistency, DataItemsHaveKnownTypesAccessAndStorage) {
  ASSERT_TRUE(Data().loaded());
  // Closed lists, compared exactly and with case. A new value in the data needs its entry here.
  const std::set<std::wstring> access = {L"Read", L"Write", L"ReadWrite"};
  const std::set<std::wstring> storage = {L"Constant", L"NonVolatile", L"Static", L"Dynamic", L"ApplicationRequest"};
  const std::set<std::wstring> source = {L"Device", L"Application"};
  Problems problems;
  ForEach(L"dataItemSection/dataItem", [&](const ConfigurationElementDefinition& element) {
    // The walk hands out the base type. A null result means the loader built something other than
    // a data item for this element.
    const auto* item = dynamic_cast<const DtmLib::DataItemDefinition*>(&element);
    const std::string name = N(element.GetName());
    if (!item) {
      problems.Add(name + ": not read as a data item");
      // The checks below need the item, so the element is left after its one problem line.
      return;
    }
    // An unknown type text shows up as DataItemType_None; the message quotes the text from the
    // data, since the value no longer holds it.
    if (item->GetDataType() == DtmLib::DataItemType_None) problems.Add(name + ": unknown type \"" + N(element.GetType()) + "\"");
    // An absent attribute reads as an empty text, which is in none of the three lists, so missing
    // and misspelt values end in the same message.
    if (!access.count(element.GetAttribute(L"access"))) problems.Add(name + ": access missing or unknown");
    if (!storage.count(element.GetAttribute(L"storageType"))) problems.Add(name + ": storageType missing or unknown");
    if (!source.count(element.GetAttribute(L"source"))) problems.Add(name + ": source missing or unknown");
    // Only presence is checked at this point; whether the label's key is defined is the business
    // of the reference rules.
    if (element.GetLabel().empty()) problems.Add(name + ": no label");
  });
  EXPECT_TRUE(problems.empty()) << problems.str();
}

// A dynamic value (a block's actual mode, a status, a baseline) changes between
// two reads, and the methods poll such items until they show a new value: a
// cached answer would stand in for the device for the whole expiry time, so no
// dynamic item may be answered from the value cache.
TEST(DataConsistency, NoDynamicItemIsServedFromTheValueCache) {
  ASSERT_TRUE(Data().loaded());
  Problems problems;
  // Works as a checklist: a name is struck off when its item turns up as dynamic. What is left at
  // the end is either not defined or stored differently, and would escape the cache rule.
  std::set<std::string> polledModes = {"rb_mode_blk_actual", "tb1_mode_blk_actual", "tb2_mode_blk_actual",
                                       "tb3_mode_blk_actual", "ai1_mode_blk_actual"};
  ForEach(L"dataItemSection/dataItem", [&](const ConfigurationElementDefinition& element) {
    const auto* item = dynamic_cast<const DtmLib::DataItemDefinition*>(&element);
    // Returns before the name is struck off, so a block mode that is not dynamic stays on the
    // checklist and fails the last expectation.
    if (!item || item->GetStorageType() != DtmLib::DataItemStorageType_Dynamic) return;
    // Struck off before the cache test, so that a cachable block mode is reported once, by the
    // problem list.
    polledModes.erase(N(element.GetName()));
    if (item->IsCachable())
      problems.Add(N(element.GetName()) + ": dynamic and cachable (" + std::to_string(item->GetCacheExpiry()) + " s)");
  });
  EXPECT_TRUE(problems.empty()) << problems.str();
  // The block modes the methods poll are dynamic items, so the rule covers them.
  EXPECT_TRUE(polledModes.empty()) << "not dynamic: " << *polledModes.begin();
}

// Names that the DTM's code and the device rules use directly.
struct NamedByCode {
  Kind kind;
  std::vector<std::wstring> names;
};

// Builds the table partly by hand and partly in loops, for names that differ by a number or a
// suffix. NamesUsedByTheCodeAreDefined looks each one up in the loaded data, so a rename in the
// code or in the data has to be followed here.
std::vector<NamedByCode> NamesUsedByCode() {
  std::vector<NamedByCode> table;
  // Items: device check, tag, static revisions, computed commands, rules and post-processors.
  std::vector<std::wstring> items = {
      L"rb_manufac_id", L"rb_dev_rev", L"rb_hardware_revision", L"rb_dev_type", L"LOCAL_DEVICE_TAG",
      L"DEVICE_STATUS", L"rb_st_rev", L"tb1_st_rev", L"tb2_st_rev", L"tb3_st_rev",
      L"rb_mode_blk_actual", L"tb1_mode_blk_actual", L"tb2_mode_blk_actual", L"tb3_mode_blk_actual",
      L"VarnP_MODE_STATUS", L"VarnP_MODE_STATUS_alert", L"VarnP_MODE_STATUS_NO_LINK", L"VarnP_RB_STATUS",
      L"VarnP_TB1_STATUS", L"VarnP_TB2_STATUS", L"VarnP_TB3_STATUS", L"imgResistance_1_Status",
      L"imgResistance_2_Status", L"tb1_tc_resistance_snsr1_tc_status", L"tb1_tc_resistance_snsr2_tc_status",
      L"rb_fd_failed_active", L"rb_fd_offspec_active", L"rb_fd_maint_active", L"rb_fd_check_active",
      L"rb_simulate_enable_disable", L"tb1_sensr_detailed_status", L"tb1_feature_enable", L"tb1_default_sensor",
      L"isel_select_type", L"rb_write_lock", L"rb_dev_options", L"tb1_sensor_type_1", L"tb1_sensor_type_2",
      L"tb1_sensor_connection_1", L"tb1_sensor_connection_2", L"tb1_mode_blk_target_static",
      L"rb_block_err_3_static", L"imgPV1Status", L"imgPV2Status", L"imgDiffStatus", L"img_pwa_simulate"};
  // Fourteen suffixes and two further names for each number, 64 names in all, from tb3_spm1_status
  // to tb2_param_index_4.
  for (int n = 1; n <= 4; ++n) {
    const std::wstring spm = L"tb3_spm" + std::to_wstring(n);
    for (const wchar_t* suffix : {L"_status", L"_block_type", L"_param_index", L"_block_tag", L"_user_command",
                                  L"_baseline_stdev", L"_high_variation_lim", L"_low_dynamics_lim", L"_baseline_mean",
                                  L"_mean_lim", L"_high_stdev_threshold_calc", L"_low_stdev_threshold_calc",
                                  L"_high_mean_threshold_calc", L"_low_mean_threshold_calc"}) {
      items.push_back(spm + suffix);
    }
    items.push_back(L"tb2_blk_type_" + std::to_wstring(n));
    items.push_back(L"tb2_param_index_" + std::to_wstring(n));
  }
  // Gives names such as tb1_sensor_config_1_r0_coeff and tb1_sensor_cal_date_2, fourteen for each
  // of the two numbers.
  for (int s = 1; s <= 2; ++s) {
    const std::wstring k = std::to_wstring(s);
    for (const wchar_t* c : {L"r0", L"a0", L"b0", L"c0"}) items.push_back(L"tb1_sensor_config_" + k + L"_" + c + L"_coeff");
    for (const std::wstring n : {L"tb1_sensor_sn_vis_", L"tb1_primary_value_type_", L"tb1_sensor_cal_date_",
                                 L"tb1_sensor_cal_who_vis_", L"tb1_sensor_cal_loc_vis_", L"tb1_sensor_cal_method_",
                                 L"tb1_cal_point_lo_", L"tb1_cal_point_hi_"}) {
      items.push_back(n + k);
    }
    // These two carry the number without an underscore before it, as in
    // tb1_primary_value_damping1, so they cannot join the list above.
    items.push_back(L"tb1_primary_value_damping" + k);
    items.push_back(L"tb1_user_2w_offset" + k);
  }
  // Only the middle part differs: mem_fail becomes rb_dia_sim_mem_fail_bit. The spellings must
  // stay as they are, because the lookup is exact.
  for (const wchar_t* n : {L"secondary_value_fail", L"primary_value_degraded", L"hs_incomp_fail", L"mem_fail",
                           L"asic_fail", L"config_error", L"calib_error", L"elect_fail", L"secondary_value_degraded",
                           L"check", L"proc_anamoly", L"diag_error", L"primary_value_fail"}) {
    items.push_back(std::wstring(L"rb_dia_sim_") + n + L"_bit");
  }
  for (const wchar_t* n : {L"tb1_minmax_track_enable", L"tb1_drift_alert", L"tb1_drift_alert_thresh",
                           L"tb1_drift_alert_damping", L"tb1_calibrator_mode", L"tb1_open_snsr_holdoff",
                           L"tb1_transient_filter", L"tb1_differential_calc", L"tb1_differential_damping",
                           L"tb1_asic_rejection", L"rb_test_date", L"rb_test_time", L"rb_test_dll_time",
                           L"rb_test_time_diff", L"rb_restart", L"tb3_spm_active", L"PARAM_LINK_ID",
                           L"PARAM_SELECTOR", L"PARAM_VFD_TAG", L"tb1_mode_blk_target"}) {
    items.push_back(n);
  }
  table.push_back({Kind::Item, items});
  // Language keys the code asks for.
  std::vector<std::wstring> keys = {
      L"INVALID_DEVICE", L"INVALID_DEVICE_REVISION", L"INVALID_TRANSMITTER_REVISION", L"INVALID_SOFTWARE_REVISION",
      L"INVALID_HARDWARE_REVISION", L"COMMUNICATION_ERROR", L"COMMUNICATION_ABORT_MSG", L"DEFAULT_DISPLAY_FORMAT",
      L"INFORMATION", L"WARNING", L"DIRTY_ITEM_WARNING", L"Empty_value_not_allowed", L"IO_IN_PROGRESS_TITLE",
      L"IO_IN_PROGRESS_MESSAGE", L"no_command_specific_errors", L"OTHERS_LABEL", L"FieldbusBadCommunicationError_Label",
      L"BadSimulationFileAccessDenied_Label", L"FieldbusBltinNoLanguageString_Label", L"FieldbusBltinDDSError_Label",
      L"FIELDBUSACCESSOBJECTNONEXISTENT_LABEL", L"FIELDBUSREJECTPDUSIZE_LABEL", L"FIELDBUSFMSOTHER_LABEL",
      L"FIELDBUSH1OTHER_LABEL", L"FIELDBUSVFDSTATEOTHER_LABEL", L"messageInformation", L"messageQuestion",
      L"messageStop", L"messageExclamation", L"buttonsOk", L"buttonsOkCancel", L"buttonsYesNo", L"buttonsYesNoCancel",
      L"buttonOk", L"buttonCancel", L"buttonYes", L"buttonNo", L"Warning", L"Abort_On_Builtin_Error_Label",
      L"DELAY_MESSAGE"};
  // Lookups keep the letter case, so WARNING and Warning in the list above are two keys and both
  // have to be defined.
  table.push_back({Kind::StringKey, keys});
  // Validator modules the exported validators are bound under.
  table.push_back({Kind::Validator, {L"rangeValidation", L"lengthValidation"}});
  return table;
}

TEST(DataConsistency, NamesUsedByTheCodeAreDefined) {
  ASSERT_TRUE(Data().loaded());
  Problems problems;
  for (const auto& row : NamesUsedByCode()) {
    for (const auto& name : row.names) {
      // The lookup is by kind as well as name: a language key spelt like the item does not satisfy
      // the row.
      if (!Data().Defines(row.kind, name)) problems.Add(std::string("no ") + KindName(row.kind) + " \"" + N(name) + "\"");
    }
  }
  EXPECT_TRUE(problems.empty()) << problems.str();
}

// The device rules that the configuration binds: each export is named by a feature
// (predicates) or a module (alert conditions, post-processors, post-write actions)
// whose module text is the library, a point and the export.
std::vector<std::pair<Kind, std::wstring>> DeviceRuleExports() {
  // Pairs of the kind of element that must bind the export and the export's bare name. The library
  // prefix is added by the test that uses the list.
  std::vector<std::pair<Kind, std::wstring>> exports;
  // Nineteen endings shared by the four families below.
  const wchar_t* conditions[] = {L"Sensor1Failure1", L"Sensor1Failure2", L"Sensor1Failure3", L"Sensor2Failure1",
                                 L"Sensor2Failure2", L"Sensor2Failure3", L"TermTempFailure1", L"TermTempFailure2",
                                 L"Sensor1OutOfRange", L"Sensor1Degraded", L"Sensor1TCDegraded", L"Sensor2OutOfRange",
                                 L"Sensor2Degraded", L"Sensor2TCDegraded", L"TermTempDegraded", L"SensorDrift",
                                 L"HotBackupNone", L"HotBackup", L"HotBackupSensor2"};
  // Each family has the nineteen conditions and twelve numbered ones, 31 exports, so the four give
  // 124. Examples are FailedAlertSensor1Failure1 and CheckAlertProcessMonitoringAnomalyDetected12.
  for (const wchar_t* family : {L"FailedAlert", L"OffspecAlert", L"MaintAlert", L"CheckAlert"}) {
    for (const wchar_t* c : conditions) exports.emplace_back(Kind::Module, std::wstring(family) + c);
    for (int i = 1; i <= 12; ++i) {
      exports.emplace_back(Kind::Module, std::wstring(family) + L"ProcessMonitoringAnomalyDetected" + std::to_wstring(i));
    }
  }
  // The endings are not uniform: SimulatePostProcessor is spelt differently from its neighbours.
  // The comparison is exact, so each must stay as written.
  for (const wchar_t* p : {L"DiagnosticPagePostProcessr", L"SimulatePostProcessor", L"FeaturePagePostProcessr",
                           L"TBStandardPostProcessr", L"TBStandardOnePostProcessr", L"TBCustomPostProcessr",
                           L"Sensor1PostProcessr", L"Sensor1InfoPostProcessr", L"Sensor1PagePostProcessr",
                           L"Sensor2PostProcessr", L"Sensor2InfoPostProcessr", L"Sensor2PagePostProcessr",
                           L"DifferentialPagePostProcessr", L"DevicePagePostProcessr", L"CalibratePagePostProcessr"}) {
    exports.emplace_back(Kind::Module, p);
  }
  for (int n = 1; n <= 4; ++n) {
    exports.emplace_back(Kind::Module, L"PostWriteActionSPM" + std::to_wstring(n));
    exports.emplace_back(Kind::Module, L"PostWriteActionDisplay" + std::to_wstring(n));
  }
  for (const wchar_t* f :
       {L"IsWriteLock", L"IsCalUnit1OhmEnabled", L"IsCalUnit1WithOhmEnabled", L"IsCalUnit1MillivoltEnabled",
        L"IsCalUnit1MillivoltWithEnabled", L"IsCalUnit2OhmEnabled", L"IsCalUnit2WithOhmEnabled",
        L"IsCalUnit2MillivoltEnabled", L"IsCalUnit2MillivoltWithEnabled", L"IsNotUsedSensorOne", L"IsMVTypeSensorsOne",
        L"IsOhmicTypeSensorsTwo", L"IsNotUsedSensorTwo", L"IsMVTypeSensorsTwo", L"IsMVTypeNotSensorsTwo", L"IsTBStandard",
        L"IsTBStandard1", L"IsTBStandardOne", L"IsOverview", L"IsTBStandardOne1", L"IsOverviewPV", L"IsMinMaxTracking",
        L"IsSensor1TC", L"IsSPMEnable", L"IsDiagnostic1", L"IsDiagnostic2", L"IsOhmicTypeSensorsOne",
        L"IsOhmicTypeSensorsNotUsedOne", L"IsScreen1", L"IsSensor1NotUsed", L"IsSensor1Page", L"IsSensor1PageNotUsed",
        L"IsScreen2", L"IsSensor2NotUsed", L"IsSensor2Page", L"IsSensor2PageNotUsed"}) {
    exports.emplace_back(Kind::Feature, f);
  }
  // Eleven block names, four numbers and two forms give 88 features, such as IsAIBlockSPM1Enabled
  // and IsAIBlockType1Enabled.
  for (const wchar_t* block : {L"Transducer", L"AI", L"AO", L"PID", L"CHAR", L"INT", L"AIRTH", L"ISEL", L"CSEL",
                               L"OSPL", L"MF"}) {
    for (int n = 1; n <= 4; ++n) {
      exports.emplace_back(Kind::Feature, L"Is" + std::wstring(block) + L"BlockSPM" + std::to_wstring(n) + L"Enabled");
      exports.emplace_back(Kind::Feature, L"Is" + std::wstring(block) + L"BlockType" + std::to_wstring(n) + L"Enabled");
    }
  }
  return exports;
}

TEST(DataConsistency, EveryDeviceRuleIsBoundByItsExportName) {
  ASSERT_TRUE(Data().loaded());
  // Index 0 holds modules and index 1 features. The selection below relies on this order.
  std::map<std::wstring, std::wstring> moduleOf[2];  // modules, features: name -> module text
  ForEach(L"moduleSection/module", [&](const ConfigurationElementDefinition& e) {
    moduleOf[0][e.GetName()] = e.GetAttribute(L"module");
  });
  ForEach(L"featureSection/feature", [&](const ConfigurationElementDefinition& e) {
    moduleOf[1][e.GetName()] = e.GetAttribute(L"module");
  });
  Problems problems;
  for (const auto& [kind, name] : DeviceRuleExports()) {
    // Anything that is not a feature is looked for among the modules, which suits the two kinds
    // that the export list contains.
    const auto& bound = moduleOf[kind == Kind::Feature ? 1 : 0];
    // For example "DTMVarn.IsWriteLock".
    const std::wstring expected = std::wstring(kLibrary) + L"." + name;
    bool found = false;
    // Compares the bound text and not the element's own name, since an element may be called
    // something else than the export it binds, and more than one may bind the same export.
    for (const auto& [element, module] : bound) found = found || module == expected;
    if (!found) problems.Add(std::string("no ") + KindName(kind) + " bound to " + N(expected));
  }
  // Every binding names this library and an export.
  for (const auto& bound : moduleOf) {
    for (const auto& [element, module] : bound) {
      const auto point = module.find(L'.');
      // Refuses three forms: no point at all, another library before the point, and nothing after
      // it. In "DTMVarn." the point is at index 7 and the length is 8, so the last test catches
      // it. Whether the export is on the list above is not asked here.
      if (point == std::wstring::npos || module.substr(0, point) != kLibrary || point + 1 == module.size()) {
        problems.Add(N(element) + ": module \"" + N(module) + "\" does not name an export of " + N(kLibrary));
      }
    }
  }
  // The alerts that the device status and the alert screen evaluate exist and bind a condition.
  for (const wchar_t* group : {L"alertFailed", L"alertOOS", L"alertMaintenance", L"alertAdvisory"}) {
    // The walk visits whatever groups there are and would be silent about a missing one, so
    // finding the group is recorded separately.
    bool present = false;
    ForEach(L"alertSection/alertGroup", [&](const ConfigurationElementDefinition& g) {
      if (g.GetName() != group) return;
      present = true;
      for (auto* alert : g.GetChildren()) {
        // An alert needs one of two sources: an item to read, or a module that has the alert's own
        // name.
        if (alert->GetAttribute(L"itemName").empty() && !moduleOf[0].count(alert->GetName())) {
          problems.Add(N(group) + "/" + N(alert->GetName()) + ": no item and no module");
        }
      }
    });
    if (!present) problems.Add(std::string("no alert group ") + N(group));
  }
  EXPECT_TRUE(problems.empty()) << problems.str();
}

TEST(DataConsistency, BlockGroupsAndIdentityMatchTheDtmInformation) {
  ASSERT_TRUE(Data().loaded());
  // These group names must exist with at least one item each; the items themselves are covered by
  // the reference rules.
  for (const wchar_t* group : {L"ResourceBlock", L"TB1Block", L"TB2Block", L"TB3Block"}) {
    auto* section = Data().Section(L"blockSection");
    ASSERT_NE(section, nullptr);
    auto* block = section->GetChildElement(group);
    ASSERT_NE(block, nullptr) << N(group);
    EXPECT_FALSE(block->GetChildren().empty()) << N(group);
  }
  auto* info = Data().Section(L"deviceInformationSection")->GetChildElement(kDtmName);
  // Stops the test, because the comparisons with the information files below read from this entry.
  ASSERT_NE(info, nullptr);
  auto* validity = Data().Section(L"deviceValidityItemSection")->GetChildElement(kDtmName);
  EXPECT_NE(validity, nullptr);
  for (const char* file : {"DtmInformation.xml", "DtmInformation1_2.xml"}) {
    SCOPED_TRACE(file);
    xml::Document doc;
    ASSERT_TRUE(doc.load(platform::Widen(kDataFolder + file)));
    // Elements in a namespace can be selected only through a prefix, and the prefixes have to be
    // declared before the first query. They are local to the queries and need not match those in
    // the file.
    doc.setProperty(L"SelectionNamespaces", L"xmlns:i='x-schema:DTMInformationSchema.xml' "
                                            L"xmlns:t='x-schema:FDTDataTypesSchema.xml'");
    const auto type = doc.selectSingleNode(L"//t:DtmDeviceType");
    // Without this the attribute reads below would work on a node that does not exist.
    ASSERT_TRUE(type);
    EXPECT_EQ(type.getAttribute(L"manufacturerId").value_or(L""), info->GetAttribute(L"manufacturerCode"));
    EXPECT_EQ(type.getAttribute(L"deviceTypeId").value_or(L""), info->GetAttribute(L"deviceTypeId"));
    // The version name must equal the name under which the configuration files its own
    // information, character for character.
    EXPECT_EQ(doc.selectSingleNode(L"//t:VersionInformation").getAttribute(L"name").value_or(L""), kDtmName);
    // Every declared language has its text file.
    for (const auto& language : doc.selectNodes(L"//t:LanguageId")) {
      // The id doubles as the folder name: 1033 leads to Languages/1033/string.xml.
      const std::string id = N(language.getAttribute(L"languageId").value_or(L""));
      EXPECT_TRUE(std::filesystem::exists(kDataFolder + "Languages/" + id + "/string.xml")) << "language " << id;
    }
  }
}

TEST(DataConsistency, OfflineTemplateHoldsDefinedItemsOnce) {
  ASSERT_TRUE(Data().loaded());
  xml::Document doc;
  ASSERT_TRUE(doc.load(platform::Widen(kDataFolder + "OffLineDataSourceTemplate.xml")));
  std::set<std::wstring> seen;
  Problems problems;
  for (const auto& node : doc.selectNodes(L"configuration/dataSection/dataItem")) {
    const std::wstring name = node.getAttribute(L"name").value_or(L"");
    // Tested before RESERVED is skipped, so that name may also stand in the file only once.
    if (!seen.insert(name).second) problems.Add("listed twice: " + N(name));
    // A placeholder that is no data item and so is exempt from the checks below.
    if (name == L"RESERVED") continue;
    if (!Data().Defines(Kind::Item, name)) problems.Add("not a data item: " + N(name));
    // An absent attribute becomes an empty text and is reported like a wrong one: the entry must
    // say "false" outright.
    if (node.getAttribute(L"isValueModified").value_or(L"") != L"false") problems.Add("modified at start: " + N(name));
  }
  // Every item that upload writes into the set has its place there.
  ForEach(L"uploadSection/uploadDataItem", [&](const ConfigurationElementDefinition& e) {
    // Uses the names gathered above, so it has to follow the loop over the template.
    if (!seen.count(e.GetName())) problems.Add("uploaded but not in the offline set: " + N(e.GetName()));
  });
  EXPECT_TRUE(problems.empty()) << problems.str();
}

// The value the DTM reads from these bytes of an item of the FF type, as
// text; a device text without the blanks that fill it to the item's size.
std::optional<std::wstring> ReadBack(const FieldbusLib::DeviceToHostConverterTable& converters,
                                     const std::wstring& type, const std::vector<BYTE>& bytes) {
  // The table is a sequence of pairs of type and converter, so the type is found by a linear
  // search.
  auto converter = std::find_if(converters.begin(), converters.end(),
                                [&](const auto& entry) { return entry.first == type; });
  // No value is returned for an unknown type, a failed conversion or a result that has no text
  // form. The caller treats these alike, as not readable.
  if (converter == converters.end()) return std::nullopt;
  com::Variant value;
  // A result of 0 from Convert means that nothing was converted.
  if (converter->second->Convert(bytes, value.get(), 0) == 0) return std::nullopt;
  if (FAILED(value.ChangeType(VT_BSTR))) return std::nullopt;
  std::wstring text = com::BstrToWString(value.raw().bstrVal);
  // "AB  " becomes "AB". For a text of blanks only, the search gives npos, npos + 1 wraps to 0,
  // and erase(0) empties the text. Other types are left as they are.
  if (type == L"String") text.erase(text.find_last_not_of(L' ') + 1);
  return text;
}

// A new project holds a new transmitter's factory values, so that its
// download changes nothing in a new device. For every item of the download
// section the template's value must be one its write converter takes (an
// empty text is no number, and the item could never be sent), and what the
// DTM reads back once it has written it must be what it reads from a new
// (simulated) transmitter.
TEST(DataConsistency, OfflineTemplateHoldsTheNewDevicesValueOfEveryDownloadedItem) {
  ASSERT_TRUE(Data().loaded());
  xml::Document offline;
  ASSERT_TRUE(offline.load(platform::Widen(kDataFolder + "OffLineDataSourceTemplate.xml")));
  xml::Document fieldbus;
  ASSERT_TRUE(fieldbus.load(platform::Widen(kDataFolder + "FieldbusConfiguration.xml")));
  std::wstring error;
  auto table = frame::sim::ParameterTable::Load(platform::Widen(kDataFolder + "DeviceParameterTable.xml"), &error);
  // The loader's own error text is shown, as a null table says nothing about the reason.
  ASSERT_TRUE(table) << N(error);
  // The parameter table is moved into the simulated device and must not be used afterwards.
  frame::sim::Transmitter device(std::move(*table));
  const FieldbusLib::HostToDeviceConverterTable converters = FieldbusLib::CreateHostToDeviceConverters();
  const FieldbusLib::DeviceToHostConverterTable readers = FieldbusLib::CreateDeviceToHostConverters();
  // A multimap, because several write commands may carry a parameter of the same name with another
  // type or length; the template's value is tried against each.
  std::multimap<std::wstring, xml::Node> written;  // the parameters of the write commands, by name
  for (const xml::Node& param : fieldbus.selectNodes(L"//command[@operation='write']//param"))
    written.emplace(param.getAttribute(L"name").value_or(L""), param);
  Problems problems;
  int checked = 0;
  ForEach(L"downloadSection/downloadDataItem", [&](const ConfigurationElementDefinition& e) {
    const std::wstring name = e.GetName();
    const auto value = offline.selectSingleNode(L"configuration/dataSection/dataItem[@name=\"" + name + L"\"]");
    if (!value) {
      problems.Add("downloaded but not in the offline set: " + N(name));
      // Without a template value there is nothing to convert, so the item is left after this one
      // line.
      return;
    }
    const auto [first, last] = written.equal_range(name);
    // With an empty range the loop below does not run, so this line is then the item's only
    // report.
    if (first == last) problems.Add("downloaded without a write command: " + N(name));
    for (auto at = first; at != last; ++at) {
      const xml::Node& param = at->second;
      const std::wstring type = param.getAttribute(L"type").value_or(L"");
      auto converter = std::find_if(converters.begin(), converters.end(),
                                    [&](const auto& entry) { return entry.first == type; });
      // The type is the one the write command gives, not the data item's own type.
      if (converter == converters.end()) {
        problems.Add(N(name) + " is written as " + N(type) + ", which has no converter");
        continue;
      }
      // Set anew for each parameter before converting, since one converter serves the parameters
      // of its type and would otherwise keep the length of the one before. An absent length counts
      // as 0.
      converter->second->SetLength(std::stol(param.getAttribute(L"length").value_or(L"0")));
      std::vector<BYTE> bytes;
      // Counted before the conversion, so that refused values count as checked too.
      ++checked;
      // The template holds texts, so the value goes in as text and the converter has to make the
      // number or bytes of it. A result of 0 means it was refused.
      if (converter->second->Convert(com::Variant::Str(value.text()), &bytes) == 0) {
        problems.Add(N(name) + " (" + N(type) + "): the template's \"" + N(value.text()) + "\" is refused");
        continue;
      }
      // Looked up by the item's name; the bytes are those the simulated device starts with.
      const std::optional<frame::sim::Bytes> held = device.ItemBytes(name);
      if (!held) {
        problems.Add(N(name) + ": the device has no such item");
        continue;
      }
      // This local hides the multimap of the same name. The loop is unaffected, as it goes on with
      // the iterators taken before.
      const std::optional<std::wstring> written = ReadBack(readers, type, bytes);
      const std::optional<std::wstring> factory = ReadBack(readers, type, std::vector<BYTE>(held->begin(), held->end()));
      // Both sides pass through the same reader and are compared as texts, so trailing blanks that
      // merely fill a text to its size do not count as a difference. A side that cannot be read
      // counts as a problem even if the other cannot be read either.
      if (!written || !factory || *written != *factory) {
        problems.Add(N(name) + " (" + N(type) + "): the template's \"" + N(value.text()) + "\" reads back as \"" +
                     N(written.value_or(L"?")) + "\", a new device's as \"" + N(factory.value_or(L"?")) + "\"");
      }
    }
  });
  // Without this the test would pass on an empty download section.
  EXPECT_GT(checked, 0);
  EXPECT_TRUE(problems.empty()) << problems.str();
}

TEST(DataConsistency, DefaultChannelConfigurationNamesConfiguredModulesAndOptions) {
  ASSERT_TRUE(Data().loaded());
  std::ifstream in(kDataFolder + "DefaultChannelConfiguration.ini");
  ASSERT_TRUE(in.good());
  std::string line;
  bool inModules = false;
  int modules = 0;
  while (std::getline(in, line)) {
    // Blank lines and comments starting with a semicolon are skipped before the section is looked
    // at.
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      // rfind with position 0 tests whether the line begins with the text, so characters after the
      // bracket do no harm. Another section header switches the flag off again.
      inModules = line.rfind("[Modules]", 0) == 0;
      continue;
    }
    // Entries of other sections are not module choices and are passed over.
    if (!inModules) continue;
    const auto eq = line.find('=');
    ASSERT_NE(eq, std::string::npos) << line;
    auto trim = [](std::string s) {
      // "\tA \r" becomes "A"; the carriage return is taken off the end, where a file with Windows
      // line ends leaves it. A text of blanks only becomes empty, as both searches then give npos.
      s.erase(0, s.find_first_not_of(" \t"));
      s.erase(s.find_last_not_of(" \t\r") + 1);
      return s;
    };
    const std::wstring module = platform::Widen(trim(line.substr(0, eq)));
    const std::wstring option = platform::Widen(trim(line.substr(eq + 1)));
    // The left side names a channel module and the right side one of its options, which is
    // therefore looked up as a child of that module and not in the section.
    auto* definition = Data().Section(L"channelModuleSection")->GetChildElement(module);
    ASSERT_NE(definition, nullptr) << N(module);
    auto* chosen = definition->GetChildElement(option);
    ASSERT_NE(chosen, nullptr) << N(option);
    // An option without channel elements would exist by name and still configure nothing.
    EXPECT_FALSE(chosen->GetChildren().empty()) << N(option);
    ++modules;
  }
  EXPECT_GT(modules, 0);
}

TEST(DataConsistency, FunctionListsHaveLabelsAndAgreeWithEachOther) {
  ASSERT_TRUE(Data().loaded());
  // Fills the map with id and label of one file and reports what is wrong with the file on the
  // way. The map is compared with the others afterwards.
  auto load = [](const char* file, std::map<std::wstring, std::wstring>& functions, Problems& problems) {
    xml::Document doc;
    if (!doc.load(platform::Widen(kDataFolder + file))) {
      problems.Add(std::string(file) + ": does not load");
      // Leaves the map empty. For the online list this means that functions of the other lists are
      // reported as missing from it as well.
      return;
    }
    // The Function elements are in a namespace, so the query needs a prefix declared for it first.
    doc.setProperty(L"SelectionNamespaces", L"xmlns:x='x-schema:DTMFunctionsSchema.xml'");
    for (const auto& f : doc.selectNodes(L"//x:Function")) {
      const std::wstring id = f.getAttribute(L"functionId").value_or(L"");
      const std::wstring label = f.getAttribute(L"label").value_or(L"");
      const std::wstring printable = f.getAttribute(L"printable").value_or(L"");
      // emplace returns false for an id already present and keeps the first label.
      if (!functions.emplace(id, label).second) problems.Add(std::string(file) + ": function " + N(id) + " twice");
      // The frame shows a function list as it stands: labels are texts, not language keys.
      if (label.empty()) problems.Add(std::string(file) + ": function " + N(id) + " has no label");
      if (auto text = Data().texts().find(label); text != Data().texts().end() && text->second != label)
        problems.Add(std::string(file) + ": function " + N(id) + " is labelled with the language key " + N(label));
      // Exact comparison: an absent attribute or another letter case is reported.
      if (printable != L"true" && printable != L"false") problems.Add(std::string(file) + ": printable of " + N(id));
    }
    if (functions.empty()) problems.Add(std::string(file) + ": no function");
  };
  Problems problems;
  std::map<std::wstring, std::wstring> online, offline, invalid;
  load("DTMFunctions.xml", online, problems);
  load("DTMFunctionsOffLine.xml", offline, problems);
  load("DTMFunctionsInvalidDevice.xml", invalid, problems);
  // What opens in both states is offered in both; the invalid-device list is
  // a part of the online one.
  std::map<std::wstring, std::wstring> modeById;
  // The operational mode stands with the use case, not in the function lists, so the ids are
  // matched to it here.
  ForEach(L"useCaseSection/useCase", [&](const ConfigurationElementDefinition& u) {
    modeById[u.GetAttribute(L"id")] = u.GetAttribute(L"operationalMode");
  });
  // An id without a use case reads as an empty mode and is not reported here;
  // EveryFunctionIdTheDataNamesOpensAUseCase covers it.
  for (const auto& [id, label] : offline) {
    if (modeById[id] == L"OfflineOnline" && !online.count(id))
      problems.Add("function " + N(id) + " opens online but is not in the online list");
  }
  // Each function of the invalid-device list must be in the online list whatever its operational
  // mode.
  for (const auto& [id, label] : invalid) {
    if (!online.count(id)) problems.Add("function " + N(id) + " is not in the online list");
  }
  EXPECT_TRUE(problems.empty()) << problems.str();
}

// A function id opens the one use case that carries it; two entries with one
// id or one name would leave which of them opens to the loader's order.
TEST(DataConsistency, UseCaseIdsAndNamesAreUnique) {
  ASSERT_TRUE(Data().loaded());
  Problems problems;
  std::map<std::wstring, std::wstring> byId;
  std::set<std::wstring> names;
  ForEach(L"useCaseSection/useCase", [&](const ConfigurationElementDefinition& useCase) {
    const std::wstring id = useCase.GetAttribute(L"id");
    // Reported here, so the comparison below leaves empty ids out; otherwise a second use case
    // without an id would be reported as a repeat as well.
    if (id.empty()) problems.Add("use case " + N(useCase.GetName()) + " has no id");
    if (auto [at, fresh] = byId.emplace(id, useCase.GetName()); !fresh && !id.empty())
      problems.Add("use case id " + N(id) + ": " + N(at->second) + " and " + N(useCase.GetName()));
    // A set of its own, since two entries may share a name and still have different ids.
    if (!names.insert(useCase.GetName()).second) problems.Add("use case " + N(useCase.GetName()) + " twice");
  });
  EXPECT_TRUE(problems.empty()) << problems.str();
}

// The conversions of a printf format, in order ("%%" excluded).
std::wstring Conversions(const std::wstring& format) {
  std::wstring result;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != L'%') continue;
    // A doubled percent sign prints one and takes no argument. Stepping over both keeps the second
    // from being read as the start of a conversion.
    if (i + 1 < format.size() && format[i + 1] == L'%') {
      ++i;
      continue;
    }
    // From here j passes flags, width and precision up to the first letter, then the length
    // letters l and h. "%08.2lf" thus becomes "%f" and "%ls" becomes "%s".
    std::size_t j = i + 1;
    while (j < format.size() && !std::iswalpha(format[j])) ++j;
    while (j < format.size() && (format[j] == L'l' || format[j] == L'h')) ++j;
    // A percent sign with no conversion letter before the end of the text adds nothing.
    if (j < format.size()) result += std::wstring(L"%") + format[j];
    // The loop's own increment then continues behind the conversion letter.
    i = j;
  }
  return result;
}

TEST(DataConsistency, FormatTextsTakeWhatTheirCallersPass) {
  ASSERT_TRUE(Data().loaded());
  struct Case {
    const wchar_t* key;
    const wchar_t* conversions;
  };
  // The right column is what the callers pass, in order. A translated text may change words, width
  // or precision, but not the number, order or kind of its conversions.
  const Case cases[] = {
      {L"INVALID_DEVICE", L""},                       // reported unformatted
      {L"INVALID_DEVICE_REVISION", L"%s%s"},          // revision, supported list
      {L"INVALID_TRANSMITTER_REVISION", L"%s%s"},     // revision read, configured revision
      {L"INVALID_SOFTWARE_REVISION", L"%s%s"},        // revision, supported list
      {L"INVALID_HARDWARE_REVISION", L"%s%s"},        // revision, supported list
      {L"DEFAULT_DISPLAY_FORMAT", L"%f"},             // one double
      {L"COMMUNICATION_ERROR", L""},
      {L"COMMUNICATION_ABORT_MSG", L""},
  };
  for (const auto& c : cases) {
    auto it = Data().texts().find(c.key);
    // ASSERT, because the next line reads the text through the iterator.
    ASSERT_NE(it, Data().texts().end()) << N(c.key);
    EXPECT_EQ(Conversions(it->second), c.conversions) << N(c.key) << ": " << N(it->second);
  }
  // Every format that a data item names formats one floating-point value.
  Problems problems;
  ForEach(L"dataItemSection/dataItem", [&](const ConfigurationElementDefinition& e) {
    const std::wstring format = e.GetAttribute(L"formatString");
    if (format.empty()) return;
    // The attribute may be a language key or a format. If no key of that spelling exists, the
    // value itself is taken as the format.
    auto it = Data().texts().find(format);
    const std::wstring text = it != Data().texts().end() ? it->second : format;
    const std::wstring conversions = Conversions(text);
    // Exactly one conversion is accepted: an empty result, "%d" and "%f%f" all fail the
    // comparison.
    if (conversions != L"%f" && conversions != L"%g" && conversions != L"%e") {
      problems.Add(N(e.GetName()) + ": format \"" + N(text) + "\" is not one floating-point conversion");
    }
  });
  EXPECT_TRUE(problems.empty()) << problems.str();
}

TEST(DataConsistency, ConversionsOfAFormatAreReadInOrder) {
  // Covers the special steps in one text: the l of %ls is dropped, 100%% adds nothing, and the
  // precision in %.2f is passed over.
  EXPECT_EQ(Conversions(L"rev %s of %ls, 100%% %.2f"), L"%s%s%f");
  EXPECT_EQ(Conversions(L"no conversion"), L"");
}

// ---- Pages: the page registry of libDTMVarn.so and the templates it names ----

bool IsPendingPage(const std::wstring& name) {
  // Names on this list are let through by the checks of page classes and screen entries, so a name
  // has to leave the list once its page is registered, or its absence would go unnoticed.
  for (const wchar_t* pending : page_table::kPendingPages)
    if (name == pending) return true;
  return false;
}

// The library, its page registry bound as the framework binds it.
struct DeviceLibrary {
  // Both members stay null when loading fails, which the tests assert against before they use
  // them.
  HMODULE module = nullptr;
  DtmLib::ClassProviderFunction provider = nullptr;
};

// Loaded on first use and not released, because the templates found in the module are read
// throughout the tests.
const DeviceLibrary& Library() {
  static const DeviceLibrary library = [] {
    DeviceLibrary l;
    l.module = LoadLibraryW(kLibrary);
    // The lookup takes the library and the export in one text joined by a point. The cast only
    // tells the compiler the signature, so it must agree with that of the export.
    l.provider = reinterpret_cast<DtmLib::ClassProviderFunction>(
        DtmLib::GetRuntimeClassIDInfo(platform::GetProgramFolder(), L"DTMVarn.GetDtmRuntimeClass"));
    return l;
  }();
  return library;
}

// Every page class name the configuration gives - use cases (sheet or wizard)
// and screens - is one the registry answers, or one still pending.
TEST(DataConsistency, EveryPageNameOfTheConfigurationIsInThePageRegistry) {
  ASSERT_TRUE(Data().loaded());
  ASSERT_NE(Library().provider, nullptr) << "libDTMVarn.so or its GetDtmRuntimeClass is missing";
  std::set<std::wstring> screens;
  // Gathered before the use cases are walked, as each screenInfo is compared with the full set of
  // screen names.
  ForEach(L"screenSection/screen", [&](const ConfigurationElementDefinition& e) { screens.insert(e.GetName()); });
  Problems problems;
  // Shared by use cases and screens, which both give a page class by name. An empty name gets its
  // own message and is not put to the registry.
  auto check = [&](const std::string& where, const std::wstring& className) {
    if (className.empty()) {
      problems.Add(where + ": no page class");
    } else if (Library().provider(className) == nullptr && !IsPendingPage(className)) {
      problems.Add(where + ": page class \"" + N(className) + "\" is not in the page registry");
    }
  };
  ForEach(L"useCaseSection/useCase", [&](const ConfigurationElementDefinition& useCase) {
    // A use case that names a method is exempt from the page class check; its screens are still
    // checked below.
    if (useCase.GetAttribute(L"method").empty()) check("use case " + N(useCase.GetName()), useCase.GetAttribute(L"type"));
    for (auto* info : useCase.GetChildren()) {
      // A pending page's screen entry comes with its class.
      if (Tag(*info) == L"screenInfo" && !screens.count(info->GetName()) && !IsPendingPage(info->GetName()))
        problems.Add("use case " + N(useCase.GetName()) + ": screen \"" + N(info->GetName()) + "\" is not defined");
    }
  });
  ForEach(L"screenSection/screen", [&](const ConfigurationElementDefinition& screen) {
    // A screen has no such exemption: its type must be a class that is registered or pending.
    check("screen " + N(screen.GetName()), screen.GetAttribute(L"type"));
  });
  EXPECT_TRUE(problems.empty()) << problems.str();
}

// Control ids that page code relies on, per template: Next (1) and Cancel
// (2) on every method page, the message labels, the entry and prompt
// controls and the radio buttons a page reads.
struct TemplateIds {
  std::int32_t templateId;
  std::vector<UINT> controls;
};

// A row lists only the controls that code depends on: the template may hold more, and the order
// within a row does not matter. The ids are separate for each template, so the same number can
// stand for different controls in two rows.
const TemplateIds kTemplateControlIds[] = {
    {7020, {1, 7156}},
    {8146, {1179, 1180, 7003}},
    {9755, {1166, 1167, 1168, 1169, 1170, 1423, 4000, 7090, 8105}},
    {8317, {1083, 1085, 1086, 1444, 1448, 1450}},
    {4133, {1, 2, 4173, 4174}},
    {9608, {1, 2, 4173, 4174}},
    {9641, {1, 2, 4173, 4174}},
    {9676, {1, 2, 4173, 4174}},
    {8160, {1, 2, 3072}},
    {8236, {1, 2, 8078}},
    {8237, {1, 2, 8079}},
    {8238, {1, 2, 8080, 8081}},
    {8239, {1, 2, 8082}},
    {8247, {1, 2, 8082}},
    {8251, {1, 2, 2028}},
    {8273, {1, 2, 8007}},
    {8196, {1, 2, 2207, 2208, 2210, 8020}},
    {9574, {1, 2, 2207, 2208, 8020}},
    {8334, {1, 2, 2207, 2208, 2209, 2210, 8083}},
    {9552, {1, 2, 2207, 2208, 2209, 2210, 3006}},
    {9553, {1, 2, 3007, 3008, 3009, 3010, 8083}},
    {9516, {1, 2, 2109, 2110, 2111}},
    {9547, {1, 2, 2109, 2111}},
    {9752, {1, 2, 2109, 2111}},
    {9599, {1, 2, 2109, 2111}},
    {9677, {1, 2, 2109, 2111}},
    {9634, {1, 2, 2109, 2111}},
    {9742, {1, 2, 2109, 2111, 2136}},
    {9549, {1, 2, 3000, 3001, 3002}},
    {9617, {1, 2, 3000, 3001, 2111}},
    {9551, {1, 2, 3000, 3001, 3005}},
    {9582, {1, 2, 3000, 3001, 2028}},
    {9550, {1, 2, 2207, 2208, 3004}},
    {9554, {1, 2, 3142, 2028}},
    {9555, {1, 2, 3141, 2028}},
    {9556, {1, 2, 3146, 2028}},
    {9557, {1, 2, 3147, 2028}},
    {9558, {1, 2, 3013, 3012, 2210, 3011}},
    {9559, {1, 2, 3159, 2111}},
    {9560, {1, 2, 3160, 2111}},
    {9561, {1, 2, 3150, 2111}},
    {9562, {1, 2, 3158, 2111}},
    {9563, {1, 2, 3153, 2111}},
    {9565, {1, 2, 3151, 2111}},
    {9566, {1, 2, 3152, 2111}},
    {9567, {1, 2, 3154, 2111}},
    {9568, {1, 2, 3155, 2111}},
    {9569, {1, 2, 3156, 2111}},
    {9570, {1, 2, 3157, 2111}},
    {9573, {1, 2, 3161, 2111}},
    {9564, {1, 2, 3014, 3015}},
    {9575, {1, 2, 3162, 4173}},
    {9571, {1, 2, 3016, 3017, 3018}},
    {9572, {1, 2, 3019, 3020, 3021}},
    {9576, {1, 2, 3023, 3024, 8083}},
    {9580, {1, 2, 3148, 2111, 3163}},
    {9581, {1, 2, 3149, 2111, 3163}},
    {9583, {1, 2, 3029, 3030, 3031, 3032, 3073}},
    {9618, {1, 2, 3044, 3045, 3032, 3046, 3047}},
    {9619, {1, 2, 3059, 3060, 3061, 3032, 3062}},
    {9620, {1, 2, 3063, 3064, 3065, 3062}},
    {9621, {1, 2, 3067, 3068, 3069, 3070, 3071, 3072, 3073, 3074, 3075, 3062}},
    {9622, {1, 2, 3068, 3069, 3070, 3071, 3062}},
    {9623, {1, 2, 3069, 3070, 3071, 3072, 3073, 3074, 3075, 3076, 3062}},
    {9624, {1, 2, 3070, 3071, 3072, 3073, 3074, 3075, 3076, 3062}},
    {9629, {1, 2, 3066, 3067, 3068, 3069, 3070, 3078, 3071, 3072, 3073, 3074, 3075, 3076, 3077, 3062}},
    {9637, {1, 2, 3137, 3138, 3139}},
    {9675, {1, 2, 3140, 3137, 3138, 3139}},
    {9638, {1, 2, 3048, 3049, 3050, 3051, 3052, 3053, 3054, 3055, 3056, 3057, 3058, 3060, 3061, 3062, 3063, 3064,
            3065, 3066, 3067, 7155}},
    // Block parameter and dependent-choice screens: the group boxes they draw and the
    // controls their code takes by id (date and time entries, choice lists, sensor choices).
    {9615, {8144, 8145, 7126, 7127, 7128, 7129}},
    {9643, {8146, 7007, 7008, 7009}},
    {9644, {7124, 7074, 7072, 7073}},
    {9645, {7030, 7068, 7070, 7069}},
    {9646, {7033, 7065, 7067, 7066}},
    {9648, {7060, 7066, 7074, 7082, 7057, 7072, 7080, 7088, 7101}},
    {9650, {8146, 7008, 7075, 7076}},
    {9651, {7124, 7008, 7075, 7076}},
    {9652, {7030, 7008, 7075, 7076}},
    {9653, {7033, 7008, 7075, 7076}},
    {9661, {3074, 3075, 3076, 3077, 3078, 3079, 3080, 3081, 3082}},
    {9662, {3081}},
    {9663, {3074, 3075, 3076, 3077, 3078, 3079, 3080, 3081, 3082}},
    {9664, {7060, 7066, 7074, 7082, 7057, 7072, 7080, 7088, 7101}},
    {9666, {8144, 8145, 7126, 7127, 7128, 7129}},
    {9668, {8144, 8145, 7126, 7127, 7128, 7129}},
    {9669, {8144, 8145, 7126, 7127, 7128, 7129}},
    {9689, {3081, 3082, 3083, 3107, 3108, 3115, 3125, 3126, 3127, 3128, 3136}},
    {9691, {3083}},
    {9693, {7056, 7057, 7061, 7106, 7107, 7108, 7109, 7110, 7111, 7112, 7113, 7114, 7115, 7116, 7117, 3079, 3080}},
    {9694, {3075, 3076, 3077, 3078, 3081, 3083, 7151}},
    {9696, {4196, 4199, 3074, 3075, 3076, 3077, 3078, 3083, 3084, 3085, 3092, 3093, 3094, 3097, 3123, 3134}},
    {9697, {4204, 3095, 3096, 3098, 3099, 3124, 3125, 3130, 3131, 3132, 3133, 3135, 7152}},
    {9699, {8144, 8145, 7120}},
    {9700, {4201, 8145, 7120}},
    {9701, {4202, 8145, 4201, 8146, 7121, 7122, 7103, 7104}},
    {9740, {3074, 3075, 3076, 3077, 3078, 3083, 3084, 3085, 3092, 3093, 3094, 3097, 3123, 3134}},
    {9741, {3095, 3096, 3098, 3099, 3124, 3125, 3130, 3131, 3132, 3133, 3135, 7152}},
    // Trend screens: the charts, the thermocouple boxes and the group boxes their pages draw.
    {9702, {7105, 7140, 7141, 2118, 2113, 2112}},
    {9727, {7105, 7140, 7141, 2118, 2113, 2112}},
    {9657, {7105, 7106, 7075, 7076}},
    {9724, {7105, 7106, 7077, 7078}},
    {9725, {7105, 7106, 7079, 7080}},
    {9726, {7105, 7106, 7081, 7082}},
};

// Every template a registered page names is in the library, and a template
// there holds the controls its page's code takes by id.
TEST(DataConsistency, TemplatesOfRegisteredPagesExistWithTheControlIdsTheirCodeUses) {
  ASSERT_NE(Library().provider, nullptr) << "libDTMVarn.so or its GetDtmRuntimeClass is missing";
  Problems problems;
  for (const auto& row : page_table::kPages) {
    // A page still pending has no record, and a record may have no template, shown by an id of 0
    // or less. Neither is a problem for this test.
    DtmLib::RuntimeClassIDInfo* record = Library().provider(row.name);
    if (record == nullptr || record->templateId <= 0) continue;
    if (platform::ui::FindDialogTemplate(Library().module, static_cast<UINT>(record->templateId)) == nullptr)
      problems.Add(N(row.name) + ": template " + std::to_string(record->templateId) + " is not in the library");
  }
  for (const TemplateIds& row : kTemplateControlIds) {
    const auto* dialog = platform::ui::FindDialogTemplate(Library().module, static_cast<UINT>(row.templateId));
    if (dialog == nullptr) continue;  // its pages are pending (checked above once registered)
    for (UINT id : row.controls) {
      // Searches the items for each id; the flag is needed because a missing control shows only
      // after the whole list has been read.
      bool found = false;
      for (const auto& item : dialog->items) found = found || item.id == id;
      if (!found) problems.Add("template " + std::to_string(row.templateId) + ": no control " + std::to_string(id));
    }
  }
  EXPECT_TRUE(problems.empty()) << problems.str();
}

// A text written as a language key: one word joined by underscores.
bool LooksLikeKey(const std::wstring& text) {
  // A text such as "Sensor_1 value" contains a blank and counts as plain text; "Sensor_1" counts
  // as a key.
  return text.find(L'_') != std::wstring::npos && text.find(L' ') == std::wstring::npos;
}

std::wstring Lower(std::wstring text) {
  // Converted character by character, which suits what it is used for here: property names and
  // class ids in braces, whose letter case may differ between the templates and this code.
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
  return text;
}

// Every item and language key a template's controls name is defined: a
// control naming an undefined item stays unbound, a label with an undefined
// key shows the key.
TEST(DataConsistency, EveryItemAndKeyATemplateNamesIsDefined) {
  ASSERT_TRUE(Data().loaded());
  ASSERT_NE(Library().module, nullptr);
  // The class id of a label control. A hosted control carries its class id as its text, so the
  // comparison below tells labels from other controls.
  const std::wstring staticLabel = L"{49C51D6F-2613-41F7-9887-FD2E58E67B62}";
  // Four templates read in addition to those of the page table. The set takes care of a template
  // that more than one page uses.
  std::set<std::int32_t> ids = {2004, 2022, 7012, 7015};
  for (const auto& row : page_table::kPages)
    if (row.dialogId > 0) ids.insert(row.dialogId);
  Problems problems;
  int read = 0;
  for (std::int32_t id : ids) {
    const auto* dialog = platform::ui::FindDialogTemplate(Library().module, static_cast<UINT>(id));
    // Passed over, since a registered page without its template is reported by the test of the
    // control ids.
    if (dialog == nullptr) continue;
    ++read;
    for (const auto& control : dialog->items) {
      if (!control.hosted) continue;
      // Needed because the same name property holds a language key on a label, while on other
      // controls it is not checked here.
      const bool isLabel = Lower(control.text) == Lower(staticLabel);
      for (const auto& [property, value] : control.properties) {
        const std::wstring name = Lower(property);
        const std::string where = "template " + std::to_string(id) + " control " + std::to_string(control.id) + " " +
                                  N(property) + "=\"" + N(value) + "\"";
        // An empty value names nothing, so the control is simply not bound.
        if (value.empty()) continue;
        // Left unset on purpose of the branches below: each one either sets it or goes on to the
        // next property, so it has a value where it is read.
        Kind kind;
        if (name == L"idtmdatacontrol_name" || name == L"dtmdatagaugecontrol_lowerrange" ||
            name == L"dtmdatagaugecontrol_upperrange" || name == L"dtmdatagaugecontrol_unit") {
          kind = Kind::Item;
        } else if ((name == L"idtmcontrol_name" && isLabel) || name == L"idtmcontrol_caption" ||
                   name == L"idtmdatacontrol_caption") {
          kind = Kind::StringKey;
        } else if ((name == L"idtmdatacontrolcaption_text" || name == L"tooltiptext") && LooksLikeKey(value)) {
          // These take a text as it stands or a language key; a key left undefined shows raw.
          kind = Kind::StringKey;
        } else {
          // The remaining properties, such as sizes or colours, name neither an item nor a key.
          continue;
        }
        if (!Data().Defines(kind, value)) problems.Add(where + ": no " + KindName(kind));
      }
    }
  }
  EXPECT_GT(read, 0) << "no template of the library was found";
  EXPECT_TRUE(problems.empty()) << problems.str();
}

// ---- Functions: every function id the data names, and what opens it ----

std::map<std::wstring, const ConfigurationElementDefinition*> UseCasesById() {
  // The pointers lead into the configuration that Data() keeps, so they stay valid for the run.
  // Use cases without an id share the empty key, and for a repeated id the last one stays.
  std::map<std::wstring, const ConfigurationElementDefinition*> byId;
  ForEach(L"useCaseSection/useCase", [&](const ConfigurationElementDefinition& u) { byId[u.GetAttribute(L"id")] = &u; });
  return byId;
}

std::set<std::wstring> UseCaseNames() {
  // Menu items refer to use cases by name and function lists by id, hence this second view of the
  // same section.
  std::set<std::wstring> names;
  ForEach(L"useCaseSection/useCase", [&](const ConfigurationElementDefinition& u) { names.insert(u.GetName()); });
  return names;
}

// The templates of the library that pages and the tests above read.
std::set<std::int32_t> TemplateIds() {
  // The function has the same name as the struct of the control id table and hides it from here
  // on; code below that needs the type would have to write "struct TemplateIds".
  std::set<std::int32_t> ids = {2004, 2022, 7012, 7015};
  for (const auto& row : page_table::kPages)
    if (row.dialogId > 0) ids.insert(row.dialogId);
  return ids;
}

// A function id and where the data names it.
struct NamedFunction {
  std::string where;
  std::wstring id;
};

// Every function id that alerts and the controls of the templates (launch
// buttons, picture buttons, launch labels) name.
std::vector<NamedFunction> FunctionIdsNamedByData() {
  // Collects from two sources and keeps repeats, so that each place naming a wrong id is reported
  // with its own text.
  std::vector<NamedFunction> named;
  ForEach(L"alertSection/alertGroup/alert", [&](const ConfigurationElementDefinition& a) {
    const std::wstring id = a.GetAttribute(L"functionId");
    if (!id.empty()) named.push_back({"alert " + N(a.GetName()), id});
  });
  for (std::int32_t templateId : TemplateIds()) {
    const auto* dialog = platform::ui::FindDialogTemplate(Library().module, static_cast<UINT>(templateId));
    if (dialog == nullptr) continue;
    for (const auto& control : dialog->items) {
      if (!control.hosted) continue;
      // The property name is compared without regard to case. An empty value or "0" means that the
      // control launches nothing, so it is left out.
      for (const auto& [property, value] : control.properties) {
        if (Lower(property) == L"idtmcontrol_functionid" && !value.empty() && value != L"0")
          named.push_back({"template " + std::to_string(templateId) + " control " + std::to_string(control.id), value});
      }
    }
  }
  return named;
}

// The functions of one of the DTM's function lists: id -> label.
std::map<std::wstring, std::wstring> FunctionList(const char* file) {
  std::map<std::wstring, std::wstring> functions;
  xml::Document doc;
  // A file that does not load gives an empty map, the same as a list without functions.
  // FunctionListsHaveLabelsAndAgreeWithEachOther reports both.
  if (!doc.load(platform::Widen(kDataFolder + file))) return functions;
  doc.setProperty(L"SelectionNamespaces", L"xmlns:x='x-schema:DTMFunctionsSchema.xml'");
  for (const auto& f : doc.selectNodes(L"//x:Function"))
    functions[f.getAttribute(L"functionId").value_or(L"")] = f.getAttribute(L"label").value_or(L"");
  return functions;
}

// A launch, picture or alert button that names a function no use case
// defines opens nothing; a menu item that names no use case shows nothing.
TEST(DataConsistency, EveryFunctionIdTheDataNamesOpensAUseCase) {
  ASSERT_TRUE(Data().loaded());
  ASSERT_NE(Library().module, nullptr);
  const auto useCases = UseCasesById();
  const auto names = UseCaseNames();
  Problems problems;
  const auto named = FunctionIdsNamedByData();
  // If no id were found at all, the loop below would pass without having compared anything.
  EXPECT_FALSE(named.empty());
  for (const auto& [where, id] : named) {
    if (!useCases.count(id)) problems.Add(where + ": function " + N(id) + " is no use case");
  }
  // Walk matches a fixed depth, so nested menu items need a path of their own beside the top ones,
  // for both navigation sections.
  for (const wchar_t* path : {L"navigationSection/menuGroup/menuItem", L"navigationSection/menuGroup/menuItem/menuItem",
                              L"offlineNavigationSection/menuGroup/menuItem",
                              L"offlineNavigationSection/menuGroup/menuItem/menuItem"}) {
    ForEach(path, [&](const ConfigurationElementDefinition& item) {
      // The element's name is what links a menu item to its use case; no id is involved.
      if (!names.count(item.GetName())) problems.Add(N(path) + " \"" + N(item.GetName()) + "\": no use case of that name");
    });
  }
  for (const char* file : {"DTMFunctions.xml", "DTMFunctionsOffLine.xml", "DTMFunctionsInvalidDevice.xml"}) {
    for (const auto& [id, label] : FunctionList(file)) {
      if (!useCases.count(id)) problems.Add(std::string(file) + ": function " + N(id) + " is no use case");
    }
  }
  EXPECT_TRUE(problems.empty()) << problems.str();
}

// A function list offers what opens in the connection state it is given
// for: the online list no offline-only use case, the offline list and the
// offline navigation no online-only one, the online navigation no offline-only one.
TEST(DataConsistency, FunctionListsAndMenusOfferWhatOpensInTheirState) {
  ASSERT_TRUE(Data().loaded());
  const auto useCases = UseCasesById();
  // Menus refer to use cases by name, while the map above is keyed by id.
  std::map<std::wstring, std::wstring> modeByName;
  for (const auto& [id, useCase] : useCases) modeByName[useCase->GetName()] = useCase->GetAttribute(L"operationalMode");
  Problems problems;
  struct List {
    const char* file;
    const wchar_t* refused;  // the operational mode this state does not open
  };
  // Each list is paired with the one mode it must not contain. A use case that opens in both
  // states equals neither text and passes.
  for (const List& list : {List{"DTMFunctions.xml", L"Offline"}, List{"DTMFunctionsOffLine.xml", L"Online"}}) {
    for (const auto& [id, label] : FunctionList(list.file)) {
      // An id without a use case is passed over, as the previous test reports it.
      auto it = useCases.find(id);
      if (it != useCases.end() && it->second->GetAttribute(L"operationalMode") == list.refused)
        problems.Add(std::string(list.file) + ": function " + N(id) + " \"" + N(label) + "\" only opens " +
                     (std::wstring(list.refused) == L"Online" ? "online" : "offline"));
    }
  }
  struct Menu {
    const wchar_t* section;
    const wchar_t* refused;
  };
  for (const Menu& menu : {Menu{L"navigationSection", L"Offline"}, Menu{L"offlineNavigationSection", L"Online"}}) {
    // A std::wstring and not a plain pointer, because the section is a pointer too and two
    // pointers cannot be joined with a plus sign.
    for (const std::wstring tail : {L"/menuGroup/menuItem", L"/menuGroup/menuItem/menuItem"}) {
      const std::wstring path = menu.section + tail;
      ForEach(path.c_str(), [&](const ConfigurationElementDefinition& item) {
        // The item's own name is looked up; one that names no use case has no mode and is passed
        // over.
        auto mode = modeByName.find(item.GetName());
        if (mode != modeByName.end() && mode->second == menu.refused)
          problems.Add(N(menu.section) + " \"" + N(item.GetName()) + "\": its use case does not open there");
      });
    }
  }
  EXPECT_TRUE(problems.empty()) << problems.str();
}

// The navigation trees hold menu items only: every other child of a group or
// an item (a comment, a stray text) is left out by the navigation control
// with an error in the log each time a tree is built.
TEST(DataConsistency, NavigationTreesHoldMenuItemsOnly) {
  xml::Document doc;
  ASSERT_TRUE(doc.load(platform::Widen(kDataFolder + "DtmConfiguration.xml")));
  Problems problems;
  // A std::function, because the check calls itself for nested items and a plain lambda has no
  // name to call itself by.
  std::function<void(const xml::Node&, const std::string&)> check = [&](const xml::Node& parent,
                                                                       const std::string& where) {
    for (const xml::Node& child : parent.childNodes()) {
      if (child.nodeType() != xml::NodeType::Element || child.nodeName() != L"menuItem") {
        // Gives the start of the node's text, cut to 40 characters, so that a stray comment can be
        // found in the file.
        problems.Add(where + ": a " + N(child.nodeName()) + " (\"" + N(child.text()).substr(0, 40) + "\")");
        // Such a node is not searched further; only menu items are followed downwards.
        continue;
      }
      // The path grows with each level, so a problem deep in the tree is reported with the items
      // above it.
      check(child, where + "/" + N(child.getAttribute(L"name").value_or(L"?")));
    }
  };
  int groups = 0;
  for (const wchar_t* section : {L"navigationSection", L"offlineNavigationSection"}) {
    const xml::NodeList list = doc.selectNodes(std::wstring(L"/configuration/") + section + L"/menuGroup");
    // Counts the groups of both sections together while it steps through one list. The total
    // guards against a query that finds nothing.
    for (long i = 0; i < list.length(); ++i, ++groups) {
      const xml::Node group = list.item(i);
      check(group, N(section) + "/" + N(group.getAttribute(L"name").value_or(L"?")));
    }
  }
  EXPECT_GT(groups, 0);
  EXPECT_TRUE(problems.empty()) << problems.str();
}

// Whether a template's control (its class text) is one of the library's
// charts: gauges, trends and the wave form.
bool IsChart(const std::wstring& classText) {
  // Compares class ids as texts without regard to case, so the template has to give the id in the
  // same form as FormatGuid writes it.
  for (const CLSID& chart : {DtmControls::CLSID_DTMDataGuageControl, DtmControls::CLSID_DTMDataAngularGuage,
                             DtmControls::CLSID_DTMDynamicGuageControl, DtmControls::CLSID_DTMDataTrendControl,
                             DtmControls::CLSID_DTMDynamicTrendControl, DtmControls::CLSID_DTMMultiTrendControl,
                             DtmControls::CLSID_DTMWaveFormControl}) {
    if (Lower(classText) == Lower(com::FormatGuid(chart))) return true;
  }
  return false;
}

// Offline a page shows a live value (one the project's data set does not
// hold) in a data control with the control's mark for a value not read; a
// chart has no such mark, and one bound to a live value is an empty box. So
// a control that launches a function offline (one of a data mode other than
// 0, "online use only") opens no page with a chart of a live value.
TEST(DataConsistency, NoLaunchOfferedOfflineOpensAChartOfALiveValue) {
  ASSERT_TRUE(Data().loaded());
  ASSERT_NE(Library().provider, nullptr) << "libDTMVarn.so or its GetDtmRuntimeClass is missing";
  xml::Document offline;
  ASSERT_TRUE(offline.load(platform::Widen(kDataFolder + "OffLineDataSourceTemplate.xml")));
  // The items the project holds offline. An item bound to a chart and not in this set is what the
  // test calls live.
  std::set<std::wstring> dataSet;
  for (const auto& node : offline.selectNodes(L"configuration/dataSection/dataItem"))
    dataSet.insert(node.getAttribute(L"name").value_or(L""));
  std::map<std::wstring, std::wstring> screenClasses;
  ForEach(L"screenSection/screen",
          [&](const ConfigurationElementDefinition& e) { screenClasses[e.GetName()] = e.GetAttribute(L"type"); });
  const auto useCases = UseCasesById();
  // The live items the charts of the function's pages show.
  auto liveCharts = [&](const std::wstring& function) {
    // A set, so that an item shown by several charts or pages of the function is named once. An
    // unknown function gives an empty set; that it opens nothing is reported by another test.
    std::set<std::wstring> live;
    auto useCase = useCases.find(function);
    if (useCase == useCases.end()) return live;
    for (auto* info : useCase->second->GetChildren()) {
      // Only the screen entries of a use case lead to a page.
      if (Tag(*info) != L"screenInfo") continue;
      DtmLib::RuntimeClassIDInfo* page = Library().provider(screenClasses[info->GetName()]);
      // A page without a record or a template of its own has no charts to look at.
      if (page == nullptr || page->templateId <= 0) continue;
      const auto* dialog = platform::ui::FindDialogTemplate(Library().module, static_cast<UINT>(page->templateId));
      if (dialog == nullptr) continue;
      for (const auto& control : dialog->items) {
        // Data controls may show a live value offline, so only charts are examined.
        if (!control.hosted || !IsChart(control.text)) continue;
        for (const auto& [property, value] : control.properties)
          if (Lower(property) == L"idtmdatacontrol_name" && !value.empty() && !dataSet.count(value)) live.insert(value);
      }
    }
    return live;
  };
  Problems problems;
  int launches = 0;
  for (std::int32_t templateId : TemplateIds()) {
    const auto* dialog = platform::ui::FindDialogTemplate(Library().module, static_cast<UINT>(templateId));
    if (dialog == nullptr) continue;
    for (const auto& control : dialog->items) {
      if (!control.hosted) continue;
      // Keyed in small letters, so that the lookups below need no regard for case. The index
      // operator gives an empty text for a property the control does not have.
      std::map<std::wstring, std::wstring> properties;
      for (const auto& [property, value] : control.properties) properties[Lower(property)] = value;
      const std::wstring function = properties[L"idtmcontrol_functionid"];
      if (function.empty() || function == L"0") continue;
      // Counted before the data mode is looked at, so the final guard fails only if no launching
      // control was found at all.
      ++launches;
      // Only an explicit "0" exempts a control. One without a data mode is treated as offered
      // offline and is examined.
      if (properties[L"idtmcontrol_datamode"] == L"0") continue;
      std::string live;
      // Joins the live items into one text, so that a launch gives a single problem line however
      // many charts are concerned.
      for (const std::wstring& item : liveCharts(function)) live += " " + N(item);
      if (!live.empty())
        problems.Add("template " + std::to_string(templateId) + " control " + std::to_string(control.id) +
                     ": offered offline, its function " + N(function) + " shows live values in charts:" + live);
    }
  }
  EXPECT_GT(launches, 0) << "no control of a template launches a function";
  EXPECT_TRUE(problems.empty()) << problems.str();
}

// An alert's button opens the function its caption names: the caption's
// text is the label text of the use case it launches.
TEST(DataConsistency, AlertButtonsOpenTheFunctionTheirCaptionNames) {
  ASSERT_TRUE(Data().loaded());
  const auto useCases = UseCasesById();
  // Gives the text of a key, or the value itself if it is no key. Caption and label are thus
  // compared as the user reads them, and two different keys with the same text agree.
  auto text = [](const std::wstring& key) {
    auto it = Data().texts().find(key);
    return it == Data().texts().end() ? key : it->second;
  };
  Problems problems;
  int buttons = 0;
  ForEach(L"alertSection/alertGroup/alert", [&](const ConfigurationElementDefinition& alert) {
    // Other alerts have no button and so no caption to compare.
    if (alert.GetAttribute(L"controlType") != L"Button") return;
    ++buttons;
    const std::wstring caption = text(alert.GetAttribute(L"controlName"));
    auto useCase = useCases.find(alert.GetAttribute(L"functionId"));
    if (useCase == useCases.end()) {
      problems.Add(N(alert.GetName()) + ": \"" + N(caption) + "\" opens no use case");
    } else if (text(useCase->second->GetAttribute(L"label")) != caption) {
      problems.Add(N(alert.GetName()) + ": \"" + N(caption) + "\" opens \"" +
                   N(text(useCase->second->GetAttribute(L"label"))) + "\"");
    }
  });
  EXPECT_GT(buttons, 0);
  EXPECT_TRUE(problems.empty()) << problems.str();
}

// A launch screen's processItem is an enumeration, "/" and "radio" or
// "check"; a radio group also sets the item named like its enumeration; and
// every launch screen is a tab of a use case that a function list or a menu opens.
TEST(DataConsistency, LaunchScreensNameTheirEnumerationAndAreReachable) {
  ASSERT_TRUE(Data().loaded());
  std::set<std::wstring> launchScreens;
  ForEach(L"screenSection/screen", [&](const ConfigurationElementDefinition& e) {
    if (e.GetAttribute(L"type") == L"LabelLaunchScreen") launchScreens.insert(e.GetName());
  });
  // Stops the test if there is no launch screen, since the remaining checks would have nothing to
  // work on.
  ASSERT_FALSE(launchScreens.empty());
  std::set<std::wstring> opened;  // use case names a function list or a menu opens
  const auto useCases = UseCasesById();
  // The invalid-device list is not needed, as its functions must be in the online list anyway.
  for (const char* file : {"DTMFunctions.xml", "DTMFunctionsOffLine.xml"}) {
    for (const auto& [id, label] : FunctionList(file)) {
      if (auto it = useCases.find(id); it != useCases.end()) opened.insert(it->second->GetName());
    }
  }
  for (const wchar_t* path : {L"navigationSection/menuGroup/menuItem", L"navigationSection/menuGroup/menuItem/menuItem",
                              L"offlineNavigationSection/menuGroup/menuItem",
                              L"offlineNavigationSection/menuGroup/menuItem/menuItem"}) {
    // The names are added without asking whether a use case has them: the set is only searched for
    // names of use cases, so others have no effect.
    ForEach(path, [&](const ConfigurationElementDefinition& item) { opened.insert(item.GetName()); });
  }
  Problems problems;
  // One opened use case is enough for a screen to count as reached; the other use cases that
  // contain it need not be opened.
  std::set<std::wstring> reached;
  ForEach(L"useCaseSection/useCase", [&](const ConfigurationElementDefinition& useCase) {
    for (auto* info : useCase.GetChildren()) {
      if (Tag(*info) != L"screenInfo" || !launchScreens.count(info->GetName())) continue;
      const std::string where = N(useCase.GetName()) + "/" + N(info->GetName());
      const std::wstring value = info->GetAttribute(L"processItem");
      // "Units/radio" splits into the enumeration Units and the mode radio. What follows the first
      // slash is the mode, so a second slash would make the mode unknown.
      const auto slash = value.find(L'/');
      if (slash == std::wstring::npos) {
        problems.Add(where + ": processItem \"" + N(value) + "\" is no enumeration/mode");
        // Skips the entry before it can count as reached, so a screen whose entries are all
        // malformed is also reported as not opened.
        continue;
      }
      const std::wstring enumeration = value.substr(0, slash);
      const std::wstring mode = value.substr(slash + 1);
      if (!Data().Defines(Kind::Enumeration, enumeration)) problems.Add(where + ": no enumeration " + N(enumeration));
      if (mode != L"radio" && mode != L"check") problems.Add(where + ": mode \"" + N(mode) + "\"");
      // Check buttons are exempt: only the radio mode requires an item with the enumeration's
      // name.
      if (mode == L"radio" && !Data().Defines(Kind::Item, enumeration))
        problems.Add(where + ": the radio group sets no data item " + N(enumeration));
      if (opened.count(useCase.GetName())) reached.insert(info->GetName());
    }
  });
  for (const auto& screen : launchScreens)
    if (!reached.count(screen)) problems.Add("launch screen " + N(screen) + " is opened by no function or menu");
  EXPECT_TRUE(problems.empty()) << problems.str();
}

// The dependent-choice screens rebuild a choice list when a selector item
// changes in a read response: the screen's reads (its controls' items and
// its subscription) must carry every selector its watches take, or the list
// never follows.
TEST(DataConsistency, ScreensReadTheSelectorsTheirChoiceListsFollow) {
  ASSERT_TRUE(Data().loaded());
  ASSERT_NE(Library().module, nullptr);
  // Ties a screen entry to its template and to the items its choice lists depend on. The rows
  // repeat what the page code watches, so a new watch needs its selector added here.
  struct Watched {
    const wchar_t* screen;
    std::int32_t templateId;
    std::vector<std::wstring> selectors;
  };
  const std::vector<std::wstring> sensorTypes = {L"tb1_sensor_type_1", L"tb1_sensor_type_2"};
  std::vector<Watched> table = {
      {L"TBStandard", 9696, sensorTypes},   {L"TBStandardOne", 9697, sensorTypes}, {L"Sensor1", 9615, sensorTypes},
      {L"Sensor1Page", 9666, sensorTypes},  {L"Sensor2", 9669, sensorTypes},       {L"Sensor2Page", 9668, sensorTypes},
      {L"Sensor1Info", 9699, {L"tb1_sensor_type_1"}}, {L"Sensor2Info", 9700, {L"tb1_sensor_type_2"}},
      {L"InvalidConfig", 9701, {L"tb1_sensor_type_1", L"tb1_sensor_type_2", L"tb1_mode_blk_target_static"}},
      {L"Display", 9648, {L"tb2_blk_type_1", L"tb2_blk_type_2", L"tb2_blk_type_3", L"tb2_blk_type_4"}},
      {L"LCDCustom", 9664, {L"tb2_blk_type_1", L"tb2_blk_type_2", L"tb2_blk_type_3", L"tb2_blk_type_4"}},
  };
  const wchar_t* monitorScreens[] = {L"ConfigureMonitor1", L"ConfigureMonitor2", L"ConfigureMonitor3", L"ConfigureMonitor4"};
  const wchar_t* channelScreens[] = {L"SPMChannel1", L"SPMChannel2", L"SPMChannel3", L"SPMChannel4"};
  // Four consecutive templates for each of the two kinds of screen: n = 0 pairs ConfigureMonitor1
  // with 9643 and SPMChannel1 with 9650, both on tb3_spm1_block_type; n = 3 ends at 9646 and 9653.
  for (int n = 0; n < 4; ++n) {
    const std::wstring selector = L"tb3_spm" + std::to_wstring(n + 1) + L"_block_type";
    table.push_back({monitorScreens[n], 9643 + n, {selector}});
    table.push_back({channelScreens[n], 9650 + n, {selector}});
  }
  Problems problems;
  for (const Watched& w : table) {
    // Gathers from both sources, the template's controls and the screen's subscription. A selector
    // may come from either.
    std::set<std::wstring> read;
    const auto* dialog = platform::ui::FindDialogTemplate(Library().module, static_cast<UINT>(w.templateId));
    if (dialog == nullptr) {
      problems.Add(N(w.screen) + ": template " + std::to_string(w.templateId) + " is not in the library");
      // Without the template half of the reads are unknown, and the selectors would be reported as
      // missing for the wrong reason.
      continue;
    }
    for (const auto& control : dialog->items) {
      for (const auto& [property, value] : control.properties)
        if (Lower(property) == L"idtmdatacontrol_name") read.insert(value);
    }
    bool found = false;
    ForEach(L"screenSection/screen", [&](const ConfigurationElementDefinition& screen) {
      if (screen.GetName() != w.screen) return;
      found = true;
      for (auto* items : screen.GetChildren()) {
        // A screen also has other children, such as its post-processors, whose names are no items
        // and must not count as reads.
        if (items == nullptr || Tag(*items) != L"subscriptionItems") continue;
        for (auto* item : items->GetChildren()) read.insert(item->GetName());
      }
    });
    // The selectors are still checked afterwards, against the controls alone, so a missing entry
    // may bring further lines with it.
    if (!found) problems.Add(N(w.screen) + ": no screen entry");
    for (const auto& selector : w.selectors)
      if (!read.count(selector)) problems.Add(N(w.screen) + ": its reads never carry " + N(selector));
  }
  EXPECT_TRUE(problems.empty()) << problems.str();
}

// Every language key the device's code asks for by name (messages of the
// pages and methods, abort texts) is defined: an undefined key is shown raw.
TEST(DataConsistency, EveryKeyTheDeviceCodeAsksForIsDefined) {
  ASSERT_TRUE(Data().loaded());
  // Group 1 is the called function and group 2 the key. The key must follow the bracket as a wide
  // literal, apart from blanks; a call that passes a variable is not found. ShowAbortMessage
  // standing before its longer form does no harm, because the bracket has to follow and the search
  // then tries the next alternative.
  const std::regex call(
      R"re((GetLocalizedString|GetString|SetMessage|ShowAbortMessage|ShowAbortMessageReturnToAuto)\(\s*L"([^"]+)")re");
  Problems problems;
  int keys = 0;
  for (const char* folder : {"device", "CoreLib/DtmLib/Gui"}) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(std::string(DTM_SOURCE_DIR) + "/" + folder)) {
      // Only .cpp files are read, so a key asked for in a header is not covered.
      if (!entry.is_regular_file() || entry.path().extension() != ".cpp") continue;
      std::ifstream in(entry.path());
      std::stringstream text;
      text << in.rdbuf();
      // The text needs a variable of its own: the match iterators point into it and would be left
      // dangling by the temporary that str() returns.
      const std::string source = text.str();
      // A default-constructed iterator marks the end of the matches.
      for (std::sregex_iterator it(source.begin(), source.end(), call), end; it != end; ++it) {
        ++keys;
        const std::wstring key = platform::Widen((*it)[2].str());
        if (!Data().Defines(Kind::StringKey, key))
          problems.Add(entry.path().filename().string() + ": " + (*it)[1].str() + " asks for the undefined key " + N(key));
      }
    }
  }
  // Fails if the pattern no longer fits the calls or the folders hold none, as the test would then
  // pass without having checked a key.
  EXPECT_GT(keys, 0) << "no call with a literal key was found";
  EXPECT_TRUE(problems.empty()) << problems.str();
}

// A choice shows the text of its value only through a choice list: a combo
// box's item has an enumeration; the offline sensor block screen holds only
// choice lists; and the hot backup switch is a choice wherever a screen shows it.
TEST(DataConsistency, ChoicesShowAsChoiceLists) {
  ASSERT_TRUE(Data().loaded());
  ASSERT_NE(Library().module, nullptr);
  // The class id of the combo box, compared with a control's text without regard to case.
  const std::wstring comboBox = L"{B0FCA905-7C9A-4B4E-9C49-06B903B4610E}";
  // Holds each data item, with an empty text if it has no enumeration. An item missing from the
  // map is therefore undefined, which is not the same as having none.
  std::map<std::wstring, std::wstring> enumerationOf;
  ForEach(L"dataItemSection/dataItem", [&](const ConfigurationElementDefinition& e) {
    enumerationOf[e.GetName()] = e.GetAttribute(L"enumeration");
  });
  // Two ways to demand a choice list: by item, in whatever template it appears, and by template,
  // for each bound control in it.
  const std::set<std::wstring> choiceItems = {L"tb1_feature_enable"};
  const std::set<std::int32_t> onlyChoices = {9738};
  Problems problems;
  for (const auto& item : choiceItems)
    if (enumerationOf[item].empty()) problems.Add(N(item) + ": no enumeration");
  for (std::int32_t templateId : TemplateIds()) {
    const auto* dialog = platform::ui::FindDialogTemplate(Library().module, static_cast<UINT>(templateId));
    if (dialog == nullptr) continue;
    for (const auto& control : dialog->items) {
      if (!control.hosted) continue;
      std::wstring item;
      for (const auto& [property, value] : control.properties)
        if (Lower(property) == L"idtmdatacontrol_name") item = value;
      // Leaves out controls that are bound to nothing and those that name an undefined item, which
      // another test reports.
      if (item.empty() || !enumerationOf.count(item)) continue;
      const std::string where = "template " + std::to_string(templateId) + " control " + std::to_string(control.id) +
                                " (" + N(item) + ")";
      const bool combo = Lower(control.text) == Lower(comboBox);
      // The other direction: a combo box draws its choices from the item's enumeration and would
      // have none to show.
      if (combo && enumerationOf[item].empty()) problems.Add(where + ": a choice list of an item without enumeration");
      // Applies to a control if either its template or its item is on a list. A control on both
      // gives one line.
      if ((onlyChoices.count(templateId) || choiceItems.count(item)) && !combo)
        problems.Add(where + ": not a choice list");
    }
  }
  EXPECT_TRUE(problems.empty()) << problems.str();
}

}  // namespace
