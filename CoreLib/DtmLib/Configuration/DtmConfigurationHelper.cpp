/*
 * Hands out definition objects by name, creating each on first request and keeping it for later
 * calls. A typed getter passes a fixed Lookup and the name on to GetDefinition, which tries the
 * cache of that kind, then asks the IGenericDtm object for the element's XML, parses it and has
 * Create build the object. Section lists take another path and come straight from the shared
 * configuration tree. SetGenericDtm has to precede Initialize, which finds the file through that
 * object. The pointers returned belong to the helper: definitions and trees that are replaced or
 * released move to retired lists, and lock_ guards this state.
 */
#include "CoreLib/DtmLib/Configuration/DtmConfigurationHelper.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Configuration/AlertDefinition.h"
#include "CoreLib/DtmLib/Configuration/AttributeConversion.h"
#include "CoreLib/DtmLib/Configuration/CallbackDefinitions.h"
#include "CoreLib/DtmLib/Configuration/ChannelDefinition.h"
#include "CoreLib/DtmLib/Configuration/CriticalSectionLock.h"
#include "CoreLib/DtmLib/Configuration/DataItemDefinition.h"
#include "CoreLib/DtmLib/Configuration/DeviceInformationDefinition.h"
#include "CoreLib/DtmLib/Configuration/DtmDataGaugeDefinition.h"
#include "CoreLib/DtmLib/Configuration/EnumerationDefinition.h"
#include "CoreLib/DtmLib/Configuration/ItemListDefinitions.h"
#include "CoreLib/DtmLib/Configuration/PrintBlockDefinition.h"
#include "CoreLib/DtmLib/Configuration/ScreenDefinition.h"
#include "CoreLib/DtmLib/Configuration/SharedConfigurations.h"
#include "CoreLib/DtmLib/Configuration/UseCaseDefinition.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/ModuleContext.h"
#include "platform/com/bstr.h"

