// The pages that finish the SPM set-up: the monitoring cycle, the
// verification choice with SPM switched on again, the start of the channel's
// learning and its three thresholds.
//
// - EnterMonitoringCycleForSPM (9547): the cycle in minutes, 1 to 60,
//   kept as the wizard variable of its processItem ("tb3_spm_monitoring_cycle");
//   then "AfteSPMLlearnsProcess".
// - AfteSPMLlearnsProcess (4133): the verification choice. Next writes it and
//   the cycle in one request, then "tb3_spm_active" 255, reads the cycle back
//   and puts it into the message of "SPMAlgAttemptToLearn".
// - SPMAlgAttemptToLearn (8251): Next writes user command 2 (learn) to the
//   channel and goes to "EnterThresholdMeanSD".
// - EnterThresholdMeanSD (8251): Next opens the channel's mean page
//   ("EnterThresholdMeanForSPM1" ... 4).
// - EnterThresholdMeanForSPM (9547): 0 to 100; EnterLowDynamicsForSPM
//   (9547): -100 to 0 (each entry takes what `write` takes for its item). Each keeps its value as the wizard variable of its
//   processItem and goes to its configured next page.
// - EnterThresholdHighVariationForSPM1 ... 4 (9547): 0 to 100; Next writes
//   the channel's mean, low dynamics and high variation in one request, then
//   "ExitGuidedSetup".
//
// An entry that is no number brings the valid-data warning and the page
// stays; one `write` would refuse for the page's item (outside the item's
// range or its validators' limits) is refused on the page, naming the field
// and why, and the page stays. The entry field is
// never written by the framework's write of edited values. Every write the
// device refuses ends the method on "AbortOnError" with the status's text.
//
// Home thread: the frame's user-interface thread; the wizard owns the pages.
#pragma once

// One class per file; this header gathers them for the set-up's callers.
#include "device/methods/spm/AfteSPMLlearnsProcess.h"
#include "device/methods/spm/EnterLowDynamicsForSPM.h"
#include "device/methods/spm/EnterMonitoringCycleForSPM.h"
#include "device/methods/spm/EnterThresholdHighVariationForSPM1.h"
#include "device/methods/spm/EnterThresholdHighVariationForSPM2.h"
#include "device/methods/spm/EnterThresholdHighVariationForSPM3.h"
#include "device/methods/spm/EnterThresholdHighVariationForSPM4.h"
#include "device/methods/spm/EnterThresholdMeanForSPM.h"
#include "device/methods/spm/EnterThresholdMeanSD.h"
#include "device/methods/spm/HighVariationPage.h"
#include "device/methods/spm/SPMAlgAttemptToLearn.h"
#include "device/methods/spm/SpmEntryPage.h"
