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

std::optional<com::Variant> ChangePlan::Chosen(std::size_t step, const std::wstring& item) const {
  const ChangeRules::ValueOf held = [this](const std::wstring& name) { return Held(name); };
  return rules_.StateAfter(steps_[step].values, held)(item);
}

std::optional<std::uint64_t> ChangePlan::BitsAfter(std::size_t step, const std::wstring& item) const {
  const std::optional<com::Variant> after = Chosen(step, item);
  return after ? DtmLib::BitsOf(after->raw()) : std::nullopt;
}

void ChangePlan::Build(ChangeDevice& device) {
  const std::size_t count = steps_.size();
  needs_.assign(count, {});
  providers_.assign(count, {});
  before_.assign(count, {});
  skipped_.assign(count, false);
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
  std::map<std::wstring, ChangeRules::ModeGate> gates;  // by the block's target item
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
        gates.insert_or_assign(gate->targetItem, *gate);
      }
      for (ChangeRules::ValueNeed& need : rules_.ValueNeeds(name)) {
        const bool known = std::any_of(needs.values.begin(), needs.values.end(),
                                       [&need](const ChangeRules::ValueNeed& n) { return n.item == need.item; });
        if (!known) needs.values.push_back(std::move(need));
      }
    }
  }

  // The held state: the device as it is at the start of the change, read
  // once for every item the plan judges by. A change that writes only the
  // DTM's own values has nothing of the device to judge by: nothing is read
  // (the DTM writes such a value while it answers the device, where a read
  // could not be answered).
  const bool memoryOnly =
      std::all_of(steps_.begin(), steps_.end(), [](const ChangeStep& step) { return step.inMemory; });
  std::vector<std::wstring> toRead;
  for (std::size_t i = 0; i < count; ++i) {
    toRead.insert(toRead.end(), steps_[i].keys.begin(), steps_[i].keys.end());
    toRead.insert(toRead.end(), related[i].begin(), related[i].end());
    for (const ChangeRules::ValueNeed& need : needs_[i].values) toRead.push_back(need.item);
  }
  for (const auto& [target, gate] : gates) {
    for (const std::wstring* item : {&gate.targetItem, &gate.actualItem, &gate.resourceTargetItem, &gate.resourceActualItem})
      if (!item->empty()) toRead.push_back(*item);
    // What the rules judge the block's return to its mode by (its permitted modes).
    for (const std::wstring& other : rules_.RelatedItems(target)) toRead.push_back(other);
  }
  if (!lockItem.empty()) toRead.push_back(lockItem);
  std::sort(toRead.begin(), toRead.end());
  toRead.erase(std::unique(toRead.begin(), toRead.end()), toRead.end());
  held_.clear();
  read_ = !memoryOnly;
  if (read_) held_ = device.Read(toRead);

  // A write of the value the device holds already is no write: it needs
  // nothing and provides nothing. A write that acts on the device each time
  // it is sent (a command, a trim point) goes as asked.
  for (std::size_t i = 0; i < count; ++i) {
    if (!read_ || steps_[i].acts || !Unchanged(i)) continue;
    skipped_[i] = true;
    needs_[i].gates.clear();
    needs_[i].values.clear();
    needs_[i].lock = StepNeeds::Lock::kNone;
  }
  for (std::size_t i = 0; i < count; ++i) {
    for (const ChangeRules::ModeGate& gate : needs_[i].gates) {
      BlockInfo& block = blocks_[gate.targetItem];
      block.gate = gates.at(gate.targetItem);
      block.gated.push_back(i);
    }
  }
  std::set<std::wstring> modeItems;
  for (const auto& [target, block] : blocks_) {
    modeItems.insert(target);
    if (!block.gate.resourceTargetItem.empty()) modeItems.insert(block.gate.resourceTargetItem);
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (skipped_[i]) continue;
    for (const std::wstring& key : steps_[i].keys)
      if (modeItems.count(key) != 0) needs_[i].targets.push_back(key);
  }
  for (auto& [target, block] : blocks_) {
    block.foundTarget = Held(target);
    const std::optional<com::Variant> actual = Held(block.gate.actualItem);
    block.foundActual = actual ? DtmLib::BitsOf(actual->raw()) : std::nullopt;
  }

  Order();
  Provide();
  // A block taken out must go back to its mode as found: where the rules
  // refuse that mode in the state held, the block stays as it is.
  const ChangeRules::ValueOf heldOf = [this](const std::wstring& name) { return Held(name); };
  for (auto& [target, block] : blocks_) {
    if (!block.takenOut || !block.foundTarget) continue;
    block.cannotReturn = rules_.StepRefusal(target, block.foundTarget->raw(), heldOf);
  }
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
      if (i == j || skipped_[i] || skipped_[j]) continue;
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
  std::vector<bool> placed = skipped_;
  const std::size_t toPlace = static_cast<std::size_t>(std::count(skipped_.begin(), skipped_.end(), false));
  order_.clear();
  ways_.clear();
  while (order_.size() < toPlace) {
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
  // that needs it (where a step of the change sets its target, that write
  // is its return, and the run leaves this one out); the latest first, so
  // that the places hold.
  std::vector<std::pair<std::size_t, std::wstring>> returns;
  for (const auto& [target, last] : lastNeed) returns.emplace_back(last, target);
  std::sort(returns.rbegin(), returns.rend());
  for (const auto& [last, target] : returns) {
    Entry back;
    back.kind = Entry::Kind::kReturn;
    back.item = target;
    if (blocks_[target].foundTarget) back.value = *blocks_[target].foundTarget;
    entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(last + 1), std::move(back));
  }
}

