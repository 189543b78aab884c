// The in-house interfaces of the user-interface containers: the callbacks of
// the controls on a container's pages, and the DTM object's way to reach an
// open user interface (notifications, refresh, close bookkeeping).
//
// Dual interfaces of GenericDtm.tlb: slots 0-2 IUnknown, 3-6 IDispatch, the
// methods below from slot 7 in declaration order. Never reorder.
#pragma once

#include "platform/com/bstr.h"
#include "platform/com/dispatch.h"
#include "platform/com/safearray.h"
#include "platform/com/unknown.h"

struct IDtmControl;  // the control contract of the control library

struct IDtmContainerControl : IDispatch {
  static constexpr GUID kIID{0x8d652de3, 0xe4e7, 0x4d05, {0xad, 0xc0, 0x35, 0x5e, 0xfb, 0xf4, 0xf9, 0xfa}};
  using BaseInterface = IDispatch;

  virtual HRESULT UserValueChanged(IDtmControl* control) = 0;                // 7
  // A copy of the container's invoke id (null when it has none); the caller frees it.
  virtual HRESULT GetInvokeID(BSTR* invokeId) = 0;                           // 8
  virtual HRESULT Notify(INT code) = 0;                                      // 9
  virtual HRESULT NotifyPage(INT code, BSTR pageName, INT value) = 0;        // 10
  virtual HRESULT GetFunctionId(INT* functionId) = 0;                        // 11
  virtual HRESULT RefreshWindow() = 0;                                       // 12
  // items: DataItem records; the array stays the caller's.
  virtual HRESULT RefreshItems(SAFEARRAY** items) = 0;                       // 13
  virtual HRESULT LaunchUI(INT functionId) = 0;                              // 14
  virtual HRESULT IsChangingView(VARIANT_BOOL* changing) = 0;                // 15
};

struct IDtmContainerControl1 : IDispatch {
  static constexpr GUID kIID{0xfe060d57, 0x1466, 0x4281, {0xb5, 0xe3, 0x2e, 0xca, 0x9c, 0x0c, 0x56, 0xdc}};
  using BaseInterface = IDispatch;

  virtual HRESULT CloseContainerControl() = 0;  // 7
};
