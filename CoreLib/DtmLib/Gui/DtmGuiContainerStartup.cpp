// The container object, its activation, Init and the deferred start-up that
// ends with the page object shown; sizing, scrolling and the cursor.
#include <algorithm>
#include <sstream>

#include "CoreLib/DtmLib/Binder.h"
#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Configuration/CallbackDefinitions.h"
#include "CoreLib/DtmLib/Configuration/DeviceInformationDefinition.h"
#include "CoreLib/DtmLib/Configuration/ScreenDefinition.h"
#include "CoreLib/DtmLib/Configuration/UseCaseDefinition.h"
#include "CoreLib/DtmLib/Gui/CDtmWindow.h"
#include "CoreLib/DtmLib/Gui/DtmGuiContainerBase.h"
#include "CoreLib/DtmLib/Gui/DtmMethodWizard.h"
#include "CoreLib/DtmLib/Gui/MethodLaunch.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/Logging.h"
#include "CoreLib/DtmLib/ModuleContext.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "interfaces/XmlObject.h"
#include "platform/com/variant.h"
#include "platform/log.h"
#include "platform/ui/dialog.h"
#include "platform/ui/wnd.h"
#include "platform/win/message.h"
#include "platform/win/module.h"
#include "xmldocs/generic/DTMFunctionCall.h"

namespace DtmLib {

namespace {

// The margin kept below the lowest control of the sheet (its buttons).
constexpr int kSheetBottomMargin = 7;

// The container window's object: every message goes through the container's
// message maps first, then the window's own procedure.
class ContainerWindowObject : public CWnd {
 public:
  // Holds a plain pointer to the container, so this object has to be detached from its window
  // before the container goes; the destructor and Close both do that.
  explicit ContainerWindowObject(DtmGuiContainerBase* owner) : owner_(owner) {}
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    LRESULT result = 0;
    // A message the container reports as handled ends here with its result and does not reach the
    // window's own procedure.
    if (owner_ != nullptr && owner_->ProcessWindowMessage(message, wParam, lParam, result)) return result;
    return CWnd::WindowProc(message, wParam, lParam);
  }

 private:
  DtmGuiContainerBase* owner_;
};

// The names a use case's start-up read covers: its features, then the
// includeIf text of each screen info, all trimmed, empty pieces dropped.
std::vector<std::wstring> ContainerLaunchFeatureNames(UseCaseDefinition& useCase) {
  // With the features "A, B" and one screen whose includeIf is "C", the list becomes A, B, C. The
  // feature text is split at commas, whereas an includeIf text is taken whole as one name.
  std::vector<std::wstring> names = DtmGuiContainerBase::SplitFeatureList(useCase.GetFeatures());
  for (ConfigurationElementDefinition* child : useCase.GetChildren()) {
    if (child == nullptr) continue;
    auto* info = dynamic_cast<ScreenInfo*>(child);
    // A child that is not a ScreenInfo is asked for the raw attribute, so both kinds of element
    // contribute.
    std::wstring includeIf = TrimString(info != nullptr ? info->GetIncludeIf() : child->GetAttribute(L"includeIf"));
    if (!includeIf.empty()) names.push_back(includeIf);
  }
  return names;
}

}  // namespace

// The exchange takes the class name from the parameter and not from _ClassInfo, so the order in
// which the two members are built does not matter.
DtmGuiContainerBase::DtmGuiContainerBase(const ContainerClassInfo& info) : _DataExchange(*this, info.className), _ClassInfo(info) {
  // Makes the container the target of the start-up read; its ReadCallbackFunc goes on with
  // creating the page.
  _DataExchange.SetStartupTarget(this);
  _WriteInProgress = false;
  _ReadInProgress = false;
  _ViewCreationInProgress = false;
  // One map holds two kinds of Windows numbers. The message and buttons names are MessageBox flags
  // that can be added, such as messageStop with buttonsOk = 16 + 0. The button names are the ids
  // of pressed buttons, such as buttonYes = 6. Equal numbers, like buttonsYesNo and buttonRetry
  // with 4, are told apart by name only.
  _MessageBoxFlags = {{L"messageExclamation", 48}, {L"messageInformation", 64}, {L"messageQuestion", 32},
                      {L"messageStop", 16},        {L"buttonsAbortRetryIgnore", 2}, {L"buttonsOk", 0},
                      {L"buttonsOkCancel", 1},     {L"buttonsRetryCancel", 5},  {L"buttonsYesNo", 4},
                      {L"buttonsYesNoCancel", 3},  {L"buttonAbort", 3},         {L"buttonRetry", 4},
                      {L"buttonIgnore", 5},        {L"buttonOk", 1},            {L"buttonCancel", 2},
                      {L"buttonYes", 6},           {L"buttonNo", 7}};
  // The natural extent: the size of the class's dialog template.
  if (const platform::ui::DialogTemplate* dialog =
          platform::ui::FindDialogTemplate(_ClassInfo.resourceModule, _ClassInfo.dialogTemplateId)) {
    // OLE extents are measured in hundredths of a millimetre, so the template's dialog units go
    // through pixels to HIMETRIC. Without a template the extent keeps its initial value.
    _Extent.cx = platform::ui::PixelsToHimetric(platform::ui::DialogUnitsToPixelsX(dialog->cx));
    _Extent.cy = platform::ui::PixelsToHimetric(platform::ui::DialogUnitsToPixelsY(dialog->cy));
  }
}

