// DtmGuiContainerBase: everything of a user-interface container that does not
// depend on its concrete class. DtmGuiImpl<T, ClassId> (DtmGuiImpl.h) adds
// only the class-level parts (identity, dialog template, class name).
//
// What a container is: the object the frame embeds for one function call.
// The frame creates it by ProgID, sets its site and activates it
// (IOleObject::DoVerb with the frame window as parent: the container window
// is created from the class's dialog template), then calls
// IDtmActiveXControl::Init. Init does the cheap work and posts WM_USER+0x14D
// to the container window; handling that message resolves the use case, reads
// the items its features depend on (asynchronously) and then creates the
// page object (property sheet or method wizard) by run-time class from the
// device library's page registry, sized to its content and scrolled inside
// the container window. PrepareToRelease refuses while requests are under way
// or the user keeps unsaved edits, and otherwise tears everything down in a
// fixed order.
//
// To pages the container is their DtmGui; to controls and the DTM object it
// is IDtmContainerControl; to the frame IDtmActiveXControl; to the DTM
// object's transaction manager IDtmDataExchange (completions arrive through
// a Global Interface Table proxy and run on this thread).
//
// Home thread: the frame's user-interface thread (single-threaded
// apartment); every method and every window message runs there.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CoreLib/DtmLib/Configuration/DtmConfigurationHelper.h"
#include "CoreLib/DtmLib/Gui/ContainerDataExchange.h"
#include "CoreLib/DtmLib/Gui/ContainerSite.h"
#include "CoreLib/DtmLib/Gui/DtmGui.h"
#include "CoreLib/DtmLib/ReadWrite.h"
#include "interfaces/DtmContainerControl.h"
#include "interfaces/GenericDtm.h"
#include "platform/com/bstr.h"
#include "platform/com/dualdispatch.h"
#include "platform/com/oleview.h"
#include "platform/com/persist.h"
#include "platform/fdt/Dtm.h"
#include "platform/fdt/FdtFrame.h"
#include "platform/ui/control_host.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/wnd.h"
#include "platform/win/sync.h"

struct _DTMFunctionCall;

