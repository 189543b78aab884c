/*
 * Derives status codes and threshold values from items and enters them under output names in each
 * command's values. The arithmetic sits in plain rule functions; the Parse methods read their
 * inputs, pass them to a rule and store the result in _values. Shared templates receive the
 * command's read method as a lambda, so free functions can use it. Commands differ in what a
 * failed read does: some enter nothing, others enter a fallback code, and the returned status is
 * not always that of the read. A table pairs class names with their run-time classes, and the last
 * command takes its replies from the configuration.
 */
#include "device/rules/ComputedStatusCommands.h"

#include <array>
#include <string>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Configuration/DataItemDefinition.h"
#include "CoreLib/DtmLib/Configuration/DtmConfigurationHelper.h"
#include "CoreLib/DtmLib/Log.h"
#include "device/rules/DeviceStatusCommand.h"

namespace dtmvarn {

DTM_IMPLEMENT_DYNCREATE(ImgFeatureStatusCommand, StatusReadCommand);
DTM_IMPLEMENT_DYNCREATE(ImgPVStatusCommand, StatusReadCommand);
DTM_IMPLEMENT_DYNCREATE(ModeStatusReadCommand, StatusReadCommand);
DTM_IMPLEMENT_DYNCREATE(ModeStatusReadNoLinkCommand, StatusReadCommand);
DTM_IMPLEMENT_DYNCREATE(RbStatusReadCommand, StatusReadCommand);
DTM_IMPLEMENT_DYNCREATE(Tb1StatusReadCommand, StatusReadCommand);
DTM_IMPLEMENT_DYNCREATE(Tb2StatusReadCommand, StatusReadCommand);
DTM_IMPLEMENT_DYNCREATE(Tb3StatusReadCommand, StatusReadCommand);
DTM_IMPLEMENT_DYNCREATE(TC1StatusReadCommand, StatusReadCommand);
DTM_IMPLEMENT_DYNCREATE(TC2StatusReadCommand, StatusReadCommand);
DTM_IMPLEMENT_DYNCREATE(SPMTrendPM1Command, StatusReadCommand);
DTM_IMPLEMENT_DYNCREATE(SPMTrendPM2Command, StatusReadCommand);
DTM_IMPLEMENT_DYNCREATE(SPMTrendPM3Command, StatusReadCommand);
DTM_IMPLEMENT_DYNCREATE(SPMTrendPM4Command, StatusReadCommand);
DTM_IMPLEMENT_DYNCREATE(SPMTrendPM1MeanCommand, StatusReadCommand);
DTM_IMPLEMENT_DYNCREATE(SPMTrendPM2MeanCommand, StatusReadCommand);
DTM_IMPLEMENT_DYNCREATE(SPMTrendPM3MeanCommand, StatusReadCommand);
DTM_IMPLEMENT_DYNCREATE(SPMTrendPM4MeanCommand, StatusReadCommand);

namespace Status = DtmLib::Status;
using DtmLib::StatusCode;

// --- The rules ---------------------------------------------------------------

SHORT ImgFeatureCode(LONG w) {
  // The bands are tested from the top, so each test needs only its lower bound: 128 gives 2, 127
  // gives 1, and 31 or a negative value gives 0.
  if (w >= 128) return 2;
  if (w >= 32) return 1;
  return 0;
}

SHORT ImgPVCode(LONG w) {
  // This range has to be cut out before the shared bands, which would turn 8 to 11 into 0. Outside
  // it the two rules agree: 12 gives 0 and 40 gives 1.
  if (w >= 8 && w <= 11) return 3;
  return ImgFeatureCode(w);
}

SHORT ModeSummary(std::span<const std::optional<LONG>> modes) {
  for (const std::optional<LONG>& mode : modes) {
    // One mode that is unknown or not exactly Auto settles the summary as 2, so the remaining
    // modes need no look. An empty span gives 1.
    if (!mode || *mode != kModeAuto) return 2;
  }
  return 1;
}

std::optional<SHORT> BlockStatusCode(std::optional<LONG> mode, bool thirdTransducer) {
  // Tested before the comparison with Auto, so that Out of Service gives 2 whatever its numeric
  // relation to Auto.
  if (mode && *mode == kModeOutOfService) return 2;
  if (mode && *mode >= kModeAuto) return 1;
  // Only an unknown mode or one below Auto gets this far. The third transducer then has no code at
  // all, while the other blocks report 1.
  if (thirdTransducer) return std::nullopt;
  return 1;
}

// Only bit 0x04 counts: a status of 0x06 gives 1, while 0x03 or 0 gives 2.
SHORT ThermocoupleCode(LONG tcStatus) { return (tcStatus & 0x04) != 0 ? 1 : 2; }

// Both limits are signed percentages of the baseline and both are added, so a low threshold under
// a positive baseline needs a negative low limit. Baseline 2 with limits 50 and -25 gives 3 and
// 1.5. The work is done in double and narrowed to float once, at the end.
Thresholds SpmStdevThresholds(float baseline, float highVariation, float lowDynamics) {
  const double b = baseline;
  return Thresholds{static_cast<float>(b + (static_cast<double>(highVariation) * b) / 100.0),
                    static_cast<float>(b + (static_cast<double>(lowDynamics) * b) / 100.0)};
}

// Unlike the deviation rule, a single percentage is laid off on both sides of the mean: mean 200
// with limit 5 has a delta of 10 and gives 210 and 190.
Thresholds SpmMeanThresholds(float baselineMean, float meanLimit) {
  const double m = baselineMean;
  const double delta = (static_cast<double>(meanLimit) * m) / 100.0;
  return Thresholds{static_cast<float>(m + delta), static_cast<float>(m - delta)};
}

namespace {

constexpr const wchar_t* kRbMode = L"rb_mode_blk_actual";
constexpr const wchar_t* kTb1Mode = L"tb1_mode_blk_actual";
constexpr const wchar_t* kTb2Mode = L"tb2_mode_blk_actual";
constexpr const wchar_t* kTb3Mode = L"tb3_mode_blk_actual";

// The outputs of a command, entered by name.
void Enter(FieldbusLib::CommandValues& values, const std::wstring& name, com::Variant value) {
  values[name] = std::move(value);
}

}  // namespace

// --- Process item codes ------------------------------------------------------

StatusCode ImgFeatureStatusCommand::Parse(BSTR) {
  DtmLib::BlockEntryLog trace("ImgFeatureStatusCommand::Parse");
  const DtmLib::CommandDefinition* definition = GetCommandDefinition();
  LONG w = 0;
  // A null definition is not dereferenced; an empty name is passed to the read instead, and the
  // status it returns decides as for any other item.
  const StatusCode status = ReadIntInput(definition ? definition->GetProcessItemName() : std::wstring(), w);
  // A failed read returns before any output is entered, because w would still hold its initial 0
  // and give a code that looks real.
  if (!DtmLib::IsGoodStatus(status)) return status;
  // Each reply name of the command receives the same code, so one input can drive several outputs.
  for (const std::wstring& name : ReplyNames("ImgFeatureStatusCommand::Parse")) {
    Enter(_values, name, com::Variant::I2(ImgFeatureCode(w)));
  }
  return status;
}

StatusCode ImgPVStatusCommand::Parse(BSTR) {
  DtmLib::BlockEntryLog trace("ImgPVStatusCommand::Parse");
  const DtmLib::CommandDefinition* definition = GetCommandDefinition();
  LONG w = 0;
  const StatusCode status = ReadIntInput(definition ? definition->GetProcessItemName() : std::wstring(), w);
  if (!DtmLib::IsGoodStatus(status)) return status;
  // Same flow as the feature command; only the rule differs, so an input of 9 is entered here as 3
  // instead of 0.
  for (const std::wstring& name : ReplyNames("ImgPVStatusCommand::Parse")) {
    Enter(_values, name, com::Variant::I2(ImgPVCode(w)));
  }
  return status;
}

// --- Mode summaries ------------------------------------------------------------

namespace {

// The four actual modes in the order rb, tb1, tb2, tb3 (nothing for a failed
// read); `last` receives the status of the tb3 read.
template <class ReadInt>
std::array<std::optional<LONG>, 4> ReadModes(ReadInt readInt, StatusCode& last) {
  std::array<std::optional<LONG>, 4> modes;
  const wchar_t* names[] = {kRbMode, kTb1Mode, kTb2Mode, kTb3Mode};
  for (std::size_t i = 0; i < modes.size(); ++i) {
    LONG mode = 0;
    // The loop goes on after a failure, and `last` is overwritten each turn. A failed rb read
    // followed by a good tb3 read therefore leaves `last` good, and the failure shows only as an
    // empty slot in the array.
    last = readInt(names[i], mode);
    if (DtmLib::IsGoodStatus(last)) modes[i] = mode;
  }
  return modes;
}

}  // namespace

StatusCode ModeStatusReadCommand::Parse(BSTR) {
  DtmLib::BlockEntryLog trace("ModeStatusReadCommand::Parse");
  StatusCode last = Status::kSuccess;
  const auto modes = ReadModes([this](const std::wstring& n, LONG& v) { return ReadIntInput(n, v); }, last);
  const SHORT summary = ModeSummary(modes);
  // Both names carry the same summary, computed once, so they cannot disagree.
  Enter(_values, L"VarnP_MODE_STATUS", com::Variant::I2(summary));
  Enter(_values, L"VarnP_MODE_STATUS_alert", com::Variant::I2(summary));
  // Read statuses are dropped here: a mode that could not be read has already turned the summary
  // into 2, and the outputs are entered in either case.
  return Status::kSuccess;
}

StatusCode ModeStatusReadNoLinkCommand::Parse(BSTR) {
  DtmLib::BlockEntryLog trace("ModeStatusReadNoLinkCommand::Parse");
  StatusCode last = Status::kSuccess;
  const auto modes = ReadModes([this](const std::wstring& n, LONG& v) { return ReadIntInput(n, v); }, last);
  Enter(_values, L"VarnP_MODE_STATUS_NO_LINK", com::Variant::I2(ModeSummary(modes)));
  // Unlike ModeStatusReadCommand, this returns the status of the tb3 read. A failure of rb, tb1 or
  // tb2 alone appears only as summary 2.
  return last;
}

// --- One block Out of Service, thermocouple state ------------------------------

namespace {

// Reads one block's actual mode and enters its code. A failed read is passed on as no value, so
// the initial 0 is not mistaken for a mode the block reported.
template <class ReadInt>
StatusCode ParseBlockStatus(ReadInt readInt, FieldbusLib::CommandValues& values, const wchar_t* modeItem,
                            const wchar_t* output, bool thirdTransducer) {
  LONG mode = 0;
  const StatusCode status = readInt(modeItem, mode);
  const std::optional<SHORT> code =
      BlockStatusCode(DtmLib::IsGoodStatus(status) ? std::optional<LONG>(mode) : std::nullopt, thirdTransducer);
  // The code is missing only for the third transducer; its output then gets no entry from this
  // call, and the read status is still returned.
  if (code) Enter(values, output, com::Variant::I2(*code));
  return status;
}

// The output is entered even when the read fails: the status then counts as 0, whose clear 0x04
// bit gives 2. The caller can tell this from a real 2 only by the returned status.
template <class ReadInt>
StatusCode ParseThermocouple(ReadInt readInt, FieldbusLib::CommandValues& values, const wchar_t* statusItem,
                             const wchar_t* output) {
  LONG tc = 0;
  const StatusCode status = readInt(statusItem, tc);
  Enter(values, output, com::Variant::I2(ThermocoupleCode(DtmLib::IsGoodStatus(status) ? tc : 0)));
  return status;
}

}  // namespace

// The lambda captures `this`, so the macro works only inside member functions of a command. It is
// undefined again after its last use.
#define DTMVARN_READ_INT [this](const std::wstring& n, LONG& v) { return ReadIntInput(n, v); }

StatusCode RbStatusReadCommand::Parse(BSTR) {
  DtmLib::BlockEntryLog trace("RbStatusReadCommand::Parse");
  return ParseBlockStatus(DTMVARN_READ_INT, _values, kRbMode, L"VarnP_RB_STATUS", false);
}
StatusCode Tb1StatusReadCommand::Parse(BSTR) {
  DtmLib::BlockEntryLog trace("Tb1StatusReadCommand::Parse");
  return ParseBlockStatus(DTMVARN_READ_INT, _values, kTb1Mode, L"VarnP_TB1_STATUS", false);
}
StatusCode Tb2StatusReadCommand::Parse(BSTR) {
  DtmLib::BlockEntryLog trace("Tb2StatusReadCommand::Parse");
  return ParseBlockStatus(DTMVARN_READ_INT, _values, kTb2Mode, L"VarnP_TB2_STATUS", false);
}
StatusCode Tb3StatusReadCommand::Parse(BSTR) {
  DtmLib::BlockEntryLog trace("Tb3StatusReadCommand::Parse");
  // The true flag lets this block go without an output when its mode is unknown or below Auto.
  return ParseBlockStatus(DTMVARN_READ_INT, _values, kTb3Mode, L"VarnP_TB3_STATUS", true);
}
StatusCode TC1StatusReadCommand::Parse(BSTR) {
  DtmLib::BlockEntryLog trace("TC1StatusReadCommand::Parse");
  return ParseThermocouple(DTMVARN_READ_INT, _values, L"tb1_tc_resistance_snsr1_tc_status", L"imgResistance_1_Status");
}
StatusCode TC2StatusReadCommand::Parse(BSTR) {
  DtmLib::BlockEntryLog trace("TC2StatusReadCommand::Parse");
  return ParseThermocouple(DTMVARN_READ_INT, _values, L"tb1_tc_resistance_snsr2_tc_status", L"imgResistance_2_Status");
}

#undef DTMVARN_READ_INT

// --- SPM thresholds --------------------------------------------------------------
//
// The inputs are read in order; the thresholds are computed only from inputs
// that were all read. A failed input leaves both thresholds without a value and
// its status (the first failure) is returned; otherwise the last read's status.

namespace {

// Stops at the first failure, so later items are not read and their slots keep the caller's zeros.
// N is deduced from both arrays, which forces names and values to have the same length.
template <class ReadFloat, std::size_t N>
StatusCode ReadFloats(ReadFloat readFloat, const std::array<std::wstring, N>& names, std::array<float, N>& values) {
  StatusCode last = Status::kSuccess;
  for (std::size_t i = 0; i < N; ++i) {
    last = readFloat(names[i], values[i]);
    if (!DtmLib::IsGoodStatus(last)) return last;
  }
  return last;
}

// Monitor 2 with "baseline_mean" gives "tb3_spm2_baseline_mean". Inputs and computed outputs share
// this pattern, and the monitor number is not checked.
std::wstring SpmItem(int monitor, const wchar_t* suffix) {
  return L"tb3_spm" + std::to_wstring(monitor) + L"_" + suffix;
}

template <class ReadFloat>
StatusCode ParseStdev(ReadFloat readFloat, FieldbusLib::CommandValues& values, int monitor) {
  // The order of the names fixes the meaning of in[0] to in[2] and has to match the parameters of
  // SpmStdevThresholds: baseline, high variation, low dynamics.
  const std::array<std::wstring, 3> names{SpmItem(monitor, L"baseline_stdev"), SpmItem(monitor, L"high_variation_lim"),
                                          SpmItem(monitor, L"low_dynamics_lim")};
  std::array<float, 3> in{};
  const StatusCode status = ReadFloats(readFloat, names, in);
  if (!DtmLib::IsGoodStatus(status)) return status;
  const Thresholds t = SpmStdevThresholds(in[0], in[1], in[2]);
  Enter(values, SpmItem(monitor, L"high_stdev_threshold_calc"), com::Variant::R4(t.high));
  Enter(values, SpmItem(monitor, L"low_stdev_threshold_calc"), com::Variant::R4(t.low));
  return status;
}

template <class ReadFloat>
StatusCode ParseMean(ReadFloat readFloat, FieldbusLib::CommandValues& values, int monitor) {
  // The baseline comes first and the limit second, as SpmMeanThresholds expects them.
  const std::array<std::wstring, 2> names{SpmItem(monitor, L"baseline_mean"), SpmItem(monitor, L"mean_lim")};
  std::array<float, 2> in{};
  const StatusCode status = ReadFloats(readFloat, names, in);
  if (!DtmLib::IsGoodStatus(status)) return status;
  const Thresholds t = SpmMeanThresholds(in[0], in[1]);
  Enter(values, SpmItem(monitor, L"high_mean_threshold_calc"), com::Variant::R4(t.high));
  Enter(values, SpmItem(monitor, L"low_mean_threshold_calc"), com::Variant::R4(t.low));
  return status;
}

}  // namespace

// The eight commands below differ only in the rule they use and in the monitor number, which
// selects both the items read and the outputs entered.
#define DTMVARN_READ_FLOAT [this](const std::wstring& n, float& v) { return ReadFloatInput(n, v); }
StatusCode SPMTrendPM1Command::Parse(BSTR) { return ParseStdev(DTMVARN_READ_FLOAT, _values, 1); }
StatusCode SPMTrendPM2Command::Parse(BSTR) { return ParseStdev(DTMVARN_READ_FLOAT, _values, 2); }
StatusCode SPMTrendPM3Command::Parse(BSTR) { return ParseStdev(DTMVARN_READ_FLOAT, _values, 3); }
StatusCode SPMTrendPM4Command::Parse(BSTR) { return ParseStdev(DTMVARN_READ_FLOAT, _values, 4); }
StatusCode SPMTrendPM1MeanCommand::Parse(BSTR) { return ParseMean(DTMVARN_READ_FLOAT, _values, 1); }
StatusCode SPMTrendPM2MeanCommand::Parse(BSTR) { return ParseMean(DTMVARN_READ_FLOAT, _values, 2); }
StatusCode SPMTrendPM3MeanCommand::Parse(BSTR) { return ParseMean(DTMVARN_READ_FLOAT, _values, 3); }
StatusCode SPMTrendPM4MeanCommand::Parse(BSTR) { return ParseMean(DTMVARN_READ_FLOAT, _values, 4); }
#undef DTMVARN_READ_FLOAT

// --- The class table ---------------------------------------------------------------

std::span<const StatusCommandClass> StatusCommandClasses() {
  // Built on the first call and kept for the life of the program, so the returned span stays
  // valid. Each name is a literal written apart from its class pointer; when a class is added or
  // renamed, both halves of the entry must change together.
  static const StatusCommandClass kClasses[] = {
      {L"SPMTrendPM1Command", &SPMTrendPM1Command::kClass},
      {L"SPMTrendPM2Command", &SPMTrendPM2Command::kClass},
      {L"SPMTrendPM3Command", &SPMTrendPM3Command::kClass},
      {L"SPMTrendPM4Command", &SPMTrendPM4Command::kClass},
      {L"SPMTrendPM1MeanCommand", &SPMTrendPM1MeanCommand::kClass},
      {L"SPMTrendPM2MeanCommand", &SPMTrendPM2MeanCommand::kClass},
      {L"SPMTrendPM3MeanCommand", &SPMTrendPM3MeanCommand::kClass},
      {L"SPMTrendPM4MeanCommand", &SPMTrendPM4MeanCommand::kClass},
      {L"ModeStatusReadCommand", &ModeStatusReadCommand::kClass},
      {L"ImgFeatureStatusCommand", &ImgFeatureStatusCommand::kClass},
      {L"ImgPVStatusCommand", &ImgPVStatusCommand::kClass},
      {L"Tb1StatusReadCommand", &Tb1StatusReadCommand::kClass},
      {L"Tb2StatusReadCommand", &Tb2StatusReadCommand::kClass},
      {L"Tb3StatusReadCommand", &Tb3StatusReadCommand::kClass},
      {L"ModeStatusReadNoLinkCommand", &ModeStatusReadNoLinkCommand::kClass},
      {L"RbStatusReadCommand", &RbStatusReadCommand::kClass},
      {L"DeviceStatusReadCommand", &DeviceStatusReadCommand::kClass},
      {L"TC1StatusReadCommand", &TC1StatusReadCommand::kClass},
      {L"TC2StatusReadCommand", &TC2StatusReadCommand::kClass},
      {L"RBblockReadCommand", &FieldbusLib::RBblockReadCommand::kClass},
  };
  return kClasses;
}

}  // namespace dtmvarn

