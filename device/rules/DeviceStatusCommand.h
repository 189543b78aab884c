// DeviceStatusReadCommand computes the item DEVICE_STATUS: the severity of the
// most severe alert group of the configuration with an active alert.
//
//   group               severity
//   "alertAdvisory"     4   (evaluated first)
//   "alertMaintenance"  3
//   "alertOOS"          2
//   "alertFailed"       1   (evaluated last, so it wins)
//   none active         0
//
// All items of all alerts of the four groups are read with one collection
// read. An alert with an itemName is active when that item reads exactly 1;
// an alert without one is decided by the alert condition that its module
// definition names (bound by name with the DTM's application path) and is
// active when the condition returns exactly 1. Within a group, evaluation stops
// at the first active alert.
//
// The device status is only reported as known when every input was read: a
// failed collection read, an input without a good result, a value that does
// not convert, a condition that cannot decide or cannot be bound - each makes
// the command return a failed status, with DEVICE_STATUS entered as 1
// (failed), so that neither the status nor the value can pass for a healthy
// device.
#pragma once

#include <string>

#include "device/rules/AlertConditions.h"
#include "device/rules/StatusReadCommand.h"

namespace dtmvarn {

// DEVICE_STATUS while the device status is not known.
inline constexpr int kDeviceStatusUnknown = 1;

class DeviceStatusReadCommand : public StatusReadCommand {
  DTM_DECLARE_DYNAMIC_CLASS()

 public:
  // Enters DEVICE_STATUS (VT_I4) and returns GetDeviceStatus's status.
  DtmLib::StatusCode Parse(BSTR response) override;

  // The computation behind DEVICE_STATUS; writes `deviceStatus` only when an
  // alert is found active. Returns the collection read's status, or a failure.
  DtmLib::StatusCode GetDeviceStatus(int& deviceStatus);

 protected:
  // The alert condition named by a module definition's module text; null when
  // it cannot be bound. The DTM library's own exports in production.
  virtual AlertCondition BindAlertCondition(const std::wstring& applicationPath, const std::wstring& qualifiedName);
};

}  // namespace dtmvarn
