#include "CoreLib/FieldbusLib/ChangePlan.h"

#include <algorithm>
#include <chrono>
#include <numeric>
#include <set>

#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/ValueRules.h"
#include "platform/com/bstr.h"
#include "platform/win/clock.h"

namespace FieldbusLib {
namespace {

namespace Status = DtmLib::Status;
namespace ModeBits = DtmLib::ModeBits;
using DtmLib::ChangeRules;
using DtmLib::StatusCode;

std::wstring Joined(const std::vector<std::wstring>& parts) {
  std::wstring text;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i != 0) text += i + 1 == parts.size() ? L" and " : L", ";
    text += parts[i];
  }
  return text;
}

// The union of related steps.
class Groups {
 public:
  explicit Groups(std::size_t count) : parent_(count) { std::iota(parent_.begin(), parent_.end(), 0); }
  std::size_t Root(std::size_t i) {
    while (parent_[i] != i) i = parent_[i] = parent_[parent_[i]];
    return i;
  }
  void Join(std::size_t a, std::size_t b) {
    a = Root(a);
    b = Root(b);
    if (a != b) parent_[std::max(a, b)] = std::min(a, b);
  }

 private:
  std::vector<std::size_t> parent_;
};

std::wstring MessageOf(const DtmLib::ItemResult& result) {
  return result.Message() != nullptr ? com::BstrToWString(result.Message()) : std::wstring();
}

// A write that went out and whose end nothing tells (no answer, a broken
// link): not a refusal by the device.
bool LinkLost(StatusCode status) {
  return !DtmLib::IsWrittenStatus(status) && DtmLib::WriteMayHaveChanged(status) && !Status::IsDeviceError(status);
}

// Why a write that was not taken was not: the device's refusal with its
// words, or the link lost.
std::wstring NotTaken(const std::wstring& what, const DtmLib::ItemResult& result) {
  const std::wstring message = MessageOf(result);
  if (LinkLost(result.GetStatus())) return L"the link to the device was lost at " + what;
  return L"the device refused " + what + (message.empty() ? L"" : L" (" + message + L")");
}

