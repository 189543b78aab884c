// The way the library reaches the content of DtmConfiguration.xml: definitions
// of each kind by name, fetched from the DTM object (IGenericDtm) as XML text
// on first request, parsed once and cached by name for the helper's life.
//
// Two kinds of helper: each user-interface container owns one and calls
// Initialize (which takes the process's tree of the configuration file while
// the file holds the bytes it was made from, else loads it); the DTM
// object embeds one and hands it its own (shared) configuration document and
// its IGenericDtm.
//
// Threads: the DTM object's helper is reached from the user-interface thread,
// the transaction manager's worker and the upload, download and single-device
// threads, so every field is guarded by one lock. The lock is not held while
// the DTM object is asked for XML text, so a call that crosses apartments
// cannot deadlock against a thread waiting for this helper.
//
// Lifetime of returned definitions: a pointer a getter returned stays valid
// until the helper is destroyed, also across ReleaseDefinitions (which only
// stops the lookups), so a worker that is still using one is never left with a
// dangling pointer.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CoreLib/DtmLib/Configuration/ChartDefinitions.h"
#include "CoreLib/DtmLib/Configuration/DtmConfiguration.h"
#include "CoreLib/DtmLib/ItemCollection.h"
#include "CoreLib/DtmLib/NameMap.h"
#include "interfaces/GenericDtm.h"
#include "platform/win/sync.h"

namespace DtmLib {

class AlertDefinition;
class BlockDefinition;
class ChannelDefinition;
class ChannelModuleDefinition;
class DataItemDefinition;
class DeviceInformationDefinition;
class DeviceValidityItemDefinition;
class DtmDataGaugeDefinition;
class EnumerationDefinition;
class FeatureDefinition;
class ModuleDefinition;
class PrintDefinition;
class ScreenDefinition;
class UseCaseDefinition;
class ValidatorDefinition;

class DtmConfigurationHelper {
 public:
  DtmConfigurationHelper();
  virtual ~DtmConfigurationHelper();

  DtmConfigurationHelper(const DtmConfigurationHelper&) = delete;
  DtmConfigurationHelper& operator=(const DtmConfigurationHelper&) = delete;

  // The DTM object's interface (the owner sets it before use).
  void SetGenericDtm(com::ComPtr<IGenericDtm> genericDtm);
  com::ComPtr<IGenericDtm> GetGenericDtm() const;
  // The configuration document (the DTM object shares its own).
  void SetConfiguration(DtmConfigurationPtr configuration);
  DtmConfigurationPtr GetConfiguration() const;

  // A container's set-up: a new configuration document loaded from the DTM's
  // data folder. Raises com::ComError(E_POINTER) without an IGenericDtm.
  void Initialize();

  // Root element of the XML text of a section / of one element of a section, or null.
  XmlNode GetSectionXmlNode(const std::wstring& sectionName);
  XmlNode GetSectionElementXmlNode(const std::wstring& elementName, const std::wstring& sectionName);
  // The online navigation section when the DTM's DATA_MODE is true, else the offline one.
  XmlNode GetNavigation();
  // A new definition for the element node, parsed; null when its tag has no class
  // or there is no configuration document.
  std::unique_ptr<ConfigurationElementDefinition> Create(const XmlNode& node);

