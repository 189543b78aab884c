/*
 * Builds the ordered list of name and definition pairs a download works through. DownloadItemList
 * takes the frame's chosen names first and may then append what SectionItemsThatHold lets through,
 * dropping commands from both sources. KeptByDevice walks the same download section on its own and
 * does not change that list. No state is kept between calls, and the section's pairs point at the
 * configuration's own elements, not at copies.
 */
#include "CoreLib/DtmLib/UploadDownload/DownloadItems.h"

#include <algorithm>
#include <cwctype>
#include <map>

#include "CoreLib/DtmLib/Configuration/ConfigurationElementDefinition.h"
#include "CoreLib/DtmLib/Configuration/DataItemDefinition.h"
#include "CoreLib/DtmLib/Configuration/DataItemEntryDefinitions.h"
#include "CoreLib/DtmLib/Configuration/DtmConfigurationHelper.h"
#include "CoreLib/DtmLib/Configuration/ItemListDefinitions.h"

namespace DtmLib {

std::vector<std::pair<std::wstring, ConfigurationElementDefinition*>> SectionItemsThatHold(
    const ConfigurationElementList* section, const FeatureHolds& holds) {
  std::vector<std::pair<std::wstring, ConfigurationElementDefinition*>> items;
  if (section == nullptr) return items;
  // Entries that share a feature get one answer within a list, even if the values behind `holds`
  // change meanwhile.
  std::map<std::wstring, bool> decided;
  for (ConfigurationElementDefinition* element : *section) {
    if (element == nullptr) continue;
    auto* entry = dynamic_cast<IncludeIfElementDefinition*>(element);
    const std::wstring feature = entry != nullptr ? entry->GetIncludeIf() : element->GetAttribute(L"includeIf");
    bool included = feature.empty();
    if (!included) {
      auto known = decided.find(feature);
      // With no `holds` function each named feature counts as false, so just the entries without a
      // feature pass.
      if (known == decided.end()) known = decided.emplace(feature, holds && holds(feature)).first;
      included = known->second;
    }
    if (included) items.emplace_back(element->GetName(), element);
  }
  return items;
}

std::set<std::wstring> KeptByDevice(const DtmConfigurationHelper& configuration) {
  std::set<std::wstring> kept;
  if (const ConfigurationElementList* download = configuration.GetDownloadSection())
    for (const ConfigurationElementDefinition* element : *download)
      if (const auto* entry = dynamic_cast<const UploadDownloadItemDefinition*>(element);
          entry != nullptr && entry->KeepsDeviceValue())
        kept.insert(entry->GetName());
  return kept;
}

bool SchemaPathNamesInspector(const std::wstring& schemaPath) {
  std::wstring lower = schemaPath;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](wchar_t c) { return static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c))); });
  const std::size_t at = lower.find(L"dtminspector");
  // A match at index 0 does not count: "DtmInspector" gives 0 and false, "c:\DtmInspector" gives 3
  // and true.
  return at != std::wstring::npos && at > 0;
}

bool IsCommandItem(const ConfigurationElementDefinition* dataItem) {
  return dataItem != nullptr && dataItem->GetAttribute(L"kind") == kCommandItemKind;
}

std::vector<std::pair<std::wstring, ConfigurationElementDefinition*>> DownloadItemList(
    DtmConfigurationHelper& configuration, const std::vector<std::wstring>& chosen, const std::wstring& schemaPath,
    const FeatureHolds& holds) {
  std::vector<std::pair<std::wstring, ConfigurationElementDefinition*>> items;
  // A command acts once, when it is written: a data set keeps the last one
  // given, which no download sends again.
  const auto command = [&configuration](const std::wstring& name) {
    // The kind is read from the data item of that name, not from the section's entry; a name
    // without a data item is no command and stays listed.
    return IsCommandItem(configuration.GetDataItemDefinition(name));
  };
  for (const std::wstring& name : chosen) {
    if (command(name)) continue;
    items.emplace_back(name, static_cast<ConfigurationElementDefinition*>(configuration.GetDataItemDefinition(name)));
  }
  // Tests `chosen`, not `items`: a frame that chose nothing but commands gets an empty list, not
  // the section's items.
  if (SchemaPathNamesInspector(schemaPath) || chosen.empty()) {
    for (auto& entry : SectionItemsThatHold(configuration.GetDownloadSection(), holds))
      if (!command(entry.first)) items.push_back(entry);
  }
  return items;
}

}  // namespace DtmLib