template <typename T>
bool Holds(const std::vector<T>& list, const T& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

ChangePlan::ChangePlan(DtmLib::ChangeRules& rules, const std::vector<ChangeStep>& steps, DtmLib::ChangeUndo undo)
    : rules_(rules), steps_(steps), undo_(undo) {}

std::optional<com::Variant> ChangePlan::Held(const std::wstring& item) const {
  auto found = held_.find(item);
  if (found == held_.end()) return std::nullopt;
  return found->second;
}

std::optional<com::Variant> ChangePlan::Before(const std::wstring& item) const {
  // A value on the way is what the item's own write changes; a put-back
  // returns the item to it, and the way's put-back to the value as found.
  if (auto way = onTheWay_.find(item); way != onTheWay_.end()) return way->second;
  return Held(item);
}

std::optional<std::uint64_t> ChangePlan::BitsAfter(std::size_t step, const std::wstring& item) {
  const ChangeRules::ValueOf held = [this](const std::wstring& name) { return Held(name); };
  const std::optional<com::Variant> after = rules_.StateAfter(steps_[step].values, held)(item);
  return after ? DtmLib::BitsOf(after->raw()) : std::nullopt;
}

void ChangePlan::Build(ChangeDevice& device) {
  const std::size_t count = steps_.size();
  needs_.assign(count, {});
  providers_.assign(count, {});
  before_.assign(count, {});
  blocks_.clear();
  const std::wstring lockItem = rules_.WriteLockItem();

  // Groups: the steps a rule between items binds together, through the items
  // they change (two steps that change one item, a parameter and its bits,
  // are one group too).
  std::map<std::wstring, std::size_t> owner;
  std::vector<std::vector<std::wstring>> related(count);
  Groups groups(count);
  for (std::size_t i = 0; i < count; ++i) {
    for (const std::wstring& key : steps_[i].keys) {
      if (auto [first, added] = owner.emplace(key, i); !added) groups.Join(first->second, i);
      for (const std::wstring& other : rules_.RelatedItems(key)) related[i].push_back(other);
    }
  }
  for (std::size_t i = 0; i < count; ++i) {
    for (const std::wstring& other : related[i]) {
      if (auto found = owner.find(other); found != owner.end()) groups.Join(i, found->second);
    }
  }

  // What each step needs, by the rules' data.
  for (std::size_t i = 0; i < count; ++i) {
    StepNeeds& needs = needs_[i];
    needs.group = groups.Root(i);
    for (const DtmLib::ItemValue& value : steps_[i].values) {
      const std::wstring& name = value.GetName();
      if (!lockItem.empty() && name == lockItem)
        needs.lock = rules_.LocksWrites(value.Value()) ? StepNeeds::Lock::kCloses : StepNeeds::Lock::kOpens;
      if (const std::optional<ChangeRules::ModeGate> gate = rules_.WriteModeGate(name)) {
        const bool known = std::any_of(needs.gates.begin(), needs.gates.end(),
                                       [&gate](const ChangeRules::ModeGate& g) { return g.targetItem == gate->targetItem; });
        if (!known) needs.gates.push_back(*gate);
        BlockInfo& block = blocks_[gate->targetItem];
        block.gate = *gate;
        if (!Holds(block.gated, i)) block.gated.push_back(i);
      }
      for (ChangeRules::ValueNeed& need : rules_.ValueNeeds(name)) {
        const bool known = std::any_of(needs.values.begin(), needs.values.end(),
                                       [&need](const ChangeRules::ValueNeed& n) { return n.item == need.item; });
        if (!known) needs.values.push_back(std::move(need));
      }
    }
  }
  std::set<std::wstring> modeItems;
  for (const auto& [target, block] : blocks_) {
    modeItems.insert(target);
    if (!block.gate.resourceTargetItem.empty()) modeItems.insert(block.gate.resourceTargetItem);
  }
  for (std::size_t i = 0; i < count; ++i) {
    for (const std::wstring& key : steps_[i].keys)
      if (modeItems.count(key) != 0) needs_[i].targets.push_back(key);
  }

  // The held state: the device as it is at the start of the change, read
  // once for every item the plan judges by. A change of one write that needs
  // nothing of the device has nothing to order or put back: nothing is read
  // (a DTM writes such a value while it answers the device, where a read
  // could not be answered).
  const bool alone = count == 1 && needs_[0].gates.empty() && needs_[0].values.empty();
  std::vector<std::wstring> toRead;
  for (std::size_t i = 0; i < count; ++i) {
    toRead.insert(toRead.end(), steps_[i].keys.begin(), steps_[i].keys.end());
    toRead.insert(toRead.end(), related[i].begin(), related[i].end());
    for (const ChangeRules::ValueNeed& need : needs_[i].values) toRead.push_back(need.item);
  }
  for (const auto& [target, block] : blocks_) {
    for (const std::wstring* item :
         {&block.gate.targetItem, &block.gate.actualItem, &block.gate.resourceTargetItem, &block.gate.resourceActualItem})
      if (!item->empty()) toRead.push_back(*item);
  }
  std::sort(toRead.begin(), toRead.end());
  toRead.erase(std::unique(toRead.begin(), toRead.end()), toRead.end());
  held_.clear();
  if (!alone) held_ = device.Read(toRead);
  for (auto& [target, block] : blocks_) {
    block.foundTarget = Held(target);
    const std::optional<com::Variant> actual = Held(block.gate.actualItem);
    block.foundActual = actual ? DtmLib::BitsOf(actual->raw()) : std::nullopt;
  }

  Order();
  Provide();
}

void ChangePlan::Order() {
  const std::size_t count = steps_.size();
  auto precede = [this](std::size_t first, std::size_t then) {
    if (first != then && !Holds(before_[then], first)) before_[then].push_back(first);
  };
  auto provides = [this, &precede](std::size_t provider, std::size_t needer) {
    precede(provider, needer);
    if (!Holds(providers_[needer], provider)) providers_[needer].push_back(provider);
  };
  const ChangeRules::ValueOf held = [this](const std::wstring& name) { return Held(name); };

  for (std::size_t j = 0; j < count; ++j) {
    for (std::size_t i = 0; i < count; ++i) {
      if (i == j) continue;
      // The write lock: opened before every other write, closed after.
      if (needs_[i].lock == StepNeeds::Lock::kOpens && needs_[j].lock != StepNeeds::Lock::kOpens) provides(i, j);
      if (needs_[j].lock == StepNeeds::Lock::kCloses && needs_[i].lock != StepNeeds::Lock::kCloses) precede(i, j);
      // A block's mode: a target that gives a mode the item is taken in goes
      // before it, one that takes it away after. That one needs the item
      // taken: a block whose items were not all written keeps its modes as
      // found, never the new mode over the items as found.
      for (const ChangeRules::ModeGate& gate : needs_[j].gates) {
        for (const std::wstring& target : needs_[i].targets) {
          if (target == gate.targetItem) {
            const std::optional<std::uint64_t> bits = BitsAfter(i, target);
            if (bits && (*bits & gate.modes) != 0) {
              provides(i, j);
            } else {
              provides(j, i);
            }
          } else if (target == gate.resourceTargetItem) {
            const std::optional<std::uint64_t> bits = BitsAfter(i, target);
            if (bits && (*bits & ModeBits::kOutOfService) != 0 && (gate.modes & ModeBits::kOutOfService) != 0) {
              provides(i, j);
            } else {
              precede(j, i);
            }
          }
        }
      }
      // Another item's value.
      for (const ChangeRules::ValueNeed& need : needs_[j].values) {
        if (!Holds(steps_[i].keys, need.item)) continue;
        const std::optional<com::Variant> after = rules_.StateAfter(steps_[i].values, held)(need.item);
        if (after && rules_.SameValue(need.item, after->raw(), need.value.raw())) {
          provides(i, j);
        } else {
          precede(j, i);
        }
      }
    }
  }

  // The steps free to go (all that go before them placed), the first whose
  // values the rules between items take in the state the steps placed leave;
  // where none is free (needs that contradict each other) the change's order
  // decides, and where no order helps the device decides.
  std::map<std::wstring, com::Variant> now = held_;
  const ChangeRules::ValueOf nowOf = [&now](const std::wstring& name) -> std::optional<com::Variant> {
    auto value = now.find(name);
    if (value == now.end()) return std::nullopt;
    return value->second;
  };
  std::vector<bool> placed(count, false);
  order_.clear();
  ways_.clear();
  while (order_.size() < count) {
    std::vector<std::size_t> ready;
    for (std::size_t i = 0; i < count; ++i) {
      if (placed[i]) continue;
      if (std::all_of(before_[i].begin(), before_[i].end(), [&placed](std::size_t b) { return placed[b]; }))
        ready.push_back(i);
    }
    if (ready.empty()) {
      for (std::size_t i = 0; i < count && ready.empty(); ++i)
        if (!placed[i]) ready.push_back(i);
    }
    auto taken = [&](std::size_t i) {
      const ChangeRules::ValueOf after = rules_.StateAfter(steps_[i].values, nowOf);
      for (const DtmLib::ItemValue& value : steps_[i].values)
        if (!rules_.StepRefusal(value.GetName(), value.Value(), after).empty()) return false;
      return true;
    };
    auto pick = std::find_if(ready.begin(), ready.end(), taken);
    // None is taken in the state the steps placed leave: a value of one of
    // them on the way to its own, written first, that lets another go.
    for (auto way = ready.begin(); pick == ready.end() && way != ready.end(); ++way) {
      for (const DtmLib::ItemValue& value : steps_[*way].values) {
        const std::wstring& name = value.GetName();
        const std::optional<com::Variant> wayValue = rules_.WayValue(name, value.Value(), nowOf);
        if (!wayValue) continue;
        const std::optional<com::Variant> before = nowOf(name);
        now.insert_or_assign(name, *wayValue);
        pick = std::find_if(ready.begin(), ready.end(), [&](std::size_t i) { return i != *way && taken(i); });
        if (pick != ready.end()) {
          ways_.push_back({order_.size(), *way, name, *wayValue});
          break;
        }
        if (before) {
          now.insert_or_assign(name, *before);
        } else {
          now.erase(name);
        }
      }
    }
    const std::size_t i = pick != ready.end() ? *pick : ready.front();
    placed[i] = true;
    order_.push_back(i);
    const ChangeRules::ValueOf after = rules_.StateAfter(steps_[i].values, nowOf);
    std::map<std::wstring, std::optional<com::Variant>> next;
    for (const std::wstring& key : steps_[i].keys) next[key] = after(key);
    for (const auto& [key, value] : next) {
      if (value) {
        now.insert_or_assign(key, *value);
      } else {
        now.erase(key);
      }
    }
  }
}

void ChangePlan::Provide() {
  // Each block's mode as the writes placed so far leave it: its own target's
  // mode, and Out of Service while its resource block is.
  struct Simulated {
    std::optional<std::uint64_t> actual;
    std::optional<std::uint64_t> target;
    bool moved = false;  // changed since a write last waited for it
  };
  std::map<std::wstring, Simulated> sim;
  std::map<std::wstring, bool> resourceOut;  // by the resource block's target item
  for (const auto& [target, block] : blocks_) {
    Simulated& s = sim[target];
    s.actual = block.foundActual;
    s.target = block.foundTarget ? DtmLib::BitsOf(block.foundTarget->raw()) : std::nullopt;
    // On its way Out of Service already: waited for, not sent there again.
    if (s.target && (*s.target & ModeBits::kOutOfService) != 0 && s.actual &&
        (*s.actual & ModeBits::kOutOfService) == 0) {
      s.actual = ModeBits::kOutOfService;
      s.moved = true;
    }
    if (!block.gate.resourceTargetItem.empty()) {
      const std::optional<com::Variant> actual = Held(block.gate.resourceActualItem);
      const std::optional<std::uint64_t> bits = actual ? DtmLib::BitsOf(actual->raw()) : std::nullopt;
      resourceOut[block.gate.resourceTargetItem] = bits && (*bits & ModeBits::kOutOfService) != 0;
    }
  }
  auto effective = [&](const BlockInfo& block) -> std::optional<std::uint64_t> {
    if (!block.gate.resourceTargetItem.empty() && resourceOut[block.gate.resourceTargetItem])
      return ModeBits::kOutOfService;
    return sim[block.gate.targetItem].actual;
  };
  auto oneMode = [](std::uint64_t bits) { return (bits & ModeBits::kOutOfService) != 0 ? ModeBits::kOutOfService : bits; };

  entries_.clear();
  std::map<std::wstring, std::size_t> lastNeed;  // by block: the entry of its last step that needs it taken out
  for (std::size_t position = 0; position < order_.size(); ++position) {
    for (const Way& way : ways_) {
      if (way.position != position) continue;
      Entry onTheWay;
      onTheWay.kind = Entry::Kind::kWay;
      onTheWay.step = way.step;
      onTheWay.item = way.item;
      onTheWay.value = way.value;
      entries_.push_back(std::move(onTheWay));
    }
    const std::size_t j = order_[position];
    Entry entry;
    entry.kind = Entry::Kind::kStep;
    entry.step = j;
    for (const ChangeRules::ModeGate& gate : needs_[j].gates) {
      BlockInfo& block = blocks_[gate.targetItem];
      Simulated& s = sim[gate.targetItem];
      const std::optional<std::uint64_t> mode = effective(block);
      if (!mode) continue;  // its mode could not be read: the device decides
      if ((*mode & gate.modes) == 0) {
        // Nothing of the change gives the block a mode the item is taken in:
        // Out of Service, where it is one of them (otherwise the device decides).
        if ((gate.modes & ModeBits::kOutOfService) == 0 || block.takenOut) continue;
        Entry out;
        out.kind = Entry::Kind::kTakeOut;
        out.item = gate.targetItem;
        out.value = com::Variant::UI1(static_cast<BYTE>(ModeBits::kOutOfService));
        entries_.push_back(std::move(out));
        block.takenOut = true;
        s.target = ModeBits::kOutOfService;
        s.actual = ModeBits::kOutOfService;
        s.moved = true;
      }
      if (s.moved) {
        entry.awaits.emplace_back(gate.actualItem, gate.modes);
        s.moved = false;
      }
      if (block.takenOut) lastNeed[gate.targetItem] = entries_.size();
    }
    entries_.push_back(std::move(entry));
    // What the step's own mode writes do to the blocks.
    for (const std::wstring& target : needs_[j].targets) {
      const std::optional<std::uint64_t> bits = BitsAfter(j, target);
      if (auto own = sim.find(target); own != sim.end()) {
        own->second.target = bits;
        own->second.actual = bits ? std::optional<std::uint64_t>(oneMode(*bits)) : std::nullopt;
        own->second.moved = true;
      }
      if (resourceOut.count(target) != 0) {
        resourceOut[target] = bits && (*bits & ModeBits::kOutOfService) != 0;
        for (auto& [blockTarget, block] : blocks_) {
          if (block.gate.resourceTargetItem != target) continue;
          Simulated& s = sim[blockTarget];
          if (!resourceOut[target] && s.target) s.actual = oneMode(*s.target);
          s.moved = true;
        }
      }
    }
  }

  // A block taken out goes back to its mode as found after the last step
  // that needs it, unless a later step of the change sets its target (that
  // write is its return); the latest first, so that the places hold.
  std::vector<std::pair<std::size_t, std::wstring>> returns;
  for (const auto& [target, last] : lastNeed) {
    bool changeReturns = false;
    for (std::size_t k = last + 1; k < entries_.size(); ++k) {
      if (entries_[k].kind == Entry::Kind::kStep && Holds(needs_[entries_[k].step].targets, target)) changeReturns = true;
    }
    if (!changeReturns) returns.emplace_back(last, target);
  }
  std::sort(returns.rbegin(), returns.rend());
  for (const auto& [last, target] : returns) {
    Entry back;
    back.kind = Entry::Kind::kReturn;
    back.item = target;
    if (blocks_[target].foundTarget) back.value = *blocks_[target].foundTarget;
    entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(last + 1), std::move(back));
  }
}

