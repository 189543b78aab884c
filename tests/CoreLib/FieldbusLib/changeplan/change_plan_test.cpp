// The plan of a change against a small device that checks every write the
// way a transmitter does: a write lock that refuses every other write while
// closed, a block whose items it takes only Out of Service and whose actual
// mode follows its target (and is Out of Service while the resource block
// is), a trim point it takes only under the user's calibration method, and a
// range whose ends it takes only in order, and a block target it takes only
// among the block's permitted modes (which hold the target and Out of
// Service). Each case runs the change and
// reads the whole device back: the chosen values where the change went
// through, the device as found where it did not - never a mix - with every
// block in its mode as found or as chosen.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "CoreLib/DtmLib/ValueRules.h"
#include "CoreLib/FieldbusLib/ChangePlan.h"
#include "platform/com/bstr.h"
#include "platform/log.h"

namespace change_plan_test {
namespace {

using DtmLib::ChangeRules;
using DtmLib::ChangeUndo;
namespace Status = DtmLib::Status;

constexpr long kOut = 128;
constexpr long kAuto = 8;
constexpr long kManual = 16;
constexpr long kLocked = 2;
constexpr long kUserTrim = 104;
constexpr long kFactoryTrim = 103;

long Number(const VARIANT& value) {
  com::Variant number;
  if (FAILED(VariantChangeType(number.get(), &value, 0, VT_I4))) return -1;
  return number.raw().lVal;
}

// A block's target is one of its permitted modes, which hold Out of Service.
bool ModesRefused(long target, long permitted) { return (target & ~permitted) != 0 || (permitted & kOut) == 0; }

// The rules between the device's items, as the DTM states them.
class Rules final : public ChangeRules {
 public:
  std::vector<std::wstring> RelatedItems(const std::wstring& item) override {
    if (item == L"lo") return {L"hi"};
    if (item == L"hi") return {L"lo"};
    if (item == L"b_target") return {L"b_permitted"};
    if (item == L"b_permitted") return {L"b_target"};
    return {};
  }
  ValueOf StateAfter(const DtmLib::ItemValueCollection& change, ValueOf held) override {
    std::map<std::wstring, com::Variant> own;
    for (const DtmLib::ItemValue& value : change) own.insert_or_assign(value.GetName(), com::Variant(value.Value()));
    return [own, held](const std::wstring& name) -> std::optional<com::Variant> {
      if (auto found = own.find(name); found != own.end()) return found->second;
      return held(name);
    };
  }
  std::wstring StepRefusal(const std::wstring& item, const VARIANT& value, const ValueOf& state) override {
    if (item == L"b_target" || item == L"b_permitted") {
      const std::optional<com::Variant> other = state(item == L"b_target" ? L"b_permitted" : L"b_target");
      if (!other) return {};
      const long target = item == L"b_target" ? Number(value) : Number(other->raw());
      const long permitted = item == L"b_target" ? Number(other->raw()) : Number(value);
      return ModesRefused(target, permitted) ? L"the target is not a permitted mode" : L"";
    }
    if (item != L"lo" && item != L"hi") return {};
    const std::optional<com::Variant> other = state(item == L"lo" ? L"hi" : L"lo");
    if (!other) return {};
    const long mine = Number(value);
    const long theirs = Number(other->raw());
    return (item == L"lo" ? mine > theirs : mine < theirs) ? L"the range's ends are reversed" : L"";
  }
  std::optional<ModeGate> WriteModeGate(const std::wstring& item) override {
    if (item == L"gated" || item == L"lo" || item == L"hi" || item == L"point")
      return ModeGate{L"b", L"b_target", L"b_actual", static_cast<std::uint64_t>(kOut), L"r_target", L"r_actual"};
    return std::nullopt;
  }
  std::vector<ValueNeed> ValueNeeds(const std::wstring& item) override {
    if (item == L"point") return {{L"method", com::Variant::I4(kUserTrim)}};
    return {};
  }
  std::optional<com::Variant> WayValue(const std::wstring& item, const VARIANT& value, const ValueOf& state) override {
    const std::optional<com::Variant> held = state(item);
    if (item != L"b_permitted" || !held) return std::nullopt;
    const long way = Number(held->raw()) | Number(value);
    if (way == Number(held->raw()) || way == Number(value)) return std::nullopt;
    return com::Variant::I4(way);
  }
  std::wstring WriteLockItem() override { return L"lock"; }
  bool LocksWrites(const VARIANT& value) override { return Number(value) == kLocked; }
  bool SameValue(const std::wstring&, const VARIANT& held, const VARIANT& value) override {
    return Number(held) == Number(value);
  }
  std::wstring ItemLabel(const std::wstring& item) override { return item; }
};

// The device: every write checked against what it holds at that moment.
class Device final : public FieldbusLib::ChangeDevice {
 public:
  std::map<std::wstring, long> values = {{L"lock", 1},     {L"b_target", kAuto}, {L"r_target", kAuto},
                                         {L"gated", 0},    {L"other", 0},        {L"method", kFactoryTrim},
                                         {L"point", 0},    {L"lo", 0},           {L"hi", 100},
                                         {L"b_permitted", kOut | kAuto | kManual}};
  std::set<std::wstring> refused;  // "item=value" or "item": the device refuses it
  std::set<std::wstring> ignored;  // items whose writes the device answers as taken but does not keep
  std::size_t reads = 0;           // the reads the device answered
  bool holdBlock = false;          // the block's actual mode never follows its target
  bool linkLostAfterFirst = false; // nothing is answered after the first write
  // The block takes this long to go Out of Service (it leaves at once).
  platform::Clock::Duration outDelay{};
  // The request is cancelled once this many writes were taken.
  std::optional<std::size_t> cancelAfter;
  bool factoryResets = false;      // the factory calibration method restores the point (0)
  std::vector<std::wstring> log;   // the writes taken, "item=value", in their order
  const std::vector<FieldbusLib::ChangeStep>* steps = nullptr;

