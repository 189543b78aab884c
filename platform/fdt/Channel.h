// The FDT 1.2 channel interfaces a DTM hands to the frame through
// IDtmChannel::GetChannels: a collection of channels, and one channel object
// per process value with its own parameter document.
#pragma once

#include "platform/fdt/FdtTypes.h"

struct IFdtChannel : IDispatch {
  static constexpr GUID kIID{0x6B1F2A30, 0x4C3D, 0x4E5F, {0x8A, 0x9B, 0x0C, 0x1D, 0x2E, 0x3F, 0x40, 0x30}};
  using BaseInterface = IDispatch;
  virtual HRESULT GetChannelParameters(BSTR parameterPath, BSTR* parameters) = 0;                       // 7
  virtual HRESULT SetChannelParameters(BSTR parameterPath, BSTR parameters, VARIANT_BOOL* result) = 0;  // 8
};

// A read-only collection: Item takes a 1-based index or a channel identifier.
struct IFdtChannelCollection : IDispatch {
  static constexpr GUID kIID{0x6B1F2A31, 0x4C3D, 0x4E5F, {0x8A, 0x9B, 0x0C, 0x1D, 0x2E, 0x3F, 0x40, 0x31}};
  using BaseInterface = IDispatch;
  virtual HRESULT get_Count(LONG* count) = 0;                          // 7
  virtual HRESULT get_Item(VARIANT index, IFdtChannel** channel) = 0;  // 8
  virtual HRESULT get__NewEnum(IUnknown** enumerator) = 0;             // 9
};
