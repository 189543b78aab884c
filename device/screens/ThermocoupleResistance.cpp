#include "device/screens/ThermocoupleResistance.h"

#include "device/pages/PageRegistry.h"
#include "device/screens/ChoiceWatches.h"
#include "device/screens/TrendRewrites.h"

namespace dtmvarn {

#define DTMVARN_TC_RESISTANCE_BODY(Class, items)                                  \
  IMPLEMENT_DYNCREATE(Class, CVarnDtmPropertyPage)                                \
  DTMVARN_REGISTER_PAGE(Class, static_cast<std::int32_t>(Class::kTemplateId))     \
  void Class::DoDataExchange(CDataExchange* dx) {                                 \
    CVarnDtmPropertyPage::DoDataExchange(dx);                                     \
    ExchangeGroupBoxes(dx, kGroupBoxIds, _GroupBoxes);                            \
  }                                                                               \
  BOOL Class::OnInitDialog() {                                                    \
    CVarnDtmPropertyPage::OnInitDialog();                                         \
    return TRUE;                                                                  \
  }                                                                               \
  void Class::ProcessReadResponse(DtmLib::ItemValueResultCollection& results) {   \
    RewriteTcResistance(results, items);                                          \
    CVarnDtmPropertyPage::ProcessReadResponse(results);                           \
  }

DTMVARN_TC_RESISTANCE_BODY(Sensor1TC, kTcResistanceSensor1)
DTMVARN_TC_RESISTANCE_BODY(Sensor2TC, kTcResistanceSensor2)

#undef DTMVARN_TC_RESISTANCE_BODY

}  // namespace dtmvarn
