// ADBCustom: the advanced diagnostics block's status, diagnostics event and monitoring switches.
//
// Home thread: the frame's user-interface thread; the sheet owns the page.
#pragma once

#include <array>

#include "device/pages/CVarnDtmPropertyPage.h"
#include "CoreLib/DtmLib/Gui/DtmGroupBox.h"

namespace dtmvarn {

class ADBCustom : public CVarnDtmPropertyPage {
  DECLARE_DYNCREATE(ADBCustom)

 public:
  static constexpr UINT kTemplateId = 9662;
  // The template's group boxes this screen draws, in member order.
  static constexpr int kGroupBoxIds[] = {3081};

  ADBCustom();
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;

  std::array<DtmGroupBox, 1> _GroupBoxes;
};

}  // namespace dtmvarn
