/*
 * Merges single bits into a device parameter before it is written. Each Build hands itself, its
 * values and its bit order to MergeAndBuild, which reads the process item through the data source
 * and applies the bits found in the values. The merged number goes back into the command's values,
 * from where WriteCommand::Build takes over, so the merge has to be complete by then. The bits to
 * write must be entered before Build is called.
 */
#include "CoreLib/FieldbusLib/Commands/BitwiseApplicationWriteCommand.h"

#include <cstdint>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/DataSource.h"
#include "CoreLib/DtmLib/ItemCollection.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/FieldbusLib/Commands/CommandSupport.h"

namespace FieldbusLib {

DTM_IMPLEMENT_DYNCREATE(BitwiseApplicationWriteCommand, WriteCommand);
DTM_IMPLEMENT_DYNCREATE(BitStringBitwiseApplicationWriteCommand, WriteCommand);

using DtmLib::StatusCode;
namespace Status = DtmLib::Status;
namespace support = CommandSupport;

namespace {

// Log texts that differ between the two commands, passed in so that the shared merge reports under
// its caller's name.
struct Texts {
  const char* noProcessItem;
  const char* nullParameter;
};

}  // namespace

// Reads the process item, merges the written bits into its value, enters the
// result under the process item's name and builds the write request.
static StatusCode MergeAndBuild(WriteCommand& command, CommandValues& values, BitOrder order, const Texts& texts) {
  const DtmLib::CommandDefinition* definition = command.GetCommandDefinition();
  const std::wstring process = definition ? definition->GetProcessItemName() : std::wstring();
  // A missing definition also gives an empty name, so past this check definition is not null and
  // is used without another test.
  if (process.empty()) {
    DTM_LOG_ERROR(texts.noProcessItem << DtmLib::Narrow(process));
    return Status::kNoProcessItem;
  }
  DtmLib::DataSource* dataSource = command.GetDataSource();
  if (!dataSource) return Status::kGeneralFailure;

  DtmLib::ItemCollection items;
  items.Add(DtmLib::Item(process));
  DtmLib::ItemValueResultCollection results;
  dataSource->Read(items, results);
  if (results.empty()) return Status::kProcessItemReadFailed;
  // Merging into a value that was not read would write 0 into every other
  // bit of the parameter: the read's failure ends the command instead.
  if (DtmLib::IsFailedStatus(results.at(0).GetStatus())) return results.at(0).GetStatus();
  // The merge works on the low 32 bits of the value, which is why the shifts below are limited to
  // 0..31.
  std::uint32_t current = static_cast<std::uint32_t>(support::ToUInt64(results.at(0).Value()));

  const DtmLib::ConfigurationElementList* parameters = definition->GetRequestParameters();
  if (!parameters) return Status::kSuccess;

  std::int64_t width = 0;
  for (const DtmLib::ConfigurationElementDefinition* element : *parameters) {
    const DtmLib::ParameterDefinition* parameter = support::AsParameter(element);
    if (!parameter) {
      DTM_LOG_ERROR(texts.nullParameter);
      continue;
    }
    const std::wstring& name = parameter->GetName();
    if (parameter->GetSource() == L"Device") {
      // The length is in bytes. This entry has to come before the bit parameters in the list:
      // their shifts need the width, and taking over a whole value later would discard bits
      // already merged.
      width = parameter->GetLength();
      // A request that also writes the whole parameter merges its bits into
      // that new value.
      auto whole = values.find(name);
      // An entry that is present but VT_EMPTY carries no new value, so the bits are merged into
      // the value read from the device.
      if (whole != values.end() && whole->second.vt() != VT_EMPTY) {
        current = static_cast<std::uint32_t>(support::ToUInt64(whole->second.raw()));
      }
      continue;
    }
    auto written = values.find(name);
    if (written == values.end()) continue;  // the bit keeps its current state
    const std::uint64_t bitValue = support::ToUInt64(written->second.raw());
    // Position 3 of a 2-byte parameter gives 2 * 8 - 3 - 1 = 12 and the mask 0x1000 when counted
    // from the most significant end, but shift 3 and the mask 0x8 from the other end. The & 31
    // keeps the shift below the width of the 32-bit mask, as a larger one would be undefined.
    const std::uint32_t shift =
        order == BitOrder::kMostSignificantFirst
            ? static_cast<std::uint32_t>(width * 8 - (parameter->GetPosition() & 0xFFFF) - 1) & 31u
            : static_cast<std::uint32_t>(parameter->GetPosition()) & 31u;
    const std::uint32_t mask = 1u << shift;
    // A written 2, or a value that converts to no number, clears the bit just as 0 does.
    if (static_cast<std::uint32_t>(bitValue) == 1u) {
      current |= mask;
    } else {
      current &= ~mask;
    }
  }
  // The cast keeps the bit pattern, so a merged value with bit 31 set is stored as a negative
  // VT_INT.
  command.SetValue(process, *com::Variant::Int(static_cast<INT>(current)).get());
  // The call names the base class on purpose: a plain Build() would dispatch to the derived
  // override, which calls this function again without end.
  return command.WriteCommand::Build();
}

StatusCode BitwiseApplicationWriteCommand::Build() {
  DtmLib::BlockEntryLog trace("BitwiseApplicationWriteCommand::Build");
  return MergeAndBuild(*this, _values, BitOrder::kMostSignificantFirst,
                       {"BitwiseApplicationWriteCommand::Build : No ProcessItemName set for Item ",
                        "BitwiseApplicationWriteCommand::Build paramDef null"});
}

StatusCode BitStringBitwiseApplicationWriteCommand::Build() {
  DtmLib::BlockEntryLog trace("BitStringBitwiseApplicationWriteCommand::Build");
  return MergeAndBuild(*this, _values, BitOrder::kLeastSignificantFirst,
                       {"BitStringBitwiseApplicationWriteCommand::Build : No ProcessItemName set for Item ",
                        "BitStringBitwiseApplicationWriteCommand::Build paramDef null"});
}

}  // namespace FieldbusLib
