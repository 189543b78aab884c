/*
 * Serves reads and writes from the data items of the DTM configuration, with no exchange with the
 * device. On a read, Build has nothing to prepare and Parse does the work: it ignores its answer
 * argument and fills _values from the data items. On a write the work sits in Build, which moves
 * entries of _values into the data items, so Parse has nothing left to evaluate. Both directions
 * find an item by the parameter's name.
 */
#include "CoreLib/FieldbusLib/Commands/StaticValueCommands.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Configuration/DataItemDefinition.h"
#include "CoreLib/DtmLib/Configuration/DtmConfigurationHelper.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "CoreLib/FieldbusLib/Commands/CommandSupport.h"

namespace FieldbusLib {

DTM_IMPLEMENT_DYNCREATE(StaticValueReadCommand, ReadCommand);
DTM_IMPLEMENT_DYNCREATE(StaticValueWriteCommand, WriteCommand);

using DtmLib::StatusCode;
namespace Status = DtmLib::Status;
namespace support = CommandSupport;

namespace {

// Null without a configuration helper as well, so callers test one pointer for both that and a
// failed lookup.
DtmLib::DataItemDefinition* DataItemOf(const DtmLib::Command& command, const std::wstring& name) {
  DtmLib::DtmConfigurationHelper* helper = command.GetConfigurationHelper();
  return helper ? helper->GetDataItemDefinition(name) : nullptr;
}

}  // namespace

StatusCode StaticValueReadCommand::Build() { return Status::kNoTransactionNeeded; }

StatusCode StaticValueReadCommand::Parse(BSTR) {
  DtmLib::BlockEntryLog trace("StaticValueReadCommand::Parse");
  StatusCode status = Status::kSuccess;
  const DtmLib::ConfigurationElementList* parameters =
      GetCommandDefinition() ? GetCommandDefinition()->GetReplyParameters() : nullptr;
  if (!parameters) return status;
  for (const DtmLib::ConfigurationElementDefinition* element : *parameters) {
    const DtmLib::ParameterDefinition* parameter = support::AsParameter(element);
    if (!parameter) {
      DTM_LOG_ERROR("StaticValueReadCommand::Parse paramDef null");
      continue;
    }
    // A skipped parameter gets no entry in _values and does not affect the status.
    if (parameter->GetSource() == L"Device" || !GetGenericDtm()) continue;
    std::wstring text;
    if (const DtmLib::DataItemDefinition* item = DataItemOf(*this, parameter->GetName())) {
      text = item->GetValue();
    } else {
      // The loop goes on and the text stays empty, so the missing item still gets an entry in
      // _values. A later item that is found does not reset the status.
      status = Status::kGeneralFailure;
    }
    _values[parameter->GetName()] = com::Variant::Str(text);
  }
  return status;
}

StatusCode StaticValueWriteCommand::Build() {
  DtmLib::BlockEntryLog trace("StaticValueWriteCommand::Build");
  const DtmLib::ConfigurationElementList* parameters =
      GetCommandDefinition() ? GetCommandDefinition()->GetRequestParameters() : nullptr;
  if (!parameters) return Status::kNoTransactionNeeded;
  for (const DtmLib::ConfigurationElementDefinition* element : *parameters) {
    const DtmLib::ParameterDefinition* parameter = support::AsParameter(element);
    if (!parameter) {
      DTM_LOG_ERROR("StaticValueWriteCommand::Build paramDef null");
      continue;
    }
    if (parameter->GetSource() == L"Device") continue;
    const std::wstring& name = parameter->GetName();
    com::Variant text;
    // The type test guards the bstrVal access below, which is valid only for VT_BSTR.
    if (FAILED(DtmLib::VariantChangeTypeString(_values[name].get(), text.get())) || text.vt() != VT_BSTR) {
      DTM_LOG_ERROR("StaticValueWriteCommand::Build value of " << DtmLib::Narrow(name) << " is no text");
      continue;
    }
    if (DtmLib::DataItemDefinition* item = DataItemOf(*this, name)) {
      item->SetValue(com::BstrToWString(text.raw().bstrVal));
      // There is room for one result, so after several stored parameters it names the last one.
      _result = DtmLib::ItemResult(name, Status::kSuccess);
    }
  }
  return Status::kNoTransactionNeeded;
}

StatusCode StaticValueWriteCommand::Parse(BSTR) { return Status::kNoTransactionNeeded; }

}  // namespace FieldbusLib
