/*
 * Loads an XML configuration file into a tree of definition objects and answers lookups on its
 * sections and their elements. InitializeElementMap has to run before LoadConfiguration, because
 * the table it fills decides which class is created for each tag. LoadConfiguration parses the
 * file into document_, takes the configuration element and creates the children from its child
 * nodes; when the build throws, ClearTree empties the tree again. The section lookups go from the
 * root to a section and, if asked, on to one of its elements, then return the DOM node or its XML
 * text. They share lock_ with the load, so none of them sees a tree that is being replaced.
 */
#include "CoreLib/DtmLib/Configuration/DtmConfiguration.h"

#include <exception>
#include <new>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Configuration/AlertDefinition.h"
#include "CoreLib/DtmLib/Configuration/CallbackDefinitions.h"
#include "CoreLib/DtmLib/Configuration/ChannelDefinition.h"
#include "CoreLib/DtmLib/Configuration/ChartDefinitions.h"
#include "CoreLib/DtmLib/Configuration/CriticalSectionLock.h"
#include "CoreLib/DtmLib/Configuration/DataItemDefinition.h"
#include "CoreLib/DtmLib/Configuration/DataItemEntryDefinitions.h"
#include "CoreLib/DtmLib/Configuration/DeviceInformationDefinition.h"
#include "CoreLib/DtmLib/Configuration/DtmDataGaugeDefinition.h"
#include "CoreLib/DtmLib/Configuration/EnumerationDefinition.h"
#include "CoreLib/DtmLib/Configuration/ItemListDefinitions.h"
#include "CoreLib/DtmLib/Configuration/MenuDefinition.h"
#include "CoreLib/DtmLib/Configuration/PrintBlockDefinition.h"
#include "CoreLib/DtmLib/Configuration/ScreenDefinition.h"
#include "CoreLib/DtmLib/Configuration/Section.h"
#include "CoreLib/DtmLib/Configuration/TaskDefinition.h"
#include "CoreLib/DtmLib/Configuration/UseCaseDefinition.h"
#include "CoreLib/DtmLib/Log.h"
#include "platform/win/paths.h"

