// The FDT 1.2 interfaces that the frame application offers a DTM: its
// container (save request, data-set lock, schema path), communication
// channel, events, user-interface requests, user dialogs, audit trail,
// single-device data-access events and topology. Method order is the slot
// order; never reorder.
#pragma once

#include "platform/fdt/FdtTypes.h"

// The object the frame hands to IDtm::Environment; the other frame
// interfaces are queried from it.
struct IFdtContainer : IDispatch {
  static constexpr GUID kIID{0x036D1487, 0x387B, 0x11D4, {0x86, 0xE1, 0x00, 0xE0, 0x98, 0x72, 0x70, 0xB9}};
  using BaseInterface = IDispatch;
  virtual HRESULT SaveRequest(BSTR systemTag, VARIANT_BOOL* result) = 0;    // 7
  virtual HRESULT GetXmlSchemaPath(BSTR* path) = 0;                         // 8
  virtual HRESULT LockDataSet(BSTR systemTag, VARIANT_BOOL* result) = 0;    // 9
  virtual HRESULT UnlockDataSet(BSTR systemTag, VARIANT_BOOL* result) = 0;  // 10
};

// The communication channel. Every accepted request is answered later, on the
// DTM's thread, through the IFdtCommunicationEvents given to ConnectRequest.
struct IFdtCommunication : IDispatch {
  static constexpr GUID kIID{0x6B1F2A20, 0x4C3D, 0x4E5F, {0x8A, 0x9B, 0x0C, 0x1D, 0x2E, 0x3F, 0x40, 0x20}};
  using BaseInterface = IDispatch;
  virtual HRESULT ConnectRequest(IFdtCommunicationEvents* callback, BSTR invokeId, BSTR protocolId, BSTR request,
                                 VARIANT_BOOL* result) = 0;                                   // 7
  virtual HRESULT TransactionRequest(BSTR invokeId, BSTR request, VARIANT_BOOL* result) = 0;  // 8
  virtual HRESULT DisconnectRequest(BSTR invokeId, BSTR request, VARIANT_BOOL* result) = 0;   // 9
  virtual HRESULT AbortRequest(BSTR communicationReference) = 0;                              // 10
  virtual HRESULT GetSupportedProtocols(BSTR* protocols) = 0;                                 // 11
};

// Notifications of the DTM to the frame.
struct IDtmEvents : IDispatch {
  static constexpr GUID kIID{0xF15BA42E, 0xBBF1, 0x42ED, {0x80, 0x09, 0x7F, 0x66, 0x4A, 0x00, 0x2C, 0xFB}};
  using BaseInterface = IDispatch;
  virtual HRESULT OnParameterChanged(BSTR systemTag, BSTR parameters) = 0;                      // 7
  virtual HRESULT OnErrorMessage(BSTR systemTag, BSTR message) = 0;                             // 8
  virtual HRESULT OnProgress(BSTR systemTag, BSTR title, SHORT percent, VARIANT_BOOL show) = 0;  // 9
  virtual HRESULT OnUploadFinished(BSTR invokeId, VARIANT_BOOL success) = 0;                    // 10
  virtual HRESULT OnDownloadFinished(BSTR invokeId, VARIANT_BOOL success) = 0;                  // 11
  virtual HRESULT OnFunctionChanged(BSTR systemTag) = 0;                                        // 12
  virtual HRESULT OnOnlineStateChanged(BSTR systemTag, VARIANT_BOOL online) = 0;                // 13
  virtual HRESULT OnApplicationClosed(BSTR invokeId) = 0;                                       // 14
  virtual HRESULT OnInvokedFunctionFinished(BSTR invokeId, VARIANT_BOOL success) = 0;           // 15
  virtual HRESULT OnPreparedToRelease(BSTR systemTag) = 0;                                      // 16
  virtual HRESULT OnPreparedToReleaseCommunication(BSTR systemTag) = 0;                         // 17
};

// Opening and closing the DTM's user interfaces in the frame.
struct IFdtActiveX : IDispatch {
  static constexpr GUID kIID{0x6B1F2A21, 0x4C3D, 0x4E5F, {0x8A, 0x9B, 0x0C, 0x1D, 0x2E, 0x3F, 0x40, 0x21}};
  using BaseInterface = IDispatch;
  virtual HRESULT OpenActiveXControlRequest(BSTR systemTag, BSTR functionCall, VARIANT_BOOL* result) = 0;  // 7
  virtual HRESULT CloseActiveXControlRequest(BSTR invokeId, VARIANT_BOOL* result) = 0;                     // 8
};

