// Container notifications and page services: IDtmContainerControl toward the
// controls and the DTM object, and the cache, feature and connection services
// of DtmGui toward pages, wizards and device rules.
#include <sstream>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Configuration/CallbackDefinitions.h"
#include "CoreLib/DtmLib/Gui/CDtmWindow.h"
#include "CoreLib/DtmLib/Gui/ContainerLaunch.h"
#include "CoreLib/DtmLib/Gui/DtmGuiContainerBase.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/ModuleContext.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "platform/com/variant.h"

namespace DtmLib {

// COM entry for a control's edit. The work sits in HandleUserValueChanged, and the control gets
// S_OK even when no window is hosted.
HRESULT DtmGuiContainerBase::UserValueChanged(IDtmControl* control) {
  ModuleContextScope context;
  BlockEntryLog trace("IDtmActiveXControl::UserValueChanged");
  HandleUserValueChanged(control);
  return S_OK;
}

void DtmGuiContainerBase::HandleUserValueChanged(IDtmControl* control) {
  BlockEntryLog trace("IDtmActiveXControl::HandleUserValueChanged");
  // An edit made after the unsaved-edits question was answered (the close
  // that asked it did not happen) is asked about again at release.
  _DirtyItemsHandled = false;
  // The flag above is cleared first and without regard to the window, so an edit counts for the
  // next release even if no page can be told of it.
  if (_DtmWindow != nullptr) _DtmWindow->UserValueChanged(control);
}

HRESULT DtmGuiContainerBase::GetInvokeID(BSTR* invokeId) {
  ModuleContextScope context;
  BlockEntryLog trace("IDtmActiveXControl::GetInvokeID");
  // The string handed out is a copy, which by the COM convention belongs to the caller, so the
  // container's own id stays valid whatever the caller does with it.
  if (invokeId == nullptr) return E_POINTER;
  *invokeId = _InvokeId.Copy();
  return S_OK;
}

HRESULT DtmGuiContainerBase::Notify(INT code) {
  ModuleContextScope context;
  BlockEntryLog trace("IDtmActiveXControl::Notify");
  if (_DtmWindow == nullptr) {
    DTM_LOG_ERROR("IDtmActiveXControl::Notify Sheet Null");
    // S_FALSE is a success code: a caller that tests with SUCCEEDED does not notice the missing
    // window and has to compare with S_OK.
    return S_FALSE;
  }
  _DtmWindow->Notify(code);
  return S_OK;
}

HRESULT DtmGuiContainerBase::NotifyPage(INT code, BSTR pageName, INT value) {
  ModuleContextScope context;
  BlockEntryLog trace("IDtmActiveXControl::NotifyPage");
  if (_DtmWindow == nullptr) {
    DTM_LOG_ERROR("IDtmActiveXControl::NotifyPage Sheet Null");
    return S_FALSE;
  }
  // The page name is converted to a wide string here, so the window does not depend on the
  // lifetime of the caller's BSTR.
  _DtmWindow->NotifyPage(code, com::BstrToWString(pageName), value);
  return S_OK;
}

HRESULT DtmGuiContainerBase::GetFunctionId(INT* functionId) {
  ModuleContextScope context;
  if (functionId == nullptr) return E_POINTER;
  *functionId = static_cast<INT>(_FunctionId);
  return S_OK;
}

HRESULT DtmGuiContainerBase::RefreshWindow() {
  ModuleContextScope context;
  BlockEntryLog trace("DtmGUIImpl::RefreshWindow");
  // IsWindow is asked as well because the handle may still be stored after its window was
  // destroyed from outside.
  if (m_hWnd != nullptr && IsWindow(m_hWnd)) {
    InvalidateRect(m_hWnd, nullptr, TRUE);
    // RDW_ALLCHILDREN extends the repaint to the child windows. Without RDW_UPDATENOW the areas
    // are only marked, and the painting follows with later paint messages.
    RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
  }
  return S_OK;
}

HRESULT DtmGuiContainerBase::RefreshItems(SAFEARRAY** items) {
  ModuleContextScope context;
  BlockEntryLog trace("IDtmActiveXControl::RefreshItems");
  // Without a hosted window there is nobody to re-read the items.
  if (_DtmWindow == nullptr) {
    DTM_LOG_DEBUG("IDtmActiveXControl::RefreshItems no window hosted");
    return S_OK;
  }
  ItemCollection collection;
  // A null pointer is accepted and leaves the collection empty; the window is called with that
  // empty collection all the same.
  if (items != nullptr) ItemCollection::FromSafeArray(*items, collection);
  _DtmWindow->RefreshItems(collection);
  return S_OK;
}

HRESULT DtmGuiContainerBase::LaunchUI(INT functionId) {
  ModuleContextScope context;
  // The launch context lives on the stack and lends out plain pointers to the container's own
  // helper, DTM object and window, so it is good only for the duration of the LaunchContainerUI
  // call.
  ContainerLaunchContext launch;
  launch.userLevel = _UserLevel;
  launch.invokeId = _InvokeId.str();
  launch.systemTag = _SystemTag.str();
  launch.genericDtm = _GenericDtmPtr.get();
  launch.configurationHelper = &_ConfigurationHelper;
  launch.containerWindow = m_hWnd;
  launch.gui = this;
  return LaunchContainerUI(launch, functionId);
}

// Reports the same _Busy flag that OnSetCursor turns into the wait cursor.
HRESULT DtmGuiContainerBase::IsChangingView(VARIANT_BOOL* changing) {
  ModuleContextScope context;
  if (changing == nullptr) return E_POINTER;
  *changing = _Busy ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

// Only traces the call. The page is started by the message that Init posts, not from here.
void DtmGuiContainerBase::Launch() { BlockEntryLog trace("IDtmActiveXControl::Launch"); }

StatusCode DtmGuiContainerBase::WriteDataToCache(ItemValueCollection values) {
  // Throws where most methods here return a code, so callers need to expect a com::ComError when
  // no DTM object is set.
  if (!_GenericDtmPtr) throw com::ComError(E_POINTER);
  for (const ItemValue& value : values) {
    VARIANT_BOOL stored = VARIANT_FALSE;
    com::Variant copy = value.GetValue();
    // The prefix keeps cached values apart from other application data: a value named Level is
    // stored under CACHE::Level.
    _GenericDtmPtr->SetApplicationData(com::Bstr(L"CACHE::" + value.GetName()).get(), copy.raw(), &stored);
  }
  return 0;
}

StatusCode DtmGuiContainerBase::ReadDataFromCache(const ItemCollection& items, ItemValueResultCollection& results) {
  auto provider = _GenericDtmPtr.As<ITypeInfoProvider>();
  auto cache = _GenericDtmPtr.As<IGenericDtm1>();
  // Both interfaces are needed: one supplies the record description for the array, the other
  // answers the read. A DTM object that lacks either makes the call throw before any array is
  // allocated.
  if (!provider || !cache) throw com::ComError(E_POINTER);
  com::ComPtr<IRecordInfo> record;
  // The record description tells the array the layout of its DataItem structures, so it has to be
  // fetched before ToSafeArray runs.
  provider->GetRecordInfo(com::Bstr(L"DataItem").get(), record.Out());
  SAFEARRAY* array = ItemCollection::ToSafeArray(items, record.get());
  SAFEARRAY* answer = nullptr;
  ULONG status = 0;
  const HRESULT hr = cache->ReadDataFromCache(array, &answer, &status);
  // This one result code overrides whatever status the object wrote and becomes a status with only
  // the top bit set.
  if (hr == static_cast<HRESULT>(0xE0000001)) status = 0x80000000;
  if (answer != nullptr) ItemValueResultCollection::FromSafeArray(answer, results);
  // Both arrays are freed here, the request because it was built above and the answer because an
  // out parameter belongs to the caller. The results must therefore be taken out first.
  if (array != nullptr) SafeArrayDestroy(array);
  if (answer != nullptr) SafeArrayDestroy(answer);
  return static_cast<StatusCode>(status);
}

ItemCollection DtmGuiContainerBase::GetFeatureRelationItems(std::vector<std::wstring>& features) {
  ItemCollection items;
  for (const std::wstring& name : features) {
    FeatureDefinition* feature = _ConfigurationHelper.GetFeatureDefinition(name);
    // An unknown feature, or one without a refreshRelation element, adds nothing and does not stop
    // the others.
    if (feature == nullptr) continue;
    ConfigurationElementDefinition* relation = feature->GetChildElement(L"refreshRelation");
    if (relation == nullptr) continue;
    for (ConfigurationElementDefinition* child : relation->GetChildren()) {
      // The names of the relation's child elements are the names of the items to read.
      if (child != nullptr) items.Add(Item(child->GetName()));
    }
  }
  return items;
}

// Cuts a comma list into trimmed names, keeping order and duplicates. For " A, ,B " the pieces are
// "A", a blank that trims to nothing and is dropped, and "B". An empty text gives an empty list.
std::vector<std::wstring> DtmGuiContainerBase::SplitFeatureList(std::wstring features) {
  std::vector<std::wstring> names;
  std::wstringstream list(TrimString(std::move(features)));
  std::wstring piece;
  while (std::getline(list, piece, L',')) {
    piece = TrimString(piece);
    if (!piece.empty()) names.push_back(piece);
  }
  return names;
}

ItemCollection DtmGuiContainerBase::GetFeatureRelationItems(std::wstring features) {
  // Held in a named variable because the vector overload takes a non-const reference, which cannot
  // bind to a temporary.
  std::vector<std::wstring> names = SplitFeatureList(std::move(features));
  return GetFeatureRelationItems(names);
}

bool DtmGuiContainerBase::IsDeviceConnected() {
  if (!_GenericDtmPtr) return false;
  // Starting at -1 makes a query that fills in nothing read as not connected.
  com::Variant state = com::Variant::I4(-1);
  VARIANT_BOOL found = VARIANT_FALSE;
  _GenericDtmPtr->GetApplicationData(com::Bstr(L"PARAM_GET_CONNECTION_STATUS").get(), state.get(), &found);
  // The answer is converted to a number before the comparison, so it may come in another type. One
  // that cannot be converted, or any number but 1, means not connected.
  return SUCCEEDED(state.ChangeType(VT_I4)) && state.raw().lVal == 1;
}

}  // namespace DtmLib
