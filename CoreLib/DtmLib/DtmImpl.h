// DtmImpl: the COM object of a device DTM. One class template gives the
// device's COM class the FDT interfaces of a device DTM, the two persistence
// interfaces and the seven in-house interfaces, and forwards every method to
// the one CDeviceDtmBase object the COM object owns.
//
//   class CMyDtm : public DtmLib::DtmImpl<CMyDtm, &CLSID_MyDtm> {
//    public:
//     CMyDtm() { _DeviceDtm = new CMyDeviceDtm(); }
//     ~CMyDtm() override { delete _DeviceDtm; _DeviceDtm = nullptr; }
//     HRESULT FinalConstruct() { DtmFinalConstruct(L"Maker\\Product"); return S_OK; }
//   };
//
// The template holds no DTM logic. A forwarding method makes this library's
// module context current where its interface row says so, opens the row's
// trace scope, calls the device DTM object's operation with the caller's
// arguments unchanged (strings and interfaces as the same pointers, out
// parameters as the caller's own) and returns that operation's HRESULT. No
// forwarder examines an argument or catches an exception; the scopes are
// closed on every way out. A few methods answer by themselves (the data-set
// lock, the single-instance data access, GetClassID, Info, the write
// completion and the IDispatch part).
//
// IDispatch: every interface except the persistence ones is dual, and each
// answers its own IDispatch part from its description in a type library of
// the program folder (FdtDtm.tlb for the FDT interfaces, GenericDtm.tlb for
// the in-house ones), loaded on first use and kept for the process:
// GetTypeInfoCount 1, GetTypeInfo, GetIDsOfNames and Invoke by those
// descriptions (com::DualInterface). QueryInterface answers IDispatch with
// IDtm. The system's own callers bind early (by slot).
//
// Life: the class factory creates the object, holds a reference while the
// concrete class's FinalConstruct runs (which calls DtmFinalConstruct), then
// hands out the requested interface. The last Release runs the concrete
// class's FinalRelease (by default DtmFinalRelease), then deletes the object.
// Note that DtmFinalConstruct registers the object's IGenericDtm in the
// Global Interface Table and the device DTM object keeps IGenericDtm and
// IGenericAuditTrail: these references are given back by the device DTM
// object's NotifyPreparedToRelease (after IDtm::PrepareToRelease), and only
// then can the frame's last Release destroy the object.
//
// Threading: the object lives in a single-threaded apartment; other threads
// reach it through Global Interface Table proxies, so every method runs on its
// home thread. The reference count is atomic all the same (it costs nothing
// and keeps a stray cross-thread AddRef harmless).
#pragma once

#include <atomic>
#include <new>
#include <string>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/DataSetHandler.h"
#include "CoreLib/DtmLib/DeviceDtm/CDeviceDtmBase.h"
#include "CoreLib/DtmLib/ModuleContext.h"
#include "CoreLib/DtmLib/Proxies/GenericDtmProxies.h"
#include "interfaces/GenericDtm.h"
#include "platform/com/bstr.h"
#include "platform/com/classreg.h"
#include "platform/com/dispatch.h"
#include "platform/com/dualdispatch.h"
#include "platform/com/persist.h"
#include "platform/com/unknown.h"
#include "platform/fdt/Dtm.h"
#include "platform/fdt/FdtFrame.h"

