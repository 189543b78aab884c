// Navigation trees ("menuGroup" with "menuItem" entries in "navigationSection"
// and "offlineNavigationSection").
#pragma once

#include "CoreLib/DtmLib/Configuration/ConfigurationElementDefinition.h"

namespace DtmLib {

// A group of the navigation tree. It has a tree name and an icon path, which its entries lack, but
// no action or include condition of its own.
class MenuGroupDefinition : public ConfigurationElementDefinition {
  DTM_DECLARE_DYNAMIC_CLASS()

 public:
  void ParseXML(const XmlNode& node) override;
  const std::wstring& GetKey() const { return key_; }
  const std::wstring& GetTreeName() const { return treeName_; }
  const std::wstring& GetIconPath() const { return iconPath_; }
  // Text, unlike the numeric function id of EnumItem, so comparing the two needs a conversion.
  const std::wstring& GetFunctionId() const { return functionId_; }

 private:
  std::wstring key_;
  std::wstring treeName_;
  std::wstring iconPath_;
  std::wstring functionId_;
};

// An entry of a navigation group, adding an action and an include condition to the key and
// function id that groups also have.
class MenuItem : public ConfigurationElementDefinition {
  DTM_DECLARE_DYNAMIC_CLASS()

 public:
  void ParseXML(const XmlNode& node) override;
  const std::wstring& GetKey() const { return key_; }
  const std::wstring& GetAction() const { return action_; }
  // The condition as written; this class does not evaluate it, so whoever builds the menu has to.
  const std::wstring& GetIncludeIf() const { return includeIf_; }
  const std::wstring& GetFunctionId() const { return functionId_; }

 private:
  std::wstring key_;
  std::wstring action_;
  std::wstring includeIf_;
  std::wstring functionId_;
};

}  // namespace DtmLib
