// The AI block pages of ConfigureSensorWizard: the units of the AI block fed
// by the configured sensor are changed with that block out of service.
//
// One round: "SearchingForConfiguredAIBlock" (5 s after it shows, finds the
// lowest AI block 1..4 whose channel is the sensor) -> "PutAIBlockOOS"
// (the warning; Next writes Out of Service) -> "AIBlockModeChangeWait"
// (polls the actual mode every 5 s, at most 12 times) -> the block's units
// page -> "ReturnBlockToAuto" -> "AIBlockModeChangeAutoWait". With both
// sensors configured the same, a second round follows for the block on
// channel 2. "ReturnBlockToAuto" returns the block to the mode it was found
// in, else to Auto (FoundModes.h), and keeps the mode it wrote in
// "ai_mode_left" for the wait that follows, which says which it is. No block on the channel: "AIBlockConfiguredNotFound" (or the
// notice on "ShowMessageActivatePage" for sensor 2). A block that never goes
// Out of Service keeps its units (the units page is passed by, and the page
// that sees it back in Auto says so); it, and a block that does not return to
// Auto, is named on the method's last page, which then does not call the
// method complete. A block index outside
// 0..3 ends the method on the abort page instead of naming a wrong block.
//
// Home thread: the frame's user-interface thread; the wizard owns the pages.
#pragma once

#include <string>

#include "device/pages/CVarnPDtmMethodPage.h"

namespace dtmvarn {

inline constexpr UINT kAIBlockPollMilliseconds = 5000;
inline constexpr int kAIBlockPollTicks = 12;
// "target_block" when no block was found.
inline constexpr LONG kNoAIBlock = 99;
// The wizard variable (VT_INT) of the mode "ReturnBlockToAuto" wrote.
inline constexpr wchar_t kAIModeLeftVariable[] = L"ai_mode_left";

// The sensor's AI block search shared by "AIBlockConfiguredNotFound" and
// "AIBlockModeChangeAutoWait": 1 when there is no second round to run
// (nothing done), else 0 after it navigated or aborted.
int SearchSecondSensorAIBlock(CVarnPDtmMethodPage& page);

class SearchingForConfiguredAIBlock : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(SearchingForConfiguredAIBlock)

 public:
  static constexpr UINT kTemplateId = 8247;
  static constexpr int kMessageLabel = 8082;
  SearchingForConfiguredAIBlock() : CVarnPDtmMethodPage(kTemplateId) {}
  BOOL OnSetActive() override;
  void OnTimer(UINT_PTR timerId) override;
};

class AIBlockConfiguredNotFound : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(AIBlockConfiguredNotFound)

 public:
  static constexpr UINT kTemplateId = 8251;
  static constexpr int kMessageLabel = 2028;
  AIBlockConfiguredNotFound() : CVarnPDtmMethodPage(kTemplateId) {}
  BOOL OnSetActive() override;
  int HandleOKBtnClick() override;
};

class PutAIBlockOOS : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(PutAIBlockOOS)

 public:
  static constexpr UINT kTemplateId = 8251;
  static constexpr int kMessageLabel = 2028;
  PutAIBlockOOS() : CVarnPDtmMethodPage(kTemplateId) {}
  BOOL OnSetActive() override;
  int HandleOKBtnClick() override;
};

// The pages that act on the block found ("target_block"): its tag and mode
// items. False (after aborting) when the index names no AI block.
class AIBlockPage : public CVarnPDtmMethodPage {
 public:
  static constexpr UINT kTemplateId = 8251;
  static constexpr int kMessageLabel = 2028;
  AIBlockPage() : CVarnPDtmMethodPage(kTemplateId) {}

 protected:
  bool TakeBlock();
  std::wstring TargetItem() const;
  std::wstring ActualItem() const;
  // The target mode the block was found in (held by the wizard from the
  // write of Out of Service until the block is back); Auto when none is held.
  LONG FoundMode();
  // The block's tag as the search stored it, trimmed.
  std::wstring Tag();
  void ShowText(const std::wstring& key);
  // The block did not reach a mode: the text of `key` (with the tag) is
  // noted for the method's last page, and the method does not end as complete.
  void NoteIncomplete(const std::wstring& key);

  LONG _Block = 0;
  int _Ticks = 0;
  std::wstring _Tag;
};

class AIBlockModeChangeWait : public AIBlockPage {
  DECLARE_DYNCREATE(AIBlockModeChangeWait)

 public:
  BOOL OnSetActive() override;
  void OnTimer(UINT_PTR timerId) override;
  int HandleOKBtnClick() override;
};

class ReturnBlockToAuto : public AIBlockPage {
  DECLARE_DYNCREATE(ReturnBlockToAuto)

 public:
  BOOL OnSetActive() override;
  int HandleOKBtnClick() override;
};

class AIBlockModeChangeAutoWait : public AIBlockPage {
  DECLARE_DYNCREATE(AIBlockModeChangeAutoWait)

 public:
  BOOL OnSetActive() override;
  void OnTimer(UINT_PTR timerId) override;
  int HandleOKBtnClick() override;
};

}  // namespace dtmvarn
