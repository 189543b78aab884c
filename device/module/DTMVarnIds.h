// The fixed identifiers of the DTMVarn library. They are written to the
// registry by DllRegisterServer and must never change once published.
#pragma once

#include "platform/com/guid.h"

namespace dtmvarn {

// The DTM class DtmBO. {6A0F2C31-8D14-4E5B-A7C2-3B9E41D07F15}
inline constexpr CLSID CLSID_DtmBO{0x6a0f2c31, 0x8d14, 0x4e5b, {0xa7, 0xc2, 0x3b, 0x9e, 0x41, 0xd0, 0x7f, 0x15}};
// The library's AppID. {6A0F2C30-8D14-4E5B-A7C2-3B9E41D07F15}
inline constexpr GUID APPID_DTMVarn{0x6a0f2c30, 0x8d14, 0x4e5b, {0xa7, 0xc2, 0x3b, 0x9e, 0x41, 0xd0, 0x7f, 0x15}};
// The library's type library "DTMVarn". {6A0F2C3F-8D14-4E5B-A7C2-3B9E41D07F15}
inline constexpr GUID LIBID_DTMVarn{0x6a0f2c3f, 0x8d14, 0x4e5b, {0xa7, 0xc2, 0x3b, 0x9e, 0x41, 0xd0, 0x7f, 0x15}};

// The FDT component categories a device DTM for FF H1 implements.
inline constexpr GUID CATID_FdtDtm{0x036d1490, 0x387b, 0x11d4, {0x86, 0xe1, 0x00, 0xe0, 0x98, 0x72, 0x70, 0xb9}};
inline constexpr GUID CATID_FdtDtmDevice{0x036d1491, 0x387b, 0x11d4, {0x86, 0xe1, 0x00, 0xe0, 0x98, 0x72, 0x70, 0xb9}};
inline constexpr GUID CATID_FdtFfH1{0x036d1691, 0x387b, 0x11d4, {0x86, 0xe1, 0x00, 0xe0, 0x98, 0x72, 0x70, 0xb9}};

inline constexpr wchar_t kLibraryName[] = L"DTMVarn";
inline constexpr wchar_t kDtmBOProgId[] = L"DTMVarn.DtmBO";
inline constexpr wchar_t kDtmBOVersionedProgId[] = L"DTMVarn.DtmBO.1";
inline constexpr wchar_t kDtmBODescription[] = L"DtmBO Class";
// The DTM's settings key under HKEY_LOCAL_MACHINE\SOFTWARE.
inline constexpr wchar_t kRegistrySubKey[] = L"Corvane\\DTMVarn";

}  // namespace dtmvarn
