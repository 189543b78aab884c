// FieldbusDeviceDtmBase: the FF types' part of the value check (see
// CDeviceDtmBase::ValueRefusal and DeviceValueRules.h). Any thread: it reads
// the loaded protocol configuration only.
#include "CoreLib/DtmLib/Configuration/CommandDefinition.h"
#include "CoreLib/DtmLib/Configuration/DataItemDefinition.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "CoreLib/DtmLib/ValueRules.h"
#include "CoreLib/FieldbusLib/Converters/DeviceValueRules.h"
#include "CoreLib/FieldbusLib/FieldbusConfiguration.h"
#include "CoreLib/FieldbusLib/FieldbusDeviceDtmBase.h"

namespace FieldbusLib {

// Finds the item's write command and returns the first of its request parameters that has the
// item's own name and a source other than "Application". Null covers every way to find nothing: no
// configuration, no command, no parameter list, no match. The result points to the list's own
// element, not to a copy.
const DtmLib::ParameterDefinition* FieldbusDeviceDtmBase::WriteParameterOf(const std::wstring& itemName) const {
  const FieldbusConfiguration* configuration = GetProtocolConfiguration();
  const FieldbusCommandDefinition* command =
      configuration != nullptr ? configuration->GetWriteCommandDefinition(itemName) : nullptr;
  const DtmLib::ConfigurationElementList* parameters = command != nullptr ? command->GetRequestParameters() : nullptr;
  if (parameters == nullptr) return nullptr;
  for (const DtmLib::ConfigurationElementDefinition* element : *parameters) {
    // The static_cast below relies on this kind check; null entries and elements of other kinds
    // are passed over.
    if (element == nullptr || !element->IsKindOf(&DtmLib::ParameterDefinition::kClass)) continue;
    const auto* parameter = static_cast<const DtmLib::ParameterDefinition*>(element);
    if (parameter->GetName() == itemName && parameter->GetSource() != L"Application") return parameter;
  }
  return nullptr;
}

// Returns the first refusal found, or an empty string when no check objects. A String item that
// passes the text check still goes through the encoding check when it has a write parameter.
std::wstring FieldbusDeviceDtmBase::ProtocolValueRefusal(const DtmLib::DataItemDefinition& item,
                                                         const std::wstring& itemName, const VARIANT& value) {
  const DtmLib::ParameterDefinition* parameter = WriteParameterOf(itemName);
  const std::optional<std::wstring> text = DtmLib::RuleText(value);
  const DtmLib::DataItemType type = item.GetDataType();
  if (type == DtmLib::DataItemType_Date_Time || type == DtmLib::DataItemType_Time ||
      type == DtmLib::DataItemType_Time_Value) {
    // A value without a text form is checked here as an empty text, while the String check below
    // is skipped for it.
    if (std::wstring refusal = DateTimeRefusal(item.GetTypeName(), text.value_or(L"")); !refusal.empty())
      return refusal;
  }
  if (type == DtmLib::DataItemType_String && text) {
    if (std::wstring refusal = TextRefusal(*text, parameter != nullptr ? parameter->GetLength() : 0);
        !refusal.empty())
      return refusal;
  }
  // Converted as the write converts it: a value it refuses is found before
  // anything is sent.
  if (parameter != nullptr) return EncodingRefusal(parameter->GetDataType(), parameter->GetLength(), value);
  return {};
}

// Gives date and time values a comparison text of their own. When the value has no text form, or
// its trimmed text yields no such comparison text, the base class decides, as it does for the
// other types.
std::wstring FieldbusDeviceDtmBase::ComparedText(DtmLib::DataItemType type, const DtmLib::ItemValue& value) {
  if (type == DtmLib::DataItemType_Date_Time || type == DtmLib::DataItemType_Time ||
      type == DtmLib::DataItemType_Time_Value) {
    if (const std::optional<std::wstring> text = DtmLib::RuleText(value.Value()))
      if (std::optional<std::wstring> date = DateTimeCompareText(DtmLib::TrimString(*text))) return *date;
  }
  return DtmLib::CDeviceDtmBase::ComparedText(type, value);
}

}  // namespace FieldbusLib
