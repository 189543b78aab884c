// The in-house interfaces of the type library GenericDtm.tlb through which the
// other deliverables (control library, document libraries, user-interface
// containers, method host) reach the DTM object.
//
// The other deliverables call these interfaces by table slot, so the order of
// the methods below IS the contract: every interface is dual (slots 0-2 are
// IUnknown, 3-6 IDispatch) and its own methods start at slot 7 in declaration
// order. Never reorder, insert or remove a method.
//
// Argument conventions: input strings are borrowed for the call; an out string
// is newly allocated and belongs to the caller; an out interface pointer carries
// a reference for the caller. "long"/"int" are 32-bit signed (LONG/INT),
// "unsigned long" is 32-bit unsigned (ULONG; a DtmLib::StatusCode where it
// carries a status). SAFEARRAY arguments are one-dimensional arrays of the
// record named in the comment (DataItem, DataItemValue, DataItemResult,
// DataItemValueResult).
#pragma once

#include "platform/com/dispatch.h"
#include "platform/com/safearray.h"
#include "platform/com/unknown.h"
#include "platform/com/variant.h"

struct IRecordInfo;
struct IDtmContainerControl;  // the user-interface containers' callback interface
struct IXmlObject;            // the document-object contract (interfaces/XmlObject.h)
struct IDtmDataExchange;

// The identifier of the type library GenericDtm.tlb (version 1.0).
inline constexpr GUID LIBID_GenericDtm{0x6dd0e484, 0x27e1, 0x4f6f, {0x88, 0xe4, 0x2c, 0xf8, 0x8b, 0x1c, 0x9b, 0xf6}};

// The service interface of the DTM object (55 methods, slots 7 to 61).
struct IGenericDtm : IDispatch {
  static constexpr GUID kIID{0x0ab311a5, 0xced7, 0x496f, {0xb9, 0x87, 0x08, 0x17, 0x97, 0xae, 0x72, 0x5f}};
  using BaseInterface = IDispatch;