DtmGuiContainerBase::~DtmGuiContainerBase() {
  // The window stays (its parent, the frame's window, destroys it); only the
  // container's objects on it go.
  try {
    if (_ContainerWnd != nullptr) {
      // The scroll helper lets go first, while the window object it was attached to still exists.
      // Detach then separates that object from the window, so that deleting it leaves the window
      // itself alone.
      if (_ScrollHelper != nullptr) _ScrollHelper->DetachWnd();
      _ContainerWnd->Detach();
      delete _ContainerWnd;
      _ContainerWnd = nullptr;
    }
    delete _ScrollHelper;
    _ScrollHelper = nullptr;
    if (_DtmWindow != nullptr) {
      // A page still shown (release never accepted): it goes with its window.
      _DtmWindow->DestroyWindow();
      // The page was given plain pointers to the container, its configuration helper and the DTM
      // object, so it has to go before the interface pointers below are reset.
      delete _DtmWindow;
      _DtmWindow = nullptr;
      _Window = nullptr;
    }
    // The definition comes from the configuration helper and is not owned here, hence it is
    // cleared and not deleted.
    _UseCaseDefinition = nullptr;
    _ContainerPtr.Reset();
    _EventsPtr.Reset();
    _GenericDtmPtr.Reset();
    _GenericDtm2Ptr.Reset();
  } catch (...) {
  }
  // Stands outside the try block so that the handle is closed even if something above threw.
  if (_MethodMutex != nullptr) CloseHandle(_MethodMutex);
  m_hWnd = nullptr;
}

// ---------------------------------------------------------------------------
// IUnknown
// ---------------------------------------------------------------------------

HRESULT DtmGuiContainerBase::QueryInterface(REFIID riid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  IUnknown* answer = nullptr;
  // COM requires one fixed IUnknown pointer per object. The class has several interface bases, so
  // the identity is always taken through IDtmActiveXControl; another path here would break
  // comparisons of identity.
  if (riid == uuidof<IUnknown>() || riid == uuidof<IDispatch>() || riid == uuidof<IDtmActiveXControl>()) {
    answer = static_cast<IDtmActiveXControl*>(this);
  } else if (riid == uuidof<IDtmContainerControl>()) {
    answer = static_cast<IDtmContainerControl*>(this);
  } else if (riid == uuidof<IDtmContainerControl1>()) {
    answer = static_cast<IDtmContainerControl1*>(this);
  } else if (riid == uuidof<IDtmDataExchange>()) {
    answer = static_cast<IDtmDataExchange*>(this);
  } else if (riid == uuidof<IViewObjectEx>() || riid == uuidof<IViewObject2>() || riid == uuidof<IViewObject>()) {
    // The two older view interfaces are bases of IViewObjectEx, so one pointer serves all three.
    // The windowless in-place interface covers IOleInPlaceObject in the same way.
    answer = static_cast<IViewObjectEx*>(this);
  } else if (riid == uuidof<IOleInPlaceObjectWindowless>() || riid == uuidof<IOleInPlaceObject>()) {
    answer = static_cast<IOleInPlaceObjectWindowless*>(this);
  } else if (riid == uuidof<IOleInPlaceActiveObject>()) {
    answer = static_cast<IOleInPlaceActiveObject*>(this);
  } else if (riid == uuidof<IOleControl>()) {
    answer = static_cast<IOleControl*>(this);
  } else if (riid == uuidof<IOleObject>()) {
    answer = static_cast<IOleObject*>(this);
  } else if (riid == uuidof<IPersistStreamInit>()) {
    answer = static_cast<IPersistStreamInit*>(this);
  } else {
    // The caller's pointer was already set to null above, as COM asks for an unsupported
    // interface.
    return E_NOINTERFACE;
  }
  // The reference handed out is counted on behalf of the caller, who has to release it.
  answer->AddRef();
  *object = answer;
  return S_OK;
}

ULONG DtmGuiContainerBase::AddRef() {
  ModuleContextScope context;
  return ++_RefCount;
}

ULONG DtmGuiContainerBase::Release() {
  ModuleContextScope context;
  // The count is kept in a local because the object no longer exists after the delete; nothing
  // below may touch a member.
  const ULONG left = --_RefCount;
  if (left == 0) delete this;
  return left;
}

// Fallback that logs and returns an empty pointer. Init then finds no IDispatch, logs that too,
// and registers a null control with the DTM object.
com::ComPtr<IUnknown> DtmGuiContainerBase::OCXGetIUnknown() {
  DTM_LOG_ERROR("DtmGuiImpl::OCXGetIUnknown must be provided by the container class " << _ClassInfo.className);
  return {};
}

// ---------------------------------------------------------------------------
// IOleObject: activation
// ---------------------------------------------------------------------------

HRESULT DtmGuiContainerBase::SetClientSite(IOleClientSite* site) {
  // Replaces any earlier site; a null argument leaves the container without one, in which case
  // Init skips the size request.
  _ClientSite = com::ComPtr<IOleClientSite>(site);
  return S_OK;
}

HRESULT DtmGuiContainerBase::GetClientSite(IOleClientSite** site) {
  if (site == nullptr) return E_POINTER;
  *site = _ClientSite.get();
  // The caller receives its own reference. Having no site is not an error: the answer is S_OK with
  // a null pointer.
  if (*site != nullptr) (*site)->AddRef();
  return S_OK;
}

HRESULT DtmGuiContainerBase::DoVerb(LONG verb, MSG*, IOleClientSite* site, LONG, HWND parent, LPCRECT position) {
  // Only showing and in-place activation are supported, and both lead to the same dialog creation.
  if (verb != OLEIVERB_SHOW && verb != OLEIVERB_INPLACEACTIVATE) return E_NOTIMPL;
  // A site set earlier through SetClientSite is kept; the one passed with the verb only fills a
  // gap.
  if (site != nullptr && !_ClientSite) _ClientSite = com::ComPtr<IOleClientSite>(site);
  // Repeated activation ends here, so the window is created once and is neither moved nor shown
  // again.
  if (m_hWnd != nullptr && IsWindow(m_hWnd)) return S_OK;
  const platform::ui::DialogTemplate* dialog =
      platform::ui::FindDialogTemplate(_ClassInfo.resourceModule, _ClassInfo.dialogTemplateId);
  if (dialog == nullptr) {
    DTM_LOG_ERROR("IDtmActiveXControl::DoVerb no dialog template " << _ClassInfo.dialogTemplateId << " for "
                                                                    << _ClassInfo.className);
    return E_FAIL;
  }
  // Init subclasses this window and gives up without it, so activation has to come before Init.
  m_hWnd = platform::ui::CreateDialogFromTemplate(*dialog, nullptr, parent);
  if (m_hWnd == nullptr) return E_FAIL;
  // Without a rectangle the dialog stays where its template put it. Otherwise the two corners are
  // turned into a position and a size.
  if (position != nullptr) {
    MoveWindow(m_hWnd, position->left, position->top, position->right - position->left,
               position->bottom - position->top, TRUE);
  }
  ShowWindow(m_hWnd, SW_SHOW);
  return S_OK;
}