// FDT 1.2.1: a user interface opened as a modal dialog.
struct IFdtActiveX2 : IDispatch {
  static constexpr GUID kIID{0x6B1F2A22, 0x4C3D, 0x4E5F, {0x8A, 0x9B, 0x0C, 0x1D, 0x2E, 0x3F, 0x40, 0x22}};
  using BaseInterface = IDispatch;
  virtual HRESULT OpenDialogActiveXControlRequest(BSTR systemTag, BSTR functionCall, VARIANT_BOOL* result) = 0;  // 7
};

// A user dialog shown by the frame; returns when the user closed it. The
// answer is an FDT user-message document.
struct IFdtDialog : IDispatch {
  static constexpr GUID kIID{0x15C19931, 0x6161, 0x11D4, {0xA0, 0xA9, 0x00, 0x50, 0x04, 0x01, 0x1A, 0x04}};
  using BaseInterface = IDispatch;
  virtual HRESULT UserDialog(BSTR systemTag, BSTR userMessage, BSTR* answer) = 0;  // 7
};

// The frame's audit trail: one sequence of events bracketed by start and end.
struct IFdtAuditTrailEvents : IDispatch {
  static constexpr GUID kIID{0x036D1479, 0x387B, 0x11D4, {0x86, 0xE1, 0x00, 0xE0, 0x98, 0x72, 0x70, 0xB9}};
  using BaseInterface = IDispatch;
  virtual HRESULT OnStartTransaction(BSTR systemTag, VARIANT_BOOL* result) = 0;  // 7
  virtual HRESULT OnAuditTrailEvent(BSTR systemTag, BSTR auditTrail) = 0;        // 8
  virtual HRESULT OnEndTransaction(BSTR systemTag, VARIANT_BOOL* result) = 0;    // 9
};

// FDT 1.2.1: answers to IDtmSingleDeviceDataAccess requests, by invoke id.
// Queried from the frame's IDtmEvents.
struct IDtmSingleDeviceDataAccessEvents : IDispatch {
  static constexpr GUID kIID{0x6B1F2A23, 0x4C3D, 0x4E5F, {0x8A, 0x9B, 0x0C, 0x1D, 0x2E, 0x3F, 0x40, 0x23}};
  using BaseInterface = IDispatch;
  virtual HRESULT OnItemListResponse(BSTR invokeId, BSTR response) = 0;  // 7
  virtual HRESULT OnItemListChanged(BSTR systemTag) = 0;                 // 8
  virtual HRESULT OnReadResponse(BSTR invokeId, BSTR response) = 0;      // 9
  virtual HRESULT OnWriteResponse(BSTR invokeId, BSTR response) = 0;     // 10
};

// The frame's project tree. GetDtmForSystemTag lends another DTM object
// (for comparison); ReleaseDtmForSystemTag gives it back.
struct IFdtTopology : IDispatch {
  static constexpr GUID kIID{0x036D147A, 0x387B, 0x11D4, {0x86, 0xE1, 0x00, 0xE0, 0x98, 0x72, 0x70, 0xB9}};
  using BaseInterface = IDispatch;
  virtual HRESULT CreateChild(BSTR dtmInformation, BSTR* systemTag) = 0;                 // 7
  virtual HRESULT DeleteChild(BSTR systemTag, VARIANT_BOOL* result) = 0;                 // 8
  virtual HRESULT GetChildNodes(BSTR systemTag, BSTR* childNodes) = 0;                   // 9
  virtual HRESULT GetDtmInfoList(BSTR* dtmInfoList) = 0;                                 // 10
  virtual HRESULT GetDtmForSystemTag(BSTR systemTag, IUnknown** dtm) = 0;                // 11
  virtual HRESULT GetParentNodes(BSTR systemTag, BSTR* parentNodes) = 0;                 // 12
  virtual HRESULT MoveChild(BSTR systemTag, BSTR newParentTag, VARIANT_BOOL* result) = 0;  // 13
  virtual HRESULT ReleaseDtmForSystemTag(BSTR systemTag, VARIANT_BOOL* result) = 0;      // 14
};
