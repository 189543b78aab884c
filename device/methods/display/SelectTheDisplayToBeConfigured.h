// SelectTheDisplayToBeConfigured (9618): radios 3044 ... 3046 as "Display 1"
// ... "Display 4". Next stores the entry ("dply", its bit "dps_new") and its
// item names, reads the 19 block tags into wizard variables and reads the
// mask: an entry that is off goes to "SelectBlockTagToBeDisplayed", one that
// is on to "TheDisplayAlreadyConfigured". A read the device refuses ends the
// method on "AbortOnError" with the status's text.
//
// Home thread: the frame's user-interface thread; the wizard owns the page.
#pragma once

#include "device/pages/CVarnPDtmMethodPage.h"

namespace dtmvarn {

class SelectTheDisplayToBeConfigured : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(SelectTheDisplayToBeConfigured)

 public:
  static constexpr UINT kTemplateId = 9618;
  static constexpr int kDisplay1Radio = 3044;
  static constexpr int kDisplay2Radio = 3045;
  static constexpr int kDisplay3Radio = 3032;
  static constexpr int kDisplay4Radio = 3046;
  static constexpr int kMessageLabel = 3047;

  SelectTheDisplayToBeConfigured() : CVarnPDtmMethodPage(kTemplateId) {}
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  int HandleOKBtnClick() override;
  bool StoreBlockTags();
};

}  // namespace dtmvarn
