// The rules that bind two items of the transmitter together, found in the
// data folder and the device parameter table rather than listed:
// - the configuration's limits taken from another item (a rangeValidation's
//   "minItem"/"maxItem"): the two items are an ordered pair;
// - the device's records: a scale's 0% end not above its 100% end (every
//   SCALING record), a block's target mode among its permitted modes, with
//   Out of Service always permitted (every MODE_BLK record);
// - the DTM's choice lists that follow another choice (an enumeration whose
//   entries are included by a feature that watches another item), with the
//   block type each feature names read from the device's blocks;
// - the device's write lock (the resource block's WRITE_LOCK at its locked
//   value refuses every other write) and its items written only out of
//   service (a parameter's write modes without Auto): one rule each, moved
//   with one item it binds.
// A rule is movable when a user can set both of its items online (items of
// the configuration the device takes), and the test knows which entries
// each choice offers; its offline and download rows need both in the data
// set the download writes.
//
// A state is the items' values as the device holds them (whole parameters;
// a mode box is a bit of one). Whether a device and this DTM take a state is
// decided here from the rules alone, never by asking the DTM.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "frame/sim/ParameterTable.h"
#include "frame/sim/Transmitter.h"
#include "platform/xml/dom.h"
#include "tests/frame/offline/OfflineSurvey.h"

namespace change_rules {

using State = std::map<std::wstring, double>;

enum class RuleKind { Ordered, Modes, Choice, Lock, OutOfServiceOnly };

inline const char* KindName(RuleKind kind) {
  switch (kind) {
    case RuleKind::Ordered: return "ordered pair";
    case RuleKind::Modes: return "modes";
    case RuleKind::Choice: return "choice list";
    case RuleKind::Lock: return "write lock";
    case RuleKind::OutOfServiceOnly: return "written only out of service";
  }
  return "?";
}

// Where a rule was found.
inline constexpr char kConfigurationLimit[] = "the configuration's limit from another item";
inline constexpr char kDeviceRecord[] = "the simulated transmitter's record";
inline constexpr char kDtmChoiceList[] = "this DTM's choice list";
inline constexpr char kDeviceWriteRule[] = "the simulated transmitter's write rule";

struct Rule {
  RuleKind kind = RuleKind::Ordered;
  // Ordered: the lower and the upper item; Modes: the target and the
  // permitted modes; Choice: the choice and the item whose list follows it;
  // Lock: the lock and the item moved with it; OutOfServiceOnly: the
  // block's target mode and the item moved with it.
  std::wstring first, second;
  std::set<std::string> sources;
  // Choice: the entries (codes) the dependent list offers for each choice.
  std::map<long, std::set<long>> entries;
  // Why a user cannot move the pair (empty: movable).
  std::string notMovable;
  // Lock: the locked value; OutOfServiceOnly: the items written only out of
  // service, the settable ones first (the one moved is chosen among them).
  double locked = 0;
  std::vector<std::wstring> bound;

  std::string Name() const {
    return std::string(KindName(kind)) + " " + platform::Narrow(first) + "/" + platform::Narrow(second);
  }
};

struct EnumEntry {
  long code = 0;
  std::wstring label;      // as the user reads it
  std::wstring includeIf;  // the feature that offers it (empty: always)
};

// What the data folder and the device table say, beside DataFolder's facts.
struct Catalogue {
  offline_survey::DataFolder folder;
  std::optional<frame::sim::ParameterTable> table;
  std::map<std::wstring, std::vector<EnumEntry>> entriesOf;     // by item
  std::map<std::wstring, std::set<std::wstring>> featureWatches;  // feature -> the items it watches
  std::map<std::wstring, double> initial;                       // a new device's values, by item

