/*
 * Prepares the 2-wire offset method before its first page appears. It stops at the write-lock page
 * if the lock is on; otherwise it reads the sensor types, the upper values and the transducer
 * block's target mode in one request. The mode is kept in wizard variables, the two upper values
 * are written back, and the mode then decides the first page. A failed read or write leads to the
 * abort page instead, so the choice page is reached only after both have succeeded.
 */
#include "device/methods/rtd2wire/SetRTD2WireOffsetWizard.h"

#include <stdexcept>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Gui/DtmGui.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/StatusCode.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "device/methods/generic/MethodPageSteps.h"
#include "device/methods/generic/TrendScaleUppers.h"
#include "device/methods/rtd2wire/SetRTD2WireOffsetPages.h"
#include "device/rules/FeaturePredicates.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(SetRTD2WireOffsetWizard, DtmLib::DtmMethodWizard)
DTMVARN_REGISTER_PAGE(SetRTD2WireOffsetWizard, -1)

namespace {

constexpr wchar_t kOffsetSensorType1[] = L"tb1_sensor_type_1";
constexpr wchar_t kOffsetSensorType2[] = L"tb1_sensor_type_2";
constexpr wchar_t kSensor1Upper[] = L"tb1_float_Sensor1_Upper";
constexpr wchar_t kSensor2Upper[] = L"tb1_float_Sensor2_Upper";
// The upper value written back for a sensor that is not used.
constexpr float kUnusedSensorUpper = 1.0f;

}  // namespace

BOOL SetRTD2WireOffsetWizard::OnInitDialog() {
  DtmLib::BlockEntryLog trace("SetRTD2WireOffsetWizard::OnInitDialog");
  DtmLib::DtmMethodWizard::OnInitDialog();
  // The feature's items must be read before IsFeatureEnabled is asked, as its answer is drawn from
  // them.
  ReadFeatureItems(kWriteLockFeature);
  if (IsFeatureEnabled(kWriteLockFeature) == 1) {
    EndOnStartCheckPage(*this, kWriteLockPage);
    return TRUE;
  }
  // Registered after the lock check, which ends the method with nothing to abort, and before the
  // first read, so that the error stops below find it in the list.
  AddAbortMethod(kConfigAbortMethod, true);
  if (_DtmGui == nullptr) {
    DTM_LOG_ERROR("SetRTD2WireOffsetWizard::OnInitDialog no container");
    return TRUE;
  }
  try {
    DtmLib::ItemCollection items;
    for (const wchar_t* name : {kOffsetSensorType1, kOffsetSensorType2, kSensor1Upper, kSensor2Upper, kTransducerTargetMode})
      items.Add(DtmLib::Item(name));
    DtmLib::ItemValueResultCollection results;
    const long answer = _DtmGui->ReadItems(items, results);
    DtmLib::StatusCode status = 0;
    // The items' own status is shown if it is negative. If only the request failed, the status is
    // still 0 and the general failure code stands in for it.
    if (CheckReadResults(results, &status) == 0 || answer < 0) {
      ShowAbortErrorCode(status < 0 ? status : DtmLib::Status::kGeneralFailure);
      return TRUE;
    }
    // A read that came back without every item (a wait that ended early) is a failed one too.
    for (const DtmLib::Item& item : items) {
      // The code below dereferences what Find returns without a null test, so every requested item
      // must be present from here on.
      if (!results.Contains(item.GetName())) {
        DTM_LOG_ERROR("SetRTD2WireOffsetWizard::OnInitDialog no result for " << DtmLib::WStringToString(item.GetName()));
        ShowAbortErrorCode(DtmLib::Status::kGeneralFailure);
        return TRUE;
      }
    }
    // The found mode is what every way out proposes from here on, the stops of this start included.
    const LONG mode = results.Find(kTransducerTargetMode)->GetIntValue();
    SetIntVariable(*this, kOriginalModeVariable, mode);
    SetIntVariable(*this, kTransducerModeFoundVariable, mode);
    // The type of each sensor decides its value: an unused sensor gets 1.0 whatever upper value
    // was read, a used one gets the value just read.
    auto upperOf = [&](const wchar_t* type, const wchar_t* upper) {
      return results.Find(type)->GetIntValue() == kSensorNotUsed ? kUnusedSensorUpper : results.Find(upper)->GetFloatValue();
    };
    DtmLib::ItemValueCollection uppers;
    uppers.Add(DtmLib::ItemValue(kSensor1Upper, com::Variant::R4(upperOf(kOffsetSensorType1, kSensor1Upper)).raw()));
    uppers.Add(DtmLib::ItemValue(kSensor2Upper, com::Variant::R4(upperOf(kOffsetSensorType2, kSensor2Upper)).raw()));
    DtmLib::ItemResultCollection written;
    const long writeAnswer = WriteTrendScaleUppers(*this, results, uppers, written);
    // Keeps the first failure: a negative answer to the whole request wins, then sensor 1's
    // status, then sensor 2's. A missing result counts as a general failure.
    DtmLib::StatusCode writeStatus = writeAnswer < 0 ? static_cast<DtmLib::StatusCode>(writeAnswer) : 0;
    for (const wchar_t* name : {kSensor1Upper, kSensor2Upper}) {
      const DtmLib::ItemResult* result = written.Find(name);
      const DtmLib::StatusCode itemStatus = result != nullptr ? result->GetStatus() : DtmLib::Status::kGeneralFailure;
      if (DtmLib::IsWrittenStatus(writeStatus)) writeStatus = itemStatus;
    }
    if (!DtmLib::IsWrittenStatus(writeStatus)) {
      ShowAbortErrorCode(writeStatus);
      return TRUE;
    }
    // A block already Out of Service goes straight to the choice; one found in any other mode
    // passes through the page named for going out of service first.
    ActivatePage(mode == kModeOutOfService ? kOffsetChoicePage : kGoOutOfServicePage);
  } catch (const com::ComError& error) {
    DTM_LOG_ERROR("SetRTD2WireOffsetWizard::OnInitDialog COM error " << error.Error());
  } catch (const std::runtime_error& error) {
    // A value of the device that does not convert: the method cannot go on with it.
    DTM_LOG_ERROR("SetRTD2WireOffsetWizard::OnInitDialog " << error.what());
    ShowAbortErrorCode(DtmLib::Status::kGeneralFailure);
  }
  return TRUE;
}

}  // namespace dtmvarn
