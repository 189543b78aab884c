/*
 * Starts the min/max wizards and gives the reset pages their shared behaviour. The start is a
 * chain that stops at the first failure: the write-lock check, one read, the replacement of unused
 * sensors' upper values, then one write. Item statuses are gathered in request order, a failed
 * call's own status is put in front, and ReportedStatus picks the one the abort page shows. The
 * reset pages differ in the code, clear page and name they hand to the ResetMinMaxPage
 * constructor.
 */
#include "device/methods/minmax/MinMaxSteps.h"

#include <stdexcept>
#include <string>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/ChangeOutcome.h"
#include "CoreLib/DtmLib/Gui/DtmGui.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/StatusCode.h"
#include "device/methods/generic/MethodPageSteps.h"
#include "device/methods/generic/TrendScaleUppers.h"
#include "device/methods/reset/ResetSteps.h"

namespace dtmvarn {
// Names of the min/max start only (a named namespace: unity builds join sources).
namespace minmax_start {

constexpr wchar_t kSensorType1[] = L"tb1_sensor_type_1";
constexpr wchar_t kSensorType2[] = L"tb1_sensor_type_2";
constexpr wchar_t kSensor1Upper[] = L"tb1_float_Sensor1_Upper";
constexpr wchar_t kSensor2Upper[] = L"tb1_float_Sensor2_Upper";
constexpr wchar_t kTcStatus[] = L"tb1_tc_resistance_snsr1_tc_status";
constexpr wchar_t kWriteLockPage[] = L"DtmMethodMessageWriteLock";

// The bit can be set in a status that is not negative, which a sign test alone would miss.
bool HasWarningBit(DtmLib::StatusCode status) {
  return (static_cast<std::uint32_t>(status) & DtmLib::kStatusWarningBit) != 0;
}

// The status a failed start reports: the first negative one, else the last one.
DtmLib::StatusCode ReportedStatus(const std::vector<DtmLib::StatusCode>& statuses) {
  // The write the device refused or did not answer says why, not one put
  // back or not sent because of it.
  for (DtmLib::StatusCode status : statuses)
    if (status < 0 && DtmLib::IsFailedAccess(status)) return status;
  for (DtmLib::StatusCode status : statuses)
    if (status < 0) return status;
  // Reached when no status is negative, as when the warning bit alone failed the read: {0, 0, 0,
  // 0x04000000} reports 0x04000000.
  return statuses.empty() ? DtmLib::Status::kGeneralFailure : statuses.back();
}

// The statuses of `names` in `results` (a result that is missing counts as a general failure).
template <class Results>
std::vector<DtmLib::StatusCode> StatusesOf(Results& results, const std::vector<const wchar_t*>& names) {
  // Holds one entry per name in the order given; callers rely on this when they use back() and
  // fixed indexes.
  std::vector<DtmLib::StatusCode> statuses;
  for (const wchar_t* name : names) {
    const auto* result = results.Find(name);
    statuses.push_back(result != nullptr ? result->GetStatus() : DtmLib::Status::kGeneralFailure);
  }
  return statuses;
}

bool Start(DtmLib::DtmMethodWizard& wizard, bool readTcStatus, UpperReadCheck check) {
  if (ShowWriteLockPage(wizard, kWriteLockPage)) return false;
  if (wizard._DtmGui == nullptr) {
    wizard.ShowAbortErrorCode(DtmLib::Status::kGeneralFailure);
    return false;
  }
  std::vector<const wchar_t*> names = {kSensorType1, kSensorType2, kSensor1Upper, kSensor2Upper};
  // Must stay behind the four sensor items. Without it the last item is kSensor2Upper, and that is
  // the one kWarningOnLastItem tests.
  if (readTcStatus) names.push_back(kTcStatus);
  DtmLib::ItemCollection items;
  for (const wchar_t* name : names) items.Add(DtmLib::Item(name));
  DtmLib::ItemValueResultCollection read;
  const long readAnswer = wizard._DtmGui->ReadItems(items, read);
  std::vector<DtmLib::StatusCode> statuses = StatusesOf(read, names);
  bool failed = readAnswer < 0;
  // Inserted in front so that back() is still the last item's status for the warning test below.
  if (failed) statuses.insert(statuses.begin(), static_cast<DtmLib::StatusCode>(readAnswer));
  for (DtmLib::StatusCode status : statuses) failed = failed || status < 0;
  if (check == UpperReadCheck::kWarningOnLastItem) failed = failed || HasWarningBit(statuses.back());
  float upper1 = 0;
  float upper2 = 0;
  if (!failed) {
    try {
      // Find is not checked for null here: StatusesOf gave a missing result kGeneralFailure, and
      // this relies on that status being negative, which sets failed.
      const LONG type1 = read.Find(kSensorType1)->GetIntValue();
      const LONG type2 = read.Find(kSensorType2)->GetIntValue();
      const float found1 = read.Find(kSensor1Upper)->GetFloatValue();
      const float found2 = read.Find(kSensor2Upper)->GetFloatValue();
      // With type1 65534 and a found value of 850.0, upper1 becomes 1.0; with another type it
      // stays 850.0. Both found values are converted before this choice, so an unused sensor's
      // value must be a number too.
      upper1 = type1 == kMinMaxSensorNotUsed ? kMinMaxUnusedSensorUpper : found1;
      upper2 = type2 == kMinMaxSensorNotUsed ? kMinMaxUnusedSensorUpper : found2;
    } catch (const std::runtime_error& error) {
      // A value that is no number cannot be written back.
      DTM_LOG_ERROR("StartMinMaxWizard: the sensors' values do not convert: " << error.what());
      wizard.ShowAbortErrorCode(DtmLib::Status::kGeneralFailure);
      return false;
    }
  }
  if (failed) {
    DTM_LOG_ERROR("StartMinMaxWizard ReadItem Failed");
    wizard.ShowAbortErrorCode(ReportedStatus(statuses));
    return false;
  }
  DtmLib::ItemValueCollection values;
  values.Add(DtmLib::ItemValue(kSensor1Upper, com::Variant::R4(upper1).raw()));
  values.Add(DtmLib::ItemValue(kSensor2Upper, com::Variant::R4(upper2).raw()));
  DtmLib::ItemResultCollection written;
  const long writeAnswer = WriteTrendScaleUppers(wizard, read, values, written);
  std::vector<DtmLib::StatusCode> writeStatuses = StatusesOf(written, {kSensor1Upper, kSensor2Upper});
  // Indexes 0 and 1 are tested before the call's own status is inserted in front, which would
  // shift them.
  bool writeFailed = writeAnswer < 0 || !DtmLib::IsWrittenStatus(writeStatuses[0]) || !DtmLib::IsWrittenStatus(writeStatuses[1]);
  if (writeAnswer < 0) writeStatuses.insert(writeStatuses.begin(), static_cast<DtmLib::StatusCode>(writeAnswer));
  if (writeFailed) {
    DTM_LOG_ERROR("StartMinMaxWizard WriteItem Failed");
    wizard.ShowAbortErrorCode(ReportedStatus(writeStatuses));
    return false;
  }
  return true;
}

}  // namespace minmax_start

bool StartMinMaxWizard(DtmLib::DtmMethodWizard& wizard, bool readTcStatus, UpperReadCheck check) {
  DtmLib::BlockEntryLog trace("StartMinMaxWizard");
  return minmax_start::Start(wizard, readTcStatus, check);
}

BOOL ResetMinMaxPage::OnSetActive() {
  const BOOL result = CVarnPDtmMethodPage::OnSetActive();
  RunGuarded(_Name, [this] { ShowPageMessage(*this, kMinMaxMessageLabel); });
  return result;
}

// The clear page is activated only after a good write; otherwise WriteOrShowError has already
// turned to the abort page. Returns 0 either way, because the page change is made here and not
// left to the configured next page.
int ResetMinMaxPage::HandleOKBtnClick() {
  const std::string where = std::string(_Name) + "::HandleOKBtnClick";
  DtmLib::BlockEntryLog trace(where.c_str());
  if (WriteOrShowError(*this, kMinMaxResetItem, com::Variant::Int(_Code), where.c_str())) ActivatePage(_ClearPage);
  return 0;
}

}  // namespace dtmvarn