  virtual HRESULT GetFrameApplication(IUnknown** frame) = 0;                              // 7
  virtual HRESULT OpenActiveXControl(INT functionId) = 0;                                 // 8
  virtual HRESULT OpenDialogActiveXControl(INT functionId) = 0;                           // 9
  virtual HRESULT CloseActiveXByInvokeID(BSTR invokeId) = 0;                              // 10
  virtual HRESULT RegisterActiveX(IDispatch* container, BSTR invokeId) = 0;               // 11
  virtual HRESULT CloseActiveX(IDtmContainerControl* container) = 0;                      // 12
  virtual HRESULT ReleaseActiveX(BSTR invokeId) = 0;                                      // 13
  virtual HRESULT CloseAllActiveXControls() = 0;                                          // 14
  virtual HRESULT DtmFunctionCall(BSTR moduleName, BSTR functionName, BSTR data) = 0;     // 15
  virtual HRESULT Validate(BSTR itemName, VARIANT value, BSTR* errorText, VARIANT_BOOL* ok) = 0;  // 16
  virtual HRESULT GetSystemTag(BSTR* systemTag) = 0;                                      // 17
  virtual HRESULT GetCommunicationDtm(IUnknown** communication) = 0;                      // 18
  virtual HRESULT GetDtmInstanceManager(IUnknown** manager) = 0;                          // 19
  virtual HRESULT GetCommunicationReference(BSTR* reference) = 0;                         // 20
  virtual HRESULT GetApplicationPath(BSTR* path) = 0;                                     // 21
  virtual HRESULT GetAppDataPath(BSTR* path) = 0;                                         // 22
  virtual HRESULT GetFileContentAsBSTR(BSTR fileName, BSTR* content, VARIANT_BOOL useCache) = 0;  // 23
  virtual HRESULT SaveRequest(VARIANT_BOOL* result) = 0;                                  // 24
  virtual HRESULT Parse(BSTR progId, BSTR xml, IXmlObject** object) = 0;                  // 25
  // items: DataItem
  virtual HRESULT ReadAsync(SAFEARRAY* items, BSTR invokeId, BSTR requestId) = 0;         // 26
  // items: DataItem; results: DataItemValueResult
  virtual HRESULT ReadSync(SAFEARRAY* items, SAFEARRAY** results, ULONG* status) = 0;     // 27
  // items: DataItemValue; results: DataItemResult
  virtual HRESULT WriteSync(SAFEARRAY* items, SAFEARRAY** results, ULONG* status) = 0;    // 28
  // items: DataItem; results: DataItemValueResult
  virtual HRESULT ReadOffLineItems(SAFEARRAY* items, SAFEARRAY** results) = 0;            // 29
  // items: DataItemValue; results: DataItemResult
  virtual HRESULT WriteOffLineItems(SAFEARRAY* items, SAFEARRAY** results) = 0;           // 30
  // items: DataItem
  virtual HRESULT GetModifiedOffLineItems(SAFEARRAY** items) = 0;                         // 31
  virtual HRESULT SetOffLineFile(BSTR fileName) = 0;                                      // 32
  virtual HRESULT GetDtmContainerControl(BSTR invokeId, IDtmContainerControl** container) = 0;  // 33
  virtual HRESULT GetUserLevel(BSTR* userLevel) = 0;                                      // 34
  virtual HRESULT UploadFinished(BSTR xml, ULONG result) = 0;                             // 35
  // Both arguments are ignored.
  virtual HRESULT SetAllDataLoaded(LONG reserved1, LONG reserved2) = 0;                   // 36
  virtual HRESULT DeviceValidityCallBack(SAFEARRAY* results, INT status) = 0;             // 37
  // The first argument is ignored.
  virtual HRESULT NotifyModule(INT reserved, INT functionId, INT code) = 0;               // 38
  virtual HRESULT NotifyPage(INT code, INT functionId, BSTR pageName, INT value) = 0;     // 39
  virtual HRESULT GetApplicationData(BSTR key, VARIANT* value, VARIANT_BOOL* found) = 0;  // 40
  virtual HRESULT SetApplicationData(BSTR key, VARIANT value, VARIANT_BOOL* result) = 0;  // 41
  virtual HRESULT GetChannelData(BSTR channelPath, BSTR channelId, BSTR protocolId, BSTR* channelXml) = 0;  // 42
  virtual HRESULT SetChannelData(BSTR channelPath, BSTR channelId, BSTR protocolId, BSTR channelXml,
                                 VARIANT_BOOL* result) = 0;                               // 43
  // The out argument is never written.
  virtual HRESULT GetMenuItem(BSTR menuName, VARIANT* menuItem) = 0;                      // 44
  virtual HRESULT RefreshAllContainers(SAFEARRAY* items) = 0;                             // 45
  virtual HRESULT UserDialog(BSTR userMessageXml, BSTR* resultXml) = 0;                   // 46
  virtual HRESULT ShowUserDialog(BSTR messageType, BSTR buttons, BSTR defaultButton, BSTR title, BSTR text,
                                 BSTR* pressedButton) = 0;                                // 47
  virtual HRESULT GetDtmDataExchangeCallback(BSTR invokeId, IDtmDataExchange** callback) = 0;  // 48
  // items: DataItem; results: DataItemValueResult
  virtual HRESULT ReadSyncWithoutMessage(SAFEARRAY* items, SAFEARRAY** results, ULONG* status) = 0;  // 49
  virtual HRESULT GetString(BSTR key, BSTR* text) = 0;                                    // 50
  virtual HRESULT Fatal(BSTR loggerName, BSTR text) = 0;                                  // 51
  virtual HRESULT Error(BSTR loggerName, BSTR text) = 0;                                  // 52
  virtual HRESULT Debug(BSTR loggerName, BSTR text) = 0;                                  // 53
  virtual HRESULT Info(BSTR loggerName, BSTR text) = 0;                                   // 54
  virtual HRESULT GetConfigurationChildXml(BSTR sectionName, BSTR elementName, BSTR* xml) = 0;  // 55
  virtual HRESULT GetConfigurationXml(BSTR sectionName, BSTR* xml) = 0;                   // 56
  virtual HRESULT GetUseCaseNameByID(BSTR functionId, BSTR* useCaseName) = 0;             // 57
  virtual HRESULT NotifyPreparedToRelease() = 0;                                          // 58
  virtual HRESULT EvaluateExpression(BSTR expression, VARIANT_BOOL* result) = 0;          // 59
  virtual HRESULT GetProtocolErrorDescription(LONG errorCode, BSTR* text) = 0;            // 60
  // The value check of a whole change (DataItemValue records in, one
  // DataItemResult per refused value out, its message saying why): every
  // value judged against the state the change leaves. ok VARIANT_TRUE when
  // nothing is refused; S_FALSE when a check could not run.
  virtual HRESULT ValidateChange(SAFEARRAY* items, SAFEARRAY** refusals, VARIANT_BOOL* ok) = 0;  // 61
};

// Cache read (slot 7).
struct IGenericDtm1 : IDispatch {
  static constexpr GUID kIID{0xa6a32fc8, 0x6bc3, 0x4702, {0x87, 0x76, 0x68, 0xd1, 0xc7, 0x67, 0xec, 0x1e}};
  using BaseInterface = IDispatch;