  long Actual(const std::wstring& block) {
    if (block == L"b" && Out(values[L"r_target"])) return kOut;
    if (block == L"b" && holdBlock) return heldActual;
    if (block == L"b" && Out(values[L"b_target"]) && platform::Clock::Now() < outSince + outDelay) return leftFrom;
    return OneMode(values[block + L"_target"]);
  }
  long heldActual = kAuto;
  platform::Clock::Duration outSince{};
  long leftFrom = kAuto;  // the mode the block is on its way Out of Service from

  std::map<std::wstring, com::Variant> Read(const std::vector<std::wstring>& names) override {
    ++reads;
    std::map<std::wstring, com::Variant> read;
    for (const std::wstring& name : names) {
      if (name == L"b_actual") {
        read.emplace(name, com::Variant::I4(Actual(L"b")));
      } else if (name == L"r_actual") {
        read.emplace(name, com::Variant::I4(OneMode(values[L"r_target"])));
      } else if (auto found = values.find(name); found != values.end()) {
        read.emplace(name, com::Variant::I4(found->second));
      }
    }
    return read;
  }
  DtmLib::ItemResultCollection Send(std::size_t index) override {
    DtmLib::ItemResultCollection results;
    if (Cancelled()) return results;
    for (const DtmLib::ItemValue& value : (*steps)[index].values) results.Add(SendOne(value.GetName(), value.Value()));
    return results;
  }
  DtmLib::ItemResult SendOne(const std::wstring& item, const VARIANT& value) override {
    const long number = Number(value);
    if (linkLostAfterFirst && !log.empty()) return DtmLib::ItemResult(item, Status::kCommunicationError);
    const std::wstring write = item + L"=" + std::to_wstring(number);
    if (refused.count(write) != 0 || refused.count(item) != 0) return Refuse(item);
    if (item != L"lock" && values[L"lock"] == kLocked) return Refuse(item);
    if ((item == L"gated" || item == L"lo" || item == L"hi" || item == L"point") && !Out(Actual(L"b")))
      return Refuse(item);
    if (item == L"point" && values[L"method"] != kUserTrim) return Refuse(item);
    if (item == L"b_target" && ModesRefused(number, values[L"b_permitted"])) return Refuse(item);
    if (item == L"b_permitted" && ModesRefused(values[L"b_target"], number)) return Refuse(item);
    if (item == L"lo" && number > values[L"hi"]) return Refuse(item);
    if (item == L"hi" && number < values[L"lo"]) return Refuse(item);
    if (item == L"b_target" && Out(number) && !Out(values[item])) {
      leftFrom = Actual(L"b");
      outSince = platform::Clock::Now();
    }
    if (ignored.count(item) == 0) values[item] = number;
    if (item == L"method" && number == kFactoryTrim && factoryResets) values[L"point"] = 0;
    log.push_back(write);
    return DtmLib::ItemResult(item, Status::kSuccess);
  }
  bool Cancelled() override { return cancelAfter && log.size() >= *cancelAfter; }
  bool PauseUntil(platform::Clock::Duration until) override {
    platform::Clock::Advance(until - platform::Clock::Now());
    return !Cancelled();
  }

