// The simulated FOUNDATION Fieldbus H1 transmitter: an object dictionary built
// from the device parameter table, answering SM identify, FMS initiate, and
// FMS read and write by object index and sub-index with the FF encodings.
//
// Behaviour a real device shows and the simulation keeps:
// - writes are checked: read-only objects and a write-locked device (resource
//   block WRITE_LOCK 2) give access denied, a wrong data length a type
//   conflict, a value outside the parameter's limits a constraint conflict, a
//   write in a mode the parameter does not allow an object state conflict, a
//   sensor drift alert threshold beyond the end of the differential range a
//   constraint conflict;
// - a successful write of a static parameter increments the block's ST_REV
//   (and records it in the block's UPDATE_EVT);
// - a new target mode becomes the actual mode after the mode delay (clock
//   time of platform::Clock); a block whose resource block is out of service
//   is out of service itself; BLOCK_ERR shows out of service;
// - RESTART 3 (defaults) puts every static parameter back to its initial
//   value; RESTART always reads back 1 (run);
// - a code written to the sensor transducer block's MINMAX_TRACK_RESET clears
//   the tracked minimum and maximum it names (see ClearTrackedMinMaxLocked).
// - a sensor's calibration point is written only while its calibration
//   method is user trim (104); writing the factory trim (103) restores both
//   of its calibration points;
// - while simulation is enabled (the jumper, BLOCK_ERR bit 3 of the resource
//   block, and SIMULATE_ENABLE_DISABLE 2), the field-diagnostics ACTIVE words
//   show the simulated conditions (FD_SIMULATE DIAGNOSTIC_SIMULATE_VALUE) that
//   each category's MAP selects, instead of the device's own.
// Faults of single objects can be injected: an FMS error for an index, and
// answers cut short. Faults of whole transactions are in BusConditions.
//
// Thread-safe: every member may be called from any thread.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "frame/sim/BusConditions.h"
#include "frame/sim/FfEncoding.h"
#include "frame/sim/FmsError.h"
#include "frame/sim/ParameterTable.h"
#include "platform/win/clock.h"

namespace frame::sim {

struct FmsResult {
  Bytes data;                     // read: the object's bytes
  std::optional<FmsError> error;  // set when the service failed
  bool ok() const { return !error.has_value(); }
};

class Transmitter {
 public:
  using Duration = platform::Clock::Duration;

  explicit Transmitter(ParameterTable table);
  Transmitter(const Transmitter&) = delete;
  Transmitter& operator=(const Transmitter&) = delete;

  const ParameterTable& Table() const { return table_; }
  BusConditions& Bus() { return bus_; }

  // ---- system management ----
  struct Identification {
    std::wstring deviceId;
    std::wstring pdTag;
  };
  // The device answers for node 0 (the device of this channel) and for its own
  // node address. Its identity is kept as the bytes it was given; the answer
  // reads them as UTF-8 (a byte that is not shows as U+FFFD).
  std::optional<Identification> Identify(int nodeAddress);
  // The texts are kept as their UTF-8 bytes; false (nothing changes) for a
  // text of more than DeviceIdentity::kMaxTextBytes bytes.
  bool SetPdTag(std::wstring_view pdTag);
  bool SetDeviceId(std::wstring_view deviceId);
  int NodeAddress() const;

  // ---- FMS ----
  // Opens the FMS connection; false when the node is not this device's.
  bool Initiate(int nodeAddress);
  FmsResult Read(std::uint32_t index, std::uint32_t subIndex);
  FmsResult Write(std::uint32_t index, std::uint32_t subIndex, std::span<const std::uint8_t> data);

  // ---- modes ----
  // Clock time after which the actual mode follows a new target (0: at once).
  void SetModeDelay(Duration delay);
  // Every mode change still under way ends now: each block takes the target it
  // was heading for. The frame calls it when a command ends, before it keeps
  // the device's state, since a real block goes on to its target in the time
  // before the next command (the state keeps only the modes reached).
  void CompletePendingModeChanges();

