// The trend screens: live charts of each sensor's primary value with its
// limits, of the differential and terminal temperatures, and of the four
// statistical process monitors (standard deviation and mean, each in a normal
// and a large chart), with the value boxes beside them. Each chart
// (DTMMultiTrendControl) finds its trend definition by its control name; the
// framework reads, refreshes and writes everything the templates bind.
//
// The statistical process monitoring pages on the monitor-1 layout that
// rewrite limits (the SPMPM*MEAN and SPMPM2STD to 4 pages) do so in their
// response step before the framework shows the values (TrendRewrites.h).
//
// Home thread: the frame's user-interface thread; the sheet owns the page.
#pragma once

#include <array>

#include "CoreLib/DtmLib/Gui/DtmGroupBox.h"
#include "device/pages/CVarnDtmPropertyPage.h"

namespace dtmvarn {

// A screen that only shows its template.
#define DTMVARN_TREND_SCREEN(Class, templateId)              \
  class Class : public CVarnDtmPropertyPage {                \
    DECLARE_DYNCREATE(Class)                                 \
                                                             \
   public:                                                   \
    static constexpr UINT kTemplateId = templateId;          \
    Class() : CVarnDtmPropertyPage(kTemplateId) {}           \
    BOOL OnInitDialog() override;                            \
  };

DTMVARN_TREND_SCREEN(Sensor1Trend, 9711)
DTMVARN_TREND_SCREEN(Sensor2Trend, 9712)
DTMVARN_TREND_SCREEN(DiffTempTrend, 9713)
DTMVARN_TREND_SCREEN(TermTempTrend, 9714)
DTMVARN_TREND_SCREEN(SPMCMTrend1STDLarge, 9715)
DTMVARN_TREND_SCREEN(SPMCMTrend1MeanLarge, 9716)
DTMVARN_TREND_SCREEN(SPMCMTrend2STDLarge, 9717)
DTMVARN_TREND_SCREEN(SPMCMTrend3STDLarge, 9718)
DTMVARN_TREND_SCREEN(SPMCMTrend4STDLarge, 9719)
DTMVARN_TREND_SCREEN(SPMCMTrend2MeanLarge, 9720)
DTMVARN_TREND_SCREEN(SPMCMTrend3MeanLarge, 9721)
DTMVARN_TREND_SCREEN(SPMCMTrend4MeanLarge, 9723)
DTMVARN_TREND_SCREEN(SPMTrend, 9656)
DTMVARN_TREND_SCREEN(SPMPM1STD, 9657)

#undef DTMVARN_TREND_SCREEN

// One monitor's screen: both charts, the monitor's values and the buttons of
// the large charts, in two group boxes (standard deviation, mean).
#define DTMVARN_SPM_MONITOR_SCREEN(Class, templateId, stdevBox, meanBox) \
  class Class : public CVarnDtmPropertyPage {                            \
    DECLARE_DYNCREATE(Class)                                             \
                                                                         \
   public:                                                               \
    static constexpr UINT kTemplateId = templateId;                      \
    static constexpr int kGroupBoxIds[] = {stdevBox, meanBox};           \
    Class() : CVarnDtmPropertyPage(kTemplateId) {}                       \
    void DoDataExchange(CDataExchange* dx) override;                     \
    BOOL OnInitDialog() override;                                        \
    std::array<DtmGroupBox, 2> _GroupBoxes;                              \
  };

DTMVARN_SPM_MONITOR_SCREEN(SPMCMTrend1, 9657, 7075, 7076)
DTMVARN_SPM_MONITOR_SCREEN(SPMCMTrend2, 9724, 7077, 7078)
DTMVARN_SPM_MONITOR_SCREEN(SPMCMTrend3, 9725, 7079, 7080)
DTMVARN_SPM_MONITOR_SCREEN(SPMCMTrend4, 9726, 7081, 7082)

#undef DTMVARN_SPM_MONITOR_SCREEN

// A page on the monitor-1 layout whose response step rewrites limits first.
#define DTMVARN_SPM_LIMIT_SCREEN(Class)                                             \
  class Class : public CVarnDtmPropertyPage {                                       \
    DECLARE_DYNCREATE(Class)                                                        \
                                                                                    \
   public:                                                                          \
    static constexpr UINT kTemplateId = 9657;                                       \
    Class() : CVarnDtmPropertyPage(kTemplateId) {}                                  \
    BOOL OnInitDialog() override;                                                   \
    void ProcessReadResponse(DtmLib::ItemValueResultCollection& results) override;  \
  };

DTMVARN_SPM_LIMIT_SCREEN(SPMPM1MEAN)
DTMVARN_SPM_LIMIT_SCREEN(SPMPM2MEAN)
DTMVARN_SPM_LIMIT_SCREEN(SPMPM3MEAN)
DTMVARN_SPM_LIMIT_SCREEN(SPMPM4MEAN)
DTMVARN_SPM_LIMIT_SCREEN(SPMPM2STD)
DTMVARN_SPM_LIMIT_SCREEN(SPMPM3STD)
DTMVARN_SPM_LIMIT_SCREEN(SPMPM4STD)

#undef DTMVARN_SPM_LIMIT_SCREEN

}  // namespace dtmvarn
