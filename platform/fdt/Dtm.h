// The FDT 1.2 interfaces that a DTM object offers the frame application (and,
// for IFdtCommunicationEvents(2) and IFdtEvents, the frame's callbacks into
// the DTM). Method order is the slot order; never reorder.
#pragma once

#include "platform/fdt/FdtTypes.h"

// The DTM's identity and lifecycle.
struct IDtm : IDispatch {
  // Apart from IDtmParameter, the ids in this header share one pattern: the low byte of the first
  // field and the last byte carry the same number (0x01 here, 0x10 for IDtmActiveXControl). A new
  // interface needs a number not yet taken, and the channel interfaces already use 0x30 and 0x31.
  // QueryInterface tells interfaces apart by this value, so two types with the same id would be
  // called through each other's vtable.
  static constexpr GUID kIID{0x6B1F2A01, 0x4C3D, 0x4E5F, {0x8A, 0x9B, 0x0C, 0x1D, 0x2E, 0x3F, 0x40, 0x01}};
  using BaseInterface = IDispatch;
  // IUnknown fills slots 0 to 2 and IDispatch 3 to 6, so an interface's own methods start at slot
  // 7. A DTM that keeps container after the call must AddRef it, because an input pointer is only
  // lent. The HRESULT reports whether the call worked and result carries the DTM's own answer, as
  // VARIANT_TRUE (-1) or VARIANT_FALSE (0), so a test against 1 fails.
  virtual HRESULT Environment(BSTR systemTag, IFdtContainer* container, VARIANT_BOOL* result) = 0;  // 7
  virtual HRESULT InitNew(BSTR deviceType, VARIANT_BOOL* result) = 0;                               // 8
  virtual HRESULT Config(BSTR userInformation, VARIANT_BOOL* result) = 0;                           // 9
  // The communication pointer is borrowed for the call; the DTM holds its own reference until
  // ReleaseCommunication.
  virtual HRESULT SetCommunication(IFdtCommunication* communication, VARIANT_BOOL* result) = 0;     // 10
  virtual HRESULT PrepareToRelease(VARIANT_BOOL* result) = 0;                                       // 11
  // First of two steps: the DTM ends its use of the pointer from SetCommunication here, while that
  // pointer still works, and ReleaseCommunication then takes it away.
  virtual HRESULT PrepareToReleaseCommunication(VARIANT_BOOL* result) = 0;                          // 12
  virtual HRESULT ReleaseCommunication(VARIANT_BOOL* result) = 0;                                   // 13
  virtual HRESULT PrepareToDelete(VARIANT_BOOL* result) = 0;                                        // 14
  virtual HRESULT SetLanguage(LONG languageId, VARIANT_BOOL* result) = 0;                           // 15
  // As with each BSTR* output here, the callee allocates the string and the caller frees it with
  // SysFreeString. Input BSTRs stay the caller's, so the DTM copies what it needs later.
  virtual HRESULT GetFunctions(BSTR operationState, BSTR* functions) = 0;                           // 16
  // The result says only whether the request was accepted; invokeId is what ties a later
  // notification to this call.
  virtual HRESULT InvokeFunctionRequest(BSTR invokeId, BSTR functionCall, VARIANT_BOOL* result) = 0;  // 17
  virtual HRESULT PrivateDialogEnabled(VARIANT_BOOL enabled, VARIANT_BOOL* result) = 0;             // 18
};

// FDT 1.2.1 additions to IDtm.
struct IDtm2 : IDispatch {
  // IDtm2 derives from IDispatch, not from IDtm, so a caller reaches it through QueryInterface and
  // never by casting an IDtm pointer. Its slot 7 is Environment2, where IDtm has Environment.
  static constexpr GUID kIID{0x6B1F2A02, 0x4C3D, 0x4E5F, {0x8A, 0x9B, 0x0C, 0x1D, 0x2E, 0x3F, 0x40, 0x02}};
  using BaseInterface = IDispatch;
  virtual HRESULT Environment2(BSTR systemTag, IFdtContainer* container, BSTR frameInformation,
                               VARIANT_BOOL* result) = 0;                                           // 7
  virtual HRESULT SetSystemGuiLabel(BSTR systemGuiLabel, VARIANT_BOOL* result) = 0;                 // 8
};

struct IDtmInformation : IDispatch {
  static constexpr GUID kIID{0x6B1F2A03, 0x4C3D, 0x4E5F, {0x8A, 0x9B, 0x0C, 0x1D, 0x2E, 0x3F, 0x40, 0x03}};
  using BaseInterface = IDispatch;
  virtual HRESULT GetInformation(BSTR* information) = 0;  // 7
};

struct IDtmInformation2 : IDispatch {
  static constexpr GUID kIID{0x6B1F2A04, 0x4C3D, 0x4E5F, {0x8A, 0x9B, 0x0C, 0x1D, 0x2E, 0x3F, 0x40, 0x04}};
  using BaseInterface = IDispatch;
  virtual HRESULT GetDeviceIdentificationInformation(BSTR deviceTypeId, BSTR protocolId, BSTR* identification) = 0;  // 7
};