namespace DtmLib {

class CDtmWindow;
class UseCaseDefinition;
class CNavigationWindow;

namespace containers {
// The type libraries describing the container's dual interfaces.
inline constexpr com::TypeLibraryFile kFdtTypeLibrary{
    L"FdtDtm.tlb", {0x036D1471, 0x387B, 0x11D4, {0x86, 0xE1, 0x00, 0xE0, 0x98, 0x72, 0x70, 0xB9}}, 1, 0};
inline constexpr com::TypeLibraryFile kGenericDtmTypeLibrary{L"GenericDtm.tlb", LIBID_GenericDtm, 1, 0};
}  // namespace containers

// Window messages of the containers.
inline constexpr UINT kContainerInitMessage = 0x54D;          // WM_USER+0x14D: deferred start-up
inline constexpr UINT kMethodHostCloseMessage = 12035;        // to the method host's window
// OLEMISC of every container class (recompose on resize, can't link inside,
// inside-out, activate when visible, set client site first).
inline constexpr DWORD kContainerOleMisc = 131473;
// The least time-out of a synchronous request, in milliseconds.
inline constexpr unsigned kContainerTransactionTimeOut = 180000;

// What the class adds to its container: its dialog template, the module
// holding it, the name its log records carry.
struct ContainerClassInfo {
  const CLSID* classId;
  UINT dialogTemplateId;
  HMODULE resourceModule;
  const char* className;
};

class DtmGuiContainerBase : public com::DualInterface<IDtmActiveXControl, containers::kFdtTypeLibrary>,
                            public com::DualInterface<IDtmContainerControl, containers::kGenericDtmTypeLibrary>,
                            public com::DualInterface<IDtmContainerControl1, containers::kGenericDtmTypeLibrary>,
                            public com::DualInterface<IDtmDataExchange, containers::kGenericDtmTypeLibrary>,
                            public IViewObjectEx,
                            public IOleInPlaceObjectWindowless,
                            public IOleInPlaceActiveObject,
                            public IOleControl,
                            public IOleObject,
                            public IPersistStreamInit,
                            public DtmGui,
                            public ReadWriteCallbackInterface {
 public:
  explicit DtmGuiContainerBase(const ContainerClassInfo& info);
  ~DtmGuiContainerBase() override;
  DtmGuiContainerBase(const DtmGuiContainerBase&) = delete;
  DtmGuiContainerBase& operator=(const DtmGuiContainerBase&) = delete;

  // IUnknown (one identity for every interface; plain counter on the home thread).
  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;

  // IDtmActiveXControl
  HRESULT Init(BSTR invokeId, BSTR functionCall, IDtm* dtm, VARIANT_BOOL* result) override;
  HRESULT PrepareToRelease(VARIANT_BOOL* result) override;

  // Own virtual operations, in this order (the navigation containers replace some).
  virtual void UnInitialize() {}
  virtual bool IsReady() { return true; }  // reserved; nothing calls it
  virtual void InitmateFrameAppToCloseActiveXControl();
  virtual void InitmateMethodHostToCloseActiveXControl();
  virtual void InitmateDtmBoCloseingActiveXControl();
  virtual void StopSubscription();
  // The object's own IUnknown (a reference for the caller); every class supplies it.
  virtual com::ComPtr<IUnknown> OCXGetIUnknown();
  virtual void SetCurrentModule() {}
  virtual int InitializeControl();
  virtual int UnInitializeControl();

  // IDtmContainerControl
  HRESULT UserValueChanged(IDtmControl* control) override;
  HRESULT GetInvokeID(BSTR* invokeId) override;
  HRESULT Notify(INT code) override;
  HRESULT NotifyPage(INT code, BSTR pageName, INT value) override;
  HRESULT GetFunctionId(INT* functionId) override;
  HRESULT RefreshWindow() override;
  HRESULT RefreshItems(SAFEARRAY** items) override;
  HRESULT LaunchUI(INT functionId) override;
  HRESULT IsChangingView(VARIANT_BOOL* changing) override;
  // IDtmContainerControl1
  HRESULT CloseContainerControl() override;
  // IDtmDataExchange
  HRESULT ReadAsyncCallback(SAFEARRAY* results, BSTR requestId, ULONG status) override;
  HRESULT WriteAsyncCallback(SAFEARRAY* results, BSTR requestId, ULONG status) override;

  // IOleObject: activation creates the container window from the class's
  // dialog template as a child of the given parent.
  HRESULT SetClientSite(IOleClientSite* site) override;
  HRESULT GetClientSite(IOleClientSite** site) override;
  HRESULT SetHostNames(LPCWSTR, LPCWSTR) override { return S_OK; }
  HRESULT Close(DWORD saveOption) override;
  HRESULT SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
  HRESULT GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
  HRESULT InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
  HRESULT GetClipboardData(DWORD, IDataObject**) override { return E_NOTIMPL; }
  HRESULT DoVerb(LONG verb, MSG* msg, IOleClientSite* site, LONG index, HWND parent, LPCRECT position) override;
  HRESULT EnumVerbs(IEnumOLEVERB**) override { return E_NOTIMPL; }
  HRESULT Update() override { return S_OK; }
  HRESULT IsUpToDate() override { return S_OK; }
  HRESULT GetUserClassID(CLSID* clsid) override;
  HRESULT GetUserType(DWORD, LPWSTR*) override { return E_NOTIMPL; }
  HRESULT SetExtent(DWORD aspect, SIZEL* size) override;
  HRESULT GetExtent(DWORD aspect, SIZEL* size) override;
  HRESULT Advise(IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
  HRESULT Unadvise(DWORD) override { return E_NOTIMPL; }
  HRESULT EnumAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
  HRESULT GetMiscStatus(DWORD aspect, DWORD* status) override;
  HRESULT SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }

  // IViewObject, IViewObject2, IViewObjectEx: Draw paints the container
  // window and everything it shows into the given device context, at the
  // top left of the bounds; the extent is IOleObject's.
  HRESULT Draw(DWORD drawAspect, LONG index, void* aspect, DVTARGETDEVICE* targetDevice, HDC targetContext,
               HDC drawContext, LPCRECTL bounds, LPCRECTL windowBounds, ContinueFunction keepDrawing,
               ULONG_PTR keepDrawingArgument) override;
  HRESULT GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, LOGPALETTE** colorSet) override;
  HRESULT Freeze(DWORD, LONG, void*, DWORD*) override { return E_NOTIMPL; }
  HRESULT Unfreeze(DWORD) override { return E_NOTIMPL; }
  HRESULT SetAdvise(DWORD, DWORD, IAdviseSink*) override { return E_NOTIMPL; }
  HRESULT GetAdvise(DWORD*, DWORD*, IAdviseSink**) override { return E_NOTIMPL; }
  HRESULT GetExtent(DWORD drawAspect, LONG index, DVTARGETDEVICE* targetDevice, SIZEL* size) override;
  HRESULT GetRect(DWORD aspect, RECTL* rect) override;
  HRESULT GetViewStatus(DWORD* status) override;
  HRESULT QueryHitPoint(DWORD aspect, LPCRECT bounds, POINT location, LONG closeHint, DWORD* hitResult) override;
  HRESULT QueryHitRect(DWORD aspect, LPCRECT bounds, LPCRECT location, LONG closeHint, DWORD* hitResult) override;
  HRESULT GetNaturalExtent(DWORD, LONG, DVTARGETDEVICE*, HDC, void*, SIZEL*) override { return E_NOTIMPL; }