 private:
  static bool Out(long mode) { return (mode & kOut) != 0; }
  static long OneMode(long target) { return Out(target) ? kOut : target; }
  static DtmLib::ItemResult Refuse(const std::wstring& item) {
    return DtmLib::ItemResult(item, Status::kDeviceErrorFirst, com::Bstr(L"refused").get());
  }
};

std::vector<FieldbusLib::ChangeStep> StepsOf(const std::vector<std::pair<std::wstring, long>>& change) {
  std::vector<FieldbusLib::ChangeStep> steps;
  for (const auto& [item, value] : change) {
    FieldbusLib::ChangeStep step;
    step.values.Add(DtmLib::ItemValue(item, com::Variant::I4(value).raw()));
    step.keys = {item};
    steps.push_back(std::move(step));
  }
  return steps;
}

// The plan of `steps` built and run on the device, on a stopped clock.
FieldbusLib::ChangePlan::Outcome RunPlan(FieldbusLib::ChangeDevice& device,
                                         const std::vector<FieldbusLib::ChangeStep>& steps, ChangeUndo undo) {
  Rules rules;
  platform::ScopedStoppedClock stopped;
  FieldbusLib::ChangePlan plan(rules, steps, undo);
  plan.Build(device);
  return plan.Run(device);
}

std::string Text(const std::map<std::wstring, long>& values) {
  std::string text;
  for (const auto& [item, value] : values) text += platform::Narrow(item) + "=" + std::to_string(value) + " ";
  return text;
}

struct Case {
  std::string name;
  std::map<std::wstring, long> device;  // set before the change
  std::vector<std::pair<std::wstring, long>> change;
  std::set<std::wstring> refused;
  bool holdBlock = false;
  bool taken = true;  // the device ends as chosen (else as found)
};

// Runs the case in every order of its values; the device ends as chosen
// (every other item as found) or as found, and a change that was not taken
// says so in a result.
void RunCase(const Case& c, ChangeUndo undo) {
  std::vector<std::pair<std::wstring, long>> change = c.change;
  std::sort(change.begin(), change.end());
  do {
    std::string order;
    for (const auto& [item, value] : change) order += platform::Narrow(item) + " ";
    SCOPED_TRACE(c.name + ", in the order " + order);
    Device device;
    for (const auto& [item, value] : c.device) device.values[item] = value;
    device.refused = c.refused;
    device.heldActual = device.Actual(L"b");  // where a held block stays
    device.holdBlock = c.holdBlock;
    const std::vector<FieldbusLib::ChangeStep> steps = StepsOf(change);
    device.steps = &steps;
    const std::map<std::wstring, long> found = device.values;
    const FieldbusLib::ChangePlan::Outcome outcome = RunPlan(device, steps, undo);

    std::map<std::wstring, long> expected = found;
    if (c.taken)
      for (const auto& [item, value] : c.change) expected[item] = value;
    std::string log;
    for (const std::wstring& write : device.log) log += platform::Narrow(write) + " ";
    EXPECT_EQ(device.values, expected) << "found " << Text(found) << "\nnow   " << Text(device.values)
                                       << "\nwrites " << log;
    bool allWritten = outcome.others.empty();
    for (const DtmLib::ItemResultCollection& results : outcome.results) {
      if (results.empty()) allWritten = false;
      for (const DtmLib::ItemResult& result : results)
        if (!DtmLib::IsWrittenStatus(result.GetStatus())) allWritten = false;
    }
    EXPECT_EQ(allWritten, c.taken) << log;
  } while (std::next_permutation(change.begin(), change.end()));
}

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"a gated item, its block in Auto", {}, {{L"gated", 5}, {L"other", 7}}, {}, false, true},
      {"a gated item, its block in Manual", {{L"b_target", kManual}}, {{L"gated", 5}, {L"other", 7}}, {}, false, true},
      {"the lock closed with a gated item", {}, {{L"lock", kLocked}, {L"gated", 5}}, {}, false, true},
      {"the lock opened for a gated item", {{L"lock", kLocked}}, {{L"lock", 1}, {L"gated", 5}}, {}, false, true},
      {"the lock closed with a range", {}, {{L"lock", kLocked}, {L"lo", 200}, {L"hi", 300}}, {}, false, true},
      {"the resource block's Auto with a gated item it held Out of Service", {{L"r_target", kOut}},
       {{L"r_target", kAuto}, {L"gated", 5}}, {}, false, true},
      {"the block's Auto with a gated item", {{L"b_target", kOut}}, {{L"b_target", kAuto}, {L"gated", 5}}, {}, false,
       true},
      {"the block Out of Service by the change", {}, {{L"b_target", kOut}, {L"gated", 5}}, {}, false, true},
      {"the method with the trim point it allows", {}, {{L"point", 5}, {L"method", kUserTrim}}, {}, false, true},
      {"the block held in Auto, the lock closing", {}, {{L"lock", kLocked}, {L"gated", 5}}, {}, true, false},
      {"the block held in Manual, with another value", {{L"b_target", kManual}}, {{L"gated", 5}, {L"other", 7}}, {},
       true, false},
      {"the device refuses to take the block out", {}, {{L"gated", 5}, {L"other", 7}}, {L"b_target=128"}, false, false},
      {"the device refuses the trim point", {}, {{L"point", 5}, {L"method", kUserTrim}}, {L"point"}, false, false},
      {"the device refuses the lock", {}, {{L"lock", kLocked}, {L"other", 7}, {L"gated", 5}}, {L"lock"}, false,
       false},
      // The way back opens nothing anew: the lock the change opened closes
      // only after the block went back to its mode.
      {"the lock opened for a gated item, another value refused", {{L"lock", kLocked}},
       {{L"lock", 1}, {L"gated", 5}, {L"other", 7}}, {L"other"}, false, false},
      {"the lock opened for a range, its other end refused", {{L"lock", kLocked}},
       {{L"lock", 1}, {L"lo", 10}, {L"hi", 300}}, {L"hi=300"}, false, false},

