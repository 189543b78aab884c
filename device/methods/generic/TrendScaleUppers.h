// The upper values of the two sensors' trend scales that a method writes at
// its start: a sensor whose type is "not used" (65534) gets the upper value
// 1.0, the other is written as found, both in one request.
//
// That write is not part of what the user asked for and no way out takes it
// back, so every method that makes it writes through WriteTrendScaleUppers,
// which notes each upper value the write changed and the device took for
// every page the method ends on, however it ends
// (DtmMethodWizard::NoteLastingText, "MinMax_Unused_Sensor_Upper_label" with
// the sensor's number): the user learns of it whichever method made it.
//
// Home thread: the frame's user-interface thread (the wizard's).
#pragma once

#include "CoreLib/DtmLib/Gui/DtmMethodWizard.h"
#include "CoreLib/DtmLib/ItemCollection.h"

namespace dtmvarn {

inline constexpr wchar_t kSensor1TrendUpper[] = L"tb1_float_Sensor1_Upper";
inline constexpr wchar_t kSensor2TrendUpper[] = L"tb1_float_Sensor2_Upper";
// The upper value of the trend scale of a sensor not used.
inline constexpr float kUnusedSensorTrendUpper = 1.0f;

// Writes `values` (the upper values) through the wizard's container in one
// request and answers the container's answer, the items' results in
// `written`. The uppers it changes are first judged as one change by the
// DTM's check (IGenericDtm::ValidateChange: an upper not below the lower the
// device holds): a refused change writes nothing, every result is
// kValueRefused with why, and the reason is noted for the page the method
// ends on (NoteEndingText). An upper value in `values` that differs from its value in
// `found` (the start's read) and whose result is good is noted for the end
// page. Without a container nothing is written (E_POINTER).
long WriteTrendScaleUppers(DtmLib::DtmMethodWizard& wizard, const DtmLib::ItemValueResultCollection& found,
                           DtmLib::ItemValueCollection& values, DtmLib::ItemResultCollection& written);

}  // namespace dtmvarn
