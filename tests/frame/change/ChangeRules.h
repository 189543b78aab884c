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
//   with one item it binds; the lock once more with an item of each block
//   that takes it only in some of the block's modes;
// - what the simulated transmitter does, asked item by item: the blocks whose
//   actual mode follows the resource block Out of Service (the resource
//   block's target moved with an item of such a block written only out of
//   service), and the items whose writability depends on another item's
//   value (a trim point and its calibration method).
// A rule is movable when a user can set both of its items online (items of
// the configuration the device takes), and the test knows which entries
// each choice offers; its offline and download rows need both in the data
// set the download writes.
//
// A state is the items' values as the device holds them (whole parameters;
// a mode box is a bit of one). Whether a device and this DTM take a change is
// decided here from the rules and what each write needs of the device,
// never by asking the DTM.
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

#include "frame/sim/FfEncoding.h"
#include "frame/sim/ParameterTable.h"
#include "frame/sim/Transmitter.h"
#include "platform/xml/dom.h"
#include "tests/frame/offline/OfflineSurvey.h"

namespace change_rules {

using State = std::map<std::wstring, double>;

enum class RuleKind { Ordered, Modes, Choice, Lock, OutOfServiceOnly, ResourceMode, ValueGate };

inline constexpr RuleKind kRuleKinds[] = {RuleKind::Ordered,          RuleKind::Modes,        RuleKind::Choice,
                                          RuleKind::Lock,             RuleKind::OutOfServiceOnly,
                                          RuleKind::ResourceMode,     RuleKind::ValueGate};

inline const char* KindName(RuleKind kind) {
  switch (kind) {
    case RuleKind::Ordered: return "ordered pair";
    case RuleKind::Modes: return "modes";
    case RuleKind::Choice: return "choice list";
    case RuleKind::Lock: return "write lock";
    case RuleKind::OutOfServiceOnly: return "written only out of service";
    case RuleKind::ResourceMode: return "resource block's mode";
    case RuleKind::ValueGate: return "written only where another item allows";
  }
  return "?";
}

// Where a rule was found.
inline constexpr char kConfigurationLimit[] = "the configuration's limit from another item";
inline constexpr char kDeviceRecord[] = "the simulated transmitter's record";
inline constexpr char kDtmChoiceList[] = "this DTM's choice list";
inline constexpr char kDeviceWriteRule[] = "the simulated transmitter's write rule";
inline constexpr char kDeviceBehaviour[] = "what the simulated transmitter takes, asked item by item";

struct Rule {
  RuleKind kind = RuleKind::Ordered;
  // Ordered: the lower and the upper item; Modes: the target and the
  // permitted modes; Choice: the choice and the item whose list follows it;
  // Lock: the lock and the item moved with it; OutOfServiceOnly: the
  // block's target mode and the item moved with it; ResourceMode: the
  // resource block's target mode and an item of a block that follows it
  // Out of Service; ValueGate: the item whose value allows the other to be
  // written, and that other item.
  std::wstring first, second;
  std::set<std::string> sources;
  // The block whose actual mode the moved item needs (empty: none), found in
  // Auto, Manual, Out of Service and held where the moves vary it.
  std::wstring block;
  // ValueGate: the values of the first item with which the device takes a
  // write of the second, those with which it refuses it, and those whose
  // write puts the second back to its initial value.
  std::set<double> allowing, forbidding, resetting;
  // Choice: the entries (codes) the dependent list offers for each choice.
  std::map<long, std::set<long>> entries;
  // Why a user cannot move the pair (empty: movable).
  std::string notMovable;
  // Lock: the locked value; OutOfServiceOnly: the items written only out of
  // service, the settable ones first (the one moved is chosen among them).
  double locked = 0;
  std::vector<std::wstring> bound;

