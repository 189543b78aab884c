#include "CoreLib/DtmLib/Configuration/CommandDefinition.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"

namespace DtmLib {

DTM_IMPLEMENT_DYNCREATE(CommandDefinition, ConfigurationElementDefinition);
DTM_IMPLEMENT_DYNCREATE(TransactionDefinition, ConfigurationElementDefinition);
DTM_IMPLEMENT_DYNCREATE(TransactionRequestDefinition, ConfigurationElementDefinition);
DTM_IMPLEMENT_DYNCREATE(TransactionResponseDefinition, ConfigurationElementDefinition);
DTM_IMPLEMENT_DYNCREATE(ParameterDefinition, ConfigurationElementDefinition);

void CommandDefinition::ParseXML(const XmlNode& node) {
  ConfigurationElementDefinition::ParseXML(node);
  operation_ = GetAttribute(L"operation") == L"read" ? 0 : 1;
  commandType_ = GetAttribute(L"type");
  source_ = GetAttribute(L"source");
  processItemName_ = GetAttribute(L"processItemName");
}

const ConfigurationElementList* CommandDefinition::GetTransactionList(const wchar_t* part) const {
  ConfigurationElementDefinition* transaction = GetChildElement(L"transaction");
  return transaction ? transaction->GetChildList(part) : nullptr;
}

const ConfigurationElementList* CommandDefinition::GetRequestParameters() const {
  BlockEntryLog trace("CommandDefinition::GetRequestParameters");
  return GetTransactionList(L"request");
}

const ConfigurationElementList* CommandDefinition::GetReplyParameters() const {
  BlockEntryLog trace("CommandDefinition::GetReplyParameters");
  return GetTransactionList(L"reply");
}

void ParameterDefinition::ParseXML(const XmlNode& node) {
  ConfigurationElementDefinition::ParseXML(node);
  dataType_ = GetAttribute(L"type");
  length_ = GetIntAttribute(L"length");
  position_ = GetIntAttribute(L"position");
  if (std::wstring source = GetAttribute(L"source"); !source.empty()) source_ = std::move(source);
  bitMask_ = GetIntAttribute(L"bitmask");
  shiftLeft_ = GetIntAttribute(L"shiftLeft");
  shiftRight_ = GetIntAttribute(L"shiftRight");
  bitPosition_ = GetIntAttribute(L"bitPosition");
  bitLength_ = GetIntAttribute(L"bitLength");
  processItemName_ = GetAttribute(L"processItemName");
  format_ = GetAttribute(L"format");
}

}  // namespace DtmLib
