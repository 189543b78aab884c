/*
 * Prepares the device before the user works with the first page of the method. Start runs inside
 * OnInitDialog, once the base class has set up the dialog, and goes through the write lock check,
 * one read request, one write request and the option check in that order. The values read feed
 * both the write and the last check, so a stage that fails returns at once and the later ones do
 * not run. Failures reach the user as a page change made in Start, not through a return value.
 */
#include "device/methods/thermocouple/ConfigureThermocoupleResistanceWizard.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Gui/DtmGui.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/StatusCode.h"
#include "device/methods/generic/MethodPageSteps.h"
#include "device/methods/generic/TrendScaleUppers.h"
#include "device/methods/thermocouple/ThermocoupleSteps.h"
#include "device/pages/PageRegistry.h"
#include "platform/com/unknown.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(ConfigureThermocoupleResistanceWizard, DtmLib::DtmMethodWizard)
DTMVARN_REGISTER_PAGE(ConfigureThermocoupleResistanceWizard, 8247)

BOOL ConfigureThermocoupleResistanceWizard::OnInitDialog() {
  DtmLib::BlockEntryLog trace("ConfigureThermocoupleResistanceWizard::OnInitDialog");
  DtmLib::DtmMethodWizard::OnInitDialog();
  try {
    Start();
  } catch (const com::ComError& error) {
    DTM_LOG_ERROR("ConfigureThermocoupleResistanceWizard::OnInitDialog: " << error.what());
  }
  // TRUE is returned whatever Start did; a COM error caught above leaves its trace only in the
  // log.
  return TRUE;
}

void ConfigureThermocoupleResistanceWizard::Start() {
  static constexpr wchar_t kWriteLockFeature[] = L"IsWriteLock";
  ReadFeatureItems(kWriteLockFeature);
  // Only the answer 1 counts as locked; with another answer the start goes on to read and write.
  if (IsFeatureEnabled(kWriteLockFeature) == 1) {
    EndOnStartCheckPage(*this, thermocouple::kWriteLockPage);
    return;
  }
  // Without data access the start ends with a log entry alone: no abort page is shown and the
  // current page stays.
  if (_DtmGui == nullptr) {
    DTM_LOG_ERROR("ConfigureThermocoupleResistanceWizard::OnInitDialog: no data access");
    return;
  }

  DtmLib::ItemCollection items;
  for (const wchar_t* item :
       {thermocouple::kSensor1.type, thermocouple::kSensor2.type, thermocouple::kSensor1.upper, thermocouple::kSensor2.upper, thermocouple::kSensor1.status})
    items.Add(DtmLib::Item(item));
  DtmLib::ItemValueResultCollection results;
  const long answer = _DtmGui->ReadItems(items, results);
  DtmLib::StatusCode status = static_cast<DtmLib::StatusCode>(answer);
  // The status starts as the answer to the whole request, and the check gets its address so that
  // it can report the status of a single item instead.
  bool read = answer >= 0 && CheckReadResults(results, &status) == 1;
  // An item missing from the results counts as a failed read. The code below dereferences what
  // Find returns without testing it, so an item used there must also be in this list.
  for (const DtmLib::Item& item : items) read = read && results.Find(item.GetName()) != nullptr;
  if (!read) {
    DTM_LOG_ERROR("ConfigureThermocoupleResistanceWizard::OnInitDialog ReadItems Failed statusCode " << status);
    // A read can fail without a negative status: if the request answers 0 but one item is missing,
    // the status is still 0 and the general failure is shown in its place.
    ShowAbortErrorCode(status < 0 ? status : DtmLib::Status::kGeneralFailure);
    return;
  }

  float upper1 = thermocouple::FloatOf(*results.Find(thermocouple::kSensor1.upper));
  float upper2 = thermocouple::FloatOf(*results.Find(thermocouple::kSensor2.upper));
  // Each sensor is judged by its own type. With sensor 1 not used and sensor 2 in use at 100.0,
  // the values written are 1.0 and 100.0.
  if (thermocouple::IntOf(*results.Find(thermocouple::kSensor1.type)) == ::dtmvarn::kSensorNotUsed) upper1 = 1.0f;
  if (thermocouple::IntOf(*results.Find(thermocouple::kSensor2.type)) == ::dtmvarn::kSensorNotUsed) upper2 = 1.0f;
  // Taken from the same read but tested after the write, so a device without the option has its
  // upper values written too.
  const LONG diagnosticStatus = thermocouple::IntOf(*results.Find(thermocouple::kSensor1.status));

  DtmLib::ItemValueCollection values;
  values.Add(DtmLib::ItemValue(thermocouple::kSensor1.upper, com::Variant::R4(upper1).raw()));
  values.Add(DtmLib::ItemValue(thermocouple::kSensor2.upper, com::Variant::R4(upper2).raw()));
  DtmLib::ItemResultCollection written;
  const long writeAnswer = WriteTrendScaleUppers(*this, results, values, written);
  DtmLib::StatusCode writeStatus = static_cast<DtmLib::StatusCode>(writeAnswer);
  // The request, the check of the results and the final status must each be good, and the loop
  // below also asks for a result for each value sent.
  bool wrote = writeAnswer >= 0 && CheckWriteResults(written, &writeStatus) == 1 &&
               DtmLib::IsWrittenStatus(writeStatus);
  for (const DtmLib::ItemValue& value : values) wrote = wrote && written.Find(value.GetName()) != nullptr;
  if (!wrote) {
    DTM_LOG_ERROR("ConfigureThermocoupleResistanceWizard::OnInitDialog WriteItems Failed statusCode " << writeStatus);
    // As with the read, a status that counts as written although a result is missing is replaced
    // by the general failure.
    ShowAbortErrorCode(!DtmLib::IsWrittenStatus(writeStatus) ? writeStatus : DtmLib::Status::kGeneralFailure);
    return;
  }

  // Without the diagnostic option the device has nothing to set up.
  if ((diagnosticStatus & thermocouple::kOptionBit) == 0) ActivatePage(thermocouple::kNotLicensedPage);
}

}  // namespace dtmvarn