  std::string Name() const {
    return std::string(KindName(kind)) + " " + platform::Narrow(first) + "/" + platform::Narrow(second) +
           (block.empty() || kind == RuleKind::OutOfServiceOnly ? "" : " (block " + platform::Narrow(block) + ")");
  }
};

struct EnumEntry {
  long code = 0;
  std::wstring label;      // as the user reads it
  std::wstring includeIf;  // the feature that offers it (empty: always)
};

struct Catalogue;
inline std::set<std::wstring> BlocksFollowingResource(const Catalogue& catalogue);

// What the data folder and the device table say, beside DataFolder's facts.
struct Catalogue {
  offline_survey::DataFolder folder;
  std::optional<frame::sim::ParameterTable> table;
  std::map<std::wstring, std::vector<EnumEntry>> entriesOf;     // by item
  std::map<std::wstring, std::set<std::wstring>> featureWatches;  // feature -> the items it watches
  std::map<std::wstring, double> initial;                       // a new device's values, by item
  std::set<std::wstring> keepsDeviceValue;  // items a download leaves as the device holds them unless changed offline
  std::set<std::wstring> followers;  // the blocks whose actual mode goes Out of Service with the resource block's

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
    for (const xml::Node& node : configuration.selectNodes(L"//downloadSection/downloadDataItem"))
      if (node.getAttribute(L"keepDeviceValue").value_or(L"") == L"true")
        catalogue.keepsDeviceValue.insert(node.getAttribute(L"name").value_or(L""));
    for (const xml::Node& feature : configuration.selectNodes(L"//featureSection/feature"))
      for (const xml::Node& item : feature.selectNodes(L"refreshRelation/refreshItem"))
        catalogue.featureWatches[feature.getAttribute(L"name").value_or(L"")].insert(
            item.getAttribute(L"name").value_or(L""));

