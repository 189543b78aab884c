// The plan of a change: the writes of one write request (a page's Apply,
// `write`, a method's step, a download) in an order the device takes at every
// write, with what each write needs of the device provided before it and
// restored after the last write that needs it. A plan is a value, built once
// from the device as found; running it is a course of its own (its journal,
// the items' states and results are the run's), so a plan can be run and
// told about without changing it.
//
// What a write needs comes from the rules between items (ChangeRules), as
// data, never from places fixed in code:
//   - the write lock open: a write that opens it comes before every other
//     write of the change, one that closes it after every other;
//   - its block's actual mode among the modes the item is written in: a
//     write of the block's target (or of the resource block's, which every
//     other block's actual mode follows while it is Out of Service) that
//     gives that mode comes before the item, one that takes it away after;
//     where nothing of the change gives it, the block is taken Out of
//     Service before the first item that needs it and returned to its mode
//     as found after the last - before the write lock closes;
//   - another item's value (a calibration point needs its calibration
//     method): the write that sets it comes before, one that changes it away
//     after;
//   - the order a group's rule takes: of the writes that are free to go, the
//     first whose values the rules between items take in the state the
//     writes before leave; where the rules take none of them, an item's value
//     on the way to its own (ChangeRules::WayValue) is written first, and the
//     item's own write follows.
// A write of the value the device holds already is no write: it is not sent
// and needs nothing (no lock opened, no block taken Out of Service for it),
// and it is told as chosen. A write that acts on the device each time it is
// sent (ChangeStep::acts: a command, a trim point, a calibration method) goes
// as asked.
//
// The way back: where the device refuses a write, a need is not met or the
// request is cancelled, what is undone (the whole change; a download's
// refused group and what needed it) goes back as a change of its own - the
// found values of what is undone, planned by this same planner from the same
// needs against the device as it is then (the lock opened and the blocks
// taken out before the put-backs that need them, blocks back to their modes
// before the lock closes) - and run to its end, a cancel or not. A download
// keeps a block's target that its other groups still need until their last
// write, then puts it back.
//
// After the run the device is read back (every item written or put back,
// every block whose mode the run touched, the write lock) and each item's
// result tells what the device holds: as chosen (a written status), as
// found (put back, not sent, refused), or not as chosen (kNotPutBack: a
// put-back not taken, or a write taken whose value the device does not hold,
// its words saying which).
//
// The held state the plan is built on is the device as read at the start of
// the change: every item the change writes, the items their rules take from,
// the modes of their blocks and the write lock, read once. A change of the
// DTM's own values only (ChangeStep::inMemory) reads nothing of the device,
// before or after: it is sent as asked.
//
// Threads: the transaction manager's worker, inside one write request.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "CoreLib/DtmLib/DeviceDtm/ChangeRules.h"
#include "CoreLib/DtmLib/ItemCollection.h"
#include "CoreLib/DtmLib/StatusCode.h"
#include "platform/com/variant.h"
#include "platform/win/clock.h"

namespace FieldbusLib {

// One write of a change as the plan sees it: the values it sends and the
// items whose value it changes (a bit command's parameter among them).
struct ChangeStep {
  DtmLib::ItemValueCollection values;
  std::vector<std::wstring> keys;
  // It acts on the device each time it is sent (ChangeRules::ActsWhenWritten),
  // so it is sent also where the device holds its value already.
  bool acts = false;
  // A command: what the device holds after it is the device's own (a reset
  // reads back as no request), so the read-back does not judge it.
  bool command = false;
  // Every item it writes is the DTM's own (held in its memory, not in the
  // device): there is nothing of the device to read before it or after it.
  bool inMemory = false;
};

// The device the plan writes to.
class ChangeDevice {
 public:
  // The device's values of the items, read from the device itself (never
  // from a value cache); an item not read has none.
  virtual std::map<std::wstring, com::Variant> Read(const std::vector<std::wstring>& names) = 0;
  // Sends the change's step `index`; its items' results. None when the
  // request was cancelled before it was sent.
  virtual DtmLib::ItemResultCollection Send(std::size_t index) = 0;
  // Sends one value outside the change's steps (a block's mode, a value put
  // back), also after the request was cancelled.
  virtual DtmLib::ItemResult SendOne(const std::wstring& item, const VARIANT& value) = 0;
  virtual bool Cancelled() = 0;
  // Waits until the clock time `until` before the device is asked again for
  // a block's mode (the platform's deadline wait), cancelled or not; false
  // when the request was cancelled.
  virtual bool PauseUntil(platform::Clock::Duration until) = 0;