std::wstring ChangePlan::Labels(const std::vector<std::size_t>& steps) {
  std::vector<std::wstring> names;
  for (std::size_t i : steps)
    for (const DtmLib::ItemValue& value : steps_[i].values) names.push_back(rules_.ItemLabel(value.GetName()));
  return Joined(names);
}

bool ChangePlan::Unchanged(std::size_t step) {
  for (const DtmLib::ItemValue& value : steps_[step].values) {
    const std::optional<com::Variant> held = Held(value.GetName());
    if (!held || !rules_.SameValue(value.GetName(), held->raw(), value.Value())) return false;
  }
  return true;
}

bool ChangePlan::AwaitMode(ChangeDevice& device, const std::wstring& actualItem, std::uint64_t modes,
                           bool& cancelled) {
  // The block reaches its mode at its own pace: the device is asked until
  // then, or until the deadline.
  const platform::Clock::Duration deadline = platform::Clock::Now() + std::chrono::milliseconds(kModeWaitMs);
  for (;;) {
    const std::map<std::wstring, com::Variant> read = device.Read({actualItem});
    const auto mode = read.find(actualItem);
    const std::optional<std::uint64_t> bits = mode != read.end() ? DtmLib::BitsOf(mode->second.raw()) : std::nullopt;
    if (bits && (*bits & modes) != 0) return true;
    const platform::Clock::Duration now = platform::Clock::Now();
    if (now >= deadline) return false;
    if (!device.PauseUntil(std::min(now + std::chrono::milliseconds(kModeLookMs), deadline))) {
      cancelled = true;
      return false;
    }
  }
}

