// Which writes of the transmitter act on the device each time they are sent,
// whatever value it holds: a change sends them even where the device holds
// the value already, while a write of any other item whose value the device
// holds is no write (nothing is sent, no lock opened, no block taken Out of
// Service for it).
//
// Taken from the item's definition where it says so:
//   - a command (kind "command": a restart, a fault state set or cleared, an
//     alert acknowledged, a min/max or monitoring reset, a resistance
//     trigger);
//   - an item the device takes only under another item's value (its
//     "writeNeeds": a calibration point, which the device takes as the
//     reading of the moment);
// and named here where the definition cannot say it: the sensors'
// calibration methods (written, the factory one restores the factory points
// and the user's starts a trim), the calibrator mode (written, it starts or
// ends the active calibrator's run), and the entries the methods write as
// steps of their procedures (the trend scales' upper values, a trim's
// calibration unit, the two-wire offsets, a statistical process monitor's
// cycle, verification bypass and limits), which a method's step sends as it
// always did.
//
// Pure; any thread.
#pragma once

#include <string>

namespace DtmLib {
class ConfigurationElementDefinition;
}

namespace dtmvarn {

// Whether a write of the item acts on the device each time it is sent;
// `definition` is the item's (null for an item the configuration lacks).
bool ActsWhenWritten(const std::wstring& itemName, const DtmLib::ConfigurationElementDefinition* definition);

}  // namespace dtmvarn
