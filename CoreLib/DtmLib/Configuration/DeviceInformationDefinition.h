// Device information ("deviceInformation" with its software, hardware and FDT
// version lists) and vendor information ("vendorInformation").
#pragma once

#include "CoreLib/DtmLib/Configuration/ConfigurationElementDefinition.h"

namespace DtmLib {

// Holds the attributes of the device element as values ready to read, with its revision and
// version lists reached through child elements. The getters return what the last ParseXML stored;
// before a parse they give the initial values below. Text getters return references into this
// object, so they must not outlive it.
class DeviceInformationDefinition : public ConfigurationElementDefinition {
  DTM_DECLARE_DYNAMIC_CLASS()

 public:
  void ParseXML(const XmlNode& node) override;

  const std::wstring& GetDtmVersion() const { return dtmVersion_; }
  const std::wstring& GetDeviceTypeId() const { return deviceTypeId_; }
  std::int32_t GetManufacturerCode() const { return manufacturerCode_; }
  const std::wstring& GetDeviceRevision() const { return deviceRevision_; }
  const std::wstring& GetDeviceName() const { return deviceName_; }
  // The single "hardwareRevision" attribute of this element. It is independent of
  // GetHardwareRevisions(), which returns child elements; nothing here keeps the two in step.
  const std::wstring& GetHardwareRevision() const { return hardwareRevision_; }
  const std::wstring& GetProtocol() const { return protocol_; }
  const std::wstring& GetDeviceImage() const { return deviceImage_; }
  std::uint8_t GetAddress1() const { return address1_; }
  std::uint8_t GetAddress2() const { return address2_; }
  std::uint8_t GetAddress3() const { return address3_; }
  std::uint8_t GetShortAddress() const { return shortAddress_; }
  bool Is8xx() const { return is8xx_; }
  std::int32_t GetOnlineSupportRev() const { return onlineSupportRev_; }
  std::uint16_t GetDelayedResponseWaitTime() const { return delayedResponseWaitTime_; }
  std::int32_t GetTransactionTimeOut() const { return transactionTimeOut_; }
  std::uint16_t GetMaxDRTries() const { return maxDRTries_; }

  // These three look the list up on each call, and the first request may build this element's
  // deferred children. The pointers refer to lists inside the tree and are null when the child
  // element is absent.
  const ConfigurationElementList* GetSoftwareRevisions() const;
  const ConfigurationElementList* GetHardwareRevisions() const;
  const ConfigurationElementList* GetFDTversions() const;

 private:
  std::wstring dtmVersion_;
  std::wstring deviceTypeId_;
  std::int32_t manufacturerCode_ = 0;
  std::wstring deviceRevision_;
  std::wstring deviceName_;
  std::wstring hardwareRevision_;
  std::wstring protocol_;
  std::wstring deviceImage_;
  // Each address is one byte wide; the parser drops the higher bits of the attribute's number.
  std::uint8_t address1_ = 0;
  std::uint8_t address2_ = 0;
  std::uint8_t address3_ = 0;
  std::uint8_t shortAddress_ = 0;
  bool is8xx_ = false;
  std::int32_t onlineSupportRev_ = 0;
  // This and the next two initial values act as the defaults for absent attributes, since the
  // parser assigns these fields only when their text is not empty. Changing one changes the result
  // for every configuration that omits the attribute.
  std::uint16_t delayedResponseWaitTime_ = 1000;
  std::int32_t transactionTimeOut_ = 15000;
  std::uint16_t maxDRTries_ = 50;
};

// One entry of the software revision list. The revision is kept as text exactly as read, and is
// empty when the attribute is absent.
class SoftwareRevisionDefinition : public ConfigurationElementDefinition {
  DTM_DECLARE_DYNAMIC_CLASS()

 public:
  void ParseXML(const XmlNode& node) override;
  const std::wstring& GetRevision() const { return revision_; }

 private:
  std::wstring revision_;
};

// Has the same shape as the software entry but is a separate class, so the class table can map its
// own tag to it and run-time class checks can tell the two apart.
class HardwareRevisionDefinition : public ConfigurationElementDefinition {
  DTM_DECLARE_DYNAMIC_CLASS()

 public:
  void ParseXML(const XmlNode& node) override;
  const std::wstring& GetRevision() const { return revision_; }

 private:
  std::wstring revision_;
};

// One entry of the FDT version list, with each part of the version in its own text field. A
// missing part is empty rather than "0".
class FdtVersionDefinition : public ConfigurationElementDefinition {
  DTM_DECLARE_DYNAMIC_CLASS()

 public:
  void ParseXML(const XmlNode& node) override;
  const std::wstring& GetMajor() const { return major_; }
  const std::wstring& GetMinor() const { return minor_; }
  const std::wstring& GetRelease() const { return release_; }
  const std::wstring& GetBuild() const { return build_; }

 private:
  std::wstring major_;
  std::wstring minor_;
  std::wstring release_;
  std::wstring build_;
};

// Vendor data read from plain attributes. The image and logo fields hold only the configured text;
// nothing here opens or checks what they refer to.
class VendorInformationDefinition : public ConfigurationElementDefinition {
  DTM_DECLARE_DYNAMIC_CLASS()

 public:
  void ParseXML(const XmlNode& node) override;
  const std::wstring& GetVendorImage() const { return vendorImage_; }
  const std::wstring& GetLogoPathSmall() const { return logoPathSmall_; }
  const std::wstring& GetAddress() const { return address_; }

 private:
  std::wstring vendorImage_;
  std::wstring logoPathSmall_;
  std::wstring address_;
};

}  // namespace DtmLib
