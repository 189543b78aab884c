/*
 * Finds the command that reads or writes a named parameter, using a configuration tree loaded from
 * a path. Element names are tied to classes so that the tree holds typed commands and parameters.
 * Initialize walks those commands and fills two maps from parameter name to parameter, and the
 * lookups go from the name through the parameter to its command. The maps hold plain pointers into
 * the tree, so until Initialize has run after a load, lookups return null.
 */
#include "CoreLib/FieldbusLib/FieldbusConfiguration.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Configuration/Section.h"
#include "CoreLib/DtmLib/Log.h"

namespace FieldbusLib {

DTM_IMPLEMENT_DYNCREATE(FieldbusCommandDefinition, DtmLib::CommandDefinition);

// GetIntAttribute is given no node, so the base parse comes first to take in the attributes it
// reads.
void FieldbusCommandDefinition::ParseXML(const DtmLib::XmlNode& node) {
  DtmLib::CommandDefinition::ParseXML(node);
  _SubIndex = GetIntAttribute(L"subIndex");
  _Index = GetIntAttribute(L"index");
}

FieldbusConfiguration::FieldbusConfiguration() = default;

FieldbusConfiguration::~FieldbusConfiguration() {
  // The maps point into the tree that the base destroys.
  _ReadParamMap.clear();
  _WriteParamMap.clear();
}

void FieldbusConfiguration::InitializeElementMap() {
  // Initialize picks out commands by dynamic_cast to this class; registered under another class,
  // they would be skipped and both maps left empty.
  AddElementClass(L"command", &FieldbusCommandDefinition::kClass);
  AddElementClass(L"commandSection", &DtmLib::Section::kClass);
  AddElementClass(L"param", &DtmLib::ParameterDefinition::kClass);
  AddElementClass(L"transaction", &DtmLib::TransactionDefinition::kClass);
  AddElementClass(L"request", &DtmLib::TransactionRequestDefinition::kClass);
  AddElementClass(L"reply", &DtmLib::TransactionResponseDefinition::kClass);
}

HRESULT FieldbusConfiguration::LoadConfiguration(const std::wstring& path) {
  DtmLib::BlockEntryLog trace("FieldbusConfiguration::LoadConfiguration");
  // A reload replaces the tree: lookups built on the old one must not survive it.
  _ReadParamMap.clear();
  _WriteParamMap.clear();
  return DtmLib::DtmConfiguration::LoadConfiguration(path);
}

// Enters the parameters found under the given part of each transaction; a transaction without that
// part is passed over. Names are unique per map, so when two commands carry the same name, the one
// visited later replaces the earlier.
void FieldbusConfiguration::CollectParameters(FieldbusCommandDefinition* command, const wchar_t* part,
                                              ParamMap& map) {
  for (DtmLib::ConfigurationElementDefinition* transaction : command->GetChildren()) {
    DtmLib::ConfigurationElementDefinition* list = transaction->GetChildElement(part);
    if (list == nullptr) continue;
    for (DtmLib::ConfigurationElementDefinition* element : list->GetChildren()) {
      auto* parameter = dynamic_cast<DtmLib::ParameterDefinition*>(element);
      if (parameter == nullptr) continue;
      // This back link is what CommandOf later follows from a parameter to its command.
      parameter->SetCommand(command);
      map[parameter->GetName()] = parameter;
    }
  }
}

void FieldbusConfiguration::Initialize() {
  DtmLib::BlockEntryLog trace("FieldbusConfiguration::Initialize");
  _ReadParamMap.clear();
  _WriteParamMap.clear();
  DtmLib::ConfigurationElementDefinition* section = GetChildElement(L"commandSection");
  // A missing section is only logged: the caller gets no error, and both maps stay empty.
  if (section == nullptr) {
    DTM_LOG_DEBUG("FieldbusConfiguration::Initialize commandSection not found");
    return;
  }
  for (DtmLib::ConfigurationElementDefinition* element : section->GetChildren()) {
    auto* command = dynamic_cast<FieldbusCommandDefinition*>(element);
    if (command == nullptr) continue;  // only commands belong in the section
    // Only commands with operation 0 make their reply parameters readable, while request
    // parameters are entered for every operation.
    if (command->GetOperation() == 0) CollectParameters(command, L"reply", _ReadParamMap);
    CollectParameters(command, L"request", _WriteParamMap);
  }
}

FieldbusCommandDefinition* FieldbusConfiguration::CommandOf(const ParamMap& map, const std::wstring& itemName) {
  const auto entry = map.find(itemName);
  if (entry == map.end()) return nullptr;
  // The static cast holds because CollectParameters sets a FieldbusCommandDefinition on each
  // parameter before entering it.
  return static_cast<FieldbusCommandDefinition*>(entry->second->GetCommand());
}

FieldbusCommandDefinition* FieldbusConfiguration::GetReadCommandDefinition(const std::wstring& itemName) const {
  DtmLib::BlockEntryLog trace("FieldbusConfiguration::GetReadCommandDefinition");
  // The result is null here as for an unknown name; the log entry tells an unfilled map apart.
  if (_ReadParamMap.empty()) {
    DTM_LOG_DEBUG("FieldbusConfiguration::GetReadCommandDefinition _ReadParamMap Null");
    return nullptr;
  }
  return CommandOf(_ReadParamMap, itemName);
}

FieldbusCommandDefinition* FieldbusConfiguration::GetWriteCommandDefinition(const std::wstring& itemName) const {
  DtmLib::BlockEntryLog trace("FieldbusConfiguration::GetWriteCommandDefinition");
  return CommandOf(_WriteParamMap, itemName);
}

}  // namespace FieldbusLib
