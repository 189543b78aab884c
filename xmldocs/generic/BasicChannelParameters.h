// GenericVarnP.BasicChannelParameters: the basic FDT channel parameter
// document of a channel that a frame asks for under a protocol the DTM does
// not support: version information of the channel type and the channel's tag
// and id. Each member traps its failures: it logs them under
// "BasicChannelParameters" and answers the failure.
#pragma once

#include "platform/com/bstr.h"
#include "platform/com/dispatch.h"

struct _BasicChannelParameters : IDispatch {
  static constexpr GUID kIID{0x5d1c7a42, 0x2b6e, 0x4f0a, {0x9e, 0x13, 0x6a, 0x2d, 0x41, 0x7c, 0x0b, 0x51}};
  using BaseInterface = IDispatch;

  // name, vendor, version and date of x:FDT/x:FDTChannelType/fdt:VersionInformation.
  virtual HRESULT SetVersionInformation(BSTR name, BSTR vendor, BSTR version, DATE date) = 0;  // 7
  // fdt:tag and fdt:id of x:FDT/x:FDTBasicChannel.
  virtual HRESULT SetBasicChannel(BSTR tag, BSTR id) = 0;  // 8
};

inline constexpr CLSID CLSID_BasicChannelParameters{
    0x5d1c7a43, 0x2b6e, 0x4f0a, {0x9e, 0x13, 0x6a, 0x2d, 0x41, 0x7c, 0x0b, 0x52}};
