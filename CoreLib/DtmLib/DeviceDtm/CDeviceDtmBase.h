// CDeviceDtmBase: the one object that carries a DTM instance. Every FDT and
// in-house interface of the COM object (DtmImpl) forwards into it. It owns the
// instance's state machine, the frame's interfaces and their Global Interface
// Table cookies, the transaction manager with its worker thread, the data
// sources, the configuration and its helper, the user, the data-set lock
// handler and the registry settings.
//
// The class is abstract: the fieldbus layer derives from it and supplies the
// protocol operations, the device layer derives from that and supplies the
// device operations. Exactly one instance exists per COM object, created and
// destroyed with it.
//
// Home thread: the frame's user-interface thread (the COM object's
// single-threaded apartment). Every frame call and every in-house call arrives
// there; the transaction manager's worker and the upload/download and
// single-device workers reach the object through Global Interface Table
// proxies, except for the item reads and writes that those workers call
// directly. Two structures are also touched from the worker threads and are
// therefore guarded: the request map (entered before a request is queued,
// removed by the worker's completion) and the list of finished synchronous
// requests. Everything else is touched on the home thread only.
//
// The implementation is split by concern:
//   CDeviceDtmBase.cpp              construction, registry, logging, GIT hooks
//   CDeviceDtmBaseLifecycle.cpp     IDtm::Environment/InitNew/Config/PrepareTo*
//   CDeviceDtmBasePersistence.cpp   IPersist*, Write/ReadFromStream, parameters
//   CDeviceDtmBaseApplicationData.cpp  Get/SetApplicationData, channel data
//   CDeviceDtmBaseNotifications.cpp configuration, menu and container notifications
//   CDeviceDtmBaseRequests.cpp      request map, queued reads/writes, completions
//   CDeviceDtmBaseServices.cpp      the remaining services (documents, files, frame reports, ...)
//   CDeviceDtmBaseInformation.cpp   functions, DTM information, language, frame/parent information
//   CDeviceDtmBaseTexts.cpp         localised strings, item value and enumeration texts
//   CDeviceDtmBaseValidation.cpp    own reads, feature reads, expressions, value cache, related-item refresh
//   CDeviceDtmBaseOffline.cpp       save request, import/export, offline data set, upload results
//   CDeviceDtmBaseUserInterfaces.cpp   registration, close, release, pop-up rule, opening screens
//   CDeviceDtmBaseContainerServices.cpp exported functions, validators, paths, data files
//   CDeviceDtmBaseDiagnosis.cpp     online compare, device status, IDtmDiagnosis, data-set events
//   CDeviceDtmBaseSingleDevice.cpp  single-device data access (item list, read, write, cancel)
//   DtmState.cpp                    the state table
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <unordered_map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <shared_mutex>
#include <string>
#include <utility>
#include <vector>

#include "CoreLib/DtmLib/Configuration/DtmConfiguration.h"
#include "CoreLib/DtmLib/Configuration/DataItemDefinition.h"
#include "CoreLib/DtmLib/Configuration/DtmConfigurationHelper.h"
#include "CoreLib/DtmLib/DataSource.h"
#include "CoreLib/DtmLib/DeviceDtm/ChangeRules.h"
#include "CoreLib/DtmLib/DeviceDtm/DtmState.h"
#include "CoreLib/DtmLib/DocumentServices.h"
#include "CoreLib/DtmLib/DeviceDtm/MessageHandler.h"
#include "CoreLib/DtmLib/ItemCollection.h"
#include "CoreLib/DtmLib/ReadWrite.h"
#include "CoreLib/DtmLib/SingleDevice/SingleDeviceRequests.h"
#include "CoreLib/DtmLib/Request.h"
#include "CoreLib/DtmLib/StatusCode.h"
#include "interfaces/DtmContainerControl.h"
#include "interfaces/GenericDtm.h"
#include "interfaces/XmlObject.h"
#include "platform/com/bstr.h"
#include "platform/com/guid.h"
#include "platform/com/persist.h"
#include "platform/com/safearray.h"
#include "platform/com/unknown.h"
#include "platform/com/variant.h"
#include "platform/win/types.h"
#include "platform/xml/dom.h"

#include "platform/fdt/Channel.h"
#include "platform/fdt/FdtFrame.h"

struct IGlobalInterfaceTable;
struct IGenericDtmDocument;
struct ITypeLib;
struct IRecordInfo;
class CHiddenWindow;  // the hidden window of deferred closes (page framework)