  // IOleWindow (of the in-place and the active object): the container window.
  HRESULT GetWindow(HWND* window) override;
  HRESULT ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  // IOleInPlaceObject, IOleInPlaceObjectWindowless: a windowed object.
  HRESULT InPlaceDeactivate() override { return S_OK; }
  HRESULT UIDeactivate() override { return S_OK; }
  HRESULT SetObjectRects(LPCRECT position, LPCRECT clip) override;
  HRESULT ReactivateAndUndo() override { return E_NOTIMPL; }
  HRESULT OnWindowMessage(UINT, WPARAM, LPARAM, LRESULT*) override { return S_FALSE; }
  HRESULT GetDropTarget(IDropTarget** target) override;
  // IOleInPlaceActiveObject: no accelerators, no borders of its own.
  HRESULT TranslateAccelerator(LPMSG) override { return S_FALSE; }
  HRESULT OnFrameWindowActivate(BOOL) override { return S_OK; }
  HRESULT OnDocWindowActivate(BOOL) override { return S_OK; }
  HRESULT ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override { return S_OK; }
  HRESULT EnableModeless(BOOL) override { return S_OK; }
  // IOleControl: no mnemonics; ambient changes and frozen events change nothing.
  HRESULT GetControlInfo(CONTROLINFO* info) override;
  HRESULT OnMnemonic(MSG*) override { return E_NOTIMPL; }
  HRESULT OnAmbientPropertyChange(DISPID) override { return S_OK; }
  HRESULT FreezeEvents(BOOL) override { return S_OK; }

  // IPersistStreamInit: a container keeps no persisted state.
  HRESULT GetClassID(CLSID* classId) override { return GetUserClassID(classId); }
  HRESULT IsDirty() override { return S_FALSE; }
  HRESULT Load(IStream*) override { return S_OK; }
  HRESULT Save(IStream*, BOOL) override { return S_OK; }
  HRESULT GetSizeMax(ULONGLONG* size) override;
  HRESULT InitNew() override { return S_OK; }

  // DtmGui (the data operations forward to the container's data exchange).
  StatusCode ReadItems(const ItemCollection& items, ItemValueResultCollection& results) override;
  StatusCode ReadDataFromCache(const ItemCollection& items, ItemValueResultCollection& results) override;
  StatusCode WriteDataToCache(ItemValueCollection values) override;
  void Close() override;
  void Launch() override;
  long Read(SAFEARRAY* items, std::wstring requestId, Callback* callback, int priority) override;
  long Write(SAFEARRAY* values, std::wstring requestId, Callback* callback, int priority) override;
  void CancelCallback(std::wstring requestId) override;
  void ShowUserDialog(BSTR icon, BSTR buttons, BSTR defaultButton, BSTR title, BSTR message,
                      BSTR* pressed) override;
  long WriteItemsAsync(ItemValueCollection& values, ItemResultCollection& results,
                       ReadWriteCallbackInterface* callback) override;
  long ReadItem(std::wstring requestId, Item& item, ItemValueResult& result) override;
  long ReadItem(Item& item, ItemValueResult& result) override;
  long ReadItems(std::wstring requestId, ItemCollection& items, ItemValueResultCollection& results) override;
  long ReadItems(ItemCollection& items, ItemValueResultCollection& results) override;
  long WriteItem(ItemValue& value, ItemResult& result) override;
  long WriteItems(ItemValueCollection& values, ItemResultCollection& results) override;
  ItemCollection GetFeatureRelationItems(std::vector<std::wstring>& features) override;
  ItemCollection GetFeatureRelationItems(std::wstring features) override;
  // A comma-separated list of feature names, trimmed, empty parts dropped.
  static std::vector<std::wstring> SplitFeatureList(std::wstring features);
  int CheckConnection() override;
  bool IsDeviceConnected() override;
  using DtmGui::ReadItem;

