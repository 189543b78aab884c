// DtmUIBase: the data-binding engine every page carries (a base of the page,
// next to its window class).
//
// When the page's dialog exists, the engine walks its child windows, binds
// each control of the control library it finds (DTM object, container, item
// definition, enumeration, chart definition) and builds the page's item lists:
// what is read, what is refreshed periodically, which controls show which
// item. It then reads the items through the container (DtmGui), shows the
// values with their status, feeds gauges and charts, runs the configured page
// actions (post-processors, post-read/edit/write and pre-write actions, edit
// formats) and offers control access by item name or dialog id.
//
// The hosting window (sheet or wizard) fills the connection members before
// the page's dialog is created. The control maps hold plain interface pointers
// without a reference: the controls belong to the page's dialog window and
// live as long as it. Nothing is removed from them before the page dies.
//
// Home thread: the frame's user-interface thread. Completions of the page's
// asynchronous reads arrive there as window messages of the container;
// synchronous reads pump messages while they wait, so a timer tick or another
// completion can run inside them; the closing mark stops a page that closes
// meanwhile.
#pragma once

#include <list>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "CoreLib/DtmLib/Configuration/ConfigurationElementDefinition.h"
#include "CoreLib/DtmLib/Gui/PageControls.h"
#include "CoreLib/DtmLib/ItemCollection.h"
#include "CoreLib/DtmLib/ReadWrite.h"
#include "CoreLib/DtmLib/StatusCode.h"
#include "interfaces/DtmContainerControl.h"
#include "interfaces/GenericDtm.h"
#include "platform/com/bstr.h"
#include "platform/com/recordinfo.h"
#include "platform/com/unknown.h"
#include "platform/com/variant.h"
#include "platform/ui/wnd.h"

namespace DtmLib {

class CDtmWindow;
class DataItemDefinition;
class DtmConfigurationHelper;
class DtmGui;
class FeatureDefinition;
class ScreenDefinition;

// Status modes a page sets on its data controls.
inline constexpr DtmStatusMode kStatusModeGood = static_cast<DtmStatusMode>(100);
inline constexpr DtmStatusMode kStatusModeWriteError = static_cast<DtmStatusMode>(103);
inline constexpr DtmStatusMode kStatusModeInsecure = static_cast<DtmStatusMode>(105);
inline constexpr DtmStatusMode kStatusModeDynamic = static_cast<DtmStatusMode>(106);
inline constexpr wchar_t kInsecureValueText[] = L"Insecure Value";
inline constexpr wchar_t kDynamicValueText[] = L"DYNAMIC_VALUE";
// Enumeration entry markers that the DTM object answers without a feature call.
inline constexpr wchar_t kIncludeIfTrueMarker[] = L"$__TRUE__$";
inline constexpr wchar_t kIncludeIfFalseMarker[] = L"$__FALSE__$";
// Contexts of the page's asynchronous reads.
inline constexpr wchar_t kRefreshContext[] = L"REFRESH";
inline constexpr wchar_t kRefreshRelationContext[] = L"REFRESHRELATION";

class DtmUIBase : public ReadWriteCallbackInterface, public IReadWrite {
 public:
  DtmUIBase();
  ~DtmUIBase() override;
  DtmUIBase(const DtmUIBase&) = delete;
  DtmUIBase& operator=(const DtmUIBase&) = delete;

  using IReadWrite::ReadItem;

  // ---- completions (ReadWriteCallbackInterface) ----
  void ReadCallbackFunc(ItemValueResultCollection& results, std::wstring& requestId, StatusCode status) override;
  void WriteCallbackFunc(ItemResultCollection& results, std::wstring requestId, StatusCode status) override;