      {"the device refuses one end of a range", {}, {{L"lo", 200}, {L"hi", 300}, {L"other", 7}}, {L"hi=300"}, false,
       false},
      // Neither the target nor the permitted modes is taken beside the other
      // as held: the permitted modes go on the way through both.
      {"the target to a mode only the new permitted modes hold", {{L"b_permitted", kOut | kAuto}},
       {{L"b_target", kManual}, {L"b_permitted", kOut | kManual}}, {}, false, true},
      {"the same, the device refusing the permitted modes chosen", {{L"b_permitted", kOut | kAuto}},
       {{L"b_target", kManual}, {L"b_permitted", kOut | kManual}, {L"other", 7}},
       {L"b_permitted=" + std::to_wstring(kOut | kManual)}, false, false},
      {"the same, the device refusing the permitted modes on the way", {{L"b_permitted", kOut | kAuto}},
       {{L"b_target", kManual}, {L"b_permitted", kOut | kManual}, {L"other", 7}},
       {L"b_permitted=" + std::to_wstring(kOut | kAuto | kManual)}, false, false},
  };
  return cases;
}

TEST(ChangePlanTest, AChangeEndsAsChosenOrAsFoundWhateverItsOrder) {
  for (const Case& c : Cases()) RunCase(c, ChangeUndo::kWholeChange);
}

