// The pages the simulation methods share: a question with the radio buttons
// "Yes" (3000) and "No" (3001) on template 9549, its message in label 3002.
// "Yes" is checked when the page is made; no button checked counts as "No".
// Next writes rb_simulate_enable_disable (VT_INT: 2 enabled, 1 disabled) as
// the page's answer says - or nothing - and shows the page that follows. A
// refused write is logged with the page's own text and shows
// "Abort_On_Builtin_Error_Label" on the abort page.
//
// Home thread: the frame's user-interface thread; the wizard owns the pages.
#pragma once

#include "device/pages/CVarnPDtmMethodPage.h"

namespace dtmvarn {

inline constexpr wchar_t kSimulationItem[] = L"rb_simulate_enable_disable";
inline constexpr wchar_t kSimulationFlagItem[] = L"rb_block_err_3";
inline constexpr INT kSimulationEnabled = 2;
inline constexpr INT kSimulationDisabled = 1;
// No value to write for an answer.
inline constexpr INT kNoSimulationWrite = 0;

class SimulationQuestionPage : public CVarnPDtmMethodPage {
 public:
  static constexpr UINT kTemplateId = 9549;
  static constexpr int kYesRadio = 3000;
  static constexpr int kNoRadio = 3001;
  static constexpr int kMessageLabel = 3002;

  // What one answer does: the value written (kNoSimulationWrite: none) and the page shown then.
  struct Answer {
    INT write;
    const wchar_t* nextPage;
  };

  SimulationQuestionPage(Answer yes, Answer no, const char* failureText)
      : CVarnPDtmMethodPage(kTemplateId), _Yes(yes), _No(no), _FailureText(failureText) {}
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  int HandleOKBtnClick() override;

  const Answer _Yes;
  const Answer _No;
  const char* const _FailureText;
};

}  // namespace dtmvarn