    if (catalogue.table) {
      frame::sim::Transmitter device(*catalogue.table);
      for (const frame::sim::ItemSpec& item : catalogue.table->Items())
        if (const std::optional<double> value = device.ItemNumber(item.name)) catalogue.initial[item.name] = *value;
      catalogue.followers = BlocksFollowingResource(catalogue);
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

  // The modes a device takes a write of the item in (0: any).
  unsigned WriteModes(const std::wstring& name) const {
    const frame::sim::ItemSpec* device = DeviceItem(name);
    return device != nullptr ? device->parameter->writeModes : 0u;
  }

  // The block the item is of (empty: no item of the device).
  std::wstring BlockOf(const std::wstring& name) const {
    const frame::sim::ItemSpec* device = DeviceItem(name);
    return device != nullptr ? device->block->prefix : std::wstring();
  }

  // A member (TARGET, ACTUAL, PERMITTED) of a block's mode record (empty:
  // the block has none).
  std::wstring ModeItem(const std::wstring& block, const wchar_t* member) const {
    const frame::sim::BlockSpec* spec = table ? table->Block(block) : nullptr;
    const frame::sim::ParameterSpec* mode = spec != nullptr ? spec->Parameter(L"MODE_BLK") : nullptr;
    if (mode == nullptr) return {};
    for (const frame::sim::MemberSpec& m : mode->members)
      if (m.name == member) return mode->ItemName(m.subIndex);
    return {};
  }

  // The resource block's prefix (empty: none).
  std::wstring ResourceBlock() const {
    if (table)
      for (const frame::sim::BlockSpec& block : table->Blocks())
        if (block.kind == L"resource") return block.prefix;
    return {};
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

// ---- asking the simulated transmitter ---------------------------------------------

// A write through the device's own checks (lock, mode, values), as the bus
// carries it.
inline bool DeviceWrite(frame::sim::Transmitter& device, const frame::sim::ItemSpec& item, double value) {
  std::ostringstream text;
  text.precision(9);
  text << value;
  const std::optional<frame::sim::Bytes> bytes =
      frame::sim::EncodeText(item.type, item.length, platform::Widen(text.str()));
  return bytes && device.Write(item.index, static_cast<std::uint32_t>(item.subIndex), *bytes).ok();
}

inline bool TakeOutOfService(const Catalogue& catalogue, frame::sim::Transmitter& device, const std::wstring& block) {
  const frame::sim::ItemSpec* target = catalogue.DeviceItem(catalogue.ModeItem(block, L"TARGET"));
  return target != nullptr && DeviceWrite(device, *target, frame::sim::kModeOos);
}

// The blocks whose actual mode goes Out of Service with the resource block's.
inline std::set<std::wstring> BlocksFollowingResource(const Catalogue& catalogue) {
  std::set<std::wstring> following;
  const std::wstring resource = catalogue.ResourceBlock();
  if (!catalogue.table || resource.empty()) return following;
  frame::sim::Transmitter device(*catalogue.table);
  if (!TakeOutOfService(catalogue, device, resource)) return following;
  for (const frame::sim::BlockSpec& block : catalogue.table->Blocks()) {
    const std::wstring actual = catalogue.ModeItem(block.prefix, L"ACTUAL");
    if (block.prefix == resource || actual.empty()) continue;
    const std::optional<double> mode = device.ItemNumber(actual);
    if (mode && static_cast<unsigned>(*mode) == frame::sim::kModeOos) following.insert(block.prefix);
  }
  return following;
}

// A value of the item's parameter other than `held`: the next of its list,
// else one more or one less within its limits.
inline std::optional<double> OtherValueOf(const frame::sim::ItemSpec& item, double held) {
  const frame::sim::ParameterSpec& parameter = *item.parameter;
  for (double value : parameter.values)
    if (value != held) return value;
  if (!parameter.values.empty()) return std::nullopt;
  for (double value : {held + 1, held - 1})
    if ((!parameter.min || value >= *parameter.min) && (!parameter.max || value <= *parameter.max)) return value;
  return std::nullopt;
}

// The items whose writability depends on the value of another item of
// their block: for each item of a list of values (the write lock aside, a
// rule of its own), a new device with the block Out of Service is given each
// of its values, and every number of the block is written with another
// value than it holds (and back). Where some values let the device take that write and others do not,
// the pair is a gate; a forbidding value whose write moves the gated item
// back to its initial value resets it.
inline std::vector<Rule> FindValueGates(const Catalogue& catalogue) {
  std::vector<Rule> gates;
  if (!catalogue.table) return gates;
  using frame::sim::Access;
  for (const frame::sim::BlockSpec& block : catalogue.table->Blocks()) {
    if (catalogue.ModeItem(block.prefix, L"TARGET").empty()) continue;
    std::vector<const frame::sim::ItemSpec*> numbers;
    for (const frame::sim::ParameterSpec& parameter : block.parameters)
      if (parameter.IsSimple() && parameter.count == 0 && parameter.access == Access::ReadWrite &&
          frame::sim::IsNumericType(parameter.type))
        numbers.push_back(catalogue.DeviceItem(parameter.ItemName(0)));
    for (const frame::sim::ParameterSpec& gating : block.parameters) {
      if (!gating.IsSimple() || gating.values.size() < 2 || gating.access != Access::ReadWrite) continue;
      if (block.kind == L"resource" && gating.name == L"WRITE_LOCK") continue;
      const std::wstring gatingItem = gating.ItemName(0);
      std::map<const frame::sim::ItemSpec*, std::set<double>> takenWith;
      for (double value : gating.values) {
        frame::sim::Transmitter device(*catalogue.table);
        if (!TakeOutOfService(catalogue, device, block.prefix)) break;
        std::ostringstream text;
        text.precision(9);
        text << value;
        if (!device.SetItem(gatingItem, platform::Widen(text.str()))) continue;
        for (const frame::sim::ItemSpec* item : numbers) {
          if (item == nullptr || item->name == gatingItem) continue;
          const std::optional<double> held = device.ItemNumber(item->name);
          const std::optional<double> other = held ? OtherValueOf(*item, *held) : std::nullopt;
          // (A value written as the device holds it changes nothing: the
          // write of another one is what the device may bar.)
          if (other && DeviceWrite(device, *item, *other)) {
            takenWith[item].insert(value);
            DeviceWrite(device, *item, *held);
          }
        }
      }
      for (const auto& [item, values] : takenWith) {
        if (values.size() == gating.values.size()) continue;
        Rule gate{RuleKind::ValueGate, gatingItem, item->name, {kDeviceBehaviour}};
        gate.block = item->parameter->writeModes != 0 ? block.prefix : std::wstring();
        gate.allowing = values;
        for (double value : gating.values) {
          if (values.contains(value)) continue;
          gate.forbidding.insert(value);
          // Does writing the value move the gated item back?
          frame::sim::Transmitter device(*catalogue.table);
          const std::optional<double> initial = device.ItemNumber(item->name);
          if (!initial || !TakeOutOfService(catalogue, device, block.prefix)) continue;
          std::ostringstream text;
          text.precision(9);
          text << *values.begin();
          device.SetItem(gatingItem, platform::Widen(text.str()));
          const frame::sim::ItemSpec* gatingSpec = catalogue.DeviceItem(gatingItem);
          const std::optional<double> other = OtherValueOf(*item, *initial);
          if (gatingSpec != nullptr && other && DeviceWrite(device, *item, *other) &&
              DeviceWrite(device, *gatingSpec, value) && device.ItemNumber(item->name) == initial)
            gate.resetting.insert(value);
        }
        gates.push_back(std::move(gate));
      }
    }
  }
  return gates;
}

// ---- finding the rules ------------------------------------------------------------

inline void AddRule(std::vector<Rule>& rules, Rule rule) {
  for (Rule& known : rules) {
    if (known.kind == rule.kind && known.first == rule.first && known.second == rule.second &&
        known.block == rule.block) {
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
  const std::set<std::wstring>& following = catalogue.followers;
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
          AddRule(rules, lock);
          // The lock with the items of each block a device takes only in
          // some of the block's modes: the lock must be open, and the block
          // in such a mode, when they are written.
          for (const frame::sim::BlockSpec& gated : catalogue.table->Blocks()) {
            Rule withMode{RuleKind::Lock, lock.first, {}, {kDeviceWriteRule}};
            withMode.locked = lock.locked;
            withMode.block = gated.prefix;
            for (const frame::sim::ParameterSpec& other : gated.parameters)
              if (other.IsSimple() && other.writeModes != 0 && (other.writeModes & frame::sim::kModeAuto) == 0 &&
                  catalogue.WhyNotSettable(other.ItemName(0)).empty())
                withMode.bound.push_back(other.ItemName(0));
            if (!withMode.bound.empty()) AddRule(rules, std::move(withMode));
          }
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
      gate.block = block.prefix;
      // Numbers first, then items with a list of values.
      std::stable_sort(settable.begin(), settable.end(), [&](const std::wstring& a, const std::wstring& b) {
        return catalogue.DeviceItem(a)->parameter->values.empty() && !catalogue.DeviceItem(b)->parameter->values.empty();
      });
      gate.bound = settable;
      gate.bound.insert(gate.bound.end(), others.begin(), others.end());
      if (settable.empty()) gate.notMovable = "no item it binds is settable";
      AddRule(rules, gate);
      // The resource block's mode with the same items, where the block
      // follows the resource block Out of Service.
      if (following.contains(block.prefix) && !settable.empty()) {
        Rule resource{RuleKind::ResourceMode, catalogue.ModeItem(catalogue.ResourceBlock(), L"TARGET"), {},
                      {kDeviceBehaviour}};
        resource.block = block.prefix;
        resource.bound = settable;
        AddRule(rules, std::move(resource));
      }
    }
  }
  for (Rule& gate : FindValueGates(catalogue)) AddRule(rules, std::move(gate));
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

// ---- the device as a change finds it ----------------------------------------------

inline std::optional<double> ValueIn(const State& state, const std::wstring& item, const Catalogue& catalogue) {
  if (auto found = state.find(item); found != state.end()) return found->second;
  if (auto found = catalogue.initial.find(item); found != catalogue.initial.end()) return found->second;
  return std::nullopt;
}

// The one mode a block is in when its target names several: the highest bit.
inline unsigned OneMode(unsigned modes) {
  for (unsigned bit = 0x80; bit != 0; bit >>= 1)
    if ((modes & bit) != 0) return bit;
  return 0;
}

// The actual mode a block shows in a device of these items: Out of Service
// where it follows the resource block there, else the mode of its target.
inline unsigned ActualMode(const State& device, const std::wstring& block, const Catalogue& catalogue,
                           const std::set<std::wstring>& followers) {
  const std::wstring resource = catalogue.ResourceBlock();
  if (block != resource && followers.contains(block)) {
    const std::optional<double> resourceTarget = ValueIn(device, catalogue.ModeItem(resource, L"TARGET"), catalogue);
    if (resourceTarget && (static_cast<unsigned>(*resourceTarget) & frame::sim::kModeOos) != 0)
      return frame::sim::kModeOos;
  }
  const std::optional<double> target = ValueIn(device, catalogue.ModeItem(block, L"TARGET"), catalogue);
  return target ? OneMode(static_cast<unsigned>(*target)) : 0u;
}

// The device a row sets up: the items the change names as found, the items
// around them (the modes of the blocks they need), a block whose target mode
// neither gives held Out of Service where the change names items the block
// takes only then, and each named block's actual mode as its target's (the
// device itself takes a block Out of Service with the resource block).
inline State FoundDevice(const State& pair, const State& around, const Catalogue& catalogue) {
  State device = around;
  for (const auto& [item, value] : pair) device[item] = value;
  for (const auto& [item, value] : pair) {
    const std::wstring block = catalogue.OutOfServiceBlock(item);
    const std::wstring target = block.empty() ? std::wstring() : catalogue.ModeItem(block, L"TARGET");
    if (!target.empty() && !device.contains(target)) device[target] = frame::sim::kModeOos;
  }
  if (catalogue.table) {
    for (const frame::sim::BlockSpec& block : catalogue.table->Blocks()) {
      const std::wstring target = catalogue.ModeItem(block.prefix, L"TARGET");
      if (target.empty() || !device.contains(target)) continue;
      device[catalogue.ModeItem(block.prefix, L"ACTUAL")] = OneMode(static_cast<unsigned>(device.at(target)));
    }
  }
  return device;
}

// ---- what a device and this DTM take ------------------------------------------------

// Whether the value rule holds in `state` (items it lacks hold as a new
// device has them). The write rules bind a change, not a state: see Judged.
inline bool Holds(const Rule& rule, const State& state, const Catalogue& catalogue) {
  const std::optional<double> first = ValueIn(state, rule.first, catalogue), second = ValueIn(state, rule.second, catalogue);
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
    case RuleKind::ValueGate:
      // A value that puts the gated item back to its initial value leaves
      // no other value beside it.
      return !rule.resetting.contains(*first) || catalogue.initial.find(rule.second) == catalogue.initial.end() ||
             *second == catalogue.initial.at(rule.second);
    case RuleKind::Lock:
    case RuleKind::OutOfServiceOnly:
    case RuleKind::ResourceMode:
      return true;
  }
  return true;
}

// A change is taken whole or refused whole, never half.
enum class Verdict { Taken, Refused };

// Who judges the change: the device (`write`, an online Apply), the data set
// (an offline Apply: it holds values, the device's modes and lock are the
// download's), or the download (one change of the whole data set, planned
// as a `write` is).
enum class Judge { Device, DataSet, Download };

// Beyond the items a change names, the device it meets: the items set
// around them (block modes) and the blocks whose actual mode holds whatever
// they are told.
struct Surroundings {
  State around;
  std::set<std::wstring> held;
};

// The verdict on a change from `found` to `chosen`. Refused where a value it
// sets is not one its item takes, or where a rule that binds an item it sets
// fails in the state it leaves. On the device (and in a download) also where
// a write cannot have what it needs of the device:
// - the write lock open: refused while the device stays locked throughout
//   (the change opens it first where it unlocks, and closes it last where it
//   locks);
// - its block's actual mode among those the item is written in: met where the
//   block is found in such a mode (the resource block may hold it Out of
//   Service), else provided by taking the block Out of Service - which a held
//   block never goes;
// - another item's value: met where that item allows the write as found or
//   as chosen (the change writes it first).
inline Verdict Judged(const State& found, const State& chosen, const std::vector<Rule>& rules,
                      const Catalogue& catalogue, Judge judge, const Surroundings& surroundings = {}) {
  State end = found;
  std::set<std::wstring> changed;
  for (const auto& [item, value] : chosen) {
    if (auto held = found.find(item); held == found.end() || held->second != value) changed.insert(item);
    end[item] = value;
  }
  for (const std::wstring& item : changed)
    if (!catalogue.TakesValue(item, end.at(item))) return Verdict::Refused;
  for (const Rule& rule : rules)
    if ((changed.contains(rule.first) || changed.contains(rule.second)) && !Holds(rule, end, catalogue))
      return Verdict::Refused;
  if (judge == Judge::DataSet) return Verdict::Taken;

  const State device = FoundDevice(found, surroundings.around, catalogue);
  State after = device;
  for (const auto& [item, value] : chosen) after[item] = value;
  const std::set<std::wstring>& followers = catalogue.followers;
  for (const Rule& rule : rules) {
    if (rule.kind != RuleKind::Lock) continue;
    const bool lockedThroughout =
        ValueIn(device, rule.first, catalogue) == rule.locked && ValueIn(after, rule.first, catalogue) == rule.locked;
    if (lockedThroughout && std::any_of(changed.begin(), changed.end(), [&](const auto& i) { return i != rule.first; }))
      return Verdict::Refused;
  }
  for (const std::wstring& item : changed) {
    const unsigned modes = catalogue.WriteModes(item);
    const std::wstring block = catalogue.BlockOf(item);
    if (modes != 0 && (ActualMode(device, block, catalogue, followers) & modes) == 0 &&
        surroundings.held.contains(block))
      return Verdict::Refused;
    for (const Rule& rule : rules) {
      if (rule.kind != RuleKind::ValueGate || rule.second != item) continue;
      const std::optional<double> before = ValueIn(device, rule.first, catalogue);
      const std::optional<double> chosenGate = ValueIn(after, rule.first, catalogue);
      if (!(before && rule.allowing.contains(*before)) && !(chosenGate && rule.allowing.contains(*chosenGate)))
        return Verdict::Refused;
    }
  }
  return Verdict::Taken;
}

// What a download leaves of a change it is given (one change planned as a
// `write` is, put back group by group): the whole change where it is
// taken; the state as found where a value is refused (the rule binds the
// pair into one group) or the device stays locked; where a write's block
// mode cannot be had (a held block), that item as found, with its block's
// target and permitted modes as found and the write lock as found (it closes
// only when every other write was taken), and the other writes - the
// resource block's target among them - as chosen.
inline State DownloadLeaves(const State& found, const State& chosen, const std::vector<Rule>& rules,
                            const Catalogue& catalogue, const Surroundings& surroundings = {}) {
  if (Judged(found, chosen, rules, catalogue, Judge::Download, surroundings) == Verdict::Taken) return chosen;
  // Refused for a value, the lock or another item's value: the whole pair.
  State unmet = chosen;
  const State device = FoundDevice(found, surroundings.around, catalogue);
  std::set<std::wstring> putBack;
  for (const auto& [item, value] : chosen) {
    if (found.contains(item) && found.at(item) == value) continue;
    const unsigned modes = catalogue.WriteModes(item);
    const std::wstring block = catalogue.BlockOf(item);
    if (modes == 0 || (ActualMode(device, block, catalogue, catalogue.followers) & modes) != 0 ||
        !surroundings.held.contains(block))
      continue;
    putBack.insert(item);
    putBack.insert(catalogue.ModeItem(block, L"TARGET"));
    putBack.insert(catalogue.ModeItem(block, L"PERMITTED"));
  }
  if (putBack.empty()) return found;
  for (const Rule& rule : rules)
    if (rule.kind == RuleKind::Lock) putBack.insert(rule.first);
  for (auto& [item, value] : unmet)
    if (putBack.contains(item) && found.contains(item)) value = found.at(item);
  // What is left must itself be taken, else nothing is.
  return Judged(found, unmet, rules, catalogue, Judge::Download, surroundings) == Verdict::Taken ? unmet : found;
}

// Whether the change is taken.
inline bool Takes(const State& found, const State& chosen, const std::vector<Rule>& rules, const Catalogue& catalogue,
                  Judge judge = Judge::Device, const Surroundings& surroundings = {}) {
  return Judged(found, chosen, rules, catalogue, judge, surroundings) == Verdict::Taken;
}

}  // namespace change_rules