namespace DtmLib {

// The single-threaded (apartment) threading model: the only one a DTM object
// has. Its name is what the class registration writes as ThreadingModel.
struct ApartmentThreadModel {
  static constexpr const wchar_t* kRegistryName = L"Apartment";
};

namespace dtmimpl {

// The fixed, empty FDT item list of IDtmSingleInstanceDataAccess::GetItemList.
extern const wchar_t kEmptyItemList[];

// The type libraries that describe the object's dual interfaces: the FDT
// interfaces and the in-house ones (files of the program folder).
inline constexpr com::TypeLibraryFile kFdtTypeLibrary{
    L"FdtDtm.tlb", {0x036D1471, 0x387B, 0x11D4, {0x86, 0xE1, 0x00, 0xE0, 0x98, 0x72, 0x70, 0xB9}}, 1, 0};
inline constexpr com::TypeLibraryFile kGenericDtmTypeLibrary{L"GenericDtm.tlb", LIBID_GenericDtm, 1, 0};

// The live DTM objects and class-factory locks of the server library this
// copy of the template is linked into (DllCanUnloadNow).
void ModuleAddRef();
void ModuleRelease();
LONG ModuleLockCount();

}  // namespace dtmimpl

// The file of the loaded library this copy of DtmLib is linked into (what a
// server library registers as its InprocServer32).
std::wstring ThisServerFile();

template <class T, const CLSID* ClassId, class ThreadModel = ApartmentThreadModel>
class DtmImpl : public com::DualInterface<IDtm, dtmimpl::kFdtTypeLibrary>,
                public com::DualInterface<IDtmInformation, dtmimpl::kFdtTypeLibrary>,
                public com::DualInterface<IDtmDocumentation, dtmimpl::kFdtTypeLibrary>,
                public com::DualInterface<IDtmActiveXInformation, dtmimpl::kFdtTypeLibrary>,
                public com::DualInterface<IDtmParameter, dtmimpl::kFdtTypeLibrary>,
                public com::DualInterface<IFdtCommunicationEvents, dtmimpl::kFdtTypeLibrary>,
                public com::DualInterface<IDtmOnlineDiagnosis, dtmimpl::kFdtTypeLibrary>,
                public com::DualInterface<IFdtEvents, dtmimpl::kFdtTypeLibrary>,
                public com::DualInterface<IDtmChannel, dtmimpl::kFdtTypeLibrary>,
                public com::DualInterface<IGenericDtm, dtmimpl::kGenericDtmTypeLibrary>,
                public com::DualInterface<IGenericDtm1, dtmimpl::kGenericDtmTypeLibrary>,
                public com::DualInterface<IGenericDtm2, dtmimpl::kGenericDtmTypeLibrary>,
                public com::DualInterface<IGenericAuditTrail, dtmimpl::kGenericDtmTypeLibrary>,
                public com::DualInterface<ITypeInfoProvider, dtmimpl::kGenericDtmTypeLibrary>,
                public com::DualInterface<IDtmDataExchange, dtmimpl::kGenericDtmTypeLibrary>,
                public IPersistPropertyBag,
                public IPersistStreamInit,
                public com::DualInterface<IDtm2, dtmimpl::kFdtTypeLibrary>,
                public com::DualInterface<IDtmInformation2, dtmimpl::kFdtTypeLibrary>,
                public com::DualInterface<IDtmDiagnosis, dtmimpl::kFdtTypeLibrary>,
                public com::DualInterface<IDtmSingleInstanceDataAccess, dtmimpl::kFdtTypeLibrary>,
                public com::DualInterface<IFdtCommunicationEvents2, dtmimpl::kFdtTypeLibrary>,
                public com::DualInterface<IDtmSingleDeviceDataAccess, dtmimpl::kFdtTypeLibrary>,
                public com::DualInterface<IDtmOnlineParameter, dtmimpl::kFdtTypeLibrary>,
                public com::DualInterface<IGenericDtmExternal, dtmimpl::kGenericDtmTypeLibrary> {
 public:
  // The virtual operations the template adds after the IDtm methods of its
  // first interface table, in this order: the destructor, Import, Export.
  // No interface exposes Import and Export; they are called on the class.
  virtual ~DtmImpl() { dtmimpl::ModuleRelease(); }

  virtual HRESULT Import(IStream* stream, VARIANT_BOOL* result) {
    ModuleContextScope context;
    return _DeviceDtm->Import(stream, result);
  }
  virtual HRESULT Export(IStream* stream, VARIANT_BOOL* result) {
    ModuleContextScope context;
    return _DeviceDtm->Export(stream, result);
  }

  DtmImpl() : _Inner(this) { dtmimpl::ModuleAddRef(); }
  DtmImpl(const DtmImpl&) = delete;
  DtmImpl& operator=(const DtmImpl&) = delete;

  static const CLSID& GetObjectCLSID() { return *ClassId; }
  using ThreadingModel = ThreadModel;

  // ---------------------------------------------------------------------
  // IUnknown (delegates to the outer object when aggregated)
  // ---------------------------------------------------------------------
  HRESULT QueryInterface(REFIID riid, void** object) override {
    return _Outer != nullptr ? _Outer->QueryInterface(riid, object) : InternalQueryInterface(riid, object);
  }
  ULONG AddRef() override { return _Outer != nullptr ? _Outer->AddRef() : InternalAddRef(); }
  ULONG Release() override { return _Outer != nullptr ? _Outer->Release() : InternalRelease(); }

  // The object's own (non-delegating) IUnknown: the identity IDtm when not
  // aggregated, the inner unknown that the outer object keeps when aggregated.
  IUnknown* GetControllingUnknown() { return _Outer != nullptr ? _Outer : static_cast<IDtm*>(this); }
  IUnknown* GetInnerUnknown() { return _Outer != nullptr ? static_cast<IUnknown*>(&_Inner) : static_cast<IDtm*>(this); }

  // Walks the interface map in order; the first match wins. IUnknown and
  // IDispatch are answered with IDtm (the identity); anything else that is
  // not in the map with E_NOINTERFACE.
  HRESULT InternalQueryInterface(REFIID riid, void** object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (riid == uuidof<IUnknown>()) {
      IUnknown* unknown = GetInnerUnknown();
      *object = unknown;
      unknown == &_Inner ? static_cast<void>(InternalAddRef()) : static_cast<void>(unknown->AddRef());
      return S_OK;
    }
    if (riid == uuidof<IDispatch>()) {
      *object = static_cast<IDispatch*>(static_cast<IDtm*>(this));
    } else if (!FindInMap<IDtm, IDtmInformation, IDtmDocumentation, IGenericAuditTrail, IPersistPropertyBag,
                          IPersistStreamInit, IDtmActiveXInformation, IDtmParameter, IFdtCommunicationEvents,
                          IDtmOnlineDiagnosis, IFdtEvents, IGenericDtm, IGenericDtm1, IGenericDtm2,
                          ITypeInfoProvider, IDtmChannel, IDtmDataExchange, IDtm2, IDtmInformation2, IDtmDiagnosis,
                          IDtmSingleInstanceDataAccess, IFdtCommunicationEvents2, IDtmOnlineParameter,
                          IDtmSingleDeviceDataAccess, IGenericDtmExternal>(riid, object)) {
      return E_NOINTERFACE;
    }
    static_cast<IUnknown*>(*object)->AddRef();
    return S_OK;
  }
  ULONG InternalAddRef() { return ++_RefCount; }
  ULONG InternalRelease() {
    const ULONG left = --_RefCount;
    if (left == 0) {
      // Keeps a reference while the final release runs, so that an AddRef and
      // Release pair inside it cannot destroy the object a second time.
      _RefCount = 1;
      static_cast<T*>(this)->FinalRelease();
      delete static_cast<T*>(this);
    }
    return left;
  }

  // Aggregation: the class factory sets the outer unknown before final
  // construction.
  void SetOuterUnknown(IUnknown* outer) { _Outer = outer; }

  // ---------------------------------------------------------------------
  // Final construction and release
  // ---------------------------------------------------------------------
  // The concrete class's own FinalConstruct calls DtmFinalConstruct with its
  // registry sub-key; these defaults do nothing / release the device object.
  HRESULT FinalConstruct() { return S_OK; }
  void FinalRelease() { DtmFinalRelease(); }

  // Registers the object's IGenericDtm in the Global Interface Table (with
  // the proxies that let other threads call it), then initialises the device
  // DTM object from HKEY_LOCAL_MACHINE\SOFTWARE\<registrySubKey>. Failures
  // are logged by the device DTM object; the creation goes on.
  void DtmFinalConstruct(std::wstring registrySubKey) {
    ModuleContextScope context;
    RegisterGenericDtmProxies();
    // The object's own interfaces: its identity IDtm, or, when aggregated,
    // its inner unknown (the outer object is not complete yet and would not
    // find them).
    _DeviceDtm->SetGenericDtm(GetInnerUnknown());
    _DeviceDtm->DtmFinalConstruct(registrySubKey);
  }
  void DtmFinalRelease() {
    ModuleContextScope context;
    _DeviceDtm->DtmFinalRelease();
  }

  CDeviceDtmBase* GetDeviceDtm() const { return _DeviceDtm; }

  // ---------------------------------------------------------------------
  // IDtm
  // ---------------------------------------------------------------------
  HRESULT Environment(BSTR systemTag, IFdtContainer* container, VARIANT_BOOL* result) override {
    ModuleContextScope context;
    BlockEntryLog trace("IDtm::Environment");
    return _DeviceDtm->Environment(systemTag, container, result);
  }
  HRESULT InitNew(BSTR deviceType, VARIANT_BOOL* result) override {
    ModuleContextScope context;
    BlockEntryLog trace("IDtm::InitNew");
    return _DeviceDtm->InitNew(deviceType, result);
  }
  HRESULT Config(BSTR userInformation, VARIANT_BOOL* result) override {
    ModuleContextScope context;
    BlockEntryLog trace("IDtm::Config");
    return _DeviceDtm->Config(userInformation, result);
  }
  HRESULT SetCommunication(IFdtCommunication* communication, VARIANT_BOOL* result) override {
    ModuleContextScope context;
    BlockEntryLog trace("IDtm::SetCommunication");
    return _DeviceDtm->SetCommunication(communication, result);
  }
  HRESULT PrepareToRelease(VARIANT_BOOL* result) override {
    ModuleContextScope context;
    BlockEntryLog trace("IDtm::PrepareToRelease");
    return _DeviceDtm->PrepareToRelease(result);
  }
  HRESULT PrepareToReleaseCommunication(VARIANT_BOOL* result) override {
    ModuleContextScope context;
    BlockEntryLog trace("IDtm::PrepareToReleaseCommunication");
    return _DeviceDtm->PrepareToReleaseCommunication(result);
  }
  HRESULT ReleaseCommunication(VARIANT_BOOL* result) override {
    ModuleContextScope context;
    BlockEntryLog trace("IDtm::ReleaseCommunication");
    return _DeviceDtm->ReleaseCommunication(result);
  }
  HRESULT PrepareToDelete(VARIANT_BOOL* result) override {
    ModuleContextScope context;
    BlockEntryLog trace("IDtm::PrepareToDelete");
    return _DeviceDtm->PrepareToDelete(result);
  }
  HRESULT SetLanguage(LONG languageId, VARIANT_BOOL* result) override {
    ModuleContextScope context;
    BlockEntryLog trace("IDtm::SetLanguage");
    return _DeviceDtm->SetLanguage(languageId, result);
  }
  HRESULT GetFunctions(BSTR operationState, BSTR* functions) override {
    ModuleContextScope context;
    BlockEntryLog trace("IDtm::GetFunctions");
    return _DeviceDtm->GetFunctions(operationState, functions);
  }
  HRESULT InvokeFunctionRequest(BSTR invokeId, BSTR functionCall, VARIANT_BOOL* result) override {
    ModuleContextScope context;
    BlockEntryLog trace("IDtm::InvokeFunctionRequest");
    return _DeviceDtm->InvokeFunctionRequest(invokeId, functionCall, result);
  }
  HRESULT PrivateDialogEnabled(VARIANT_BOOL enabled, VARIANT_BOOL* result) override {
    ModuleContextScope context;
    return _DeviceDtm->PrivateDialogEnabled(enabled, result);
  }

  // IDtm2 (caller's context, no trace)
  HRESULT Environment2(BSTR systemTag, IFdtContainer* container, BSTR frameInformation,
                       VARIANT_BOOL* result) override {
    return _DeviceDtm->Environment2(systemTag, container, frameInformation, result);
  }
  HRESULT SetSystemGuiLabel(BSTR systemGuiLabel, VARIANT_BOOL* result) override {
    return _DeviceDtm->SetSystemGuiLabel(systemGuiLabel, result);
  }

  // ---------------------------------------------------------------------
  // IDtmInformation, IDtmInformation2, IDtmDocumentation, IDtmActiveXInformation
  // ---------------------------------------------------------------------
  HRESULT GetInformation(BSTR* information) override {
    ModuleContextScope context;
    BlockEntryLog trace("IDtmInformation::GetInformation");
    return _DeviceDtm->GetInformation(information);
  }
  HRESULT GetDeviceIdentificationInformation(BSTR deviceTypeId, BSTR protocolId, BSTR* identification) override {
    ModuleContextScope context;
    BlockEntryLog trace("IDtmInformation2::GetDeviceIdentificationInformation");
    return _DeviceDtm->GetDeviceIdentificationInformation(deviceTypeId, protocolId, identification);
  }
  HRESULT GetDocumentation(BSTR functionCall, BSTR* documentation) override {
    ModuleContextScope context;
    return _DeviceDtm->GetDocumentation(functionCall, documentation);
  }
  HRESULT GetActiveXGuid(BSTR functionCall, BSTR* guid) override {
    ModuleContextScope context;
    BlockEntryLog trace("IDtmActiveXInformation::GetActiveXGuid");
    return _DeviceDtm->GetActiveXGuid(functionCall, guid);
  }
  HRESULT GetActiveXProgId(BSTR functionCall, BSTR* progId) override {
    ModuleContextScope context;
    BlockEntryLog trace("IDtmActiveXInformation::GetActiveXProgId");
    return _DeviceDtm->GetActiveXProgId(functionCall, progId);
  }

  // ---------------------------------------------------------------------
  // IDtmParameter, IDtmOnlineParameter
  // ---------------------------------------------------------------------
  HRESULT GetParameters(BSTR parameterPath, BSTR* parameters) override {
    ModuleContextScope context;
    BlockEntryLog trace("IDtmParameter::GetParameters");
    return _DeviceDtm->GetParameters(parameterPath, parameters);
  }
  HRESULT SetParameters(BSTR parameterPath, BSTR parameters, VARIANT_BOOL* result) override {
    ModuleContextScope context;
    BlockEntryLog trace("IDtmParameter::SetParameters");
    return _DeviceDtm->SetParameters(parameterPath, parameters, result);
  }
  HRESULT CancelAction(BSTR invokeId, VARIANT_BOOL* result) override {
    ModuleContextScope context;
    BlockEntryLog trace("IDtmOnlineParameter::CancelAction");
    return _DeviceDtm->CancelAction(invokeId, result);
  }
  HRESULT DownloadRequest(BSTR invokeId, BSTR parameterPath, VARIANT_BOOL* result) override {
    ModuleContextScope context;
    BlockEntryLog trace("IDtmOnlineParameter::DownloadRequest");
    return _DeviceDtm->DownloadRequest(invokeId, parameterPath, result);
  }
  HRESULT UploadRequest(BSTR invokeId, BSTR parameterPath, VARIANT_BOOL* result) override {
    ModuleContextScope context;
    BlockEntryLog trace("IDtmOnlineParameter::UploadRequest");
    return _DeviceDtm->UploadRequest(invokeId, parameterPath, result);
  }

  // ---------------------------------------------------------------------
  // IDtmOnlineDiagnosis, IDtmDiagnosis
  // ---------------------------------------------------------------------
  HRESULT Compare(BSTR* result) override {
    ModuleContextScope context;
    BlockEntryLog trace("IDtmOnlineDiagnosis::Compare");
    return _DeviceDtm->Compare(result);
  }
  HRESULT GetDeviceStatus(BSTR* status) override {
    ModuleContextScope context;
    BlockEntryLog trace("IDtmOnlineDiagnosis::GetDeviceStatus");
    return _DeviceDtm->GetDeviceStatus(status);
  }
  HRESULT Verify(VARIANT_BOOL* result) override {
    ModuleContextScope context;
    BlockEntryLog trace("IDtmDiagnosis::Verify");
    return _DeviceDtm->Verify(result);
  }
  // The three comparison steps answer S_OK whatever the operation answers;
  // the caller learns the outcome from the out-parameter.
  HRESULT InitCompare(BSTR systemTag, VARIANT_BOOL* result) override {
    ModuleContextScope context;
    BlockEntryLog trace("IDtmDiagnosis::InitCompare");
    _DeviceDtm->InitCompare(systemTag, result);
    return S_OK;
  }
  HRESULT Compare(VARIANT_BOOL* result) override {
    ModuleContextScope context;
    BlockEntryLog trace("IDtmDiagnosis::Compare");
    _DeviceDtm->DiagnosisCompare(result);
    return S_OK;
  }
  HRESULT ReleaseCompare(VARIANT_BOOL* result) override {
    ModuleContextScope context;
    BlockEntryLog trace("IDtmDiagnosis::ReleaseCompare");
    _DeviceDtm->ReleaseCompare(result);
    return S_OK;
  }

  // IDtmChannel (caller's context, no trace)
  HRESULT GetChannels(IFdtChannelCollection** channels) override { return _DeviceDtm->GetChannels(channels); }

  // ---------------------------------------------------------------------
  // IFdtCommunicationEvents, IFdtCommunicationEvents2
  // ---------------------------------------------------------------------
  HRESULT OnAbort(BSTR communicationReference) override {
    ModuleContextScope context;
    BlockEntryLog trace("IFdtCommunicationEvents::OnAbort");
    return _DeviceDtm->OnAbort(communicationReference);
  }
  HRESULT OnConnectResponse(BSTR invokeId, BSTR response) override {
    ModuleContextScope context;
    BlockEntryLog trace("IFdtCommunicationEvents::OnConnectResponse");
    return _DeviceDtm->OnConnectResponse(invokeId, response);
  }
  HRESULT OnDisconnectResponse(BSTR invokeId, BSTR response) override {
    ModuleContextScope context;
    BlockEntryLog trace("IFdtCommunicationEvents::OnDisconnectResponse");
    return _DeviceDtm->OnDisconnectResponse(invokeId, response);
  }
  HRESULT OnTransactionResponse(BSTR invokeId, BSTR response) override {
    ModuleContextScope context;
    BlockEntryLog trace("IFdtCommunicationEvents::OnTransactionResponse");
    return _DeviceDtm->OnTransactionResponse(invokeId, response);
  }
  HRESULT OnConnectResponse2(BSTR invokeId, BSTR parentInformation, BSTR response) override {
    ModuleContextScope context;
    BlockEntryLog trace("IFdtCommunicationEvents::OnConnectResponse2");
    return _DeviceDtm->OnConnectResponse2(invokeId, parentInformation, response);
  }

  // ---------------------------------------------------------------------
  // IFdtEvents
  // ---------------------------------------------------------------------
  HRESULT OnChildParameterChanged(BSTR systemTag) override {
    ModuleContextScope context;
    BlockEntryLog trace("IFdtEvents::OnChildParameterChanged");
    return _DeviceDtm->OnChildParameterChanged(systemTag);
  }
  HRESULT OnParameterChanged(BSTR systemTag, BSTR parameters) override {
    ModuleContextScope context;
    BlockEntryLog trace("IFdtEvents::OnParameterChanged");
    return _DeviceDtm->OnParameterChanged(systemTag, parameters);
  }
  HRESULT OnLockDataSet(BSTR systemTag, BSTR userName) override {
    ModuleContextScope context;
    BlockEntryLog trace("IFdtEvents::OnLockDataSet");
    return _DeviceDtm->OnLockDataSet(systemTag, userName);
  }
  HRESULT OnUnlockDataSet(BSTR systemTag, BSTR userName, VARIANT_BOOL* result) override {
    ModuleContextScope context;
    BlockEntryLog trace("IFdtEvents::OnUnlockDataSet");
    return _DeviceDtm->OnUnlockDataSet(systemTag, userName, result);
  }

  // ---------------------------------------------------------------------
  // IDtmSingleDeviceDataAccess (the trace names are the system's own)
  // ---------------------------------------------------------------------
  HRESULT CancelRequest(BSTR invokeId, VARIANT_BOOL* result) override {
    ModuleContextScope context;
    BlockEntryLog trace("IDtmSingleDeviceDataAccess::CancelRequest");
    return _DeviceDtm->CancelRequest(invokeId, result);
  }
  HRESULT ItemListRequest(BSTR invokeId, VARIANT_BOOL* result) override {
    ModuleContextScope context;
    BlockEntryLog trace("IDtmSingleInstanceDataAccess::ItemListRequest");
    return _DeviceDtm->ItemListRequest(invokeId, result);
  }
  HRESULT ReadRequest(BSTR invokeId, BSTR itemSelectionList, VARIANT_BOOL* result) override {
    ModuleContextScope context;
    BlockEntryLog trace("IDtmSingleInstanceDataAccess::ReadRequest");
    return _DeviceDtm->ReadRequest(invokeId, itemSelectionList, result);
  }
  HRESULT WriteRequest(BSTR invokeId, BSTR itemList, VARIANT_BOOL* result) override {
    ModuleContextScope context;
    BlockEntryLog trace("IDtmSingleInstanceDataAccess::DtmWriteRequest");
    return _DeviceDtm->WriteRequest(invokeId, itemList, result);
  }

  // ---------------------------------------------------------------------
  // IDtmSingleInstanceDataAccess: answered here. The DTM offers no items.
  // ---------------------------------------------------------------------
  HRESULT GetItemList(BSTR* itemList) override {
    ModuleContextScope context;
    BlockEntryLog trace("IDtmSingleInstanceDataAccess::GetItemList");
    if (itemList == nullptr) return E_POINTER;
    *itemList = com::AllocBstr(dtmimpl::kEmptyItemList);
    return S_OK;
  }
  // Nothing is read and the caller's out-parameter is left as it is.
  HRESULT Read(BSTR, BSTR*) override {
    ModuleContextScope context;
    BlockEntryLog trace("IDtmSingleInstanceDataAccess::Read");
    return S_OK;
  }
  // Nothing is written and the caller's out-parameter is left as it is.
  HRESULT Write(BSTR, VARIANT_BOOL*) override {
    ModuleContextScope context;
    BlockEntryLog trace("IDtmSingleInstanceDataAccess::Write");
    return S_OK;
  }

  // ---------------------------------------------------------------------
  // IPersistPropertyBag, IPersistStreamInit (GetClassID and InitNew serve both)
  // ---------------------------------------------------------------------
  HRESULT GetClassID(CLSID* classId) override {
    ModuleContextScope context;
    BlockEntryLog trace("IPersistPropertyBag::GetClassID");
    if (classId == nullptr) return E_POINTER;
    *classId = *ClassId;
    return S_OK;
  }
  HRESULT InitNew() override {
    ModuleContextScope context;
    BlockEntryLog trace("IPersistPropertyBag::InitNew");
    return _DeviceDtm->InitNew();
  }
  HRESULT Load(IPropertyBag* bag, IErrorLog* errorLog) override {
    ModuleContextScope context;
    BlockEntryLog trace("IPersistPropertyBag::Load");
    return _DeviceDtm->Load(bag, errorLog);
  }
  HRESULT Save(IPropertyBag* bag, BOOL clearDirty, BOOL saveAllProperties) override {
    ModuleContextScope context;
    BlockEntryLog trace("IPersistPropertyBag::Save");
    return _DeviceDtm->Save(bag, clearDirty, saveAllProperties);
  }
  HRESULT IsDirty() override {
    ModuleContextScope context;
    BlockEntryLog trace("IPersistStreamInit::IsDirty");
    return _DeviceDtm->IsDirty();
  }
  // The one persistence method that runs in the caller's module context.
  HRESULT Load(IStream* stream) override {
    BlockEntryLog trace("IPersistStreamInit::Load");
    return _DeviceDtm->Load(stream);
  }
  HRESULT Save(IStream* stream, BOOL clearDirty) override {
    ModuleContextScope context;
    BlockEntryLog trace("IPersistStreamInit::Save");
    return _DeviceDtm->Save(stream, clearDirty);
  }
  HRESULT GetSizeMax(ULONGLONG* size) override {
    ModuleContextScope context;
    BlockEntryLog trace("IPersistStreamInit::GetSizeMax");
    return _DeviceDtm->GetSizeMax(size);
  }

  // ---------------------------------------------------------------------
  // IGenericDtm (slots 7 to 60; trace scopes only where noted)
  // ---------------------------------------------------------------------
  HRESULT GetFrameApplication(IUnknown** frame) override {  // 7
    ModuleContextScope context;
    return _DeviceDtm->GetFrameApplication(frame);
  }
  HRESULT OpenActiveXControl(INT functionId) override {  // 8
    return _DeviceDtm->OpenActiveXControl(functionId);
  }
  HRESULT OpenDialogActiveXControl(INT functionId) override {  // 9
    ModuleContextScope context;
    return _DeviceDtm->OpenDialogActiveXControl(functionId);
  }
  HRESULT CloseActiveXByInvokeID(BSTR invokeId) override {  // 10
    return _DeviceDtm->CloseActiveXByInvokeID(invokeId);
  }
  HRESULT RegisterActiveX(IDispatch* container, BSTR invokeId) override {  // 11
    return _DeviceDtm->RegisterActiveX(container, invokeId);
  }
  HRESULT CloseActiveX(IDtmContainerControl* container) override {  // 12
    return _DeviceDtm->CloseActiveX(container);
  }
  HRESULT ReleaseActiveX(BSTR invokeId) override {  // 13
    ModuleContextScope context;
    return _DeviceDtm->ReleaseActiveX(invokeId);
  }
  HRESULT CloseAllActiveXControls() override {  // 14
    ModuleContextScope context;
    return _DeviceDtm->CloseAllActiveXControls();
  }
  HRESULT DtmFunctionCall(BSTR moduleName, BSTR functionName, BSTR data) override {  // 15
    ModuleContextScope context;
    return _DeviceDtm->DtmFunctionCall(moduleName, functionName, data);
  }
  HRESULT Validate(BSTR itemName, VARIANT value, BSTR* errorText, VARIANT_BOOL* ok) override {  // 16
    ModuleContextScope context;
    return _DeviceDtm->Validate(itemName, value, errorText, ok);
  }
  HRESULT GetSystemTag(BSTR* systemTag) override {  // 17
    ModuleContextScope context;
    return _DeviceDtm->GetSystemTag(systemTag);
  }
  HRESULT GetCommunicationDtm(IUnknown** communication) override {  // 18
    ModuleContextScope context;
    return _DeviceDtm->GetCommunicationDtm(communication);
  }
  HRESULT GetDtmInstanceManager(IUnknown** manager) override {  // 19
    ModuleContextScope context;
    return _DeviceDtm->GetDtmInstanceManager(manager);
  }
  HRESULT GetCommunicationReference(BSTR* reference) override {  // 20
    ModuleContextScope context;
    return _DeviceDtm->GetCommunicationReference(reference);
  }
  HRESULT GetApplicationPath(BSTR* path) override {  // 21
    ModuleContextScope context;
    return _DeviceDtm->GetApplicationPath(path);
  }
  HRESULT GetAppDataPath(BSTR* path) override {  // 22
    ModuleContextScope context;
    return _DeviceDtm->GetAppDataPath(path);
  }
  HRESULT GetFileContentAsBSTR(BSTR fileName, BSTR* content, VARIANT_BOOL useCache) override {  // 23
    ModuleContextScope context;
    return _DeviceDtm->GetFileContentAsBSTR(fileName, content, useCache);
  }
  HRESULT SaveRequest(VARIANT_BOOL* result) override {  // 24
    ModuleContextScope context;
    return _DeviceDtm->SaveRequest(result);
  }
  HRESULT Parse(BSTR progId, BSTR xml, IXmlObject** object) override {  // 25
    ModuleContextScope context;
    return _DeviceDtm->Parse(progId, xml, object);
  }
  HRESULT ReadAsync(SAFEARRAY* items, BSTR invokeId, BSTR requestId) override {  // 26
    ModuleContextScope context;
    return _DeviceDtm->ReadAsync(items, invokeId, requestId);
  }
  HRESULT ReadSync(SAFEARRAY* items, SAFEARRAY** results, ULONG* status) override {  // 27
    ModuleContextScope context;
    return _DeviceDtm->ReadSync(items, results, status);
  }
  HRESULT WriteSync(SAFEARRAY* items, SAFEARRAY** results, ULONG* status) override {  // 28
    ModuleContextScope context;
    return _DeviceDtm->WriteSync(items, results, status);
  }
  HRESULT ReadOffLineItems(SAFEARRAY* items, SAFEARRAY** results) override {  // 29
    ModuleContextScope context;
    return _DeviceDtm->ReadOffLineItems(items, results);
  }
  HRESULT WriteOffLineItems(SAFEARRAY* items, SAFEARRAY** results) override {  // 30
    ModuleContextScope context;
    return _DeviceDtm->WriteOffLineItems(items, results);
  }
  HRESULT GetModifiedOffLineItems(SAFEARRAY** items) override {  // 31
    ModuleContextScope context;
    return _DeviceDtm->GetModifiedOffLineItems(items);
  }
  HRESULT SetOffLineFile(BSTR fileName) override {  // 32
    ModuleContextScope context;
    return _DeviceDtm->SetOffLineFile(fileName);
  }
  HRESULT GetDtmContainerControl(BSTR invokeId, IDtmContainerControl** container) override {  // 33
    ModuleContextScope context;
    return _DeviceDtm->GetDtmContainerControl(invokeId, container);
  }
  HRESULT GetUserLevel(BSTR* userLevel) override {  // 34
    ModuleContextScope context;
    return _DeviceDtm->GetUserLevel(userLevel);
  }
  HRESULT UploadFinished(BSTR xml, ULONG result) override {  // 35
    ModuleContextScope context;
    return _DeviceDtm->UploadFinished(xml, result);
  }
  HRESULT SetAllDataLoaded(LONG reserved1, LONG reserved2) override {  // 36
    ModuleContextScope context;
    return _DeviceDtm->SetAllDataLoaded(reserved1, reserved2);
  }
  HRESULT DeviceValidityCallBack(SAFEARRAY* results, INT status) override {  // 37
    ModuleContextScope context;
    return _DeviceDtm->DeviceValidityCallBack(results, status);
  }
  HRESULT NotifyModule(INT reserved, INT functionId, INT code) override {  // 38
    ModuleContextScope context;
    return _DeviceDtm->NotifyModule(reserved, functionId, code);
  }
  HRESULT NotifyPage(INT code, INT functionId, BSTR pageName, INT value) override {  // 39
    ModuleContextScope context;
    return _DeviceDtm->NotifyPage(code, functionId, pageName, value);
  }
  HRESULT GetApplicationData(BSTR key, VARIANT* value, VARIANT_BOOL* found) override {  // 40
    BlockEntryLog trace("IGenericDtm::GetApplicationData");
    return _DeviceDtm->HandleGetApplicationData(com::BstrToWString(key), value, found);
  }
  HRESULT SetApplicationData(BSTR key, VARIANT value, VARIANT_BOOL* result) override {  // 41
    BlockEntryLog trace("IGenericDtm::SetApplicationData");
    return _DeviceDtm->HandleSetApplicationData(com::BstrToWString(key), &value, result);
  }
  HRESULT GetChannelData(BSTR channelPath, BSTR channelId, BSTR protocolId, BSTR* channelXml) override {  // 42
    return _DeviceDtm->HandleGetChannelData(channelPath, channelId, protocolId, channelXml);
  }
  HRESULT SetChannelData(BSTR channelPath, BSTR channelId, BSTR protocolId, BSTR channelXml,
                         VARIANT_BOOL* result) override {  // 43
    return _DeviceDtm->HandleSetChannelData(channelPath, channelId, protocolId, channelXml, result);
  }
  HRESULT GetMenuItem(BSTR menuName, VARIANT* menuItem) override {  // 44
    ModuleContextScope context;
    return _DeviceDtm->GetMenuItem(menuName, menuItem);
  }
  HRESULT RefreshAllContainers(SAFEARRAY* items) override {  // 45
    ModuleContextScope context;
    return _DeviceDtm->RefreshAllContainers(items);
  }
  HRESULT UserDialog(BSTR userMessageXml, BSTR* resultXml) override {  // 46
    ModuleContextScope context;
    return _DeviceDtm->UserDialog(userMessageXml, resultXml);
  }
  HRESULT ShowUserDialog(BSTR messageType, BSTR buttons, BSTR defaultButton, BSTR title, BSTR text,
                         BSTR* pressedButton) override {  // 47
    ModuleContextScope context;
    return _DeviceDtm->ShowUserDialog(messageType, buttons, defaultButton, title, text, pressedButton);
  }
  HRESULT GetDtmDataExchangeCallback(BSTR invokeId, IDtmDataExchange** callback) override {  // 48
    return _DeviceDtm->GetDtmDataExchangeCallback(invokeId, callback);
  }
  HRESULT ReadSyncWithoutMessage(SAFEARRAY* items, SAFEARRAY** results, ULONG* status) override {  // 49
    ModuleContextScope context;
    return _DeviceDtm->ReadSyncWithoutMessage(items, results, status);
  }
  HRESULT GetString(BSTR key, BSTR* text) override {  // 50
    return _DeviceDtm->GetString(key, text);
  }
  HRESULT Fatal(BSTR loggerName, BSTR text) override {  // 51
    ModuleContextScope context;
    return _DeviceDtm->Fatal(loggerName, text);
  }
  HRESULT Error(BSTR loggerName, BSTR text) override {  // 52
    ModuleContextScope context;
    return _DeviceDtm->Error(loggerName, text);
  }
  HRESULT Debug(BSTR loggerName, BSTR text) override {  // 53
    ModuleContextScope context;
    return _DeviceDtm->Debug(loggerName, text);
  }
  // Informational lines of the other deliverables are not logged at any level.
  HRESULT Info(BSTR, BSTR) override {  // 54
    ModuleContextScope context;
    return S_OK;
  }
  HRESULT GetConfigurationChildXml(BSTR sectionName, BSTR elementName, BSTR* xml) override {  // 55
    ModuleContextScope context;
    return _DeviceDtm->GetConfigurationChildXml(sectionName, elementName, xml);
  }
  HRESULT GetConfigurationXml(BSTR sectionName, BSTR* xml) override {  // 56
    ModuleContextScope context;
    return _DeviceDtm->GetConfigurationXml(sectionName, xml);
  }
  HRESULT GetUseCaseNameByID(BSTR functionId, BSTR* useCaseName) override {  // 57
    ModuleContextScope context;
    return _DeviceDtm->GetUseCaseNameByID(functionId, useCaseName);
  }
  HRESULT NotifyPreparedToRelease() override {  // 58
    return _DeviceDtm->NotifyPreparedToRelease();
  }
  HRESULT EvaluateExpression(BSTR expression, VARIANT_BOOL* result) override {  // 59
    return _DeviceDtm->EvaluateExpression(expression, result);
  }
  HRESULT GetProtocolErrorDescription(LONG errorCode, BSTR* text) override {  // 60
    // The base answers 1 (S_FALSE) and leaves the text unset; the protocol
    // layer's override answers the text with an HRESULT.
    return static_cast<HRESULT>(_DeviceDtm->GetProtocolErrorDescription(errorCode, text));
  }
  HRESULT ValidateChange(SAFEARRAY* items, SAFEARRAY** refusals, VARIANT_BOOL* ok) override {  // 61
    ModuleContextScope context;
    return _DeviceDtm->ValidateChange(items, refusals, ok);
  }

  // ---------------------------------------------------------------------
  // IGenericDtm1, IGenericDtm2
  // ---------------------------------------------------------------------
  HRESULT ReadDataFromCache(SAFEARRAY* items, SAFEARRAY** results, ULONG* status) override {
    ModuleContextScope context;
    return _DeviceDtm->ReadDataFromCache(items, results, status);
  }
  HRESULT RemoveRequestFromQueueByRequestID(BSTR requestId) override {
    ModuleContextScope context;
    return _DeviceDtm->RemoveRequestFromQueueByRequestID(requestId);
  }
  HRESULT ReportErrorMessageToFrame(BSTR message) override {
    ModuleContextScope context;
    return _DeviceDtm->ReportErrorMessageToFrame(message);
  }
  HRESULT FdtDeviceTypeSupported(BSTR protocolId, VARIANT_BOOL* result) override {
    ModuleContextScope context;
    return _DeviceDtm->FdtDeviceTypeSupported(protocolId, result);
  }
  HRESULT IsLanguageSupported(LONG languageId, VARIANT_BOOL* result) override {
    ModuleContextScope context;
    return _DeviceDtm->IsLanguageSupported(languageId, result);
  }
  HRESULT WriteAsync2(SAFEARRAY* items, BSTR invokeId, BSTR requestId, INT priority) override {
    return _DeviceDtm->WriteAsync2(items, invokeId, requestId, priority);
  }
  HRESULT ReadAsync2(SAFEARRAY* items, BSTR invokeId, BSTR requestId, INT priority) override {
    return _DeviceDtm->ReadAsync2(items, invokeId, requestId, priority);
  }
  // The data-set lock, answered here: VARIANT_TRUE only when the data-set
  // handler (made by IDtm::Environment) exists and the frame granted the
  // request; S_OK in every case.
  HRESULT LockDataSet(VARIANT_BOOL* result) override {
    if (result == nullptr) return E_POINTER;
    *result = VARIANT_FALSE;
    if (DataSetHandler* handler = _DeviceDtm->GetDataSetHandler(); handler != nullptr && handler->LockDataSet()) {
      *result = VARIANT_TRUE;
    }
    return S_OK;
  }
  HRESULT UnlockDataSet(VARIANT_BOOL* result) override {
    if (result == nullptr) return E_POINTER;
    *result = VARIANT_FALSE;
    if (DataSetHandler* handler = _DeviceDtm->GetDataSetHandler(); handler != nullptr && handler->UnlockDataSet()) {
      *result = VARIANT_TRUE;
    }
    return S_OK;
  }
  // VARIANT_TRUE exactly when this DTM holds the lock (lock state 1).
  HRESULT IsDataSetLocked(VARIANT_BOOL* locked) override {
    if (locked == nullptr) return E_POINTER;
    DataSetHandler* handler = _DeviceDtm->GetDataSetHandler();
    *locked = (handler != nullptr && handler->LockState() == 1) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }

  // ---------------------------------------------------------------------
  // IGenericAuditTrail, ITypeInfoProvider
  // ---------------------------------------------------------------------
  HRESULT StartAuditSequence(VARIANT_BOOL* result) override {
    ModuleContextScope context;
    return _DeviceDtm->StartAuditSequence(result);
  }
  HRESULT EndAuditSequence(VARIANT_BOOL* result) override {
    ModuleContextScope context;
    return _DeviceDtm->EndAuditSequence(result);
  }
  HRESULT AuditTrailEvent(BSTR auditTrailXml) override {
    ModuleContextScope context;
    return _DeviceDtm->AuditTrailEvent(auditTrailXml);
  }
  HRESULT GetRecordInfo(BSTR typeName, IRecordInfo** recordInfo) override {
    ModuleContextScope context;
    return _DeviceDtm->GetRecordInfo(typeName, recordInfo);
  }

  // ---------------------------------------------------------------------
  // IDtmDataExchange: completions of the DTM object's own reads
  // ---------------------------------------------------------------------
  HRESULT ReadAsyncCallback(SAFEARRAY* results, BSTR requestId, ULONG status) override {
    return _DeviceDtm->OnInternalReadCompleted(results, requestId, status);
  }
  // The DTM object queues no writes of its own.
  HRESULT WriteAsyncCallback(SAFEARRAY*, BSTR, ULONG) override { return S_FALSE; }

  // ---------------------------------------------------------------------
  // IGenericDtmExternal (the external method host)
  // ---------------------------------------------------------------------
  HRESULT GetFunctionCallDocument(INT functionId, BSTR* functionCallXml) override {
    ModuleContextScope context;
    BlockEntryLog trace("DtmImpl::GetFunctionCallDocument");
    return _DeviceDtm->GetFunctionCallDocument(functionId, functionCallXml);
  }
  HRESULT GetMeta(INT functionId, BSTR* text) override {
    ModuleContextScope context;
    BlockEntryLog trace("DtmImpl::GetMeta");
    return _DeviceDtm->GetMeta(functionId, text);
  }
  HRESULT RegisterMethodHost(IUnknown* host, BSTR invokeId, INT functionId) override {
    ModuleContextScope context;
    BlockEntryLog trace("DtmImpl::RegisterMethodHost");
    return _DeviceDtm->RegisterMethodHost(host, invokeId, functionId);
  }
  HRESULT UnRegisterMethodHost(BSTR invokeId) override {
    ModuleContextScope context;
    BlockEntryLog trace("DtmImpl::UnRegisterMethodHost");
    return _DeviceDtm->UnRegisterMethodHost(invokeId);
  }
  HRESULT GetMethodHostByFunctionId(INT functionId, IUnknown** host) override {
    ModuleContextScope context;
    BlockEntryLog trace("DtmImpl::GetMethodHostByFunctionId");
    return _DeviceDtm->GetMethodHostByInvokeId(functionId, host);
  }
  HRESULT IsPrivateDialogEnabled(VARIANT_BOOL* enabled) override {
    ModuleContextScope context;
    BlockEntryLog trace("DtmImpl::IsPrivateDialogEnabled");
    return _DeviceDtm->IsPrivateDialogEnabled(enabled);
  }

 protected:
  // The device DTM object. Created by the concrete class's constructor and
  // destroyed by its destructor; set for the whole life of the COM object.
  CDeviceDtmBase* _DeviceDtm = nullptr;

 private:
  // The non-delegating IUnknown an outer object holds when aggregated.
  class InnerUnknown final : public IUnknown {
   public:
    explicit InnerUnknown(DtmImpl* owner) : owner_(owner) {}
    HRESULT QueryInterface(REFIID riid, void** object) override { return owner_->InternalQueryInterface(riid, object); }
    ULONG AddRef() override { return owner_->InternalAddRef(); }
    ULONG Release() override { return owner_->InternalRelease(); }

   private:
    DtmImpl* owner_;
  };

  template <class... Map>
  bool FindInMap(REFIID riid, void** object) {
    return ((riid == uuidof<Map>() ? (*object = static_cast<Map*>(this), true) : false) || ...);
  }

  std::atomic<ULONG> _RefCount{0};
  IUnknown* _Outer = nullptr;  // not counted: the outer object owns this one
  InnerUnknown _Inner;
};

// ---------------------------------------------------------------------------
// Class-object glue of a server library
// ---------------------------------------------------------------------------

// Creates DTM objects of class T (a DtmImpl): creation, the outer unknown
// when aggregated (which must ask for IUnknown), T::FinalConstruct with a
// reference held, then the requested interface.
template <class T>
class DtmClassFactory final : public IClassFactory {
 public:
  DtmClassFactory() { dtmimpl::ModuleAddRef(); }

  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (!(riid == uuidof<IUnknown>()) && !(riid == uuidof<IClassFactory>())) return E_NOINTERFACE;
    *object = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (outer != nullptr && !(riid == uuidof<IUnknown>())) return CLASS_E_NOAGGREGATION;
    T* created = nullptr;
    try {
      created = new T();
    } catch (const com::ComError& error) {
      return error.Error();
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    created->SetOuterUnknown(outer);
    IUnknown* inner = created->GetInnerUnknown();
    inner->AddRef();  // held across final construction
    HRESULT hr = created->FinalConstruct();
    if (SUCCEEDED(hr)) hr = inner->QueryInterface(riid, object);
    inner->Release();
    return hr;
  }
  HRESULT LockServer(BOOL lock) override {
    lock ? dtmimpl::ModuleAddRef() : dtmimpl::ModuleRelease();
    return S_OK;
  }