HRESULT DtmGuiContainerBase::Close(DWORD) {
  // Closed without an accepted release: torn down here, or it would keep
  // its page and the DTM object alive for ever.
  TearDownWithoutRelease("Close");
  if (m_hWnd != nullptr && IsWindow(m_hWnd)) {
    // The container's window object is detached before the window is destroyed, so WM_DESTROY no
    // longer reaches ProcessWindowMessage, which would start the teardown a second time. The
    // scroll helper is only detached here; the destructor deletes it.
    if (_ContainerWnd != nullptr) {
      if (_ScrollHelper != nullptr) _ScrollHelper->DetachWnd();
      _ContainerWnd->Detach();
      delete _ContainerWnd;
      _ContainerWnd = nullptr;
    }
    ::DestroyWindow(m_hWnd);
  }
  // Cleared even if the window was already gone, so later calls that test the handle do nothing.
  m_hWnd = nullptr;
  return S_OK;
}

HRESULT DtmGuiContainerBase::GetUserClassID(CLSID* clsid) {
  if (clsid == nullptr) return E_POINTER;
  *clsid = *_ClassInfo.classId;
  return S_OK;
}

HRESULT DtmGuiContainerBase::SetExtent(DWORD aspect, SIZEL* size) {
  if (size == nullptr) return E_POINTER;
  // Only the content aspect has a size here; thumbnail, icon and print aspects are refused.
  if (aspect != DVASPECT_CONTENT) return E_FAIL;
  // Only the figure is remembered, in the HIMETRIC units of the interface. No window is resized.
  _Extent = *size;
  return S_OK;
}

HRESULT DtmGuiContainerBase::GetExtent(DWORD aspect, SIZEL* size) {
  if (size == nullptr) return E_POINTER;
  if (aspect != DVASPECT_CONTENT) return E_FAIL;
  *size = _Extent;
  return S_OK;
}

HRESULT DtmGuiContainerBase::GetMiscStatus(DWORD, DWORD* status) {
  if (status == nullptr) return E_POINTER;
  *status = kContainerOleMisc;
  return S_OK;
}

HRESULT DtmGuiContainerBase::GetSizeMax(ULONGLONG* size) {
  if (size == nullptr) return E_POINTER;
  *size = 0;
  return S_OK;
}

// ---------------------------------------------------------------------------
// Init
// ---------------------------------------------------------------------------

