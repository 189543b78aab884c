/*
 * Fills the device, revision, version and vendor elements from their XML nodes. Each ParseXML lets
 * the base take the node first and then copies its own attributes, as text or as numbers narrowed
 * to the field's width. The revision and version lists are not copied into fields but looked up
 * among the child elements on request.
 */
#include "CoreLib/DtmLib/Configuration/DeviceInformationDefinition.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Configuration/AttributeConversion.h"

namespace DtmLib {

DTM_IMPLEMENT_DYNCREATE(DeviceInformationDefinition, ConfigurationElementDefinition);
DTM_IMPLEMENT_DYNCREATE(SoftwareRevisionDefinition, ConfigurationElementDefinition);
DTM_IMPLEMENT_DYNCREATE(HardwareRevisionDefinition, ConfigurationElementDefinition);
DTM_IMPLEMENT_DYNCREATE(FdtVersionDefinition, ConfigurationElementDefinition);
DTM_IMPLEMENT_DYNCREATE(VendorInformationDefinition, ConfigurationElementDefinition);

// Attributes are handled in two ways: most overwrite their field even when absent, giving empty
// text, 0 or false, while the last three keep the field's initial value when absent.
void DeviceInformationDefinition::ParseXML(const XmlNode& node) {
  ConfigurationElementDefinition::ParseXML(node);
  dtmVersion_ = GetAttribute(L"dtmVersion");
  deviceTypeId_ = GetAttribute(L"deviceTypeId");
  manufacturerCode_ = GetIntAttribute(L"manufacturerCode");
  deviceRevision_ = GetAttribute(L"deviceRevision");
  deviceName_ = GetAttribute(L"deviceName");
  hardwareRevision_ = GetAttribute(L"hardwareRevision");
  protocol_ = GetAttribute(L"protocol");
  deviceImage_ = GetAttribute(L"deviceImage");
  // The mask keeps the low eight bits, so an address outside 0 to 255 wraps: 300 is stored as 44
  // and -1 as 255.
  address1_ = static_cast<std::uint8_t>(GetIntAttribute(L"address1") & 0xFF);
  address2_ = static_cast<std::uint8_t>(GetIntAttribute(L"address2") & 0xFF);
  address3_ = static_cast<std::uint8_t>(GetIntAttribute(L"address3") & 0xFF);
  shortAddress_ = static_cast<std::uint8_t>(GetIntAttribute(L"shortAddress") & 0xFF);
  is8xx_ = GetBoolAttribute(L"is8xx");
  onlineSupportRev_ = GetIntAttribute(L"onlineSupportRev");
  // The test is for empty text, not for zero: an absent attribute keeps 1000, but an explicit "0"
  // is stored as 0. Only the low 16 bits are kept, so 70000 becomes 4464.
  if (std::wstring text = GetAttribute(L"delayedResponseWaitTime"); !text.empty()) {
    delayedResponseWaitTime_ = static_cast<std::uint16_t>(WToI(text) & 0xFFFF);
  }
  // Same rule for absent text, but the value is stored without a mask because the field is 32 bits
  // wide.
  if (std::wstring text = GetAttribute(L"transactionTimeOut"); !text.empty()) transactionTimeOut_ = WToL(text);
  if (std::wstring text = GetAttribute(L"maxDRTries"); !text.empty()) {
    maxDRTries_ = static_cast<std::uint16_t>(WToI(text) & 0xFFFF);
  }
}

// The list belongs to the "softwareRevisions" child, not to this element; without that child the
// result is null, so callers must check it before iterating.
const ConfigurationElementList* DeviceInformationDefinition::GetSoftwareRevisions() const {
  BlockEntryLog trace("DeviceInformationDefinition::GetSoftwareRevisions");
  return GetChildList(L"softwareRevisions");
}

const ConfigurationElementList* DeviceInformationDefinition::GetHardwareRevisions() const {
  BlockEntryLog trace("DeviceInformationDefinition::GetHardwareRevisions");
  return GetChildList(L"hardwareRevisions");
}

const ConfigurationElementList* DeviceInformationDefinition::GetFDTversions() const {
  BlockEntryLog trace("DeviceInformationDefinition::GetFDTversions");
  return GetChildList(L"fdtVersions");
}

void SoftwareRevisionDefinition::ParseXML(const XmlNode& node) {
  // Made before the base call, so the scope of the trace object spans the base parse as well as
  // the attribute read.
  BlockEntryLog trace("SoftwareRevisionDefinition::ParseXML");
  ConfigurationElementDefinition::ParseXML(node);
  revision_ = GetAttribute(L"revision");
}

void HardwareRevisionDefinition::ParseXML(const XmlNode& node) {
  BlockEntryLog trace("HardwareRevisionDefinition::ParseXML");
  ConfigurationElementDefinition::ParseXML(node);
  revision_ = GetAttribute(L"revision");
}

// The four parts stay separate texts, so a caller comparing versions has to convert them first: as
// text, "10" sorts before "9".
void FdtVersionDefinition::ParseXML(const XmlNode& node) {
  BlockEntryLog trace("FdtVersionDefinition::ParseXML");
  ConfigurationElementDefinition::ParseXML(node);
  major_ = GetAttribute(L"major");
  minor_ = GetAttribute(L"minor");
  release_ = GetAttribute(L"release");
  build_ = GetAttribute(L"build");
}

void VendorInformationDefinition::ParseXML(const XmlNode& node) {
  ConfigurationElementDefinition::ParseXML(node);
  vendorImage_ = GetAttribute(L"vendorImage");
  logoPathSmall_ = GetAttribute(L"logoPathSmall");
  address_ = GetAttribute(L"address");
}

}  // namespace DtmLib