  // ---- mode faults (not part of the saved state) ----
  // The block prefixes in table order ("rb", "tb1" ...).
  std::vector<std::wstring> BlockPrefixes() const;
  // The block's actual mode stays as it is: it follows neither a new target
  // nor the resource block. False for an unknown block.
  bool HoldMode(std::wstring_view prefix);
  // After each write of the block's mode record, the actual mode stays as it
  // is for `reads` reads of that record; the next read shows the new target
  // (0: at once, as without the fault). False for an unknown block or a
  // negative count.
  bool FollowModeAfterReads(std::wstring_view prefix, int reads);
  // Hot backup and sensor drift alert methods: the block's actual mode
  // follows a new target after `delay` of clock time instead of the
  // device's mode delay, so that a block reaches a mode on a chosen poll.
  // False for an unknown block or a negative delay.
  bool SetBlockModeDelay(std::wstring_view prefix, Duration delay);
  void ClearModeFaults();

  // ---- value faults (not part of the saved state) ----
  // Every write that reaches `item` (the item itself, or the whole record
  // it is a member of) is refused with an object constraint conflict, as a
  // device refuses a value outside the limits it allows; the checks of
  // access, write lock and mode come first. With `valueText`, only a write
  // that gives the item that value is refused (a device that refuses one
  // mode or setting the DTM cannot know it refuses). False for an unknown
  // item, or for a value the item cannot hold (why in `error`).
  bool RefuseValuesOf(std::wstring_view item, std::optional<std::wstring_view> valueText = std::nullopt,
                      std::wstring* error = nullptr);
  void ClearValueRefusals();

  // ---- thermocouple baseline calculation ----
  // Writing a sensor's diagnostic on/off member (TC_RESISTANCE_SNSRn ACTIVE)
  // to 2 while it holds 1 starts a baseline calculation: bit 0x08 of the
  // sensor's TC_STATUS stays set for the calculation time of clock time, then
  // clears and BASELINE_VALUE takes the loop resistance TC_RESISTANCE holds
  // at that moment. A calculation started again runs its full time anew.
  // Writing the member to 1 (off) stops a calculation that runs: bit 0x08
  // clears at once and BASELINE_VALUE keeps what it held.
  static constexpr std::uint8_t kBaselineCalculatingBit = 0x08;
  // Bit 0x01 of the sensor's TC_STATUS (Enabled) follows the on/off member:
  // set by a write of 2 (on), cleared by a write of another value.
  static constexpr std::uint8_t kDiagnosticEnabledBit = 0x01;
  // Default 20 s; a negative time counts as 0.
  void SetBaselineCalculationTime(Duration time);
  // Sensor 1 or 2: its calculations never end (bit 0x08 stays set) until the
  // faults are cleared (not part of the saved state). False for another sensor.
  bool HoldBaselineCalculation(int sensor);
  void ClearBaselineHolds();
  // True while sensor 1 or 2 is calculating.
  bool BaselineCalculating(int sensor);

  // ---- record of the services taken ----
  // Every FMS read and write the device answered, in order: the object, the
  // item it names (the member's item for a sub-index, the parameter's base
  // name for a whole record), the bytes read or written, the clock time and
  // whether it succeeded. Kept only once asked for (a device that runs all
  // day would otherwise grow by every service it answers), and then at most
  // the last kMaxServices.
  void RecordServices(bool keep);
  struct ServiceRecord {
    bool write = false;
    std::uint32_t index = 0;
    std::uint32_t subIndex = 0;
    std::wstring item;
    Bytes data;
    Duration time{};
    bool ok = true;
  };
  std::vector<ServiceRecord> Services() const;
  // The services that reached `item`: on its member, or on its whole object
  // (empty for an unknown item).
  std::vector<ServiceRecord> ServicesOf(std::wstring_view item) const;
  // The record's values as text, one line per service: "write tb2_mode_blk_target = 128 at 2.000 s".
  std::string ServiceLog() const;
  void ClearServices();

  // ---- direct access (no checks, no ST_REV change): for tests, scripts and alert bits ----
  // A block's BLOCK_ERR bit may be named as PREFIX_block_err_N (N 0..15, bit 0
  // the first bus bit) with the value 0 or 1: "rb_block_err_3=1".
  bool SetItem(std::wstring_view item, std::wstring_view valueText, std::wstring* error = nullptr);
  std::optional<Bytes> ItemBytes(std::wstring_view item);
  std::optional<double> ItemNumber(std::wstring_view item);
  // Puts every object back to its initial value.
  void Reset();