  // ---- the page's own operations (screen and method pages override) ----
  // The screen page starts / stops its refresh timer.
  virtual void StartSubscription() = 0;
  virtual void StopSubscription() = 0;
  virtual void Subscribe();
  virtual void ReDraw() {}
  // The write side's handling of write results; the base does nothing.
  virtual void ProcessWriteResult(ItemResultCollection& results) {}
  virtual void ProcessReadResponse(ItemValueResultCollection& results);
  virtual void PreProcessReadResponse(ItemValueResultCollection& results) {}
  virtual void PostProcessReadResponse(ItemValueResultCollection& results) {}
  virtual void RefreshDataAsync();
  // Reads the items asynchronously with the context "REFRESH".
  virtual void AsyncReadItems(ItemCollection& items);
  virtual void AsyncReadItems(std::wstring context, ItemCollection& items);
  virtual void FindDataControlList(const std::wstring& itemName, std::list<IDTMDataControl*>& controls);
  virtual void FindControlList(const std::wstring& controlName, std::list<IDtmControl*>& controls);
  virtual void EnableControl(std::wstring itemName);
  virtual void DisableControl(std::wstring itemName);
  virtual void ShowControl(std::wstring itemName);
  virtual void HideControl(std::wstring itemName);
  // 1 when a value control of the item exists (its value read into `value`), else 0.
  virtual int GetDtmControlValue(const std::wstring& itemName, com::Variant& value);
  // 1 when at least one value control of the item received the value, else 0.
  virtual int SetDtmControlValue(const std::wstring& itemName, const com::Variant& value);
  virtual void RefreshWindow();
  virtual void SetScreenName(std::wstring name) { _ScreenName = std::move(name); }
  virtual void SetScreenOrder(int order) { _ScreenOrder = order; }
  // Every completion whose request id does not hold "REFRESH::"; empty here.
  virtual void ProcessContextReadResponse(std::wstring requestId, ItemValueResultCollection& results) {}
  virtual void InitializeScreenSubscription();
  virtual void SetClosing();
  // Whether the page's window applies the values edited on it (a screen
  // whose sheet offers no Apply only shows them): offline, a field of a
  // page that does not is never opened for input.
  virtual bool AppliesValues() { return true; }

  // ---- IReadWrite (the page's face for feature predicates and device rules) ----
  // Synchronous read through the container. A read that did not answer every
  // item (time-out, abort, refusal) is cancelled and withdrawn from the DTM
  // object's queue; every unanswered item gets a failure result and the
  // answer is a failure.
  StatusCode ReadItems(const ItemCollection& items, ItemValueResultCollection& results) override;
  // From the DTM object's cache through the container; while the page
  // answers its edits (EditedValuesAnswered), an item the user edited on the
  // page is answered with the edited value instead.
  StatusCode ReadDataFromCache(const ItemCollection& items, ItemValueResultCollection& results) override;
  StatusCode WriteDataToCache(ItemValueCollection values) override;
  // The value the user set for the item on this page and has not yet
  // written (its first hot control's); nothing when no control of the item
  // is edited.
  std::optional<com::Variant> EditedValue(const std::wstring& itemName) const;
  // While one lives, the page's cache reads answer the user's edits: the
  // feature predicates that filter a choice list judge the page as the user
  // set it, before Apply. Feature answers known before or found meanwhile
  // are forgotten at both ends.
  class EditedValuesAnswered {
   public:
    explicit EditedValuesAnswered(DtmUIBase& page);
    ~EditedValuesAnswered();
    EditedValuesAnswered(const EditedValuesAnswered&) = delete;
    EditedValuesAnswered& operator=(const EditedValuesAnswered&) = delete;

   private:
    DtmUIBase& _Page;
    bool _Before;
  };
  // One item: the first result copied out; without a result the status 0x80000000.
  StatusCode ReadItem(std::wstring& itemName, ItemValueResult& result);

