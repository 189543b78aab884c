// Enumerations that give labels to coded values ("enumeration" with "enum" entries).
#pragma once

#include "CoreLib/DtmLib/Configuration/ConfigurationElementDefinition.h"

namespace DtmLib {

class EnumerationDefinition : public ConfigurationElementDefinition {
  DTM_DECLARE_DYNAMIC_CLASS()

 public:
  // The label of the first entry (document order) whose code equals `code`
  // exactly; empty when none does.
  std::wstring GetEnumLabel(const std::wstring& code) const;
  // Whether the list (an "enumeration" element) binds a held value to the
  // condition its entries are offered under: one code of it is named by
  // different labels (a parameter index names another parameter for another
  // block type), so a code the new condition no longer offers names nothing.
  // A list whose every code names one thing whatever the condition (units, a
  // connection) only filters what is offered: a held code keeps its meaning.
  static bool CodesChangeMeaning(const XmlNode& enumeration);
};

class EnumItem : public ConfigurationElementDefinition {
  DTM_DECLARE_DYNAMIC_CLASS()

 public:
  void ParseXML(const XmlNode& node) override;
  // The "name" attribute as written (empty when absent, unlike GetName()).
  const std::wstring& GetEnumName() const { return enumName_; }
  const std::wstring& GetEnumLabelText() const { return enumLabel_; }
  const std::wstring& GetCode() const { return code_; }
  std::int32_t GetFunctionId() const { return functionId_; }

 private:
  std::wstring enumName_;
  std::wstring enumLabel_;
  std::wstring code_;
  std::int32_t functionId_ = 0;
};

}  // namespace DtmLib