std::wstring ChangePlan::Labels(const std::vector<std::size_t>& steps) const {
  std::vector<std::wstring> names;
  for (std::size_t i : steps)
    for (const DtmLib::ItemValue& value : steps_[i].values) names.push_back(rules_.ItemLabel(value.GetName()));
  return Joined(names);
}

bool ChangePlan::Unchanged(std::size_t step) const {
  for (const DtmLib::ItemValue& value : steps_[step].values) {
    const std::optional<com::Variant> held = Held(value.GetName());
    if (!held || !rules_.SameValue(value.GetName(), held->raw(), value.Value())) return false;
  }
  return true;
}

namespace {

// The device as a way back sees it: its steps are the put-backs, each value
// sent on its own; it is not cancelled (a cancel is what it may be running
// for), and it waits for a block as long as a change does.
class WayBackDevice final : public ChangeDevice {
 public:
  WayBackDevice(ChangeDevice& device, const std::vector<ChangeStep>& steps) : device_(device), steps_(steps) {}
  std::map<std::wstring, com::Variant> Read(const std::vector<std::wstring>& names) override {
    return device_.Read(names);
  }
  DtmLib::ItemResultCollection Send(std::size_t index) override {
    DtmLib::ItemResultCollection results;
    for (const DtmLib::ItemValue& value : steps_[index].values)
      results.Add(device_.SendOne(value.GetName(), value.Value()));
    return results;
  }
  DtmLib::ItemResult SendOne(const std::wstring& item, const VARIANT& value) override {
    return device_.SendOne(item, value);
  }
  bool Cancelled() override { return false; }
  bool PauseUntil(platform::Clock::Duration until) override {
    device_.PauseUntil(until);
    return true;
  }

 private:
  ChangeDevice& device_;
  const std::vector<ChangeStep>& steps_;
};

}  // namespace

// One run of a plan: the journal of what was written, each step's state and
// results, and what is kept for a later way back.
class ChangePlan::Course {
 public:
  Course(const ChangePlan& plan, ChangeDevice& device)
      : plan_(plan),
        device_(device),
        whole_(plan.undo_ == DtmLib::ChangeUndo::kWholeChange && !plan.wayBack_),
        state_(plan.steps_.size(), State::kPending),
        results_(plan.steps_.size()) {}

  Outcome Go();

 private:
  enum class State { kPending, kSkipped, kWritten, kRefused, kNotSent, kPutBack, kNotPutBack };
  // How a write of the plan went: on to the next, failed (what it undoes is
  // undone), or the request cancelled.
  enum class Went { kOn, kFailed, kCancelled };
  struct Written {
    std::size_t entry;  // into the plan's entries
    std::vector<std::pair<std::wstring, std::optional<com::Variant>>> before;
    bool undone = false;
  };

  // The run's parts, in their order: the steps held already and the lock as
  // found; each entry of the plan; what is left to put back, and the tale.
  void Start();
  void ReturnBlock(const Entry& entry);
  Went AwaitNeeds(const Entry& entry);
  Went SendWay(std::size_t position, const Entry& entry);
  Went TakeOut(std::size_t position, const Entry& entry);
  Went SendStep(std::size_t position, const Entry& entry);
  void Finish();

  const Entry& EntryOf(const Written& written) const { return plan_.entries_[written.entry]; }
  std::vector<std::size_t> PendingGated(const std::wstring& target, const std::vector<bool>& hit = {}) const;
  // A step of the change that writes the block's target is still to go or
  // was written: that write, not the plan's own, returns the block.
  bool ChangeSetsTarget(const std::wstring& target, const std::vector<bool>& hit = {}) const;
  std::optional<com::Variant> Before(const std::wstring& item) const;
  bool AwaitMode(const std::wstring& actualItem, std::uint64_t modes, bool& cancelled);
  // Why a write did not go where the link is lost, or the device is write
  // locked: that, not `why`.
  std::wstring Reason(const std::wstring& why) const;
  // A write that did not go as planned: `failed` are the steps it keeps from
  // the device (the refused step, the steps whose need was not met); what is
  // put back and what is not sent follows from the undo (`whole`: all).
  void Fail(const std::vector<std::size_t>& failed, const std::wstring& why, bool whole);
  // A write of a way back that did not go: nothing is undone, the steps that
  // needed it are not sent.
  void Miss(const std::vector<std::size_t>& failed, const std::wstring& why);
  void Cancel();
  // The way back of the journal's records: their found values as a change of
  // its own, planned and run to its end.
  void GoBack(const std::vector<std::size_t>& records, const std::wstring& why);
  void RunDeferred(bool now);
  void MarkNotSent(std::size_t step, const std::wstring& why);
  void Remark(const std::wstring& target, const std::wstring& text);
  void AddOther(DtmLib::ItemResult result);
  // The device read back: each item told from what it holds; the steps
  // written and taken whose value the device does not hold.
  std::vector<std::size_t> Tell();