// --- Configured values ---------------------------------------------------------------

namespace FieldbusLib {

DTM_IMPLEMENT_DYNCREATE(RBblockReadCommand, ReadCommand);

// Parse takes its values from the configuration and not from a reply, so there is no transaction
// to build.
DtmLib::StatusCode RBblockReadCommand::Build() { return DtmLib::Status::kNoTransactionNeeded; }

DtmLib::StatusCode RBblockReadCommand::Parse(BSTR) {
  DtmLib::BlockEntryLog trace("RBblockReadCommand::Parse");
  DtmLib::StatusCode status = DtmLib::Status::kSuccess;
  const DtmLib::CommandDefinition* definition = GetCommandDefinition();
  const DtmLib::ConfigurationElementList* replies = definition ? definition->GetReplyParameters() : nullptr;
  // Without a definition or a reply list there is nothing to fill in, and that counts as success.
  if (replies == nullptr) return status;
  for (const DtmLib::ConfigurationElementDefinition* parameter : *replies) {
    if (parameter == nullptr) {
      DTM_LOG_ERROR("RBblockReadCommand::Parse paramDef null");
      // A null entry is logged and skipped; it does not turn the returned status into a failure.
      continue;
    }
    // Asked again for each parameter. Without a DTM the loop ends, the remaining names get no
    // entry, and the status reached so far is returned.
    if (GetGenericDtm() == nullptr) break;
    const std::wstring& name = parameter->GetName();
    DtmLib::DtmConfigurationHelper* helper = GetConfigurationHelper();
    const DtmLib::DataItemDefinition* item = helper ? helper->GetDataItemDefinition(name) : nullptr;
    if (item != nullptr) {
      _values[name] = com::Variant::Str(item->GetValue());
    } else {
      // A name without a data item still gets an entry, an empty text, and the loop goes on. The
      // failure sticks, since no later turn sets the status back: with the second of three names
      // unknown, the first and third carry their configured values and the command returns the
      // general failure.
      _values[name] = com::Variant::Str(L"");
      status = DtmLib::Status::kGeneralFailure;
    }
  }
  return status;
}

}  // namespace FieldbusLib