HRESULT DtmGuiContainerBase::Init(BSTR invokeId, BSTR functionCall, IDtm* dtm, VARIANT_BOOL* result) {
  ModuleContextScope context;
  BlockEntryLog trace("IDtmActiveXControl::Init");
  // A null result pointer is the one case that returns an error code. Every other outcome returns
  // S_OK, and success or failure is told through the result, which stays VARIANT_FALSE on each
  // early return below.
  if (result == nullptr) return E_POINTER;
  *result = VARIANT_FALSE;
  try {
    // The copy is made by length, so characters after an embedded null survive, and Attach takes
    // over the newly allocated string. A null id stays null.
    _InvokeId = com::Bstr::Attach(invokeId != nullptr ? SysAllocStringLen(invokeId, SysStringLen(invokeId)) : nullptr);
    auto query = [dtm](REFIID riid, void** out) {
      // A null DTM object or an unsupported interface leaves the pointer empty for the caller to
      // test. Other failures are thrown and end in the catch blocks below.
      if (dtm == nullptr) return;
      const HRESULT hr = dtm->QueryInterface(riid, out);
      if (FAILED(hr) && hr != E_NOINTERFACE) throw com::ComError(hr);
    };
    query(uuidof<IGenericDtm>(), _GenericDtmPtr.OutVoid());
    query(uuidof<IGenericDtm2>(), _GenericDtm2Ptr.OutVoid());
    // Only IGenericDtm is required; without IGenericDtm2 the start-up goes on.
    if (!_GenericDtmPtr) {
      DTM_LOG_ERROR("IDtmActiveXControl::Init _GenericDtmPtr is NULL");
      return S_OK;
    }
    // The exchange needs the DTM object and the invoke id before the deferred start-up issues its
    // first read.
    _DataExchange.SetGenericDtm(_GenericDtmPtr.get());
    _DataExchange.SetInvokeId(_InvokeId.str());
    DTM_LOG_INFO("IDtmActiveXControl::Init Initialize Logger");
    {
      com::Variant enable;
      VARIANT_BOOL found = VARIANT_FALSE;
      // The conditions run in order: the object must answer with a boolean true, then EnableLog is
      // tried, and ConfigureLogging runs only when EnableLog returns false.
      if (SUCCEEDED(_GenericDtmPtr->GetApplicationData(com::Bstr(L"EnableLog").get(), enable.Out(), &found)) &&
          found == VARIANT_TRUE && enable.vt() == VT_BOOL && enable.raw().boolVal == VARIANT_TRUE &&
          !EnableLog(_GenericDtmPtr.get())) {
        ConfigureLogging(_GenericDtmPtr.get());
      }
    }
    DTM_LOG_INFO("IDtmActiveXControl::Init Helper Initialize");
    _ConfigurationHelper.SetGenericDtm(_GenericDtmPtr);
    // The use case, module and device lookups further down go through this helper, so it is
    // initialised ahead of them.
    _ConfigurationHelper.Initialize();

    com::Bstr level;
    // A failed call and an empty answer are treated alike and both fall back to the observer
    // level.
    if (FAILED(_GenericDtmPtr->GetUserLevel(level.Out())) || level.str().empty()) {
      _UserLevel = L"observer";
    } else {
      _UserLevel = level.str();
    }

    com::ComPtr<IDispatch> control;
    // The unknown pointer lives only for this statement; the dispatch pointer holds its own
    // reference beyond it.
    if (com::ComPtr<IUnknown> self = OCXGetIUnknown()) self->QueryInterface(uuidof<IDispatch>(), control.OutVoid());
    if (!control) DTM_LOG_ERROR("IDtmActiveXControl::Init pControl is NULL");

    if (const HRESULT hr = _GenericDtmPtr->GetSystemTag(_SystemTag.Out()); FAILED(hr)) {
      DTM_LOG_DEBUG("IDtmActiveXControl::Init GetSystemTag failed hr = " << hr);
    }
    DTM_LOG_INFO("IDtmActiveXControl::Init RegisterActiveX");
    // A failed registration is logged but does not stop the start-up, just like a missing system
    // tag.
    if (const HRESULT hr = _GenericDtmPtr->RegisterActiveX(control.get(), _InvokeId.get()); FAILED(hr)) {
      DTM_LOG_ERROR("IDtmActiveXControl::Init RegisterActiveX failed hr = " << hr);
    }

    _IsOwnMethodHost = IsDtmOwnHostInvokeId(_InvokeId.str());
    if (_IsOwnMethodHost) {
      const std::wstring methodMutexName = MethodMutexName(_SystemTag.str());
      // The handle is kept until the destructor, so the named mutex exists at least as long as
      // this container. With TRUE the calling thread owns it at once if this call creates it; if
      // the name already exists, that request is ignored and the existing mutex is opened.
      if (!methodMutexName.empty()) _MethodMutex = CreateMutexW(nullptr, TRUE, methodMutexName.c_str());
    }

    com::Bstr path;
    // Needed by GetMaxSize and CreateRuntimeContainer to find the module that provides the page
    // classes.
    if (SUCCEEDED(_GenericDtmPtr->GetApplicationPath(path.Out()))) _ApplicationPath = path.str();
    if (SUCCEEDED(_GenericDtmPtr->GetAppDataPath(path.Out()))) _AppDataPath = path.str();

    com::ComPtr<IUnknown> frame;
    _GenericDtmPtr->GetFrameApplication(frame.Out());
    // The frame and its IFdtContainer interface are required, so either one missing ends Init. The
    // event and communication interfaces fetched afterwards are optional, and their results are
    // not tested.
    if (!frame) {
      DTM_LOG_ERROR("IDtmActiveXControl::Init GetFrameApplication failed ");
      return S_OK;
    }
    if (frame->QueryInterface(uuidof<IFdtContainer>(), _ContainerPtr.OutVoid()) != S_OK) {
      DTM_LOG_ERROR("IDtmActiveXControl::Init QueryInterface failed for _ContainerPtr");
      return S_OK;
    }
    _ContainerPtr->QueryInterface(uuidof<IDtmEvents>(), _EventsPtr.OutVoid());
    com::ComPtr<IUnknown> communication;
    if (SUCCEEDED(_GenericDtmPtr->GetCommunicationDtm(communication.Out())) && communication) {
      communication->QueryInterface(uuidof<IFdtCommunication>(), _CommunicationPtr.OutVoid());
    }

    DTM_LOG_INFO("IDtmActiveXControl::Init parse functioncall");
    com::ComPtr<IXmlObject> document;
    // The function call arrives as XML text and is turned into a document object, from which the
    // function id is then read.
    const HRESULT parsed = _GenericDtmPtr->Parse(com::Bstr(L"GenericVarnP.DTMFunctionCall").get(), functionCall,
                                                document.Out());
    DTM_LOG_DEBUG("IDtmActiveXControl::Init  DTMFunctionCall HR =" << parsed);
    // Compared with S_OK exactly, so another success code is refused as well.
    if (parsed != S_OK || !document) return S_OK;
    if (FAILED(document->QueryInterface(uuidof<_DTMFunctionCall>(), _FunctionCallPtr.OutVoid())) ||
        !_FunctionCallPtr) {
      return S_OK;
    }
    _FunctionCallPtr->get_functionID(&_FunctionId);
    DTM_LOG_DEBUG("IDtmActiveXControl::Init Got FunctionId   =  " << _FunctionId);
    // Zero stands for no function, so a failed or missing id ends Init before any window is
    // touched.
    if (_FunctionId == 0) return S_OK;

    // The window comes from DoVerb. If the container was not activated first, Init stops here with
    // a false result.
    if (m_hWnd == nullptr || !IsWindow(m_hWnd)) return S_OK;
    auto* window = new ContainerWindowObject(this);
    // From here on the window's messages pass through ProcessWindowMessage. This must happen
    // before the start-up message is posted, or that message would not find its handler.
    window->SubclassWindow(m_hWnd);
    _ContainerWnd = window;
    _DataExchange.SetContainerWindow(m_hWnd);
    DTM_LOG_DEBUG("IDtmActiveXControl::Init this->m_hWnd Attached");
    _ScrollHelper = new ScrollHelper();
    // The helper works on the window object, so it can only be attached once that object has been
    // subclassed.
    _ScrollHelper->AttachWnd(_ContainerWnd);
    DTM_LOG_DEBUG("IDtmActiveXControl::Init this->_ScrollHelper Attached");

    // A function id that names no use case has nothing to show: refused here,
    // before the site is asked for a size or the user interface published.
    _UseCaseDefinition = GetUseCaseDefinition();
    if (_UseCaseDefinition == nullptr) {
      DTM_LOG_ERROR("IDtmActiveXControl::Init no use case for function id " << _FunctionId);
      return S_OK;
    }
    // The mode selects the key that PublishUserInterface writes, so it is read before that call.
    _OperationalMode = _UseCaseDefinition->GetOperationalMode();

    DTM_LOG_INFO("IDtmActiveXControl::Init GetMaxSize");
    const SIZE size = GetMaxSize();
    com::ComPtr<IOleInPlaceSite> site;
    if (_ClientSite) _ClientSite->QueryInterface(uuidof<IOleInPlaceSite>(), site.OutVoid());
    if (site) {
      // Room is added for the navigation pane and a margin. With an offset of 0, a pane of 150 and
      // a largest screen of 400 by 300, the rectangle asked for is 600 wide and 400 high. When no
      // screen yields a size, the pane and the margins still remain.
      const RECT position{_PageLeftOffset, 0, _PageLeftOffset + _NavigationPaneWidth + size.cx + 50, size.cy + 100};
      site->OnPosRectChange(&position);
    }

    // A container shown by the DTM's own method host does not announce itself as the online or
    // offline user interface.
    if (!_IsOwnMethodHost) PublishUserInterface(_InvokeId.str());

    DTM_LOG_INFO("IDtmActiveXControl::Init LateInitialize");
    // Posted and not sent, so Init returns to its caller before the page is built. A true result
    // therefore means that the start-up is queued, not that a page is shown.
    PostMessageW(m_hWnd, kContainerInitMessage, 0, 0);

    com::Variant name;
    VARIANT_BOOL found = VARIANT_FALSE;
    if (SUCCEEDED(_GenericDtmPtr->GetApplicationData(com::Bstr(L"PARAM_GET_DTM_NAME").get(), name.Out(), &found)) &&
        name.vt() == VT_BSTR) {
      if (DeviceInformationDefinition* device =
              _ConfigurationHelper.GetDeviceInformationDefinition(com::BstrToWString(name.raw().bstrVal))) {
        // The constant is a lower limit: a shorter time from the device description is raised to
        // it, and a longer one is kept.
        _TransactionTimeOut =
            std::max(static_cast<unsigned>(device->GetTransactionTimeOut()), kContainerTransactionTimeOut);
      }
    }
    // Passed on after the lookup so the exchange gets the final value; with no matching device it
    // is the value the member already had.
    _DataExchange.SetTransactionTimeOut(_TransactionTimeOut);
    *result = VARIANT_TRUE;
  } catch (const com::ComError& error) {
    DTM_LOG_ERROR("IDtmActiveXControl::Init catch block hr = " << error.Error() << ", Description = "
                                                               << WStringToString(error.Description()));
  } catch (...) {
    DTM_LOG_ERROR("IDtmActiveXControl::Init catch block unkown error");
  }
  return S_OK;
}

