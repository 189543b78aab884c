/*
 * Keeps a simulated transmitter in memory: one object per parameter of the table, keyed by object
 * index, with the mode, trim, revision, diagnostic and baseline behaviour around it. Read and
 * Write take mutex_, hand over to their Locked workers and record the service with its outcome. No
 * timer runs here: delayed mode changes and baseline calculations are brought up to date at the
 * start of the next service or query. The Locked methods expect the caller to hold mutex_ and do
 * not take it themselves. Injected faults, holds and refusals live beside the object values, and
 * SaveState and LoadState carry the values, modes and identity as text.
 */
#include "frame/sim/Transmitter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iomanip>
#include <set>
#include <sstream>

#include "platform/log.h"

namespace frame::sim {
namespace {

constexpr std::uint8_t kBlockErrOosByte1 = 0x01;  // BLOCK_ERR bit 15 (out of service) in the second byte
// BLOCK_ERR bit 3 (simulate active: the simulation jumper is set) in the first byte.
constexpr std::uint8_t kBlockErrSimulateByte0 = 0x10;
constexpr std::uint8_t kSimulationEnabled = 2;  // SIMULATE_ENABLE_DISABLE

// Each field-diagnostics category of the resource block: the word of its
// active conditions and the map that selects which conditions it takes.
struct DiagnosticCategory {
  std::wstring_view active;
  std::wstring_view map;
};
// ShownValueLocked walks these pairs by parameter name. An active word that is not listed here
// reads as its stored value.
constexpr DiagnosticCategory kDiagnosticCategories[] = {
    {L"FD_FAIL_ACTIVE", L"FD_FAIL_MAP"},
    {L"FD_OFFSPEC_ACTIVE", L"FD_OFFSPEC_MAP"},
    {L"FD_MAINT_ACTIVE", L"FD_MAINT_MAP"},
    {L"FD_CHECK_ACTIVE", L"FD_CHECK_MAP"},
};
// WriteLocked puts RESTART back to this after each accepted write, so the object does not keep the
// command it was given.
constexpr std::uint8_t kRestartRun = 1;
constexpr std::uint8_t kRestartDefaults = 3;

// Builds the bytes of a whole object. Members are joined in sub-index order because the rest of
// the code finds them by MemberOffset. Initial text that cannot be encoded becomes zero bytes of
// the declared size, so the offsets of later members still hold.
Bytes InitialValue(const ParameterSpec& p) {
  if (p.IsSimple()) return EncodeText(p.type, p.size, p.initial).value_or(Bytes(p.size, 0));
  Bytes value;
  for (const auto& m : p.members) {
    Bytes part = EncodeText(m.type, m.size, m.initial).value_or(Bytes(m.size, 0));
    value.insert(value.end(), part.begin(), part.end());
  }
  return value;
}

// The one mode a block is in when its target names several: the mode of the
// highest bit, so that Out of Service (0x80) wins over every other and Manual
// over Auto. A block's actual mode is always one mode.
std::uint8_t OneMode(std::uint8_t modes) {
  // For modes 0x18 (Manual and Auto) the tests of 0x80, 0x40 and 0x20 fail and 0x10 is returned,
  // so Manual wins. The cast keeps the shifted bit in one byte, and shifting 0x01 once more gives
  // 0, which ends the loop.
  for (std::uint8_t bit = 0x80; bit != 0; bit = static_cast<std::uint8_t>(bit >> 1))
    if ((modes & bit) != 0) return bit;
  return 0;
}

// Finds a member's sub-index by name. Members count from 1, so 0 is free to mean that the record
// has no such member.
int MemberIndex(const ParameterSpec& p, std::wstring_view name) {
  for (const auto& m : p.members)
    if (m.name == name) return m.subIndex;
  return 0;
}

// Tests one value against a parameter's bounds and its list of accepted values. Both bounds belong
// to the range: with min 0 and max 100, 100 passes and 100.5 does not.
bool InLimits(const ParameterSpec& p, std::wstring_view type, std::span<const std::uint8_t> bytes) {
  // Returning early matters for types that are not numbers: without limits their bytes are not
  // decoded, so they cannot fail here.
  if (!p.min && !p.max && p.values.empty()) return true;
  auto value = DecodeNumber(type, bytes);
  // NaN compares false with both bounds and would slip through the two tests below, so it is
  // refused by name, as are bytes that give no number.
  if (!value || std::isnan(*value)) return false;
  if (p.min && *value < *p.min) return false;
  if (p.max && *value > *p.max) return false;
  if (!p.values.empty() && std::find(p.values.begin(), p.values.end(), *value) == p.values.end()) return false;
  return true;
}

}  // namespace

// Objects, blocks and items refer to each other by pointer into table_, so the table is moved into
// its final place before the first pointer is taken.
Transmitter::Transmitter(ParameterTable table) : table_(std::move(table)) {
  for (const auto& block : table_.Blocks()) {
    for (const auto& p : block.parameters)
      objects_[block.startIndex + static_cast<std::uint32_t>(p.relativeIndex)] = Object{&block, &p, {}};
    BlockState& state = blocks_[block.prefix];
    state.spec = &block;
    if (const ParameterSpec* mode = block.Parameter(L"MODE_BLK")) {
      // The lookup goes through objects_, so the loop above must have entered this block's
      // parameters first. The pointers kept in the state rely on objects_ leaving its entries
      // where they are.
      state.modeObject = ObjectOfLocked(block, L"MODE_BLK");
      state.actualOffset = mode->MemberOffset(MemberIndex(*mode, L"ACTUAL"));
    }
    state.errorObject = ObjectOfLocked(block, L"BLOCK_ERR");
  }
  deviceId_ = platform::Narrow(table_.Identity().deviceId);
  pdTag_ = platform::Narrow(table_.Identity().pdTag);
  std::lock_guard lock(mutex_);
  // Must come last: it fills the value of each object entered above and then derives the block
  // modes from those values.
  ResetLocked();
}

void Transmitter::Reset() {
  std::lock_guard lock(mutex_);
  ResetLocked();
}

// Goes back to the table's initial values and drops running calculations and pending mode changes.
// The device id, tag, counters, recorded services, injected faults, refusals and holds stay as
// they are.
void Transmitter::ResetLocked() {
  for (auto& [index, object] : objects_) object.value = InitialValue(*object.parameter);
  for (BaselineCalculation& calculation : baselines_) calculation.running = false;
  // Has to follow the refill of the values, since the modes are read out of the MODE_BLK bytes.
  TakeActualModesLocked();
}

// Makes the stored ACTUAL byte of each block the mode it follows, dropping any change still
// waiting. It is for the moments when the values were replaced from outside the write path: a
// reset and a loaded state.
void Transmitter::TakeActualModesLocked() {
  for (auto& [prefix, state] : blocks_) {
    state.pendingTarget.reset();
    state.followedTarget = ActualModeLocked(*state.spec);
  }
  ApplyActualModesLocked();
}

// Returns null for an index the device does not have. The pointer leads into objects_, so it is to
// be used under the lock.
Transmitter::Object* Transmitter::FindLocked(std::uint32_t index) {
  auto it = objects_.find(index);
  return it == objects_.end() ? nullptr : &it->second;
}

// Null means the block has no such parameter. Callers for which a parameter is optional test for
// it and then skip the rule or effect that depends on it.
Transmitter::Object* Transmitter::ObjectOfLocked(const BlockSpec& block, std::wstring_view parameter) {
  const ParameterSpec* p = block.Parameter(parameter);
  return p ? FindLocked(block.startIndex + static_cast<std::uint32_t>(p->relativeIndex)) : nullptr;
}

// Lets mode changes whose time has come take effect. With a delay of 2 s, a target written at 10 s
// is due at 12 s: a read at 11.9 s still shows the old mode, and one at 12 s the new one.
void Transmitter::UpdateModesLocked() {
  const Duration now = platform::Clock::Now();
  for (auto& [prefix, state] : blocks_) {
    if (state.pendingTarget && now >= state.pendingDue) {
      state.followedTarget = *state.pendingTarget;
      state.pendingTarget.reset();
    }
  }
  ApplyActualModesLocked();
}

// Does the work of UpdateModesLocked without looking at the due time. A block frozen by a mode
// fault takes the new target too, but goes on showing its old mode until the freeze ends.
void Transmitter::CompletePendingModeChanges() {
  std::lock_guard lock(mutex_);
  for (auto& [prefix, state] : blocks_) {
    if (!state.pendingTarget) continue;
    state.followedTarget = *state.pendingTarget;
    state.pendingTarget.reset();
  }
  ApplyActualModesLocked();
}

// Derives the ACTUAL byte and the out-of-service bit of BLOCK_ERR from the followed targets. It
// can be called repeatedly, because it changes neither the targets nor the faults.
void Transmitter::ApplyActualModesLocked() {
  bool resourceOos = false;
  // A separate pass, since the resource block need not come first in blocks_ and its mode decides
  // that of the others. It looks at the followed target, so a resource block whose shown mode is
  // frozen still takes the other blocks out of service.
  for (auto& [prefix, state] : blocks_)
    if (state.spec->kind == L"resource" && (state.followedTarget & kModeOos)) resourceOos = true;
  for (auto& [prefix, state] : blocks_) {
    // A mode fault freezes the actual mode the block shows.
    if (state.held || state.readsLeft > 0) continue;
    // The block's own followedTarget is left alone here. A function block following Auto (0x08)
    // shows 0x80 while the resource block is out of service and returns to 0x08 by itself
    // afterwards.
    const bool followsResource = state.spec->kind != L"resource" && resourceOos;
    const std::uint8_t actual = followsResource ? kModeOos : OneMode(state.followedTarget);
    state.modeObject->value[state.actualOffset] = actual;
    Object* error = state.errorObject;
    // Touches one bit and leaves the others, which SetBlockErrorBit may have set.
    if (error->value.size() >= 2) {
      if (actual & kModeOos)
        error->value[1] |= kBlockErrOosByte1;
      else
        error->value[1] &= static_cast<std::uint8_t>(~kBlockErrOosByte1);
    }
  }
}

// Reads the byte as the bus shows it. A frozen mode therefore also decides which writes the block
// takes, because WriteLocked tests the write modes against this value.
std::uint8_t Transmitter::ActualModeLocked(const BlockSpec& block) {
  const ParameterSpec* mode = block.Parameter(L"MODE_BLK");
  return ObjectOfLocked(block, L"MODE_BLK")->value[mode->MemberOffset(MemberIndex(*mode, L"ACTUAL"))];
}

// Address 0 matches whatever address the device has. The request is counted before the address
// test, so one that gets no answer counts as well.
std::optional<Transmitter::Identification> Transmitter::Identify(int nodeAddress) {
  std::lock_guard lock(mutex_);
  ++counters_.identifies;
  if (nodeAddress != 0 && nodeAddress != table_.Identity().nodeAddress) return std::nullopt;
  return Identification{platform::Widen(deviceId_), platform::Widen(pdTag_)};
}

bool Transmitter::SetPdTag(std::wstring_view pdTag) {
  std::string bytes = platform::Narrow(pdTag);
  // The limit is in UTF-8 bytes, not characters: a tag of 200 characters of two bytes each has 400
  // bytes and is refused. LoadState holds a tag to the same limit.
  if (bytes.size() > DeviceIdentity::kMaxTextBytes) return false;
  std::lock_guard lock(mutex_);
  pdTag_ = std::move(bytes);
  return true;
}

bool Transmitter::SetDeviceId(std::wstring_view deviceId) {
  std::string bytes = platform::Narrow(deviceId);
  if (bytes.size() > DeviceIdentity::kMaxTextBytes) return false;
  std::lock_guard lock(mutex_);
  deviceId_ = std::move(bytes);
  return true;
}

// Needs no lock, because no method here changes table_ after construction.
int Transmitter::NodeAddress() const { return table_.Identity().nodeAddress; }

bool Transmitter::Initiate(int nodeAddress) {
  std::lock_guard lock(mutex_);
  ++counters_.initiates;
  return nodeAddress == 0 || nodeAddress == table_.Identity().nodeAddress;
}

// Takes a negative delay as zero. A change already pending keeps the due time it was given, and a
// block with a delay of its own does not use this one.
void Transmitter::SetModeDelay(Duration delay) {
  std::lock_guard lock(mutex_);
  modeDelay_ = delay < Duration::zero() ? Duration::zero() : delay;
}

// Turns an error into a result without data and counts it. Each refusal in ReadLocked and
// WriteLocked leaves through here exactly once, which keeps failedServices right.
FmsResult Transmitter::Fail(FmsError error) {
  ++counters_.failedServices;
  return FmsResult{{}, std::move(error)};
}

// Hands out an injected error and uses up one of its turns. A count of 2 fails two services, after
// which the entry is erased and the third runs normally. A negative count is not reduced and lasts
// until the faults are cleared or replaced.
std::optional<FmsError> Transmitter::TakeErrorFaultLocked(std::uint32_t index) {
  auto it = faults_.find(index);
  if (it == faults_.end() || !it->second.error) return std::nullopt;
  // Copied first, because the erase below destroys the entry that holds it.
  FmsError error = *it->second.error;
  if (it->second.count > 0 && --it->second.count == 0) faults_.erase(it);
  return error;
}

// The same counting for a shortened answer. ReadLocked asks for it only once the data is ready, so
// a read that fails does not use up a turn, and neither does a write.
std::optional<std::size_t> Transmitter::TakeTruncationLocked(std::uint32_t index) {
  auto it = faults_.find(index);
  if (it == faults_.end() || !it->second.keepBytes) return std::nullopt;
  const std::size_t keep = *it->second.keepBytes;
  if (it->second.count > 0 && --it->second.count == 0) faults_.erase(it);
  return keep;
}

FmsResult Transmitter::Read(std::uint32_t index, std::uint32_t subIndex) {
  std::lock_guard lock(mutex_);
  FmsResult result = ReadLocked(index, subIndex);
  RecordLocked(false, index, subIndex, result.data, result.ok());
  // Counted after the value was taken, so the read being counted still sees the frozen mode. With
  // two reads to wait, the first two after the mode write show the old mode and the third shows
  // the new one.
  if (result.ok()) CountModeReadLocked(index);
  return result;
}

// Simulation takes two consents: the jumper bit in BLOCK_ERR and the enable code in
// SIMULATE_ENABLE_DISABLE. If either parameter is absent or empty, the answer is no.
bool Transmitter::SimulatingDiagnosticsLocked(const BlockSpec& resource) {
  const Object* error = ObjectOfLocked(resource, L"BLOCK_ERR");
  const Object* enable = ObjectOfLocked(resource, L"SIMULATE_ENABLE_DISABLE");
  if (error == nullptr || enable == nullptr || error->value.empty() || enable->value.empty()) return false;
  return (error->value[0] & kBlockErrSimulateByte0) != 0 && enable->value[0] == kSimulationEnabled;
}

// Gives the bytes a read shows, which differ from the stored ones just for the active words of the
// resource block under simulation. The stored value is not changed, so it reappears when
// simulation ends.
Bytes Transmitter::ShownValueLocked(const Object& object) {
  if (object.block->kind != L"resource") return object.value;
  for (const DiagnosticCategory& category : kDiagnosticCategories) {
    if (object.parameter->name != category.active) continue;
    // Each break leads to the stored value at the end: an active word whose simulation is off or
    // incomplete is shown as it stands.
    if (!SimulatingDiagnosticsLocked(*object.block)) break;
    const Object* map = ObjectOfLocked(*object.block, category.map);
    const Object* simulate = ObjectOfLocked(*object.block, L"FD_SIMULATE");
    if (map == nullptr || simulate == nullptr) break;
    const ParameterSpec& record = *simulate->parameter;
    const std::size_t offset = record.MemberOffset(MemberIndex(record, L"DIAGNOSTIC_SIMULATE_VALUE"));
    // Keeps the loop below inside both arrays: the map must be as long as the active word, and the
    // simulated word must fit in its record.
    if (map->value.size() != object.value.size() || offset + object.value.size() > simulate->value.size()) break;
    // The conditions are the simulated ones, taken bit for bit as the map selects them.
    Bytes shown(object.value.size());
    // A condition shows where it is both simulated and mapped: simulated 0x0C with map 0x06 gives
    // 0x04.
    for (std::size_t i = 0; i < shown.size(); ++i)
      shown[i] = static_cast<std::uint8_t>(simulate->value[offset + i] & map->value[i]);
    return shown;
  }
  return object.value;
}

FmsResult Transmitter::ReadLocked(std::uint32_t index, std::uint32_t subIndex) {
  ++counters_.reads;
  UpdateModesLocked();
  UpdateBaselinesLocked();
  // Comes before the lookup, so an error can be injected even for an index the device does not
  // have.
  if (auto error = TakeErrorFaultLocked(index)) return Fail(*error);
  Object* object = FindLocked(index);
  if (!object) return Fail(fms::ObjectNonExistent());
  const ParameterSpec& p = *object->parameter;
  // The whole object is worked out first and cut afterwards, so a read of one member and a read of
  // the record agree.
  const Bytes shown = ShownValueLocked(*object);
  FmsResult result;
  if (subIndex == 0) {
    result.data = shown;
  } else {
    const MemberSpec* member = p.Member(static_cast<int>(subIndex));
    if (!member) return Fail(fms::InvalidAddress());
    const std::size_t offset = p.MemberOffset(member->subIndex);
    result.data.assign(shown.begin() + static_cast<std::ptrdiff_t>(offset),
                       shown.begin() + static_cast<std::ptrdiff_t>(offset + member->size));
  }
  // Shortens and never lengthens: keeping 10 bytes of a 4-byte value leaves 4. The result still
  // counts as a success, with too little data in it.
  if (auto keep = TakeTruncationLocked(index)) result.data.resize(std::min(*keep, result.data.size()));
  return result;
}

// Applies the device's value rules. newValue is the complete object as it would stand after the
// write, not just the bytes sent, so a rule between two members also works when one of them is
// written alone.
std::optional<FmsError> Transmitter::CheckWriteLocked(const Object& object, int subIndex, Bytes& newValue) {
  const ParameterSpec& p = *object.parameter;
  if (p.IsSimple()) {
    if (!InLimits(p, p.type, newValue)) return fms::ObjectConstraintConflict();
    return CheckDriftThresholdLocked(*object.block, p, newValue);
  }
  // Array elements share the parameter's limits.
  if (p.count > 0) {
    for (const auto& m : p.members) {
      // A write of one element is judged by that element. A write of the whole array is judged by
      // each, and one bad element refuses it all.
      if (subIndex != 0 && m.subIndex != subIndex) continue;
      std::span<const std::uint8_t> bytes(newValue.data() + p.MemberOffset(m.subIndex), m.size);
      if (!InLimits(p, m.type, bytes)) return fms::ObjectConstraintConflict();
    }
    return std::nullopt;
  }
  if (p.name == L"MODE_BLK") {
    // With PERMITTED 0x98 a target of 0x08 passes, since no bit of it lies outside. A target of
    // 0x04 is refused. When TARGET alone is written, PERMITTED comes from the stored value, and
    // the other way round.
    const std::uint8_t target = newValue[p.MemberOffset(MemberIndex(p, L"TARGET"))];
    const std::uint8_t permitted = newValue[p.MemberOffset(MemberIndex(p, L"PERMITTED"))];
    // A target must name a mode, and only modes the block permits.
    if (target == 0 || (target & static_cast<std::uint8_t>(~permitted)) != 0) return fms::ObjectConstraintConflict();
    // Out of Service is always a permitted mode: every block can be taken
    // out of service to be configured.
    if ((permitted & kModeOos) == 0) return fms::ObjectConstraintConflict();
  }
  if (p.structure == L"SCALING") {
    // A scale's value at 100% is not below its value at 0%, and its number
    // of decimals (a signed byte) is a count of digits, never negative.
    auto member = [&](std::wstring_view name) -> std::optional<double> {
      const int sub = MemberIndex(p, name);
      if (sub == 0) return std::nullopt;
      return DecodeNumber(p.Member(sub)->type, std::span<const std::uint8_t>(newValue.data() + p.MemberOffset(sub),
                                                                            p.Member(sub)->size));
    };
    const std::optional<double> top = member(L"EU_100");
    const std::optional<double> bottom = member(L"EU_0");
    const std::optional<double> decimals = member(L"DECIMAL");
    // Equal ends are accepted. Because the other end comes from the stored record, order matters
    // when the ends are written one at a time: to go from 0..100 to 200..300, EU_100 must be
    // written first, since EU_0 = 200 against a stored 100 is refused.
    if (top && bottom && *top < *bottom) return fms::ObjectConstraintConflict();
    if (decimals && *decimals < 0) return fms::ObjectConstraintConflict();
  }
  // Record members with a list of accepted values (codes of a list).
  for (const auto& m : p.members) {
    if (m.values.empty() || (subIndex != 0 && m.subIndex != subIndex)) continue;
    const auto value =
        DecodeNumber(m.type, std::span<const std::uint8_t>(newValue.data() + p.MemberOffset(m.subIndex), m.size));
    if (!value || std::find(m.values.begin(), m.values.end(), *value) == m.values.end())
      return fms::ObjectConstraintConflict();
  }
  return std::nullopt;
}

// ---- Hot backup and sensor drift alert methods: the drift threshold ----

// The sensor drift alert threshold is a difference of the sensors, so it
// cannot lie beyond the end (EU_100) of the block's differential range.
std::optional<FmsError> Transmitter::CheckDriftThresholdLocked(const BlockSpec& block, const ParameterSpec& p,
                                                               const Bytes& newValue) {
  // CheckWriteLocked calls this for each simple parameter, so it returns at once for the others.
  if (p.name != L"DRIFT_ALERT_THRESH") return std::nullopt;
  const ParameterSpec* range = block.Parameter(L"DIFFERENTIAL_CONFIG_RANGE");
  const Object* rangeObject = ObjectOfLocked(block, L"DIFFERENTIAL_CONFIG_RANGE");
  const int top = range != nullptr ? MemberIndex(*range, L"EU_100") : 0;
  if (rangeObject == nullptr || top == 0) return std::nullopt;
  const MemberSpec* member = range->Member(top);
  const std::size_t offset = range->MemberOffset(top);
  // The range end is the value stored now, not one from the write. With an end of 50 a threshold
  // of 50 is accepted and 50.5 refused.
  const auto end = DecodeNumber(member->type, std::span<const std::uint8_t>(rangeObject->value.data() + offset,
                                                                              member->size));
  const auto threshold = DecodeNumber(p.type, newValue);
  if (end && threshold && *threshold > *end) return fms::ObjectConstraintConflict();
  return std::nullopt;
}

FmsResult Transmitter::Write(std::uint32_t index, std::uint32_t subIndex, std::span<const std::uint8_t> data) {
  std::lock_guard lock(mutex_);
  FmsResult result = WriteLocked(index, subIndex, data);
  // Records the bytes as they were sent, for a refused write too. What the object then holds can
  // differ, for example where read-only members kept their value.
  RecordLocked(true, index, subIndex, Bytes(data.begin(), data.end()), result.ok());
  return result;
}

// Runs a write in three stages: checks, store, consequences. The first check that fails decides
// which error the caller sees, so their order is part of the behaviour. Up to the store, nothing
// in the written object has changed.
FmsResult Transmitter::WriteLocked(std::uint32_t index, std::uint32_t subIndex, std::span<const std::uint8_t> data) {
  ++counters_.writes;
  UpdateModesLocked();
  UpdateBaselinesLocked();
  if (auto error = TakeErrorFaultLocked(index)) return Fail(*error);
  Object* object = FindLocked(index);
  if (!object) return Fail(fms::ObjectNonExistent());
  const BlockSpec& block = *object->block;
  const ParameterSpec& p = *object->parameter;
  const int sub = static_cast<int>(subIndex);
  // Stays null for sub-index 0, which from here on stands for a write of the whole object.
  const MemberSpec* member = nullptr;
  if (sub != 0) {
    member = p.Member(sub);
    if (!member || subIndex > 0xFFFF) return Fail(fms::InvalidAddress());
  }
  // The length must match exactly. A write of a whole record carries the bytes of its read-only
  // members too, and they are dropped further down.
  const std::size_t expected = member ? member->size : p.TotalSize();
  if (data.size() != expected) return Fail(fms::TypeConflict());
  // A read-only parameter bars its members as well, whatever their own access says.
  if (p.access == Access::Read || (member && member->access == Access::Read)) return Fail(fms::ObjectAccessDenied());

  // A write-locked device takes no write but the one that unlocks it.
  const bool isWriteLock = block.kind == L"resource" && p.name == L"WRITE_LOCK";
  // Without this exception a locked device could not be unlocked by a write. The lock sits in the
  // resource block but holds for the parameters of every block.
  if (!isWriteLock) {
    for (const auto& b : table_.Blocks()) {
      if (b.kind != L"resource") continue;
      const Object* lockObject = ObjectOfLocked(b, L"WRITE_LOCK");
      if (lockObject && lockObject->value.size() == 1 && lockObject->value[0] == 2) return Fail(fms::ObjectAccessDenied());
    }
  }
  // A mask of permitted modes: writeModes 0x80 with an actual mode of 0x08 has no common bit, so
  // the write is refused. The test uses the mode shown now, so a change still pending does not
  // open the parameter early.
  if (p.writeModes != 0 && (ActualModeLocked(block) & p.writeModes) == 0) return Fail(fms::ObjectStateConflict());

  // Works on a copy, so a write refused by one of the checks below leaves the object as it was.
  Bytes newValue = object->value;
  if (member) {
    std::copy(data.begin(), data.end(), newValue.begin() + static_cast<std::ptrdiff_t>(p.MemberOffset(sub)));
  } else if (p.IsSimple()) {
    newValue.assign(data.begin(), data.end());
  } else {
    // Whole record: read-only members keep their value.
    for (const auto& m : p.members) {
      if (m.access == Access::Read) continue;
      const std::size_t offset = p.MemberOffset(m.subIndex);
      std::copy(data.begin() + static_cast<std::ptrdiff_t>(offset),
                data.begin() + static_cast<std::ptrdiff_t>(offset + m.size),
                newValue.begin() + static_cast<std::ptrdiff_t>(offset));
    }
  }
  // Refusals set by RefuseValuesOf come before the device's own rules and give the same error as a
  // broken limit.
  if (RefusesValueLocked(index, sub, newValue)) return Fail(fms::ObjectConstraintConflict());
  if (auto error = CheckWriteLocked(*object, sub, newValue)) return Fail(*error);
  // A calibration point written as it stands changes nothing, so the trim method does not bar it
  // (a download of the device's own data set writes the factory points back as they are).
  if (newValue != object->value) {
    if (auto error = CheckTrimWriteLocked(block, p)) return Fail(*error);
  }
  // Kept because NoteActiveWriteLocked needs the change from one value to the other, which the new
  // value alone does not tell.
  const Bytes before = object->value;
  object->value = std::move(newValue);
  // Both calls change objects other than the written one, so they have to wait until every check
  // has passed.
  ApplyTrimMethodLocked(block, p, object->value);
  NoteActiveWriteLocked(index, before, object->value);

  if (p.name == L"MODE_BLK") {
    BlockState& state = blocks_[block.prefix];
    const std::uint8_t target = object->value[p.MemberOffset(MemberIndex(p, L"TARGET"))];
    // The block's own delay goes before the delay of the device, even when it is zero.
    const Duration delay = state.modeDelay.value_or(modeDelay_);
    if (delay <= Duration::zero()) {
      state.followedTarget = target;
      state.pendingTarget.reset();
    } else if (target != state.followedTarget || state.pendingTarget) {
      state.pendingTarget = target;
      state.pendingDue = platform::Clock::Now() + delay;
    }
    // Set before the modes are applied, so that the block already counts as frozen and keeps its
    // old ACTUAL for the reads to come.
    state.readsLeft = state.followAfterReads;
    ApplyActualModesLocked();
  }
  if (block.kind == L"resource" && p.name == L"RESTART") {
    // The restore replaces values and not entries, so object is still valid on the next line. That
    // line comes second so that RESTART ends as run whatever the restore put there.
    if (object->value[0] == kRestartDefaults) RestoreDefaultsLocked();
    object->value[0] = kRestartRun;
  }
  if (p.name == L"MINMAX_TRACK_RESET" && object->value.size() == 1)
    ClearTrackedMinMaxLocked(block, object->value[0]);
  // Counts accepted writes, not changes: writing a static parameter with the value it already has
  // raises ST_REV too.
  if (p.parameterClass == ParameterClass::Static) IncrementStRevLocked(block, p.relativeIndex);
  return FmsResult{};
}

// ---- min/max tracking reset ----

void Transmitter::ClearTrackedMinMaxLocked(const BlockSpec& block, std::uint8_t code) {
  struct Tracked {
    std::uint8_t code;
    const wchar_t* minMax;  // the MIN_MAX record
    const wchar_t* value;   // the VALUE_STATUS_FLOAT record it tracks
  };
  static constexpr Tracked kTracked[] = {
      {0, L"MIN_MAX_1", L"PRIMARY_VALUE_1"},
      {1, L"MIN_MAX_2", L"PRIMARY_VALUE_2"},
      {2, L"MIN_MAX_3", L"DIFFERENTIAL_TEMPERATURE"},
      {3, L"MIN_MAX_4", L"SECONDARY_VALUE"},
  };
  constexpr std::uint8_t kResetAll = 6;
  for (const Tracked& tracked : kTracked) {
    if (code != tracked.code && code != kResetAll) continue;
    const ParameterSpec* minMax = block.Parameter(tracked.minMax);
    const ParameterSpec* value = block.Parameter(tracked.value);
    Object* minMaxObject = ObjectOfLocked(block, tracked.minMax);
    Object* valueObject = ObjectOfLocked(block, tracked.value);
    // A block without one of the two records is passed over, and the other pairs are still
    // handled.
    if (!minMax || !value || !minMaxObject || !valueObject) continue;
    const int valueMember = MemberIndex(*value, L"VALUE");
    if (valueMember == 0) continue;
    const auto from = valueObject->value.begin() + static_cast<std::ptrdiff_t>(value->MemberOffset(valueMember));
    // Takes the four bytes of VALUE. A MIN or MAX of another size is skipped below rather than
    // partly overwritten.
    const Bytes current(from, from + 4);
    for (const wchar_t* member : {L"MIN", L"MAX"}) {
      const int sub = MemberIndex(*minMax, member);
      if (sub == 0 || minMax->Member(sub)->size != current.size()) continue;
      std::copy(current.begin(), current.end(),
                minMaxObject->value.begin() + static_cast<std::ptrdiff_t>(minMax->MemberOffset(sub)));
    }
  }
}

// ---- Sensor trim ----
// The sensor transducer block trims a sensor on the write of its calibration
// point (CAL_POINT_LO_n / CAL_POINT_HI_n, Out of Service only by their write
// modes); the device takes that write only while the sensor's calibration
// method (SENSOR_CAL_METHOD_n) is user trim, 104. Writing the factory trim,
// 103, puts both calibration points of the sensor back to their factory values.
namespace {
constexpr std::uint8_t kFactoryTrimMethod = 103;
constexpr std::uint8_t kUserTrimMethod = 104;

// The sensor digit of a trim parameter's name ("CAL_POINT_LO_1" gives L'1'), or 0.
wchar_t TrimSensorOf(const std::wstring& name, std::wstring_view prefix) {
  // Exactly one character may follow the prefix, so "CAL_POINT_LO_12" gives 0. The character
  // itself is not tested for being a digit.
  if (name.size() != prefix.size() + 1 || name.compare(0, prefix.size(), prefix) != 0) return 0;
  return name.back();
}
}  // namespace

// Ties a calibration point to the method of its own sensor: user trim on sensor 2 does not open
// CAL_POINT_LO_1. Blocks of another kind, other parameters and sensors without a method parameter
// pass.
std::optional<FmsError> Transmitter::CheckTrimWriteLocked(const BlockSpec& block, const ParameterSpec& p) {
  if (block.kind != L"transducer") return std::nullopt;
  wchar_t sensor = TrimSensorOf(p.name, L"CAL_POINT_LO_");
  if (sensor == 0) sensor = TrimSensorOf(p.name, L"CAL_POINT_HI_");
  if (sensor == 0) return std::nullopt;
  const Object* method = ObjectOfLocked(block, std::wstring(L"SENSOR_CAL_METHOD_") + sensor);
  if (method == nullptr) return std::nullopt;
  if (method->value.size() != 1 || method->value[0] != kUserTrimMethod) return fms::ObjectStateConflict();
  return std::nullopt;
}

// The factory points are the table's initial values. They are stored directly, past the write
// checks, and do not raise ST_REV themselves: that is left to the write of the method.
void Transmitter::ApplyTrimMethodLocked(const BlockSpec& block, const ParameterSpec& p, const Bytes& value) {
  const wchar_t sensor = TrimSensorOf(p.name, L"SENSOR_CAL_METHOD_");
  if (block.kind != L"transducer" || sensor == 0 || value.size() != 1 || value[0] != kFactoryTrimMethod) return;
  for (const wchar_t* point : {L"CAL_POINT_LO_", L"CAL_POINT_HI_"}) {
    if (Object* object = ObjectOfLocked(block, std::wstring(point) + sensor)) object->value = InitialValue(*object->parameter);
  }
}

// Raises the block's static revision by one and fills the update event to match. Callers name the
// parameter that changed by its relative index.
void Transmitter::IncrementStRevLocked(const BlockSpec& block, int relativeIndex) {
  Object* stRev = ObjectOfLocked(block, L"ST_REV");
  // The revision has 16 bits and wraps: FF FF is followed by 00 00.
  const auto revision = static_cast<std::uint16_t>(FromBigEndian(stRev->value) + 1);
  stRev->value = BigEndian(revision, 2);
  // The block's update event reports the change.
  const ParameterSpec* evtSpec = block.Parameter(L"UPDATE_EVT");
  Object* evt = ObjectOfLocked(block, L"UPDATE_EVT");
  if (!evtSpec || !evt) return;
  // Sets one member of the event record, and leaves the record alone when the member is absent or
  // has another size.
  auto put = [&](std::wstring_view member, const Bytes& bytes) {
    const int sub = MemberIndex(*evtSpec, member);
    if (sub == 0 || evtSpec->Member(sub)->size != bytes.size()) return;
    std::copy(bytes.begin(), bytes.end(), evt->value.begin() + static_cast<std::ptrdiff_t>(evtSpec->MemberOffset(sub)));
  };
  put(L"UNACKNOWLEDGED", Bytes{2});
  put(L"UPDATE_STATE", Bytes{2});
  put(L"STATIC_REVISION", BigEndian(revision, 2));
  put(L"RELATIVE_INDEX", BigEndian(static_cast<std::uint64_t>(relativeIndex), 2));
}

// Puts static parameters back to their initial values, while non-volatile and dynamic ones keep
// theirs. ST_REV is left out because a revision that fell back could hide the change from a host
// that compares it.
void Transmitter::RestoreDefaultsLocked() {
  for (auto& [index, object] : objects_) {
    const ParameterSpec& p = *object.parameter;
    if (p.parameterClass != ParameterClass::Static || p.name == L"ST_REV" || p.name == L"BLOCK") continue;
    object.value = InitialValue(p);
  }
  // The restore counts as one change per block, however many parameters it touched. Relative index
  // 0 is given since no single parameter stands for it.
  for (const auto& block : table_.Blocks()) IncrementStRevLocked(block, 0);
}

// Sets an item from inside the simulation. It bypasses what a bus write has to pass: access,
// limits, write lock and write modes. It is not counted or recorded either, and ST_REV stays the
// same.
bool Transmitter::SetItem(std::wstring_view item, std::wstring_view valueText, std::wstring* error) {
  const ItemSpec* spec = table_.Item(item);
  // Tried for names the table does not have, since a single BLOCK_ERR bit is not an item of its
  // own.
  if (!spec && SetBlockErrorBit(item, valueText, error)) return true;
  if (!spec) {
    // Keeps a message SetBlockErrorBit has already written, which says more than a missing item
    // would.
    if (error && error->empty()) *error = L"no item " + std::wstring(item);
    return false;
  }
  auto bytes = EncodeText(spec->type, spec->length, valueText, error);
  if (!bytes) return false;
  std::lock_guard lock(mutex_);
  UpdateModesLocked();
  Object* object = FindLocked(spec->index);
  std::copy(bytes->begin(), bytes->end(), object->value.begin() + static_cast<std::ptrdiff_t>(spec->position));
  // Without this the call below would overwrite the new ACTUAL with the mode followed so far.
  // Setting TARGET here changes just its byte and does not move the block to another mode.
  if (spec->parameter->name == L"MODE_BLK" && spec->member && spec->member->name == L"ACTUAL") {
    BlockState& state = blocks_[spec->block->prefix];
    state.followedTarget = (*bytes)[0];
    state.pendingTarget.reset();
  }
  ApplyActualModesLocked();
  return true;
}

// ---- BLOCK_ERR bits ----

bool Transmitter::SetBlockErrorBit(std::wstring_view item, std::wstring_view valueText, std::wstring* error) {
  constexpr std::wstring_view kMarker = L"_block_err_";
  const std::size_t marker = item.find(kMarker);
  if (marker == std::wstring_view::npos || marker == 0) return false;
  const std::wstring_view digits = item.substr(marker + kMarker.size());
  int bit = -1;
  const std::string narrow = platform::Narrow(digits);
  const auto parsed = std::from_chars(narrow.data(), narrow.data() + narrow.size(), bit);
  // The whole rest must be a number from 0 to 15: "3x" stops the parser early and an empty rest
  // has no digits, so both are refused.
  if (narrow.empty() || parsed.ec != std::errc() || parsed.ptr != narrow.data() + narrow.size() || bit < 0 ||
      bit > 15)
    return false;
  const ItemSpec* spec = table_.Item(std::wstring(item.substr(0, marker)) + L"_block_err");
  if (spec == nullptr || spec->length != 2) return false;
  if (valueText != L"0" && valueText != L"1") {
    if (error) *error = std::wstring(item) + L" takes 0 or 1";
    return false;
  }
  std::lock_guard lock(mutex_);
  UpdateModesLocked();
  Object* object = FindLocked(spec->index);
  // Bit 0 is the most significant bit of the first byte, as the bus numbers them.
  std::uint8_t& byte = object->value[spec->position + static_cast<std::size_t>(bit / 8)];
  // Bit 3 gives byte 0 and 0x80 >> 3 = 0x10, the simulate bit tested elsewhere. Bit 15 gives byte
  // 1 and mask 0x01.
  const auto mask = static_cast<std::uint8_t>(0x80u >> (bit % 8));
  byte = valueText == L"1" ? static_cast<std::uint8_t>(byte | mask) : static_cast<std::uint8_t>(byte & ~mask);
  // Bit 15 belongs to the mode: unless the block's mode is frozen, this call sets it again from
  // the actual mode, whatever was asked for.
  ApplyActualModesLocked();
  return true;
}

// Gives what a read would show, simulated diagnostics included, but injected faults do not apply
// and the look is neither counted nor recorded.
std::optional<Bytes> Transmitter::ItemBytes(std::wstring_view item) {
  const ItemSpec* spec = table_.Item(item);
  if (!spec) return std::nullopt;
  std::lock_guard lock(mutex_);
  UpdateModesLocked();
  UpdateBaselinesLocked();
  const Bytes shown = ShownValueLocked(*FindLocked(spec->index));
  auto first = shown.begin() + static_cast<std::ptrdiff_t>(spec->position);
  return Bytes(first, first + static_cast<std::ptrdiff_t>(spec->length));
}

std::optional<double> Transmitter::ItemNumber(std::wstring_view item) {
  const ItemSpec* spec = table_.Item(item);
  // ItemBytes takes the lock itself, so it is not held here.
  auto bytes = ItemBytes(item);
  if (!spec || !bytes) return std::nullopt;
  return DecodeNumber(spec->type, *bytes);
}

void Transmitter::InjectError(std::uint32_t index, FmsError error, int count) {
  std::lock_guard lock(mutex_);
  // A count of 0 changes nothing, not even a fault already set for the index. A negative count
  // stays in force until it is cleared or replaced.
  if (count == 0) return;
  // One entry per index: a new fault replaces the old, so an error and a truncation are not in
  // force together for the same object.
  faults_[index] = ObjectFault{std::move(error), std::nullopt, count};
}

void Transmitter::InjectTruncatedData(std::uint32_t index, std::size_t keepBytes, int count) {
  std::lock_guard lock(mutex_);
  if (count == 0) return;
  faults_[index] = ObjectFault{std::nullopt, keepBytes, count};
}

void Transmitter::ClearObjectFaults() {
  std::lock_guard lock(mutex_);
  faults_.clear();
}

std::vector<std::wstring> Transmitter::BlockPrefixes() const {
  std::vector<std::wstring> prefixes;
  for (const auto& block : table_.Blocks())
    if (block.Parameter(L"MODE_BLK") != nullptr) prefixes.push_back(block.prefix);
  return prefixes;
}

bool Transmitter::HoldMode(std::wstring_view prefix) {
  std::lock_guard lock(mutex_);
  auto it = blocks_.find(prefix);
  if (it == blocks_.end()) return false;
  // Changes already due are applied before the freeze, so the mode held is the one a read at this
  // moment would have shown.
  UpdateModesLocked();
  it->second.held = true;
  return true;
}

bool Transmitter::FollowModeAfterReads(std::wstring_view prefix, int reads) {
  std::lock_guard lock(mutex_);
  auto it = blocks_.find(prefix);
  if (it == blocks_.end() || reads < 0) return false;
  // Takes effect with the next write to MODE_BLK, which loads readsLeft from it. A freeze already
  // running keeps its count, and 0 turns the delay off for later writes.
  it->second.followAfterReads = reads;
  return true;
}

// ---- Hot backup and sensor drift alert methods: a block's own mode delay ----

bool Transmitter::SetBlockModeDelay(std::wstring_view prefix, Duration delay) {
  std::lock_guard lock(mutex_);
  auto it = blocks_.find(prefix);
  if (it == blocks_.end() || delay < Duration::zero()) return false;
  it->second.modeDelay = delay;
  return true;
}

void Transmitter::ClearModeFaults() {
  std::lock_guard lock(mutex_);
  for (auto& [prefix, state] : blocks_) {
    state.held = false;
    state.followAfterReads = 0;
    state.readsLeft = 0;
    state.modeDelay.reset();
  }
  // Blocks that were frozen catch up at once with the target they follow. A change whose time has
  // not come goes on waiting.
  UpdateModesLocked();
}

// Without a value text, any write that reaches the item is refused. With one, just the write that
// would leave the item holding that value.
bool Transmitter::RefuseValuesOf(std::wstring_view item, std::optional<std::wstring_view> valueText,
                                 std::wstring* error) {
  const ItemSpec* spec = table_.Item(item);
  if (spec == nullptr) return false;
  std::optional<Bytes> value;
  if (valueText) {
    value = EncodeText(spec->type, spec->length, *valueText, error);
    if (!value) return false;
  }
  std::lock_guard lock(mutex_);
  refusedValues_.push_back({spec->index, spec->subIndex, spec->position, std::move(value)});
  return true;
}

void Transmitter::ClearValueRefusals() {
  std::lock_guard lock(mutex_);
  refusedValues_.clear();
}

// Looks at the object as it would stand after the write, so a refused member value is also found
// inside a write of the whole record.
bool Transmitter::RefusesValueLocked(std::uint32_t index, int subIndex, const Bytes& newValue) const {
  for (const RefusedValue& refused : refusedValues_) {
    // A write of the whole record (sub-index 0) reaches every member.
    if (refused.index != index || (subIndex != 0 && refused.subIndex != 0 && refused.subIndex != subIndex)) continue;
    if (!refused.value) return true;
    // Compares encoded bytes, not numbers, and first makes sure the item lies inside the object.
    if (refused.position + refused.value->size() <= newValue.size() &&
        std::equal(refused.value->begin(), refused.value->end(),
                   newValue.begin() + static_cast<std::ptrdiff_t>(refused.position)))
      return true;
  }
  return false;
}

// A read of any member of MODE_BLK counts as much as a read of the whole record.
void Transmitter::CountModeReadLocked(std::uint32_t index) {
  const Object* object = FindLocked(index);
  if (object == nullptr || object->parameter->name != L"MODE_BLK") return;
  auto it = blocks_.find(object->block->prefix);
  if (it != blocks_.end() && it->second.readsLeft > 0) --it->second.readsLeft;
}

void Transmitter::RecordServices(bool keep) {
  std::lock_guard lock(mutex_);
  recordServices_ = keep;
}

// Adds one entry to the service record. The name stays empty for an index or sub-index the device
// does not have, and ServiceLog then shows the two numbers instead.
void Transmitter::RecordLocked(bool write, std::uint32_t index, std::uint32_t subIndex, Bytes data, bool ok) {
  if (!recordServices_) return;
  ServiceRecord record;
  record.write = write;
  record.index = index;
  record.subIndex = subIndex;
  if (const Object* object = FindLocked(index)) {
    const MemberSpec* member = subIndex != 0 ? object->parameter->Member(static_cast<int>(subIndex)) : nullptr;
    if (subIndex == 0 || member != nullptr) record.item = object->parameter->ItemName(static_cast<int>(subIndex));
  }
  record.data = std::move(data);
  record.time = platform::Clock::Now();
  record.ok = ok;
  // Makes room before adding, so the record does not grow past kMaxServices and loses its oldest
  // entries first.
  if (services_.size() >= kMaxServices) services_.pop_front();
  services_.push_back(std::move(record));
}

std::vector<Transmitter::ServiceRecord> Transmitter::Services() const {
  std::lock_guard lock(mutex_);
  return std::vector<ServiceRecord>(services_.begin(), services_.end());
}

std::vector<Transmitter::ServiceRecord> Transmitter::ServicesOf(std::wstring_view item) const {
  std::vector<ServiceRecord> found;
  const ItemSpec* spec = table_.Item(item);
  if (spec == nullptr) return found;
  std::lock_guard lock(mutex_);
  // A service on the whole object reaches every item in it.
  for (const ServiceRecord& record : services_)
    if (record.index == spec->index &&
        (record.subIndex == 0 || record.subIndex == static_cast<std::uint32_t>(spec->subIndex)))
      found.push_back(record);
  return found;
}

// Writes one line per service: the direction, the item, then its value or "failed", then the time.
// The value is a number when the data can be read as the item's type, and hexadecimal otherwise.
std::string Transmitter::ServiceLog() const {
  std::lock_guard lock(mutex_);
  std::ostringstream out;
  for (const ServiceRecord& record : services_) {
    out << (record.write ? "write " : "read ");
    if (record.item.empty())
      out << record.index << ":" << record.subIndex;
    else
      out << platform::Narrow(record.item);
    const ItemSpec* spec = record.item.empty() ? nullptr : table_.Item(record.item);
    if (!record.ok) {
      out << " failed";
    } else if (const auto number = spec != nullptr && record.data.size() == spec->length
                                       ? NumberText(spec->type, record.data)
                                       : std::nullopt) {
      out << " = " << *number;
    } else {
      out << " = 0x";
      for (std::uint8_t byte : record.data) out << "0123456789ABCDEF"[byte >> 4] << "0123456789ABCDEF"[byte & 15];
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(record.time).count();
    // Padding keeps the milliseconds three digits wide: 12034 ms is written as 12.034 and not
    // 12.34. The fill character is put back for what follows.
    out << " at " << ms / 1000 << "." << std::setw(3) << std::setfill('0') << ms % 1000 << std::setfill(' ') << " s\n";
  }
  return out.str();
}

void Transmitter::ClearServices() {
  std::lock_guard lock(mutex_);
  services_.clear();
}

Transmitter::Counters Transmitter::GetCounters() const {
  std::lock_guard lock(mutex_);
  return counters_;
}

namespace {

// The format written: its text ends with "End=<number of Object lines>", so
// that a state cut short (at a line end too) is known as such. States of the
// first format, written before, have no end line and are read as they are.
constexpr std::string_view kStateFormat = "dtmframe-sim 2";
constexpr std::string_view kFirstStateFormat = "dtmframe-sim 1";

// The value of a state's Format line, of either format.
bool IsStateFormat(std::string_view value) { return value == kStateFormat || value == kFirstStateFormat; }

// Hexadecimal keeps a line break or a byte that is not UTF-8 in a tag from spoiling the line
// format.
std::string HexOfBytes(const std::string& bytes) {
  return platform::Narrow(ToHex(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())));
}

}  // namespace

// Pending mode changes, injected faults, holds, counters and recorded services are not part of the
// state.
std::string Transmitter::SaveState() {
  std::lock_guard lock(mutex_);
  UpdateModesLocked();
  std::ostringstream out;
  out << "# The simulated transmitter of a dtmframe project (dtmframe --sim-reset starts afresh).\n"
      << "Format=" << kStateFormat << "\n"
      << "DeviceId=" << HexOfBytes(deviceId_) << "\n"
      << "PdTag=" << HexOfBytes(pdTag_) << "\n";
  // The followed mode is written apart from the objects because ACTUAL may show the resource
  // block's mode. A block that follows Auto while the resource block is out of service has 0x80 in
  // its object and 8 on this line.
  for (const auto& [prefix, state] : blocks_)
    out << "Mode=" << platform::Narrow(prefix) << ":" << static_cast<int>(state.followedTarget) << "\n";
  for (const auto& [index, object] : objects_) out << "Object=" << index << ":" << platform::Narrow(ToHex(object.value)) << "\n";
  out << "End=" << objects_.size() << "\n";
  return out.str();
}

// Reads the whole text into local copies and applies them at the end, so a text with a mistake
// leaves the device as it was. The parsing runs without the lock: it looks just at block names,
// object indexes and sizes, which stay fixed after construction. Objects the text does not name
// keep their present values.
bool Transmitter::LoadState(std::string_view text, std::wstring* error) {
  // The line being read, for messages. While it is 0, a message carries no line number.
  int number = 0;
  bool endExpected = false;  // the format ends its text with the end line
  std::size_t at = 0;
  auto fail = [&](const std::string& why) {
    // The last line without its line end, in a text with an end line to
    // come, is what is left of a line cut off.
    const bool cutLine = endExpected && number > 0 && at >= text.size() && !text.empty() && text.back() != '\n';
    const std::string reason = cutLine ? "the state ends before its content does (no End line): it was cut short" : why;
    if (error) *error = platform::Widen((number > 0 ? "line " + std::to_string(number) + ": " : std::string()) + reason);
    return false;
  };
  if (text.size() > kMaxStateSize) return fail("the state is larger than " + std::to_string(kMaxStateSize) + " bytes");
  // The bytes as they stand: read as text here, a byte that is not UTF-8
  // would come back as three bytes of U+FFFD.
  auto bytesOf = [&](std::string_view hex, std::string* value) {
    auto bytes = FromHex(platform::Widen(hex));
    if (!bytes || bytes->size() > DeviceIdentity::kMaxTextBytes) return false;
    value->assign(bytes->begin(), bytes->end());
    return true;
  };
  bool sawFormat = false;
  std::optional<std::size_t> ended;   // the objects the end line counts, once it was read
  std::size_t objectLines = 0;
  std::optional<std::string> deviceId, pdTag;
  std::map<std::uint32_t, Bytes> values;
  std::map<std::wstring, std::uint8_t> modes;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    // Moves past the line end. After a last line without one it stands beyond the text, which ends
    // the loop and is what fail looks for.
    at = end + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return fail("expected Key=Value");
    const std::string_view key = line.substr(0, equals);
    const std::string_view value = line.substr(equals + 1);
    // The first line that is neither empty nor a comment must be the Format line, since it decides
    // whether an End line is required.
    if (!sawFormat) {
      if (key != "Format" || !IsStateFormat(value))
        return fail("not a simulated transmitter state (Format=" + std::string(kStateFormat) + " first)");
      sawFormat = true;
      endExpected = value == kStateFormat;
    } else if (key == "End" && endExpected) {
      std::size_t count = 0;
      const auto parsed = std::from_chars(value.data(), value.data() + value.size(), count);
      if (parsed.ec != std::errc() || parsed.ptr != value.data() + value.size())
        return fail("End takes the number of Object lines");
      if (ended) return fail("End given twice");
      // Compares with the lines read so far, so an Object line lost from the middle is noticed as
      // well as a missing tail.
      if (count != objectLines)
        return fail("End counts " + std::to_string(count) + " objects, the text has " + std::to_string(objectLines) +
                    ": lines are missing");
      ended = count;
      // Skips the check at the bottom of the loop, which would otherwise take the End line itself
      // for text after the end.
      continue;
    } else if (key == "DeviceId" || key == "PdTag") {
      std::optional<std::string>& slot = key == "DeviceId" ? deviceId : pdTag;
      if (slot) return fail(std::string(key) + " given twice");
      std::string parsed;
      if (!bytesOf(value, &parsed)) return fail(std::string(key) + " is not the hexadecimal form of a short text");
      slot = std::move(parsed);
    } else if (key == "Mode") {
      const std::size_t colon = value.find(':');
      // Without a colon the prefix becomes empty and the number starts at the end of the text, so
      // both steps are harmless and the test below reports the line.
      const std::wstring prefix = platform::Widen(value.substr(0, colon == std::string_view::npos ? 0 : colon));
      int mode = -1;
      const char* first = value.data() + (colon == std::string_view::npos ? value.size() : colon + 1);
      const auto parsed = std::from_chars(first, value.data() + value.size(), mode);
      if (colon == std::string_view::npos || parsed.ec != std::errc() || parsed.ptr != value.data() + value.size() ||
          mode < 0 || mode > 0xFF)
        return fail("Mode takes BLOCK:MODE (a number from 0 to 255)");
      if (!blocks_.contains(prefix)) return fail("the device has no block " + platform::Narrow(prefix));
      // emplace does not replace an entry, so a second line for the same block is caught here.
      // Object lines are treated the same way.
      if (!modes.emplace(prefix, static_cast<std::uint8_t>(mode)).second)
        return fail("the mode of block " + platform::Narrow(prefix) + " given twice");
    } else if (key == "Object") {
      const std::size_t colon = value.find(':');
      std::uint32_t index = 0;
      const char* first = value.data();
      const char* last = value.data() + (colon == std::string_view::npos ? value.size() : colon);
      const auto parsed = std::from_chars(first, last, index);
      if (colon == std::string_view::npos || parsed.ec != std::errc() || parsed.ptr != last)
        return fail("Object takes INDEX:HEX");
      const auto object = objects_.find(index);
      if (object == objects_.end()) return fail("the device has no object " + std::to_string(index));
      auto bytes = FromHex(platform::Widen(value.substr(colon + 1)));
      if (!bytes) return fail("the value of object " + std::to_string(index) + " is not hexadecimal");
      // The rest of the code addresses members by offset without looking at the length, so a value
      // of another size must not get into an object.
      if (bytes->size() != object->second.parameter->TotalSize())
        return fail("the value of object " + std::to_string(index) + " has " + std::to_string(bytes->size()) +
                    " bytes, not " + std::to_string(object->second.parameter->TotalSize()));
      if (!values.emplace(index, std::move(*bytes)).second) return fail("object " + std::to_string(index) + " given twice");
      ++objectLines;
    } else {
      return fail("unknown key " + std::string(key));
    }
    // A line that is right in itself, after the end line.
    if (ended) return fail("text after the End line");
  }
  // The remaining messages concern the text as a whole, so they carry no line number.
  number = 0;
  if (!sawFormat) return fail("not a simulated transmitter state (no Format line)");
  if (endExpected && !ended)
    return fail("the state ends before its content does (no End line): it was cut short");

