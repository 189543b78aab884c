/*
 * Works out one number for the whole device from the alerts in the configuration and enters it as
 * DEVICE_STATUS. Parse calls GetDeviceStatus, which walks the alert groups twice: the first pass
 * gathers the input items, the second decides which alerts are active. Between the passes comes a
 * single read, followed by a check that each gathered item has a good result. The second pass
 * relies on that check, so both passes must choose their items by the same rule. A failure ends
 * the computation with a failed status, and Parse then replaces whatever severity had been reached
 * by then.
 */
#include "device/rules/DeviceStatusCommand.h"

#include <exception>
#include <optional>

#include "CoreLib/DtmLib/Binder.h"
#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Configuration/AlertDefinition.h"
#include "CoreLib/DtmLib/Configuration/CallbackDefinitions.h"
#include "CoreLib/DtmLib/Configuration/DtmConfigurationHelper.h"
#include "CoreLib/DtmLib/DataSource.h"
#include "CoreLib/DtmLib/Log.h"
#include "device/rules/RuleValues.h"
#include "platform/com/bstr.h"

namespace dtmvarn {

DTM_IMPLEMENT_DYNCREATE(DeviceStatusReadCommand, StatusReadCommand);

namespace Status = DtmLib::Status;
using DtmLib::StatusCode;

namespace {

// The name is the key for GetAlertDefinition; the severity is the number entered as DEVICE_STATUS.
// Smaller is worse down to 1, while 0 stands for no active alert, so severities cannot be compared
// with a plain minimum.
struct AlertGroup {
  const wchar_t* name;
  int severity;
};
// Least severe first: every active group overwrites the device status.
constexpr AlertGroup kAlertGroups[] = {
    {L"alertAdvisory", 4},
    {L"alertMaintenance", 3},
    {L"alertOOS", 2},
    {L"alertFailed", 1},
};

// Null when the configuration has no such group; both passes then skip the group, which counts as
// having no active alert.
const DtmLib::ConfigurationElementList* AlertsOf(DtmLib::DtmConfigurationHelper& helper, const wchar_t* group) {
  DtmLib::AlertDefinition* definition = helper.GetAlertDefinition(group);
  return definition ? &definition->GetAlertCollection() : nullptr;
}

// The class check must come before the static_cast, because a collection holds general
// configuration elements and the cast itself checks nothing.
const DtmLib::Alert* AsAlert(const DtmLib::ConfigurationElementDefinition* element) {
  if (element == nullptr || !element->IsKindOf(&DtmLib::Alert::kClass)) return nullptr;
  return static_cast<const DtmLib::Alert*>(element);
}

// Several alerts may share an input, so a name is added only once; an empty name is dropped
// because it names no item to read.
void Collect(DtmLib::ItemCollection& items, const std::wstring& name) {
  if (!name.empty() && !items.Contains(name)) items.Add(DtmLib::Item(name));
}

}  // namespace

StatusCode DeviceStatusReadCommand::Parse(BSTR) {
  DtmLib::BlockEntryLog trace("DeviceStatusReadCommand::Parse");
  int deviceStatus = 0;
  const StatusCode status = GetDeviceStatus(deviceStatus);
  // The status must be tested here because deviceStatus may already hold a partial result. If an
  // advisory alert has set 4 and a later group then fails, kDeviceStatusUnknown (1) is entered
  // instead of 4.
  _values[L"DEVICE_STATUS"] = com::Variant::I4(DtmLib::IsGoodStatus(status) ? deviceStatus : kDeviceStatusUnknown);
  return status;
}

AlertCondition DeviceStatusReadCommand::BindAlertCondition(const std::wstring& applicationPath,
                                                           const std::wstring& qualifiedName) {
  // The cast takes the signature on trust: an export with another parameter list or calling
  // convention would still compile and fail only when called.
  return reinterpret_cast<AlertCondition>(DtmLib::GetCallbackFunction(applicationPath, qualifiedName));
}

StatusCode DeviceStatusReadCommand::GetDeviceStatus(int& deviceStatus) {
  DtmLib::BlockEntryLog trace("DeviceStatusReadCommand::GetDeviceStatus");
  IGenericDtm* dtm = GetGenericDtm();
  if (dtm == nullptr) return Status::kGeneralFailure;
  com::Bstr path;
  if (FAILED(dtm->GetApplicationPath(path.Out())) || path.is_null()) {
    DTM_LOG_ERROR("DeviceStatusReadCommand::GetDeviceStatus GetApplication Path failed");
    return Status::kGeneralFailure;
  }
  const std::wstring applicationPath = com::BstrToWString(path.get());
  DtmLib::DtmConfigurationHelper* helper = GetConfigurationHelper();
  DtmLib::DataSource* source = GetDataSource();
  if (helper == nullptr || source == nullptr) {
    DTM_LOG_ERROR("DeviceStatusReadCommand::GetDeviceStatus no configuration helper or data source");
    return Status::kGeneralFailure;
  }

  // The items of every alert of the four groups, for one collection read.
  DtmLib::ItemCollection items;
  // First pass: an alert with an item name contributes that item alone, and its item list is
  // looked at only when the name is empty. The second pass branches on the same test.
  for (const AlertGroup& group : kAlertGroups) {
    const DtmLib::ConfigurationElementList* alerts = AlertsOf(*helper, group.name);
    if (alerts == nullptr) continue;
    for (const DtmLib::ConfigurationElementDefinition* element : *alerts) {
      const DtmLib::Alert* alert = AsAlert(element);
      if (alert == nullptr) continue;
      if (!alert->GetItemName().empty()) {
        Collect(items, alert->GetItemName());
      } else if (const DtmLib::ConfigurationElementList* alertItems = alert->GetAlertItems()) {
        for (const DtmLib::ConfigurationElementDefinition* item : *alertItems) {
          if (item != nullptr) Collect(items, item->GetName());
        }
      }
    }
  }

  DtmLib::ItemValueResultCollection results;
  StatusCode readStatus = Status::kGeneralFailure;
  try {
    readStatus = source->Read(items, results);
  } catch (const std::exception& error) {
    DTM_LOG_ERROR("DeviceStatusReadCommand::GetDeviceStatus read raised " << error.what());
    return Status::kGeneralFailure;
  }
  if (!DtmLib::IsGoodStatus(readStatus)) return readStatus;

  // Every input must have been read: a failed or missing result would read as
  // 0, which every alert takes for "not active".
  for (const DtmLib::Item& item : items) {
    const DtmLib::ItemValueResult* result = results.Find(item.GetName());
    if (result == nullptr || !DtmLib::IsGoodStatus(result->GetStatus())) {
      DTM_LOG_ERROR("DeviceStatusReadCommand::GetDeviceStatus : alert input " << DtmLib::Narrow(item.GetName())
                                                                             << " was not read");
      return result != nullptr ? result->GetStatus() : Status::kGeneralFailure;
    }
  }

  for (const AlertGroup& group : kAlertGroups) {
    const DtmLib::ConfigurationElementList* alerts = AlertsOf(*helper, group.name);
    if (alerts == nullptr) continue;
    for (const DtmLib::ConfigurationElementDefinition* element : *alerts) {
      const DtmLib::Alert* alert = AsAlert(element);
      if (alert == nullptr) {
        DTM_LOG_ERROR(" DeviceStatusReadCommand::GetDeviceStatus : alert is null");
        continue;
      }
      bool active = false;
      if (!alert->GetItemName().empty()) {
        // Find can be dereferenced without a null test because the first pass collected this name
        // and the loop above has confirmed its result.
        const std::optional<LONG> value = rules::IntValueOf(*results.Find(alert->GetItemName()));
        if (!value) {
          DTM_LOG_ERROR("DeviceStatusReadCommand::GetDeviceStatus : value of " << DtmLib::Narrow(alert->GetItemName())
                                                                              << " is not an integer");
          return Status::kReadConversionFailed;
        }
        // Only the exact value 1 counts, not any nonzero value: an item that reads 3 leaves the
        // alert inactive.
        active = *value == 1;
      } else {
        const DtmLib::ModuleDefinition* module = helper->GetModuleDefinition(alert->GetAlertName());
        if (module == nullptr) {
          DTM_LOG_ERROR(" DeviceStatusReadCommand::GetDeviceStatus : Module Definition null");
          continue;
        }
        const AlertCondition condition = BindAlertCondition(applicationPath, module->GetModule());
        if (condition == nullptr) {
          DTM_LOG_ERROR("DeviceStatusReadCommand::GetDeviceStatus : alert condition "
                        << DtmLib::Narrow(module->GetModule()) << " not found");
          return Status::kGeneralFailure;
        }
        // Starting from kAlertNotEvaluable keeps "could not decide" apart from "not active"; the
        // former ends the computation below.
        int outcome = kAlertNotEvaluable;
        try {
          outcome = condition(results);  // a copy of the results for the condition
        } catch (const std::exception& error) {
          DTM_LOG_ERROR("DeviceStatusReadCommand::GetDeviceStatus : results not handed to "
                        << DtmLib::Narrow(module->GetModule()) << ": " << error.what());
          return Status::kGeneralFailure;
        }
        if (outcome == kAlertNotEvaluable) {
          DTM_LOG_ERROR("DeviceStatusReadCommand::GetDeviceStatus : alert condition "
                        << DtmLib::Narrow(module->GetModule()) << " cannot be evaluated");
          return Status::kReadConversionFailed;
        }
        active = outcome == kAlertActive;
      }
      if (active) {
        // Overwriting is what ranks the groups. With an advisory and an OOS alert active, the
        // value goes from 0 to 4 and then to 2; the break leaves only this group's loop, so the
        // worse groups are still evaluated.
        deviceStatus = group.severity;
        break;
      }
    }
  }
  return readStatus;
}

}  // namespace dtmvarn
