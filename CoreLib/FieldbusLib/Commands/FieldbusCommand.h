// The contract of every command of the FF H1 layer: a DtmLib command that
// knows its fieldbus command definition (the FMS object it addresses and the
// parameters of its request and reply), keeps the values it read or is to
// write by parameter name, and carries the time its answer was parsed (the
// data source stamps cache entries with it).
//
// Commands are made by class name through the data source's command registry,
// live for one request and run on the transaction manager's worker only.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "CoreLib/DtmLib/Command.h"
#include "CoreLib/FieldbusLib/FieldbusConfiguration.h"
#include "platform/com/variant.h"

namespace FieldbusLib {

// Parameter or item name -> value, in ascending name order.
using CommandValues = std::map<std::wstring, com::Variant>;

class FieldbusCommand : public DtmLib::Command {
  DTM_DECLARE_DYNAMIC_CLASS()

 public:
  // Keeps the definition both here (as the fieldbus definition, null when it
  // is of another class) and in the base.
  void SetCommandDefinition(DtmLib::CommandDefinition* definition) override;

  FieldbusCommandDefinition* GetFieldbusCommandDefinition() const { return _fieldbusCommandDefinition; }

  // The value map (valid while the command lives and is not parsed again).
  const CommandValues& GetResultValues() const { return _values; }

  // Seconds since 1970 at which the data source parsed the answer.
  std::int64_t GetTransactionTime() const { return _transactionTime; }
  void SetTransactionTime(std::int64_t time) { _transactionTime = time; }

 protected:
  FieldbusCommandDefinition* _fieldbusCommandDefinition = nullptr;  // not owned
  std::int64_t _transactionTime = 0;
  // Read commands: the values taken from the answer. Write commands: the
  // values to write, entered before Build.
  CommandValues _values;
};

}  // namespace FieldbusLib