void DtmGuiContainerBase::PublishUserInterface(const std::wstring& value) {
  if (!_GenericDtmPtr) return;
  // Only the exact text "Offline" selects the offline key; any other mode, an empty one included,
  // is published as online.
  const wchar_t* key = _OperationalMode == L"Offline" ? L"OFFLINE_UI_HANDLE" : L"ONLINE_UI_HANDLE";
  VARIANT_BOOL stored = VARIANT_FALSE;
  com::Variant text = com::Variant::Str(value);
  _GenericDtmPtr->SetApplicationData(com::Bstr(key).get(), text.raw(), &stored);
}

// ---------------------------------------------------------------------------
// Deferred start-up
// ---------------------------------------------------------------------------

LRESULT DtmGuiContainerBase::OnInitActiveX(BOOL& handled) {
  BlockEntryLog trace("IDtmActiveXControl::OnInitActiveX");
  // Makes ProcessWindowMessage report the message as dealt with, so it is not passed to the
  // window's own procedure.
  handled = TRUE;
  _IsInitializing = true;
  // Runs from a window message: an error here would otherwise leave the
  // start-up marks set, and every later release would be refused.
  try {
    Initialize();
  } catch (const com::ComError& error) {
    ReportStartupFailure("IDtmActiveXControl::OnInitActiveX", error.Error(), error.Description());
  } catch (const std::exception& error) {
    ReportStartupFailure("IDtmActiveXControl::OnInitActiveX", E_FAIL, platform::Widen(error.what()));
  } catch (...) {
    ReportStartupFailure("IDtmActiveXControl::OnInitActiveX", E_UNEXPECTED, L"unkown error");
  }
  // Reached after a normal start and after a caught failure alike, so the mark does not outlast
  // this message.
  _IsInitializing = false;
  return 0;
}

void DtmGuiContainerBase::ReportStartupFailure(const char* where, HRESULT hr, const std::wstring& description) {
  DTM_LOG_ERROR(where << " catch block hr = " << hr << ", Description = " << WStringToString(description));
  // Both marks are cleared before the dialog is shown, so a release that arrives while the user
  // still has it open is not refused on their account.
  _ViewCreationInProgress = false;
  _IsInitializing = false;
  com::Bstr pressed;
  std::wostringstream message;
  // The cast through ULONG keeps the code at 32 bits even where long is wider. E_FAIL appears as
  // 0x80004005, followed by a colon and the description if there is one.
  message << L"The user interface could not be started (0x" << std::hex << std::uppercase
          << static_cast<unsigned long>(static_cast<ULONG>(hr)) << L")";
  if (!description.empty()) message << L": " << description;
  ShowUserDialog(com::Bstr(L"messageStop").get(), com::Bstr(L"buttonsOk").get(), com::Bstr(L"buttonOk").get(),
                 com::Bstr(GetString(L"INFORMATION")).get(), com::Bstr(message.str()).get(), pressed.Out());
}

// Post processors are registered even if CreateView found no use case, but not if it threw. The
// page may not exist yet at that point, because it can be waiting for the start-up read.
SHORT DtmGuiContainerBase::Initialize() {
  BlockEntryLog trace("IDtmActiveXControl::Initialize");
  const SHORT view = CreateView();
  RegisterPostProcessors();
  return view;
}

// Returns -1 for yes and 0 for no, the values of VARIANT_TRUE and VARIANT_FALSE. Yes means that a
// use case was found and the launch begun, not that the page exists.
SHORT DtmGuiContainerBase::CreateView() {
  ModuleContextScope context;
  BlockEntryLog trace("IDtmActiveXControl::CreateView");
  _UseCaseDefinition = GetUseCaseDefinition();
  if (_UseCaseDefinition == nullptr) return 0;
  // Audit support is optional. Where it exists, the sequence is opened before any page is built,
  // so it covers the page's own start.
  if (auto audit = _GenericDtmPtr.As<IGenericAuditTrail>()) {
    VARIANT_BOOL started = VARIANT_FALSE;
    audit->StartAuditSequence(&started);
  }
  InitializeControl();
  return -1;
}

