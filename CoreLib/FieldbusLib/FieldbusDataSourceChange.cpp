// FieldbusDataSource: the write of a change. The values of one write request
// (a page's Apply, `write`, a method's step, a download's batch) are one
// change; the device checks every write against what it holds at that moment,
// so the writes go out in an order it takes at every step:
//
//   - the write lock opened before every other write, and closed after them;
//   - a block taken Out of Service before the items it takes only in other
//     modes than it is in, and returned to its mode after them (a change that
//     sets the block's target mode sets it after those items instead);
//   - the writes of a group of related items (a range's two ends, a limit and
//     what it limits, a block's target and permitted modes) in an order each
//     step of which the DTM's rules between items take, judged on the values
//     the device holds, read before the first write of the group.
//
// Where the device still refuses a write of a group, the group's writes
// already taken are put back as the device held them (their values read
// before), and its writes not yet sent are not sent: the device ends with the
// chosen values or as found, never a mix. Each item's result says what became
// of it and why.
//
// Threads: the transaction manager's worker, inside one write request.
#include <algorithm>
#include <map>
#include <numeric>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/Request.h"
#include "CoreLib/DtmLib/ValueRules.h"
#include "CoreLib/FieldbusLib/FieldbusDataSource.h"
#include "platform/win/clock.h"

namespace FieldbusLib {
namespace {

using DtmLib::StatusCode;
namespace Status = DtmLib::Status;

// How long a block may take to reach Out of Service, and how often it is asked.
constexpr ULONGLONG kModeWaitMs = 10000;
constexpr DWORD kModePollMs = 50;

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

}  // namespace

std::map<std::wstring, com::Variant> FieldbusDataSource::ReadFromDevice(const std::vector<std::wstring>& names) {
  DtmLib::ItemCollection items;
  for (const std::wstring& name : names) {
    if (name.empty() || items.Contains(name)) continue;
    if (IsInCache(name)) ExpireCache(name);
    items.Add(DtmLib::Item(name));
  }
  std::map<std::wstring, com::Variant> found;
  if (items.empty()) return found;
  DtmLib::ItemValueResultCollection results;
  Read(items, results);
  for (std::size_t i = 0; i < results.size(); ++i) {
    const DtmLib::ItemValueResult& result = results.at(i);
    const VARTYPE type = result.Value().vt;
    if (DtmLib::IsGoodStatus(result.GetStatus()) && type != VT_EMPTY && type != VT_NULL)
      found.insert_or_assign(result.GetName(), com::Variant(result.Value()));
  }
  return found;
}

void FieldbusDataSource::WriteChange(std::vector<WriteStep>& steps, WriteRun& run) {
  DtmLib::BlockEntryLog trace("FieldbusDataSource::WriteChange");
  DtmLib::ChangeRules& rules = *_ChangeRules;
  const std::size_t count = steps.size();

  // A step written to the device: sent, and every item of it taken.
  auto written = [&steps](std::size_t i) {
    const WriteStep& step = steps[i];
    if (!step.sent || step.results.empty()) return false;
    for (const DtmLib::ItemResult& result : step.results)
      if (!DtmLib::IsWrittenStatus(result.GetStatus())) return false;
    return true;
  };
  // One value written outside the change's own steps (a block's mode, a
  // value put back): its result, or why it was not written.
  auto writeOne = [this, &run](const std::wstring& item, const VARIANT& value) {
    DtmLib::ItemValueCollection values;
    values.Add(DtmLib::ItemValue(item, value));
    DtmLib::ItemResultCollection unsent;
    std::vector<WriteStep> made = MakeWriteSteps(values, unsent);
    if (made.empty()) return unsent.empty() ? DtmLib::ItemResult(item, Status::kNoWriteCommand) : unsent.at(0);
    WriteRun side{values, run.request};
    if (!RunWriteStep(made.front(), side)) run.stopped = true;
    if (made.front().results.empty()) return DtmLib::ItemResult(item, Status::kGeneralFailure);
    return made.front().results.at(0);
  };
  // Adds a remark to every result of a step.
  auto remark = [&steps](std::size_t i, const std::wstring& text) {
    DtmLib::ItemResultCollection remarked;
    for (const DtmLib::ItemResult& result : steps[i].results) {
      std::wstring message = result.Message() != nullptr ? com::BstrToWString(result.Message()) : std::wstring();
      message += (message.empty() ? L"" : L"; ") + text;
      remarked.Add(DtmLib::ItemResult(result.GetName(), result.GetStatus(), com::Bstr(message).get()));
    }
    steps[i].results = std::move(remarked);
  };
  // Marks a step never sent, with its status and why.
  auto leave = [&steps](std::size_t i, StatusCode status, const std::wstring& why) {
    steps[i].results = DtmLib::ItemResultCollection();
    for (const DtmLib::ItemValue& value : steps[i].values)
      steps[i].results.Add(DtmLib::ItemResult(value.GetName(), status, com::Bstr(why).get()));
  };
  auto labels = [&rules, &steps](const std::vector<std::size_t>& indices) {
    std::vector<std::wstring> names;
    for (std::size_t i : indices)
      for (const DtmLib::ItemValue& value : steps[i].values) names.push_back(rules.ItemLabel(value.GetName()));
    return Joined(names);
  };

  // Groups: the steps a rule between items binds together, through the items
  // they change.
  std::map<std::wstring, std::size_t> owner;
  std::vector<std::vector<std::wstring>> related(count);
  Groups groups(count);
  for (std::size_t i = 0; i < count; ++i) {
    for (const std::wstring& key : steps[i].keys) {
      // Two steps that change one item (a parameter and its bits) are one group.
      if (auto [first, added] = owner.emplace(key, i); !added) groups.Join(first->second, i);
      for (const std::wstring& other : rules.RelatedItems(key)) related[i].push_back(other);
    }
  }
  for (std::size_t i = 0; i < count; ++i) {
    for (const std::wstring& other : related[i]) {
      auto found = owner.find(other);
      if (found != owner.end()) groups.Join(i, found->second);
    }
  }
  std::map<std::size_t, std::vector<std::size_t>> members;  // root -> its steps, in the change's order
  std::vector<std::size_t> roots;                           // in the order of their first step
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t root = groups.Root(i);
    if (members[root].empty()) roots.push_back(root);
    members[root].push_back(i);
  }