// A download puts back only the group the device refused and what needed
// it: the other groups stay written and say so.
TEST(ChangePlanTest, ADownloadPutsBackTheRefusedGroupAndWhatNeededIt) {
  struct GroupCase {
    std::string name;
    std::vector<std::pair<std::wstring, long>> change;
    std::set<std::wstring> refused;
    std::map<std::wstring, long> after;  // the items that end as chosen; the rest as found
    std::map<std::wstring, long> device = {};  // set before the change
    bool holdBlock = false;
  };
  const std::vector<GroupCase> cases = {
      {"a range refused, another value kept", {{L"lo", 200}, {L"hi", 300}, {L"other", 7}}, {L"hi=300"},
       {{L"other", 7}}},
      {"a method refused, the point that needs it not sent", {{L"method", kUserTrim}, {L"point", 5}, {L"other", 7}},
       {L"method"}, {{L"other", 7}}},
      {"the lock refused: nothing that needs it open", {{L"lock", 1}, {L"other", 7}}, {L"lock"}, {}},
      {"a block's modes refused after their way, another value kept",
       {{L"b_target", kManual}, {L"b_permitted", kOut | kManual}, {L"other", 7}},
       {L"b_permitted=" + std::to_wstring(kOut | kManual)},
       {{L"other", 7}},
       {{L"b_permitted", kOut | kAuto}}},
      // A block's target the change takes Out of Service goes back to the
      // mode it was found in where an item that needs that mode is not taken.
      {"the block Out of Service by the change, held: its target as found, another value kept",
       {{L"b_target", kOut}, {L"gated", 5}, {L"other", 7}},
       {},
       {{L"other", 7}},
       {},
       true},
      // The block's target goes back only after the last write of the other
      // groups that needs the mode it gave.
      {"the block Out of Service by the change, a range refused: the other groups written, its target as found",
       {{L"b_target", kOut}, {L"lo", 200}, {L"hi", 300}, {L"gated", 5}, {L"other", 7}},
       {L"hi=300"},
       {{L"gated", 5}, {L"other", 7}}},
      {"the block Out of Service by the change, its item refused: its target as found, another value kept",
       {{L"b_target", kOut}, {L"gated", 5}, {L"other", 7}},
       {L"gated"},
       {{L"other", 7}}},
  };
  for (const GroupCase& c : cases) {
    SCOPED_TRACE(c.name);
    Device device;
    if (c.name.find("lock refused") != std::string::npos) device.values[L"lock"] = kLocked;
    for (const auto& [item, value] : c.device) device.values[item] = value;
    device.refused = c.refused;
    device.heldActual = device.Actual(L"b");
    device.holdBlock = c.holdBlock;
    const std::vector<FieldbusLib::ChangeStep> steps = StepsOf(c.change);
    device.steps = &steps;
    const std::map<std::wstring, long> found = device.values;
    const FieldbusLib::ChangePlan::Outcome outcome = RunPlan(device, steps, ChangeUndo::kGroup);
    std::map<std::wstring, long> expected = found;
    for (const auto& [item, value] : c.after) expected[item] = value;
    EXPECT_EQ(device.values, expected) << Text(device.values);
    for (std::size_t i = 0; i < steps.size(); ++i) {
      const std::wstring& item = steps[i].values.at(0).GetName();
      ASSERT_FALSE(outcome.results[i].empty()) << platform::Narrow(item);
      EXPECT_EQ(DtmLib::IsWrittenStatus(outcome.results[i].at(0).GetStatus()), c.after.count(item) != 0)
          << platform::Narrow(item);
    }
  }
}