  std::lock_guard lock(mutex_);
  for (auto& [index, value] : values) objects_.at(index).value = std::move(value);
  if (deviceId) deviceId_ = *deviceId;
  if (pdTag) pdTag_ = *pdTag;
  // Gives each block the mode of its ACTUAL byte first, which serves as the default for blocks
  // without a Mode line. The Mode lines then go over it, so the two steps cannot be swapped.
  TakeActualModesLocked();
  // The mode each block had reached; its actual mode may show the resource block's instead.
  for (const auto& [prefix, mode] : modes) blocks_.at(prefix).followedTarget = mode;
  ApplyActualModesLocked();
  return true;
}

// Tells a state from its beginning alone: the first line that is neither empty nor a comment
// decides. The piece given must hold that Format line in full, because a shortened format name
// does not match.
bool Transmitter::IsStateText(std::string_view start) {
  std::size_t at = 0;
  while (at < start.size()) {
    std::size_t end = start.find('\n', at);
    if (end == std::string_view::npos) end = start.size();
    std::string_view line = start.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    return line.starts_with("Format=") && IsStateFormat(line.substr(7));
  }
  return false;
}

// ---- thermocouple baseline calculation ----

const ItemSpec* Transmitter::TcItem(int sensor, const wchar_t* member) const {
  return table_.Item(L"tb1_tc_resistance_snsr" + std::to_wstring(sensor) + L"_" + member);
}

