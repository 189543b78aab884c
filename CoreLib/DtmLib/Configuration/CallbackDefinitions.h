// Named callbacks: "module" (moduleSection), "feature" (featureSection) and
// "validatorModule" (validatorSection). Each holds a function reference of the
// form module name, a full stop, function name.
#pragma once

#include "CoreLib/DtmLib/Configuration/ConfigurationElementDefinition.h"

namespace DtmLib {

class ModuleElementDefinition : public ConfigurationElementDefinition {
  DTM_DECLARE_DYNAMIC_CLASS()

 public:
  void ParseXML(const XmlNode& node) override;
  const std::wstring& GetModule() const { return module_; }

 private:
  std::wstring module_;
};

class ModuleDefinition : public ModuleElementDefinition {
  DTM_DECLARE_DYNAMIC_CLASS()
};

class FeatureDefinition : public ModuleElementDefinition {
  DTM_DECLARE_DYNAMIC_CLASS()
};

class ValidatorDefinition : public ModuleElementDefinition {
  DTM_DECLARE_DYNAMIC_CLASS()
};

}  // namespace DtmLib