namespace DtmLib {

class TransactionManager;
class DataSetHandler;
class DtmUser;
class PersistManager;
class FeatureDefinition;
class SingleDeviceAccess;
class DownloadHandler;
class UploadDownloadBase;
class DeviceTransferDtm;

// How the channels of an instance are built: from the default channel
// configuration (new instance) or from the persisted channel data (loaded).
enum ChannelInitializeType : LONG {
  ChannelInitializeNew = 0,
  ChannelInitializeLoaded = 1,
};

// Kinds of data source the transaction manager serves from (the values of
// DtmLib::DatasourceStatus that the DTM object uses).
inline constexpr LONG kDataSourceOnline = 2;
inline constexpr LONG kDataSourceOffline = 3;

// Connection status values of _ConnectionStatus.
inline constexpr LONG kConnectionNotConnected = 0;
inline constexpr LONG kConnectionConnected = 1;
inline constexpr LONG kConnectionAborted = 2;
inline constexpr LONG kConnectionInvalidDevice = 3;

// The fixed invoke/request ids of the DTM object's own reads.
inline constexpr wchar_t kDeviceValidationId[] = L"Generic dtm device validation callback";
inline constexpr wchar_t kFeaturesReadId[] = L"Features Read";
// Application data (get, VT_BOOL): TRUE while the device validity check of
// the current connection runs (its read queued, its completion not handled).
// The frame waits for it to end before it counts a connection as made.
inline constexpr wchar_t kDeviceCheckPendingKey[] = L"PARAM_DEVICE_CHECK_PENDING";
// Application data (get, VT_BSTR): the items the last download did not write,
// one per line in the download's order, each as its name, a tab and why
// (empty when it wrote every item); not found until a download started since
// has reported its end. The user's message names them by label only, which
// several items share.
inline constexpr wchar_t kDownloadItemsNotWrittenKey[] = L"DOWNLOAD_ITEMS_NOT_WRITTEN";
// Application data (get, VT_BSTR): the items the last download left as the
// device holds them where the device's value differs from the project's (a
// sensor's trim and its record the project never changed), in the same form;
// found once such a download has reported its end.
inline constexpr wchar_t kDownloadItemsLeftKey[] = L"DOWNLOAD_ITEMS_LEFT";
// Application data (get, VT_BSTR): what else the last transfer told of its
// items, in the same form: the values an upload kept that a rule of the DTM
// refuses; a download's blocks the device would not take Out of Service.
// Found once such a transfer has reported its end.
inline constexpr wchar_t kTransferNotesKey[] = L"TRANSFER_NOTES";
// Application data: why the last load of a stored data set failed (found
// only after a load that failed), for the frame's message to its user.
inline constexpr wchar_t kLoadFailureKey[] = L"LOAD_FAILURE";

// A feature predicate, exported by a module of the installation folder and
// named by the feature's "module": reads values through `readWrite` (the
// value cache) and answers non-zero when the feature is present.
using FeatureFunction = int (*)(IReadWrite* readWrite, FeatureDefinition* feature);

// Window message of a deferred user-interface close.
inline constexpr UINT kDeferredCloseMessage = 2259;

// Destroys the hidden window with the DTM object (on the window's thread the
// closes still queued for it are discarded and their invoke-id texts freed).
struct HiddenWindowDeleter {
  void operator()(CHiddenWindow* window) const;
};

// The one signature of an export that IGenericDtm::DtmFunctionCall runs (a
// function button names its module and function): a result VARIANT that the
// function may fill (cleared afterwards), a reserved null pointer, the DTM
// object's IGenericDtm and an empty text. Its answer is not examined.
extern "C" {
using DtmFunction = HRESULT (*)(VARIANT* result, void* reserved, IGenericDtm* genericDtm, BSTR text);
}

// One outside method host registered by invoke id.
struct MethodHostRecord {
  com::ComPtr<IUnknown> host;  // one reference
  LONG functionId = 0;
};

// Feature name -> whether the feature is present: filled while one
// documentation run formats its item values, so each predicate runs once.
using FeatureTable = std::map<std::wstring, bool>;

// True when `text` (a float rendered as text) contains "#" or, in any letter
// case, "nan": the runtime's rendering of infinities and not-a-numbers.
bool IsNotANumberText(std::wstring text);

class CDeviceDtmBase : public IReadWrite,
                       public IMessageHandler,
                       public RequestCompletionHandler,
                       public ChangeRules {
 public:
  // A language file's strings by name.
  using LocalizationStrings = std::unordered_map<std::wstring, std::wstring>;

  CDeviceDtmBase();
  ~CDeviceDtmBase() override;

  CDeviceDtmBase(const CDeviceDtmBase&) = delete;
  CDeviceDtmBase& operator=(const CDeviceDtmBase&) = delete;

  // ---------------------------------------------------------------------
  // Construction hooks of the COM object
  // ---------------------------------------------------------------------
  // First step of final construction: creates the Global Interface Table,
  // takes the object's IGenericDtm (registered in the table) and
  // IGenericAuditTrail from `dtm` (the COM object's IDtm / identity).
  void SetGenericDtm(IUnknown* dtm);
  // Second step: Initialize(subKey); a failure is logged only.
  void DtmFinalConstruct(std::wstring subKey);
  // Final release: a trace only.
  void DtmFinalRelease();

  virtual BOOL Initialize(const std::wstring& subKey);
  void UpdateRegistryInfo(const std::wstring& subKey);
  void InitializeLogging();

  // The single writer of _DtmState; logs "DTM State Set To: <n>" at INFO.
  // Zombie wakes the synchronous waits, which give up then.
  void SetDtmState(DtmState state);
  DtmState GetDtmState() const { return _DtmState; }

  virtual TransactionManager* CreateTransactionManager();
  CHiddenWindow* GetHiddenWindow();
  // IMessageHandler: message 2259 closes the user interface whose invoke id
  // the owned wide text `argument` holds, then frees the text.
  void HandleMessage(WPARAM message, LPARAM argument) override;

  // ---------------------------------------------------------------------
  // IReadWrite (synchronous item access)
  // ---------------------------------------------------------------------
  using IReadWrite::ReadItem;
  StatusCode ReadItems(const ItemCollection& items, ItemValueResultCollection& results) override;
  StatusCode ReadDataFromCache(const ItemCollection& items, ItemValueResultCollection& results) override;
  StatusCode WriteDataToCache(ItemValueCollection values) override;

  // ---------------------------------------------------------------------
  // Protocol and device operations (fieldbus and device layers)
  // ---------------------------------------------------------------------
  virtual void InitializeDataSource() = 0;
  virtual void InitializeProtocolConfiguration() = 0;
  virtual void InitializeProtocolErrorDescription() {}
  virtual HRESULT OnCommunicationSet() = 0;
  virtual HRESULT HandleSetParameter(BSTR parameterPath, BSTR parameterXml, VARIANT_BOOL* result) = 0;
  virtual HRESULT HandleGetParameter(BSTR parameterPath, BSTR* parameterXml) = 0;
  virtual HRESULT HandleGetInformation(IXmlObject* information) = 0;
  virtual HRESULT HandleConnectResponse(BSTR invokeId, BSTR responseXml) = 0;
  virtual IXmlObject* PrepareConnectRequest() = 0;
  virtual HRESULT PrepareDisConnectRequest(IXmlObject** request) = 0;
  virtual HRESULT WriteToStream(PersistManager& manager);
  virtual HRESULT ReadFromStream(PersistManager& manager);
  virtual StatusCode GetDeviceStatus() = 0;
  virtual HRESULT HandleGetChannelsCollection(IFdtChannelCollection** channels) = 0;
  virtual HRESULT HandleTransactionResponse(BSTR invokeId, BSTR responseXml) = 0;
  virtual HRESULT HandleGetApplicationData(const std::wstring& key, VARIANT* value, VARIANT_BOOL* found);
  virtual HRESULT HandleSetApplicationData(const std::wstring& key, VARIANT* value, VARIANT_BOOL* result);
  virtual HRESULT HandleGetChannelData(BSTR channelPath, BSTR channelId, BSTR protocolId, BSTR* channelXml);
  virtual HRESULT HandleSetChannelData(BSTR channelPath, BSTR channelId, BSTR protocolId, BSTR channelXml,
                                       VARIANT_BOOL* result);
  virtual HRESULT HandleInitializeChannel(ChannelInitializeType type);
  virtual LONG HandlePrepareToRelease();
  virtual LONG GetProtocolErrorDescription(LONG errorCode, BSTR* text);
  // The device layer's own check hook (no caller in the base; the device layer answers 1).
  virtual LONG DeviceSpecificCheck() = 0;
  virtual HRESULT HandleDeviceIdentificationInformation(BSTR protocolId, BSTR deviceTypeId,
                                                        BSTR* identificationXml) = 0;

  // ---------------------------------------------------------------------
  // IDtm / IDtm2 lifecycle
  // ---------------------------------------------------------------------
  HRESULT Environment(BSTR systemTag, IFdtContainer* container, VARIANT_BOOL* result);
  HRESULT Environment2(BSTR systemTag, IFdtContainer* container, BSTR frameInfoXml, VARIANT_BOOL* result);
  HRESULT InitNew(BSTR deviceTypeXml, VARIANT_BOOL* result);
  HRESULT Config(BSTR userInformationXml, VARIANT_BOOL* result);
  HRESULT PrepareToDelete(VARIANT_BOOL* result);
  HRESULT PrepareToRelease(VARIANT_BOOL* result);
  HRESULT NotifyPreparedToRelease();
  void NotifyActiveX(const std::wstring& invokeId, LONG code);
  // Communication hand-over and release.
  HRESULT SetCommunication(IFdtCommunication* communication, VARIANT_BOOL* result);
  HRESULT PrepareToReleaseCommunication(VARIANT_BOOL* result);
  HRESULT ReleaseCommunication(VARIANT_BOOL* result);
  // Sends the fieldbus layer's disconnect request to the frame.
  HRESULT DisconnectRequest();
  // Revokes one Global Interface Table cookie and sets it to 0.
  HRESULT RevokeInterfaceFromGlobal(DWORD& cookie);
  // Functions, information and localisation.
  HRESULT SetLanguage(LONG languageId, VARIANT_BOOL* result);
  bool IsValidLanguageID(LONG languageId);
  HRESULT GetFunctions(BSTR operationStateXml, BSTR* functionsXml);
  HRESULT InvokeFunctionRequest(BSTR invokeId, BSTR functionCallXml, VARIANT_BOOL* result);
  HRESULT PrivateDialogEnabled(VARIANT_BOOL enabled, VARIANT_BOOL* result);
  HRESULT GetInformation(BSTR* informationXml);
  HRESULT GetActiveXGuid(BSTR functionCallXml, BSTR* guid);
  HRESULT GetActiveXProgId(BSTR functionCallXml, BSTR* progId);
  // The function id of a function-call document in decimal; "0" when none.
  std::wstring GetFunctionCallID(BSTR functionCallXml);
  HRESULT SetSystemGuiLabel(BSTR systemGuiLabelXml, VARIANT_BOOL* result);
  HRESULT GetDeviceIdentificationInformation(BSTR deviceTypeId, BSTR protocolId, BSTR* identificationXml);
  // The frame's FDT version (IDtm2::Environment2): 0 taken in or ignorable,
  // 1 when Environment2 must answer FALSE.
  LONG HandleFrameInfo(BSTR frameInfoXml);
  // The parent component's FDT version (OnConnectResponse2); always 0.
  LONG HandleParentInformation(BSTR parentInformationXml);

  // ---------------------------------------------------------------------
  // Persistence and parameters
  // ---------------------------------------------------------------------
  HRESULT InitNew();
  HRESULT Load(IPropertyBag* bag, IErrorLog* errorLog);
  HRESULT Load(IStream* stream);
  HRESULT Save(IPropertyBag* bag, BOOL clearDirty = FALSE, BOOL saveAllProperties = FALSE);
  HRESULT Save(IStream* stream, BOOL clearDirty = FALSE);
  HRESULT IsDirty();
  HRESULT GetSizeMax(ULONGLONG* size);
  HRESULT GetParameters(BSTR parameterPath, BSTR* parameterXml);
  HRESULT SetParameters(BSTR parameterPath, BSTR parameterXml, VARIANT_BOOL* result);
  virtual HRESULT Import(IStream* stream, VARIANT_BOOL* result);
  virtual HRESULT Export(IStream* stream, VARIANT_BOOL* result);
  virtual HRESULT SaveRequest(VARIANT_BOOL* result);

  // ---------------------------------------------------------------------
  // Communication events, online parameter, diagnosis, documentation
  // ---------------------------------------------------------------------
  virtual BOOL InitializeCommunication();
  HRESULT OnAbort(BSTR communicationReference);
  HRESULT OnConnectResponse(BSTR invokeId, BSTR responseXml);
  HRESULT OnConnectResponse2(BSTR invokeId, BSTR parentInformationXml, BSTR responseXml);
  HRESULT OnDisconnectResponse(BSTR invokeId, BSTR responseXml);
  virtual HRESULT OnTransactionResponse(BSTR invokeId, BSTR responseXml);
  HRESULT CancelAction(BSTR invokeId, VARIANT_BOOL* result);
  HRESULT DownloadRequest(BSTR invokeId, BSTR parameterPath, VARIANT_BOOL* result);
  HRESULT UploadRequest(BSTR invokeId, BSTR parameterPath, VARIANT_BOOL* result);
  // A new download worker; a device layer may return its own kind.
  virtual std::unique_ptr<DownloadHandler> CreateDownloadHandler();
  HRESULT Compare(BSTR* resultXml);                         // IDtmOnlineDiagnosis
  HRESULT GetDeviceStatus(BSTR* statusXml);                 // IDtmOnlineDiagnosis
  HRESULT Verify(VARIANT_BOOL* result);                     // IDtmDiagnosis
  HRESULT InitCompare(BSTR systemTag, VARIANT_BOOL* result);  // IDtmDiagnosis
  HRESULT DiagnosisCompare(VARIANT_BOOL* result);           // IDtmDiagnosis::Compare
  HRESULT ReleaseCompare(VARIANT_BOOL* result);             // IDtmDiagnosis
  HRESULT OnChildParameterChanged(BSTR systemTag);
  HRESULT OnParameterChanged(BSTR systemTag, BSTR parameterXml);
  HRESULT OnLockDataSet(BSTR systemTag, BSTR userName);
  HRESULT OnUnlockDataSet(BSTR systemTag, BSTR userName, VARIANT_BOOL* result);
  // Waits, pumping messages, until the device is online: for a connect
  // request already on its way, else for a new one (only when it went out).
  // `resetText` is logged when a new request is made. The caller tests
  // _ConnectionStatus afterwards.
  void WaitForOnlineConnection(const char* resetText);
  virtual HRESULT GetDocumentation(BSTR functionCallXml, BSTR* documentationXml);
  // True unless the function list of the connection status says the function
  // may not be printed; every failure allows printing.
  bool IsPrintEnabledForFunctionID(const std::wstring& functionId);
  // The documentation header; fails only without a document (E_POINTER raised).
  virtual HRESULT SetRootElement(IGenericDtmDocument* document, BSTR title);
  // One group: the print group's items with their values, units and ranges.
  void SetDocumentVariables(IGenericDtmDocument* document, const std::wstring& printGroupName,
                            FeatureTable& features);
  HRESULT GetChannels(IFdtChannelCollection** channels);
  virtual LONG AddHelpDocument(std::wstring& functionsXml);

  // ---------------------------------------------------------------------
  // Device validity check and feature reads
  // ---------------------------------------------------------------------
  virtual HRESULT DeviceValidityCallBack(SAFEARRAY* results, INT status);
  virtual BOOL IsValidDevice();
  virtual BOOL ValidateSoftwareRevisions(const ItemValueResultCollection& results);
  virtual BOOL ValidateHardwareRevisions(const ItemValueResultCollection& results);
  virtual LONG GetFeatureItems(ItemCollection& items);
  virtual LONG FeaturesReadCallback(SAFEARRAY* results, ULONG status);
  void StartFeaturesRead();
  HRESULT OnInternalReadCompleted(SAFEARRAY* results, BSTR requestId, ULONG status);
  void ReadFeatureRefreshItems(FeatureDefinition* feature);
  // Queues an asynchronous read of the items under the id "Features Read".
  void ReadFeatures(ItemCollection items);
  void ReadFeature(std::wstring itemName);
  // The cached value of the current data source; 0x80000012 when none (an
  // expired online entry is answered and its refresh queued).
  ItemValueResult ReadCachedItem(std::wstring itemName);
  // Reads the items of the element's "refreshRelation" child synchronously.
  void ReadRefreshRelationItems(ConfigurationElementDefinition* element);

  // ---------------------------------------------------------------------
  // User-interface management (IGenericDtm)
  // ---------------------------------------------------------------------
  HRESULT GetFrameApplication(IUnknown** frame);
  HRESULT OpenActiveXControl(INT functionId);
  HRESULT OpenDialogActiveXControl(INT functionId);
  HRESULT CloseActiveXByInvokeID(BSTR invokeId);
  LONG CloseActiveXByInvokeIDInternal(const std::wstring& invokeId);
  HRESULT RegisterActiveX(IDispatch* container, BSTR invokeId);
  HRESULT CloseActiveX(IDtmContainerControl* container);
  HRESULT ReleaseActiveX(BSTR invokeId);
  HRESULT CloseAllActiveXControls();
  // Drops the registrations of the user interfaces still open (PrepareToRelease).
  void ReleaseLeftoverContainers();
  HRESULT GetDtmContainerControl(BSTR invokeId, IDtmContainerControl** container);
  // 1 when the screen is refused (the user has been told), 0 when admitted
  // (its id appended to openPopupIds).
  LONG IsPopUpOpen(LONG functionId, LONG isPopupOnPopup, std::vector<LONG>& openPopupIds);
  // The FDT function-call document of the function (the caller frees it), or null.
  BSTR BuildFunctionCallDocument(INT functionId);

  // ---------------------------------------------------------------------
  // Container services (IGenericDtm)
  // ---------------------------------------------------------------------
  HRESULT DtmFunctionCall(BSTR moduleName, BSTR functionName, BSTR data);
  // The check of one field's value as a change of its own (ValueRefusal,
  // the values of other items as the DTM holds them now: the data set's
  // offline, the device's online); a refused value answers VARIANT_FALSE
  // with the reason as the error text. What is sent is judged as one change
  // (ValidateChange).
  HRESULT Validate(BSTR itemName, VARIANT value, BSTR* errorText, VARIANT_BOOL* ok);
  HRESULT GetSystemTag(BSTR* systemTag);
  HRESULT GetCommunicationDtm(IUnknown** communication);
  HRESULT GetDtmInstanceManager(IUnknown** manager);
  HRESULT GetCommunicationReference(BSTR* reference);
  HRESULT GetApplicationPath(BSTR* path);
  HRESULT GetAppDataPath(BSTR* path);
  HRESULT GetFileContentAsBSTR(BSTR fileName, BSTR* content, VARIANT_BOOL useCache);
  bool GetFileContent(const std::wstring& fileName, BSTR* content);
  HRESULT Parse(BSTR progId, BSTR xml, IXmlObject** object);
  HRESULT GetConfigurationChildXml(BSTR sectionName, BSTR elementName, BSTR* xml);
  HRESULT GetConfigurationXml(BSTR sectionName, BSTR* xml);
  HRESULT GetUseCaseNameByID(BSTR functionId, BSTR* useCaseName);
  HRESULT EvaluateExpression(BSTR expression, VARIANT_BOOL* result);

  // ---------------------------------------------------------------------
  // What a download writes (DownloadItems.h), as the download itself, the
  // offline rule and the online compare ask it: the names in the download's
  // order, its features decided on the values the DTM holds now.
  // ---------------------------------------------------------------------
  std::vector<std::wstring> DownloadItemNames();
  // Whether a download writes the item (a bit item: its parameter).
  bool WillDownload(const std::wstring& itemName);
  // The upload section's items a download writes: what the online compare reads.
  ItemCollection ComparedItems();
  // Whether a value set offline for the item can reach the device: the data
  // set holds it (a bit item: its parameter), a download writes it, and the
  // device takes it outside a method (TakesValueOutsideMethods). The offline
  // rule of the pages (kOffLineSettablePrefix).
  bool IsOffLineSettable(const std::wstring& itemName);
  // False for an item whose value the device takes only while one of its
  // methods runs (a device's trim points); every item here.
  virtual bool TakesValueOutsideMethods(const std::wstring& itemName);

  // ---------------------------------------------------------------------
  // The value check: the device's verdict on a value
  // ---------------------------------------------------------------------
  // Where the values of the other items a value is checked against come from:
  // the DTM's current data source (the device's values when online, the
  // data set's offline).
  enum class ValueContext { kCurrent };
  // Another item's value in the context; nothing when there is none.
  using OtherItemValue = std::function<std::optional<com::Variant>(const std::wstring& itemName)>;
  // One value of the held state a change is judged against: the value; none
  // where the item holds none (a data set without it, an empty value); or,
  // where it could not be read, the failed read's status.
  struct HeldValue {
    std::optional<com::Variant> value;
    StatusCode failedRead = Status::kSuccess;
  };
  // The one reader of the held state (the data set offline, the device as
  // read online or by a transfer).
  using HeldState = std::function<HeldValue(const std::wstring& itemName)>;
  // Why the device would refuse `value` for the item, in the user's words,
  // judged as a change of that one value (ChangeRefusals); empty when it
  // takes it (and for a name the configuration lacks). A field checks its
  // value with it (Validate); every path that sends values - a page's Apply
  // online and offline, `write`, a method's step, the download - judges them
  // as one change (ChangeRefusals, ValidateChange), never value by value.
  // The checks, in this order: the rules of the item's type (ValueRules.h),
  // the protocol's rules of its type and encoding (ProtocolValueRefusal), the
  // item's validators, and the rules between parameters
  // (CrossParameterRefusal). Any thread.
  std::wstring ValueRefusal(const std::wstring& itemName, const VARIANT& value, ValueContext context);

  // One refused value of a change: the item and why, naming the rule.
  struct ChangeRefusal {
    std::wstring item;
    std::wstring reason;
    bool ofValue = false;  // the value's own checks refused it, whatever the state
  };
  // The check of a whole change (the values one page Apply, one `write` or
  // one download sends): every value's own checks, and every rule between
  // items judged against the state the change leaves - the other items'
  // values as `held` gives them (the device's or the data set's), overlaid
  // with every value of the change, a bit item's parameter composed from its
  // held value with every bit of the change. One refusal per refused value,
  // in the change's order; none when the device takes the change as an end
  // state. `unchecked` (when given) is set when a validator could not run.
  // ValueRefusal is the change of one value. Any thread, as ValueRefusal.
  std::vector<ChangeRefusal> ChangeRefusals(const ItemValueCollection& change, ValueContext context,
                                            bool* unchecked = nullptr);
  // The same against the held values `held` gives (the device's, read for
  // a download or an upload): a device that holds a choice its own other
  // values rule out (a connection its sensor type lacks) has it refused.
  // The check fails closed: a held value a rule asked for that could not be
  // read refuses the change, named with the status of its read.
  std::vector<ChangeRefusal> ChangeRefusals(const ItemValueCollection& change, const HeldState& held,
                                            bool* unchecked = nullptr);
  // The items' values as the change leaves them: the change's own values,
  // a parameter composed from `held` with the change's bits of it, and
  // `held` for every other item.
  OtherItemValue StateAfter(const ItemValueCollection& change, OtherItemValue held) override;

  // ChangeRules: how the data source writes a change (ChangeRules.h). The
  // groups are the limits a "rangeValidation" takes from another item, both
  // ways; a step is judged by the rules between items (CrossParameterRefusal);
  // the modes an item is taken in are its "writeModes" (mode names), with the
  // block's mode items the device layer names (BlockModeItems), and the
  // resource block's (the block of the write lock) which the others follow;
  // the values of other items it is taken under are its "writeNeeds"
  // ("item=code ..."); no write lock here (a device names its own).
  std::vector<std::wstring> RelatedItems(const std::wstring& itemName) override;
  std::wstring StepRefusal(const std::wstring& itemName, const VARIANT& value, const OtherItemValue& state) override;
  std::optional<ModeGate> WriteModeGate(const std::wstring& itemName) override;
  std::vector<ValueNeed> ValueNeeds(const std::wstring& itemName) override;
  std::wstring WriteLockItem() override;
  bool LocksWrites(const VARIANT& value) override;
  bool SameValue(const std::wstring& itemName, const VARIANT& held, const VARIANT& value) override;
  std::wstring ItemLabel(const std::wstring& itemName) override;
  std::wstring BlockName(const std::wstring& targetItem) override;
  // The held values of the context (what ValueRefusal judges against).
  HeldState HeldValues(ValueContext context);
  // Online, opens the change's reading of the device for the change's check
  // (DataSource::OpenChangeReading): the check and the write's plan judge
  // the device as read once from here. Closed by the write, or here where
  // the check refuses the change.
  void OpenChangeReading(const ItemValueCollection& change);
  void CloseChangeReading();
  // IGenericDtm::ValidateChange: the change as "DataItemValue" records; the
  // refusals as "DataItemResult" records (status kValueRefused, the reason
  // as the message), an empty array when the change is taken; ok
  // VARIANT_TRUE when nothing is refused. S_FALSE when a check could not run
  // (the value is refused for it), E_POINTER for a missing out argument.
  HRESULT ValidateChange(SAFEARRAY* items, SAFEARRAY** refusals, VARIANT_BOOL* ok);

 protected:
  // The text the online compare compares of a value of the type, the same for
  // the data set's and the device's value when they are the same value: a
  // Float's as the 32-bit float it holds (its shortest text, "NaN" for a
  // text that is no number), any other value's text without leading and
  // trailing blanks. The protocol layer compares its date and time types as
  // the dates they name.
  virtual std::wstring ComparedText(DataItemType type, const ItemValue& value);
  // ValueRefusal; `unchecked` when a validator of the item could not run
  // (the value is refused for it).
  std::wstring ValueRefusal(const std::wstring& itemName, const VARIANT& value, ValueContext context,
                            bool& unchecked);
  // The rules the protocol layer knows of the item's type as the device
  // holds it (texts, dates) and of the value's encoding; empty when taken.
  virtual std::wstring ProtocolValueRefusal(const DataItemDefinition& item, const std::wstring& itemName,
                                            const VARIANT& value);
  // The checks of the value alone: the rules of its type, the protocol's and
  // the item's validators; empty when taken. `unchecked` as in ValueRefusal.
  std::wstring OwnValueRefusal(const DataItemDefinition& item, const std::wstring& itemName, const VARIANT& value,
                               bool& unchecked);
  // A choice whose list depends on other items: the value must be an entry
  // of the item's enumeration, and one offered in the state (`other`) - an
  // entry whose "includeIf" feature does not hold there is no choice. A
  // feature whose related items have no value in the state is not judged.
  // A refusal names the value by the entry `present` (the held state) offers.
  std::wstring ChoiceRefusal(const DataItemDefinition& item, const std::wstring& itemName, const VARIANT& value,
                             const OtherItemValue& other, const OtherItemValue* present = nullptr);
  // Whether bit items of the configuration are bits of the item's value.
  bool HoldsBitItems(const std::wstring& itemName);
  // The choices whose list follows the item and binds its value to it: the
  // list's entries are offered by features that read the item, so a held
  // value the item's new value no longer offers is ruled out by it (a
  // parameter index names nothing of a new block type, a connection is none
  // a new sensor type takes). An item of a sensor's trim record (its
  // calibration unit, which only a trim sets) is bound to nothing. Read from
  // the configuration once.
  const std::vector<std::wstring>& BoundChoicesOf(const std::wstring& itemName);
  // The items of the target and the actual mode of the item's block, and the
  // block's name; nothing where the DTM knows no block of the item (here).
  struct BlockModeItems {
    std::wstring block;
    std::wstring target;
    std::wstring actual;
  };
  virtual std::optional<BlockModeItems> BlockModeItemsOf(const std::wstring& itemName);
  // The rules between the item and other items: here the limits a
  // "rangeValidation" takes from another item ("maxItem", "minItem"), both
  // ways (a value may not leave another item outside the limit it takes from
  // this one); a device adds its own. Empty when taken.
  virtual std::wstring CrossParameterRefusal(const DataItemDefinition& item, const std::wstring& itemName,
                                             const VARIANT& value, const OtherItemValue& other);
  // Why a write of the value would not leave it as written in the state the
  // change leaves (another value of that state undoes it); empty when it
  // stays. Asked only for a value other than the one held. None here.
  virtual std::wstring WriteRefusal(const std::wstring& itemName, const VARIANT& value, const OtherItemValue& state);
  // The parameter value a bit item's value makes of its parameter's value in
  // the context: the parameter's name and value; nothing for any other item
  // or when the parameter has no value there.
  // The items whose "rangeValidation" takes a limit from the item (their
  // "maxItem" or "minItem" names it), read from the configuration once.
  const std::vector<std::wstring>& ItemsLimitedBy(const std::wstring& itemName);
  std::optional<std::pair<std::wstring, std::uint64_t>> ParameterAfterBit(const std::wstring& itemName,
                                                                          const VARIANT& value,
                                                                          const OtherItemValue& other) const;

 public:
  // ---------------------------------------------------------------------
  // Asynchronous and synchronous item requests
  // ---------------------------------------------------------------------
  HRESULT ReadAsync(SAFEARRAY* items, BSTR invokeId, BSTR requestId);
  HRESULT ReadAsync2(SAFEARRAY* items, BSTR invokeId, BSTR requestId, INT priority);
  HRESULT WriteAsync2(SAFEARRAY* items, BSTR invokeId, BSTR requestId, INT priority);
  // RequestCompletionHandler: run on the worker from the request's Complete.
  LONG ReadAsyncCallback(DtmReadRequest* request) override;
  LONG WriteAsyncCallback(DtmWriteRequest* request) override;
  HRESULT GetDtmDataExchangeCallback(BSTR invokeId, IDtmDataExchange** callback);
  // Enters the request in the request map, then hands it to the queue; a
  // refused request is taken out of the map again and stays the caller's.
  bool PutRequestInQueue(Request* request);
  HRESULT RemoveRequestFromQueueByRequestID(BSTR requestId);
  void SwitchDatasource(LONG kind);
  HRESULT ReadSync(SAFEARRAY* items, SAFEARRAY** results, ULONG* status);
  HRESULT ReadSyncWithoutMessage(SAFEARRAY* items, SAFEARRAY** results, ULONG* status);
  HRESULT ReadDataFromCache(SAFEARRAY* items, SAFEARRAY** results, ULONG* status);
  virtual HRESULT WriteSync(SAFEARRAY* items, SAFEARRAY** results, ULONG* status);
  virtual HRESULT WriteSyncWithoutMessageLoop(SAFEARRAY* items, SAFEARRAY** results, ULONG* status);
  // Synchronous item access (queued with priority 2, then waited for).
  // Called on the transaction worker itself they are refused at once with
  // the general failure: only the worker could complete them.
  StatusCode ReadItemsWithoutMessageQueue(const ItemCollection& items, ItemValueResultCollection& results);
  StatusCode ReadItemWithoutMessageQueue(const Item& item, ItemValueResult& result);
  StatusCode ReadOffLineItems(const ItemCollection& items, ItemValueResultCollection& results);
  StatusCode ReadOffLineItem(const Item& item, ItemValueResult& result);
  StatusCode WriteItem(const ItemValue& value, ItemResult& result);
  StatusCode WriteItems(const ItemValueCollection& values, ItemResultCollection& results);
  // `undo`: what the change puts back where the device refuses part of it.
  StatusCode WriteItemsWithoutMessageLoop(const ItemValueCollection& values, ItemResultCollection& results,
                                          ChangeUndo undo = ChangeUndo::kWholeChange);
  // Wait until the worker has completed the request: 1 done, 0 not (still
  // queued after kSyncQueueTimeoutMs, DTM released, or the thread's WM_QUIT).
  int WaitWithMessageLoop(Request* request);
  int WaitWithoutMessageLoop(Request* request);
  // Wakes the waits of the synchronous requests still pending, so that they
  // look at the object's state (released: they give up) without a poll.
  void WakeSyncWaiters();
  // How long a synchronous request may stay queued before its wait gives up.
  static constexpr std::int64_t kSyncQueueTimeoutMs = 20000;
  // The documentation's item texts: read synchronously, an enumeration value
  // replaced by its localised label; the formatting form also shows "Bit"
  // items as read and formats "Float" items ("NaN" for a non-number). A
  // failed read (negative status) gives the empty text.
  std::wstring GetItemValue(const std::wstring& itemName, FeatureTable& features, StatusCode& status);
  std::wstring GetItemValueText(const std::wstring& itemName, FeatureTable& features, StatusCode& status);
  // The localised label of the enumeration entry whose code is `value`;
  // `value` + "[Undefined]" when none matches.
  std::wstring GetEnumerationString(const std::wstring& enumerationName, const std::wstring& value,
                                    FeatureTable& features);

  // Offline data set, upload and download.
  virtual HRESULT ReadOffLineItems(SAFEARRAY* items, SAFEARRAY** results);
  virtual HRESULT WriteOffLineItems(SAFEARRAY* items, SAFEARRAY** results);
  virtual HRESULT GetModifiedOffLineItems(SAFEARRAY** items);
  virtual HRESULT SetOffLineFile(BSTR fileName);
  virtual HRESULT UploadFinished(BSTR xml, ULONG result);
  virtual HRESULT SetAllDataLoaded(LONG reserved1, LONG reserved2);
  void UpdateOfflineDataSourceFromCache();
  void UpdateCacheFromOfflineDataSource();

  // ---------------------------------------------------------------------
  // Configuration, menu and container notifications
  // ---------------------------------------------------------------------
  HRESULT LoadConfiguration(const std::wstring& path);
  virtual HRESULT GetMenuItem(BSTR menuName, VARIANT* menuItem);
  virtual HRESULT GetUserLevel(BSTR* userLevel);
  virtual HRESULT NotifyModule(INT reserved, INT functionId, INT code);
  virtual HRESULT NotifyPage(INT code, INT functionId, BSTR pageName, INT value);
  virtual HRESULT RefreshAllContainers(SAFEARRAY* items);
  // The log folder: "LogDirectory", or the application folder + "\" + "Log".
  std::wstring GetLogDirectory() const;
  std::wstring GetLogDirectoryPath() const { return GetLogDirectory(); }

  // ---------------------------------------------------------------------
  // Documents, type library, schemas, DTM information, localisation
  // ---------------------------------------------------------------------
  HRESULT LoadTypeLibrary();
  virtual HRESULT GetRecordInfo(BSTR typeName, IRecordInfo** recordInfo);
  void InitializeSchemaCache(const std::wstring& schemaFolder);
  void InitializeDtmInformation();
  void LoadDtmInformation();
  void UpdateFDTVersion();
  void UpdateDtmDeviceTypeID(const std::wstring& deviceTypeId, const std::wstring& version);
  bool LoadLocalizationStrings(LONG languageId);
  void ReleaseLocalization();
  std::wstring GetLocalizedString(const std::wstring& key);
  HRESULT GetString(BSTR key, BSTR* text);
  // The lookup for the method hosts: the empty key is looked up like any
  // other, and only found texts are cached.
  std::wstring GetString(const std::wstring& key);
  // The "unitItem" of the item's definition; empty without a definition.
  std::wstring GetUnitItemName(const std::wstring& itemName);
  bool IsDtmInspectorFrame() const;
  bool IsFdtDeviceTypeSupported(const std::wstring& protocolId);
  virtual HRESULT FdtDeviceTypeSupported(BSTR protocolId, VARIANT_BOOL* result);
  virtual HRESULT IsLanguageSupported(LONG languageId, VARIANT_BOOL* result);

  // ---------------------------------------------------------------------
  // Logging through IGenericDtm, frame reports, audit trail, dialogs
  // ---------------------------------------------------------------------
  HRESULT Fatal(BSTR loggerName, BSTR text);
  HRESULT Error(BSTR loggerName, BSTR text);
  HRESULT Debug(BSTR loggerName, BSTR text);
  void ShowProgress(ULONG percentage, std::wstring title, VARIANT_BOOL show);
  void ReportErrorToFrame(const std::wstring& message);
  virtual HRESULT ReportErrorMessageToFrame(BSTR message);
  void ReportInvalidDevice(const std::wstring& message);
  // The base form of the revision-list checks: true when `revision` is one of
  // the deviceInformation's software (or hardware) revisions; otherwise the
  // frame is told the revision and the supported ones.
  bool CheckRevisionList(const std::wstring& revision, DeviceInformationDefinition* deviceInformation,
                         bool hardware);
  void NotifyParameterChange();
  HRESULT StartAuditSequence(VARIANT_BOOL* result);
  HRESULT EndAuditSequence(VARIANT_BOOL* result);
  HRESULT AuditTrailEvent(BSTR auditTrailXml);
  virtual HRESULT UserDialog(BSTR userMessageXml, BSTR* resultXml);
  virtual HRESULT ShowUserDialog(BSTR messageType, BSTR buttons, BSTR defaultButton, BSTR title, BSTR text,
                                 BSTR* pressedButton);
  // Shows a ready user-message document; *pressedButton receives the frame's
  // "resultMessage" (untouched on failure).
  virtual HRESULT UserDialogResult(BSTR userMessageXml, BSTR* pressedButton);

  // ---------------------------------------------------------------------
  // Method hosts (IGenericDtmExternal) and single-device data access
  // ---------------------------------------------------------------------
  virtual HRESULT GetFunctionCallDocument(INT functionId, BSTR* functionCallXml);
  virtual HRESULT GetMeta(INT functionId, BSTR* text);
  virtual HRESULT IsPrivateDialogEnabled(VARIANT_BOOL* enabled);
  virtual HRESULT RegisterMethodHost(IUnknown* host, BSTR invokeId, INT functionId);
  virtual HRESULT UnRegisterMethodHost(BSTR invokeId);
  virtual HRESULT GetMethodHostByInvokeId(INT functionId, IUnknown** host);
  void PollDtmMethodHostAndRemove();
  // Forgets the host and the container tables' entries of the invoke id. On
  // the transaction worker it only queues the id; the frame thread drops it
  // at its next method-host call (the tables belong to the frame thread).
  void RemoveActiveXHostReferences(BSTR invokeId);
  void ForgetUnreachableHost(BSTR invokeId);
  HRESULT ItemListRequest(BSTR invokeId, VARIANT_BOOL* result);
  HRESULT ReadRequest(BSTR invokeId, BSTR itemSelectionXml, VARIANT_BOOL* result);
  HRESULT WriteRequest(BSTR invokeId, BSTR itemListXml, VARIANT_BOOL* result);
  HRESULT CancelRequest(BSTR invokeId, VARIANT_BOOL* result);
  // Starts a single-device worker set up for this object; with `cancellable`
  // the request gets a cancel event of its own under `invokeId`. 1 when the
  // thread started (the object then tracks it until it has ended), 0 when not
  // (the worker is freed).
  LONG CreateSingleDeviceRequestHandler(std::unique_ptr<SingleDeviceAccess> worker, const std::wstring& invokeId,
                                        bool cancellable = true);
  // The item numbers of a read request's selection, in document order; none
  // when the text does not parse or holds no selection list.
  std::optional<std::vector<SHORT>> GetDtmSelectionItemIDs(BSTR itemSelectionList);
  // Waits, pumping messages, until every single-device worker has ended.
  void WaitForSingleDeviceWorkers();
  // Set by every accepted single-device write request; reported by the DTM
  // parameter document, cleared by upload and download.
  VARIANT_BOOL GetModifiedInDevice() const { return _ModifiedInDevice; }
  void SetModifiedInDevice(VARIANT_BOOL modified) { _ModifiedInDevice = modified; }
  // The longest wait of a read or write request for the connection.
  static constexpr DWORD kSingleDeviceConnectWaitMs = 20000;

  // ---------------------------------------------------------------------
  // Accessors for the layers above, the COM template and the workers
  // ---------------------------------------------------------------------
  DtmConfigurationHelper& GetConfigurationHelper() { return _ConfigurationHelper; }
  DtmConfigurationPtr GetConfiguration() const { return _Configuration; }
  TransactionManager* GetTransactionManager() const { return _TransactionManager; }
  DataSetHandler* GetDataSetHandler() const { return _DataSetHandler.get(); }
  DataSource* GetOffLineDataStore() const { return _OffLineDataStore.get(); }
  DataSource* GetOnlineDataSource() const { return _OnlineDataSource.get(); }
  const std::wstring& GetStorageState() const { return _StorageState; }
  const std::wstring& GetDataStage() const { return _DataStage; }
  LONG GetLanguageId() const { return _LanguageId; }
  LONG GetConnectionStatus() const { return _ConnectionStatus; }
  // The number of entries of the request map (guarded).
  std::size_t GetPendingRequestCount() const;

 protected:
  // The request map and the finished synchronous requests are shared with the
  // worker threads; every access goes through these helpers (one lock).
  void EnterRequest(Request* request);
  Request* TakeRequest(const std::wstring& requestId, const Request* expected = nullptr);
  void DeletePendingReadObjects();
  // A synchronous request whose wait ended: into the finished list (freed
  // when the object is prepared for release).
  void KeepFinishedRequest(std::unique_ptr<Request> request);
  // A synchronous request whose wait failed: its map entry is removed; it is
  // freed when the worker never took it (withdrawn from the queue under the
  // manager's lock), else kept in the finished list until release.
  void AbandonSyncRequest(std::unique_ptr<Request> request);
  // True on the transaction manager's worker thread.
  bool IsTransactionWorkerThread() const;
  // The body of WriteSync and WriteSyncWithoutMessageLoop.
  HRESULT WriteSyncQueued(SAFEARRAY* items, SAFEARRAY** results, ULONG* status, bool pumpMessages,
                          ChangeUndo undo = ChangeUndo::kWholeChange);
  // The body of ReadItems and ReadItemsWithoutMessageQueue.
  StatusCode ReadItemsQueued(const ItemCollection& items, ItemValueResultCollection& results, bool pumpMessages);
  // After the worker has ended: forgets every entered request and deletes the
  // asynchronous ones, which the ended worker left uncompleted.
  void AbandonQueuedRequests();

  // The open user interface that runs the function: the first container in
  // invoke-id order that answers that function id; null when none.
  IDtmContainerControl* FindContainerOfFunction(INT functionId);

  // The counters and pop-up lists after a user interface was closed or
  // released; `mode` receives the closed use case's operationalMode (left as
  // it is when none is found).
  void ApplyUseCaseBookkeeping(IDtmContainerControl* container, const char* caller, std::wstring& mode);
  // The navigation flags and handles after a close (closing) or a release.
  void ApplyNavigationBookkeeping(bool closing, const std::wstring& mode);
  // _OnlineNavigationOpen from what is open: true while a registered user
  // interface of an online-only use case (screen, navigation or method) is.
  void UpdateOnlineUiOpen();

  // Reads "SimulateIOInProgress" from the registry key into
  // _SimulateIOInProgress (kept when the value cannot be read); returns it.
  bool ReadSimulateIOInProgress();

  // Load and save through a persistence store (see the persistence file).
  HRESULT LoadFrom(PersistManager& manager, const char* logName);
  // The base class's entries of the persisted data set, read but not yet
  // taken: a reader that goes on reading takes them only once the whole data
  // set was read, so a failed load leaves the instance as it was.
  struct PersistedBaseValues {
    std::wstring dataStage;
    std::wstring storageState;
    LONG languageId = 0;
  };
  PersistedBaseValues ReadBaseValues(PersistManager& manager);
  void TakeBaseValues(PersistedBaseValues values);
  bool SaveTo(PersistManager& manager);

  // Creates the collection of the frame's XML schemas that document objects
  // validate against (IDtm::Environment): a new, empty collection.
  virtual HRESULT CreateSchemaCache(IUnknown** cache);
  // Removes the added namespaces from the schema collection and releases it
  // (release paths); failureText starts the error line of a failed removal.
  void ReleaseSchemaCache(const char* failureText);
  // IDtm::PrepareToDelete's pass over the registered method hosts.
  void CloseMethodHostsForDelete();
  // Runs the removals the transaction worker queued (frame thread only).
  void DropQueuedHostReferences();
  // Whether the feature of an include-if is present: the call's table first,
  // else its rule (run once, result kept). nullopt when the rule could not be
  // run (logged with the caller's texts); such a feature is not kept.
  struct FeatureTestTexts {
    const char* appPathFailed;
    const char* noDefinition;
    const char* noFunction;
  };
  std::optional<bool> TestDocumentationFeature(const std::wstring& featureName, FeatureTable& features,
                                               const FeatureTestTexts& texts);

  // "DtmInformation.xml" for a frame that reported a non-zero FDT release
  // number, else "DtmInformation1_2.xml".
  const wchar_t* DtmInformationFileName() const;
  // The shared body of GetActiveXGuid and GetActiveXProgId.
  HRESULT ResolveActiveXUseCase(BSTR functionCallXml, BSTR* out, bool forProgId);
  // The shared body of the two GetItemValue forms.
  std::wstring ReadItemValueText(const std::wstring& itemName, FeatureTable& features, StatusCode& status,
                                 bool applyDataType);

  // Writes a refusal line for an operation outside the state table rows.
  static void LogStateRefusal(const char* prefix, LONG state);

  // --- Members, in declaration order ---------------------------------
  std::map<std::wstring, MethodHostRecord> _DtmExternalHostMap;
  // Set on the frame's thread when a transfer starts. Taken down once, by
  // exchange: by the worker's end or by an accepted CancelAction, whichever
  // comes first (the other then knows the transfer already ended).
  std::atomic<bool> _UpDownloadRunning{false};
  bool _UploadDone = false;
  std::wstring _XmlSchemaPath;
  std::vector<std::wstring> _DownloadItems;
  std::vector<LONG> _CheckBoxStatus;
  LONG _WriteFromDtm = 1;
  std::wstring _OperationalMode = L"OnlineOffline";
  std::wstring _LastClosedProgId;
  bool _OfflineNavigationOpen = false;
  bool _OnlineNavigationOpen = false;
  std::wstring _OnlineUiHandle;
  std::wstring _OfflineUiHandle;
  bool _CheckIsDirty = false;
  bool _CompareActive = false;
  // IDtmDiagnosis: set by a successful InitCompare (never cleared), and the
  // system tag of the last InitCompare that the frame answered.
  BYTE _CompareInitialized = 0;
  std::wstring _CompareSystemTag;
  GUID _InstanceGuid{};
  std::wstring _InstanceGuidText;
  LONG _PrivateDialogEnabled = 0;
  LONG _LanguageId = 1033;
  com::ComPtr<IFdtContainer> _FdtContainer;
  com::ComPtr<IDtmEvents> _DtmEventsPtr;
  com::ComPtr<IFdtDialog> _FdtDialog;
  // Written on the frame's thread; the waits of worker threads read it.
  std::atomic<DtmState> _DtmState{DtmStateCreated};
  com::ComPtr<IGenericDtm> _GenericDtm;
  com::ComPtr<IGenericAuditTrail> _AuditTrail;
  LONG _ConnectionStatus = kConnectionNotConnected;
  // The device validity check runs (frame's thread only).
  bool _DeviceCheckPending = false;
  std::map<std::wstring, com::ComPtr<IDtmContainerControl>> _ContainerMap;
  com::ComPtr<IFdtCommunication> _Communication;
  com::Bstr _CommunicationReference;
  com::Bstr _AppPath;
  com::Bstr _AppDataPath;
  std::wstring _AppDataFolder;
  com::Bstr _SystemTag;
  std::shared_ptr<DtmUser> _DtmUser;  // made by IDtm::Config
  std::unique_ptr<DataSetHandler> _DataSetHandler;
  com::ComPtr<IGlobalInterfaceTable> _GIT;
  std::wstring _StorageState = L"transient";
  std::wstring _DataStage = L"default";
  // Every answer of the BSTR string lookup since the last load, misses included.
  std::map<std::wstring, std::wstring> _LocalizationCache;
  std::unique_ptr<DataSource> _OffLineDataStore;
  std::unique_ptr<DataSource> _OnlineDataSource;
  // Record types, the frame's schema collection and document creation.
  DocumentServices _DocumentServices;
  // Keeps _OnlineDataSource and _OffLineDataStore alive while their caches
  // and the offline data set are used from any thread (shared); taken
  // exclusively only to drop them.
  mutable std::shared_mutex _DataSourceLock;
  // Created by IDtm::Environment; deletes itself when its worker ends, so the
  // object forgets it once it has been told to stop.
  TransactionManager* _TransactionManager = nullptr;
  DWORD _GenericDtmCookie = 0;
  DWORD _FdtContainerCookie = 0;
  DWORD _CommunicationCookie = 0;
  DtmConfigurationPtr _Configuration;
  std::wstring _UserLevel;
  HANDLE _EventOnline = nullptr;
  HANDLE _EventCancelUpdownloadOperation = nullptr;
  // The current language file's strings by name (see LoadLocalizationStrings);
  // null before the first load, after a release or a load that failed.
  std::shared_ptr<const LocalizationStrings> _LocalizationStrings;
  // False until the first load (and after a release): no lookup runs then.
  bool _DomLocalizationCreated = false;
  std::wstring _DeviceInformationName;
  std::wstring _LogConfigPath;
  std::wstring _RegistrySubKey;
  bool _EnableLog = false;
  bool _SimulateIOInProgress = false;
  LONG _TransactionTimeOut = 15000;
  DtmConfigurationHelper _ConfigurationHelper;
  std::int64_t _PerformanceFrequency = 0;
  // Guarded by _RequestLock (worker completions and the frame thread).
  std::map<std::wstring, Request*> _RequestMap;
  std::vector<std::unique_ptr<Request>> _PendingReadObjects;
  bool _ConnectPending = false;
  LONG _AuditSequenceCount = 0;
  // Written on the frame's thread; the cache reads of any thread read it.
  std::atomic<LONG> _DataSourceKind{kDataSourceOffline};
  com::Bstr _ConnectCommandText;
  SHORT _FrameReleaseVersion = 0;
  com::Bstr _MetaText;
  HANDLE _UpDownloadThread = nullptr;
  // Cancel events by invoke id and the threads of the single-device workers.
  SingleDeviceRequests _SingleDeviceRequests;
  VARIANT_BOOL _ModifiedInDevice = VARIANT_FALSE;
  SHORT _DataSetLocked = 0;
  LONG _PrepareToReleaseCalled = 0;
  // The DTM device type identifier (class id text without braces) and its version.
  com::Bstr _DtmDeviceTypeID;
  com::Bstr _DtmDeviceTypeIDVersion;
  // The FDT version the DTM declares, from the configuration's device information.
  com::Bstr _FdtMajorVersion;
  com::Bstr _FdtMinorVersion;
  com::Bstr _FdtReleaseVersion;
  com::Bstr _FdtBuildVersion;
  // The frame's FDT version (IDtm2::Environment2) and the parent component's
  // (OnConnectResponse2); _FrameReleaseVersion non-zero marks an FDT 1.2.1 frame.
  SHORT _FrameMajorVersion = 0;
  SHORT _FrameMinorVersion = 0;
  SHORT _FrameBuildVersion = 0;
  SHORT _ParentMajorVersion = 0;
  SHORT _ParentMinorVersion = 0;
  SHORT _ParentBuildVersion = 0;
  SHORT _ParentReleaseVersion = 0;
  BYTE _MethodCount = 0;
  BYTE _ScreenCount = 0;
  BYTE _PopupOnPopupCount = 0;
  std::vector<LONG> _OnlinePopupIds;
  std::vector<LONG> _OfflinePopupIds;
  std::map<std::wstring, IDtmContainerControl*> _OpenContainerMap;
  LONG _LogLife = 7;
  std::wstring _LogDirectory;
  std::wstring _MutexName;
  HANDLE _DtmMutex = nullptr;
  std::unique_ptr<CHiddenWindow, HiddenWindowDeleter> _HiddenWindow;  // made by the first deferred close

  // DTM identity (DTM information, device types and channels).
  std::wstring _DtmName;
  std::wstring _DtmVersion;
  DATE _DtmDate = 0;
  bool _DtmDateValid = false;
  std::wstring _DtmVendorName;
  LONG _DeviceTypeId = 0;
  LONG _DtmManufacturerId = 0;
  std::wstring _DtmClassificationId;
  std::vector<std::wstring> _SupportedProtocolIds;
  std::vector<LONG> _SupportedLanguageIds;
  std::wstring _GuiLabel;

  // File contents read through GetFileContent, by full path.
  std::map<std::wstring, std::wstring> _FileContentCache;

  // Documentation: one screen's share of the progress display and the progress so far.
  std::uint32_t _PrintProgressStep = 0;
  float _PrintProgress = 0.0f;

  // Invoke ids whose method-host references the transaction worker asked to
  // drop (guarded by _HostRemovalLock; applied on the frame thread).
  std::vector<std::wstring> _QueuedHostRemovals;
  std::mutex _HostRemovalLock;

 private:
  friend class DeviceTransferDtm;  // the transfer workers' view of this object
  // WriteItems and WriteItemsWithoutMessageLoop: the values written as records.
  StatusCode WriteItemRecords(const ItemValueCollection& values, ItemResultCollection& results, bool withMessageLoop,
                              ChangeUndo undo = ChangeUndo::kWholeChange);
  // The connection wait of a single-device read or write request (the two
  // texts are logged when a new connect request is made).
  void WaitForSingleDeviceConnection(const char* notConnectedText, const char* resetText);
  // The connection wait of the transfers: true when connected in the end.
  bool WaitForTransferConnection(const char* caller, bool newRequestAfterPending);
  // Configures and starts a transfer worker with a cancel event of its own;
  // false (worker and handles freed) when the thread does not start.
  bool StartTransfer(std::unique_ptr<UploadDownloadBase> worker, const std::wstring& invokeId);
  // Names the running upload read (handed over by its worker before it
  // reports its end); the cache copy into the offline data set takes only
  // these. Empty (no list) when no upload worker reported one.
  std::mutex _UploadedItemsLock;
  std::optional<std::vector<std::wstring>> _UploadedItems;
  // The items the last download did not write, each with why (handed over by
  // its worker before it reports its end); no list while a transfer runs or
  // before one.
  std::optional<std::vector<std::pair<std::wstring, std::wstring>>> _ItemsNotWritten;  // guarded by _UploadedItemsLock
  // The items the last download left as the device holds them, each with why.
  std::vector<std::pair<std::wstring, std::wstring>> _ItemsLeft;  // guarded by _UploadedItemsLock
  // What else the last transfer told of its items (kTransferNotesKey).
  std::vector<std::pair<std::wstring, std::wstring>> _TransferNotes;  // guarded by _UploadedItemsLock
  // ItemsLimitedBy: filled once, on the first value check (any thread).
  std::once_flag _LimitedItemsOnce;
  std::map<std::wstring, std::vector<std::wstring>> _LimitedItems;
  // The parameters whose bits are items (HoldsBitItems), found once.
  std::once_flag _BitParametersOnce;
  std::set<std::wstring> _BitParameters;
  // BoundChoicesOf: by the item a list follows, found once.
  std::once_flag _BoundChoicesOnce;
  std::map<std::wstring, std::vector<std::wstring>> _BoundChoices;
  // The uploaded values the last copy of the value cache into the offline
  // data set could not keep, until the upload worker takes them.
  std::vector<std::wstring> _ItemsNotKept;  // guarded by _UploadedItemsLock
  // Why the last load failed; empty after a load that succeeded.
  std::wstring _LoadFailure;
  // The outcome records of the last methods (kMethodOutcomeKeyPrefix), by
  // invoke id, the latest reported last; at most kKeptMethodOutcomes.
  static constexpr std::size_t kKeptMethodOutcomes = 32;
  std::mutex _MethodOutcomesLock;
  std::vector<std::pair<std::wstring, std::wstring>> _MethodOutcomes;  // guarded by _MethodOutcomesLock

  // Asks open user interfaces about unsaved values and, when one holds some,
  // the user what to do with them; false when the user cancelled.
  bool RunUnsavedValuesCheck();
  // The answer to a question with the given buttons; empty when the dialog failed.
  std::wstring AskUser(const wchar_t* buttons, const std::wstring& title, const std::wstring& text);

  mutable std::mutex _RequestLock;
  // The string table and its cache are read by the worker (messages built in
  // completions) while the frame thread may load another language.
  std::mutex _LocalizationLock;
};

}  // namespace DtmLib
