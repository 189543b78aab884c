// The items a download writes: the one answer behind the download itself,
// the offline rule (a value set offline is taken only where the download
// writes it) and the online compare (which compares what a download wrote).
//
// The list: the items the frame chose for download (the DOWNLOAD_ITEM
// application data), in their order; when it chose none, or when the frame
// is the dtminspector test frame, then also the download section's items
// whose "includeIf" feature holds (an item without one always does).
//
// Pure functions over the configuration; a feature is decided by the
// caller's function (which may read values), once per feature and list.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "CoreLib/DtmLib/Configuration/ConfigurationElementDefinition.h"

namespace DtmLib {

class DtmConfigurationHelper;

// Whether the feature of that name holds now.
using FeatureHolds = std::function<bool(const std::wstring& feature)>;

// The section's entries whose "includeIf" feature holds, in their order, each
// with its definition.
std::vector<std::pair<std::wstring, ConfigurationElementDefinition*>> SectionItemsThatHold(
    const ConfigurationElementList* section, const FeatureHolds& holds);

// True when the frame's schema folder names the dtminspector test frame
// (after its first character, in any letter case).
bool SchemaPathNamesInspector(const std::wstring& schemaPath);

// The download's items, in its order, each with its definition (the data
// item's for a chosen name, possibly none).
std::vector<std::pair<std::wstring, ConfigurationElementDefinition*>> DownloadItemList(
    DtmConfigurationHelper& configuration, const std::vector<std::wstring>& chosen, const std::wstring& schemaPath,
    const FeatureHolds& holds);

}  // namespace DtmLib
