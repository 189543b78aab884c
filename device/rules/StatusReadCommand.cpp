/*
 * Lets a computed read command fetch its inputs and list its outputs. Build reports that there is
 * nothing to send; ReadInput does the one checked read, and ReadIntInput and ReadFloatInput add a
 * conversion on top of it. An output argument is written only once the whole call has succeeded,
 * so on each failing path the caller's variable keeps what it held before.
 */
#include "device/rules/StatusReadCommand.h"

#include <exception>

#include "CoreLib/DtmLib/DataSource.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/FieldbusLib/Commands/CommandSupport.h"
#include "device/rules/RuleValues.h"

namespace dtmvarn {

DTM_IMPLEMENT_DYNAMIC(StatusReadCommand, FieldbusLib::ReadCommand);

namespace Status = DtmLib::Status;
using DtmLib::StatusCode;

StatusCode StatusReadCommand::Build() { return Status::kNoTransactionNeeded; }

StatusCode StatusReadCommand::ReadInput(const std::wstring& name, DtmLib::ItemValueResult& result) {
  DtmLib::DataSource* source = GetDataSource();
  if (source == nullptr) {
    DTM_LOG_ERROR("StatusReadCommand::ReadInput no data source to read " << DtmLib::Narrow(name));
    return Status::kGeneralFailure;
  }
  DtmLib::ItemValueResult read;  // no name and the general failure until a result arrives
  StatusCode status = Status::kGeneralFailure;
  // An exception of the data source becomes a status here, so a computing command has a single
  // kind of failure to handle.
  try {
    status = source->Read(DtmLib::Item(name), read);
  } catch (const std::exception& error) {
    DTM_LOG_ERROR("StatusReadCommand::ReadInput read of " << DtmLib::Narrow(name) << " raised " << error.what());
    return Status::kGeneralFailure;
  }
  if (!DtmLib::IsGoodStatus(status)) return status;
  // `read` starts without a name, so comparing names shows whether a result for this very item
  // arrived, even though the call itself reported success.
  if (read.GetName() != name || !DtmLib::IsGoodStatus(read.GetStatus())) {
    // A good read without a good result of the item: its value is not known.
    return DtmLib::IsGoodStatus(read.GetStatus()) ? Status::kGeneralFailure : read.GetStatus();
  }
  result = read;
  return status;
}

StatusCode StatusReadCommand::ReadIntInput(const std::wstring& name, LONG& value) {
  DtmLib::ItemValueResult result;
  const StatusCode status = ReadInput(name, result);
  if (!DtmLib::IsGoodStatus(status)) return status;
  // An empty optional marks a failed conversion, which keeps a genuine 0 distinct from an
  // unreadable value.
  const std::optional<LONG> converted = rules::IntValueOf(result);
  if (!converted) {
    DTM_LOG_ERROR("StatusReadCommand::ReadIntInput value of " << DtmLib::Narrow(name) << " is not an integer");
    return Status::kReadConversionFailed;
  }
  value = *converted;
  return status;
}

StatusCode StatusReadCommand::ReadFloatInput(const std::wstring& name, float& value) {
  DtmLib::ItemValueResult result;
  const StatusCode status = ReadInput(name, result);
  if (!DtmLib::IsGoodStatus(status)) return status;
  const std::optional<float> converted = rules::FloatValueOf(result);
  if (!converted) {
    DTM_LOG_ERROR("StatusReadCommand::ReadFloatInput value of " << DtmLib::Narrow(name) << " is not a number");
    return Status::kReadConversionFailed;
  }
  value = *converted;
  return status;
}

std::vector<std::wstring> StatusReadCommand::ReplyNames(const char* logPrefix) const {
  std::vector<std::wstring> names;
  // A missing definition or reply list gives an empty vector without a log entry. A null entry is
  // dropped, so positions after it shift down by one.
  const DtmLib::CommandDefinition* definition = GetCommandDefinition();
  const DtmLib::ConfigurationElementList* replies = definition ? definition->GetReplyParameters() : nullptr;
  if (replies == nullptr) return names;
  for (const DtmLib::ConfigurationElementDefinition* parameter : *replies) {
    if (parameter == nullptr) {
      DTM_LOG_ERROR(logPrefix << " paramDef null");
      continue;
    }
    names.push_back(parameter->GetName());
  }
  return names;
}

}  // namespace dtmvarn
