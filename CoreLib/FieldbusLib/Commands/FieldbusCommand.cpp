#include "CoreLib/FieldbusLib/Commands/FieldbusCommand.h"

namespace FieldbusLib {

DTM_IMPLEMENT_DYNAMIC(FieldbusCommand, DtmLib::Command);

void FieldbusCommand::SetCommandDefinition(DtmLib::CommandDefinition* definition) {
  DtmLib::Command::SetCommandDefinition(definition);
  _fieldbusCommandDefinition = definition && definition->IsKindOf(&FieldbusCommandDefinition::kClass)
                                   ? static_cast<FieldbusCommandDefinition*>(definition)
                                   : nullptr;
}

void FieldbusCommand::ClearResults() {
  while (!_values.empty()) {
    CommandValues::node_type node = _values.extract(_values.begin());
    node.mapped() = com::Variant();
    _spareValues.push_back(std::move(node));
  }
  _transactionTime = 0;
}

void FieldbusCommand::StoreValue(const std::wstring& name, com::Variant&& value) {
  const auto at = _values.lower_bound(name);
  if (at != _values.end() && at->first == name) {
    at->second = std::move(value);
    return;
  }
  for (auto spare = _spareValues.begin(); spare != _spareValues.end(); ++spare) {
    if (spare->key() == name) {
      spare->mapped() = std::move(value);
      _values.insert(at, std::move(*spare));
      _spareValues.erase(spare);
      return;
    }
  }
  _values.emplace_hint(at, name, std::move(value));
}

}  // namespace FieldbusLib