  const ChangePlan& plan_;
  ChangeDevice& device_;
  const bool whole_;  // a failure undoes the whole change
  bool locked_ = false;  // the device is write locked and nothing of the change opens it
  std::wstring lockedWhy_;
  std::vector<State> state_;
  std::vector<DtmLib::ItemResultCollection> results_;
  std::vector<Written> journal_;
  std::map<std::wstring, com::Variant> onTheWay_;  // items the run holds at a value on the way
  // A download's records whose way back waits until no other group needs the
  // block modes they gave (their blocks' target items).
  std::vector<std::size_t> deferred_;
  std::set<std::wstring> deferredBlocks_;
  std::wstring deferredWhy_;
  bool linkLost_ = false;
  Outcome outcome_;
};

std::vector<std::size_t> ChangePlan::Course::PendingGated(const std::wstring& target, const std::vector<bool>& hit) const {
  std::vector<std::size_t> gated;
  auto block = plan_.blocks_.find(target);
  if (block == plan_.blocks_.end()) return gated;
  for (std::size_t i : block->second.gated)
    if (state_[i] == State::kPending && (hit.empty() || !hit[i])) gated.push_back(i);
  return gated;
}

bool ChangePlan::Course::ChangeSetsTarget(const std::wstring& target, const std::vector<bool>& hit) const {
  for (std::size_t i = 0; i < state_.size(); ++i) {
    if (!Holds(plan_.needs_[i].targets, target) || (!hit.empty() && hit[i])) continue;
    if (state_[i] == State::kPending || state_[i] == State::kWritten) return true;
  }
  return false;
}

std::optional<com::Variant> ChangePlan::Course::Before(const std::wstring& item) const {
  // A value on the way is what the item's own write changes; the way back
  // takes the first record of an item, the value as found.
  if (auto way = onTheWay_.find(item); way != onTheWay_.end()) return way->second;
  return plan_.Held(item);
}

bool ChangePlan::Course::AwaitMode(const std::wstring& actualItem, std::uint64_t modes, bool& cancelled) {
  // The block reaches its mode at its own pace: the device is asked until
  // then, or until the deadline.
  const platform::Clock::Duration deadline = platform::Clock::Now() + std::chrono::milliseconds(kModeWaitMs);
  for (;;) {
    const std::map<std::wstring, com::Variant> read = device_.Read({actualItem});
    const auto mode = read.find(actualItem);
    const std::optional<std::uint64_t> bits = mode != read.end() ? DtmLib::BitsOf(mode->second.raw()) : std::nullopt;
    if (bits && (*bits & modes) != 0) return true;
    const platform::Clock::Duration now = platform::Clock::Now();
    if (now >= deadline) return false;
    if (!device_.PauseUntil(std::min(now + std::chrono::milliseconds(kModeLookMs), deadline))) {
      cancelled = true;
      return false;
    }
  }
}

std::wstring ChangePlan::Course::Reason(const std::wstring& why) const {
  if (linkLost_) return L"the link to the device was lost before it was sent";
  return why;
}

void ChangePlan::Course::MarkNotSent(std::size_t step, const std::wstring& why) {
  state_[step] = State::kNotSent;
  results_[step] = DtmLib::ItemResultCollection();
  const std::wstring left = plan_.needs_[step].targets.empty() ? L"" : L", so the block's mode is left as found";
  for (const DtmLib::ItemValue& value : plan_.steps_[step].values)
    results_[step].Add(DtmLib::ItemResult(value.GetName(), Status::kGroupNotSent, com::Bstr(why + left).get()));
}

void ChangePlan::Course::Remark(const std::wstring& target, const std::wstring& text) {
  auto block = plan_.blocks_.find(target);
  if (block == plan_.blocks_.end()) return;
  for (std::size_t i : block->second.gated) {
    if (state_[i] != State::kWritten) continue;
    DtmLib::ItemResultCollection remarked;
    for (const DtmLib::ItemResult& result : results_[i]) {
      std::wstring message = MessageOf(result);
      message += (message.empty() ? L"" : L"; ") + text;
      remarked.Add(DtmLib::ItemResult(result.GetName(), result.GetStatus(), com::Bstr(message).get()));
    }
    results_[i] = std::move(remarked);
  }
}

