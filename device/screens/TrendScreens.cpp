/*
 * Supplies the bodies of the trend pages through macros, since the pages differ only in a few
 * steps. Every page gets its runtime class, its registration under its template id and its dialog
 * start; the four monitor screens also attach group boxes, and seven limit pages rewrite the
 * response. Those seven change the collection before passing the same reference to the base class,
 * so the base works on the rewritten limits; with the calls swapped it would get the values as
 * read.
 */
#include "device/screens/TrendScreens.h"

#include "device/pages/PageRegistry.h"
#include "device/screens/ChoiceWatches.h"
#include "device/screens/TrendRewrites.h"

namespace dtmvarn {

// Expects a class declared with DECLARE_DYNCREATE, a kTemplateId and an OnInitDialog override. The
// id is a UINT, hence the cast to the signed type for the registration.
#define DTMVARN_TREND_SCREEN_BODY(Class)                                                 \
  IMPLEMENT_DYNCREATE(Class, CVarnDtmPropertyPage)                                       \
  DTMVARN_REGISTER_PAGE(Class, static_cast<std::int32_t>(Class::kTemplateId))            \
  BOOL Class::OnInitDialog() {                                                           \
    CVarnDtmPropertyPage::OnInitDialog();                                                \
    return TRUE;                                                                         \
  }

// Each screen class of the header needs one entry here, or its declared OnInitDialog and runtime
// class have no definition. SPMPM1STD has this entry alone: unlike SPMPM2STD to SPMPM4STD it has
// no response override, so its limits reach the base class unchanged.
DTMVARN_TREND_SCREEN_BODY(Sensor1Trend)
DTMVARN_TREND_SCREEN_BODY(Sensor2Trend)
DTMVARN_TREND_SCREEN_BODY(DiffTempTrend)
DTMVARN_TREND_SCREEN_BODY(TermTempTrend)
DTMVARN_TREND_SCREEN_BODY(SPMCMTrend1STDLarge)
DTMVARN_TREND_SCREEN_BODY(SPMCMTrend1MeanLarge)
DTMVARN_TREND_SCREEN_BODY(SPMCMTrend2STDLarge)
DTMVARN_TREND_SCREEN_BODY(SPMCMTrend3STDLarge)
DTMVARN_TREND_SCREEN_BODY(SPMCMTrend4STDLarge)
DTMVARN_TREND_SCREEN_BODY(SPMCMTrend2MeanLarge)
DTMVARN_TREND_SCREEN_BODY(SPMCMTrend3MeanLarge)
DTMVARN_TREND_SCREEN_BODY(SPMCMTrend4MeanLarge)
DTMVARN_TREND_SCREEN_BODY(SPMTrend)
DTMVARN_TREND_SCREEN_BODY(SPMPM1STD)
DTMVARN_TREND_SCREEN_BODY(SPMCMTrend1)
DTMVARN_TREND_SCREEN_BODY(SPMCMTrend2)
DTMVARN_TREND_SCREEN_BODY(SPMCMTrend3)
DTMVARN_TREND_SCREEN_BODY(SPMCMTrend4)
DTMVARN_TREND_SCREEN_BODY(SPMPM1MEAN)
DTMVARN_TREND_SCREEN_BODY(SPMPM2MEAN)
DTMVARN_TREND_SCREEN_BODY(SPMPM3MEAN)
DTMVARN_TREND_SCREEN_BODY(SPMPM4MEAN)
DTMVARN_TREND_SCREEN_BODY(SPMPM2STD)
DTMVARN_TREND_SCREEN_BODY(SPMPM3STD)
DTMVARN_TREND_SCREEN_BODY(SPMPM4STD)

#undef DTMVARN_TREND_SCREEN_BODY

#define DTMVARN_SPM_MONITOR_EXCHANGE(Class)                     \
  void Class::DoDataExchange(CDataExchange* dx) {               \
    CVarnDtmPropertyPage::DoDataExchange(dx);                   \
    ExchangeGroupBoxes(dx, kGroupBoxIds, _GroupBoxes);          \
  }

DTMVARN_SPM_MONITOR_EXCHANGE(SPMCMTrend1)
DTMVARN_SPM_MONITOR_EXCHANGE(SPMCMTrend2)
DTMVARN_SPM_MONITOR_EXCHANGE(SPMCMTrend3)
DTMVARN_SPM_MONITOR_EXCHANGE(SPMCMTrend4)

#undef DTMVARN_SPM_MONITOR_EXCHANGE

#define DTMVARN_SPM_LIMIT_RESPONSE(Class, rewrite)                                \
  void Class::ProcessReadResponse(DtmLib::ItemValueResultCollection& results) { \
    rewrite(results);                                                           \
    CVarnDtmPropertyPage::ProcessReadResponse(results);                         \
  }

DTMVARN_SPM_LIMIT_RESPONSE(SPMPM1MEAN, RewriteSpmMeanLimits)
DTMVARN_SPM_LIMIT_RESPONSE(SPMPM2MEAN, RewriteSpmMeanLimits)
DTMVARN_SPM_LIMIT_RESPONSE(SPMPM3MEAN, RewriteSpmMeanLimits)
DTMVARN_SPM_LIMIT_RESPONSE(SPMPM4MEAN, RewriteSpmMeanLimits)
DTMVARN_SPM_LIMIT_RESPONSE(SPMPM2STD, RewriteSpmStdevLimits)
DTMVARN_SPM_LIMIT_RESPONSE(SPMPM3STD, RewriteSpmStdevLimits)
DTMVARN_SPM_LIMIT_RESPONSE(SPMPM4STD, RewriteSpmStdevLimits)

#undef DTMVARN_SPM_LIMIT_RESPONSE

}  // namespace dtmvarn
