// The items a download writes: the one answer behind the download itself,
// the offline rule (a value set offline is taken only where the download
// writes it) and the online compare (which compares what a download wrote).
//
// The list: the items the frame chose for download (the DOWNLOAD_ITEM
// application data), in their order; when it chose none, or when the frame
// is the dtminspector test frame, then also the download section's items
// whose "includeIf" feature holds (an item without one always does). A
// command item (a data item of kind "command": a restart, a reset, an
// acknowledgement, a trigger, which the device acts on when it is written)
// is never in the list, whichever way it was named.
//
// Pure functions over the configuration; a feature is decided by the
// caller's function (which may read values), once per feature and list.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "CoreLib/DtmLib/Configuration/ConfigurationElementDefinition.h"

namespace DtmLib {

class DtmConfigurationHelper;

// The kind of a data item ("kind" attribute) whose write is a command.
inline constexpr wchar_t kCommandItemKind[] = L"command";
// Whether the data item is a command (kCommandItemKind); false for none.
bool IsCommandItem(const ConfigurationElementDefinition* dataItem);

// The download section's items a download writes only where the project
// changed them offline ("keepDeviceValue": a sensor's trim and its record).
std::set<std::wstring> KeptByDevice(const DtmConfigurationHelper& configuration);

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