void ChangePlan::MarkNotSent(std::size_t step, const std::wstring& why) {
  state_[step] = State::kNotSent;
  results_[step] = DtmLib::ItemResultCollection();
  const std::wstring left = needs_[step].targets.empty() ? L"" : L", so the block's mode is left as found";
  for (const DtmLib::ItemValue& value : steps_[step].values)
    results_[step].Add(DtmLib::ItemResult(value.GetName(), Status::kGroupNotSent, com::Bstr(L"not sent: " + why + left).get()));
}

void ChangePlan::PutBack(ChangeDevice& device, std::size_t journalIndex, const std::wstring& why, Outcome& outcome) {
  Written& written = journal_[journalIndex];
  written.undone = true;
  const Entry& entry = entries_[written.entry];
  if (entry.kind == Entry::Kind::kTakeOut) {
    const std::optional<com::Variant>& found = written.before.front().second;
    const DtmLib::ItemResult result =
        found ? device.SendOne(entry.item, found->raw()) : DtmLib::ItemResult(entry.item, Status::kGeneralFailure);
    if (!DtmLib::IsWrittenStatus(result.GetStatus())) {
      const std::wstring reason = !found ? L"its mode as found could not be read"
                                         : LinkLost(result.GetStatus()) ? L"the link to the device was lost"
                                                                        : L"the device refused it" +
                                                                              (MessageOf(result).empty() ? L"" : L" (" + MessageOf(result) + L")");
      outcome.others.Add(DtmLib::ItemResult(
          entry.item, Status::kNotPutBack,
          com::Bstr(L"the block is left Out of Service, not returned to the mode it was found in: " + reason).get()));
    }
    return;
  }
  if (entry.kind == Entry::Kind::kWay) {
    const std::optional<com::Variant>& found = written.before.front().second;
    const DtmLib::ItemResult result =
        found ? device.SendOne(entry.item, found->raw()) : DtmLib::ItemResult(entry.item, Status::kGeneralFailure);
    if (DtmLib::IsWrittenStatus(result.GetStatus())) {
      onTheWay_.erase(entry.item);
      return;
    }
    outcome.others.Add(DtmLib::ItemResult(
        entry.item, Status::kNotPutBack,
        com::Bstr(L"written on the way to the value chosen, and not put back as the device held it (" +
                  (found ? NotTaken(L"the put-back", result) : std::wstring(L"its value as found could not be read")) +
                  L"): the device holds the value written on the way, while " + why)
            .get()));
    return;
  }
  const std::size_t step = entry.step;
  if (Unchanged(step)) return;  // the device held the chosen value: nothing to put back
  std::wstring failure;
  for (const auto& [item, before] : written.before) {
    if (!before) {
      failure = L"its value as found could not be read";
      continue;
    }
    const DtmLib::ItemResult result = device.SendOne(item, before->raw());
    if (DtmLib::IsWrittenStatus(result.GetStatus())) continue;
    failure = LinkLost(result.GetStatus()) ? L"the link to the device was lost"
                                           : L"the device refused it" +
                                                 (MessageOf(result).empty() ? L"" : L" (" + MessageOf(result) + L")");
  }
  results_[step] = DtmLib::ItemResultCollection();
  if (failure.empty()) {
    state_[step] = State::kPutBack;
    for (const DtmLib::ItemValue& value : steps_[step].values) {
      results_[step].Add(DtmLib::ItemResult(value.GetName(), Status::kPutBack,
                                            com::Bstr(L"written, then put back as the device held it: " + why).get()));
    }
    DTM_LOG_INFO("ChangePlan put back " << DtmLib::Narrow(Labels({step})));
    return;
  }
  state_[step] = State::kNotPutBack;
  for (const DtmLib::ItemValue& value : steps_[step].values) {
    results_[step].Add(DtmLib::ItemResult(
        value.GetName(), Status::kNotPutBack,
        com::Bstr(L"written, and not put back as the device held it (" + failure + L"): the device holds the value "
                  L"written, while " + why)
            .get()));
  }
}

