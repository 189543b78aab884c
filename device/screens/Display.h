// Display: the four display lines of the local display; each parameter list follows its block type.
//
// Home thread: the frame's user-interface thread; the sheet owns the page.
#pragma once

#include <array>

#include "device/pages/CVarnDtmPropertyPage.h"
#include "device/screens/ChoiceWatches.h"

namespace dtmvarn {

class Display : public CVarnDtmPropertyPage {
  DECLARE_DYNCREATE(Display)

 public:
  static constexpr UINT kTemplateId = 9648;
  // The template's group boxes this screen draws, in member order.
  static constexpr int kGroupBoxIds[] = {7057, 7072, 7080, 7088, 7101};

  Display();
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  // Rebuilds the dependent choice lists first, then lets the framework show the values.
  void ProcessReadResponse(DtmLib::ItemValueResultCollection& results) override;

  std::array<DtmGroupBox, 5> _GroupBoxes;
  ChoiceWatches _Watches{kDisplayWatches};
};

}  // namespace dtmvarn
