// What `dtmframe status` and `dtmframe compare` print about a device that is
// online (see CommandSupport.h for the session). Each returns kOk or kFailed
// and says on the session's error stream why it failed.
#pragma once

#include "frame/core/CommandSupport.h"

namespace frame::cmd {

// The device status as the DTM computes it (DEVICE_STATUS 0..4 with its
// label), the active alerts of each alert group as the DTM's own alert
// conditions decide them, and the DTM's device-status document. kFailed when
// the status or an alert input could not be read, a condition could not
// decide, or the DTM gave no status document.
int ReportDeviceStatus(OnlineSession& session);

// The DTM's online compare of its data set with the device: "equal", the
// first difference, or the communication error it met. kOk only for "equal".
int ReportCompare(OnlineSession& session);

}  // namespace frame::cmd
