/*
 * Registers the page under template id 9701 and handles read responses in two separate steps: one
 * switches the sensor choices on or off by the target mode, the other rebuilds the dependent lists
 * before the base handles the values.
 */
#include "device/screens/InvalidConfig.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(InvalidConfig, CVarnDtmPropertyPage)
DTMVARN_REGISTER_PAGE(InvalidConfig, static_cast<std::int32_t>(InvalidConfig::kTemplateId))

namespace {
constexpr LONG kOutOfServiceBit = 0x80;
}  // namespace

InvalidConfig::InvalidConfig() : CVarnDtmPropertyPage(kTemplateId) {}

void InvalidConfig::DoDataExchange(CDataExchange* dx) {
  CVarnDtmPropertyPage::DoDataExchange(dx);
  ExchangeGroupBoxes(dx, kGroupBoxIds, _GroupBoxes);
}

BOOL InvalidConfig::OnInitDialog() {
  DtmLib::BlockEntryLog trace("InvalidConfig::OnInitDialog");
  CVarnDtmPropertyPage::OnInitDialog();
  return TRUE;
}

void InvalidConfig::ProcessReadResponse(DtmLib::ItemValueResultCollection& results) {
  // The rebuild has to come before the base call, which then works on lists that match the sensor
  // types in this response.
  _Watches.Apply(results, [this](int id, const wchar_t* item) { RebuildChoicesOnPage(*this, id, item); });
  CVarnDtmPropertyPage::ProcessReadResponse(results);
}

void InvalidConfig::PreProcessReadResponse(DtmLib::ItemValueResultCollection& results) {
  // A response without the target mode, or whose mode is no integer, decides nothing.
  const std::optional<LONG> target = SelectorValue(results, L"tb1_mode_blk_target_static");
  if (!target) return;
  // Only this bit counts: a target of 0x88 enables the four choices, while 0x08 disables them.
  const bool outOfService = (*target & kOutOfServiceBit) != 0;
  for (const wchar_t* item : kSensorChoices) {
    if (outOfService) {
      EnableControl(item);
    } else {
      DisableControl(item);
    }
  }
}

}  // namespace dtmvarn