  // The values the device holds of every item of a group of several steps
  // and of the items their rules take from, read before anything is written.
  std::vector<std::wstring> toRead;
  for (const auto& [root, indices] : members) {
    if (indices.size() < 2) continue;
    for (std::size_t i : indices) {
      toRead.insert(toRead.end(), steps[i].keys.begin(), steps[i].keys.end());
      toRead.insert(toRead.end(), related[i].begin(), related[i].end());
    }
  }
  const std::map<std::wstring, com::Variant> found = ReadFromDevice(toRead);

  // Blocks whose items the device takes only in some of its modes.
  struct Block {
    DtmLib::ChangeRules::ModeGate gate;
    std::vector<std::size_t> gated;  // the steps it takes only in those modes
    std::optional<com::Variant> foundTarget;
    bool takeOut = false;  // not in one of those modes now: taken Out of Service for them
    bool awaited = false;  // on its way Out of Service already: waited for
    bool takenOut = false;
    bool reached = false;  // and it got there
  };
  std::map<std::wstring, Block> blocks;  // by the block's target item
  for (std::size_t i = 0; i < count; ++i) {
    for (const DtmLib::ItemValue& value : steps[i].values) {
      const std::optional<DtmLib::ChangeRules::ModeGate> gate = rules.WriteModeGate(value.GetName());
      if (!gate) continue;
      Block& block = blocks[gate->targetItem];
      block.gate = *gate;
      if (std::find(block.gated.begin(), block.gated.end(), i) == block.gated.end()) block.gated.push_back(i);
    }
  }
  for (auto& [target, block] : blocks) {
    const std::map<std::wstring, com::Variant> modes = ReadFromDevice({block.gate.actualItem, target});
    const auto actual = modes.find(block.gate.actualItem);
    const std::optional<std::uint64_t> bits = actual != modes.end() ? DtmLib::BitsOf(actual->second.raw()) : std::nullopt;
    if (auto held = modes.find(target); held != modes.end()) block.foundTarget = held->second;
    // A block whose mode could not be read is left as it is: the device
    // decides; so is one whose target is Out of Service already (on its way
    // there, or held from it).
    const std::optional<std::uint64_t> targetBits = block.foundTarget ? DtmLib::BitsOf(block.foundTarget->raw()) : std::nullopt;
    const bool headingOut = targetBits && (*targetBits & block.gate.outOfService) != 0;
    const bool needsOut = bits && (*bits & block.gate.modes) == 0 && (block.gate.modes & block.gate.outOfService) != 0;
    block.takeOut = needsOut && !headingOut;
    block.awaited = needsOut && headingOut;
  }

