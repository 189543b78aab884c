// Item lists of the configuration: the device-validity items, the upload and
// download items and the DTM item list.
#pragma once

#include "CoreLib/DtmLib/Configuration/DataItemEntryDefinitions.h"

namespace DtmLib {

// "deviceValidityItems": the data items that hold the device's identity.
class DeviceValidityItemDefinition : public ConfigurationElementDefinition {
  DTM_DECLARE_DYNAMIC_CLASS()

 public:
  void ParseXML(const XmlNode& node) override;
  const std::wstring& GetDeviceTypeIdItem() const { return deviceTypeIdItem_; }
  const std::wstring& GetManufacturerCodeItem() const { return manufacturerCodeItem_; }
  const std::wstring& GetDeviceRevisionItem() const { return deviceRevisionItem_; }
  const std::wstring& GetSoftwareRevisionItem() const { return softwareRevisionItem_; }
  const std::wstring& GetHardwareRevisionItem() const { return hardwareRevisionItem_; }

 private:
  std::wstring deviceTypeIdItem_;
  std::wstring manufacturerCodeItem_;
  std::wstring deviceRevisionItem_;
  std::wstring softwareRevisionItem_;
  std::wstring hardwareRevisionItem_;
};

// "uploadDataItem" / "downloadDataItem": the entry's name is a data item.
// A download item whose "keepDeviceValue" is "true" belongs to what the
// device holds (a sensor's trim and its record): a download writes it only
// when the project's value was changed offline and otherwise leaves it as
// the device holds it.
class UploadDownloadItemDefinition : public IncludeIfElementDefinition {
  DTM_DECLARE_DYNAMIC_CLASS()

 public:
  void ParseXML(const XmlNode& node) override;
  bool KeepsDeviceValue() const { return keepDeviceValue_; }

 private:
  bool keepDeviceValue_ = false;
};

// "dtmItem": found by its numeric id.
class DtmItemDefinition : public ConfigurationElementDefinition {
  DTM_DECLARE_DYNAMIC_CLASS()

 public:
  void ParseXML(const XmlNode& node) override;
  const std::wstring& GetIncludeIf() const { return includeIf_; }
  const std::wstring& GetLowerRange() const { return lowerRange_; }
  const std::wstring& GetUpperRange() const { return upperRange_; }

 private:
  std::wstring includeIf_;
  std::wstring lowerRange_;
  std::wstring upperRange_;
};

}  // namespace DtmLib