void ChangePlan::Course::AddOther(DtmLib::ItemResult result) {
  for (const DtmLib::ItemResult& other : outcome_.others)
    if (other.GetName() == result.GetName()) return;  // told once, by the first that saw it
  outcome_.others.Add(std::move(result));
}

void ChangePlan::Course::Miss(const std::vector<std::size_t>& failed, const std::wstring& why) {
  for (std::size_t f : failed)
    if (state_[f] == State::kPending) MarkNotSent(f, why);
}

void ChangePlan::Course::Fail(const std::vector<std::size_t>& failed, const std::wstring& why, bool whole) {
  if (plan_.wayBack_) {
    Miss(failed, why);
    return;
  }
  const std::size_t count = plan_.steps_.size();
  const auto& needs = plan_.needs_;
  std::vector<bool> hit(count, whole);
  if (!whole) {
    // The groups of the failed steps, and every step that needed what one of
    // them provides, each with its whole group (a block's permitted modes go
    // with its target).
    std::set<std::size_t> hitGroups;
    for (std::size_t f : failed) hitGroups.insert(needs[f].group);
    for (bool grew = true; grew;) {
      grew = false;
      for (std::size_t i = 0; i < count; ++i) {
        if (hit[i] || state_[i] == State::kSkipped) continue;
        const bool inGroup = hitGroups.count(needs[i].group) != 0;
        const bool needsHit = std::any_of(plan_.providers_[i].begin(), plan_.providers_[i].end(),
                                          [&hit](std::size_t p) { return hit[p]; });
        if (inGroup || needsHit) {
          hit[i] = true;
          hitGroups.insert(needs[i].group);
          grew = true;
        }
      }
    }
    // A block whose items that need its mode were not all taken keeps the
    // target and permitted modes it was found with: the change's write that
    // moves its own target goes back, with its group. What was written in
    // the mode that write gave stays as taken.
    std::set<std::size_t> modeGroups;
    for (std::size_t i = 0; i < count; ++i) {
      if (!hit[i]) continue;
      for (const ChangeRules::ModeGate& gate : needs[i].gates)
        for (std::size_t j = 0; j < count; ++j)
          if (!hit[j] && state_[j] != State::kSkipped && Holds(needs[j].targets, gate.targetItem))
            modeGroups.insert(needs[j].group);
    }
    for (std::size_t i = 0; i < count; ++i)
      if (modeGroups.count(needs[i].group) != 0 && state_[i] != State::kSkipped) hit[i] = true;
  }

  // The steps kept from the device say why: a step kept back only because a
  // write it needs was not taken says so; one kept back only because its
  // change goes whole names the writes that were not taken.
  std::set<std::size_t> failedGroups;
  std::wstring failedLabels;
  std::size_t failedCount = 0;
  for (std::size_t f : failed) {
    failedGroups.insert(needs[f].group);
    for (const DtmLib::ItemValue& value : plan_.steps_[f].values) {
      failedLabels += (failedLabels.empty() ? L"" : L", ") + plan_.rules_.ItemLabel(value.GetName());
      ++failedCount;
    }
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (!hit[i] || state_[i] != State::kPending || Holds(failed, i)) continue;
    const bool other = failedGroups.count(needs[i].group) == 0;
    if (!other || failedLabels.empty()) {
      MarkNotSent(i, why);
    } else if (!whole) {
      MarkNotSent(i, L"a write it needs was not taken: " + why);
    } else {
      MarkNotSent(i, L"the change is written whole or not at all, and " + failedLabels +
                         (failedCount == 1 ? L" was" : L" were") + L" not taken: " + why);
    }
  }
  for (std::size_t f : failed)
    if (state_[f] == State::kPending) MarkNotSent(f, why);

  // What goes back. A download keeps a block's target that its other groups
  // still need until their last write (with the target's group); a block
  // the plan took out goes back by its own return unless nothing of the
  // change is left to need it.
  std::set<std::size_t> deferGroups;
  if (!whole) {
    for (std::size_t i = 0; i < count; ++i) {
      if (!hit[i] || state_[i] != State::kWritten) continue;
      for (const std::wstring& target : needs[i].targets) {
        if (PendingGated(target, hit).empty()) continue;
        deferGroups.insert(needs[i].group);
        deferredBlocks_.insert(target);
      }
    }
  }
  std::vector<std::size_t> records;
  for (std::size_t k = 0; k < journal_.size(); ++k) {
    const Written& written = journal_[k];
    if (written.undone || Holds(deferred_, k)) continue;
    const Entry& entry = EntryOf(written);
    if (entry.kind == Entry::Kind::kTakeOut) {
      if (whole || (PendingGated(entry.item, hit).empty() && !ChangeSetsTarget(entry.item, hit)))
        records.push_back(k);
      continue;
    }
    if (!hit[entry.step]) continue;
    if (deferGroups.count(needs[entry.step].group) != 0) {
      deferred_.push_back(k);
      deferredWhy_ = why;
      continue;
    }
    records.push_back(k);
  }
  if (whole) {
    records.insert(records.end(), deferred_.begin(), deferred_.end());
    std::sort(records.begin(), records.end());
    deferred_.clear();
    deferredBlocks_.clear();
  }
  GoBack(records, why);
}

