// Common ground of the FDT 1.2 interfaces: the FDT type library's identifier
// and the forward declarations shared by the DTM-side and frame-side headers.
//
// Every FDT interface is dual: slots 0-2 are IUnknown, 3-6 IDispatch, and its
// own methods follow in declaration order. Argument conventions: XML
// documents, names, system tags and invoke ids travel as BSTR (input strings
// are borrowed for the call, out strings belong to the caller); answers are
// VARIANT_BOOL out-parameters; out interface pointers carry a reference for
// the caller.
#pragma once

#include "platform/com/bstr.h"
#include "platform/com/dispatch.h"
#include "platform/com/unknown.h"
#include "platform/com/variant.h"

// The FDT type library (version 1.0) that answers the IDispatch part of the
// FDT interfaces.
inline constexpr GUID LIBID_FdtTypeLibrary{0x036D1471, 0x387B, 0x11D4, {0x86, 0xE1, 0x00, 0xE0, 0x98, 0x72, 0x70, 0xB9}};

// Component categories of an FDT DTM.
inline constexpr GUID CATID_FdtDtm{0x036D1490, 0x387B, 0x11D4, {0x86, 0xE1, 0x00, 0xE0, 0x98, 0x72, 0x70, 0xB9}};
inline constexpr GUID CATID_FdtDtmDevice{0x036D1491, 0x387B, 0x11D4, {0x86, 0xE1, 0x00, 0xE0, 0x98, 0x72, 0x70, 0xB9}};
inline constexpr GUID CATID_FdtFfH1{0x036D1691, 0x387B, 0x11D4, {0x86, 0xE1, 0x00, 0xE0, 0x98, 0x72, 0x70, 0xB9}};

// DTM side (platform/fdt/Dtm.h)
struct IDtm;
struct IFdtCommunicationEvents;
// Frame side (platform/fdt/FdtFrame.h)
struct IFdtContainer;
struct IFdtCommunication;
// Channels (platform/fdt/Channel.h)
struct IFdtChannel;
struct IFdtChannelCollection;
