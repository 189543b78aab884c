// The thermocouple resistance screens of sensor 1 and sensor 2: a trend of
// the thermocouple loop resistance, the resistance, trigger level and
// baseline, the diagnostic's status bits and the button of the baseline reset
// method. Before the framework shows a read response the screen rewrites the
// baseline and the trigger level in it (RewriteTcResistance), so the chart
// draws its limit lines where the diagnostic acts; the baseline box shows the
// baseline the device reports and the diagnostic uses (the box's "new
// baseline" item is answered with it), not the rewritten result.
//
// Home thread: the frame's user-interface thread; the sheet owns the page.
#pragma once

#include <array>

#include "CoreLib/DtmLib/Gui/DtmGroupBox.h"
#include "device/pages/CVarnDtmPropertyPage.h"
#include "platform/com/variant.h"

namespace dtmvarn {

#define DTMVARN_TC_RESISTANCE_SCREEN(Class, templateId)                            \
  class Class : public CVarnDtmPropertyPage {                                      \
    DECLARE_DYNCREATE(Class)                                                       \
                                                                                   \
   public:                                                                         \
    static constexpr UINT kTemplateId = templateId;                                \
    /* "Thermocouple Resistance Value (Ohms)", "Thermocouple Resistance Status" */ \
    static constexpr int kGroupBoxIds[] = {7140, 7141};                            \
    Class() : CVarnDtmPropertyPage(kTemplateId) {}                                 \
    void DoDataExchange(CDataExchange* dx) override;                               \
    BOOL OnInitDialog() override;                                                  \
    void ProcessReadResponse(DtmLib::ItemValueResultCollection& results) override; \
    std::array<DtmGroupBox, 2> _GroupBoxes;                                        \
    /* the baseline the device last reported (empty before the first read) */     \
    com::Variant _DeviceBaseline;                                                  \
  };

DTMVARN_TC_RESISTANCE_SCREEN(Sensor1TC, 9702)
DTMVARN_TC_RESISTANCE_SCREEN(Sensor2TC, 9727)

#undef DTMVARN_TC_RESISTANCE_SCREEN

}  // namespace dtmvarn
