// Element classes of the fieldbus command file: a command with its
// transactions, each with a request and a reply made of parameters.
#pragma once

#include <cstdint>
#include <mutex>

#include "CoreLib/DtmLib/Configuration/ConfigurationElementDefinition.h"

namespace DtmLib {

// "command": the base name is the data item the command serves.
class CommandDefinition : public ConfigurationElementDefinition {
  DTM_DECLARE_DYNAMIC_CLASS()

 public:
  void ParseXML(const XmlNode& node) override;

  // Parameters of the request / reply of the command's (last) "transaction", or null.
  virtual const ConfigurationElementList* GetRequestParameters() const;
  virtual const ConfigurationElementList* GetReplyParameters() const;

  // 0 for exactly "read", 1 (write) otherwise.
  std::int32_t GetOperation() const { return operation_; }
  const std::wstring& GetCommandType() const { return commandType_; }
  const std::wstring& GetSource() const { return source_; }
  const std::wstring& GetProcessItemName() const { return processItemName_; }

 private:
  // The element of a transaction part ("request" or "reply") the last look-up
  // found, kept while neither this command's children nor its transaction's
  // changed since: a transaction is read for every answer of the command.
  struct PartLookup {
    bool known = false;
    std::uint64_t commandVersion = 0;
    const ConfigurationElementDefinition* transaction = nullptr;
    std::uint64_t transactionVersion = 0;
    const ConfigurationElementDefinition* part = nullptr;
  };
  const ConfigurationElementList* GetTransactionList(const wchar_t* part, PartLookup& lookup) const;

  mutable std::mutex lookupLock_;
  mutable PartLookup requestLookup_;
  mutable PartLookup replyLookup_;
  std::int32_t operation_ = 1;
  std::wstring commandType_;
  std::wstring source_;
  std::wstring processItemName_;
};

class TransactionDefinition : public ConfigurationElementDefinition {
  DTM_DECLARE_DYNAMIC_CLASS()

 public:
  const ConfigurationElementList* GetRequest() const { return GetChildList(L"request"); }
  const ConfigurationElementList* GetReply() const { return GetChildList(L"reply"); }
};

class TransactionRequestDefinition : public ConfigurationElementDefinition {
  DTM_DECLARE_DYNAMIC_CLASS()
};

class TransactionResponseDefinition : public ConfigurationElementDefinition {
  DTM_DECLARE_DYNAMIC_CLASS()
};

// "param": one field of a request or reply frame.
class ParameterDefinition : public ConfigurationElementDefinition {
  DTM_DECLARE_DYNAMIC_CLASS()

 public:
  void ParseXML(const XmlNode& node) override;
  virtual void SetCommand(CommandDefinition* command) { command_ = command; }

  const std::wstring& GetDataType() const { return dataType_; }
  std::int32_t GetLength() const { return length_; }
  std::int32_t GetPosition() const { return position_; }
  const std::wstring& GetSource() const { return source_; }
  std::int32_t GetBitMask() const { return bitMask_; }
  std::int32_t GetShiftLeft() const { return shiftLeft_; }
  std::int32_t GetShiftRight() const { return shiftRight_; }
  std::int32_t GetBitPosition() const { return bitPosition_; }
  std::int32_t GetBitLength() const { return bitLength_; }
  const std::wstring& GetProcessItemName() const { return processItemName_; }
  const std::wstring& GetFormat() const { return format_; }
  CommandDefinition* GetCommand() const { return command_; }

 private:
  std::wstring dataType_;
  std::int32_t length_ = 0;
  std::int32_t position_ = 0;
  std::wstring source_ = L"Device";
  std::int32_t bitMask_ = 0;
  std::int32_t shiftLeft_ = 0;
  std::int32_t shiftRight_ = 0;
  std::int32_t bitPosition_ = 0;
  std::int32_t bitLength_ = 0;
  std::wstring processItemName_;
  std::wstring format_;
  CommandDefinition* command_ = nullptr;  // not owned
};

}  // namespace DtmLib
