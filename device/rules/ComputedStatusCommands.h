// The device's computed status items other than DEVICE_STATUS, each a status
// command (see StatusReadCommand.h) entered in the device data source under
// its class name:
//
//   ImgFeatureStatusCommand, ImgPVStatusCommand  a status picture code from the
//       process item named by the definition's processItemName, entered (VT_I2)
//       under every reply parameter of the definition
//   ModeStatusReadCommand        "VarnP_MODE_STATUS", "VarnP_MODE_STATUS_alert"
//   ModeStatusReadNoLinkCommand  "VarnP_MODE_STATUS_NO_LINK"
//       1 when the four blocks (rb, tb1, tb2, tb3) are all in Auto, else 2
//   RbStatusReadCommand, Tb1/Tb2/Tb3StatusReadCommand  "VarnP_<block>_STATUS":
//       2 when the block is Out of Service, else 1
//   TC1StatusReadCommand, TC2StatusReadCommand  "imgResistance_<n>_Status":
//       1 when the sensor's TC status has bit 0x04, else 2
//   FieldbusLib::RBblockReadCommand  the configured value of each reply
//       parameter's data item, as text
//   SPMTrendPM<n>Command, SPMTrendPM<n>MeanCommand (n = 1..4)  the thresholds
//       of statistical process monitor n (VT_R4)
//
// The pure rules behind them are below, so that they can be checked alone.
#pragma once

#include <optional>
#include <span>

#include "device/rules/BlockModes.h"
#include "device/rules/StatusReadCommand.h"

namespace dtmvarn {

// --- The rules ---------------------------------------------------------------

// The status picture code of a process item's status byte w.
SHORT ImgFeatureCode(LONG w);  // 0 up to 31, 1 for 32..127, 2 from 128
SHORT ImgPVCode(LONG w);       // as ImgFeatureCode, but 3 for 8..11
// 1 when every mode is Auto; a mode that was not read (nothing) is not Auto.
SHORT ModeSummary(std::span<const std::optional<LONG>> modes);
// A block's status from its actual mode (nothing: not read). Nothing means
// that no value is entered (the third transducer block below Auto, or unread).
std::optional<SHORT> BlockStatusCode(std::optional<LONG> mode, bool thirdTransducer);
// 1 when the TC status (0 when not read) has bit 0x04, else 2.
SHORT ThermocoupleCode(LONG tcStatus);

struct Thresholds {
  float high;
  float low;
};
// Standard deviation: b + hv*b/100 and b + ld*b/100 (both added).
Thresholds SpmStdevThresholds(float baseline, float highVariation, float lowDynamics);
// Mean: m + ml*m/100 and m - ml*m/100.
Thresholds SpmMeanThresholds(float baselineMean, float meanLimit);

// --- The command classes -----------------------------------------------------

class ImgFeatureStatusCommand : public StatusReadCommand {
  DTM_DECLARE_DYNAMIC_CLASS()
 public:
  DtmLib::StatusCode Parse(BSTR response) override;
};

class ImgPVStatusCommand : public StatusReadCommand {
  DTM_DECLARE_DYNAMIC_CLASS()
 public:
  DtmLib::StatusCode Parse(BSTR response) override;
};

class ModeStatusReadCommand : public StatusReadCommand {
  DTM_DECLARE_DYNAMIC_CLASS()
 public:
  DtmLib::StatusCode Parse(BSTR response) override;
};

class ModeStatusReadNoLinkCommand : public StatusReadCommand {
  DTM_DECLARE_DYNAMIC_CLASS()
 public:
  DtmLib::StatusCode Parse(BSTR response) override;
};

#define DTMVARN_STATUS_COMMAND(NAME) \
  class NAME : public StatusReadCommand {  \
    DTM_DECLARE_DYNAMIC_CLASS()            \
   public:                                 \
    DtmLib::StatusCode Parse(BSTR response) override; \
  };
DTMVARN_STATUS_COMMAND(RbStatusReadCommand)
DTMVARN_STATUS_COMMAND(Tb1StatusReadCommand)
DTMVARN_STATUS_COMMAND(Tb2StatusReadCommand)
DTMVARN_STATUS_COMMAND(Tb3StatusReadCommand)
DTMVARN_STATUS_COMMAND(TC1StatusReadCommand)
DTMVARN_STATUS_COMMAND(TC2StatusReadCommand)
DTMVARN_STATUS_COMMAND(SPMTrendPM1Command)
DTMVARN_STATUS_COMMAND(SPMTrendPM2Command)
DTMVARN_STATUS_COMMAND(SPMTrendPM3Command)
DTMVARN_STATUS_COMMAND(SPMTrendPM4Command)
DTMVARN_STATUS_COMMAND(SPMTrendPM1MeanCommand)
DTMVARN_STATUS_COMMAND(SPMTrendPM2MeanCommand)
DTMVARN_STATUS_COMMAND(SPMTrendPM3MeanCommand)
DTMVARN_STATUS_COMMAND(SPMTrendPM4MeanCommand)
#undef DTMVARN_STATUS_COMMAND

// The device's status command classes by the class name the fieldbus
// configuration gives in a command's "type", for the device data source's
// command-class table.
struct StatusCommandClass {
  const wchar_t* name;
  const DtmLib::DynamicClass* runtimeClass;
};
std::span<const StatusCommandClass> StatusCommandClasses();

}  // namespace dtmvarn

namespace FieldbusLib {

class RBblockReadCommand : public ReadCommand {
  DTM_DECLARE_DYNAMIC_CLASS()
 public:
  // 0x04000006: nothing to send.
  DtmLib::StatusCode Build() override;
  // Each reply parameter gets its data item's configured value as text; a
  // missing data item gives an empty text and the status 0x80000000.
  DtmLib::StatusCode Parse(BSTR response) override;
};

}  // namespace FieldbusLib