  // ---- binding ----
  void CleanupUIBase();
  void SetGenericDtm(IGenericDtm* genericDtm);
  void InitializeTypenfo();
  void InitializeScreen();
  static BOOL EnumDtmControls(HWND window, LPARAM page);
  void EnumControl(HWND window);
  void AddDtmControl(IDtmControl* control);
  void AddDtmDataControl(IDTMDataControl* control);
  void SetDataItemDefinition(IDTMDataControl*& control, DataItemDefinition* definition);
  void SetGaugeDefinition(IDtmDataSubscriptionControlRange* control, const std::wstring& name);
  void AddDtmSubscriptionControl(IDtmDataSubscriptionControl* control);
  void SetTrendDefinition(IDtmTrendControl* control, const std::wstring& name);
  void SetWaveFormDefinition(IDtmWaveFormControl* control, const std::wstring& name);
  void SetBarChartDefinition(IDtmBarChartControl* control, const std::wstring& name);
  void SetEnumDefinition(IDTMEnumeration* control, const std::wstring& itemName);
  void SetAllEnumerations();
  // Gives the control the item's list again, judged by the page as the user
  // set it (EditedValuesAnswered), and shows the control's value in the new
  // list: the user's edit stays an edit, a device value stays one. A list
  // rebuilt for a user's edit (`followsEdit`) that does not offer the value
  // it shows makes that value part of the user's change (edited, so that
  // Apply judges it with the choice that rules it out and names it); offered
  // again, the value is the device's once more, unless the user has chosen
  // it meanwhile.
  void RebuildEnumeration(IDTMDataControl* control, const std::wstring& itemName, bool followsEdit = false);
  // Every list of the page with an entry whose "includeIf" feature reads
  // `editedItem` (names it in its refresh relation) is rebuilt: a choice
  // whose list depends on another follows it as the user sets it, before
  // Apply. Only for the user's edit (a control of the item is edited), or
  // for the edit taken back.
  void RebuildChoicesFollowing(const std::wstring& editedItem);
  // Whether the item's list, as last built, offers the value (an entry of
  // its code that no "includeIf" leaves out).
  bool OffersChoice(const std::wstring& itemName, const VARIANT& value) const;
  void AddScreenSubscriptionItems();
  void AddStaticItemsToSubscribtion();
  void RemoveStaticItemsFromSubscribtion();

  // ---- control access ----
  com::ComPtr<IDtmControl> GetDtmControlFromID(int id);
  com::ComPtr<IDTMDataControl> GetDtmDataControlFromID(int id);
  void EnableControls(std::wstring itemName, short enable);
  void EnableControls(std::list<IDtmControl*> controls, short enable);
  void EnableControls(std::list<IDTMDataControl*> controls, short enable);
  void ShowControls(std::wstring itemName, short visible);
  void ShowControls(std::list<IDtmControl*> controls, short visible);
  void ShowControls(std::list<IDTMDataControl*> controls, short visible);
  // 0 when the name was set, 1 when no control has the id.
  int SetDtmDataControlName(int id, const std::wstring& name);
  HRESULT ClearHot(int id);
  void ValidatePageSanity();
  std::wstring GetLocalizedString(const std::wstring& key);
  void RefreshItems(ItemCollection& items);

  // ---- value display ----
  com::Variant GetFormattedData(com::Variant value, DataItemDefinition* definition);
  std::wstring FormatFloatValue(std::wstring format, com::Variant value);
  long SetControlValueAndStatus(IDTMDataControl*& control, ItemValueResult& result);
  // 1 when the page began closing meanwhile, else 0.
  long SetDeviceValue(ItemValueResult& result);
  void SetSubscriptionControlValue(ItemValueResult result);

  // ---- charts ----
  void SetDtmTrendControlValue(ItemValueResultCollection results);
  void SetDtmWaveFormTrendControlValue(ItemValueResultCollection results);
  void SetDtmBarChartControlValue(ItemValueResultCollection results);
  std::wstring ResolveChartLabel(const std::wstring& name, const ItemValueResultCollection& results);
  // A chart's label attribute (an axis label or unit) as the chart's binding
  // resolves it, once: a text key stands for its text; an item's name for the
  // item's value at each response, by the labels of its enumeration when it
  // has one.
  struct ChartLabel {
    bool namesItem = false;
    bool hasEnumeration = false;
    std::wstring text;  // the text of a label that names no item
  };
  const ChartLabel& ChartLabelOf(const std::wstring& name);

  // ---- configured actions ----
  void ApplyScreenPreWriteActions(ItemValueCollection& values);
  void ApplyPreWriteActions(ItemValueCollection& values);
  int ApplyPreWriteAction(std::wstring itemName, ItemValueCollection& values);
  void ApplyPostEditAction(std::wstring itemName);
  void ApplyPostReadAction(std::wstring itemName);
  void ApplyPostWriteAction(std::wstring itemName);
  void ApplyPostProcessors(ItemValueResultCollection& results);
  void ApplyEditFormat(DataItemDefinition* definition, IDTMDataControl* control);

  // The request id of an asynchronous read: the trimmed context and "::"
  // (when not empty), a new GUID text, "::" and the screen definition's name
  // (when the page has one).
  std::wstring MakeRequestId(const std::wstring& context) const;