  // Definition getters: the cached definition of that name, or null (logged).
  DataItemDefinition* GetDataItemDefinition(const std::wstring& itemName);
  DtmDataGaugeDefinition* GetDtmDataGaugeDefinition(const std::wstring& itemName);
  EnumerationDefinition* GetEnumerationDefinition(const std::wstring& enumName);
  ScreenDefinition* GetScreenDefinition(const std::wstring& itemName);
  UseCaseDefinition* GetUseCaseDefinition(const std::wstring& itemName);
  ValidatorDefinition* GetValidatorDefinition(const std::wstring& validatorName);
  FeatureDefinition* GetFeatureDefinition(const std::wstring& itemName);
  PrintDefinition* GetPrintDefinition(const std::wstring& groupName);
  BlockDefinition* GetBlockDefinition(const std::wstring& groupName);
  ModuleDefinition* GetModuleDefinition(const std::wstring& itemName);
  DeviceInformationDefinition* GetDeviceInformationDefinition(const std::wstring& itemName);
  AlertDefinition* GetAlertDefinition(const std::wstring& itemName);
  ChannelModuleDefinition* GetChannelModuleDefinition(const std::wstring& itemName);
  ChannelDefinition* GetChannelDefinition(const std::wstring& itemName);
  DtmTrendDefinition* GetDtmTrendDefinition(const std::wstring& itemName);
  DtmWaveFormTrendDefinition* GetDtmWaveFormTrendDefinition(const std::wstring& itemName);
  DtmBarChartDefinition* GetDtmBarChartDefinition(const std::wstring& itemName);
  DeviceValidityItemDefinition* GetDeviceValidityItemDefinition(const std::wstring& itemName);
  // The same for a name that need not name a data item or an enumeration (a
  // chart's label is a text key or an item name): null without a log line
  // when there is none. Found definitions share the getters' cache.
  DataItemDefinition* FindDataItemDefinition(const std::wstring& name);
  EnumerationDefinition* FindEnumerationDefinition(const std::wstring& name);

  // The use case serving an FDT function id; empty when the DTM object's answer
  // fails. Raises com::ComError(E_POINTER) without an IGenericDtm.
  std::wstring GetUseCaseNameByID(const std::wstring& functionId);

  // Child lists of the helper's own document's sections, or null.
  const ConfigurationElementList* GetUploadSection() const;
  const ConfigurationElementList* GetDownloadSection() const;
  const ConfigurationElementList* GetDtmItemListSection() const;
  // One item per "uploadSection" entry, in document order; empty without the section.
  ItemCollection GetUploadItems() const;
  // The first "dtmItemListSection" entry whose "id" reads as this number; null when none.
  ConfigurationElementDefinition* GetDataItemDefinition(std::int32_t id);

  // Drops the configuration document and the interface and ends the lookups of
  // data items, enumerations, screens, use cases, validators, features, print
  // groups, modules, device information, alerts and channel modules (they
  // answer null from now on). The other kinds keep answering from their caches.
  void ReleaseDefinitions();
  // Changes whenever ReleaseDefinitions ends the lookups (see NewDefinitionStamp):
  // definitions taken under an earlier stamp are no longer this helper's answer.
  std::uint64_t GetDefinitionStamp() const { return definitionStamp_.load(std::memory_order_acquire); }

 private:
  enum Kind {
    kDataItems,
    kDataGauges,
    kEnumerations,
    kScreens,
    kUseCases,
    kValidators,
    kFeatures,
    kPrintGroups,
    kBlockGroups,
    kModules,
    kDeviceInformation,
    kAlerts,
    kChannelModules,
    kChannels,
    kTrends,
    kWaveFormTrends,
    kBarCharts,
    kDeviceValidityItems,
    kKindCount,
  };
  struct Lookup;
  using Cache = NameMap<std::unique_ptr<ConfigurationElementDefinition>>;

  ConfigurationElementDefinition* GetDefinition(const Lookup& lookup, const std::wstring& name,
                                                const DynamicClass* expected);
  template <class T>
  T* Get(const Lookup& lookup, const std::wstring& name) {
    return static_cast<T*>(GetDefinition(lookup, name, &T::kClass));
  }
  const ConfigurationElementList* GetSectionList(const wchar_t* section) const;
  XmlNode ParseXmlText(const std::wstring& xmlText, const char* operation);

  mutable platform::win::CriticalSection lock_;
  com::ComPtr<IGenericDtm> genericDtm_;
  Cache caches_[kKindCount];
  DtmConfigurationPtr configuration_;
  // Definitions and documents taken out of use by ReleaseDefinitions; kept
  // alive until the destructor for callers that still hold pointers into them.
  std::vector<std::unique_ptr<ConfigurationElementDefinition>> retired_;
  std::vector<DtmConfigurationPtr> retiredConfigurations_;
  std::atomic<std::uint64_t> definitionStamp_{NewDefinitionStamp()};
};

}  // namespace DtmLib