void Transmitter::SetBaselineCalculationTime(Duration time) {
  std::lock_guard lock(mutex_);
  // Takes a negative time as zero. A calculation already running keeps its due time.
  baselineTime_ = std::max(time, Duration::zero());
}

bool Transmitter::HoldBaselineCalculation(int sensor) {
  if (sensor != 1 && sensor != 2) return false;
  std::lock_guard lock(mutex_);
  // A calculation already due finishes before the hold begins. The hold then also applies to
  // calculations started later, until ClearBaselineHolds.
  UpdateBaselinesLocked();
  baselines_[sensor - 1].held = true;
  return true;
}

void Transmitter::ClearBaselineHolds() {
  std::lock_guard lock(mutex_);
  for (BaselineCalculation& calculation : baselines_) calculation.held = false;
  // Calculations that became due during the hold finish here, without waiting for the next
  // service.
  UpdateBaselinesLocked();
}

bool Transmitter::BaselineCalculating(int sensor) {
  if (sensor != 1 && sensor != 2) return false;
  std::lock_guard lock(mutex_);
  UpdateBaselinesLocked();
  return baselines_[sensor - 1].running;
}

// Follows the switch of each sensor's thermocouple diagnostic after a write. before and after are
// the bytes of the whole object, so a write of the member and one of the whole record work alike.
// The status is changed directly in its object, not through a write service.
void Transmitter::NoteActiveWriteLocked(std::uint32_t index, const Bytes& before, const Bytes& after) {
  for (int sensor = 1; sensor <= 2; ++sensor) {
    const ItemSpec* active = TcItem(sensor, L"active");
    const ItemSpec* status = TcItem(sensor, L"tc_status");
    if (active == nullptr || status == nullptr || active->index != index || active->length != 1) continue;
    // The status's Enabled bit shows whether the diagnostic is on (2).
    Object* statusObject = FindLocked(status->index);
    if (after[active->position] == 2)
      statusObject->value[status->position] |= kDiagnosticEnabledBit;
    else
      statusObject->value[status->position] &= static_cast<std::uint8_t>(~kDiagnosticEnabledBit);
    BaselineCalculation& calculation = baselines_[sensor - 1];
    // A diagnostic switched off stops its calculation: the baseline stays
    // as it was and the status no longer shows a calculation.
    if (after[active->position] == 1) {
      calculation.running = false;
      statusObject->value[status->position] &= static_cast<std::uint8_t>(~kBaselineCalculatingBit);
      continue;
    }
    // Just the change from 1 to 2 starts a calculation. Writing 2 over 2 neither starts one nor
    // extends one that is running.
    if (before[active->position] != 1 || after[active->position] != 2) continue;
    calculation.running = true;
    calculation.due = platform::Clock::Now() + baselineTime_;
    Object* object = FindLocked(status->index);
    object->value[status->position] |= kBaselineCalculatingBit;
  }
}