void ChangePlan::Fail(ChangeDevice& device, const std::vector<std::size_t>& failed, const std::wstring& why,
                      Outcome& outcome) {
  const std::size_t count = steps_.size();
  std::vector<bool> hit(count, undo_ == DtmLib::ChangeUndo::kWholeChange);
  if (undo_ == DtmLib::ChangeUndo::kGroup) {
    // The groups of the failed steps, and every step that needed what one of
    // them provides, each with its whole group (a block's permitted modes go
    // with its target).
    std::set<std::size_t> hitGroups;
    for (std::size_t f : failed) hitGroups.insert(needs_[f].group);
    for (bool grew = true; grew;) {
      grew = false;
      for (std::size_t i = 0; i < count; ++i) {
        if (hit[i]) continue;
        const bool inGroup = hitGroups.count(needs_[i].group) != 0;
        const bool needs =
            std::any_of(providers_[i].begin(), providers_[i].end(), [&hit](std::size_t p) { return hit[p]; });
        // A write of the value the device holds already changes nothing it
        // needs: it goes as planned (a block's target as found is its return).
        if (inGroup || (needs && !Unchanged(i))) {
          hit[i] = true;
          hitGroups.insert(needs_[i].group);
          grew = true;
        }
      }
    }
    // A block whose items that need its mode were not all taken keeps the
    // target and permitted modes it was found with: the change's write that
    // moves its own target goes back, with its group (a write of the target
    // as found changes nothing and goes as planned). What was written in the
    // mode that write gave stays as taken (it needs the mode no longer).
    std::set<std::size_t> modeGroups;
    for (std::size_t i = 0; i < count; ++i) {
      if (!hit[i]) continue;
      for (const ChangeRules::ModeGate& gate : needs_[i].gates)
        for (std::size_t j = 0; j < count; ++j)
          if (!hit[j] && Holds(needs_[j].targets, gate.targetItem) && !Unchanged(j))
            modeGroups.insert(needs_[j].group);
    }
    for (std::size_t i = 0; i < count; ++i)
      if (modeGroups.count(needs_[i].group) != 0) hit[i] = true;
  }
  // A block returned to its mode already is taken Out of Service again for
  // the put-back of the items it takes only then, and returned after.
  std::vector<std::wstring> outAgain;
  for (const Written& written : journal_) {
    const Entry& entry = entries_[written.entry];
    if (written.undone || entry.kind != Entry::Kind::kStep || !hit[entry.step] || Unchanged(entry.step)) continue;
    for (const ChangeRules::ModeGate& gate : needs_[entry.step].gates) {
      if (!Holds(returned_, gate.targetItem) || Holds(outAgain, gate.targetItem)) continue;
      const DtmLib::ItemResult out =
          device.SendOne(gate.targetItem, com::Variant::UI1(static_cast<BYTE>(ModeBits::kOutOfService)).raw());
      bool cancelled = false;
      if (DtmLib::IsWrittenStatus(out.GetStatus())) {
        outAgain.push_back(gate.targetItem);
        AwaitMode(device, gate.actualItem, ModeBits::kOutOfService, cancelled);
      }
    }
  }
  // What was written goes back, the last first; with the whole change, the
  // blocks taken out as well.
  for (std::size_t k = journal_.size(); k-- > 0;) {
    const Written& written = journal_[k];
    if (written.undone) continue;
    const Entry& entry = entries_[written.entry];
    const bool ours = entry.kind == Entry::Kind::kStep || entry.kind == Entry::Kind::kWay
                          ? hit[entry.step]
                          : undo_ == DtmLib::ChangeUndo::kWholeChange;
    if (ours) PutBack(device, k, why, outcome);
  }
  for (const std::wstring& target : outAgain) {
    const std::optional<com::Variant>& found = blocks_[target].foundTarget;
    const DtmLib::ItemResult result =
        found ? device.SendOne(target, found->raw()) : DtmLib::ItemResult(target, Status::kGeneralFailure);
    if (DtmLib::IsWrittenStatus(result.GetStatus())) continue;
    outcome.others.Add(DtmLib::ItemResult(
        target, Status::kNotPutBack,
        com::Bstr(L"the block is left Out of Service, not returned to the mode it was found in: " +
                  (found ? NotTaken(L"its return to the mode it was found in", result)
                         : std::wstring(L"its mode as found could not be read")))
            .get()));
  }
  // A step kept back only because a write it needs was not taken says so;
  // one kept back only because its change goes whole names the writes that
  // were not taken, the reason being theirs, not its own.
  std::set<std::size_t> failedGroups;
  std::wstring failedLabels;
  std::size_t failedCount = 0;
  for (std::size_t f : failed) {
    failedGroups.insert(needs_[f].group);
    for (const DtmLib::ItemValue& value : steps_[f].values) {
      failedLabels += (failedLabels.empty() ? L"" : L", ") + rules_.ItemLabel(value.GetName());
      ++failedCount;
    }
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (!hit[i] || state_[i] != State::kPending) continue;
    const bool other = failedGroups.count(needs_[i].group) == 0;
    if (!other || failedLabels.empty()) {
      MarkNotSent(i, why);
    } else if (undo_ == DtmLib::ChangeUndo::kGroup) {
      MarkNotSent(i, L"a write it needs was not taken: " + why);
    } else {
      MarkNotSent(i, L"the change is written whole or not at all, and " + failedLabels +
                         (failedCount == 1 ? L" was" : L" were") + L" not taken: " + why);
    }
  }
  for (std::size_t f : failed)
    if (state_[f] == State::kPending) MarkNotSent(f, why);
}

