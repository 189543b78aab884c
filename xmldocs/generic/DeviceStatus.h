// GenericVarnP.DeviceStatus: the device-status answer of GetDeviceStatus,
// edited from a template. fdt stands for the namespace of the root element;
// the template puts its elements in "x-schema:FDTDataTypesSchema.xml", the
// namespace of the elements the class adds.
//
// StatusFlag and DeviceInitiatedCommunication change the attributes
// "fdt:statusFlag" and "deviceInitiatedCommunication" of
// "fdt:FDT/fdt:DtmDeviceStatus" (which must exist; 0x800A005B otherwise).
// StatusEntry appends an "fdt:EnumeratorEntry" (index, name, descriptor) to
// the status information, creating "fdt:StatusInformation" when the
// template has none; it traps and logs every failure under "DeviceStatus".
#pragma once

#include "platform/com/dispatch.h"

struct _DeviceStatus : IDispatch {
  static constexpr GUID kIID{0xa2624fba, 0x66fb, 0x405d, {0x84, 0x93, 0xfe, 0x47, 0xcf, 0xdc, 0x2a, 0x6d}};
  using BaseInterface = IDispatch;

  virtual HRESULT put_StatusFlag(BSTR value) = 0;                               // 7
  virtual HRESULT put_DeviceInitiatedCommunication(BSTR value) = 0;             // 8
  // value: the entry's descriptor.
  virtual HRESULT put_StatusEntry(SHORT index, BSTR name, BSTR value) = 0;      // 9
};

inline constexpr CLSID CLSID_DeviceStatus{0x1adebc19, 0x5549, 0x4a55, {0x83, 0xc1, 0xca, 0x68, 0x43, 0x37, 0x66, 0x65}};
