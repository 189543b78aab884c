// SelectNewUnitsHotBackupPage: the page class behind the units pages of the
// hot backup method (template 9608), one name per AI block. The combo box
// 4174 is bound to the page's "processItem" (the units item of its block)
// and label 4173 shows the page's message; Next is enabled once the device's
// answer has filled the combo box. Next takes the combo box's value as the
// control delivers it, keeps it as the wizard variable named like the item,
// holds the units found, writes it and goes on to
// "ReturnBlockToAutoHotBackup": the configuration is then complete and
// stays. Without a control bound to the item nothing happens. The
// framework's write of edited values is left out (the page writes the value
// itself). A failed write ends on the abort page with the device as found
// (the AI block in the mode it was found in).
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include "device/pages/CVarnPDtmMethodPage.h"

namespace dtmvarn {

class SelectNewUnitsHotBackupPage : public CVarnPDtmMethodPage {
 public:
  static constexpr UINT kTemplateId = 9608;
  static constexpr int kUnitsBox = 4174;
  static constexpr int kMessageLabel = 4173;

  SelectNewUnitsHotBackupPage() : CVarnPDtmMethodPage(kTemplateId) {}
  BOOL OnInitDialog() override;
  void ProcessReadResponse(DtmLib::ItemValueResultCollection& results) override;
  DtmLib::StatusCode WriteHotItems(DtmLib::ItemResultCollection&) override { return 0; }
  int HandleOKBtnClick() override;
};

}  // namespace dtmvarn
