#include "device/rules/ActingItems.h"

#include <array>

#include "CoreLib/DtmLib/Configuration/ConfigurationElementDefinition.h"
#include "CoreLib/DtmLib/UploadDownload/DownloadItems.h"
#include "CoreLib/DtmLib/Utilities.h"

namespace dtmvarn {
namespace {

// The items whose write acts though their definition does not say so.
constexpr std::array<const wchar_t*, 3> kActingByName{L"tb1_sensor_cal_method_1", L"tb1_sensor_cal_method_2",
                                                      L"tb1_calibrator_mode"};

}  // namespace

bool ActsWhenWritten(const std::wstring& itemName, const DtmLib::ConfigurationElementDefinition* definition) {
  for (const wchar_t* name : kActingByName)
    if (itemName == name) return true;
  if (definition == nullptr) return false;
  if (DtmLib::IsCommandItem(definition)) return true;
  const DtmLib::XmlNode node = definition->GetXmlNode();
  return !node.isNull() && !DtmLib::TrimString(node.getAttribute(L"writeNeeds").value_or(L"")).empty();
}

}  // namespace dtmvarn
