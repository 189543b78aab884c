// ReadBlockTags (template 8251): the progress page at the start of the SPM
// set-up and of the display configuration. Its message label shows
// "Reading_Block_Tags_label" filled with a percentage: 10 on activation and
// after the first tick (the page's configured delay), then 20 ... 100 every
// 2000 ms; 2000 ms after 100 the page presses Next itself, which goes to
// "SelectTheDisplayToBeConfigured" when the page's processItem is "display",
// else to "SelectTheSPMToBeConfigured". Next stays disabled meanwhile.
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include "device/pages/CVarnPDtmMethodPage.h"

namespace dtmvarn {

class ReadBlockTags : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(ReadBlockTags)

 public:
  static constexpr UINT kTemplateId = 8251;
  static constexpr int kMessageLabel = 2028;
  static constexpr UINT kStepMilliseconds = 2000;
  static constexpr int kSteps = 10;

  ReadBlockTags() : CVarnPDtmMethodPage(kTemplateId) {}
  BOOL OnSetActive() override;
  void OnTimer(UINT_PTR timerId) override;
  int HandleOKBtnClick() override;
  void ProcessReadResponse(DtmLib::ItemValueResultCollection&) override {}
  void UpdateProgressLabel();

  int _Step = 0;
  int _Percentage = 0;
};

}  // namespace dtmvarn