void ChangePlan::Course::Cancel() {
  outcome_.cancelled = true;
  std::vector<std::size_t> all;
  for (std::size_t i = 0; i < state_.size(); ++i)
    if (state_[i] == State::kPending) all.push_back(i);
  Fail(all, L"the request was cancelled", true);
}

void ChangePlan::Course::RunDeferred(bool now) {
  if (deferred_.empty()) return;
  if (!now) {
    for (const std::wstring& target : deferredBlocks_)
      if (!PendingGated(target).empty()) return;
  }
  std::vector<std::size_t> records;
  records.swap(deferred_);
  deferredBlocks_.clear();
  GoBack(records, deferredWhy_);
}

void ChangePlan::Course::GoBack(const std::vector<std::size_t>& records, const std::wstring& why) {
  if (records.empty()) return;
  // The found values of what is undone, each item once: its first record
  // holds the value as found (a later one, the value on the way).
  std::vector<ChangeStep> steps;
  std::map<std::wstring, std::wstring> failure;  // by item: why it is not put back
  std::set<std::wstring> seen;
  for (std::size_t k : records) {
    journal_[k].undone = true;
    for (const auto& [item, before] : journal_[k].before) {
      if (!seen.insert(item).second) continue;
      if (!before) {
        failure[item] = EntryOf(journal_[k]).kind == Entry::Kind::kTakeOut ? L"its mode as found could not be read"
                                                                           : L"its value as found could not be read";
        continue;
      }
      ChangeStep step;
      step.values.Add(DtmLib::ItemValue(item, before->raw()));
      step.keys = {item};
      steps.push_back(std::move(step));
    }
  }
  if (!steps.empty()) {
    WayBackDevice device(device_, steps);
    ChangePlan back(plan_.rules_, steps, DtmLib::ChangeUndo::kWholeChange);
    back.wayBack_ = true;
    back.Build(device);
    const Outcome went = back.Run(device);
    for (const DtmLib::ItemResultCollection& results : went.results) {
      for (const DtmLib::ItemResult& result : results) {
        if (DtmLib::IsWrittenStatus(result.GetStatus())) continue;
        if (LinkLost(result.GetStatus())) linkLost_ = true;
        failure[result.GetName()] = Status::IsDeviceError(result.GetStatus()) || LinkLost(result.GetStatus())
                                        ? NotTaken(L"the put-back", result)
                                        : MessageOf(result);
      }
    }
    for (const DtmLib::ItemResult& result : went.others) AddOther(result);
  }

  for (std::size_t k : records) {
    const Written& written = journal_[k];
    const Entry& entry = EntryOf(written);
    std::wstring failed;
    for (const auto& [item, before] : written.before)
      if (auto f = failure.find(item); f != failure.end()) failed = f->second;
    if (entry.kind == Entry::Kind::kTakeOut) {
      if (!failed.empty())
        AddOther(DtmLib::ItemResult(
            entry.item, Status::kNotPutBack,
            com::Bstr(L"the block is left Out of Service, not returned to the mode it was found in: " + failed).get()));
      continue;
    }
    if (entry.kind == Entry::Kind::kWay) {
      if (failed.empty()) {
        onTheWay_.erase(entry.item);
        continue;
      }
      AddOther(DtmLib::ItemResult(entry.item, Status::kNotPutBack,
                                  com::Bstr(L"written on the way to the value chosen, and not put back as the device "
                                            L"held it (" + failed + L"): while " + why)
                                      .get()));
      continue;
    }
    const std::size_t step = entry.step;
    results_[step] = DtmLib::ItemResultCollection();
    if (failed.empty()) {
      state_[step] = State::kPutBack;
      for (const DtmLib::ItemValue& value : plan_.steps_[step].values)
        results_[step].Add(DtmLib::ItemResult(value.GetName(), Status::kPutBack, com::Bstr(why).get()));
      DTM_LOG_INFO("ChangePlan put back " << DtmLib::Narrow(plan_.Labels({step})));
      continue;
    }
    state_[step] = State::kNotPutBack;
    for (const DtmLib::ItemValue& value : plan_.steps_[step].values) {
      results_[step].Add(DtmLib::ItemResult(
          value.GetName(), Status::kNotPutBack,
          com::Bstr(L"written, and not put back as the device held it (" + failed +
                    L"): the device holds the value written, while " + why)
              .get()));
    }
  }
}

