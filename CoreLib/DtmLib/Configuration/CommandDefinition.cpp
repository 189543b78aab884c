/*
 * Parses commands and their parameters, and finds the parameter lists of a command's request and
 * reply. Both getters go through GetTransactionList, which steps from the command to its
 * "transaction" child and on to the named part, then remembers the result. Child version numbers
 * decide whether remembered pointers may still be used. The lock guards only these remembered
 * results, not the element tree.
 */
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
  // An absent attribute or "Read" with a capital counts as a write.
  operation_ = GetAttribute(L"operation") == L"read" ? 0 : 1;
  commandType_ = GetAttribute(L"type");
  source_ = GetAttribute(L"source");
  processItemName_ = GetAttribute(L"processItemName");
}

const ConfigurationElementList* CommandDefinition::GetTransactionList(const wchar_t* part, PartLookup& lookup) const {
  {
    std::lock_guard lock(lookupLock_);
    // The transaction lives while this command's children are unchanged.
    if (lookup.known && lookup.commandVersion == GetChildrenVersion() &&
        (lookup.transaction == nullptr || lookup.transactionVersion == lookup.transaction->GetChildrenVersion())) {
      // A remembered miss counts too: with no transaction or no such part, null comes back without
      // another search.
      return lookup.part ? &lookup.part->GetChildren() : nullptr;
    }
  }
  // The search runs without lookupLock_, since GetChildElement may build deferred children under a
  // lock of its own. Two threads may both search; the later store stays.
  PartLookup found;
  found.known = true;
  found.commandVersion = GetChildrenVersion();
  found.transaction = GetChildElement(L"transaction");
  if (found.transaction != nullptr) {
    found.transactionVersion = found.transaction->GetChildrenVersion();
    found.part = found.transaction->GetChildElement(part);
  }
  // Versions read before the look-ups: a change meanwhile only makes the next call look again.
  {
    std::lock_guard lock(lookupLock_);
    // Copied whole under the lock, so no reader pairs one search's versions with another's
    // pointers.
    lookup = found;
  }
  // Answers from the local result, because another thread may have replaced the shared one by now.
  return found.part ? &found.part->GetChildren() : nullptr;
}

const ConfigurationElementList* CommandDefinition::GetRequestParameters() const {
  BlockEntryLog trace("CommandDefinition::GetRequestParameters");
  return GetTransactionList(L"request", requestLookup_);
}

const ConfigurationElementList* CommandDefinition::GetReplyParameters() const {
  BlockEntryLog trace("CommandDefinition::GetReplyParameters");
  return GetTransactionList(L"reply", replyLookup_);
}

void ParameterDefinition::ParseXML(const XmlNode& node) {
  ConfigurationElementDefinition::ParseXML(node);
  dataType_ = GetAttribute(L"type");
  length_ = GetIntAttribute(L"length");
  position_ = GetIntAttribute(L"position");
  // An absent or empty attribute keeps the present value, which is "Device" on a new object.
  if (std::wstring source = GetAttribute(L"source"); !source.empty()) source_ = std::move(source);
  // Read as decimal: "255" gives 255, but "0xFF" gives 0 because the conversion stops at the x.
  bitMask_ = GetIntAttribute(L"bitmask");
  shiftLeft_ = GetIntAttribute(L"shiftLeft");
  shiftRight_ = GetIntAttribute(L"shiftRight");
  bitPosition_ = GetIntAttribute(L"bitPosition");
  bitLength_ = GetIntAttribute(L"bitLength");
  processItemName_ = GetAttribute(L"processItemName");
  format_ = GetAttribute(L"format");
}

}  // namespace DtmLib
