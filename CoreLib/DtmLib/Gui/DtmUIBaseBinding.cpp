// DtmUIBase: construction, the hosting window's set-up and the binding of the
// page's controls to items, enumerations and chart definitions.
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Binder.h"
#include "CoreLib/DtmLib/Configuration/CallbackDefinitions.h"
#include "CoreLib/DtmLib/Configuration/ChartDefinitions.h"
#include "CoreLib/DtmLib/Configuration/DataItemDefinition.h"
#include "CoreLib/DtmLib/Configuration/DataItemEntryDefinitions.h"
#include "CoreLib/DtmLib/Configuration/DtmConfigurationHelper.h"
#include "CoreLib/DtmLib/Configuration/DtmDataGaugeDefinition.h"
#include "CoreLib/DtmLib/Configuration/EnumerationDefinition.h"
#include "CoreLib/DtmLib/Configuration/ScreenDefinition.h"
#include "CoreLib/DtmLib/Gui/ActiveAlertBase.h"
#include "CoreLib/DtmLib/Gui/DtmGroupBox.h"
#include "CoreLib/DtmLib/Gui/DtmGui.h"
#include "CoreLib/DtmLib/Gui/DtmUIBase.h"
#include "CoreLib/DtmLib/Gui/OffLineFields.h"
#include "CoreLib/DtmLib/OffLineDataSource.h"
#include "CoreLib/DtmLib/Gui/PageExports.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/ModuleContext.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "platform/com/safearray.h"
#include "platform/win/window.h"