  static Catalogue Load() {
    Catalogue catalogue;
    catalogue.folder = offline_survey::DataFolder::Load();
    const std::wstring data = platform::Widen(DTM_SOURCE_DIR "/data/");
    std::wstring error;
    catalogue.table = frame::sim::ParameterTable::Load(data + L"DeviceParameterTable.xml", &error);
    EXPECT_TRUE(catalogue.table.has_value()) << platform::Narrow(error);

    std::map<std::wstring, std::wstring> texts;
    xml::Document strings;
    EXPECT_TRUE(strings.load(data + L"Languages/1033/string.xml"));
    for (const xml::Node& node : strings.selectNodes(L"//string"))
      texts[node.getAttribute(L"name").value_or(L"")] = node.text();

    xml::Document configuration;
    EXPECT_TRUE(configuration.load(data + L"DtmConfiguration.xml"));
    std::map<std::wstring, std::vector<EnumEntry>> enumerations;
    for (const xml::Node& enumeration : configuration.selectNodes(L"//enumeration")) {
      auto& entries = enumerations[enumeration.getAttribute(L"name").value_or(L"")];
      for (const xml::Node& entry : enumeration.selectNodes(L"enum")) {
        EnumEntry e;
        try {
          e.code = std::stol(entry.getAttribute(L"code").value_or(L""));
        } catch (...) {
          continue;
        }
        const std::wstring key = entry.getAttribute(L"label").value_or(L"");
        e.label = texts.contains(key) ? texts[key] : entry.getAttribute(L"name").value_or(L"");
        e.includeIf = entry.getAttribute(L"includeIf").value_or(L"");
        entries.push_back(std::move(e));
      }
    }
    for (const xml::Node& node : configuration.selectNodes(L"//dataItemSection/dataItem | //dataItem[@type]")) {
      const std::wstring enumeration = node.getAttribute(L"enumeration").value_or(L"");
      if (!enumeration.empty() && enumerations.contains(enumeration))
        catalogue.entriesOf[node.getAttribute(L"name").value_or(L"")] = enumerations[enumeration];
    }
    for (const xml::Node& feature : configuration.selectNodes(L"//featureSection/feature"))
      for (const xml::Node& item : feature.selectNodes(L"refreshRelation/refreshItem"))
        catalogue.featureWatches[feature.getAttribute(L"name").value_or(L"")].insert(
            item.getAttribute(L"name").value_or(L""));

    if (catalogue.table) {
      frame::sim::Transmitter device(*catalogue.table);
      for (const frame::sim::ItemSpec& item : catalogue.table->Items())
        if (const std::optional<double> value = device.ItemNumber(item.name)) catalogue.initial[item.name] = *value;
    }
    return catalogue;
  }

  const frame::sim::ItemSpec* DeviceItem(const std::wstring& name) const {
    return table ? table->Item(name) : nullptr;
  }

  // Why a user cannot set the item online, by `write` or a page (empty:
  // they can).
  std::string WhyNotSettable(const std::wstring& name) const {
    auto facts = folder.items.find(name);
    if (facts == folder.items.end()) return platform::Narrow(name) + " is no item of the configuration";
    if (facts->second.access != L"ReadWrite") return platform::Narrow(name) + " is read only";
    const frame::sim::ItemSpec* device = DeviceItem(name);
    if (device == nullptr) return platform::Narrow(name) + " is no parameter of the device";
    if (device->access != frame::sim::Access::ReadWrite) return platform::Narrow(name) + " is read only in the device";
    return {};
  }

  // Whether the project's data set keeps the item and the download writes
  // it: a change of it offline reaches the device.
  bool Downloaded(const std::wstring& name) const {
    auto facts = folder.items.find(name);
    return facts != folder.items.end() && folder.download.contains(facts->second.storage) &&
           folder.dataSet.contains(facts->second.storage);
  }

  // The block a device takes the item in only while out of service (empty:
  // any mode).
  std::wstring OutOfServiceBlock(const std::wstring& name) const {
    const frame::sim::ItemSpec* device = DeviceItem(name);
    if (device == nullptr || device->parameter->writeModes == 0) return {};
    if ((device->parameter->writeModes & frame::sim::kModeAuto) != 0) return {};
    return device->block->prefix;
  }

  // The item's own limits (its validator's, when finite, within its type's).
  std::pair<double, double> OwnLimits(const std::wstring& name) const {
    double low = -1e30, high = 1e30;
    auto facts = folder.items.find(name);
    if (facts != folder.items.end()) {
      if (facts->second.min && *facts->second.min > -3e38) low = *facts->second.min;
      if (facts->second.max && *facts->second.max < 3e38) high = *facts->second.max;
    }
    if (const frame::sim::ItemSpec* device = DeviceItem(name)) {
      if (device->parameter->min) low = std::max(low, *device->parameter->min);
      if (device->parameter->max) high = std::min(high, *device->parameter->max);
    }
    return {low, high};
  }