// Finishes calculations that are due. A calculation time of zero therefore ends at the next
// service or query and not inside the write that started it.
void Transmitter::UpdateBaselinesLocked() {
  const Duration now = platform::Clock::Now();
  for (int sensor = 1; sensor <= 2; ++sensor) {
    BaselineCalculation& calculation = baselines_[sensor - 1];
    if (!calculation.running || calculation.held || now < calculation.due) continue;
    // Cleared before the items are looked up, so a table without one of them does not leave the
    // calculation running for good.
    calculation.running = false;
    const ItemSpec* status = TcItem(sensor, L"tc_status");
    const ItemSpec* resistance = TcItem(sensor, L"tc_resistance");
    const ItemSpec* baseline = TcItem(sensor, L"baseline_value");
    if (status == nullptr || resistance == nullptr || baseline == nullptr || resistance->length != baseline->length)
      continue;
    Object* statusObject = FindLocked(status->index);
    statusObject->value[status->position] &= static_cast<std::uint8_t>(~kBaselineCalculatingBit);
    Object* record = FindLocked(resistance->index);
    Object* baselineRecord = FindLocked(baseline->index);
    // The baseline becomes the resistance as it stands at this call, which can be later than the
    // due time. The equal lengths checked above keep the copy inside the baseline item.
    std::copy_n(record->value.begin() + static_cast<std::ptrdiff_t>(resistance->position), resistance->length,
                baselineRecord->value.begin() + static_cast<std::ptrdiff_t>(baseline->position));
  }
}

}  // namespace frame::sim