namespace DtmLib {

DTM_IMPLEMENT_DYNCREATE(DtmConfiguration, ConfigurationElementDefinition);

// The base class is given the address of table_, which is still empty at this point.
// InitializeElementMap fills the same object later, so the rows entered then count without a
// second call here.
DtmConfiguration::DtmConfiguration() { SetElementClassTable(&table_); }

// The tree is emptied in the destructor body, while table_ and document_ still exist. Left to the
// base class destructor, it would outlive both, since the members of this class are destroyed
// before the base.
DtmConfiguration::~DtmConfiguration() { ClearTree(); }

void DtmConfiguration::Initialize() {}

// Fills the table from tag to class. A tag has one class wherever it stands in the file, because
// the key is the tag alone and not its parent. DtmConfigurationHelper creates its definitions from
// this table too and compares the result with the kind its caller asked for, so mapping dataItem
// to an unrelated class, for example, would make its data item lookups return null.
void DtmConfiguration::InitializeElementMap() {
  // The element class table of DtmConfiguration.xml, in its documented order.
  // "moduleSection" is entered twice; the second entry replaces the first.
  AddElementClass(L"moduleSection", &Section::kClass);
  AddElementClass(L"alertSection", &Section::kClass);
  AddElementClass(L"alertGroup", &AlertDefinition::kClass);
  AddElementClass(L"alert", &Alert::kClass);
  AddElementClass(L"alertItems", &Section::kClass);
  // This tag is mapped to the base definition class itself, so its elements carry no more than
  // what every definition has.
  AddElementClass(L"alertItem", &ConfigurationElementDefinition::kClass);
  AddElementClass(L"screenItems", &ScreenItemsDefinition::kClass);
  AddElementClass(L"screenItem", &ScreenItemDefinition::kClass);
  AddElementClass(L"dataItemSection", &Section::kClass);
  AddElementClass(L"dataItem", &DataItemDefinition::kClass);
  AddElementClass(L"enumerationSection", &Section::kClass);
  AddElementClass(L"enumeration", &EnumerationDefinition::kClass);
  AddElementClass(L"enum", &EnumItem::kClass);
  AddElementClass(L"validatorSection", &Section::kClass);
  AddElementClass(L"validatorModule", &ValidatorDefinition::kClass);
  AddElementClass(L"channelSection", &Section::kClass);
  AddElementClass(L"channel", &ChannelDefinition::kClass);
  AddElementClass(L"channelModuleSection", &Section::kClass);
  AddElementClass(L"channelModule", &ChannelModuleDefinition::kClass);
  AddElementClass(L"option", &ChannelModuleOptionDefinition::kClass);
  AddElementClass(L"channelElement", &ChannelElementDefinition::kClass);
  AddElementClass(L"featureSection", &Section::kClass);
  AddElementClass(L"feature", &FeatureDefinition::kClass);
  AddElementClass(L"offlineNavigationSection", &Section::kClass);
  AddElementClass(L"navigationSection", &Section::kClass);
  AddElementClass(L"menuGroup", &MenuGroupDefinition::kClass);
  AddElementClass(L"menuItem", &MenuItem::kClass);
  AddElementClass(L"moduleSection", &Section::kClass);
  AddElementClass(L"module", &ModuleDefinition::kClass);
  AddElementClass(L"printSection", &Section::kClass);
  AddElementClass(L"printGroup", &PrintDefinition::kClass);
  AddElementClass(L"printItem", &PrintItemDefinition::kClass);
  AddElementClass(L"blockSection", &Section::kClass);
  AddElementClass(L"blockGroup", &BlockDefinition::kClass);
  AddElementClass(L"blockItem", &BlockItemDefinition::kClass);
  AddElementClass(L"taskSection", &Section::kClass);
  AddElementClass(L"task", &TaskDefinition::kClass);
  AddElementClass(L"screenSection", &Section::kClass);
  AddElementClass(L"screen", &ScreenDefinition::kClass);
  AddElementClass(L"useCaseSection", &Section::kClass);
  AddElementClass(L"useCase", &UseCaseDefinition::kClass);
  AddElementClass(L"screenInfo", &ScreenInfo::kClass);
  AddElementClass(L"postReadActions", &Section::kClass);
  AddElementClass(L"postReadAction", &PostReadActionElementDefinition::kClass);
  AddElementClass(L"deviceValidityItemSection", &Section::kClass);
  AddElementClass(L"deviceValidityItems", &DeviceValidityItemDefinition::kClass);
  AddElementClass(L"deviceInformationSection", &Section::kClass);
  AddElementClass(L"deviceInformation", &DeviceInformationDefinition::kClass);
  AddElementClass(L"vendorInformationSection", &Section::kClass);
  AddElementClass(L"vendorInformation", &VendorInformationDefinition::kClass);
  AddElementClass(L"softwareRevisions", &Section::kClass);
  AddElementClass(L"softwareRevision", &SoftwareRevisionDefinition::kClass);
  AddElementClass(L"hardwareRevisions", &Section::kClass);
  AddElementClass(L"hardwareRevision", &HardwareRevisionDefinition::kClass);
  AddElementClass(L"fdtVersions", &Section::kClass);
  AddElementClass(L"fdtVersion", &FdtVersionDefinition::kClass);
  AddElementClass(L"uploadSection", &Section::kClass);
  AddElementClass(L"downloadSection", &Section::kClass);
  // Upload and download entries are made from one class; only their tag and the section that holds
  // them tell the two directions apart.
  AddElementClass(L"uploadDataItem", &UploadDownloadItemDefinition::kClass);
  AddElementClass(L"downloadDataItem", &UploadDownloadItemDefinition::kClass);
  AddElementClass(L"dtmItemListSection", &Section::kClass);
  AddElementClass(L"dtmItem", &DtmItemDefinition::kClass);
  AddElementClass(L"refreshRelation", &Section::kClass);
  AddElementClass(L"refreshItem", &RefreshItemDefinition::kClass);
  AddElementClass(L"subscriptionItems", &Section::kClass);
  AddElementClass(L"subscriptionItem", &SubscriptionItemDefinition::kClass);
  AddElementClass(L"screenPostProcessors", &Section::kClass);
  AddElementClass(L"screenPostProcessor", &ScreenPostprocessorDefinition::kClass);
  AddElementClass(L"postEditActions", &Section::kClass);
  AddElementClass(L"postEditAction", &PostEditActionElementDefinition::kClass);
  AddElementClass(L"preWriteActions", &Section::kClass);
  AddElementClass(L"preWriteAction", &PreWriteActionElementDefinition::kClass);
  AddElementClass(L"postWriteActions", &Section::kClass);
  AddElementClass(L"postWriteAction", &PostWriteActionElementDefinition::kClass);
  AddElementClass(L"screenPreWriteActions", &Section::kClass);
  AddElementClass(L"screenPreWriteAction", &ScreenPreWriteActionDefinition::kClass);
  AddElementClass(L"validators", &Section::kClass);
  AddElementClass(L"validator", &ValidatorElementDefinition::kClass);
  AddElementClass(L"dtmDataGaugeSection", &Section::kClass);
  AddElementClass(L"dtmDataGauge", &DtmDataGaugeDefinition::kClass);
  AddElementClass(L"dtmTrendSection", &Section::kClass);
  AddElementClass(L"dtmWaveFormTrendSection", &Section::kClass);
  AddElementClass(L"dtmBarChartSection", &Section::kClass);
  AddElementClass(L"dtmTrend", &DtmTrendDefinition::kClass);
  AddElementClass(L"dtmWaveFormTrend", &DtmWaveFormTrendDefinition::kClass);
  AddElementClass(L"dtmBarChart", &DtmBarChartDefinition::kClass);
  AddElementClass(L"barOneSource", &BarOneSourceDefinition::kClass);
  AddElementClass(L"barTwoSource", &BarTwoSourceDefinition::kClass);
  AddElementClass(L"trendSource", &TrendSourceDefinition::kClass);
  AddElementClass(L"rangeSource", &TrendRangeSourceDefinition::kClass);
  AddElementClass(L"limitSource", &TrendLimitSourceDefinition::kClass);
  AddElementClass(L"alertSource", &TrendAlertSourceDefinition::kClass);
  AddElementClass(L"waveFormInitActions", &TrendWaveFormInitActionsDefinition::kClass);
}

// The first call gives 1, the next 2, and 0 is not given out, so it can stand for no stamp.
// Relaxed order is enough for uniqueness: fetch_add is atomic, so two threads that arrive together
// read, say, 4 and 5 and return 5 and 6.
std::uint64_t NewDefinitionStamp() {
  static std::atomic<std::uint64_t> last{0};
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

// Empties the tree without taking lock_: LoadConfiguration already holds it, and the destructor
// runs when no one else should be using the object. The stamp changes even if the tree was empty.
// If nothing else in the process takes stamps, a new object has 1, its first load moves it to 2,
// and an exception during that load moves it to 3.
void DtmConfiguration::ClearTree() {
  // The stamp is replaced before the first element goes, so a holder that compares stamps after
  // the removal finds a different number. The release store pairs with the acquire load in
  // GetTreeStamp.
  treeStamp_.store(NewDefinitionStamp(), std::memory_order_release);
  while (!GetChildren().empty()) RemoveChildElement(GetChildren()[0]);
}

// Writes the same entry name and debug text as LoadConfiguration, so a log reads alike whether a
// tree was loaded or taken over. A change to those texts there has to be made here as well.
void DtmConfiguration::TraceLoad() {
  BlockEntryLog trace("DtmConfiguration::LoadConfiguration");
  DTM_LOG_DEBUG("DtmConfiguration::LoadConfiguration ... Creating Document Instance");
}

// Holds lock_ from clearing the old tree to the last child created, so lookups on other threads
// wait for the finished result. The old tree is dropped before the new file is read; a failed
// reload therefore does not bring the previous content back.
HRESULT DtmConfiguration::LoadConfiguration(const std::wstring& path) {
  BlockEntryLog trace("DtmConfiguration::LoadConfiguration");
  CriticalSectionLock lock(lock_);
  // Stored before anything can fail, so GetPath also names a file whose load failed.
  path_ = path;
  // A second load replaces the tree; it never mixes two files.
  ClearTree();
  loaded_ = false;
  try {
    DTM_LOG_DEBUG("DtmConfiguration::LoadConfiguration ... Creating Document Instance");
    document_ = xml::Document();
    if (!document_.load(platform::NativePath(path))) {
      const xml::ParseError& error = document_.parseError();
      DTM_LOG_ERROR("DtmConfiguration::LoadConfiguration Failed to Load Configuration "
                    << Narrow(path) << " (line " << error.line << ", column " << error.linePos
                    << ", code " << error.errorCode << "): " << Narrow(error.reason));
      // Replaced only after the message is written, because the parse error is read from this
      // document.
      document_ = xml::Document();
      return E_FAIL;
    }
    // The first "configuration" element in document order: the root element when
    // it has that name (no search through the whole tree then).
    xml::Node root = document_.documentElement();
    // With a root of another name, the first configuration element anywhere below it is used. If
    // there is none, no children are created and the load still ends with S_OK and an empty tree.
    if (root.nodeName() != L"configuration") root = document_.getElementsByTagName(L"configuration").item(0);
    if (root) CreateChildren(root.childNodes());
  } catch (const std::bad_alloc&) {
    // This handler has to stand before the one for std::exception, the base class of bad_alloc;
    // after it, it would not be reached and the caller would get E_FAIL instead of E_OUTOFMEMORY.
    DTM_LOG_ERROR("DtmConfiguration::LoadConfiguration Faled to create com hr =  " << E_OUTOFMEMORY);
    ClearTree();
    return E_OUTOFMEMORY;
  } catch (const com::ComError& error) {
    // A tree built halfway is worse than none: lookups would answer for part of
    // the file only. Drop it and report the failure.
    DTM_LOG_ERROR("DtmConfiguration::LoadConfiguration Error Caught hr = " << error.Error() << " "
                                                                          << Narrow(error.Description()));
    ClearTree();
    // An exception may carry a code that does not count as a failure. Such a code becomes E_FAIL,
    // so the caller is not told of success after the tree was dropped.
    return FAILED(error.Error()) ? error.Error() : E_FAIL;
  } catch (const std::exception& error) {
    DTM_LOG_ERROR("DtmConfiguration::LoadConfiguration Error Caught " << error.what());
    ClearTree();
    return E_FAIL;
  }
  loaded_ = true;
  return S_OK;
}

// Fails both when the section is absent and when it has no DOM node. A null node pointer is
// allowed and turns the call into a test for existence; the target is written only on success.
HRESULT DtmConfiguration::GetSectionNode(const std::wstring& sectionName, XmlNode* node) const {
  CriticalSectionLock lock(lock_);
  ConfigurationElementDefinition* section = GetChildElement(sectionName);
  if (section == nullptr) return E_FAIL;
  XmlNode sectionNode = section->GetXmlNode();
  if (!sectionNode) return E_FAIL;
  if (node) *node = std::move(sectionNode);
  return S_OK;
}

// Enters lock_ here and again inside GetSectionNode on the same thread, so the lock must stay
// re-entrant. It is held until the text is produced, because node.xml() reads the DOM. The caller
// owns the returned string.
HRESULT DtmConfiguration::GetSectionXml(const wchar_t* sectionName, BSTR* xml) const {
  CriticalSectionLock lock(lock_);
  // Checked before the name becomes a std::wstring, which must not be constructed from a null
  // pointer.
  if (sectionName == nullptr || xml == nullptr) return E_FAIL;
  XmlNode node;
  if (FAILED(GetSectionNode(sectionName, &node))) return E_FAIL;
  *xml = com::AllocBstr(node.xml());
  return S_OK;
}

// Searches in two steps, the section under the root and then the element under that section, and
// gives the same E_FAIL whichever step finds nothing.
HRESULT DtmConfiguration::GetSectionElementNode(const std::wstring& sectionName, const std::wstring& elementName,
                                                XmlNode* node) const {
  CriticalSectionLock lock(lock_);
  ConfigurationElementDefinition* section = GetChildElement(sectionName);
  if (section == nullptr) return E_FAIL;
  ConfigurationElementDefinition* element = section->GetChildElement(elementName);
  if (element == nullptr) return E_FAIL;
  XmlNode elementNode = element->GetXmlNode();
  if (!elementNode) return E_FAIL;
  if (node) *node = std::move(elementNode);
  return S_OK;
}

// Follows the rules of GetSectionXml: null arguments are refused before conversion, the output is
// left alone on failure, and the caller frees the string.
HRESULT DtmConfiguration::GetSectionElementXml(const wchar_t* sectionName, const wchar_t* elementName,
                                               BSTR* xml) const {
  CriticalSectionLock lock(lock_);
  if (sectionName == nullptr || elementName == nullptr || xml == nullptr) return E_FAIL;
  XmlNode node;
  if (FAILED(GetSectionElementNode(sectionName, elementName, &node)) || !node) return E_FAIL;
  *xml = com::AllocBstr(node.xml());
  return S_OK;
}

// Compares ids as text, so an id of "01" does not match "1". An empty result can mean that the
// section is absent, which is logged, that no id matches, or that the matching use case has an
// empty name.
std::wstring DtmConfiguration::GetUseCaseNameByID(const std::wstring& functionId) const {
  BlockEntryLog trace(" DtmConfiguration::GetUseCaseNameById ");
  CriticalSectionLock lock(lock_);
  ConfigurationElementDefinition* section = GetChildElement(L"useCaseSection");
  if (section == nullptr) {
    DTM_LOG_ERROR("DtmConfiguration::GetUseCaseNameByID useCaseSection null");
    return {};
  }
  for (ConfigurationElementDefinition* useCase : section->GetChildren()) {
    if (useCase->GetId() == functionId) return useCase->GetName();
  }
  return {};
}

HRESULT DtmConfiguration::GetMenuItem(const std::wstring& /*functionId*/) const {
  BlockEntryLog trace(" DtmConfiguration::GetMenuItem ");
  return E_FAIL;
}

}  // namespace DtmLib
