// Periodic tasks ("task" of "taskSection").
#pragma once

#include "CoreLib/DtmLib/Configuration/ConfigurationElementDefinition.h"

namespace DtmLib {

class TaskDefinition : public ConfigurationElementDefinition {
  DTM_DECLARE_DYNAMIC_CLASS()

 public:
  // Reads "name" again as plain text: a task without one has the empty name.
  void ParseXML(const XmlNode& node) override;
  std::int32_t GetInterval() const { return interval_; }
  const std::wstring& GetParams() const { return params_; }

 private:
  std::int32_t interval_ = 0;
  std::wstring params_;
};

}  // namespace DtmLib