  bool IsWhole(const std::wstring& name) const {
    auto facts = folder.items.find(name);
    return facts != folder.items.end() && facts->second.type != L"Float";
  }

  // The values a single item takes: its own limits, its enumeration's codes
  // (the DTM's list) and the device's accepted values.
  bool TakesValue(const std::wstring& name, double value) const {
    const auto [low, high] = OwnLimits(name);
    if (value < low || value > high) return false;
    if (IsWhole(name) && value != std::floor(value)) return false;
    auto entries = entriesOf.find(name);
    if (entries != entriesOf.end() &&
        std::none_of(entries->second.begin(), entries->second.end(),
                     [value](const EnumEntry& e) { return e.code == value; }))
      return false;
    if (const frame::sim::ItemSpec* device = DeviceItem(name)) {
      const std::vector<double>& accepted =
          device->member != nullptr ? device->member->values : device->parameter->values;
      if (!accepted.empty() && std::find(accepted.begin(), accepted.end(), value) == accepted.end()) return false;
    }
    return true;
  }
};

// ---- finding the rules ------------------------------------------------------------

inline void AddRule(std::vector<Rule>& rules, Rule rule) {
  for (Rule& known : rules) {
    if (known.kind == rule.kind && known.first == rule.first && known.second == rule.second) {
      known.sources.insert(rule.sources.begin(), rule.sources.end());
      return;
    }
  }
  rules.push_back(std::move(rule));
}

// The block type a feature of a choice list names ("Is<BLOCK>Block..."):
// the profile of the device's block of that name (AI for AI_1, PID for
// PID_1, a transducer for "Transducer"); none when the device has no such
// block.
inline std::optional<long> BlockTypeOfFeature(const Catalogue& catalogue, const std::wstring& feature) {
  if (feature.rfind(L"Is", 0) != 0) return std::nullopt;
  const std::size_t end = feature.find(L"Block", 2);
  if (end == std::wstring::npos || !catalogue.table) return std::nullopt;
  std::wstring name = feature.substr(2, end - 2);
  std::transform(name.begin(), name.end(), name.begin(), ::towupper);
  for (const frame::sim::BlockSpec& block : catalogue.table->Blocks()) {
    std::wstring kind = block.kind, blockName = block.name.substr(0, block.name.find(L'_'));
    std::transform(kind.begin(), kind.end(), kind.begin(), ::towupper);
    if (block.profile != 0 && (blockName == name || kind == name)) return block.profile;
  }
  return std::nullopt;
}

inline std::vector<Rule> FindRules(const Catalogue& catalogue) {
  std::vector<Rule> rules;
  // The configuration's limits from other items.
  for (const auto& [name, facts] : catalogue.folder.items) {
    if (!facts.maxItem.empty()) AddRule(rules, Rule{RuleKind::Ordered, name, facts.maxItem, {kConfigurationLimit}});
    if (!facts.minItem.empty()) AddRule(rules, Rule{RuleKind::Ordered, facts.minItem, name, {kConfigurationLimit}});
  }
  // The device's records.
  if (catalogue.table) {
    for (const frame::sim::BlockSpec& block : catalogue.table->Blocks()) {
      for (const frame::sim::ParameterSpec& parameter : block.parameters) {
        auto member = [&parameter](const wchar_t* name) -> std::wstring {
          for (const frame::sim::MemberSpec& m : parameter.members)
            if (m.name == name) return parameter.ItemName(m.subIndex);
          return {};
        };
        if (parameter.structure == L"SCALING")
          AddRule(rules, Rule{RuleKind::Ordered, member(L"EU_0"), member(L"EU_100"), {kDeviceRecord}});
        if (parameter.name == L"MODE_BLK")
          AddRule(rules, Rule{RuleKind::Modes, member(L"TARGET"), member(L"PERMITTED"), {kDeviceRecord}});
        // The write lock: its value other than a new device's locks the device.
        if (block.kind == L"resource" && parameter.name == L"WRITE_LOCK" && parameter.IsSimple()) {
          Rule lock{RuleKind::Lock, parameter.ItemName(0), {}, {kDeviceWriteRule}};
          const auto initial = catalogue.initial.find(lock.first);
          for (double value : parameter.values)
            if (initial != catalogue.initial.end() && value != initial->second) lock.locked = value;
          // The item moved with it: a number of the same block that no other
          // rule binds and any mode takes.
          for (const frame::sim::ParameterSpec& other : block.parameters) {
            const std::wstring item = other.ItemName(0);
            if (other.IsSimple() && other.values.empty() && other.writeModes == 0 && item != lock.first &&
                other.type != L"String" && other.type != L"OctetString" && catalogue.WhyNotSettable(item).empty())
              lock.bound.push_back(item);
          }
          if (lock.bound.empty()) lock.notMovable = "no item of its block moves with it";
          AddRule(rules, std::move(lock));
        }
      }
      // The items written only out of service, a rule of each block.
      std::vector<std::wstring> settable, others;
      std::wstring target;
      for (const frame::sim::ParameterSpec& parameter : block.parameters) {
        if (parameter.name == L"MODE_BLK")
          for (const frame::sim::MemberSpec& m : parameter.members)
            if (m.name == L"TARGET") target = parameter.ItemName(m.subIndex);
        if (parameter.writeModes == 0 || (parameter.writeModes & frame::sim::kModeAuto) != 0) continue;
        if (parameter.IsSimple()) {
          const std::wstring item = parameter.ItemName(0);
          (catalogue.WhyNotSettable(item).empty() ? settable : others).push_back(item);
        } else {
          for (const frame::sim::MemberSpec& m : parameter.members) others.push_back(parameter.ItemName(m.subIndex));
        }
      }
      if (target.empty() || (settable.empty() && others.empty())) continue;
      Rule gate{RuleKind::OutOfServiceOnly, target, {}, {kDeviceWriteRule}};
      // Numbers first, then items with a list of values.
      std::stable_sort(settable.begin(), settable.end(), [&](const std::wstring& a, const std::wstring& b) {
        return catalogue.DeviceItem(a)->parameter->values.empty() && !catalogue.DeviceItem(b)->parameter->values.empty();
      });
      gate.bound = settable;
      gate.bound.insert(gate.bound.end(), others.begin(), others.end());
      if (settable.empty()) gate.notMovable = "no item it binds is settable";
      AddRule(rules, std::move(gate));
    }
  }
  // The DTM's choice lists that follow another choice.
  for (const auto& [item, entries] : catalogue.entriesOf) {
    std::set<std::wstring> watched;
    for (const EnumEntry& entry : entries) {
      if (entry.includeIf.empty()) continue;
      auto watches = catalogue.featureWatches.find(entry.includeIf);
      if (watches != catalogue.featureWatches.end()) watched.insert(watches->second.begin(), watches->second.end());
    }
    for (const std::wstring& choice : watched) {
      Rule rule{RuleKind::Choice, choice, item, {kDtmChoiceList}};
      if (watched.size() > 1) rule.notMovable = "its list follows several choices";
      // Entries whose feature names a block type the device lacks stay
      // unknown: no move chooses that type.
      for (const EnumEntry& entry : entries)
        if (const std::optional<long> type = BlockTypeOfFeature(catalogue, entry.includeIf))
          rule.entries[*type].insert(entry.code);
      if (rule.entries.empty() && rule.notMovable.empty())
        rule.notMovable = "its entries follow no block type of the device";
      AddRule(rules, std::move(rule));
    }
  }
  for (Rule& rule : rules) {
    for (const std::wstring& item : {rule.first, rule.second}) {
      if (!rule.notMovable.empty()) break;
      if (!item.empty()) rule.notMovable = catalogue.WhyNotSettable(item);
    }
  }
  return rules;
}

// ---- what a device and this DTM take ------------------------------------------------

// Whether the value rule holds in `state` (items it lacks hold as a new
// device has them). The write rules bind a change, not a state: see Judge.
inline bool Holds(const Rule& rule, const State& state, const Catalogue& catalogue) {
  auto value = [&](const std::wstring& item) -> std::optional<double> {
    if (auto found = state.find(item); found != state.end()) return found->second;
    if (auto found = catalogue.initial.find(item); found != catalogue.initial.end()) return found->second;
    return std::nullopt;
  };
  const std::optional<double> first = value(rule.first), second = value(rule.second);
  if (!first || !second) return true;
  switch (rule.kind) {
    case RuleKind::Ordered:
      return *first <= *second;
    case RuleKind::Modes: {
      const auto target = static_cast<unsigned>(*first), permitted = static_cast<unsigned>(*second);
      return target != 0 && (target & ~permitted) == 0 && (permitted & frame::sim::kModeOos) != 0;
    }
    case RuleKind::Choice: {
      auto entries = rule.entries.find(static_cast<long>(*first));
      return entries == rule.entries.end() || entries->second.contains(static_cast<long>(*second));
    }
    case RuleKind::Lock:
    case RuleKind::OutOfServiceOnly:
      return true;
  }
  return true;
}

// A change is taken whole, refused whole, or - where the rules leave it to
// the DTM - either, but never half.
enum class Verdict { Taken, Refused, Either };

// Who judges the change: the device (`write`, an online Apply), the data set
// (an offline Apply: it holds values, the device's modes and lock are the
// download's), or the download (it takes the blocks out of service first).
enum class Judge { Device, DataSet, Download };

// The verdict on a change from `found` to `chosen`: refused where a value
// it sets is not one its item takes, or where a rule that binds an item it
// sets fails in the state it leaves; a change of items the write lock bars
// is refused while the device stays locked (the download may unlock it for
// them); a change of items written only out of service, with the block in
// Auto before and after, is the DTM's to take (putting the block out of
// service and back) or refuse.
inline Verdict Judged(const State& found, const State& chosen, const std::vector<Rule>& rules,
                      const Catalogue& catalogue, Judge judge) {
  State end = found;
  std::set<std::wstring> changed;
  for (const auto& [item, value] : chosen) {
    if (auto held = found.find(item); held == found.end() || held->second != value) changed.insert(item);
    end[item] = value;
  }
  for (const std::wstring& item : changed)
    if (!catalogue.TakesValue(item, end.at(item))) return Verdict::Refused;
  auto valueIn = [](const State& state, const std::wstring& item) -> std::optional<double> {
    auto found = state.find(item);
    return found != state.end() ? std::optional<double>(found->second) : std::nullopt;
  };
  Verdict verdict = Verdict::Taken;
  for (const Rule& rule : rules) {
    switch (rule.kind) {
      case RuleKind::Lock: {
        const std::optional<double> before = valueIn(found, rule.first), after = valueIn(end, rule.first);
        const bool lockedThroughout = before == rule.locked && after == rule.locked;
        const bool others = std::any_of(changed.begin(), changed.end(), [&](const auto& i) { return i != rule.first; });
        if (lockedThroughout && others && judge == Judge::Device) return Verdict::Refused;
        if (lockedThroughout && others && judge == Judge::Download) verdict = Verdict::Either;
        break;
      }
      case RuleKind::OutOfServiceOnly: {
        const bool gated = std::any_of(rule.bound.begin(), rule.bound.end(),
                                       [&](const std::wstring& item) { return changed.contains(item); });
        const std::optional<double> before = valueIn(found, rule.first), after = valueIn(end, rule.first);
        // A state without the block's mode is one the test set up out of service.
        const auto outOfService = [](double mode) { return (static_cast<unsigned>(mode) & frame::sim::kModeOos) != 0; };
        const bool inAuto = before && after && !outOfService(*before) && !outOfService(*after);
        if (gated && inAuto && judge == Judge::Device) verdict = Verdict::Either;
        break;
      }
      default:
        if ((changed.contains(rule.first) || changed.contains(rule.second)) && !Holds(rule, end, catalogue))
          return Verdict::Refused;
    }
  }
  return verdict;
}

// Whether the change may be taken (taken, or left to the DTM).
inline bool Takes(const State& found, const State& chosen, const std::vector<Rule>& rules, const Catalogue& catalogue,
                  Judge judge = Judge::Device) {
  return Judged(found, chosen, rules, catalogue, judge) != Verdict::Refused;
}

}  // namespace change_rules
