// The channel components the DTM offers the frame through IDtmChannel: a
// channel dictionary that lists the channel objects under their identifiers
// (and answers IFdtChannelCollection), and one generic channel object per
// channel that answers the frame's IFdtChannel calls by asking the DTM object
// for the channel's parameter document. Both are COM classes of their own
// server library, created by ProgID; these are the operations the DTM uses.
#pragma once

#include "platform/com/bstr.h"
#include "platform/com/dispatch.h"
#include "platform/com/unknown.h"
#include "platform/fdt/Channel.h"

namespace FieldbusLib {

// The outside channel components, created by ProgID.
inline constexpr wchar_t kChannelDictionaryProgId[] = L"KelFdtDtmComponent.ChannelDictionary";
inline constexpr wchar_t kGenericChannelProgId[] = L"KelFdtDtmComponent.GenricFdtDtmChannel";

// The own dispatch interface of the channel dictionary: Add (slot 7) lists a
// channel under its identifier, Clear (slot 9) forgets every channel. The
// dictionary also answers IFdtChannelCollection over the listed channels.
struct IChannelDictionary : IDispatch {
  static constexpr GUID kIID{0x3E0C5B10, 0x7A21, 0x4D6B, {0x9C, 0x11, 0x52, 0x4F, 0x60, 0x1A, 0x7B, 0x01}};
  using BaseInterface = IDispatch;
  virtual HRESULT Add(BSTR channelId, IFdtChannel* channel) = 0;  // 7
  virtual HRESULT Remove(BSTR channelId) = 0;                     // 8
  virtual HRESULT Clear() = 0;                                    // 9
};

// The own dispatch interface of a generic channel object: Initialize (slot 7)
// binds it to its channel identifier and the DTM object's IGenericDtm, through
// which it answers the frame's IFdtChannel calls (GetChannelData and
// SetChannelData with that identifier).
struct IGenericChannel : IDispatch {
  static constexpr GUID kIID{0x3E0C5B11, 0x7A21, 0x4D6B, {0x9C, 0x11, 0x52, 0x4F, 0x60, 0x1A, 0x7B, 0x02}};
  using BaseInterface = IDispatch;
  virtual HRESULT Initialize(BSTR channelId, IUnknown* genericDtm) = 0;  // 7
};

}  // namespace FieldbusLib