struct IDtmDocumentation : IDispatch {
  static constexpr GUID kIID{0x6B1F2A05, 0x4C3D, 0x4E5F, {0x8A, 0x9B, 0x0C, 0x1D, 0x2E, 0x3F, 0x40, 0x05}};
  using BaseInterface = IDispatch;
  virtual HRESULT GetDocumentation(BSTR functionCall, BSTR* documentation) = 0;  // 7
};

// Gives the frame two ways to name the control for a function, by class id or by ProgID. The frame
// creates that control and then passes the function to IDtmActiveXControl::Init.
struct IDtmActiveXInformation : IDispatch {
  static constexpr GUID kIID{0x6B1F2A06, 0x4C3D, 0x4E5F, {0x8A, 0x9B, 0x0C, 0x1D, 0x2E, 0x3F, 0x40, 0x06}};
  using BaseInterface = IDispatch;
  virtual HRESULT GetActiveXGuid(BSTR functionCall, BSTR* guid) = 0;      // 7
  virtual HRESULT GetActiveXProgId(BSTR functionCall, BSTR* progId) = 0;  // 8
};

// The offline parameter document. parameterPath may be null (the whole document).
struct IDtmParameter : IDispatch {
  // This id stands outside the numbering used by its neighbours. Clients find the interface by the
  // exact value, so it must not be changed to match them.
  static constexpr GUID kIID{0x036D147D, 0x387B, 0x11D4, {0x86, 0xE1, 0x00, 0xE0, 0x98, 0x72, 0x70, 0xB9}};
  using BaseInterface = IDispatch;
  virtual HRESULT GetParameters(BSTR parameterPath, BSTR* parameters) = 0;                        // 7
  virtual HRESULT SetParameters(BSTR parameterPath, BSTR parameters, VARIANT_BOOL* result) = 0;   // 8
};

// Upload and download; the end is reported through IDtmEvents.
struct IDtmOnlineParameter : IDispatch {
  static constexpr GUID kIID{0x6B1F2A07, 0x4C3D, 0x4E5F, {0x8A, 0x9B, 0x0C, 0x1D, 0x2E, 0x3F, 0x40, 0x07}};
  using BaseInterface = IDispatch;
  // Takes the invokeId that was given to DownloadRequest or UploadRequest, so ids of requests
  // still running must differ.
  virtual HRESULT CancelAction(BSTR invokeId, VARIANT_BOOL* result) = 0;                           // 7
  virtual HRESULT DownloadRequest(BSTR invokeId, BSTR parameterPath, VARIANT_BOOL* result) = 0;    // 8
  virtual HRESULT UploadRequest(BSTR invokeId, BSTR parameterPath, VARIANT_BOOL* result) = 0;      // 9
};

struct IDtmOnlineDiagnosis : IDispatch {
  static constexpr GUID kIID{0x6B1F2A08, 0x4C3D, 0x4E5F, {0x8A, 0x9B, 0x0C, 0x1D, 0x2E, 0x3F, 0x40, 0x08}};
  using BaseInterface = IDispatch;
  // IDtmDiagnosis has a Compare as well, but with a VARIANT_BOOL* parameter. A class that
  // implements both interfaces needs two overrides, which the parameter type keeps apart.
  virtual HRESULT Compare(BSTR* result) = 0;          // 7: the online-compare document
  virtual HRESULT GetDeviceStatus(BSTR* status) = 0;  // 8: the device-status document
};

// Offline comparison with another DTM instance.
struct IDtmDiagnosis : IDispatch {
  static constexpr GUID kIID{0x6B1F2A09, 0x4C3D, 0x4E5F, {0x8A, 0x9B, 0x0C, 0x1D, 0x2E, 0x3F, 0x40, 0x09}};
  using BaseInterface = IDispatch;
  virtual HRESULT Verify(VARIANT_BOOL* result) = 0;                          // 7
  // Opens a comparison with the DTM named by systemTag. Compare works on that partner and
  // ReleaseCompare ends the session, so the three calls belong in this order.
  virtual HRESULT InitCompare(BSTR systemTag, VARIANT_BOOL* result) = 0;     // 8
  virtual HRESULT Compare(VARIANT_BOOL* result) = 0;                         // 9
  virtual HRESULT ReleaseCompare(VARIANT_BOOL* result) = 0;                  // 10
};

struct IDtmChannel : IDispatch {
  static constexpr GUID kIID{0x6B1F2A0A, 0x4C3D, 0x4E5F, {0x8A, 0x9B, 0x0C, 0x1D, 0x2E, 0x3F, 0x40, 0x0A}};
  using BaseInterface = IDispatch;
  // The collection comes back with a reference that the caller must release. Its Item counts from
  // 1, so a loop runs from 1 to Count inclusive.
  virtual HRESULT GetChannels(IFdtChannelCollection** channels) = 0;  // 7
};