  // ---- state kept between sessions ----
  // The device's state as text: the identity the bus shows and every
  // object's value (faults, bus conditions and pending mode changes are not
  // part of it):
  //   Format=dtmframe-sim 2
  //   DeviceId=<hex of the identity's bytes>       at most DeviceIdentity::kMaxTextBytes bytes
  //   PdTag=<hex of the identity's bytes>
  //   Mode=<block prefix>:<mode bits>                 the mode each block has reached
  //   Object=<index>:<hex of the object's bytes>     one line per object
  //   End=<number of Object lines>                   the last line
  // A text without its end line was cut short and is refused (a state of the
  // format before, "dtmframe-sim 1", has none and is read without it).
  std::string SaveState();
  // Takes a state SaveState wrote. The text may have been edited, so it is
  // checked whole before anything changes: an unknown key or object, a value
  // of the wrong size, a repeated line or a text over kMaxStateSize refuses
  // it (false, the reason with its line number in `error`) and the device
  // stays as it was. Objects it does not name keep their value. The device id
  // and tag are taken as the bytes they stand for, UTF-8 or not, so that
  // SaveState writes back what was loaded: a state SaveState wrote always
  // loads again, to the same state.
  bool LoadState(std::string_view text, std::wstring* error = nullptr);
  static constexpr std::size_t kMaxStateSize = 4 * 1024 * 1024;
  // Whether a file that starts with `start` is a state SaveState wrote,
  // whole or spoilt since: its first line that is no comment names the
  // state's format (kStateStartBytes of a file are enough to tell). A file of
  // another kind (a project, the registry store) is never taken for one.
  static bool IsStateText(std::string_view start);
  static constexpr std::size_t kStateStartBytes = 4096;

  // ---- object faults ----
  // Every service on `index` fails with `error` (count times; -1: until cleared).
  void InjectError(std::uint32_t index, FmsError error, int count = -1);
  // Reads of `index` return only the first `keepBytes` bytes (count times; -1: until cleared).
  void InjectTruncatedData(std::uint32_t index, std::size_t keepBytes, int count = -1);
  void ClearObjectFaults();

  // ---- counters ----
  struct Counters {
    int identifies = 0;
    int initiates = 0;
    int reads = 0;
    int writes = 0;
    int failedServices = 0;  // reads and writes answered with an FMS error
  };
  Counters GetCounters() const;

 private:
  struct Object {
    const BlockSpec* block = nullptr;
    const ParameterSpec* parameter = nullptr;
    Bytes value;  // the whole object
  };
  struct BlockState {
    const BlockSpec* spec = nullptr;
    std::uint8_t followedTarget = 0;  // the mode the block has reached (before the resource-block rule)
    std::optional<std::uint8_t> pendingTarget;
    Duration pendingDue{};
    // Mode faults: the actual mode frozen, or frozen for a number of reads after a target write.
    bool held = false;
    int followAfterReads = 0;
    int readsLeft = 0;
    // The block's own mode delay (a mode fault); none: the device's.
    std::optional<Duration> modeDelay;
    // Where every read writes the mode the block shows: its MODE_BLK object
    // and the offset of the ACTUAL member in it, and its BLOCK_ERR object
    // (found once: the objects live as long as the device).
    Object* modeObject = nullptr;
    std::size_t actualOffset = 0;
    Object* errorObject = nullptr;
  };
  struct ObjectFault {
    std::optional<FmsError> error;
    std::optional<std::size_t> keepBytes;
    int count = -1;
  };