  // items: DataItem; results: DataItemValueResult
  virtual HRESULT ReadDataFromCache(SAFEARRAY* items, SAFEARRAY** results, ULONG* status) = 0;  // 7
};

// Queue removal, error report, prioritised asynchronous reads and writes, data-set lock.
struct IGenericDtm2 : IDispatch {
  static constexpr GUID kIID{0x6464d268, 0x680a, 0x4f3a, {0xbb, 0x10, 0x5b, 0x98, 0xcb, 0xcd, 0x94, 0x85}};
  using BaseInterface = IDispatch;

  virtual HRESULT RemoveRequestFromQueueByRequestID(BSTR requestId) = 0;                  // 7
  virtual HRESULT ReportErrorMessageToFrame(BSTR message) = 0;                            // 8
  virtual HRESULT FdtDeviceTypeSupported(BSTR protocolId, VARIANT_BOOL* result) = 0;      // 9
  virtual HRESULT IsLanguageSupported(LONG languageId, VARIANT_BOOL* result) = 0;         // 10
  // items: DataItemValue
  virtual HRESULT WriteAsync2(SAFEARRAY* items, BSTR invokeId, BSTR requestId, INT priority) = 0;  // 11
  // items: DataItem
  virtual HRESULT ReadAsync2(SAFEARRAY* items, BSTR invokeId, BSTR requestId, INT priority) = 0;   // 12
  virtual HRESULT LockDataSet(VARIANT_BOOL* result) = 0;                                  // 13
  virtual HRESULT UnlockDataSet(VARIANT_BOOL* result) = 0;                                // 14
  virtual HRESULT IsDataSetLocked(VARIANT_BOOL* locked) = 0;                              // 15
};

// Brackets and records audit-trail events.
struct IGenericAuditTrail : IDispatch {
  static constexpr GUID kIID{0xb1eff76a, 0x63f8, 0x4c09, {0x87, 0x9e, 0x81, 0x33, 0x03, 0x41, 0x4b, 0x2a}};
  using BaseInterface = IDispatch;

  virtual HRESULT StartAuditSequence(VARIANT_BOOL* result) = 0;                           // 7
  virtual HRESULT EndAuditSequence(VARIANT_BOOL* result) = 0;                             // 8
  virtual HRESULT AuditTrailEvent(BSTR auditTrailXml) = 0;                                // 9
};

// Hands out the record descriptions of the type library by record name.
struct ITypeInfoProvider : IDispatch {
  static constexpr GUID kIID{0x2a5ad9d2, 0x510c, 0x4231, {0xa4, 0xb2, 0x9a, 0xb4, 0xac, 0xfa, 0xa5, 0x73}};
  using BaseInterface = IDispatch;

  virtual HRESULT GetRecordInfo(BSTR typeName, IRecordInfo** recordInfo) = 0;             // 7
};

// The completion callback of asynchronous reads and writes. The caller keeps
// ownership of the results array. requestId is the id the requester passed.
struct IDtmDataExchange : IDispatch {
  static constexpr GUID kIID{0x3e382575, 0xbe37, 0x4fae, {0x9b, 0x17, 0xb5, 0xba, 0x04, 0xd7, 0xaa, 0x01}};
  using BaseInterface = IDispatch;

  // results: DataItemValueResult
  virtual HRESULT ReadAsyncCallback(SAFEARRAY* results, BSTR requestId, ULONG status) = 0;  // 7
  // results: DataItemResult
  virtual HRESULT WriteAsyncCallback(SAFEARRAY* results, BSTR requestId, ULONG status) = 0;  // 8
};

// Served to the external method host.
struct IGenericDtmExternal : IDispatch {
  static constexpr GUID kIID{0xe16e80f9, 0x4f5a, 0x48eb, {0xb9, 0xf7, 0x2b, 0x97, 0xb4, 0x2b, 0x32, 0x73}};
  using BaseInterface = IDispatch;

  virtual HRESULT GetFunctionCallDocument(INT functionId, BSTR* functionCallXml) = 0;     // 7
  virtual HRESULT GetMeta(INT functionId, BSTR* text) = 0;                                // 8
  // host: any object that answers IUnknown queries.
  virtual HRESULT RegisterMethodHost(IUnknown* host, BSTR invokeId, INT functionId) = 0;  // 9
  virtual HRESULT UnRegisterMethodHost(BSTR invokeId) = 0;                                // 10
  virtual HRESULT GetMethodHostByFunctionId(INT functionId, IUnknown** host) = 0;         // 11
  virtual HRESULT IsPrivateDialogEnabled(VARIANT_BOOL* enabled) = 0;                      // 12
};