namespace DtmLib {

// The fixed part of one getter's request. Getters with the same kind share a cache, and a hit is
// returned without looking at the section or class again, so they must also agree on both. The
// texts are held as plain pointers and have to outlive the Lookup, as string literals do.
struct DtmConfigurationHelper::Lookup {
  Kind kind;
  const wchar_t* section;
  // Names the trace block and also starts the messages about a failed parse or an element of the
  // wrong kind.
  const char* traceName;
  const char* emptyText;        // logged when the name is empty (null: nothing logged)
  const wchar_t* notFoundText;  // logged, followed by the name, when the section has no such element
                                // (null: nothing logged)
};

namespace {

using H = DtmConfigurationHelper;

}  // namespace

DtmConfigurationHelper::DtmConfigurationHelper() = default;

// Every definition pointer handed out ends here. The definitions are destroyed in the body, before
// the configuration members go, because Create gave them the class table of a configuration. The
// lock guard is also gone by the time lock_ itself is destroyed.
DtmConfigurationHelper::~DtmConfigurationHelper() {
  BlockEntryLog trace("DtmConfigurationHelper::~DtmConfigurationHelper");
  CriticalSectionLock lock(lock_);
  for (Cache& cache : caches_) cache.clear();
  retired_.clear();
  genericDtm_.Reset();
}

// Besides giving access to the DTM object, this pointer acts as a switch: GetDefinition adds to
// its caches only while it is set.
void DtmConfigurationHelper::SetGenericDtm(com::ComPtr<IGenericDtm> genericDtm) {
  CriticalSectionLock lock(lock_);
  genericDtm_ = std::move(genericDtm);
}

// Returns a counted copy, so the caller can go on using the object outside the lock even if
// ReleaseDefinitions drops the member meanwhile.
com::ComPtr<IGenericDtm> DtmConfigurationHelper::GetGenericDtm() const {
  CriticalSectionLock lock(lock_);
  return genericDtm_;
}

// A replaced configuration is kept rather than released, since GetSectionList hands out pointers
// into its tree. Setting the same object again adds nothing to the retired list.
void DtmConfigurationHelper::SetConfiguration(DtmConfigurationPtr configuration) {
  CriticalSectionLock lock(lock_);
  if (configuration_ && configuration_ != configuration) retiredConfigurations_.push_back(configuration_);
  configuration_ = std::move(configuration);
}

DtmConfigurationPtr DtmConfigurationHelper::GetConfiguration() const {
  CriticalSectionLock lock(lock_);
  return configuration_;
}

// Without an IGenericDtm it throws E_POINTER, but only after setting a configuration that has a
// filled class table and no tree. A failed load does not throw; it is only logged, so callers
// notice it through lookups that find nothing.
void DtmConfigurationHelper::Initialize() {
  ModuleContextScope context;
  BlockEntryLog trace("DtmConfigurationHelper::Initialize");
  // The constructor leaves the class table empty, so it is filled here before any load or any call
  // of Create, which refuses an empty table.
  auto newConfiguration = [] {
    auto configuration = std::make_shared<DtmConfiguration>();
    configuration->InitializeElementMap();
    return configuration;
  };
  com::ComPtr<IGenericDtm> genericDtm = GetGenericDtm();
  if (!genericDtm) {
    SetConfiguration(newConfiguration());
    throw com::ComError(E_POINTER, L"DtmConfigurationHelper::Initialize without IGenericDtm");
  }
  com::Bstr folder;
  genericDtm->GetAppDataPath(folder.Out());
  const std::wstring path = folder.str() + L"DtmConfiguration.xml";
  // The file is read again at every container's start; while it holds the
  // bytes the process's tree was made from, the container takes that tree
  // (the DTM object's, read-only) instead of building a copy of its own: the
  // tree of a large file costs more than the rest of a screen's opening.
  HRESULT hr = S_OK;
  SetConfiguration(SharedConfigurations::Get(
      "DtmConfiguration", path,
      [&] {
        auto configuration = newConfiguration();
        // hr and path are captured by reference, so this function must run before Get returns. If
        // it is not run because a tree is already there, hr keeps its initial S_OK and no failure
        // is logged.
        hr = configuration->LoadConfiguration(path);
        return LoadedConfiguration{configuration, hr == S_OK};
      },
      [] { DtmConfiguration::TraceLoad(); }));
  if (hr != S_OK) {
    DTM_LOG_ERROR(" DtmConfigurationHelper::Initialize DtmConfiguration Load failed: hResult =" << hr);
  }
}

// The returned node outlives the local document, so this relies on a node keeping the data of its
// document alive. Text that does not parse gives an empty node without a message. An exception is
// logged with a fixed code; what() tells the actual cause, and operation names the caller.
XmlNode DtmConfigurationHelper::ParseXmlText(const std::wstring& xmlText, const char* operation) {
  try {
    xml::Document document;
    if (!document.loadXML(xmlText)) return {};
    return document.documentElement();
  } catch (const std::exception& error) {
    DTM_LOG_ERROR(operation << " Faled to get XML text hr =  " << E_OUTOFMEMORY << " " << error.what());
    return {};
  }
}

// Takes the element name first and the section second, while GetConfigurationChildXml below takes
// them the other way round. Both are strings, so a swapped call still compiles. The element
// arrives as text and is parsed into a document of its own, so no DOM node is shared with the DTM
// object.
XmlNode DtmConfigurationHelper::GetSectionElementXmlNode(const std::wstring& elementName,
                                                         const std::wstring& sectionName) {
  BlockEntryLog trace("DtmConfigurationHelper::GetSectionElementXmlNode");
  com::ComPtr<IGenericDtm> genericDtm = GetGenericDtm();
  if (!genericDtm) {
    DTM_LOG_ERROR("DtmConfigurationHelper::GetSectionElementXmlNode _GenericDtmPtr is NULL sectionName = "
                  << Narrow(sectionName));
    return {};
  }
  com::Bstr xmlText;
  genericDtm->GetConfigurationChildXml(com::Bstr(sectionName).get(), com::Bstr(elementName).get(), xmlText.Out());
  return ParseXmlText(xmlText.str(), "DtmConfigurationHelper::GetSectionElementXmlNode");
}

// Nothing is cached here: each call fetches and parses the whole section again, and without a DTM
// object the result is an empty node.
XmlNode DtmConfigurationHelper::GetSectionXmlNode(const std::wstring& sectionName) {
  BlockEntryLog trace("DtmConfigurationHelper::GetSectionXmlNode");
  com::ComPtr<IGenericDtm> genericDtm = GetGenericDtm();
  if (!genericDtm) return {};
  com::Bstr xmlText;
  genericDtm->GetConfigurationXml(com::Bstr(sectionName).get(), xmlText.Out());
  return ParseXmlText(xmlText.str(), "DtmConfigurationHelper::GetSectionXmlNode");
}

XmlNode DtmConfigurationHelper::GetNavigation() {
  BlockEntryLog trace("DtmConfigurationHelper::GetNavigation");
  com::ComPtr<IGenericDtm> genericDtm = GetGenericDtm();
  if (!genericDtm) return {};
  com::Variant value;
  VARIANT_BOOL found = VARIANT_FALSE;
  const HRESULT hr = genericDtm->GetApplicationData(com::Bstr(L"DATA_MODE").get(), value.get(), &found);
  const wchar_t* section = L"offlineNavigationSection";
  // Online navigation needs all four conditions; a failed call, a missing entry or another type
  // leaves the offline section chosen. The type is tested before boolVal is read, because the
  // value is a union. VARIANT_TRUE is -1, so a boolVal of 1 does not count as true.
  if (hr == S_OK && found == VARIANT_TRUE && value.vt() == VT_BOOL && value.raw().boolVal == VARIANT_TRUE) {
    DTM_LOG_DEBUG("DtmConfigurationHelper::GetNavigation PARAM_DATA_MODE true ... Getting online navigation");
    section = L"navigationSection";
  } else {
    DTM_LOG_DEBUG("DtmConfigurationHelper::GetNavigation PARAM_DATA_MODE false \t\t\t\t\t\t  ... Getting offline navigation");
  }
  return GetSectionXmlNode(section);
}

// Chooses the class by the node's tag and lets the new object read its own content from the node.
// Null means an empty node, no configuration, an empty class table or no object for the tag.
// Exceptions from ParseXML pass through to the caller.
std::unique_ptr<ConfigurationElementDefinition> DtmConfigurationHelper::Create(const XmlNode& node) {
  if (!node) return nullptr;
  const std::wstring tag = node.nodeName();
  // This local reference keeps the configuration, and with it the class table used below, alive
  // until parsing ends, even if another thread replaces the configuration.
  DtmConfigurationPtr configuration = GetConfiguration();
  if (!configuration) return nullptr;
  if (configuration->GetClassTable().empty()) {
    DTM_LOG_ERROR("DtmConfigurationHelper::Create GetRuntimeClassProvider Failed");
    return nullptr;
  }
  std::unique_ptr<ConfigurationElementDefinition> definition =
      CreateConfigurationElement(tag, &configuration->GetClassTable());
  if (!definition) return nullptr;
  definition->ParseXML(node);
  return definition;
}

// Works in three stages: look in the cache under the lock, build the object without it, then take
// the lock again to store it. Failures return null and are not remembered, so asking again for a
// missing name fetches it again. A returned pointer stays valid until the helper is destroyed,
// because an object only moves from a cache to retired_.
ConfigurationElementDefinition* DtmConfigurationHelper::GetDefinition(const Lookup& lookup, const std::wstring& name,
                                                                      const DynamicClass* expected) {
  ModuleContextScope context;
  BlockEntryLog trace(lookup.traceName);
  if (name.empty()) {
    if (lookup.emptyText != nullptr) DTM_LOG_ERROR(lookup.emptyText);
    return nullptr;
  }
  {
    CriticalSectionLock lock(lock_);
    Cache& cache = caches_[lookup.kind];
    // A hit is returned without comparing it with expected; it was checked when it was stored, so
    // all users of a kind must ask for the same class.
    if (auto hit = cache.find(name); hit != cache.end()) return hit->second.get();
  }
  // Fetched and parsed outside the lock: the DTM object is not called while
  // other threads wait for this helper.
  XmlNode node = GetSectionElementXmlNode(name, lookup.section);
  if (!node) {
    if (lookup.notFoundText != nullptr) DTM_LOG_ERROR(Narrow(lookup.notFoundText) << Narrow(name));
    return nullptr;
  }
  std::unique_ptr<ConfigurationElementDefinition> definition;
  // Only com::ComError becomes a null result here; an exception not derived from it goes on to the
  // caller.
  try {
    definition = Create(node);
  } catch (const com::ComError& error) {
    DTM_LOG_ERROR(lookup.traceName << " failed to parse " << Narrow(name) << " hr = " << error.Error());
    return nullptr;
  }
  if (!definition) return nullptr;
  if (!definition->IsKindOf(expected)) {
    // The section holds an element of another kind under this name; handing it
    // out as the kind asked for would let the caller misread it.
    DTM_LOG_ERROR(lookup.traceName << " element " << Narrow(name) << " is a "
                                   << definition->GetRuntimeClass()->className << ", not a " << expected->className);
    return nullptr;
  }
  // The state may have changed while the lock was free, so both the DTM pointer and the cache
  // entry are examined again before anything is stored.
  CriticalSectionLock lock(lock_);
  if (!genericDtm_) {
    // Released while this definition was being made: keep it alive for this
    // caller, but do not revive the lookup.
    retired_.push_back(std::move(definition));
    return retired_.back().get();
  }
  Cache& cache = caches_[lookup.kind];
  // If two threads both miss the same name, the first to arrive here inserts its object. The
  // second gets inserted as false, retires its own object and returns the first one, so both
  // callers hold the same pointer. The null placeholder is filled under the same lock and is not
  // seen by others.
  auto [entry, inserted] = cache.try_emplace(name, nullptr);
  if (inserted) {
    entry->second = std::move(definition);
  } else {
    retired_.push_back(std::move(definition));  // another thread was first; its object wins
  }
  return entry->second.get();
}

// The pattern for the typed getters below: the static Lookup is built once, on the first call, and
// names the cache, the section and the texts to log. An empty name and a missing element are both
// logged and give null.
DataItemDefinition* DtmConfigurationHelper::GetDataItemDefinition(const std::wstring& itemName) {
  static const Lookup kLookup{kDataItems, L"dataItemSection", "DtmConfigurationHelper::GetDataItemDefinition",
                              "DtmConfigurationHelper::GetDataItemDefinition itemName is empty",
                              L"DtmConfigurationHelper::GetDataItemDefinition datanode is null for item =  "};
  return Get<DataItemDefinition>(kLookup, itemName);
}

// Uses the same cache as GetDataItemDefinition, so either call finds what the other has created.
// It stays silent for an empty or unknown name, which suits names that may be absent; an element
// of the wrong kind is still logged.
DataItemDefinition* DtmConfigurationHelper::FindDataItemDefinition(const std::wstring& name) {
  static const Lookup kLookup{kDataItems, L"dataItemSection", "DtmConfigurationHelper::FindDataItemDefinition",
                              nullptr, nullptr};
  return Get<DataItemDefinition>(kLookup, name);
}

DtmDataGaugeDefinition* DtmConfigurationHelper::GetDtmDataGaugeDefinition(const std::wstring& itemName) {
  static const Lookup kLookup{kDataGauges, L"dtmDataGaugeSection", "DtmConfigurationHelper::GetDtmDataGaugeDefinition",
                              "DtmConfigurationHelper::GetDtmDataGaugeDefinition itemName is empty",
                              L"DtmConfigurationHelper::GetDtmDataGaugeDefinition datanode is null for item =  "};
  return Get<DtmDataGaugeDefinition>(kLookup, itemName);
}

EnumerationDefinition* DtmConfigurationHelper::GetEnumerationDefinition(const std::wstring& enumName) {
  static const Lookup kLookup{kEnumerations, L"enumerationSection", "DtmConfigurationHelper::GetEnumerationDefinition",
                              "DtmConfigurationHelper::GetEnumerationDefinition enumName is empty",
                              L"DtmConfigurationHelper::GetEnumerationDefinition enumerationNode is null for item =  "};
  return Get<EnumerationDefinition>(kLookup, enumName);
}

// The quiet counterpart of GetEnumerationDefinition, with the same cache and section, so the two
// return the same object for a name.
EnumerationDefinition* DtmConfigurationHelper::FindEnumerationDefinition(const std::wstring& name) {
  static const Lookup kLookup{kEnumerations, L"enumerationSection", "DtmConfigurationHelper::FindEnumerationDefinition",
                              nullptr, nullptr};
  return Get<EnumerationDefinition>(kLookup, name);
}

ScreenDefinition* DtmConfigurationHelper::GetScreenDefinition(const std::wstring& itemName) {
  static const Lookup kLookup{kScreens, L"screenSection", "DtmConfigurationHelper::GetScreenDefinition",
                              "DtmConfigurationHelper::GetScreenDefinition itemName is empty",
                              L"DtmConfigurationHelper::GetScreenDefinition screenNode is null for item =  "};
  return Get<ScreenDefinition>(kLookup, itemName);
}

// Expects the name of a use case, not its function id. GetUseCaseNameByID turns an id into a name;
// if it finds none, the empty name it returns gives null here and the message for an empty name.
UseCaseDefinition* DtmConfigurationHelper::GetUseCaseDefinition(const std::wstring& itemName) {
  static const Lookup kLookup{kUseCases, L"useCaseSection", "DtmConfigurationHelper::GetUseCaseDefinition",
                              "DtmConfigurationHelper::GetUseCaseDefinition itemName is empty",
                              L"DtmConfigurationHelper::GetUseCaseDefinition useCaseNode is null for item =  "};
  return Get<UseCaseDefinition>(kLookup, itemName);
}

// Asks for ValidatorDefinition, the class the table assigns to validatorModule. The similar tag
// validator stands for another class, ValidatorElementDefinition.
ValidatorDefinition* DtmConfigurationHelper::GetValidatorDefinition(const std::wstring& validatorName) {
  static const Lookup kLookup{kValidators, L"validatorSection", "DtmConfigurationHelper::GetValidatorDefinition",
                              "DtmConfigurationHelper::GetValidatorDefinition validatorName is empty",
                              L"DtmConfigurationHelper::GetValidatorDefinition validatorNode is null for item =  "};
  return Get<ValidatorDefinition>(kLookup, validatorName);
}

FeatureDefinition* DtmConfigurationHelper::GetFeatureDefinition(const std::wstring& itemName) {
  static const Lookup kLookup{kFeatures, L"featureSection", "DtmConfigurationHelper::GetFeatureDefinition",
                              "DtmConfigurationHelper::GetFeatureDefinition itemName is empty",
                              L"DtmConfigurationHelper::GetFeatureDefinition featureNode is null for item =  "};
  return Get<FeatureDefinition>(kLookup, itemName);
}

// The two error texts begin with DtmConfiguration, while the trace name begins with
// DtmConfigurationHelper, so a log search for this call needs both prefixes. The same holds for
// GetBlockDefinition.
PrintDefinition* DtmConfigurationHelper::GetPrintDefinition(const std::wstring& groupName) {
  static const Lookup kLookup{kPrintGroups, L"printSection", "DtmConfigurationHelper::GetPrintDefinition",
                              "DtmConfiguration::GetPrintDefinition groupName is empty",
                              L"DtmConfiguration::GetPrintDefinition printNode is null for item =  "};
  return Get<PrintDefinition>(kLookup, groupName);
}

BlockDefinition* DtmConfigurationHelper::GetBlockDefinition(const std::wstring& groupName) {
  static const Lookup kLookup{kBlockGroups, L"blockSection", "DtmConfigurationHelper::GetBlockDefinition",
                              "DtmConfiguration::GetBlockDefinition groupName is empty",
                              L"DtmConfiguration::GetBlockDefinition blockNode is null for item =  "};
  return Get<BlockDefinition>(kLookup, groupName);
}

ModuleDefinition* DtmConfigurationHelper::GetModuleDefinition(const std::wstring& itemName) {
  static const Lookup kLookup{kModules, L"moduleSection", "DtmConfigurationHelper::GetModuleDefinition",
                              "DtmConfigurationHelper::GetModuleDefinition itemName is empty",
                              L"DtmConfigurationHelper::GetModuleDefinition xmlNode is null for item =  "};
  return Get<ModuleDefinition>(kLookup, itemName);
}

DeviceInformationDefinition* DtmConfigurationHelper::GetDeviceInformationDefinition(const std::wstring& itemName) {
  static const Lookup kLookup{kDeviceInformation, L"deviceInformationSection",
                              "DtmConfigurationHelper::GetDeviceInformationDefinition",
                              "DtmConfigurationHelper::GetDeviceInformationDefinition itemName is empty",
                              L"DtmConfigurationHelper::GetDeviceInformationDefinition xmlNode is null for item =  "};
  return Get<DeviceInformationDefinition>(kLookup, itemName);
}

// Returns what the table creates for alertGroup; the single alert tag is mapped to the class Alert
// instead.
AlertDefinition* DtmConfigurationHelper::GetAlertDefinition(const std::wstring& itemName) {
  static const Lookup kLookup{kAlerts, L"alertSection", "DtmConfigurationHelper::GetAlertDefinition",
                              "DtmConfigurationHelper::GetAlertDefinition itemName is empty",
                              L"DtmConfigurationHelper::GetAlertDefinition xmlNode is null for item =  "};
  return Get<AlertDefinition>(kLookup, itemName);
}

// Channel modules and channels have separate kinds and sections, so the same name can be cached
// once in each without a clash.
ChannelModuleDefinition* DtmConfigurationHelper::GetChannelModuleDefinition(const std::wstring& itemName) {
  static const Lookup kLookup{kChannelModules, L"channelModuleSection",
                              "DtmConfigurationHelper::GetChannelModuleDefinition",
                              "DtmConfigurationHelper::GetChannelModuleDefinition itemName is empty",
                              L"DtmConfigurationHelper::GetChannelModuleDefinition xmlNode is null for item =  "};
  return Get<ChannelModuleDefinition>(kLookup, itemName);
}

ChannelDefinition* DtmConfigurationHelper::GetChannelDefinition(const std::wstring& itemName) {
  static const Lookup kLookup{kChannels, L"channelSection", "DtmConfigurationHelper::GetChannelDefinition",
                              "DtmConfigurationHelper::GetChannelDefinition itemName is empty",
                              L"DtmConfigurationHelper::GetChannelDefinition xmlNode is null for item =  "};
  return Get<ChannelDefinition>(kLookup, itemName);
}

DtmTrendDefinition* DtmConfigurationHelper::GetDtmTrendDefinition(const std::wstring& itemName) {
  static const Lookup kLookup{kTrends, L"dtmTrendSection", "DtmConfigurationHelper::GetDtmTrendDefinition",
                              "DtmConfigurationHelper::GetDtmTrendDefinition itemName is empty",
                              L"DtmConfigurationHelper::GetDtmTrendDefinition datanode is null for item =  "};
  return Get<DtmTrendDefinition>(kLookup, itemName);
}

DtmWaveFormTrendDefinition* DtmConfigurationHelper::GetDtmWaveFormTrendDefinition(const std::wstring& itemName) {
  static const Lookup kLookup{kWaveFormTrends, L"dtmWaveFormTrendSection",
                              "DtmConfigurationHelper::GetDtmWaveFormTrendDefinition",
                              "DtmConfigurationHelper::GetDtmWaveFormTrendDefinition itemName is empty",
                              L"DtmConfigurationHelper::GetDtmWaveFormTrendDefinition datanode is null for item =  "};
  return Get<DtmWaveFormTrendDefinition>(kLookup, itemName);
}

DtmBarChartDefinition* DtmConfigurationHelper::GetDtmBarChartDefinition(const std::wstring& itemName) {
  static const Lookup kLookup{kBarCharts, L"dtmBarChartSection", "DtmConfigurationHelper::GetDtmBarChartDefinition",
                              "DtmConfigurationHelper::GetDtmBarChartDefinition itemName is empty",
                              L"DtmConfigurationHelper::GetDtmBarChartDefinition datanode is null for item =  "};
  return Get<DtmBarChartDefinition>(kLookup, itemName);
}

// The trace and error texts call this GetDeviceValidityDefinition, so that is the name to look for
// in a log.
DeviceValidityItemDefinition* DtmConfigurationHelper::GetDeviceValidityItemDefinition(const std::wstring& itemName) {
  static const Lookup kLookup{kDeviceValidityItems, L"deviceValidityItemSection",
                              "DtmConfigurationHelper::GetDeviceValidityDefinition",
                              "DtmConfigurationHelper::GetDeviceValidityDefinition itemName is empty",
                              L"DtmConfigurationHelper::GetDeviceValidityDefinition datanode is null for item =  "};
  return Get<DeviceValidityItemDefinition>(kLookup, itemName);
}

// Asks the DTM object on each call and caches nothing. Unlike the definition getters, it throws
// when no DTM object is set; a failed call gives an empty name.
std::wstring DtmConfigurationHelper::GetUseCaseNameByID(const std::wstring& functionId) {
  com::ComPtr<IGenericDtm> genericDtm = GetGenericDtm();
  if (!genericDtm) throw com::ComError(E_POINTER, L"DtmConfigurationHelper::GetUseCaseNameByID without IGenericDtm");
  com::Bstr name;
  if (FAILED(genericDtm->GetUseCaseNameByID(com::Bstr(functionId).get(), name.Out()))) return {};
  return name.str();
}

// Null means that there is no configuration or no such section, while a section without entries
// gives an empty list. The lock covers only the search. The caller then walks the list without it,
// which works because the tree is only read after loading and the helper keeps replaced
// configurations.
const ConfigurationElementList* DtmConfigurationHelper::GetSectionList(const wchar_t* section) const {
  CriticalSectionLock lock(lock_);
  if (!configuration_) return nullptr;
  ConfigurationElementDefinition* element = configuration_->GetChildElement(section);
  return element ? &element->GetChildren() : nullptr;
}

const ConfigurationElementList* DtmConfigurationHelper::GetUploadSection() const {
  return GetSectionList(L"uploadSection");
}

const ConfigurationElementList* DtmConfigurationHelper::GetDownloadSection() const {
  return GetSectionList(L"downloadSection");
}

const ConfigurationElementList* DtmConfigurationHelper::GetDtmItemListSection() const {
  return GetSectionList(L"dtmItemListSection");
}

// Collects only the names of the entries, in list order. A missing upload section gives an empty
// collection, so the caller cannot tell it from an empty one.
ItemCollection DtmConfigurationHelper::GetUploadItems() const {
  ItemCollection items;
  if (const ConfigurationElementList* upload = GetUploadSection()) {
    for (ConfigurationElementDefinition* entry : *upload) items.Add(Item(entry->GetName()));
  }
  return items;
}

// Despite sharing its name with the lookup by string, this overload searches dtmItemListSection in
// the configuration tree, and its result belongs to that tree, not to a cache. Ids are compared as
// numbers after WToI, so an entry with id "12" answers 12, and the first match in the list wins.
ConfigurationElementDefinition* DtmConfigurationHelper::GetDataItemDefinition(std::int32_t id) {
  BlockEntryLog trace("DtmConfigurationHelper::GetDataItemDefinition");
  const ConfigurationElementList* list = GetDtmItemListSection();
  if (list == nullptr) return nullptr;
  for (ConfigurationElementDefinition* entry : *list) {
    if (WToI(entry->GetId()) == id) return entry;
  }
  return nullptr;
}

// Lets go of the DTM object and the configuration but destroys no definition: those of the listed
// kinds move to retired_, so pointers already handed out stay usable. A name not in a cache then
// gives null, since its XML can no longer be fetched.
void DtmConfigurationHelper::ReleaseDefinitions() {
  // Declared outside the locked block so that the last reference, if this is it, is released after
  // lock_ is free. Releasing a COM object can run foreign code, which should not happen while
  // other threads wait here.
  com::ComPtr<IGenericDtm> released;
  {
    CriticalSectionLock lock(lock_);
    // A new stamp tells holders of definitions that what they took earlier has been let go of,
    // even though the objects still exist.
    definitionStamp_.store(NewDefinitionStamp(), std::memory_order_release);
    // The document may still be shared with the DTM object; this helper only
    // lets go of it (kept until the destructor for pointers handed out).
    if (configuration_) retiredConfigurations_.push_back(std::move(configuration_));
    configuration_.reset();
    for (Kind kind : {kDataItems, kEnumerations, kScreens, kUseCases, kValidators, kFeatures, kPrintGroups, kModules,
                      kDeviceInformation, kAlerts, kChannelModules}) {
      // Moving leaves null entries in the cache for a moment. They are cleared before the lock is
      // released, so GetDefinition cannot return one as a hit.
      for (auto& [name, definition] : caches_[kind]) retired_.push_back(std::move(definition));
      caches_[kind].clear();
    }
    // Empties the member while the lock is still held. A GetDefinition call that was building an
    // object meanwhile sees this in its last stage and retires the object instead of caching it.
    released = std::move(genericDtm_);
  }
}

}  // namespace DtmLib
