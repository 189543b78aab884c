/*
 * Turns one device value into separate bit values. Both Parse overrides let ReadCommand::Parse
 * handle the reply first, then fetch the value held under the definition's process item name,
 * widen it to 64 bits and pass it to SplitBits. That function walks the reply parameters and
 * enters one value per bit parameter into the same command values. The two classes differ in the
 * end from which positions are counted and in their log text.
 */
#include "CoreLib/FieldbusLib/Commands/BitwiseApplicationReadCommand.h"

#include <cstdint>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/FieldbusLib/Commands/CommandSupport.h"

namespace FieldbusLib {

DTM_IMPLEMENT_DYNCREATE(BitwiseApplicationReadCommand, ReadCommand);
DTM_IMPLEMENT_DYNCREATE(BitStringBitwiseApplicationReadCommand, ReadCommand);

using DtmLib::StatusCode;
namespace support = CommandSupport;

namespace {

// Bit `shift` of raw; 0 for a shift outside 0..63.
std::int32_t BitAt(std::uint64_t raw, std::int64_t shift) {
  // C++ leaves a shift by a negative count, or by 64 and more, undefined for a 64-bit value, so
  // the range is tested first.
  if (shift < 0 || shift >= 64) return 0;
  return static_cast<std::int32_t>((raw >> shift) & 1u);
}

}  // namespace

// The steps shared by both bit reads, after the device read succeeded.
static void SplitBits(const DtmLib::CommandDefinition* definition, const std::uint64_t raw, BitOrder order,
                      const char* nullText, CommandValues& values) {
  const DtmLib::ConfigurationElementList* parameters = definition ? definition->GetReplyParameters() : nullptr;
  if (!parameters) return;
  std::int64_t width = 0;
  for (const DtmLib::ConfigurationElementDefinition* element : *parameters) {
    const DtmLib::ParameterDefinition* parameter = support::AsParameter(element);
    if (!parameter) {
      DTM_LOG_ERROR(nullText);
      continue;
    }
    if (parameter->GetSource() == L"Device") {
      // The Device parameter has to precede the bit parameters in the list: until it is met width
      // is 0, every shift comes out negative and the bits read as 0.
      if (order == BitOrder::kMostSignificantFirst) width = static_cast<std::int64_t>(parameter->GetLength()) * 8;
      continue;
    }
    const std::int64_t position = parameter->GetPosition();
    // With a 2-byte parameter width is 16, so position 0 takes bit 15 and position 15 takes bit 0.
    // Counted from the least significant end, position 0 takes bit 0 and width is not used.
    const std::int64_t shift = order == BitOrder::kMostSignificantFirst ? width - position - 1 : position;
    values[parameter->GetName()] = com::Variant::Int(BitAt(raw, shift));
  }
}

StatusCode BitwiseApplicationReadCommand::Parse(BSTR response) {
  DtmLib::BlockEntryLog trace("BitwiseApplicationReadCommand::Parse");
  // Bits of a value that was not read would read as 0: the read's failure is
  // passed on instead.
  if (const StatusCode status = ReadCommand::Parse(response); status != DtmLib::Status::kSuccess) return status;
  // Without a definition the name stays empty, and SplitBits then enters nothing because it has no
  // parameter list.
  const std::wstring process = GetCommandDefinition() ? GetCommandDefinition()->GetProcessItemName() : std::wstring();
  const std::uint64_t raw = support::ToUInt64(GetValue(process).raw());
  SplitBits(GetCommandDefinition(), raw, BitOrder::kMostSignificantFirst,
            "BitwiseApplicationReadCommand::Parse parameterDef null", _values);
  return DtmLib::Status::kSuccess;
}

StatusCode BitStringBitwiseApplicationReadCommand::Parse(BSTR response) {
  DtmLib::BlockEntryLog trace("BitStringBitwiseApplicationReadCommand::Parse");
  if (const StatusCode status = ReadCommand::Parse(response); status != DtmLib::Status::kSuccess) return status;
  const std::wstring process = GetCommandDefinition() ? GetCommandDefinition()->GetProcessItemName() : std::wstring();
  const std::uint64_t raw = support::ToUInt64(GetValue(process).raw());
  SplitBits(GetCommandDefinition(), raw, BitOrder::kLeastSignificantFirst,
            "BitStringBitwiseApplicationReadCommand::Parse parameterDef null", _values);
  return DtmLib::Status::kSuccess;
}

}  // namespace FieldbusLib
