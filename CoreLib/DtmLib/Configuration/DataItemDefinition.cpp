/*
 * Turns the attributes of one data item's XML node into typed fields and answers lookups into its
 * nested lists. Parsing starts with the base class, then maps the enumerated texts to enum values
 * and stores most others unchanged. The list accessors keep no copy of their own: each asks the
 * base for a child element by name, which may build deferred children on the first request. Type
 * names are translated in both directions through one table whose order is tied to the
 * DataItemType enum.
 */
#include "CoreLib/DtmLib/Configuration/DataItemDefinition.h"

#include <array>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Configuration/AttributeConversion.h"

namespace DtmLib {

DTM_IMPLEMENT_DYNCREATE(DataItemDefinition, ConfigurationElementDefinition);

namespace {

// The position of a name is its enum value: index 3 holds "UInt8" and DataItemType_UInt8 is 3.
// Adding or moving a name here without the same change in the enum shifts the type of the names
// after it. The 22 names fill 0 to 21, so DataItemType_None (22) lies just past the end.
constexpr std::array<const wchar_t*, 22> kTypeNames = {
    L"Bit",      L"Bool",     L"Byte",        L"UInt8",      L"Int16",       L"UInt16",
    L"Int24",    L"UInt24",   L"Int32",       L"UInt32",     L"Float",       L"String",
    L"Time_Value", L"Time",   L"Duration",    L"PackedAscii", L"DATE",       L"BitString8",
    L"BitString16", L"BitString32", L"BitString64", L"Date_Time"};

// Matches are exact and case-sensitive; absent or unknown text ends as Static, which is also the
// field's initial value.
DataItemStorageType StorageTypeFromName(const std::wstring& text) {
  if (text == L"Constant" || text == L"NonVolatile") return DataItemStorageType_Constant;
  if (text == L"Static") return DataItemStorageType_Static;
  if (text == L"Dynamic") return DataItemStorageType_Dynamic;
  if (text == L"ApplicationRequest") return DataItemStorageType_ApplicationRequest;
  return DataItemStorageType_Static;
}

}  // namespace

// The index of the hit is cast straight to the enum: "Float" is found at 10 and gives
// DataItemType_Float.
DataItemType DataItemTypeFromName(const std::wstring& text) {
  for (std::size_t i = 0; i < kTypeNames.size(); ++i) {
    if (text == kTypeNames[i]) return static_cast<DataItemType>(i);
  }
  return DataItemType_None;
}

// The base call must stay first, because it stores the node that GetAttribute reads from.
void DataItemDefinition::ParseXML(const XmlNode& node) {
  ConfigurationElementDefinition::ParseXML(node);
  // The base reads the same attribute as text for GetType(), so an unknown type still shows there
  // while dataType_ becomes DataItemType_None.
  dataType_ = DataItemTypeFromName(GetAttribute(L"type"));
  const std::wstring access = GetAttribute(L"access");
  // There is no final else: other text leaves access_ as it was, which is Read in a new element.
  if (access == L"Read") {
    access_ = DataItemAccess_Read;
  } else if (access == L"Write") {
    access_ = DataItemAccess_Write;
  } else if (access == L"ReadWrite") {
    access_ = DataItemAccess_ReadWrite;
  }
  // Only the exact text "Device" selects the device; an absent attribute or different case gives
  // Application.
  source_ = GetAttribute(L"source") == L"Device" ? DataItemSource_Device : DataItemSource_Application;
  formatString_ = GetAttribute(L"formatString");
  unit_ = GetAttribute(L"unit");
  unitItem_ = GetAttribute(L"unitItem");
  lowerRangeItem_ = GetAttribute(L"lowerRangeItem");
  upperRangeItem_ = GetAttribute(L"upperRangeItem");
  statusItem_ = GetAttribute(L"statusItem");
  description_ = GetAttribute(L"description");
  textBoxLabel_ = GetAttribute(L"textboxlabel");
  gaugeStatusImage_ = GetAttribute(L"gaugestatusimage");
  help_ = GetAttribute(L"help");
  printLabel_ = GetAttribute(L"printlabel");
  formatter_ = GetAttribute(L"formatter");
  enumeration_ = GetAttribute(L"enumeration");
  unitLabel_ = GetAttribute(L"unitLabel");
  const std::wstring order = GetAttribute(L"order");
  defaultValue_ = GetAttribute(L"defaultValue");
  // Converted only when present, so an absent "order" leaves the field's current value.
  if (!order.empty()) order_ = WToI(order);
  storageType_ = StorageTypeFromName(GetAttribute(L"storageType"));
  cachable_ = IsTrueFlag(GetAttribute(L"cachable"));
  cacheExpiry_ = GetIntAttribute(L"cacheExpiry");
  specialUnitItem_ = GetAttribute(L"specialUnitItem");
  specialUnitCode_ = GetIntAttribute(L"specialUnitCode");
  editFormat_ = GetAttribute(L"editFormat");
  editFormatter_ = GetAttribute(L"editFormatter");
}

// Not a full inverse of DataItemTypeFromName: "UInt16" maps to 5 and back to "UInt16", but "Byte"
// maps to 2 and comes back empty. The range check keeps a value outside the table from indexing
// it.
std::wstring DataItemDefinition::GetTypeName() const {
  switch (dataType_) {
    case DataItemType_Byte:
    case DataItemType_PackedAscii:
    case DataItemType_DATE:
    case DataItemType_None:
      return {};
    default:
      if (dataType_ >= 0 && static_cast<std::size_t>(dataType_) < kTypeNames.size()) return kTypeNames[dataType_];
      return {};
  }
}

const ConfigurationElementList* DataItemDefinition::GetRefreshItems() const {
  BlockEntryLog trace("DataItemDefinition::GetRefreshItems");
  return GetChildList(L"refreshRelation");
}

const ConfigurationElementList* DataItemDefinition::GetValidatorList() const {
  BlockEntryLog trace("DataItemDefinition::GetValidatorList");
  return GetChildList(L"validators");
}

// Looks up in two steps, first the "validators" element and then the entry inside it, so either
// one missing gives null. The result stays owned by the tree; callers must not delete it.
ConfigurationElementDefinition* DataItemDefinition::GetValidator(const std::wstring& name) const {
  BlockEntryLog trace("DataItemDefinition::GetValidator");
  ConfigurationElementDefinition* validators = GetChildElement(L"validators");
  return validators ? validators->GetChildElement(name) : nullptr;
}

const ConfigurationElementList* DataItemDefinition::GetPostEditActions() const {
  BlockEntryLog trace("DataItemDefinition::GetPostEditActions");
  return GetChildList(L"postEditActions");
}

const ConfigurationElementList* DataItemDefinition::GetPostReadActions() const {
  BlockEntryLog trace("DataItemDefinition::GetPostReadActions");
  return GetChildList(L"postReadActions");
}

const ConfigurationElementList* DataItemDefinition::GetPostWriteActions() const {
  BlockEntryLog trace("DataItemDefinition::GetPostWriteActions");
  return GetChildList(L"postWriteActions");
}

const ConfigurationElementList* DataItemDefinition::GetPreWriteActions() const {
  BlockEntryLog trace("DataItemDefinition::GetPreWriteActions");
  return GetChildList(L"preWriteActions");
}

}  // namespace DtmLib