// FDT 1.2.1 single-device data access: each request is answered later through
// the frame's IDtmSingleDeviceDataAccessEvents with the same invoke id.
struct IDtmSingleDeviceDataAccess : IDispatch {
  static constexpr GUID kIID{0x6B1F2A0B, 0x4C3D, 0x4E5F, {0x8A, 0x9B, 0x0C, 0x1D, 0x2E, 0x3F, 0x40, 0x0B}};
  using BaseInterface = IDispatch;
  // Names the pending request by the invokeId it was started with.
  virtual HRESULT CancelRequest(BSTR invokeId, VARIANT_BOOL* result) = 0;                        // 7
  virtual HRESULT ItemListRequest(BSTR invokeId, VARIANT_BOOL* result) = 0;                      // 8
  virtual HRESULT ReadRequest(BSTR invokeId, BSTR itemSelectionList, VARIANT_BOOL* result) = 0;  // 9
  virtual HRESULT WriteRequest(BSTR invokeId, BSTR itemList, VARIANT_BOOL* result) = 0;          // 10
};

// Synchronous single-instance data access.
struct IDtmSingleInstanceDataAccess : IDispatch {
  static constexpr GUID kIID{0x6B1F2A0C, 0x4C3D, 0x4E5F, {0x8A, 0x9B, 0x0C, 0x1D, 0x2E, 0x3F, 0x40, 0x0C}};
  using BaseInterface = IDispatch;
  // With no invokeId in this interface, the answer arrives in the output parameter before the call
  // returns, and the calling thread waits for it.
  virtual HRESULT GetItemList(BSTR* itemList) = 0;                          // 7
  virtual HRESULT Read(BSTR itemSelectionList, BSTR* itemList) = 0;         // 8
  virtual HRESULT Write(BSTR itemList, VARIANT_BOOL* result) = 0;           // 9
};

// The frame's answers to IFdtCommunication requests, on the DTM's thread.
struct IFdtCommunicationEvents : IDispatch {
  static constexpr GUID kIID{0x6B1F2A0D, 0x4C3D, 0x4E5F, {0x8A, 0x9B, 0x0C, 0x1D, 0x2E, 0x3F, 0x40, 0x0D}};
  using BaseInterface = IDispatch;
  // Carries a communication reference instead of an invokeId, since an abort ends a whole
  // connection and answers no single request.
  virtual HRESULT OnAbort(BSTR communicationReference) = 0;                 // 7
  virtual HRESULT OnConnectResponse(BSTR invokeId, BSTR response) = 0;      // 8
  virtual HRESULT OnDisconnectResponse(BSTR invokeId, BSTR response) = 0;   // 9
  virtual HRESULT OnTransactionResponse(BSTR invokeId, BSTR response) = 0;  // 10
};

// Holds only the extended connect answer and does not derive from IFdtCommunicationEvents, so an
// object that offers it still needs the older interface for aborts, disconnects and transactions.
struct IFdtCommunicationEvents2 : IDispatch {
  static constexpr GUID kIID{0x6B1F2A0E, 0x4C3D, 0x4E5F, {0x8A, 0x9B, 0x0C, 0x1D, 0x2E, 0x3F, 0x40, 0x0E}};
  using BaseInterface = IDispatch;
  virtual HRESULT OnConnectResponse2(BSTR invokeId, BSTR parentInformation, BSTR response) = 0;  // 7
};

// What the frame reports to the DTM about its data set and its children.
struct IFdtEvents : IDispatch {
  static constexpr GUID kIID{0x6B1F2A0F, 0x4C3D, 0x4E5F, {0x8A, 0x9B, 0x0C, 0x1D, 0x2E, 0x3F, 0x40, 0x0F}};
  using BaseInterface = IDispatch;
  virtual HRESULT OnChildParameterChanged(BSTR systemTag) = 0;                                     // 7
  virtual HRESULT OnParameterChanged(BSTR systemTag, BSTR parameters) = 0;                          // 8
  virtual HRESULT OnLockDataSet(BSTR systemTag, BSTR userName) = 0;                                // 9
  // Unlike the three callbacks before it, this one has an output, so the frame must pass a valid
  // result pointer.
  virtual HRESULT OnUnlockDataSet(BSTR systemTag, BSTR userName, VARIANT_BOOL* result) = 0;        // 10
};

// The user interface of one DTM function, opened by the frame.
struct IDtmActiveXControl : IDispatch {
  static constexpr GUID kIID{0x6B1F2A10, 0x4C3D, 0x4E5F, {0x8A, 0x9B, 0x0C, 0x1D, 0x2E, 0x3F, 0x40, 0x10}};
  using BaseInterface = IDispatch;
  // The dtm pointer links the control to the object whose function it shows. The control takes its
  // own reference if it keeps the pointer, and must drop it again or the DTM stays alive.
  virtual HRESULT Init(BSTR invokeId, BSTR functionCall, IDtm* dtm, VARIANT_BOOL* result) = 0;  // 7
  // Has the same signature as IDtm::PrepareToRelease, so in a class deriving from both interfaces
  // one override would answer both calls.
  virtual HRESULT PrepareToRelease(VARIANT_BOOL* result) = 0;                                   // 8
};
