// The description of one device parameter ("dataItem" of "dataItemSection"):
// its data type, access, storage, display texts, formatters and the nested
// lists of refresh items, validators and actions.
#pragma once

#include "CoreLib/DtmLib/Configuration/ConfigurationElementDefinition.h"

namespace DtmLib {

enum DataItemType : std::int32_t {
  DataItemType_Bit = 0,
  DataItemType_Bool = 1,
  DataItemType_Byte = 2,
  DataItemType_UInt8 = 3,
  DataItemType_Int16 = 4,
  DataItemType_UInt16 = 5,
  DataItemType_Int24 = 6,
  DataItemType_UInt24 = 7,
  DataItemType_Int32 = 8,
  DataItemType_UInt32 = 9,
  DataItemType_Float = 10,
  DataItemType_String = 11,
  DataItemType_Time_Value = 12,
  DataItemType_Time = 13,
  DataItemType_Duration = 14,
  DataItemType_PackedAscii = 15,
  DataItemType_DATE = 16,
  DataItemType_BitString8 = 17,
  DataItemType_BitString16 = 18,
  DataItemType_BitString32 = 19,
  DataItemType_BitString64 = 20,
  DataItemType_Date_Time = 21,
  DataItemType_None = 22,
};

enum DataItemAccess : std::int32_t {
  DataItemAccess_Read = 0,
  DataItemAccess_Write = 1,
  DataItemAccess_ReadWrite = 2,
};

enum DataItemSource : std::int32_t {
  DataItemSource_Device = 0,
  DataItemSource_Application = 1,
};

enum DataItemStorageType : std::int32_t {
  DataItemStorageType_Constant = 0,  // also "NonVolatile"
  DataItemStorageType_Unused = 1,    // never produced
  DataItemStorageType_Static = 2,
  DataItemStorageType_Dynamic = 3,
  DataItemStorageType_ApplicationRequest = 4,
};

// The data type for a "type" text (exact, case-sensitive); DataItemType_None when unknown.
DataItemType DataItemTypeFromName(const std::wstring& text);

class DataItemDefinition : public ConfigurationElementDefinition {
  DTM_DECLARE_DYNAMIC_CLASS()

 public:
  void ParseXML(const XmlNode& node) override;

  DataItemType GetDataType() const { return dataType_; }
  DataItemAccess GetAccess() const { return access_; }
  DataItemSource GetSource() const { return source_; }
  const std::wstring& GetFormatString() const { return formatString_; }
  const std::wstring& GetUnit() const { return unit_; }
  const std::wstring& GetUnitItem() const { return unitItem_; }
  const std::wstring& GetEnumerationName() const { return enumeration_; }
  const std::wstring& GetLowerRangeItem() const { return lowerRangeItem_; }
  const std::wstring& GetUpperRangeItem() const { return upperRangeItem_; }
  const std::wstring& GetStatusItem() const { return statusItem_; }
  const std::wstring& GetDescription() const { return description_; }
  const std::wstring& GetTextBoxLabel() const { return textBoxLabel_; }
  const std::wstring& GetGaugeStatusImage() const { return gaugeStatusImage_; }
  const std::wstring& GetHelp() const { return help_; }
  const std::wstring& GetPrintLabel() const { return printLabel_; }
  const std::wstring& GetFormatter() const { return formatter_; }
  const std::wstring& GetUnitLabel() const { return unitLabel_; }
  DataItemStorageType GetStorageType() const { return storageType_; }
  std::int32_t GetOrder() const { return order_; }
  bool IsCachable() const { return cachable_; }
  std::int32_t GetCacheExpiry() const { return cacheExpiry_; }
  const std::wstring& GetDefaultValue() const { return defaultValue_; }
  const std::wstring& GetSpecialUnitItem() const { return specialUnitItem_; }
  const std::wstring& GetEditFormat() const { return editFormat_; }
  const std::wstring& GetEditFormatter() const { return editFormatter_; }
  std::int32_t GetSpecialUnitCode() const { return specialUnitCode_; }

  // The "type" text of the data type; empty for Byte, PackedAscii, DATE and none.
  std::wstring GetTypeName() const;

  // Child lists of the nested list elements (the last of each tag), or null.
  const ConfigurationElementList* GetRefreshItems() const;
  const ConfigurationElementList* GetValidatorList() const;
  const ConfigurationElementList* GetPostEditActions() const;
  const ConfigurationElementList* GetPostReadActions() const;
  const ConfigurationElementList* GetPostWriteActions() const;
  const ConfigurationElementList* GetPreWriteActions() const;
  // The validator entry of that name in the "validators" list, or null.
  ConfigurationElementDefinition* GetValidator(const std::wstring& name) const;

 private:
  DataItemType dataType_ = DataItemType_None;
  // An absent or unknown "access" reads as Read: the one value that never lets a
  // page write an item whose configuration does not say it may.
  DataItemAccess access_ = DataItemAccess_Read;
  DataItemSource source_ = DataItemSource_Application;
  std::wstring formatString_;
  std::wstring unit_;
  std::wstring unitItem_;
  std::wstring enumeration_;
  std::wstring lowerRangeItem_;
  std::wstring upperRangeItem_;
  std::wstring statusItem_;
  std::wstring description_;
  std::wstring textBoxLabel_;
  std::wstring gaugeStatusImage_;
  std::wstring help_;
  std::wstring printLabel_;
  std::wstring formatter_;
  std::wstring unitLabel_;
  DataItemStorageType storageType_ = DataItemStorageType_Static;
  std::int32_t order_ = 0;
  bool cachable_ = false;
  std::int32_t cacheExpiry_ = 0;
  std::wstring defaultValue_;
  std::wstring specialUnitItem_;
  std::wstring editFormat_;
  std::wstring editFormatter_;
  std::int32_t specialUnitCode_ = 0;
};

}  // namespace DtmLib
