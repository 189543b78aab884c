// GenericVarnP.DTMGetFunctions: the operation-phase request that comes with
// IDtm::GetFunctions.
#pragma once

#include "platform/com/dispatch.h"

struct _DTMGetFunctions : IDispatch {
  static constexpr GUID kIID{0x4925656f, 0x4904, 0x4ef8, {0xbd, 0xa1, 0x6d, 0x4d, 0x4d, 0xb4, 0xd8, 0x0b}};
  using BaseInterface = IDispatch;

  // Attribute "operationPhase" of the root element; "" (logged) when absent.
  virtual HRESULT get_OperationPhase(BSTR* value) = 0;  // 7
};

inline constexpr CLSID CLSID_DTMGetFunctions{0xd0a3a302, 0xe467, 0x412a, {0x9c, 0x1e, 0xe5, 0xed, 0x30, 0x55, 0x82, 0x72}};