ChangePlan::Outcome ChangePlan::Course::Go() {
  Start();
  for (std::size_t position = 0; position < plan_.entries_.size(); ++position) {
    const Entry& entry = plan_.entries_[position];
    if ((entry.kind == Entry::Kind::kStep || entry.kind == Entry::Kind::kWay) && state_[entry.step] != State::kPending)
      continue;
    if (entry.kind == Entry::Kind::kReturn) {
      ReturnBlock(entry);
      continue;
    }
    if (!plan_.wayBack_ && device_.Cancelled()) {
      Cancel();
      break;
    }
    Went went = AwaitNeeds(entry);
    if (went == Went::kOn) {
      switch (entry.kind) {
        case Entry::Kind::kWay: went = SendWay(position, entry); break;
        case Entry::Kind::kTakeOut: went = TakeOut(position, entry); break;
        default: went = SendStep(position, entry); break;
      }
    }
    if (went == Went::kCancelled) {
      Cancel();
      break;
    }
    if (went == Went::kFailed && whole_) break;
    RunDeferred(false);
  }
  Finish();
  outcome_.results = results_;
  return outcome_;
}

void ChangePlan::Course::Start() {
  for (std::size_t i = 0; i < plan_.steps_.size(); ++i) {
    if (!plan_.skipped_[i]) continue;
    state_[i] = State::kSkipped;
    for (const DtmLib::ItemValue& value : plan_.steps_[i].values)
      results_[i].Add(DtmLib::ItemResult(value.GetName(), Status::kNoTransactionNeeded,
                                         com::Bstr(L"the device holds this value already: nothing was sent").get()));
  }
  // Why a write that needs the lock open did not go, where the device is
  // write locked and nothing of the change opens it.
  const std::wstring lockItem = plan_.rules_.WriteLockItem();
  const std::optional<com::Variant> lockFound = lockItem.empty() ? std::nullopt : plan_.Held(lockItem);
  locked_ = lockFound && plan_.rules_.LocksWrites(lockFound->raw()) &&
            std::none_of(plan_.needs_.begin(), plan_.needs_.end(),
                         [](const StepNeeds& n) { return n.lock == StepNeeds::Lock::kOpens; });
  const std::wstring lockLabel = lockItem.empty() ? std::wstring() : plan_.rules_.ItemLabel(lockItem);
  lockedWhy_ = L"the device is write locked (" + lockLabel + L"): open the write lock (" + lockLabel +
               L" not locked) and write again";
}

void ChangePlan::Course::ReturnBlock(const Entry& entry) {
  const auto out = std::find_if(journal_.begin(), journal_.end(), [&](const Written& w) {
    return !w.undone && EntryOf(w).kind == Entry::Kind::kTakeOut && EntryOf(w).item == entry.item;
  });
  // Not taken out, put back already, or a write of the change returns it.
  if (out == journal_.end() || ChangeSetsTarget(entry.item)) return;
  out->undone = true;
  const DtmLib::ItemResult result = entry.value.vt() != VT_EMPTY ? device_.SendOne(entry.item, entry.value.raw())
                                                                  : DtmLib::ItemResult(entry.item, Status::kGeneralFailure);
  if (DtmLib::IsWrittenStatus(result.GetStatus())) {
    Remark(entry.item, L"its block was taken Out of Service for it and returned to the mode it was found in");
    return;
  }
  if (LinkLost(result.GetStatus())) linkLost_ = true;
  const std::wstring reason = entry.value.vt() == VT_EMPTY ? L"its mode as found could not be read"
                                                           : NotTaken(L"its return to the mode it was found in", result);
  AddOther(DtmLib::ItemResult(
      entry.item, Status::kNotPutBack,
      com::Bstr(L"the block is left Out of Service, not returned to the mode it was found in: " + reason).get()));
  Remark(entry.item, L"its block was taken Out of Service for it and is left Out of Service: " + reason);
}

ChangePlan::Course::Went ChangePlan::Course::AwaitNeeds(const Entry& entry) {
  for (const auto& [actualItem, modes] : entry.awaits) {
    bool cancelled = false;
    if (AwaitMode(actualItem, modes, cancelled)) continue;
    if (cancelled) return Went::kCancelled;
    std::wstring target;
    for (const ChangeRules::ModeGate& gate : plan_.needs_[entry.step].gates)
      if (gate.actualItem == actualItem) target = gate.targetItem;
    const std::wstring block = plan_.rules_.BlockName(target);
    const std::wstring why =
        modes == ModeBits::kOutOfService
            ? L"the device takes it only Out of Service, and " + block + L" did not get there in time"
            : block + L" did not reach a mode the device takes it in, in time";
    Fail(PendingGated(target), Reason(why), whole_);
    return Went::kFailed;
  }
  return Went::kOn;
}