 private:
  ~DtmClassFactory() { dtmimpl::ModuleRelease(); }
  std::atomic<ULONG> refs_{0};
};

// DllGetClassObject for one DTM class T.
template <class T>
HRESULT GetDtmClassObject(REFCLSID requested, REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (!(requested == T::GetObjectCLSID())) return CLASS_E_CLASSNOTAVAILABLE;
  com::ComPtr<DtmClassFactory<T>> factory(new DtmClassFactory<T>());
  return factory->QueryInterface(riid, object);
}

// DllCanUnloadNow of a server library: S_OK when no DTM object, class
// factory or server lock of this library is alive.
HRESULT CanUnloadDtmServer();

// DllRegisterServer / DllUnregisterServer of a server library: registers the
// class with the file of the library this copy of DtmLib is linked into and
// the threading model of T.
template <class T>
HRESULT RegisterDtmClass(com::ServerClass serverClass) {
  serverClass.clsid = T::GetObjectCLSID();
  serverClass.threadingModel = T::ThreadingModel::kRegistryName;
  return com::RegisterServerClass(serverClass, ThisServerFile());
}
template <class T>
HRESULT UnregisterDtmClass(com::ServerClass serverClass) {
  serverClass.clsid = T::GetObjectCLSID();
  return com::UnregisterServerClass(serverClass);
}

}  // namespace DtmLib
