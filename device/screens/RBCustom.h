// RBCustom: the resource block's revisions, device strings and device option bits.
//
// Home thread: the frame's user-interface thread; the sheet owns the page.
#pragma once

#include <array>

#include "device/pages/CVarnDtmPropertyPage.h"
#include "CoreLib/DtmLib/Gui/DtmGroupBox.h"

namespace dtmvarn {

class RBCustom : public CVarnDtmPropertyPage {
  DECLARE_DYNCREATE(RBCustom)

 public:
  static constexpr UINT kTemplateId = 9691;
  // The template's group boxes this screen draws, in member order.
  static constexpr int kGroupBoxIds[] = {3083};

  RBCustom();
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;

  std::array<DtmGroupBox, 1> _GroupBoxes;
};

}  // namespace dtmvarn