  // ---- members (filled by the hosting window and the binding) ----
  std::map<std::wstring, bool> _FeatureCache;
  bool _EnumerationsApplied = false;
  ItemValueResultCollection _LastReadValues;
  ItemCollection _ReadItems;
  ItemCollection _SubscriptionItems;
  ItemCollection _StaticSubscriptionItems;
  ItemCollection _ScreenSubscriptionItems;
  std::multimap<std::wstring, IDTMDataControl*> _DataControls;
  std::multimap<std::wstring, IDtmControl*> _Controls;
  std::multimap<std::wstring, IDtmDataSubscriptionControl*> _SubscriptionControls;
  std::multimap<std::wstring, IDtmTrendControl*> _TrendControls;
  std::multimap<std::wstring, IDtmWaveFormControl*> _WaveFormControls;
  std::multimap<std::wstring, IDtmBarChartControl*> _BarChartControls;
  std::map<std::wstring, ChartLabel> _ChartLabels;  // by the label attribute's text
  HWND _WndHandle = nullptr;
  com::ComPtr<IGenericDtm> _GenericDtm;
  int _SubscriptionInterval = 0;
  BOOL _CanSubscribe = 0;
  BOOL _DynamicSubscription = 0;
  ScreenDefinition* _ScreenDefinition = nullptr;
  bool _HasHotControls = false;
  IDtmContainerControl* _DtmContainer = nullptr;
  com::ComPtr<IRecordInfo> _DataItemRecordInfo;
  com::ComPtr<IRecordInfo> _DataItemValueResultRecordInfo;
  com::ComPtr<IRecordInfo> _DataItemValueRecordInfo;
  com::ComPtr<IRecordInfo> _DataItemResultRecordInfo;
  DtmGui* _DtmGui = nullptr;
  CDtmWindow* _DtmWindow = nullptr;
  std::wstring _UserLevel;
  int _FeatureCallsSaved = 0;
  BOOL _DataWritten = 0;
  // The value each item last showed from the device (as shown), by item
  // name: the audit trail's "changed from". A control's own previous value
  // follows the user's edit in some kinds (a check box) and cannot serve.
  std::map<std::wstring, com::Variant> _DeviceValues;
  // Offline (OffLineFields.h): whether the page's DTM works without the
  // device, once known (a page lives in one mode), and the items whose
  // fields the binding made read-only because no value set there reaches
  // the device.
  std::optional<bool> _WorksOffLine;
  std::set<std::wstring> _OffLineLockedItems;
  bool _ClosingWindow = false;
  // Whether ReadDataFromCache answers the user's edits (EditedValuesAnswered).
  bool _AnswersEditedValues = false;
  // The items whose shown value became part of the user's change because a
  // list rebuilt for an edit no longer offered it (RebuildEnumeration).
  std::set<std::wstring> _ChoicesMadeEdited;
  // The items whose user's edit the page's lists follow (RebuildChoicesFollowing).
  std::set<std::wstring> _SelectorsEdited;
  std::wstring _PageTitle;
  com::Bstr _ApplicationPath;
  com::Bstr _AppDataPath;
  DtmConfigurationHelper* _ConfigurationHelper = nullptr;
  int _ScreenOrder = 0;
  std::wstring _ScreenName;
  UINT _RefreshTimerId = 0;
  BOOL _TimerStopped = 1;

 protected:
  // The control hosted in a child window of the page (no reference added);
  // null for a window that hosts none.
  virtual IUnknown* GetWindowControl(HWND window);

 private:
  std::wstring ApplicationPath() const;
  // Binds the predicate of `feature` and calls it with this page's IReadWrite.
  // Sets `bound` to whether a function was found.
  int CallFeaturePredicate(FeatureDefinition* feature, bool& bound);
  // The post-edit/read/write action loop over one of the item's action lists.
  void ApplyItemPostActions(const std::wstring& itemName, const ConfigurationElementList* (DataItemDefinition::*list)() const,
                            const char* missingItem, const char* missingModule, const char* missingFunction);
  // The value of a result of that name (an empty VARIANT when the results lack it).
  static com::Variant ResultValue(const ItemValueResultCollection& results, const std::wstring& name);
};

}  // namespace DtmLib