  // The order of the groups: the write lock opened first and closed last; a
  // group that sets the target mode of a block the change has items of that
  // the block takes only in some modes, after the others.
  const std::wstring lockItem = rules.WriteLockItem();
  enum Place { kFirst, kMiddle, kLate, kLast };
  auto placeOf = [&](std::size_t root) {
    Place place = kMiddle;
    for (std::size_t i : members[root]) {
      for (const DtmLib::ItemValue& value : steps[i].values) {
        if (!lockItem.empty() && value.GetName() == lockItem)
          return rules.LocksWrites(value.Value()) ? kLast : kFirst;
      }
      // A block's target mode, whole or by its bits.
      for (const std::wstring& key : steps[i].keys) {
        if (auto block = blocks.find(key); block != blocks.end() && !block->second.gated.empty()) place = kLate;
      }
    }
    return place;
  };
  std::vector<std::size_t> ordered;
  for (Place place : {kFirst, kMiddle, kLate, kLast}) {
    for (std::size_t root : roots)
      if (placeOf(root) == place) ordered.push_back(root);
  }

  // Runs one group: its steps in an order the rules take at every step; a
  // step the device refuses puts back the group's steps already written.
  auto runGroup = [&](const std::vector<std::size_t>& indices) {
    std::map<std::wstring, com::Variant> now = found;
    const DtmLib::ChangeRules::ValueOf nowOf = [&now](const std::wstring& name) -> std::optional<com::Variant> {
      auto value = now.find(name);
      if (value == now.end()) return std::nullopt;
      return value->second;
    };
    std::vector<std::size_t> pending = indices;
    std::vector<std::size_t> done;  // written, in their order
    while (!pending.empty() && !run.stopped) {
      auto taken = [&](std::size_t i) {
        const DtmLib::ChangeRules::ValueOf after = rules.StateAfter(steps[i].values, nowOf);
        for (const DtmLib::ItemValue& value : steps[i].values)
          if (!rules.StepRefusal(value.GetName(), value.Value(), after).empty()) return false;
        return true;
      };
      auto pick = std::find_if(pending.begin(), pending.end(), taken);
      if (pick == pending.end()) pick = pending.begin();  // no order helps: the device decides
      const std::size_t i = *pick;
      pending.erase(pick);
      // The values the step leaves, taken before it changes the device.
      const DtmLib::ChangeRules::ValueOf after = rules.StateAfter(steps[i].values, nowOf);
      std::map<std::wstring, std::optional<com::Variant>> next;
      for (const std::wstring& key : steps[i].keys) next[key] = after(key);
      if (!RunWriteStep(steps[i], run)) return;
      if (written(i)) {
        for (const auto& [key, value] : next) {
          if (value) {
            now.insert_or_assign(key, *value);
          } else {
            now.erase(key);
          }
        }
        done.push_back(i);
        continue;
      }
      if (indices.size() < 2) return;
      // Refused: the group goes back as the device held it. A step whose
      // values are those the device held changed nothing: it needs no going
      // back, and one not yet sent holds the chosen values already.
      const std::wstring group = labels(indices);
      const std::wstring refused = labels({i});
      auto unchanged = [&](std::size_t step) {
        for (const DtmLib::ItemValue& value : steps[step].values) {
          auto held = found.find(value.GetName());
          if (held == found.end() || !rules.SameValue(value.GetName(), held->second.raw(), value.Value())) return false;
        }
        return true;
      };
      std::vector<std::size_t> putBack;
      std::vector<std::size_t> notPutBack;
      for (auto step = done.rbegin(); step != done.rend(); ++step) {
        if (unchanged(*step)) continue;
        // A bit command's parameter goes back whole; other steps item by item.
        std::vector<std::wstring> items;
        for (const std::wstring& key : steps[*step].keys) {
          if (!steps[*step].values.Contains(key) && key == steps[*step].keys.front()) {
            items = {key};
            break;
          }
          items.push_back(key);
        }
        bool back = true;
        for (const std::wstring& item : items) {
          auto held = found.find(item);
          if (held == found.end()) {
            back = false;
            continue;
          }
          const DtmLib::ItemResult result = writeOne(item, held->second.raw());
          if (!DtmLib::IsWrittenStatus(result.GetStatus())) {
            back = false;
            run.Add(result.GetStatus());
          }
        }
        (back ? putBack : notPutBack).push_back(*step);
      }
      for (std::size_t step : putBack) {
        leave(step, Status::kPutBack,
              L"written, then put back as the device held it: the device refused " + refused +
                  L" of the same group (" + group + L")");
      }
      for (std::size_t step : notPutBack) {
        remark(step, L"the device refused " + refused + L" of the same group (" + group +
                         L"), and this value could not be put back as the device held it");
      }
      // Only a refusal by the device says the rest would change nothing
      // there; after a failed link nothing more is sent.
      const bool refusedByDevice =
          !steps[i].results.empty() && Status::IsDeviceError(steps[i].results.at(0).GetStatus());
      for (std::size_t step : pending) {
        if (refusedByDevice && unchanged(step)) {
          leave(step, Status::kNoTransactionNeeded, L"not sent: the device holds this value");
          continue;
        }
        leave(step, Status::kGroupNotSent,
              L"not sent: the device refused " + refused + L" of the same group (" + group + L")" +
                  (putBack.empty() ? L"" : L", and " + labels(putBack) + L" put back as the device held it"));
      }
      if (!putBack.empty()) remark(i, L"the group " + group + L": " + labels(putBack) + L" put back as the device held it");
      for (std::size_t step : putBack) DTM_LOG_INFO("FieldbusDataSource::Write put back " << DtmLib::Narrow(labels({step})));
      return;
    }
  };