ChangePlan::Course::Went ChangePlan::Course::SendWay(std::size_t position, const Entry& entry) {
  const DtmLib::ItemResult result = device_.SendOne(entry.item, entry.value.raw());
  if (DtmLib::IsWrittenStatus(result.GetStatus())) {
    journal_.push_back({position, {{entry.item, Before(entry.item)}}});
    onTheWay_.insert_or_assign(entry.item, entry.value);
    return Went::kOn;
  }
  if (LinkLost(result.GetStatus())) linkLost_ = true;
  Fail({entry.step}, NotTaken(plan_.rules_.ItemLabel(entry.item) + L" on the way to the value chosen", result), whole_);
  return Went::kFailed;
}

ChangePlan::Course::Went ChangePlan::Course::TakeOut(std::size_t position, const Entry& entry) {
  if (PendingGated(entry.item).empty()) return Went::kOn;  // nothing left that needs it
  const std::wstring block = plan_.rules_.BlockName(entry.item);
  if (const std::wstring& cannot = plan_.blocks_.at(entry.item).cannotReturn; !cannot.empty()) {
    Fail(PendingGated(entry.item),
         L"the device takes it only Out of Service, and " + block +
             L" could not be returned to the mode it is found in (" + cannot + L")",
         whole_);
    return Went::kFailed;
  }
  const DtmLib::ItemResult result = device_.SendOne(entry.item, entry.value.raw());
  if (DtmLib::IsWrittenStatus(result.GetStatus())) {
    journal_.push_back({position, {{entry.item, plan_.blocks_.at(entry.item).foundTarget}}});
    return Went::kOn;
  }
  const std::wstring message = MessageOf(result);
  std::wstring why;
  if (LinkLost(result.GetStatus())) {
    why = linkLost_ ? Reason(L"")
                    : L"the device takes it only Out of Service, and the link to the device was lost while " + block +
                          L" was taken Out of Service";
    linkLost_ = true;
  } else if (locked_) {
    why = L"the device takes it only Out of Service, and " + lockedWhy_;
  } else {
    why = L"the device takes it only Out of Service, and refused to take " + block + L" Out of Service" +
          (message.empty() ? L"" : L" (" + message + L")");
  }
  Fail(PendingGated(entry.item), why, whole_);
  return Went::kFailed;
}

ChangePlan::Course::Went ChangePlan::Course::SendStep(std::size_t position, const Entry& entry) {
  const std::size_t step = entry.step;
  DtmLib::ItemResultCollection results = device_.Send(step);
  if (results.empty()) return Went::kCancelled;
  results_[step] = std::move(results);
  const auto refused = std::find_if(results_[step].begin(), results_[step].end(),
                                    [](const DtmLib::ItemResult& r) { return !DtmLib::IsWrittenStatus(r.GetStatus()); });
  if (refused == results_[step].end()) {
    state_[step] = State::kWritten;
    // A bit command's parameter goes back whole; other steps item by item.
    const ChangeStep& written = plan_.steps_[step];
    std::vector<std::wstring> items = written.keys;
    if (!written.keys.empty() && !written.values.Contains(written.keys.front())) items = {written.keys.front()};
    Written record{position, {}};
    for (const std::wstring& item : items) record.before.emplace_back(item, Before(item));
    journal_.push_back(std::move(record));
    return Went::kOn;
  }
  state_[step] = State::kRefused;
  const bool lost = LinkLost(refused->GetStatus());
  std::wstring why = lost && linkLost_ ? Reason(L"") : NotTaken(plan_.Labels({step}), *refused);
  if (lost) linkLost_ = true;
  if (locked_ && Status::IsDeviceError(refused->GetStatus())) why += L"; " + lockedWhy_;
  Fail({step}, why, whole_);
  return Went::kFailed;
}

void ChangePlan::Course::Finish() {
  RunDeferred(true);
  // A block taken out whose return was the change's own write of its target,
  // where that write was not taken, goes back to the mode it was found in.
  std::vector<std::size_t> left;
  for (std::size_t k = 0; k < journal_.size(); ++k) {
    const Written& written = journal_[k];
    if (!written.undone && EntryOf(written).kind == Entry::Kind::kTakeOut && !ChangeSetsTarget(EntryOf(written).item))
      left.push_back(k);
  }
  GoBack(left, L"the change was not completed");
  // Nothing is left unsaid: a step the run never came to was not sent.
  for (std::size_t i = 0; i < state_.size(); ++i)
    if (state_[i] == State::kPending) MarkNotSent(i, Reason(L"the change was not completed"));
  if (plan_.wayBack_) return;
  // A write the device took but does not hold is undone as a refusal is,
  // and the device is told again.
  const std::vector<std::size_t> notHeld = Tell();
  if (notHeld.empty()) return;
  Fail(notHeld, L"the device does not hold " + plan_.Labels(notHeld) + L" as written", whole_);
  Tell();
}

