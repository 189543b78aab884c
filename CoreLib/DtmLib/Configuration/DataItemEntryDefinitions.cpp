/*
 * Registers the entry classes of the nested lists and reads the one extra attribute that some of
 * them carry.
 */
#include "CoreLib/DtmLib/Configuration/DataItemEntryDefinitions.h"

namespace DtmLib {

// The only class here registered without the DYNCREATE form; it serves as the base that the action
// and subscription entries name below.
DTM_IMPLEMENT_DYNAMIC(IncludeIfElementDefinition, ConfigurationElementDefinition);
DTM_IMPLEMENT_DYNCREATE(RefreshItemDefinition, ConfigurationElementDefinition);
DTM_IMPLEMENT_DYNCREATE(ValidatorElementDefinition, ConfigurationElementDefinition);
DTM_IMPLEMENT_DYNCREATE(PostEditActionElementDefinition, IncludeIfElementDefinition);
DTM_IMPLEMENT_DYNCREATE(PostReadActionElementDefinition, IncludeIfElementDefinition);
DTM_IMPLEMENT_DYNCREATE(PostWriteActionElementDefinition, IncludeIfElementDefinition);
DTM_IMPLEMENT_DYNCREATE(PreWriteActionElementDefinition, IncludeIfElementDefinition);
DTM_IMPLEMENT_DYNCREATE(SubscriptionItemDefinition, IncludeIfElementDefinition);

// The action and subscription entries do not override this, so it parses them too. The text is
// only stored, not evaluated, and is empty when absent.
void IncludeIfElementDefinition::ParseXML(const XmlNode& node) {
  ConfigurationElementDefinition::ParseXML(node);
  includeIf_ = GetAttribute(L"includeIf");
}

void ValidatorElementDefinition::ParseXML(const XmlNode& node) {
  ConfigurationElementDefinition::ParseXML(node);
  errorString_ = GetAttribute(L"errorString");
}

}  // namespace DtmLib