// A write kept back only because its change goes whole or not at all says
// which write was not taken and why; it never takes that reason for its own
// (the lock is no item its block takes only Out of Service). The write that
// was not taken keeps its own reason.
TEST(ChangePlanTest, AWriteKeptBackWithItsChangeNamesTheWriteNotTaken) {
  struct KeptCase {
    std::string name;
    std::vector<std::pair<std::wstring, long>> change;
    std::set<std::wstring> refused;
    bool holdBlock;
    std::wstring notTaken;  // the write not taken, named in the others' lines
    std::wstring reason;    // in every line
  };
  const KeptCase cases[] = {
      {"the block held, the lock closing after", {{L"gated", 5}, {L"lock", kLocked}}, {}, true, L"gated",
       L"did not get there in time"},
      {"the block refused Out of Service, the lock closing after", {{L"gated", 5}, {L"lock", kLocked}},
       {L"b_target=128"}, false, L"gated", L"refused to take the block of b_target Out of Service"},
  };
  for (const KeptCase& c : cases) {
    SCOPED_TRACE(c.name);
    Device device;
    device.refused = c.refused;
    device.heldActual = device.Actual(L"b");
    device.holdBlock = c.holdBlock;
    const std::vector<FieldbusLib::ChangeStep> steps = StepsOf(c.change);
    device.steps = &steps;
    const FieldbusLib::ChangePlan::Outcome outcome = RunPlan(device, steps, ChangeUndo::kWholeChange);
    ASSERT_EQ(outcome.results.size(), steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i) {
      const std::wstring& item = steps[i].values.at(0).GetName();
      SCOPED_TRACE(platform::Narrow(item));
      ASSERT_FALSE(outcome.results[i].empty());
      const DtmLib::ItemResult& result = outcome.results[i].at(0);
      EXPECT_EQ(result.GetStatus(), Status::kGroupNotSent);
      const std::wstring said = com::BstrToWString(result.Message());
      EXPECT_NE(said.find(c.reason), std::wstring::npos) << platform::Narrow(said);
      const std::wstring keptBack = L"the change is written whole or not at all, and " + c.notTaken +
                                    L" was not taken: ";
      EXPECT_EQ(said.starts_with(keptBack), item != c.notTaken) << platform::Narrow(said);
    }
  }
}

// A link lost part-way: the lines say the link was lost, never that the
// device refused, and what could not be put back is named as left changed.
TEST(ChangePlanTest, ALostLinkIsToldAsALostLink) {
  Device device;
  device.linkLostAfterFirst = true;
  const std::vector<FieldbusLib::ChangeStep> steps = StepsOf({{L"other", 7}, {L"lock", kLocked}});
  device.steps = &steps;
  const FieldbusLib::ChangePlan::Outcome outcome = RunPlan(device, steps, ChangeUndo::kWholeChange);
  ASSERT_EQ(outcome.results.size(), 2u);
  const DtmLib::ItemResult& other = outcome.results[0].at(0);
  const DtmLib::ItemResult& lock = outcome.results[1].at(0);
  EXPECT_EQ(other.GetStatus(), Status::kNotPutBack);
  const std::wstring said = com::BstrToWString(other.Message());
  EXPECT_NE(said.find(L"the link to the device was lost"), std::wstring::npos) << platform::Narrow(said);
  EXPECT_EQ(said.find(L"refused"), std::wstring::npos) << platform::Narrow(said);
  EXPECT_EQ(lock.GetStatus(), Status::kCommunicationError);
}