  // Blocks out of service for the items they take only then, before those;
  // the write lock's opening first of all.
  auto takeOut = [&]() {
    for (auto& [target, block] : blocks) {
      if ((!block.takeOut && !block.awaited) || run.stopped) continue;
      const DtmLib::ItemResult result =
          block.awaited ? DtmLib::ItemResult(target, Status::kSuccess)
                        : writeOne(target, com::Variant::UI1(static_cast<BYTE>(block.gate.outOfService)).raw());
      if (!DtmLib::IsWrittenStatus(result.GetStatus())) {
        const std::wstring why = result.Message() != nullptr ? com::BstrToWString(result.Message()) : std::wstring();
        for (std::size_t i : block.gated) {
          leave(i, Status::kGroupNotSent,
                L"not sent: the device takes it only Out of Service, and refused to take the block Out of Service (" +
                    rules.ItemLabel(target) + (why.empty() ? L"" : L": " + why) + L")");
        }
        run.Add(result.GetStatus());
        continue;
      }
      block.takenOut = !block.awaited;
      // The block reaches its mode at its own pace.
      const ULONGLONG until = GetTickCount64() + kModeWaitMs;
      for (;;) {
        const std::map<std::wstring, com::Variant> actual = ReadFromDevice({block.gate.actualItem});
        const auto mode = actual.find(block.gate.actualItem);
        const std::optional<std::uint64_t> bits = mode != actual.end() ? DtmLib::BitsOf(mode->second.raw()) : std::nullopt;
        if (bits && (*bits & block.gate.outOfService) != 0) {
          block.reached = true;
          break;
        }
        if (GetTickCount64() >= until || (run.request && run.request->GetState() == DtmLib::Request::kCancelled)) {
          DTM_LOG_ERROR("FieldbusDataSource::Write block of " << DtmLib::Narrow(target) << " did not go Out of Service");
          break;
        }
        Sleep(kModePollMs);
      }
      // The device would refuse every item it takes only Out of Service:
      // they are not sent.
      if (!block.reached) {
        for (std::size_t i : block.gated) {
          if (!steps[i].results.empty()) continue;
          leave(i, Status::kGroupNotSent,
                L"not sent: the device takes it only Out of Service, and its block did not go Out of Service in time (" +
                    rules.ItemLabel(target) + L")");
          run.Add(Status::kGroupNotSent);
        }
      }
    }
  };
  // A change that sets a block's target mode and items the block takes only
  // Out of Service is one pair: where the device did not take one of those
  // items, the target mode is not sent, and the block is left in the mode it
  // was found in (a block taken out for them goes back to it).
  auto gatedNotWritten = [&](std::size_t root) {
    std::vector<std::size_t> missed;
    for (std::size_t i : members[root]) {
      for (const std::wstring& key : steps[i].keys) {
        auto block = blocks.find(key);
        if (block == blocks.end()) continue;
        for (std::size_t gated : block->second.gated)
          if (!written(gated) && std::find(missed.begin(), missed.end(), gated) == missed.end()) missed.push_back(gated);
      }
    }
    return missed;
  };

