// Entries of a data item's nested lists (refresh items, validators, post-edit,
// post-read, post-write and pre-write actions) and a screen's subscription items.
#pragma once

#include "CoreLib/DtmLib/Configuration/ConfigurationElementDefinition.h"

namespace DtmLib {

// Common shape of the entries gated by an "includeIf" feature name.
class IncludeIfElementDefinition : public ConfigurationElementDefinition {
  DTM_DECLARE_DYNAMIC_CLASS()

 public:
  void ParseXML(const XmlNode& node) override;
  const std::wstring& GetIncludeIf() const { return includeIf_; }

 private:
  std::wstring includeIf_;
};

// "refreshItem": its name is a data item to read again after the owner is written.
class RefreshItemDefinition : public ConfigurationElementDefinition {
  DTM_DECLARE_DYNAMIC_CLASS()
};

// "validator": its name is a "validatorModule"; the error text shown when it fails.
class ValidatorElementDefinition : public ConfigurationElementDefinition {
  DTM_DECLARE_DYNAMIC_CLASS()

 public:
  void ParseXML(const XmlNode& node) override;
  const std::wstring& GetErrorString() const { return errorString_; }

 private:
  std::wstring errorString_;
};

// Action entries: each name is a "module" of "moduleSection".
class PostEditActionElementDefinition : public IncludeIfElementDefinition {
  DTM_DECLARE_DYNAMIC_CLASS()
};
class PostReadActionElementDefinition : public IncludeIfElementDefinition {
  DTM_DECLARE_DYNAMIC_CLASS()
};
class PostWriteActionElementDefinition : public IncludeIfElementDefinition {
  DTM_DECLARE_DYNAMIC_CLASS()
};
class PreWriteActionElementDefinition : public IncludeIfElementDefinition {
  DTM_DECLARE_DYNAMIC_CLASS()
};

// "subscriptionItem" of a screen: a data item subscribed while the screen is shown.
class SubscriptionItemDefinition : public IncludeIfElementDefinition {
  DTM_DECLARE_DYNAMIC_CLASS()
};

}  // namespace DtmLib