  void ResetLocked();
  // Every block follows the actual mode its MODE_BLK holds (after the objects were set wholesale).
  void TakeActualModesLocked();
  void UpdateModesLocked();
  void ApplyActualModesLocked();
  Object* FindLocked(std::uint32_t index);
  Object* ObjectOfLocked(const BlockSpec& block, std::wstring_view parameter);
  std::uint8_t ActualModeLocked(const BlockSpec& block);
  std::optional<FmsError> TakeErrorFaultLocked(std::uint32_t index);
  std::optional<std::size_t> TakeTruncationLocked(std::uint32_t index);
  std::optional<FmsError> CheckWriteLocked(const Object& object, int subIndex, Bytes& newValue);
  // Whether a write of `subIndex` of the object, giving it `newValue`,
  // reaches an item whose values (or that value of it) are refused.
  bool RefusesValueLocked(std::uint32_t index, int subIndex, const Bytes& newValue) const;
  // Sensor trim: a calibration point is taken only under user trim; the factory trim restores the points.
  std::optional<FmsError> CheckTrimWriteLocked(const BlockSpec& block, const ParameterSpec& p);
  void ApplyTrimMethodLocked(const BlockSpec& block, const ParameterSpec& p, const Bytes& value);
  std::optional<FmsError> CheckDriftThresholdLocked(const BlockSpec& block, const ParameterSpec& p,
                                                    const Bytes& newValue);
  void IncrementStRevLocked(const BlockSpec& block, int relativeIndex);
  void RestoreDefaultsLocked();
  // ---- min/max tracking reset ----
  // The tracked minimum and maximum that a MINMAX_TRACK_RESET code names start
  // again from the value they track: 0 sensor 1, 1 sensor 2, 2 the
  // differential temperature, 3 the terminal temperature, 6 all of them. Other
  // codes change nothing.
  void ClearTrackedMinMaxLocked(const BlockSpec& block, std::uint8_t code);
  // ---- BLOCK_ERR bits ----
  // SetItem of PREFIX_block_err_N: false (error untouched) when the name is no such bit.
  bool SetBlockErrorBit(std::wstring_view item, std::wstring_view valueText, std::wstring* error);
  // ---- field diagnostics ----
  // Simulation is enabled while the resource block shows the simulation
  // jumper (BLOCK_ERR bit 3) and SIMULATE_ENABLE_DISABLE is 2 (enabled).
  bool SimulatingDiagnosticsLocked(const BlockSpec& resource);
  // What a read of the object shows: its value; while simulation is enabled,
  // a category's ACTIVE word (FD_FAIL_ACTIVE ...) shows the conditions of
  // FD_SIMULATE's DIAGNOSTIC_SIMULATE_VALUE that its MAP selects, in place of
  // the device's own, which it shows again once simulation ends.
  Bytes ShownValueLocked(const Object& object);
  FmsResult Fail(FmsError error);
  FmsResult ReadLocked(std::uint32_t index, std::uint32_t subIndex);
  FmsResult WriteLocked(std::uint32_t index, std::uint32_t subIndex, std::span<const std::uint8_t> data);
  void RecordLocked(bool write, std::uint32_t index, std::uint32_t subIndex, Bytes data, bool ok);
  // A read of a block's mode record counts down the block's frozen reads.
  void CountModeReadLocked(std::uint32_t index);

  // Thermocouple baseline calculation: one per sensor (index 0: sensor 1).
  struct BaselineCalculation {
    bool running = false;
    bool held = false;
    Duration due{};
  };
  // Starts a calculation when a write took a sensor's ACTIVE member from 1 to 2.
  void NoteActiveWriteLocked(std::uint32_t index, const Bytes& before, const Bytes& after);
  // Ends the calculations whose time has passed.
  void UpdateBaselinesLocked();
  const ItemSpec* TcItem(int sensor, const wchar_t* member) const;

  ParameterTable table_;
  BusConditions bus_;
  mutable std::mutex mutex_;
  std::map<std::uint32_t, Object> objects_;
  std::map<std::wstring, BlockState, std::less<>> blocks_;  // by prefix
  std::map<std::uint32_t, ObjectFault> faults_;
  // Items whose written values are refused: object index and sub-index (0
  // for a simple parameter), with the item's place in the object and the one
  // value refused (none: every value).
  struct RefusedValue {
    std::uint32_t index;
    int subIndex;
    std::size_t position;
    std::optional<Bytes> value;
  };
  std::vector<RefusedValue> refusedValues_;
  Duration modeDelay_{};
  BaselineCalculation baselines_[2];
  Duration baselineTime_ = std::chrono::seconds(20);
  std::string deviceId_;  // the identity's bytes (UTF-8 unless a state file said otherwise)
  std::string pdTag_;
  Counters counters_;
  bool recordServices_ = false;
  std::deque<ServiceRecord> services_;
  // The record keeps at most this many services (the oldest go first).
  static constexpr std::size_t kMaxServices = 100000;
};

}  // namespace frame::sim