  bool blocksTakenOut = false;
  for (std::size_t root : ordered) {
    if (run.stopped) return;
    if (!blocksTakenOut && placeOf(root) != kFirst) {
      takeOut();
      blocksTakenOut = true;
    }
    // A step of a block that could not be taken out was left unsent.
    std::vector<std::size_t> toRun;
    for (std::size_t i : members[root])
      if (steps[i].results.empty()) toRun.push_back(i);
    if (placeOf(root) == kLate && !toRun.empty()) {
      if (const std::vector<std::size_t> missed = gatedNotWritten(root); !missed.empty()) {
        for (std::size_t i : toRun) {
          leave(i, Status::kGroupNotSent,
                L"not sent: the device did not take " + labels(missed) +
                    L", which it takes only Out of Service, so the block's mode is left as found");
        }
        run.Add(Status::kGroupNotSent);
        continue;
      }
    }
    if (toRun.size() == members[root].size()) runGroup(toRun);
    else
      for (std::size_t i : toRun) runGroup({i});
  }
  if (!blocksTakenOut) takeOut();
  if (run.stopped) return;

  // The blocks taken out go back to the mode they were found in, unless the
  // change set their target mode and the device took it.
  for (auto& [target, block] : blocks) {
    if (!block.takenOut) continue;
    const auto step = owner.find(target);
    if (step != owner.end() && written(step->second)) continue;
    const std::wstring returned = block.foundTarget ? L"" : L" (its mode as found could not be read)";
    const DtmLib::ItemResult result =
        block.foundTarget ? writeOne(target, block.foundTarget->raw()) : DtmLib::ItemResult(target, Status::kGeneralFailure);
    const bool back = DtmLib::IsWrittenStatus(result.GetStatus());
    if (!back) run.Add(result.GetStatus());
    const std::wstring out = block.reached ? L"its block was taken Out of Service for it"
                                           : L"its block was sent Out of Service for it but did not get there in time";
    for (std::size_t i : block.gated) {
      remark(i, back ? out + L" and returned to the mode it was found in"
                     : out + L" and is left Out of Service: the device refused its return to the mode it was found in" +
                           returned);
    }
  }
}

}  // namespace FieldbusLib