std::vector<std::size_t> ChangePlan::Course::Tell() {
  std::vector<std::size_t> notHeld;
  if (!plan_.read_ || journal_.empty()) return notHeld;
  DtmLib::ChangeRules& rules = plan_.rules_;
  // What the run touched: the items it wrote or put back, the blocks whose
  // mode it wrote and the write lock.
  std::vector<std::wstring> names;
  std::set<std::wstring> blocks;
  for (const Written& written : journal_) {
    const Entry& entry = EntryOf(written);
    for (const auto& [item, before] : written.before) names.push_back(item);
    if (entry.kind == Entry::Kind::kTakeOut) blocks.insert(entry.item);
    if (entry.kind == Entry::Kind::kStep)
      for (const std::wstring& target : plan_.needs_[entry.step].targets) blocks.insert(target);
  }
  for (const std::wstring& target : blocks) names.push_back(target);
  const std::wstring lockItem = rules.WriteLockItem();
  if (!lockItem.empty() && plan_.Held(lockItem)) names.push_back(lockItem);
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  const std::map<std::wstring, com::Variant> now = device_.Read(names);
  auto holds = [&](const std::wstring& item, const std::optional<com::Variant>& value) -> std::optional<bool> {
    auto read = now.find(item);
    if (read == now.end() || !value) return std::nullopt;
    return rules.SameValue(item, read->second.raw(), value->raw());
  };

  std::set<std::wstring> chosenTargets;  // block targets and the lock as the change chose them, written
  for (std::size_t step = 0; step < state_.size(); ++step) {
    // A command acts when it is written: what it leaves is the device's.
    if (state_[step] == State::kSkipped || state_[step] == State::kPending || plan_.steps_[step].command) continue;
    const std::vector<std::wstring>& keys = plan_.steps_[step].keys;
    bool anyRead = false;
    bool chosen = true;
    bool found = true;
    for (const std::wstring& key : keys) {
      if (now.count(key) == 0) continue;
      anyRead = true;
      chosen = chosen && holds(key, plan_.Chosen(step, key)).value_or(false);
      found = found && holds(key, plan_.Held(key)).value_or(false);
    }
    if (!anyRead) continue;
    auto retell = [&](StatusCode status, const std::wstring& text) {
      DtmLib::ItemResultCollection told;
      for (const DtmLib::ItemValue& value : plan_.steps_[step].values)
        told.Add(DtmLib::ItemResult(value.GetName(), status, com::Bstr(text).get()));
      results_[step] = std::move(told);
    };
    switch (state_[step]) {
      case State::kWritten:
        if (chosen) {
          for (const std::wstring& key : keys) chosenTargets.insert(key);
          break;
        }
        notHeld.push_back(step);
        retell(Status::kNotPutBack, found ? L"written and taken, but the device holds the value it had, not the "
                                            L"value written"
                                          : L"written and taken, but the device holds neither the value written nor "
                                            L"the value it had");
        break;
      case State::kNotPutBack:
        if (found) {
          retell(Status::kPutBack, L"the device holds the value it had, though its put-back was not confirmed");
        } else if (chosen && !whole_) {
          // A group of a download left changed at the value asked for: the
          // device holds what was chosen for it.
          for (const std::wstring& key : keys) chosenTargets.insert(key);
          retell(Status::kSuccess, L"the device holds the value chosen, though its group's put-back was not taken");
        }
        break;
      default:  // put back, refused, not sent: the device should hold the value as found
        if (found) break;
        if (chosen && !whole_) {
          for (const std::wstring& key : keys) chosenTargets.insert(key);
          retell(Status::kSuccess, L"the device holds the value chosen, though its group was not written whole");
          break;
        }
        retell(Status::kNotPutBack, chosen ? L"the device holds the value written, not the value it had"
                                           : L"the device holds neither the value chosen nor the value it had");
        break;
    }
  }
  // The blocks and the lock: as found, or as the change chose them.
  for (const std::wstring& item : names) {
    const bool block = blocks.count(item) != 0;
    if (!block && item != lockItem) continue;
    if (holds(item, plan_.Held(item)).value_or(true) || chosenTargets.count(item) != 0) continue;
    auto read = now.find(item);
    if (read == now.end()) continue;
    // The result is the block's target or the lock itself: its line names it.
    AddOther(DtmLib::ItemResult(
        item, Status::kNotPutBack,
        com::Bstr(block ? L"the block is left in another mode than the mode it was found in or the mode chosen"
                        : L"the write lock is left neither as found nor as chosen")
            .get()));
  }
  return notHeld;
}

ChangePlan::Outcome ChangePlan::Run(ChangeDevice& device) const {
  Course course(*this, device);
  return course.Go();
}

}  // namespace FieldbusLib
