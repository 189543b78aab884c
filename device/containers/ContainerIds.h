// The fixed identifiers and names of DTMVarn's user-interface containers.
// They are written to the registry by DllRegisterServer and must never change
// once published.
#pragma once

#include "platform/com/guid.h"

namespace dtmvarn {

// The screen container. {6A0F2C41-8D14-4E5B-A7C2-3B9E41D07F15}
inline constexpr CLSID CLSID_DtmGuiContainer{0x6a0f2c41, 0x8d14, 0x4e5b, {0xa7, 0xc2, 0x3b, 0x9e, 0x41, 0xd0, 0x7f, 0x15}};
// The method container. {6A0F2C42-8D14-4E5B-A7C2-3B9E41D07F15}
inline constexpr CLSID CLSID_DtmMethod{0x6a0f2c42, 0x8d14, 0x4e5b, {0xa7, 0xc2, 0x3b, 0x9e, 0x41, 0xd0, 0x7f, 0x15}};

// What each container class registers (registration script, dialog template,
// toolbox bitmap resource numbers).
struct ContainerRegistration {
  const CLSID* clsid;
  const wchar_t* progId;
  const wchar_t* versionedProgId;
  const wchar_t* description;
  unsigned scriptId;
  unsigned dialogTemplateId;
  unsigned toolboxBitmapId;
};

inline constexpr ContainerRegistration kDtmGuiContainerRegistration{
    &CLSID_DtmGuiContainer, L"DTMVarn.DtmGuiContainer", L"DTMVarn.DtmGuiContainer.1", L"DtmGuiContainer Class",
    7005, 2004, 7004};
inline constexpr ContainerRegistration kDtmMethodRegistration{
    &CLSID_DtmMethod, L"DTMVarn.DtmMethod", L"DTMVarn.DtmMethod.1", L"DtmMethod Class", 7014, 7015, 7013};

// Writes (TRUE) or removes (FALSE) a container class's registration: the two
// ProgIDs, the class key with its server (threading model "Apartment"), the
// Programmable and Control marks, the toolbox bitmap, MiscStatus with the
// OLEMISC value, the type library, the version and the library's AppID.
HRESULT UpdateContainerRegistry(const ContainerRegistration& registration, BOOL registerClass);

}  // namespace dtmvarn
