// Device alerts: groups ("alertGroup" of "alertSection") and their alerts.
#pragma once

#include "CoreLib/DtmLib/Configuration/ConfigurationElementDefinition.h"

namespace DtmLib {

// Models alert groups and their alerts as configuration elements. A group finds its alerts among
// its base-class children, while an alert fills its fields once in ParseXML and then serves them
// through plain getters. Until that parse has run, the getters return the defaults set here.
// Conditions and item names are kept as text and are not evaluated or resolved in these classes.
class Alert;

class AlertDefinition : public ConfigurationElementDefinition {
  DTM_DECLARE_DYNAMIC_CLASS()

 public:
  // The child of that name (the last added under it), when it is an Alert; else null.
  Alert* GetAlert(const std::wstring& name) const;
  // The group's own child list by reference, not a copy and not filtered by kind, so check an
  // entry's kind before casting it to Alert.
  const ConfigurationElementList& GetAlertCollection() const;
  // True for a child of any kind; use GetAlert when the Alert itself is needed.
  bool HasAlert(const std::wstring& name) const;
};

class Alert : public ConfigurationElementDefinition {
  DTM_DECLARE_DYNAMIC_CLASS()

 public:
  // Assigns every field below, so parsing again leaves no value from the earlier node.
  void ParseXML(const XmlNode& node) override;

  // "name" as written (empty when absent).
  const std::wstring& GetAlertName() const { return alertName_; }
  // The string getters return references to the members: they live as long as the alert, and a new
  // parse changes what they show.
  const std::wstring& GetItemName() const { return itemName_; }
  const std::wstring& GetIncludeIf() const { return includeIf_; }
  const std::wstring& GetAlertLabel() const { return alertLabel_; }
  const std::wstring& GetHelp() const { return help_; }
  const std::wstring& GetDescription() const { return description_; }
  const std::wstring& GetRecommendedAction() const { return recommendedAction_; }
  std::int32_t GetFunctionId() const { return functionId_; }
  std::int32_t GetHeight() const { return height_; }
  const std::wstring& GetControlName() const { return controlName_; }
  const std::wstring& GetStatusImageName() const { return statusImageName_; }
  const std::wstring& GetControlType() const { return controlType_; }
  std::int32_t GetLabelHeight() const { return labelHeight_; }
  std::int32_t GetDescriptionHeight() const { return descriptionHeight_; }
  std::int32_t GetRAHeight() const { return raHeight_; }
  const std::wstring& GetControlUnitItem() const { return controlUnitItem_; }
  const std::wstring& GetControlLabel() const { return controlLabel_; }
  // Handed out as the attribute's text, not as a bool; the caller interprets it.
  const std::wstring& GetIsDetailAvailable() const { return isDetailAvailable_; }
  // 2 for exactly "InsideContainer", otherwise 1.
  std::int32_t GetLaunchType() const { return launchType_; }
  const std::wstring& GetTextBoxLabel() const { return textBoxLabel_; }
  const std::wstring& GetGaugeStatusImage() const { return gaugeStatusImage_; }
  // The "alertItems" entries, or null.
  const ConfigurationElementList* GetAlertItems() const { return GetChildList(L"alertItems"); }

 private:
  std::wstring alertName_;
  std::wstring itemName_;
  std::wstring includeIf_;
  std::wstring alertLabel_;
  std::wstring help_;
  std::wstring description_;
  std::wstring recommendedAction_;
  std::int32_t functionId_ = 0;
  std::int32_t height_ = 0;
  std::wstring controlName_;
  std::wstring statusImageName_;
  std::wstring controlType_;
  std::int32_t labelHeight_ = 0;
  std::int32_t descriptionHeight_ = 0;
  std::int32_t raHeight_ = 0;
  std::wstring controlUnitItem_;
  std::wstring controlLabel_;
  std::wstring isDetailAvailable_;
  // Starts at the same value ParseXML falls back to, so it is 1 or 2 at all times.
  std::int32_t launchType_ = 1;
  std::wstring textBoxLabel_;
  std::wstring gaugeStatusImage_;
};

}  // namespace DtmLib
