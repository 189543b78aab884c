// AIBlockModeWaitPage: the base of the two pages that wait for the AI block
// on the hot-backup channel to reach a mode (template 8251, label 2028).
//
// Activation: the delay becomes 5000 ms; the wait text
// ("Waiting_for_mode_change_on_AI_block_label" with the block's trimmed tag)
// is shown and Next disabled. Each tick reads the block's actual mode: the
// awaited mode ends the wait with the page's success text; otherwise ticks
// follow every 2000 ms until the twelfth (about 27 s after activation),
// which ends it with the page's failure text; a block that did not reach
// its mode is named on the method's last page, which then does not call the
// method complete (the configuration that stays is named there too). After
// the end Next is enabled
// and leads to the page's next page (Finish decides which). A failed read
// ends the method on the abort page, the block in its found mode first.
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include <cstdint>
#include <string>

#include "device/pages/CVarnPDtmMethodPage.h"

namespace dtmvarn {

class AIBlockModeWaitPage : public CVarnPDtmMethodPage {
 public:
  static constexpr UINT kTemplateId = 8251;
  static constexpr int kMessageLabel = 2028;
  static constexpr std::uint32_t kFirstTickMilliseconds = 5000;
  static constexpr std::uint32_t kTickMilliseconds = 2000;
  static constexpr int kMaxTicks = 12;

  AIBlockModeWaitPage() : CVarnPDtmMethodPage(kTemplateId) {}
  BOOL OnSetActive() override;
  void OnTimer(UINT_PTR timerId) override;
  int HandleOKBtnClick() override;

  std::wstring _BlockTagItems[4];
  std::wstring _TargetItems[4];
  std::wstring _ActualItems[4];
  std::int32_t _LastMode = 0;
  std::int32_t _TickCount = 0;
  std::int32_t _TargetBlock = 0;
  std::wstring _BlockTag;

 protected:
  // The mode the page waits for.
  virtual LONG AwaitedMode() const = 0;
  // Ends the wait: `reached` tells whether the awaited mode was read. Sets
  // the text and _NextPage.
  virtual void Finish(bool reached) = 0;
  void ShowTagText(const std::wstring& key);
  // The block did not reach its mode: the text of `key` (with the tag) is
  // noted for the method's last page, and the method does not end as complete.
  void NoteIncomplete(const std::wstring& key);
  const char* _Where = "AIBlockModeWaitPage";
};

}  // namespace dtmvarn
