// GenericVarnP.DtmInformation: the DTM-information document that describes
// the DTM to the frame. The DTM reads its identity out of it and patches the
// icon path, the release and build of the FDT version and the DTM device type
// identifier before the document goes to the frame.
//
// Look-ups: the version information, the device icon and the device type "by
// tag" are the first elements named "fdt:VersionInformation",
// "fdt:DeviceIcon" and "fdt:DtmDeviceType" as written in the document; the
// FDT version and the device type "by path" are selected with
// "fdt:FDT/fdt:DtmInfo/fdt:FDTVersion" and
// "fdt:FDT/fdt:DtmInfo/fdt:DtmDeviceTypes/x:DtmDeviceType", fdt standing for
// "x-schema:DTMInformationSchema.xml" and x for "x-schema:FDTDataTypesSchema.xml".
// Every member fails with 0x800A005B when its element or attribute is missing;
// lets change existing attributes only.
#pragma once

#include "platform/com/dispatch.h"
#include "platform/com/variant.h"

struct _DtmInformation : IDispatch {
  static constexpr GUID kIID{0x716c0d51, 0xb6b6, 0x49cc, {0xb4, 0x18, 0x42, 0xad, 0x81, 0xa1, 0x7e, 0x72}};
  using BaseInterface = IDispatch;

  // "path" of the device icon.
  virtual HRESULT get_ImagePath(BSTR* value) = 0;                       // 7
  virtual HRESULT put_ImagePath(BSTR value) = 0;                        // 8
  // "deviceTypeInformationPath" of the device type found by tag.
  virtual HRESULT put_DeviceTypeInformationPath(BSTR value) = 0;        // 9
  // "name", "vendor", "version" and "date" of the version information.
  virtual HRESULT get_dtmname(BSTR* value) = 0;                         // 10
  virtual HRESULT put_dtmname(BSTR value) = 0;                          // 11
  virtual HRESULT get_vendorname(BSTR* value) = 0;                      // 12
  virtual HRESULT put_vendorname(BSTR value) = 0;                       // 13
  virtual HRESULT get_dtmversion(BSTR* value) = 0;                      // 14
  virtual HRESULT put_dtmversion(BSTR value) = 0;                       // 15
  virtual HRESULT get_dtmdate(DATE* value) = 0;                         // 16
  virtual HRESULT put_dtmdate(DATE value) = 0;                          // 17
  // "major" and "minor" of the FDT version.
  virtual HRESULT get_FdtVersionMajor(SHORT* value) = 0;                // 18
  virtual HRESULT get_FdtVersionMinor(SHORT* value) = 0;                // 19
  virtual HRESULT put_FdtVersionMajor(SHORT value) = 0;                 // 20
  virtual HRESULT put_FdtVersionMinor(SHORT value) = 0;                 // 21
  // Attributes of the device type found by path.
  virtual HRESULT get_DeviceTypeInformation(BSTR* value) = 0;           // 22
  virtual HRESULT put_DeviceTypeInformation(BSTR value) = 0;            // 23
  virtual HRESULT get_readAccess(VARIANT_BOOL* value) = 0;              // 24
  virtual HRESULT put_readAccess(VARIANT_BOOL value) = 0;               // 25
  virtual HRESULT get_ManufacturerId(LONG* value) = 0;                  // 26
  virtual HRESULT put_ManufacturerId(LONG value) = 0;                   // 27
  virtual HRESULT get_deviceTypeId(LONG* value) = 0;                    // 28
  virtual HRESULT put_deviceTypeId(LONG value) = 0;                     // 29
  virtual HRESULT get_ClassificationId(BSTR* value) = 0;                // 30
  virtual HRESULT put_ClassificationId(BSTR value) = 0;                 // 31
  virtual HRESULT get_writeAccess(VARIANT_BOOL* value) = 0;             // 32
  virtual HRESULT put_writeAccess(VARIANT_BOOL value) = 0;              // 33
  // The text of attribute attr of the element selected by path.
  virtual HRESULT GetAttribueValue(BSTR path, BSTR attr, BSTR* result) = 0;  // 34
  // Assigns value to attribute attr of the element selected by path; *result
  // is left empty (VT_EMPTY).
  virtual HRESULT SetAttribueValue(BSTR path, BSTR attr, VARIANT value, VARIANT* result) = 0;  // 35
  // Adds (or replaces) "release" and then "build" on the FDT version.
  virtual HRESULT AddReleaseAndBuildInfo(BSTR release, BSTR build) = 0;  // 36
  // Adds (or replaces) "dtmDevTypeID" and then "dtmDevTypeIDVersion" on the device type found by path.
  virtual HRESULT AddDtmDevTypeIdandVersion(BSTR dtmDevTypeID, BSTR dtmDevTypeIDVersion) = 0;  // 37
};

inline constexpr CLSID CLSID_DtmInformation{0xe57dd688, 0xbdad, 0x4543, {0x83, 0x71, 0xa0, 0xf8, 0x5e, 0x74, 0x44, 0xd2}};