// Goes from number to name to definition: the function id is written as decimal text, so 12 is
// looked up as "12". Null means the id names no use case, and callers must test for it.
UseCaseDefinition* DtmGuiContainerBase::GetUseCaseDefinition() {
  ModuleContextScope context;
  BlockEntryLog trace("IDtmActiveXControl::GetUseCaseDefinition");
  const std::wstring name = _ConfigurationHelper.GetUseCaseNameByID(std::to_wstring(_FunctionId));
  if (name.empty()) return nullptr;
  return _ConfigurationHelper.GetUseCaseDefinition(name);
}

int DtmGuiContainerBase::InitializeControl() {
  ModuleContextScope context;
  BlockEntryLog trace("IDtmActiveXControl::InitializeControl");
  PrepareToLaunch();
  return 1;
}

void DtmGuiContainerBase::PrepareToLaunch() {
  _UseCaseDefinition = GetUseCaseDefinition();
  if (_UseCaseDefinition == nullptr) return;
  std::vector<std::wstring> names = ContainerLaunchFeatureNames(*_UseCaseDefinition);
  // Recorded before the read starts because its completion compares the name in its context with
  // this one.
  _PrepareToLaunchUseCase = _UseCaseDefinition->GetName();
  ItemCollection items = GetFeatureRelationItems(names);
  // With nothing to read there will be no completion, so the page is created straight away.
  if (items.empty()) {
    CreateRuntimeContainer();
    return;
  }
  // The use case name travels in the request's context and comes back in ReadCallbackFunc, which
  // then creates the page.
  _DataExchange.AsyncReadItemsLocal(L"PrepareToLaunch::" + _PrepareToLaunchUseCase, items);
}

// The values and the status are not looked at here; the completion serves as the signal to go on,
// and the context says for which use case.
void DtmGuiContainerBase::ReadCallbackFunc(ItemValueResultCollection&, std::wstring& context, StatusCode) {
  // The start-up read's completion creates the page: guarded like the start-up.
  try {
    CreateViewAfterStartupRead(context);
  } catch (const com::ComError& error) {
    ReportStartupFailure("IDtmActiveXControl::ReadCallbackFunc", error.Error(), error.Description());
  } catch (const std::exception& error) {
    ReportStartupFailure("IDtmActiveXControl::ReadCallbackFunc", E_FAIL, platform::Widen(error.what()));
  } catch (...) {
    ReportStartupFailure("IDtmActiveXControl::ReadCallbackFunc", E_UNEXPECTED, L"unkown error");
  }
}

void DtmGuiContainerBase::CreateViewAfterStartupRead(const std::wstring& context) {
  // A completion that arrives when the exchange no longer accepts work is dropped, so no page is
  // built at that stage.
  if (!_DataExchange.IsIOAcceptable()) return;
  static constexpr std::wstring_view kMark = L"PrepareToLaunch::";
  const std::size_t mark = context.find(kMark);
  if (mark == std::wstring::npos) return;
  const std::size_t first = context.find(L"::");
  const std::size_t start = first + 2;
  const std::size_t end = context.find(L"::", start);
  // Takes the name between the first "::" and the next one, or the end. For
  // "PrepareToLaunch::Setup" the first "::" is at 15, the name starts at 17 and is "Setup";
  // "PrepareToLaunch::Setup::x" gives the same name.
  const std::wstring useCase = context.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
  // A completion that belongs to another use case than the one being launched is ignored.
  if (useCase == _PrepareToLaunchUseCase) CreateRuntimeContainer();
}

int DtmGuiContainerBase::CreateRuntimeContainer() {
  ModuleContextScope context;
  BlockEntryLog trace("IDtmActiveXControl::CreateRuntimeContainer");
  // Checked again because this method is also called directly from PrepareToLaunch, without
  // passing through the read's completion.
  if (!_DataExchange.IsIOAcceptable() || _UseCaseDefinition == nullptr) return 0;
  ModuleDefinition* provider = _ConfigurationHelper.GetModuleDefinition(L"classProviderMethod");
  if (provider == nullptr) return 0;
  DTM_LOG_DEBUG("IDtmActiveXControl::CreateRuntimeContainer runtimeProviderName = "
                << WStringToString(provider->GetModule()));
  // The lookup yields an untyped address that is cast to the provider's signature, so the exported
  // function has to match ClassProviderFunction exactly.
  auto registry = reinterpret_cast<ClassProviderFunction>(GetRuntimeClassIDInfo(_ApplicationPath, provider->GetModule()));
  // The provider maps the use case's type to a record holding the runtime class. An unknown type
  // or a record without a class ends the creation before any mark is set.
  RuntimeClassIDInfo* record = registry != nullptr ? registry(_UseCaseDefinition->GetUseCaseType()) : nullptr;
  if (record == nullptr || record->runtimeClass == nullptr) {
    DTM_LOG_ERROR("IDtmActiveXControl::CreateRuntimeContainer runTimeClass is NULL");
    return 0;
  }
  // Each return below has to clear this mark, since a mark left set makes later releases fail. An
  // exception is covered by ReportStartupFailure.
  _ViewCreationInProgress = true;
  // The smart pointer owns the new object while it is being checked, so the early returns destroy
  // it.
  std::unique_ptr<CObject> object(record->runtimeClass->CreateObject());
  if (!object) {
    DTM_LOG_ERROR("IDtmActiveXControl::CreateRuntimeContainer pObject is NULL");
    _ViewCreationInProgress = false;
    return 0;
  }
  // The object must be both a window and a CDtmWindow. The two pointers are views of the same
  // object, and only the second is used to delete it.
  auto* window = dynamic_cast<CWnd*>(object.get());
  if (window == nullptr) {
    DTM_LOG_ERROR("IDtmActiveXControl::CreateRuntimeContainer _Window is NULL");
    _ViewCreationInProgress = false;
    return 0;
  }
  CDtmWindow* dtmWindow = DtmWindowOf(object.get());
  if (dtmWindow == nullptr) {
    DTM_LOG_ERROR("IDtmActiveXControl::CreateRuntimeContainer _DtmWindow is NULL");
    _ViewCreationInProgress = false;
    return 0;
  }
  object.release();  // owned through _DtmWindow from here on
  _Window = window;
  _DtmWindow = dtmWindow;
  // The page's links to the container, the configuration and the DTM object are all set before its
  // Initialize and Create run, so those can rely on them.
  _DtmWindow->_UseCase = _UseCaseDefinition;
  _DtmWindow->_ConfigurationHelper = &_ConfigurationHelper;
  _DtmWindow->_DtmGui = this;
  _DtmWindow->SetDtmContainer(static_cast<IDtmContainerControl*>(this));
  // Any type other than "Tab" sets the field to 1.
  _DtmWindow->_NotTabUseCase = _UseCaseDefinition->GetUseCaseType() != L"Tab" ? 1 : 0;
  _DtmWindow->SetGenericDtm(_GenericDtmPtr.get());
  com::Bstr level;
  _DtmWindow->_UserLevel = SUCCEEDED(_GenericDtmPtr->GetUserLevel(level.Out())) ? level.str() : std::wstring();
  _DtmWindow->SetApplicationPath(_ApplicationPath);
  _DtmWindow->Initialize();
  // A method's wizard reports how it goes to the frame of the method host
  // (interfaces/MethodOutcome.h); any other user interface the host shows has
  // no steps to go through: the wizard's record of such a one says it is at
  // its end whenever it is shown.
  if (_IsOwnMethodHost && dynamic_cast<DtmMethodWizard*>(_DtmWindow) == nullptr &&
      !DtmMethodWizard::ReportSteplessOutcome(_GenericDtmPtr.get(), _InvokeId.str()))
    DTM_LOG_ERROR("IDtmActiveXControl::CreateRuntimeContainer the DTM object did not take the outcome record");
  const int created = _DtmWindow->Create(_ContainerWnd);
  // Resizing measures the page's window, so it runs only when Create reports 1. The steps after it
  // run in either case.
  if (created == 1) ResizeRuntimeContainer();
  _CurrentModule = _UseCaseDefinition->GetName();
  SetCurrentModule();
  _ViewCreationInProgress = false;
  return created;
}

