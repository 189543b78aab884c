// GenericVarnP.AuditTrial: the FDT audit-trail document (values the user
// changed, functions the user ran). "Trial" is the class's own spelling.
#pragma once

#include "platform/com/dispatch.h"

struct _AuditTrial : IDispatch {
  static constexpr GUID kIID{0x2f090b85, 0xb229, 0x413b, {0x8e, 0xcf, 0x93, 0x1a, 0x97, 0xd5, 0x7e, 0x64}};
  using BaseInterface = IDispatch;

  // Appends AuditTrailEvent/AuditTrailVariableEvent{fdt:name} with
  // ChangedFrom and ChangedTo values to the root element.
  virtual HRESULT VariableEvent(BSTR name, BSTR oldvalue, BSTR newvalue) = 0;  // 7
  // Appends AuditTrailEvent/AuditTrailFunctionEvent{fdt:display} to the root element.
  virtual HRESULT FunctionEvent(BSTR name) = 0;  // 8
};

inline constexpr CLSID CLSID_AuditTrial{0x88c2ed56, 0x4187, 0x4da7, {0x81, 0x4d, 0x87, 0xcc, 0x98, 0x14, 0x1c, 0xe7}};