 protected:
  ~ChangeDevice() = default;
};

class ChangePlan {
 public:
  // How long a block may take to reach the mode a write needs, and how long
  // the device is left alone between two looks at it.
  static constexpr std::uint32_t kModeWaitMs = 10000;
  static constexpr std::uint32_t kModeLookMs = 50;

  ChangePlan(DtmLib::ChangeRules& rules, const std::vector<ChangeStep>& steps, DtmLib::ChangeUndo undo);

  // Reads the held state and orders the writes with what they need.
  void Build(ChangeDevice& device);

  // What a run did: each step's results, results of items outside the steps
  // (a block or the write lock left neither as found nor as chosen), and
  // whether it was cancelled.
  struct Outcome {
    std::vector<DtmLib::ItemResultCollection> results;  // by step
    DtmLib::ItemResultCollection others;
    bool cancelled = false;
  };
  // Runs the plan built, puts back what a failure undoes, reads the device
  // back and tells each item from what it holds.
  Outcome Run(ChangeDevice& device) const;

 private:
  class Course;  // one run of the plan (ChangePlan.cpp)

  // One write of the plan.
  struct Entry {
    enum class Kind { kStep, kTakeOut, kReturn, kWay };
    Kind kind = Kind::kStep;
    std::size_t step = 0;     // kStep: the change's step; kWay: the step whose item it writes
    std::wstring item;        // kTakeOut, kReturn: the block's target item; kWay: the step's item
    com::Variant value;       // kTakeOut, kReturn: the mode written; kWay: the value on the way
    // Blocks whose actual mode is waited for before the write: their actual
    // mode item and the modes the write needs.
    std::vector<std::pair<std::wstring, std::uint64_t>> awaits;
  };
  struct StepNeeds {
    std::vector<DtmLib::ChangeRules::ModeGate> gates;  // one per block
    std::vector<DtmLib::ChangeRules::ValueNeed> values;
    enum class Lock { kNone, kOpens, kCloses } lock = Lock::kNone;
    std::vector<std::wstring> targets;  // block target items it writes
    std::size_t group = 0;
  };
  // A block the plan knows of: one whose mode an item of the change needs.
  struct BlockInfo {
    DtmLib::ChangeRules::ModeGate gate;
    std::optional<com::Variant> foundTarget;
    std::optional<std::uint64_t> foundActual;
    bool takenOut = false;  // the plan takes it Out of Service
    // Why the block could not be returned to the mode it is found in, once
    // taken out (a target its permitted modes lack): the plan does not take
    // it out. Empty where it can be.
    std::wstring cannotReturn;
    std::vector<std::size_t> gated;  // the steps that need its mode
  };

  std::optional<com::Variant> Held(const std::wstring& item) const;
  // The item's value after the step, over the held state.
  std::optional<com::Variant> Chosen(std::size_t step, const std::wstring& item) const;
  std::optional<std::uint64_t> BitsAfter(std::size_t step, const std::wstring& item) const;
  void Order();
  void Provide();
  std::wstring Labels(const std::vector<std::size_t>& steps) const;
  bool Unchanged(std::size_t step) const;

  DtmLib::ChangeRules& rules_;
  const std::vector<ChangeStep>& steps_;
  DtmLib::ChangeUndo undo_;
  // A way back: a failure of it undoes nothing, and a cancel does not stop it.
  bool wayBack_ = false;
  bool read_ = false;  // the held state was read from the device
  std::map<std::wstring, com::Variant> held_;
  std::vector<bool> skipped_;  // by step: the device holds its values already
  std::vector<StepNeeds> needs_;
  std::vector<std::vector<std::size_t>> providers_;  // by step: the steps its needs are met by
  std::vector<std::vector<std::size_t>> before_;     // by step: the steps that go before it
  std::map<std::wstring, BlockInfo> blocks_;          // by target item
  std::vector<std::size_t> order_;
  // Values on the way to a step's own, each written before the step placed
  // at `position` of order_.
  struct Way {
    std::size_t position;
    std::size_t step;
    std::wstring item;
    com::Variant value;
  };
  std::vector<Way> ways_;
  std::vector<Entry> entries_;
};

}  // namespace FieldbusLib