// ---------------------------------------------------------------------------
// Sizes
// ---------------------------------------------------------------------------

SIZE DtmGuiContainerBase::GetMaxSize() {
  BlockEntryLog trace("IDtmActiveXControl::GetMaxSize");
  SIZE result{0, 0};
  ModuleDefinition* provider = _ConfigurationHelper.GetModuleDefinition(L"classProviderMethod");
  if (provider == nullptr) {
    DTM_LOG_ERROR(" DtmPropertySheet::Initialize : Module Definition null");
    return result;
  }
  // Both the use case and the application path must be set beforehand; Init calls this after
  // reading them.
  if (_UseCaseDefinition == nullptr) return result;
  // The registry's module: the part of "Module.Function" before the point,
  // as a ".dll" module of the program folder.
  const std::wstring& qualified = provider->GetModule();
  std::wstring modulePath = _ApplicationPath;
  if (!modulePath.empty() && modulePath.back() != L'/' && modulePath.back() != L'\\') modulePath += L"\\";
  // With the folder C:\App and the provider "Pages.Find" the path becomes C:\App\Pages.dll. A name
  // without a point is used whole.
  modulePath += qualified.substr(0, qualified.find(L'.')) + L".dll";
  for (ConfigurationElementDefinition* child : _UseCaseDefinition->GetChildren()) {
    if (child == nullptr) continue;
    auto* info = dynamic_cast<ScreenInfo*>(child);
    const std::wstring name = info != nullptr ? info->GetScreenName() : child->GetAttribute(L"name");
    ScreenDefinition* screen = _ConfigurationHelper.GetScreenDefinition(name);
    if (screen == nullptr) {
      DTM_LOG_ERROR(" DtmPropertySheet::Initialize : Screen Definition null");
      continue;
    }
    auto registry = reinterpret_cast<ClassProviderFunction>(GetRuntimeClassIDInfo(_ApplicationPath, qualified));
    RuntimeClassIDInfo* record = registry != nullptr ? registry(screen->GetScreenType()) : nullptr;
    // Screens whose record has no dialog template do not take part in the measurement.
    if (record == nullptr || record->templateId <= 0) continue;
    const SIZE size = GetDialogSize(modulePath, static_cast<SHORT>(record->templateId));
    // Width and height are maximised separately: screens of 400 by 200 and 300 by 250 give 400 by
    // 250, so that each of them fits.
    result.cx = std::max(result.cx, size.cx);
    result.cy = std::max(result.cy, size.cy);
  }
  DTM_LOG_INFO("GetMaxSize " << result.cx << ", " << result.cy);
  return result;
}

SIZE DtmGuiContainerBase::GetDialogSize(const std::wstring& modulePath, SHORT dialogId) {
  if (modulePath.empty()) return SIZE{0, 0};
  HMODULE module = LoadLibraryW(modulePath.c_str());  // stays loaded
  // Every failure here yields a zero size, which cannot raise the caller's maximum, so one missing
  // module or template does not spoil the others.
  if (module == nullptr) return SIZE{0, 0};
  const platform::ui::DialogTemplate* dialog = platform::ui::FindDialogTemplate(module, static_cast<UINT>(dialogId));
  if (dialog == nullptr) return SIZE{0, 0};
  return SIZE{platform::ui::DialogUnitsToPixelsX(dialog->cx), platform::ui::DialogUnitsToPixelsY(dialog->cy)};
}

