// GenericVarnP.BasicChannelParameters: the basic FDT channel parameter
// document of a channel that a frame asks for under a protocol the DTM does
// not support: the channel type (gateway bus category, version information)
// and the channel's tag and id. No member traps its failures: a missing
// element or attribute answers 0x800A005B, a value that does not convert
// 0x800A000D or 0x800A0006, and nothing is logged.
//
// In/out arguments keep what the caller passed until a value is read into
// them; a text read replaces (and frees) the caller's text.
#pragma once

#include "platform/com/bstr.h"
#include "platform/com/dispatch.h"

// The default interface; its members start at slot 7 in this order.
struct _BasicChannelParameters : IDispatch {
  static constexpr GUID kIID{0x5d1c7a42, 0x2b6e, 0x4f0a, {0x9e, 0x13, 0x6a, 0x2d, 0x41, 0x7c, 0x0b, 0x51}};
  using BaseInterface = IDispatch;

  // name, vendor, version and date of x:FDT/x:FDTChannelType/fdt:VersionInformation, in that order.
  virtual HRESULT SetVersionInformation(BSTR dtmname, BSTR vendorname, BSTR dtmversion, DATE dtmdate) = 0;  // 7
  virtual HRESULT GetVersionInformation(BSTR* dtmname, BSTR* vendorname, BSTR* dtmversion, DATE* dtmdate) = 0;  // 8
  // fdt:tag then fdt:id of x:FDT/x:FDTBasicChannel.
  virtual HRESULT SetBasicChannel(BSTR tag, BSTR id) = 0;    // 9
  virtual HRESULT GetBasicChannel(BSTR* tag, BSTR* id) = 0;  // 10
  // gatewayBusCategory of x:FDT/x:FDTChannelType; the let creates the attribute when it is missing.
  virtual HRESULT get_GatewayBusCategory(BSTR* result) = 0;  // 11
  virtual HRESULT put_GatewayBusCategory(BSTR value) = 0;    // 12
};

inline constexpr CLSID CLSID_BasicChannelParameters{
    0x5d1c7a43, 0x2b6e, 0x4f0a, {0x9e, 0x13, 0x6a, 0x2d, 0x41, 0x7c, 0x0b, 0x52}};
