// The FF H1 channel parameter document of one channel: FDT channel, version information, parameter
// address and semantic information. In/out arguments keep what the caller passed until a value is read
// into them; a BSTR read replaces (and frees) the caller's text.
#pragma once

#include "platform/com/bstr.h"
#include "platform/com/dispatch.h"
#include "platform/com/safearray.h"
#include "platform/com/unknown.h"

// The default interface; its members start at slot 7 in this order.
struct _ChannelParameters : IDispatch {
  static constexpr GUID kIID{0xda0540fd, 0x8725, 0x408e, {0x90, 0x8d, 0x80, 0xb1, 0x81, 0xe8, 0x6e, 0x95}};
  using BaseInterface = IDispatch;

  virtual HRESULT put_VentorInfo(BSTR dtmname, BSTR vendorname, BSTR dtmversion, DATE value) = 0;  // 7
  virtual HRESULT SetFDTChannel(BSTR tag, BSTR id, VARIANT_BOOL channelprotected, SHORT number, BSTR datatype, BSTR signalType) = 0;  // 8
  virtual HRESULT GetFDTChannel(BSTR* tag, BSTR* id, VARIANT_BOOL* channelprotected, SHORT* number, BSTR* datatype, BSTR* signalType) = 0;  // 9
  virtual HRESULT put_BasicChannel(BSTR tag, BSTR value) = 0;  // 10
  virtual HRESULT SetVersionInformation(BSTR dtmname, BSTR vendorname, BSTR dtmversion, DATE dtmdate) = 0;  // 11
  virtual HRESULT SetParameterAddress(BSTR CommunicationReference, SHORT index, SHORT subIndex) = 0;  // 12
  virtual HRESULT GetVersionInformation(BSTR* dtmname, BSTR* vendorname, BSTR* dtmversion, DATE* dtmdate) = 0;  // 13
  virtual HRESULT SetSemanticInformation(BSTR applicationDomain, BSTR semanticId) = 0;  // 14
};

inline constexpr CLSID CLSID_ChannelParameters{0x37b7fc4c, 0x331c, 0x4463, {0xb7, 0x93, 0x22, 0xfa, 0x8a, 0x31, 0x03, 0x13}};
