// The contract of every command of the FF H1 layer: a DtmLib command that
// knows its fieldbus command definition (the FMS object it addresses and the
// parameters of its request and reply), keeps the values it read or is to
// write by parameter name, and carries the time its answer was parsed (the
// data source stamps cache entries with it).
//
// Commands are made by class name through the data source's command registry
// and run on the transaction manager's worker only. A command lives for one
// request; the data source may keep a plain read command for the next request
// of its definition (with a fresh invoke id and nothing of the last request).
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "CoreLib/DtmLib/Command.h"
#include "CoreLib/FieldbusLib/Commands/CommandValues.h"
#include "CoreLib/FieldbusLib/FieldbusConfiguration.h"
#include "platform/com/variant.h"
#include "platform/win/clock.h"

namespace FieldbusLib {

struct ReadReplyPlan;

class FieldbusCommand : public DtmLib::Command {
  DTM_DECLARE_DYNAMIC_CLASS()

 public:
  // Keeps the definition both here (as the fieldbus definition, null when it
  // is of another class) and in the base.
  void SetCommandDefinition(DtmLib::CommandDefinition* definition) override;

  FieldbusCommandDefinition* GetFieldbusCommandDefinition() const { return _fieldbusCommandDefinition; }

  // The values by name, in ascending name order (valid while the command
  // lives and is not parsed again).
  const CommandValues& GetResultValues() const { return _values; }

  // The clock time at which the data source parsed the answer (the time its
  // values are cached with).
  platform::Clock::Duration GetTransactionTime() const { return _transactionTime; }
  void SetTransactionTime(platform::Clock::Duration time) { _transactionTime = time; }

  // The reply of the command's definition as its source resolved it for this
  // call (not owned; null: Parse looks the reply up itself).
  void SetReplyPlan(const ReadReplyPlan* plan) { _replyPlan = plan; }
  const ReadReplyPlan* GetReplyPlan() const { return _replyPlan; }

  // Forgets the values and the transaction time, as before the first use
  // (the values' names and room are kept for the next use's values).
  void ClearResults();

 protected:
  FieldbusCommandDefinition* _fieldbusCommandDefinition = nullptr;  // not owned
  platform::Clock::Duration _transactionTime{};
  const ReadReplyPlan* _replyPlan = nullptr;
  // Read commands: the values taken from the answer. Write commands: the
  // values to write, entered before Build.
  CommandValues _values;

  // Enters the value under the name, replacing one there. The name is kept
  // by reference: a parameter definition's name, which outlives the command.
  void StoreValue(const std::wstring& name, com::Variant&& value) { _values.Store(name, std::move(value)); }
};

}  // namespace FieldbusLib