ChangePlan::Outcome ChangePlan::Run(ChangeDevice& device) {
  const std::size_t count = steps_.size();
  state_.assign(count, State::kPending);
  results_.assign(count, {});
  journal_.clear();
  returned_.clear();
  onTheWay_.clear();
  Outcome outcome;
  const bool whole = undo_ == DtmLib::ChangeUndo::kWholeChange;
  auto pendingGated = [this](const std::wstring& target) {
    std::vector<std::size_t> gated;
    for (std::size_t i : blocks_[target].gated)
      if (state_[i] == State::kPending) gated.push_back(i);
    return gated;
  };
  auto remarkGated = [this](const std::wstring& target, const std::wstring& text) {
    for (std::size_t i : blocks_[target].gated) {
      if (state_[i] != State::kWritten) continue;
      DtmLib::ItemResultCollection remarked;
      for (const DtmLib::ItemResult& result : results_[i]) {
        std::wstring message = MessageOf(result);
        message += (message.empty() ? L"" : L"; ") + text;
        remarked.Add(DtmLib::ItemResult(result.GetName(), result.GetStatus(), com::Bstr(message).get()));
      }
      results_[i] = std::move(remarked);
    }
  };
  auto cancel = [&] {
    outcome.cancelled = true;
    std::vector<std::size_t> all(count);
    std::iota(all.begin(), all.end(), 0);
    const DtmLib::ChangeUndo undo = undo_;
    undo_ = DtmLib::ChangeUndo::kWholeChange;  // a cancel puts back the whole journal
    Fail(device, all, L"the request was cancelled", outcome);
    undo_ = undo;
  };

  for (std::size_t position = 0; position < entries_.size(); ++position) {
    const Entry& entry = entries_[position];
    if ((entry.kind == Entry::Kind::kStep || entry.kind == Entry::Kind::kWay) && state_[entry.step] != State::kPending)
      continue;
    const std::wstring blockLabel = entry.item.empty() ? std::wstring() : rules_.ItemLabel(entry.item);

    if (entry.kind == Entry::Kind::kReturn) {
      const auto out = std::find_if(journal_.begin(), journal_.end(), [&](const Written& w) {
        return !w.undone && entries_[w.entry].kind == Entry::Kind::kTakeOut && entries_[w.entry].item == entry.item;
      });
      if (out == journal_.end()) continue;  // not taken out, or put back already
      out->undone = true;
      const DtmLib::ItemResult result = entry.value.vt() != VT_EMPTY ? device.SendOne(entry.item, entry.value.raw())
                                                                      : DtmLib::ItemResult(entry.item, Status::kGeneralFailure);
      if (DtmLib::IsWrittenStatus(result.GetStatus())) {
        returned_.push_back(entry.item);
        remarkGated(entry.item, L"its block was taken Out of Service for it and returned to the mode it was found in");
        continue;
      }
      const std::wstring reason = entry.value.vt() == VT_EMPTY ? L"its mode as found could not be read"
                                                               : NotTaken(L"its return to the mode it was found in", result);
      outcome.others.Add(DtmLib::ItemResult(
          entry.item, Status::kNotPutBack,
          com::Bstr(L"the block is left Out of Service, not returned to the mode it was found in: " + reason).get()));
      remarkGated(entry.item, L"its block was taken Out of Service for it and is left Out of Service: " + reason);
      continue;
    }

    if (device.Cancelled()) {
      cancel();
      break;
    }
    // The blocks' modes the write needs, waited for.
    bool met = true;
    bool cancelled = false;
    for (const auto& [actualItem, modes] : entry.awaits) {
      if (AwaitMode(device, actualItem, modes, cancelled)) continue;
      if (cancelled) break;
      met = false;
      std::wstring target;
      for (const ChangeRules::ModeGate& gate : needs_[entry.step].gates)
        if (gate.actualItem == actualItem) target = gate.targetItem;
      const std::wstring why = modes == ModeBits::kOutOfService
                                   ? L"the device takes it only Out of Service, and its block did not go Out of "
                                     L"Service in time (" + rules_.ItemLabel(target) + L")"
                                   : L"its block did not reach a mode the device takes it in, in time (" +
                                         rules_.ItemLabel(target) + L")";
      Fail(device, pendingGated(target), why, outcome);
      break;
    }
    if (cancelled) {
      cancel();
      break;
    }
    if (!met) {
      if (whole) break;
      continue;
    }

    if (entry.kind == Entry::Kind::kWay) {
      const DtmLib::ItemResult result = device.SendOne(entry.item, entry.value.raw());
      if (DtmLib::IsWrittenStatus(result.GetStatus())) {
        journal_.push_back({position, {{entry.item, Before(entry.item)}}});
        onTheWay_.insert_or_assign(entry.item, entry.value);
        continue;
      }
      Fail(device, {entry.step}, NotTaken(rules_.ItemLabel(entry.item) + L" on the way to the value chosen", result),
           outcome);
      if (whole) break;
      continue;
    }

    if (entry.kind == Entry::Kind::kTakeOut) {
      if (pendingGated(entry.item).empty()) continue;  // nothing left that needs it
      const DtmLib::ItemResult result = device.SendOne(entry.item, entry.value.raw());
      if (DtmLib::IsWrittenStatus(result.GetStatus())) {
        journal_.push_back({position, {{entry.item, blocks_[entry.item].foundTarget}}});
        continue;
      }
      const std::wstring message = MessageOf(result);
      Fail(device, pendingGated(entry.item),
           LinkLost(result.GetStatus())
               ? L"the device takes it only Out of Service, and the link to the device was lost while the block was "
                 L"taken Out of Service (" + blockLabel + L")"
               : L"the device takes it only Out of Service, and refused to take the block Out of Service (" +
                     blockLabel + (message.empty() ? L"" : L": " + message) + L")",
           outcome);
      if (whole) break;
      continue;
    }

    const std::size_t step = entry.step;
    DtmLib::ItemResultCollection results = device.Send(step);
    if (results.empty()) {
      cancel();
      break;
    }
    results_[step] = std::move(results);
    const auto refused = std::find_if(results_[step].begin(), results_[step].end(), [](const DtmLib::ItemResult& r) {
      return !DtmLib::IsWrittenStatus(r.GetStatus());
    });
    if (refused == results_[step].end()) {
      state_[step] = State::kWritten;
      // A bit command's parameter goes back whole; other steps item by item.
      const ChangeStep& written = steps_[step];
      std::vector<std::wstring> items = written.keys;
      if (!written.keys.empty() && !written.values.Contains(written.keys.front())) items = {written.keys.front()};
      Written record{position, {}};
      for (const std::wstring& item : items) record.before.emplace_back(item, Before(item));
      journal_.push_back(std::move(record));
      continue;
    }
    state_[step] = State::kRefused;
    Fail(device, {step}, NotTaken(Labels({step}), *refused), outcome);
    if (whole) break;
  }
  // A block taken out whose return was the change's own write of its target,
  // where that write was not taken, goes back to the mode it was found in.
  for (Written& written : journal_) {
    const Entry& entry = entries_[written.entry];
    if (written.undone || entry.kind != Entry::Kind::kTakeOut) continue;
    bool chosen = false;
    for (std::size_t i = 0; i < count; ++i)
      if (state_[i] == State::kWritten && Holds(needs_[i].targets, entry.item)) chosen = true;
    if (chosen) continue;
    written.undone = true;
    const std::optional<com::Variant>& found = written.before.front().second;
    const DtmLib::ItemResult result =
        found ? device.SendOne(entry.item, found->raw()) : DtmLib::ItemResult(entry.item, Status::kGeneralFailure);
    if (DtmLib::IsWrittenStatus(result.GetStatus())) continue;
    const std::wstring reason = found ? NotTaken(L"its return to the mode it was found in", result)
                                      : std::wstring(L"its mode as found could not be read");
    outcome.others.Add(DtmLib::ItemResult(
        entry.item, Status::kNotPutBack,
        com::Bstr(L"the block is left Out of Service, not returned to the mode it was found in: " + reason).get()));
  }
  // Nothing is left unsaid: a step the run never came to was not sent.
  for (std::size_t i = 0; i < count; ++i)
    if (state_[i] == State::kPending) MarkNotSent(i, L"the change was not completed");
  outcome.results = results_;
  return outcome;
}

}  // namespace FieldbusLib
