/*
 * Keeps a typed pointer to the fieldbus definition beside the base's own, and resets a command's
 * results for its next use.
 */
#include "CoreLib/FieldbusLib/Commands/FieldbusCommand.h"

namespace FieldbusLib {

DTM_IMPLEMENT_DYNAMIC(FieldbusCommand, DtmLib::Command);

void FieldbusCommand::SetCommandDefinition(DtmLib::CommandDefinition* definition) {
  DtmLib::Command::SetCommandDefinition(definition);
  _fieldbusCommandDefinition = definition && definition->IsKindOf(&FieldbusCommandDefinition::kClass)
                                   ? static_cast<FieldbusCommandDefinition*>(definition)
                                   : nullptr;
}

// The definition and the reply plan stay as they are; they are not results.
void FieldbusCommand::ClearResults() {
  _values.clear();
  _transactionTime = {};
}

}  // namespace FieldbusLib