// A cancel puts back what was written as the way back of a failure does,
// and waits for each block it takes Out of Service as the change does: the
// block the change returned already goes out again, slowly, for the put-back.
TEST(ChangePlanTest, ACancelPutsBackAndWaitsForTheBlock) {
  Device device;
  device.outDelay = std::chrono::milliseconds(200);
  device.cancelAfter = 3;  // the block out, the gated item, the block back
  const std::vector<FieldbusLib::ChangeStep> steps = StepsOf({{L"gated", 5}, {L"other", 7}});
  device.steps = &steps;
  const std::map<std::wstring, long> found = device.values;
  const FieldbusLib::ChangePlan::Outcome outcome = RunPlan(device, steps, ChangeUndo::kWholeChange);
  std::string log;
  for (const std::wstring& write : device.log) log += platform::Narrow(write) + " ";
  EXPECT_TRUE(outcome.cancelled);
  EXPECT_EQ(device.values, found) << Text(device.values) << "\nwrites " << log;
  ASSERT_EQ(outcome.results.size(), 2u);
  EXPECT_EQ(outcome.results[0].at(0).GetStatus(), Status::kPutBack) << log;
  EXPECT_EQ(outcome.results[1].at(0).GetStatus(), Status::kGroupNotSent) << log;
  EXPECT_TRUE(outcome.others.empty()) << log;
}

