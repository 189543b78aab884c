// GenericVarnP.UserInformation: the frame's current-user document (sent with
// IDtm::Config), read from the attributes of "fdt:FDT/fdt:FDTUserInformation",
// fdt standing for the namespace of the root element.
//
// ProjectName, UserName and UserLevel need their attribute: a missing element
// or attribute fails with 0x800A005B. LoginLocation and SessionDescription
// answer empty text for a missing attribute (a missing element still fails).
// Administrator and OEMService answer FALSE for a missing element or
// attribute and for a text that is no truth value.
#pragma once

#include "platform/com/dispatch.h"

struct _UserInformation : IDispatch {
  static constexpr GUID kIID{0x0c288da2, 0xe4ae, 0x4eb2, {0x91, 0x69, 0x6a, 0x23, 0x78, 0x98, 0xc4, 0x82}};
  using BaseInterface = IDispatch;

  virtual HRESULT get_ProjectName(BSTR* value) = 0;              // 7  "projectName"
  virtual HRESULT get_UserName(BSTR* value) = 0;                 // 8  "userName"
  virtual HRESULT get_UserLevel(BSTR* value) = 0;                // 9  "userLevel"
  virtual HRESULT get_LoginLocation(BSTR* value) = 0;            // 10 "loginLocation"
  virtual HRESULT get_SessionDescription(BSTR* value) = 0;       // 11 "sessionDescription"
  virtual HRESULT get_Administrator(VARIANT_BOOL* value) = 0;    // 12 "administrator"
  virtual HRESULT get_OEMService(VARIANT_BOOL* value) = 0;       // 13 "oemService"
};

inline constexpr CLSID CLSID_UserInformation{0x5d134dde, 0xc7be, 0x42f4, {0x83, 0xf2, 0x2f, 0x45, 0xb8, 0x00, 0x11, 0xde}};