  // ReadWriteCallbackInterface: the start-up read's completion.
  void ReadCallbackFunc(ItemValueResultCollection& results, std::wstring& context, StatusCode status) override;
  void CreateViewAfterStartupRead(const std::wstring& context);
  // An error of the deferred start-up or of the page creation: logged, the
  // start-up marks cleared (so the container can be released), and shown.
  void ReportStartupFailure(const char* where, HRESULT hr, const std::wstring& description);
  void WriteCallbackFunc(ItemResultCollection&, std::wstring, StatusCode) override {}

  // The container window's messages, in the order of the message maps: the
  // class's own map (ClassMessageMap), then the container's (completions,
  // deferred start-up). True when handled, with its result.
  bool ProcessWindowMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

  // Internal operations (also used by the navigation containers).
  LRESULT OnInitActiveX(BOOL& handled);
  SHORT Initialize();
  SHORT CreateView();
  UseCaseDefinition* GetUseCaseDefinition();
  void PrepareToLaunch();
  int CreateRuntimeContainer();
  SIZE GetMaxSize();
  static SIZE GetDialogSize(const std::wstring& modulePath, SHORT dialogId);
  void ResizeRuntimeContainer();
  LRESULT OnSize();
  LRESULT OnMove();
  LRESULT OnSetCursor();
  LRESULT OnHScroll(WPARAM wParam);
  LRESULT OnVScroll(WPARAM wParam);
  void FinalClose();
  // The teardown of a container whose window or IOleObject::Close ends
  // without an accepted release (the frame dropped it after refusals): the
  // same steps as an accepted release, so that the page, its controls and
  // the DTM object's hold on the container go. Once; nothing after an
  // accepted release.
  void TearDownWithoutRelease(const char* path);
  int SaveDirtyItems();
  void HandleUserValueChanged(IDtmControl* control);
  void ShowIOInProgressMessage();
  void ShowMethodInProgressMessage();
  void CancelAllCallbacks();
  // The container's own window (null before activation).
  HWND ContainerWindow() const { return m_hWnd; }

 protected:
  // The class's own message map (Part of the class, e.g. the method
  // container's WM_MOVE and command 6201); the default handles the screen
  // containers' WM_SIZE, scroll and cursor messages.
  virtual bool ClassMessageMap(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
  // Ends the current process (inside the method host only).
  virtual void EndProcess();

  bool IsIdleForRelease() const;
  bool IsIdleForClose() const;
  // The localised text of a key (the key itself when the DTM object has none).
  std::wstring GetString(const wchar_t* key);
  void PublishUserInterface(const std::wstring& value);

 public:
  // Members (the container's own and those its navigation variant and tests read).
  com::Bstr _InvokeId;
  com::Bstr _SystemTag;
  SHORT _FunctionId = 0;
  com::ComPtr<IGenericDtm> _GenericDtmPtr;
  com::ComPtr<IGenericDtm2> _GenericDtm2Ptr;
  com::ComPtr<IFdtContainer> _ContainerPtr;
  com::ComPtr<IDtmEvents> _EventsPtr;
  com::ComPtr<IUnknown> _CommunicationPtr;
  com::ComPtr<_DTMFunctionCall> _FunctionCallPtr;
  DtmConfigurationHelper _ConfigurationHelper;
  UseCaseDefinition* _UseCaseDefinition = nullptr;
  std::wstring _OperationalMode;
  std::wstring _UserLevel;
  std::wstring _ApplicationPath;
  std::wstring _AppDataPath;
  CWnd* _ContainerWnd = nullptr;
  ScrollHelper* _ScrollHelper = nullptr;
  CWnd* _Window = nullptr;
  CDtmWindow* _DtmWindow = nullptr;
  CNavigationWindow* _NavigationWindow = nullptr;
  int _PageLeftOffset = 0;
  int _NavigationPaneWidth = 0;
  std::wstring _CurrentModule;
  std::wstring _PrepareToLaunchUseCase;
  unsigned _TransactionTimeOut = kContainerTransactionTimeOut;
  bool _IsOwnMethodHost = false;
  HANDLE _MethodMutex = nullptr;
  bool _IsInitializing = false;
  bool _DirtyItemsHandled = false;
  // Set when a release was accepted or the teardown ran without one.
  bool _TornDown = false;
  int _CloseAttempts = 0;
  std::map<std::wstring, int> _MessageBoxFlags;
  // The requests in flight and their completions (reads, writes, counters,
  // whether requests are still accepted).
  ContainerDataExchange _DataExchange;

 protected:
  const ContainerClassInfo _ClassInfo;
  HWND m_hWnd = nullptr;
  com::ComPtr<IOleClientSite> _ClientSite;
  SIZEL _Extent;
  ULONG _RefCount = 0;
};

}  // namespace DtmLib
