// GenericVarnP.OnlineCompare: the result document of the online compare,
// edited from a template. fdt stands for the namespace of the root element;
// the template puts its elements in "x-schema:FDTDataTypesSchema.xml", the
// namespace of the elements the class adds.
//
// StatusFlag and DeviceInitiatedCommunication change the attributes
// "statusFlag" and "deviceInitiatedCommunication" of "fdt:FDT/fdt:CompareResult"
// (which must exist; 0x800A005B otherwise). StatusEntry appends an
// "fdt:EnumeratorEntry" to an "fdt:StatusInformation" element the object
// creates under CompareResult on first use and keeps. communicationError
// appends "fdt:CommunicationError" (communicationError, tag) to the root and
// removes CompareResult. Both trap and log every failure under "OnlineCompare".
#pragma once

#include "platform/com/dispatch.h"

struct _OnlineCompare : IDispatch {
  static constexpr GUID kIID{0x63171387, 0xc608, 0x452d, {0xb8, 0x03, 0x17, 0x92, 0x5b, 0x03, 0x79, 0xfe}};
  using BaseInterface = IDispatch;

  virtual HRESULT put_StatusFlag(BSTR value) = 0;                               // 7
  virtual HRESULT put_DeviceInitiatedCommunication(BSTR value) = 0;             // 8
  // value: the entry's descriptor.
  virtual HRESULT put_StatusEntry(SHORT index, BSTR name, BSTR value) = 0;      // 9
  // value: the tag.
  virtual HRESULT put_communicationError(BSTR errorMgs, BSTR value) = 0;        // 10
};

inline constexpr CLSID CLSID_OnlineCompare{0xa9cb8273, 0x667b, 0x4ee3, {0xb4, 0xd5, 0x93, 0x6b, 0xae, 0x02, 0x51, 0x22}};
