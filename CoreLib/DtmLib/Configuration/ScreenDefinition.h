// Screens ("screen" of "screenSection") with their subscription items,
// post-processors and pre-write actions, and the screen-item elements.
#pragma once

#include "CoreLib/DtmLib/Configuration/ConfigurationElementDefinition.h"

namespace DtmLib {

// One screen as parsed: plain attributes are held as members, child lists are fetched on demand.
// Until ParseXML has run, the strings are empty and both function ids are 0.
class ScreenDefinition : public ConfigurationElementDefinition {
  DTM_DECLARE_DYNAMIC_CLASS()

 public:
  void ParseXML(const XmlNode& node) override;

  // The string getters return references to members. They stay valid while the element lives, and
  // another ParseXML changes the text behind them.
  const std::wstring& GetScreenType() const { return screenType_; }
  const std::wstring& GetDescription() const { return description_; }
  const std::wstring& GetRecommendedAction() const { return recommendedAction_; }
  const std::wstring& GetDeviceImage() const { return deviceImage_; }
  const std::wstring& GetStatus() const { return status_; }
  std::int32_t GetFunctionId() const { return functionId_; }
  std::int32_t GetPopupFunctionId() const { return popupFunctionId_; }
  const std::wstring& GetButtonText() const { return buttonText_; }
  const std::wstring& GetAlertName() const { return alertName_; }
  const std::wstring& GetAlertGroup() const { return alertGroup_; }
  const std::wstring& GetTextBoxLabel() const { return textBoxLabel_; }
  const std::wstring& GetGaugeStatusImage() const { return gaugeStatusImage_; }

  // The list getters return pointers to const, so a caller can walk a list but not change it
  // through them. This class caches no list.
  const ConfigurationElementList* GetSubscriptionItems() const;
  const ConfigurationElementList* GetScreenPostProcessors() const;
  // The list under the tag "preWriteActions" (a "screenPreWriteActions" list is not looked at).
  const ConfigurationElementList* GetScreenPreWriteActions() const;

 private:
  // Comes from the attribute "type", not from one named like the member.
  std::wstring screenType_;
  std::wstring description_;
  std::wstring recommendedAction_;
  std::wstring deviceImage_;
  std::wstring status_;
  std::int32_t functionId_ = 0;
  std::int32_t popupFunctionId_ = 0;
  std::wstring buttonText_;
  std::wstring alertName_;
  std::wstring alertGroup_;
  std::wstring textBoxLabel_;
  std::wstring gaugeStatusImage_;
};

// "screenPostProcessor": its name is a post-processor class; module is the function reference.
class ScreenPostprocessorDefinition : public ConfigurationElementDefinition {
  DTM_DECLARE_DYNAMIC_CLASS()

 public:
  void ParseXML(const XmlNode& node) override;
  const std::wstring& GetModule() const { return module_; }
  // The condition as written in the XML; this class stores it and does not evaluate it.
  const std::wstring& GetIncludeIf() const { return includeIf_; }

 private:
  std::wstring module_;
  std::wstring includeIf_;
};

// "screenPreWriteAction": module is the function reference of the action.
class ScreenPreWriteActionDefinition : public ConfigurationElementDefinition {
  DTM_DECLARE_DYNAMIC_CLASS()

 public:
  // Keeps "module" only. Unlike a post-processor, a pre-write action has no includeIf member here.
  void ParseXML(const XmlNode& node) override;
  const std::wstring& GetModule() const { return module_; }

 private:
  std::wstring module_;
};

// Adds no attributes or members, only its own dynamic class identity; parsing is entirely
// inherited.
class ScreenItemsDefinition : public ConfigurationElementDefinition {
  DTM_DECLARE_DYNAMIC_CLASS()
};

class ScreenItemDefinition : public ConfigurationElementDefinition {
  DTM_DECLARE_DYNAMIC_CLASS()

 public:
  void ParseXML(const XmlNode& node) override;
  // The text of the attribute "type", not mapped to an enumeration, so callers compare strings.
  const std::wstring& GetItemType() const { return itemType_; }
  const std::wstring& GetUnitItem() const { return unitItem_; }

 private:
  std::wstring itemType_;
  std::wstring unitItem_;
};

}  // namespace DtmLib