void DtmGuiContainerBase::ResizeRuntimeContainer() {
  ModuleContextScope context;
  if (_Window == nullptr || _Window->m_hWnd == nullptr) return;
  // Scrolling back first matters because the page is placed at a fixed position further down,
  // which is right only for an unscrolled container.
  if (_ScrollHelper != nullptr) _ScrollHelper->ScrollToOrigin();
  RECT rect{};
  ::GetWindowRect(_Window->m_hWnd, &rect);
  // The right and bottom edges are converted to the page's own client coordinates, which makes
  // them a width and a height. For a borderless window from (100, 50) to (700, 450) the corner
  // becomes (600, 400).
  POINT corner{rect.right, rect.bottom};
  ::ScreenToClient(_Window->m_hWnd, &corner);
  const int width = corner.x;
  // Extra room is left below the page, 50 pixels in the method host and 100 elsewhere: the height
  // of 400 becomes 450 or 500.
  const int height = corner.y + (IsDtmOwnHostInvokeId(_InvokeId.str()) ? 50 : 100);
  ::MoveWindow(_Window->m_hWnd, _PageLeftOffset, 0, width, height, TRUE);
  ::InvalidateRect(_Window->m_hWnd, nullptr, TRUE);
  if (_ScrollHelper != nullptr) {
    // The window scrolls over what the sheet shows (its pages, tabs and
    // buttons), not over the room left below them.
    int shown = 0;
    // Looks for the lowest bottom edge among the child windows. The style bit is tested because it
    // tells a child's own state even while its parent is still hidden.
    for (HWND child : platform::ui::ChildWindows(_Window->m_hWnd))
      if ((::GetWindowLongW(child, GWL_STYLE) & WS_VISIBLE) != 0)
        shown = std::max<int>(shown, platform::ui::WindowRectInParent(child).bottom);
    // With a height of 500 and the lowest control ending at 380 the scroll area is 387 high, the
    // smaller of 500 and 380 + 7. If no child is visible, the full height is used.
    _ScrollHelper->SetDisplaySize(_PageLeftOffset + width,
                                  shown > 0 ? std::min(height, shown + kSheetBottomMargin) : height);
    // The scroll bars are worked out again for the new display size, but only while the helper is
    // attached to a window.
    if (_ScrollHelper->_AttachedWindow != nullptr) _ScrollHelper->OnSize();
  }
  ::UpdateWindow(m_hWnd);
  if (_ContainerWnd != nullptr) ::InvalidateRect(_ContainerWnd->m_hWnd, nullptr, TRUE);
}

// ---------------------------------------------------------------------------
// Window messages
// ---------------------------------------------------------------------------

bool DtmGuiContainerBase::ProcessWindowMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (message == WM_DESTROY) {
    // The window goes without IOleObject::Close (its parent was destroyed).
    TearDownWithoutRelease("OnDestroy");
    // Reported as not handled so that the window's own procedure still sees its destruction.
    return false;
  }
  // The class's own messages are tried first; the exchange's completions and the start-up message
  // are looked at only if that map declines.
  if (ClassMessageMap(message, wParam, lParam, result)) return true;
  switch (message) {
    case kAsyncReadCallbackMessage: {
      BOOL handled = FALSE;
      // Init gave the exchange this window's handle, and its completions come back here as window
      // messages. The message counts as handled whatever the exchange puts into the flag.
      result = _DataExchange.OnAsyncReadCallback(message, wParam, lParam, handled);
      return true;
    }
    case kAsyncWriteCallbackMessage: {
      BOOL handled = FALSE;
      result = _DataExchange.OnAsyncWriteCallback(message, wParam, lParam, handled);
      return true;
    }
    case kContainerInitMessage: {
      BOOL handled = FALSE;
      result = OnInitActiveX(handled);
      // Here the flag does decide, and OnInitActiveX sets it to true.
      return handled != FALSE;
    }
    default:
      return false;
  }
}

// Returns whether the message was taken; the window's reply goes through the result parameter, so
// a reply of 0 is not mistaken for unhandled.
bool DtmGuiContainerBase::ClassMessageMap(UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
  switch (message) {
    case WM_SIZE:
      result = OnSize();
      return true;
    case WM_HSCROLL:
      result = OnHScroll(wParam);
      return true;
    case WM_VSCROLL:
      result = OnVScroll(wParam);
      return true;
    case WM_SETCURSOR:
      result = OnSetCursor();
      return true;
    default:
      return false;
  }
}

LRESULT DtmGuiContainerBase::OnSize() {
  ModuleContextScope context;
  // The scroll helper adapts to the new size before the repaint is requested, so the painting that
  // follows already uses the new scroll state.
  if (_ScrollHelper != nullptr) _ScrollHelper->OnSize();
  RefreshWindow();
  return 0;
}

LRESULT DtmGuiContainerBase::OnMove() {
  ModuleContextScope context;
  RefreshWindow();
  return 0;
}

LRESULT DtmGuiContainerBase::OnSetCursor() {
  ModuleContextScope context;
  // The caller treats the message as handled, so default processing does not run and cannot
  // replace this cursor.
  SetCursor(LoadCursorW(nullptr, _Busy ? IDC_WAIT : IDC_ARROW));
  return 0;
}

LRESULT DtmGuiContainerBase::OnHScroll(WPARAM wParam) {
  ModuleContextScope context;
  BlockEntryLog trace("IDtmActiveXControl::OnHScroll");
  // The helper can exist without a window, for instance after Close has detached it, so both
  // conditions are tested.
  if (_ScrollHelper != nullptr && _ScrollHelper->_AttachedWindow != nullptr) {
    // The low word of the parameter is the scroll code. The null first argument means the message
    // came from the window's own scroll bar and not from a separate control.
    _ScrollHelper->OnHScroll(nullptr, LOWORD(wParam));
  }
  RefreshWindow();
  return 0;
}

LRESULT DtmGuiContainerBase::OnVScroll(WPARAM wParam) {
  ModuleContextScope context;
  BlockEntryLog trace("IDtmActiveXControl::OnVScroll");
  if (_ScrollHelper != nullptr && _ScrollHelper->_AttachedWindow != nullptr) {
    _ScrollHelper->OnVScroll(nullptr, LOWORD(wParam));
  }
  // The repaint is requested even when nothing was scrolled, and it includes the child windows.
  RefreshWindow();
  return 0;
}

}  // namespace DtmLib