namespace DtmLib {

namespace {

// The DTM object's answer for the item; nothing when it cannot say (the
// field then stays as its page made it).
std::optional<bool> IsOffLineSettable(IGenericDtm* dtm, const std::wstring& itemName) {
  com::Variant settable;
  VARIANT_BOOL found = VARIANT_FALSE;
  const HRESULT hr = dtm ? dtm->GetApplicationData(com::Bstr(kOffLineSettablePrefix + itemName).get(),
                                                   settable.Out(), &found)
                         : E_POINTER;
  if (hr != S_OK || found != VARIANT_TRUE || settable.ChangeType(VT_BOOL) != S_OK) return std::nullopt;
  return settable.get()->boolVal != VARIANT_FALSE;
}

// A field the user types into, ticks or picks from (text box, check box,
// drop-down list), as against a display (label, picture).
bool IsEntryControl(IDTMDataControl* control) {
  if (QueryControlInterface<IDtmDataControlCaption>(control) || QueryControlInterface<IDTMControlFormatter>(control))
    return true;
  return QueryControlInterface<IDTMEnumeration>(control) && !QueryControlInterface<IDTMEnumeration1>(control) &&
         !QueryControlInterface<IDtmDataSubscriptionControl>(control);
}

// A date or time is typed with separators ("03/15/2024 10:30:00"). A page
// that only shows such an item may give its text box the number key filter,
// which takes none of them; a box opened for the item's input offline takes
// the printable characters (the Latin-1 filter) instead, so that a date can
// be typed as the item is written. Other controls have no text type.
void TakeDateCharacters(IDTMDataControl* control, DataItemType type) {
  if (type != DataItemType_Date_Time && type != DataItemType_Time && type != DataItemType_Time_Value) return;
  if (!QueryControlInterface<IDTMControlFormatter>(control)) return;
  com::ComPtr<IDispatch> dispatch;
  if (FAILED(control->QueryInterface(uuidof<IDispatch>(), dispatch.OutVoid())) || !dispatch) return;
  constexpr long kLatin1TextType = 3;
  const HRESULT hr = ActiveAlertBase::InvokeControlMember(dispatch.get(), L"TextType", DISPATCH_PROPERTYPUT,
                                                          {com::Variant::I4(kLatin1TextType)});
  if (FAILED(hr)) DTM_LOG_ERROR("DtmUIBase::AddDtmDataControl : the date field's text type was not set hr = " << hr);
}

}  // namespace

namespace {

// The control's name, or nothing when the call fails or gives no text.
bool ReadControlName(IDtmControl* control, std::wstring& name, HRESULT& hr) {
  com::Bstr text;
  hr = control->get_Name(text.Out());
  if (FAILED(hr) || text.is_null()) return false;
  name = text.str();
  return true;
}

// Adds the item named by a chart attribute to both lists when the name is a
// configured data item. The attribute may as well be a literal text (a text
// key): that is no error, and nothing is read for it.
void AddChartAttributeItem(DtmUIBase& page, const std::wstring& value) {
  if (page._ConfigurationHelper->FindDataItemDefinition(value) == nullptr) return;
  page._ReadItems.Add(Item(value));
  page._SubscriptionItems.Add(Item(value));
}

// Whether a control of the item is edited: EditedValue without the value,
// so that a key typed into a long text copies nothing.
bool HasHotControl(const DtmUIBase& page, const std::wstring& itemName) {
  auto [first, last] = page._DataControls.equal_range(itemName);
  for (auto it = first; it != last; ++it) {
    VARIANT_BOOL hot = VARIANT_FALSE;
    if (it->second != nullptr && SUCCEEDED(it->second->get_Hot(&hot)) && hot == VARIANT_TRUE) return true;
  }
  return false;
}

}  // namespace

DtmUIBase::DtmUIBase() { BlockEntryLog trace("DtmUIBase::DtmUIBase"); }

DtmUIBase::~DtmUIBase() { BlockEntryLog trace("DtmUIBase::~DtmUIBase"); }

void DtmUIBase::CleanupUIBase() {
  BlockEntryLog trace("DtmUIBase::CleanupUIBase");
  _ClosingWindow = true;
  _ScreenDefinition = nullptr;
}

void DtmUIBase::SetClosing() {
  ModuleContextScope context;
  _ClosingWindow = true;
}

void DtmUIBase::SetGenericDtm(IGenericDtm* genericDtm) {
  _GenericDtm = genericDtm;
  if (_GenericDtm) {
    _GenericDtm->GetApplicationPath(_ApplicationPath.Out());
    _GenericDtm->GetAppDataPath(_AppDataPath.Out());
  }
  InitializeTypenfo();
}

void DtmUIBase::InitializeTypenfo() {
  BlockEntryLog trace("DtmUIBase::InitializeTypenfo");
  com::ComPtr<ITypeInfoProvider> provider;
  if (_GenericDtm) _GenericDtm.As(&provider);
  if (!provider) {
    DTM_LOG_ERROR(" DtmUIBase::InitializeTypenfo : typeInfoProvider is Null");
    return;
  }
  const std::pair<const wchar_t*, com::ComPtr<IRecordInfo>*> records[] = {
      {L"DataItem", &_DataItemRecordInfo},
      {L"DataItemValueResult", &_DataItemValueResultRecordInfo},
      {L"DataItemValue", &_DataItemValueRecordInfo},
      {L"DataItemResult", &_DataItemResultRecordInfo},
  };
  for (const auto& [name, slot] : records) {
    slot->Reset();
    provider->GetRecordInfo(com::Bstr(name).get(), slot->Out());
  }
}

std::wstring DtmUIBase::ApplicationPath() const { return _ApplicationPath.str(); }

IUnknown* DtmUIBase::GetWindowControl(HWND window) {
  CWnd* wnd = CWnd::FromHandle(window);
  return wnd != nullptr ? wnd->GetControlUnknown() : nullptr;
}

void DtmUIBase::InitializeScreen() {
  BlockEntryLog trace("DtmUIBase::InitializeScreen");
  ModuleContextScope context;
  if (_DtmGui) _DtmGui->_Busy = true;
  if (_ApplicationPath.is_null() && _GenericDtm) _GenericDtm->GetApplicationPath(_ApplicationPath.Out());
  if (_WndHandle == nullptr) DTM_LOG_DEBUG("DtmUIBase::InitializeScreen : _WndHandle is NULL");
  if (_WndHandle != nullptr) EnumChildWindows(_WndHandle, &DtmUIBase::EnumDtmControls, reinterpret_cast<LPARAM>(this));
  AddScreenSubscriptionItems();
  if (_CanSubscribe) Subscribe();
  if (_DtmGui) _DtmGui->_Busy = false;
  DTM_LOG_INFO("DtmUIBase::InitializeScreen end");
}

BOOL DtmUIBase::EnumDtmControls(HWND window, LPARAM page) {
  BlockEntryLog trace("EnumDtmControls Callback");
  reinterpret_cast<DtmUIBase*>(page)->EnumControl(window);
  return TRUE;
}

void DtmUIBase::EnumControl(HWND window) {
  BlockEntryLog trace("DtmUIBase::EnumControl");
  if (!_GenericDtm) {
    DTM_LOG_ERROR(" DtmUIBase::EnumControl GenericDtm Null");
    return;
  }
  // The page's group-box frames caption in black.
  if (auto* box = dynamic_cast<DtmGroupBox*>(CWnd::FromHandlePermanent(window))) box->_TextColor = 0;
  IUnknown* unknown = GetWindowControl(window);
  if (unknown == nullptr) return;
  std::wstring name;
  if (auto control = QueryControlInterface<IDtmControl>(unknown)) {
    HRESULT hr = S_OK;
    ReadControlName(control.get(), name, hr);
    AddDtmControl(control.get());
  }
  if (auto data = QueryControlInterface<IDTMDataControl>(unknown)) AddDtmDataControl(data.get());
  if (auto trend = QueryControlInterface<IDtmTrendControl>(unknown)) SetTrendDefinition(trend.get(), name);
  if (auto wave = QueryControlInterface<IDtmWaveFormControl>(unknown)) SetWaveFormDefinition(wave.get(), name);
  if (auto bar = QueryControlInterface<IDtmBarChartControl>(unknown)) SetBarChartDefinition(bar.get(), name);
  // The gauge lists its subscription items from the definition it was given,
  // so the definition comes first.
  if (auto range = QueryControlInterface<IDtmDataSubscriptionControlRange>(unknown))
    SetGaugeDefinition(range.get(), name);
  if (auto subscription = QueryControlInterface<IDtmDataSubscriptionControl>(unknown))
    AddDtmSubscriptionControl(subscription.get());
}

void DtmUIBase::AddDtmControl(IDtmControl* control) {
  if (control == nullptr) {
    DTM_LOG_ERROR(" DtmUIBase::AddDtmControl spDtmControl Null ");
    return;
  }
  HRESULT hr = control->Init(_GenericDtm.get());
  if (hr != S_OK) {
    DTM_LOG_ERROR(" DtmUIBase::AddDtmControl Init Failed; hr = " << hr);
    return;
  }
  hr = control->put_DtmContainer(_DtmContainer);
  if (hr != S_OK) DTM_LOG_ERROR(" DtmUIBase::AddDtmControl put_DtmContainer Failed; hr = " << hr);
  com::Variant dataMode;
  VARIANT_BOOL found = VARIANT_FALSE;
  hr = _GenericDtm->GetApplicationData(com::Bstr(L"DATA_MODE").get(), dataMode.Out(), &found);
  if (hr != S_OK || found != VARIANT_TRUE) {
    DTM_LOG_ERROR(" DtmUIBase::AddDtmControl GetApplicationData Failed; hr = " << hr);
    return;
  }
  DtmDataMode mode = DtmDataModeBoth;
  hr = control->get_DataMode(&mode);
  if (FAILED(hr)) {
    DTM_LOG_ERROR("DtmUIBase::AddDtmControl get_DataMode Failed; hr = " << hr);
    mode = DtmDataModeBoth;
  }
  std::wstring name;
  if (!ReadControlName(control, name, hr)) {
    DTM_LOG_ERROR("GetName Failed for dtmControl in DtmUIBase::AddDtmControl hr = " << hr);
    return;
  }
  const bool online = dataMode.ChangeType(VT_BOOL) == S_OK && dataMode.get()->boolVal != VARIANT_FALSE;
  if ((!online && mode == DtmDataModeOnline) || (online && mode == DtmDataModeOffline))
    control->put_Enable(VARIANT_FALSE);
  _Controls.emplace(name, control);
}

void DtmUIBase::AddDtmDataControl(IDTMDataControl* control) {
  BlockEntryLog trace("DtmUIBase::AddDtmDataControl");
  if (control == nullptr) return;
  com::ComPtr<IDtmControl> dtmControl = QueryControlInterface<IDtmControl>(control);
  if (!dtmControl) throw com::ComError(E_POINTER);
  if (_UserLevel.empty() || _UserLevel == L"observer") dtmControl->put_Enable(VARIANT_FALSE);
  control->SetMode(kStatusModeInsecure, com::Bstr(kInsecureValueText).get());
  std::wstring name;
  HRESULT hr = S_OK;
  if (!ReadControlName(dtmControl.get(), name, hr)) {
    DTM_LOG_ERROR("GetName Failed for dtmControl in DtmUIBase::AddDtmDataControl hr = " << hr);
    return;
  }
  VARIANT_BOOL active = VARIANT_TRUE;
  hr = control->get_Active(&active);
  if (FAILED(hr)) {
    DTM_LOG_ERROR("GetActive status Failed for dtmControl in DtmUIBase::AddDtmDataControl hr = " << hr);
    return;
  }
  DtmValueSource source = DtmValueSourceDevice;
  hr = control->get_Source(&source);
  if (FAILED(hr)) {
    DTM_LOG_ERROR("GetSource Failed for dtmControl in DtmUIBase::AddDtmDataControl hr = " << hr);
    return;
  }
  VARIANT_BOOL canSubscribe = VARIANT_TRUE;
  hr = control->get_CanSubscribe(&canSubscribe);
  if (FAILED(hr)) {
    DTM_LOG_ERROR("GetCanSubscribe Failed for dtmControl in DtmUIBase::AddDtmDataControl hr = " << hr);
    return;
  }
  DataItemDefinition* definition = _ConfigurationHelper->GetDataItemDefinition(name);
  if (definition == nullptr) {
    DTM_LOG_ERROR("DtmUIBase::AddDtmDataControl : DataItemDefinition null for an item : " << WStringToString(name));
    return;
  }
  // Offline one rule per item a user may write, whichever page shows it: a
  // value set here that would never reach the device is not taken; one that
  // does is, as on every other page that shows the item and applies what is
  // edited on it (a page whose sheet offers no Apply, a trend or status
  // screen, only shows it). A device item the
  // device only reports is not taken in an entry field either; displays
  // (labels, pictures) keep what their page made of them.
  // Items of the application (the bus address the project keeps) are the
  // project's own settings, not the device's, and not subject to this.
  if (definition->GetSource() == DataItemSource_Device && !_UserLevel.empty() && _UserLevel != L"observer" &&
      PageWorksOffLine(*this)) {
    // A DTM that cannot say leaves the field as its page made it.
    if (const std::optional<bool> answer = IsOffLineSettable(_GenericDtm.get(), name)) {
      if (definition->GetAccess() != DataItemAccess_Read) {
        DtmDataMode mode = DtmDataModeBoth;
        dtmControl->get_DataMode(&mode);  // a control of the online mode stays as AddDtmControl left it
        const bool settable = *answer && mode != DtmDataModeOnline && AppliesValues();
        control->put_Access(settable ? DtmAccessReadWrite : DtmAccessReadOnly);
        dtmControl->put_Enable(settable ? VARIANT_TRUE : VARIANT_FALSE);
        if (settable) TakeDateCharacters(control, definition->GetDataType());
        if (!settable) LockOffLine(*this, name);
      } else if (IsEntryControl(control)) {
        control->put_Access(DtmAccessReadOnly);
        dtmControl->put_Enable(VARIANT_FALSE);
        LockOffLine(*this, name);
      }
    }
  }
  if (active != VARIANT_TRUE) return;
  const bool fromDevice = source == DtmValueSourceDevice;
  if (fromDevice) _ReadItems.Add(Item(name));
  _DataControls.emplace(name, control);
  const bool subscribes = fromDevice && canSubscribe == VARIANT_TRUE;
  switch (definition->GetStorageType()) {
    case DataItemStorageType_Dynamic:
    case DataItemStorageType_ApplicationRequest:
      if (subscribes) _SubscriptionItems.Add(Item(name));
      break;
    case DataItemStorageType_Constant:
      break;
    default:
      if (subscribes) _StaticSubscriptionItems.Add(Item(name));
      break;
  }
  SetDataItemDefinition(control, definition);
}


void DtmUIBase::SetDataItemDefinition(IDTMDataControl*& control, DataItemDefinition* definition) {
  BlockEntryLog trace("DtmUIBase::SetDataItemDefinition");
  if (control == nullptr) {
    DTM_LOG_ERROR(" DtmUIBase::SetDataItemDefinition : dtmControl is Null");
    return;
  }
  if (definition == nullptr) {
    DTM_LOG_ERROR(" DtmUIBase::SetDataItemDefinition : DataItemDefinition is Null");
    return;
  }
  const XmlNode node = definition->GetXmlNode();
  if (!node) {
    DTM_LOG_ERROR(" DtmUIBase::SetDataItemDefinition : dataItemXML is Null");
    return;
  }
  const HRESULT hr = control->putref_DataItemDef(ControlNode(node).get());
  if (FAILED(hr)) DTM_LOG_ERROR(" DtmUIBase::SetDataItemDefinition putref_DataItemDef Failed; hr = " << hr);
}

void DtmUIBase::SetGaugeDefinition(IDtmDataSubscriptionControlRange* control, const std::wstring& name) {
  DtmDataGaugeDefinition* definition = _ConfigurationHelper->GetDtmDataGaugeDefinition(name);
  if (definition == nullptr || control == nullptr) return;
  if (const XmlNode node = definition->GetXmlNode()) control->putref_GaugeDataDef(ControlNode(node).get());
}

void DtmUIBase::AddDtmSubscriptionControl(IDtmDataSubscriptionControl* control) {
  if (control == nullptr) return;
  SAFEARRAY* names = nullptr;
  if (control->get_SubscriptionItems(&names) != S_OK || names == nullptr) return;
  LONG lower = 0;
  LONG upper = -1;
  SafeArrayGetLBound(names, 1, &lower);
  SafeArrayGetUBound(names, 1, &upper);
  bool first = true;
  for (LONG i = lower; i <= upper; ++i) {
    BSTR element = nullptr;
    if (FAILED(SafeArrayGetElement(names, &i, &element))) continue;
    com::Bstr owned = com::Bstr::Attach(element);
    if (owned.is_null() || owned.length() == 0) continue;
    const std::wstring item = owned.str();
    _ReadItems.Add(Item(item));
    _SubscriptionControls.emplace(item, control);
    if (first) {
      first = false;
      if (auto enumeration = QueryControlInterface<IDTMEnumeration>(control)) {
        // The item's own enumeration, else one named after the item.
        DataItemDefinition* itemDefinition = _ConfigurationHelper->GetDataItemDefinition(item);
        const std::wstring enumName = itemDefinition != nullptr && !itemDefinition->GetEnumerationName().empty()
                                          ? itemDefinition->GetEnumerationName()
                                          : item;
        EnumerationDefinition* definition = _ConfigurationHelper->GetEnumerationDefinition(enumName);
        if (definition != nullptr) {
          if (const XmlNode node = definition->GetXmlNode()) enumeration->putref_EnumDataDef(ControlNode(node).get());
        }
      }
    }
    _SubscriptionItems.Add(Item(item));
  }
  SafeArrayDestroy(names);
}

void DtmUIBase::SetTrendDefinition(IDtmTrendControl* control, const std::wstring& name) {
  _TrendControls.emplace(name, control);
  DtmTrendDefinition* definition = _ConfigurationHelper->GetDtmTrendDefinition(name);
  if (definition == nullptr) return;
  if (control != nullptr) {
    if (const XmlNode node = definition->GetXmlNode()) control->putref_TrendDataDef(ControlNode(node).get());
  }
  for (const std::wstring* attribute :
       {&definition->xLabel, &definition->yLabel, &definition->upperRange, &definition->lowerRange}) {
    AddChartAttributeItem(*this, *attribute);
  }
  ChartLabelOf(definition->xLabel);
  ChartLabelOf(definition->yLabel);
  if (auto* source = dynamic_cast<TrendSourceDefinition*>(definition->GetTrendSource())) {
    _ReadItems.Add(Item(source->itemName));
    _SubscriptionItems.Add(Item(source->itemName));
  }
  for (ConfigurationElementDefinition* child :
       {definition->GetTrendRangeSource(), definition->GetTrendLimitSource(), definition->GetTrendAlertSource()}) {
    auto* band = dynamic_cast<TrendBandSourceDefinition*>(child);
    if (band == nullptr) continue;
    for (ItemCollection* list : {&_ReadItems, &_SubscriptionItems}) {
      if (!band->itemNameHi.empty()) list->Add(Item(band->itemNameHi));
      if (!band->itemNameLow.empty()) list->Add(Item(band->itemNameLow));
    }
  }
}

void DtmUIBase::SetWaveFormDefinition(IDtmWaveFormControl* control, const std::wstring& name) {
  _WaveFormControls.emplace(name, control);
  DtmWaveFormTrendDefinition* definition = _ConfigurationHelper->GetDtmWaveFormTrendDefinition(name);
  if (definition == nullptr) return;
  ChartLabelOf(definition->xLabelUnit);
  ChartLabelOf(definition->yLabelUnit);
  if (control == nullptr) return;
  if (const XmlNode node = definition->GetXmlNode()) control->putref_TrendDataDef(ControlNode(node).get());
}

void DtmUIBase::SetBarChartDefinition(IDtmBarChartControl* control, const std::wstring& name) {
  _BarChartControls.emplace(name, control);
  DtmBarChartDefinition* definition = _ConfigurationHelper->GetDtmBarChartDefinition(name);
  if (definition == nullptr) return;
  if (control != nullptr) {
    if (const XmlNode node = definition->GetXmlNode()) control->putref_BarChartDataDef(ControlNode(node).get());
  }
  for (const std::wstring* attribute : {&definition->upperRange, &definition->lowerRange, &definition->yLabelUnit})
    AddChartAttributeItem(*this, *attribute);
  ChartLabelOf(definition->yLabelUnit);
  for (ConfigurationElementDefinition* child : {definition->GetBarOneSource(), definition->GetBarTwoSource()}) {
    if (auto* bar = dynamic_cast<BarSourceDefinition*>(child)) {
      _ReadItems.Add(Item(bar->itemName));
      _SubscriptionItems.Add(Item(bar->itemName));
    }
  }
}

int DtmUIBase::CallFeaturePredicate(FeatureDefinition* feature, bool& bound) {
  auto predicate = reinterpret_cast<FeaturePredicateFunction>(GetCallbackFunction(ApplicationPath(), feature->GetModule()));
  bound = predicate != nullptr;
  return bound ? predicate(this, feature) : 0;
}

void DtmUIBase::AddScreenSubscriptionItems() {
  if (_ScreenDefinition == nullptr) {
    DTM_LOG_ERROR("DtmUIBase::AddScreenSubscriptionItems ScreenDefinition Null");
    return;
  }
  if (const ConfigurationElementList* list = _ScreenDefinition->GetSubscriptionItems()) {
    for (ConfigurationElementDefinition* element : *list) {
      auto* entry = dynamic_cast<SubscriptionItemDefinition*>(element);
      if (entry == nullptr) continue;
      const std::wstring& includeIf = entry->GetIncludeIf();
      if (includeIf.empty()) {
        _ScreenSubscriptionItems.Add(Item(entry->GetName()));
        continue;
      }
      FeatureDefinition* feature = _ConfigurationHelper->GetFeatureDefinition(includeIf);
      if (feature == nullptr) {
        DTM_LOG_ERROR("DtmUIBase::AddScreenSubscriptionItems : featureDef is NULL for item = "
                      << WStringToString(includeIf));
        continue;
      }
      bool bound = false;
      const int present = CallFeaturePredicate(feature, bound);
      if (!bound) {
        DTM_LOG_ERROR("DtmUIBase::AddScreenSubscriptionItems: postProcessor Function not found ");
        continue;
      }
      if (present != 0) _ScreenSubscriptionItems.Add(Item(entry->GetName()));
    }
  }
  if (!_ScreenSubscriptionItems.empty()) {
    _ReadItems.Append(_ScreenSubscriptionItems);
    _SubscriptionItems.Append(_ScreenSubscriptionItems);
  }
}

void DtmUIBase::Subscribe() { BlockEntryLog trace("DtmUIBase::Subscribe"); }

void DtmUIBase::AddStaticItemsToSubscribtion() {
  BlockEntryLog trace("DtmUIBase::AddStaticItemsToSubscribtion");
  // Each once: a non-dynamic page adds them when it is initialised and again
  // when it is first activated, and every refresh would read them twice.
  for (const Item& item : _StaticSubscriptionItems) {
    if (!_SubscriptionItems.Contains(item.GetName())) _SubscriptionItems.Add(item);
  }
}

void DtmUIBase::RemoveStaticItemsFromSubscribtion() {
  BlockEntryLog trace("DtmUIBase::RemoveStaticItemsFromSubscribtion");
  for (const Item& item : _StaticSubscriptionItems) _SubscriptionItems.Remove(item);
}

void DtmUIBase::SetEnumDefinition(IDTMEnumeration* control, const std::wstring& itemName) {
  BlockEntryLog trace("DtmUIBase::SetEnumDefinition");
  if (control == nullptr) {
    DTM_LOG_ERROR(" DtmUIBase::SetEnumDefinition : spEnumControl is Null");
    return;
  }
  if (itemName.empty()) {
    DTM_LOG_ERROR(" DtmUIBase::SetEnumDefinition : itemName is Empty");
    return;
  }
  DataItemDefinition* item = _ConfigurationHelper->GetDataItemDefinition(itemName);
  if (item == nullptr) return;
  const std::wstring enumName = item->GetEnumerationName().empty() ? itemName : item->GetEnumerationName();
  EnumerationDefinition* enumeration = _ConfigurationHelper->GetEnumerationDefinition(enumName);
  if (enumeration == nullptr) {
    DTM_LOG_ERROR(" DtmUIBase::SetEnumDefinition : enumdefinition is Null");
    return;
  }
  const XmlNode node = enumeration->GetXmlNode();
  if (!node) {
    DTM_LOG_ERROR(" DtmUIBase::SetEnumDefinition : enumXML is Null");
    return;
  }
  const xml::NodeList children = node.childNodes();
  for (long i = 0; i < children.length(); ++i) {
    xml::Node entry = children.item(i);
    if (entry.nodeType() != xml::NodeType::Element) continue;
    const std::wstring includeIf = TrimString(entry.getAttribute(L"includeIf").value_or(L""));
    if (includeIf.empty()) continue;
    // The node lives in the helper's cache, shared by every page of the
    // container: a node an earlier page rewrote keeps its feature name in
    // includeIfEx, and the marker itself is never taken for a feature name.
    std::wstring featureName = includeIf;
    if (includeIf == kIncludeIfTrueMarker || includeIf == kIncludeIfFalseMarker) {
      featureName = TrimString(entry.getAttribute(L"includeIfEx").value_or(L""));
      // A marker written into the configuration itself stays as it is.
      if (featureName.empty()) continue;
    } else {
      entry.setAttribute(L"includeIfEx", includeIf);
    }
    entry.setAttribute(L"includeIf", kIncludeIfTrueMarker);
    if (auto cached = _FeatureCache.find(featureName); cached != _FeatureCache.end()) {
      if (!cached->second) entry.setAttribute(L"includeIf", kIncludeIfFalseMarker);
      ++_FeatureCallsSaved;
      continue;
    }
    FeatureDefinition* feature = _ConfigurationHelper->GetFeatureDefinition(featureName);
    if (feature == nullptr) {
      DTM_LOG_ERROR("CDeviceDtmBase::GetDocumentation : featureDef is NULL for item = " << WStringToString(featureName));
      continue;
    }
    bool bound = false;
    const int present = CallFeaturePredicate(feature, bound);
    if (!bound) {
      DTM_LOG_ERROR("CDeviceDtmBase::GetDocumentation: featureCheck Function not found ");
      continue;
    }
    _FeatureCache[featureName] = present != 0;
    if (present == 0) entry.setAttribute(L"includeIf", kIncludeIfFalseMarker);
  }
  const HRESULT hr = control->putref_EnumDataDef(ControlNode(node).get());
  if (FAILED(hr)) DTM_LOG_ERROR("DtmUIBase::SetDataItemDefinition putref_EnumDataDef Failed hr = " << hr);
}

namespace {

// The configuration's list of the item (its own enumeration, or one of its
// name), or a null node.
XmlNode ItemListNode(DtmConfigurationHelper* configuration, const std::wstring& itemName) {
  DataItemDefinition* item = configuration != nullptr ? configuration->GetDataItemDefinition(itemName) : nullptr;
  if (item == nullptr) return XmlNode();
  const std::wstring enumName = item->GetEnumerationName().empty() ? itemName : item->GetEnumerationName();
  EnumerationDefinition* enumeration = configuration->GetEnumerationDefinition(enumName);
  return enumeration != nullptr ? enumeration->GetXmlNode() : XmlNode();
}

}  // namespace

void DtmUIBase::RebuildEnumeration(IDTMDataControl* control, const std::wstring& itemName, bool followsEdit) {
  BlockEntryLog trace("DtmUIBase::RebuildEnumeration");
  com::ComPtr<IDTMEnumeration> enumeration = QueryControlInterface<IDTMEnumeration>(control);
  {
    EditedValuesAnswered edits(*this);
    SetEnumDefinition(enumeration.get(), itemName);
  }
  if (control == nullptr || !enumeration) return;
  VARIANT_BOOL hot = VARIANT_FALSE;
  com::Variant value;
  if (FAILED(control->get_Hot(&hot)) || FAILED(control->get_Value(value.Out())) || value.vt() == VT_EMPTY) return;
  HRESULT hr = S_OK;
  com::Variant text;
  const bool shown = SUCCEEDED(VariantChangeTypeString(value.get(), text.Out())) &&
                     !TrimString(com::BstrToWString(text.raw().bstrVal)).empty();
  // A held value the new list does not offer is made part of the change:
  // the state the Apply leaves would hold it beside the choice that rules it
  // out (a parameter index the new block type names nothing by, a
  // connection the new sensor type lacks), so Apply judges it with that
  // choice and names it until the user picks an entry of the new list.
  if (followsEdit && shown && !OffersChoice(itemName, value.raw())) {
    // No longer a choice: the value is part of the change, and the user is
    // shown so (the field is edited, its value none of the list's).
    hr = control->SetUserValue(value.get());
    if (SUCCEEDED(hr)) hr = control->put_Hot(VARIANT_TRUE);
    _ChoicesMadeEdited.insert(itemName);
  } else if (followsEdit && _ChoicesMadeEdited.erase(itemName) != 0) {
    hr = control->put_Hot(VARIANT_FALSE);
    if (SUCCEEDED(hr)) hr = control->SetDeviceValue(value.get());
  } else {
    hr = hot == VARIANT_TRUE ? control->SetUserValue(value.get()) : control->SetDeviceValue(value.get());
  }
  if (FAILED(hr)) DTM_LOG_ERROR("DtmUIBase::RebuildEnumeration the value could not be shown again hr = " << hr);
  ValidatePageSanity();
}

bool DtmUIBase::OffersChoice(const std::wstring& itemName, const VARIANT& value) const {
  const XmlNode node = ItemListNode(_ConfigurationHelper, itemName);
  com::Variant text;
  if (!node || FAILED(VariantChangeTypeString(&value, text.Out()))) return true;
  const std::wstring code = TrimString(com::BstrToWString(text.raw().bstrVal));
  const xml::NodeList entries = node.childNodes();
  for (long i = 0; i < entries.length(); ++i) {
    xml::Node entry = entries.item(i);
    if (entry.nodeType() != xml::NodeType::Element) continue;
    if (TrimString(entry.getAttribute(L"code").value_or(L"")) != code) continue;
    if (TrimString(entry.getAttribute(L"includeIf").value_or(L"")) != kIncludeIfFalseMarker) return true;
  }
  return false;
}

void DtmUIBase::RebuildChoicesFollowing(const std::wstring& editedItem) {
  BlockEntryLog trace("DtmUIBase::RebuildChoicesFollowing");
  if (_ConfigurationHelper == nullptr || editedItem.empty()) return;
  // Only a user's edit moves the lists (a control reports a value the page
  // shows it as a change too), and the edit taken back moves them back.
  if (HasHotControl(*this, editedItem)) {
    _SelectorsEdited.insert(editedItem);
  } else if (_SelectorsEdited.erase(editedItem) == 0) {
    return;
  }
  // A value the user chose is the user's own from now on.
  _ChoicesMadeEdited.erase(editedItem);
  // Whether a feature reads the edited item, by feature name, asked once.
  std::map<std::wstring, bool> reads;
  const auto featureReads = [&](const std::wstring& featureName) {
    auto [known, added] = reads.try_emplace(featureName, false);
    if (!added) return known->second;
    const FeatureDefinition* feature = _ConfigurationHelper->GetFeatureDefinition(featureName);
    const XmlNode node = feature != nullptr ? feature->GetXmlNode() : XmlNode();
    if (!node) return false;
    for (const XmlNode& item : node.selectNodes(L"refreshRelation/refreshItem")) {
      if (item.getAttribute(L"name").value_or(L"") == editedItem) return known->second = true;
    }
    return false;
  };
  // Copied first: a rebuilt control may tell the page of its new value.
  std::vector<std::pair<std::wstring, IDTMDataControl*>> controls(_DataControls.begin(), _DataControls.end());
  for (const auto& [name, control] : controls) {
    if (control == nullptr || name == editedItem) continue;
    if (!QueryControlInterface<IDTMEnumeration>(control)) continue;
    const XmlNode node = ItemListNode(_ConfigurationHelper, name);
    if (!node) continue;
    bool follows = false;
    const xml::NodeList entries = node.childNodes();
    for (long i = 0; i < entries.length() && !follows; ++i) {
      xml::Node entry = entries.item(i);
      if (entry.nodeType() != xml::NodeType::Element) continue;
      // A list bound before keeps its feature's name in includeIfEx.
      std::wstring feature = TrimString(entry.getAttribute(L"includeIf").value_or(L""));
      if (feature == kIncludeIfTrueMarker || feature == kIncludeIfFalseMarker)
        feature = TrimString(entry.getAttribute(L"includeIfEx").value_or(L""));
      follows = !feature.empty() && featureReads(feature);
    }
    if (follows) RebuildEnumeration(control, name, true);
  }
}

void DtmUIBase::SetAllEnumerations() {
  _FeatureCache.clear();
  _FeatureCallsSaved = 0;
  for (const auto& [key, data] : _DataControls) {
    if (data == nullptr) continue;
    com::ComPtr<IDtmControl> control = QueryControlInterface<IDtmControl>(data);
    com::ComPtr<IDTMEnumeration> enumeration = QueryControlInterface<IDTMEnumeration>(data);
    if (!control || !enumeration) continue;
    std::wstring name;
    HRESULT hr = S_OK;
    if (ReadControlName(control.get(), name, hr)) SetEnumDefinition(enumeration.get(), name);
  }
  DTM_LOG_INFO("Total feature calls saved " << _FeatureCallsSaved);
  _FeatureCache.clear();
  _FeatureCallsSaved = 0;
}

}  // namespace DtmLib
