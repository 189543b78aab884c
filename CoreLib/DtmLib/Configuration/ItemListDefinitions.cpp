/*
 * Parses the entries of three item lists. Each ParseXML lets its base class read the node first
 * and then copies the attributes its own class adds.
 */
#include "CoreLib/DtmLib/Configuration/ItemListDefinitions.h"

namespace DtmLib {

DTM_IMPLEMENT_DYNCREATE(DeviceValidityItemDefinition, ConfigurationElementDefinition);
DTM_IMPLEMENT_DYNCREATE(UploadDownloadItemDefinition, IncludeIfElementDefinition);
DTM_IMPLEMENT_DYNCREATE(DtmItemDefinition, ConfigurationElementDefinition);

// The include condition is left to the base class, so only the flag that matters to downloads is
// read here.
void UploadDownloadItemDefinition::ParseXML(const XmlNode& node) {
  IncludeIfElementDefinition::ParseXML(node);
  keepDeviceValue_ = GetBoolAttribute(L"keepDeviceValue");
}

void DeviceValidityItemDefinition::ParseXML(const XmlNode& node) {
  ConfigurationElementDefinition::ParseXML(node);
  // These attributes give the names of the data items to look in, not the identity values
  // themselves.
  deviceTypeIdItem_ = GetAttribute(L"deviceTypeIdItem");
  manufacturerCodeItem_ = GetAttribute(L"manufacturerCodeItem");
  deviceRevisionItem_ = GetAttribute(L"deviceRevisionItem");
  softwareRevisionItem_ = GetAttribute(L"softwareRevisionItem");
  hardwareRevisionItem_ = GetAttribute(L"hardwareRevisionItem");
}

void DtmItemDefinition::ParseXML(const XmlNode& node) {
  ConfigurationElementDefinition::ParseXML(node);
  // This class does not derive from IncludeIfElementDefinition, so it reads the condition itself
  // and keeps it as unevaluated text.
  includeIf_ = GetAttribute(L"includeIf");
  lowerRange_ = GetAttribute(L"lowerRange");
  upperRange_ = GetAttribute(L"upperRange");
}

}  // namespace DtmLib
