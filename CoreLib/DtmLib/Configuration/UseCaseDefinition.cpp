/*
 * Reads use cases and wizard pages from their XML nodes. Both ParseXML methods run the base parse
 * first, since the attribute getters are not given the node, and then assign every member their
 * class declares. The initial values in the header therefore matter only for objects that have not
 * been parsed.
 */
#include "CoreLib/DtmLib/Configuration/UseCaseDefinition.h"

#include "CoreLib/DtmLib/Configuration/AttributeConversion.h"

namespace DtmLib {

DTM_IMPLEMENT_DYNCREATE(UseCaseDefinition, ConfigurationElementDefinition);
DTM_IMPLEMENT_DYNCREATE(ScreenInfo, ConfigurationElementDefinition);

void UseCaseDefinition::ParseXML(const XmlNode& node) {
  ConfigurationElementDefinition::ParseXML(node);
  progId_ = GetAttribute(L"progId");
  // An exact, case-sensitive match: "Tab" gives 0, while "tab" or an empty text gives 1. The text
  // itself is kept in useCaseType_ below.
  screenKind_ = GetAttribute(L"type") == L"Tab" ? 0 : 1;
  operationalMode_ = GetAttribute(L"operationalMode");
  useCaseType_ = GetAttribute(L"type");
  apply_ = GetBoolAttribute(L"apply");
  // Converted from the text by another helper than apply_, so the two flags need not treat the
  // same text alike.
  applyAll_ = IsNotFalseFlag(GetAttribute(L"applyAll"));
  module_ = GetAttribute(L"module");
  method_ = GetAttribute(L"method");
  isPopupOnPopup_ = GetBoolAttribute(L"isPopupOnPopup");
  features_ = GetAttribute(L"features");
}

void ScreenInfo::ParseXML(const XmlNode& node) {
  ConfigurationElementDefinition::ParseXML(node);
  screenName_ = GetAttribute(L"name");
  order_ = GetIntAttribute(L"order");
  subscriptionInterval_ = GetIntAttribute(L"subscriptionInterval");
  // The lookup uses exactly this spelling, which differs from the member's name; the same holds
  // for "dynamicSubsription" below.
  canSubscribe_ = GetBoolAttribute(L"canSubscriped");
  canPrint_ = GetBoolAttribute(L"canPrint");
  printGroupName_ = GetAttribute(L"printGroupName");
  functionId_ = GetIntAttribute(L"functionId");
  dynamicSubscription_ = GetBoolAttribute(L"dynamicSubsription");
  includeIf_ = GetAttribute(L"includeIf");
  message_ = GetAttribute(L"message");
  finishButton_ = GetBoolAttribute(L"finishButton");
  isAbortPage_ = GetBoolAttribute(L"isAbortPage");
  enableCancel_ = IsNotFalseFlag(GetAttribute(L"enableCancel"));
  enableOK_ = IsNotFalseFlag(GetAttribute(L"enableOK"));
  delayInterval_ = GetIntAttribute(L"delayInterval");
  processItem_ = GetAttribute(L"processItem");
  unitItem_ = GetAttribute(L"unitItem");
  processValue_ = GetVariantAttribute(L"processValue");
  nextPage_ = GetAttribute(L"nextPage");
  previousPage_ = GetAttribute(L"previousPage");
  cancelPage_ = GetAttribute(L"cancelPage");
}

}  // namespace DtmLib