// After the run each item's result tells what the device holds, as read
// back: a written status only for the value chosen, a put-back or a refusal
// only for the value as found, "not put back" for anything else; and a
// download's write of the value the device holds already is no write and
// needs no mode.
TEST(ChangePlanTest, EachResultTellsWhatTheDeviceHolds) {
  enum Told { kChosen, kFound, kNeither };
  struct TellCase {
    std::string name;
    std::map<std::wstring, long> device;
    std::vector<std::pair<std::wstring, long>> change;
    std::set<std::wstring> refused;
    bool factoryResets;
    std::vector<Told> told;           // by step
    std::vector<std::wstring> writes;  // the writes the device took, in order
    ChangeUndo undo = ChangeUndo::kWholeChange;
    std::set<std::wstring> ignored = {};
    std::wstring says = {};  // what the first step's result says, in part ("" not checked)
  };
  const std::vector<TellCase> cases = {
      {"a download's value held already, beside another",
       {},
       {{L"gated", 0}, {L"other", 7}},
       {},
       false,
       {kChosen, kChosen},
       {L"other=7"},
       ChangeUndo::kGroup},
      // The point written is not held once the method restores it: the
      // change is put back whole, the point after the method that allows it.
      {"the factory method written after the trim point it restores",
       {{L"method", kUserTrim}, {L"point", 3}},
       {{L"point", 5}, {L"method", kFactoryTrim}},
       {},
       true,
       {kFound, kFound},
       {L"b_target=128", L"point=5", L"b_target=8", L"method=103", L"method=104", L"b_target=128", L"point=3",
        L"b_target=8"}},
      // Taken Out of Service, the block could not go back to a mode its
      // permitted modes lack: it is not taken out, and what needs it is not sent.
      {"a block found in a mode it could not be returned to",
       {{L"b_target", kManual}, {L"b_permitted", kOut | kAuto}},
       {{L"gated", 5}, {L"other", 7}},
       {},
       false,
       {kFound, kFound},
       {}},
      {"a gated item's put-back refused: the block and the lock go back all the same",
       {},
       {{L"lock", kLocked}, {L"gated", 5}, {L"other", 7}},
       {L"other", L"gated=0"},
       false,
       {kFound, kNeither, kFound},
       {L"b_target=128", L"gated=5", L"b_target=8", L"b_target=128", L"b_target=8"}},
      // A value alone that needs nothing of the device is judged as every
      // other change: against the device as read first, and by what it holds
      // after.
      {"one value alone that the device holds already", {{L"other", 7}}, {{L"other", 7}}, {}, false, {kChosen}, {}},
      {"one value alone that the device answers as taken but does not keep",
       {},
       {{L"other", 7}},
       {},
       false,
       {kFound},
       {L"other=7"},
       ChangeUndo::kWholeChange,
       {L"other"},
       L"the device does not hold"},
  };
  for (const TellCase& c : cases) {
    SCOPED_TRACE(c.name);
    Device device;
    for (const auto& [item, value] : c.device) device.values[item] = value;
    device.refused = c.refused;
    device.ignored = c.ignored;
    device.factoryResets = c.factoryResets;
    const std::vector<FieldbusLib::ChangeStep> steps = StepsOf(c.change);
    device.steps = &steps;
    const std::map<std::wstring, long> found = device.values;
    const FieldbusLib::ChangePlan::Outcome outcome = RunPlan(device, steps, c.undo);
    EXPECT_EQ(device.log, c.writes);
    ASSERT_EQ(outcome.results.size(), steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i) {
      const auto& [item, value] = c.change[i];
      SCOPED_TRACE(platform::Narrow(item));
      ASSERT_EQ(outcome.results[i].size(), 1u);
      const DtmLib::StatusCode status = outcome.results[i].at(0).GetStatus();
      const long holds = device.values[item];
      switch (c.told[i]) {
        case kChosen:
          EXPECT_TRUE(DtmLib::IsWrittenStatus(status)) << status;
          EXPECT_EQ(holds, value);
          break;
        case kFound:
          EXPECT_TRUE(DtmLib::IsKeptStatus(status)) << status;
          EXPECT_EQ(holds, found.at(item));
          break;
        case kNeither:
          EXPECT_EQ(status, Status::kNotPutBack);
          break;
      }
    }
    if (!c.says.empty()) {
      const BSTR message = outcome.results[0].at(0).Message();
      const std::wstring text = message != nullptr ? message : L"";
      EXPECT_NE(text.find(c.says), std::wstring::npos) << platform::Narrow(text);
    }
    EXPECT_EQ(device.values[L"b_target"], found.at(L"b_target"));
    EXPECT_EQ(device.values[L"lock"], found.at(L"lock"));
  }
}

// A change of the DTM's own values only (held in its memory, never in the
// device) reads nothing of the device, before or after: the DTM writes such
// a value while it answers the device, where a read could not be answered.
// The same value as a device's item is read first and read back.
TEST(ChangePlanTest, OnlyAChangeOfTheDtmsOwnValuesLeavesTheDeviceUnread) {
  for (const bool inMemory : {true, false}) {
    SCOPED_TRACE(inMemory ? "the DTM's own value" : "a device's item");
    Device device;
    std::vector<FieldbusLib::ChangeStep> steps = StepsOf({{L"other", 7}});
    steps[0].inMemory = inMemory;
    device.steps = &steps;
    const FieldbusLib::ChangePlan::Outcome outcome = RunPlan(device, steps, ChangeUndo::kWholeChange);
    EXPECT_EQ(device.log, std::vector<std::wstring>{L"other=7"});
    ASSERT_EQ(outcome.results.size(), 1u);
    ASSERT_EQ(outcome.results[0].size(), 1u);
    EXPECT_TRUE(DtmLib::IsWrittenStatus(outcome.results[0].at(0).GetStatus()));
    // Read first, then read back.
    EXPECT_EQ(device.reads, inMemory ? 0u : 2u);
  }
}

}  // namespace
}  // namespace change_plan_test
