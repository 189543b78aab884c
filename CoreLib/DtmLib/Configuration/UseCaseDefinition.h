// Use cases ("useCase" of "useCaseSection": the user interface that serves an
// FDT function id) and the wizard pages they list ("screenInfo").
#pragma once

#include "CoreLib/DtmLib/Configuration/ConfigurationElementDefinition.h"

namespace DtmLib {

// The interface and function a use case names, kept as text for the caller to resolve. ParseXML
// assigns every member, so the initial values below describe only an unparsed object.
class UseCaseDefinition : public ConfigurationElementDefinition {
  DTM_DECLARE_DYNAMIC_CLASS()

 public:
  void ParseXML(const XmlNode& node) override;

  const std::wstring& GetProgId() const { return progId_; }
  // 0 for "Tab", 1 otherwise.
  std::int32_t GetScreenKind() const { return screenKind_; }
  const std::wstring& GetOperationalMode() const { return operationalMode_; }
  // The "type" attribute as written. GetScreenKind is derived from the same attribute, so the two
  // agree after a parse.
  const std::wstring& GetUseCaseType() const { return useCaseType_; }
  bool GetApply() const { return apply_; }
  bool GetApplyAll() const { return applyAll_; }
  const std::wstring& GetModule() const { return module_; }
  const std::wstring& GetMethod() const { return method_; }
  bool IsPopupOnPopup() const { return isPopupOnPopup_; }
  const std::wstring& GetFeatures() const { return features_; }

 private:
  std::wstring progId_;
  // An unparsed object reports 0, the value for "Tab", whereas parsing an element whose type is
  // empty gives 1.
  std::int32_t screenKind_ = 0;
  std::wstring operationalMode_ = L"OfflineOnline";
  std::wstring useCaseType_;
  bool apply_ = false;
  bool applyAll_ = true;
  std::wstring module_;
  std::wstring method_;
  bool isPopupOnPopup_ = false;
  std::wstring features_;
};

// One page of a method wizard. The page framework also makes one directly
// (without parsing) and sets only its name.
class ScreenInfo : public ConfigurationElementDefinition {
  DTM_DECLARE_DYNAMIC_CLASS()

 public:
  // Replaces every member below, including a name set earlier through SetScreenName.
  void ParseXML(const XmlNode& node) override;

  // The "screen" the page shows ("name" as written: empty when absent).
  const std::wstring& GetScreenName() const { return screenName_; }
  // Changes only screenName_, not the name kept by the base class. The argument is taken by value
  // and moved in, so a temporary costs no extra copy.
  void SetScreenName(std::wstring name) { screenName_ = std::move(name); }
  std::int32_t GetOrder() const { return order_; }
  std::int32_t GetSubscriptionInterval() const { return subscriptionInterval_; }
  bool CanSubscribe() const { return canSubscribe_; }
  bool CanPrint() const { return canPrint_; }
  const std::wstring& GetPrintGroupName() const { return printGroupName_; }
  std::int32_t GetFunctionId() const { return functionId_; }
  bool IsDynamicSubscription() const { return dynamicSubscription_; }
  const std::wstring& GetIncludeIf() const { return includeIf_; }
  const std::wstring& GetMessage() const { return message_; }
  bool HasFinishButton() const { return finishButton_; }
  bool IsAbortPage() const { return isAbortPage_; }
  bool IsCancelEnabled() const { return enableCancel_; }
  bool IsOKEnabled() const { return enableOK_; }
  std::int32_t GetDelayInterval() const { return delayInterval_; }
  const std::wstring& GetProcessItem() const { return processItem_; }
  const std::wstring& GetUnitItem() const { return unitItem_; }
  // A reference to the stored variant, so its type is whatever the parse produced. Copy it before
  // converting it to another type.
  const com::Variant& GetProcessValue() const { return processValue_; }
  const std::wstring& GetNextPage() const { return nextPage_; }
  const std::wstring& GetPreviousPage() const { return previousPage_; }
  const std::wstring& GetCancelPage() const { return cancelPage_; }

 private:
  std::wstring screenName_;
  // A page made without parsing keeps -1, which tells it apart from a page whose order was parsed
  // as 0.
  std::int32_t order_ = -1;
  std::int32_t subscriptionInterval_ = 0;
  bool canSubscribe_ = false;
  bool canPrint_ = false;
  std::wstring printGroupName_;
  std::int32_t functionId_ = 0;
  bool dynamicSubscription_ = false;
  std::wstring includeIf_;
  std::wstring message_;
  bool finishButton_ = false;
  bool isAbortPage_ = false;
  // Both buttons start enabled, so a page made directly by the page framework can be confirmed and
  // cancelled without further setup.
  bool enableCancel_ = true;
  bool enableOK_ = true;
  std::int32_t delayInterval_ = 0;
  std::wstring processItem_;
  std::wstring unitItem_;
  com::Variant processValue_;
  std::wstring nextPage_;
  std::wstring previousPage_;
  // The cancel target of a page that was not parsed. ParseXML replaces it with the result of
  // reading "cancelPage".
  std::wstring cancelPage_ = L"MethodCancelPage";
};

}  // namespace DtmLib
