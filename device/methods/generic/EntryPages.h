// The device's generic entry pages: the user picks or types one value, which
// the page keeps as a wizard variable named after its "processItem" for a
// later step to use; nothing is written to the device here.
//
// - MethodComboBoxPage (template 4133): message in label 4173, choice box
//   4174 bound to the "processItem".
// - MethodTextBoxPage (template 9516): message in label 2111, text box 2109
//   bound to the "processItem", data label 2110 to the "unitItem" (if any).
// - MethodTextBoxNoUnit (template 9547): message in label 2111, text box 2109
//   bound to the "processItem"; the typed value is never written as an
//   edited value (its edit mark is cleared before Next writes those).
//
// Next takes the value of the control bound to the "processItem": with none
// bound the page stays and keeps nothing. Every read result first enables
// Next (the page has its value), then reaches the controls.
//
// Home thread: the frame's user-interface thread; the wizard owns the pages.
#pragma once

#include "device/pages/CVarnPDtmMethodPage.h"

namespace dtmvarn {

// The entry pages' Next: the value of the control bound to the page's
// "processItem" (VT_INT 0 unless the control gives one) becomes the wizard
// variable of that name; 1. Without such a control 0 (the page stays).
int KeepEnteredValue(CVarnPDtmMethodPage& page);

class MethodComboBoxPage : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(MethodComboBoxPage)

 public:
  static constexpr UINT kTemplateId = 4133;
  static constexpr int kMessageLabel = 4173;
  static constexpr int kChoiceBox = 4174;

  MethodComboBoxPage() : CVarnPDtmMethodPage(kTemplateId) {}
  BOOL OnInitDialog() override;
  int HandleOKBtnClick() override { return KeepEnteredValue(*this); }
  void ProcessReadResponse(DtmLib::ItemValueResultCollection& results) override;
};

class MethodTextBoxPage : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(MethodTextBoxPage)

 public:
  static constexpr UINT kTemplateId = 9516;
  static constexpr int kEntryBox = 2109;
  static constexpr int kUnitLabel = 2110;
  static constexpr int kMessageLabel = 2111;

  MethodTextBoxPage() : CVarnPDtmMethodPage(kTemplateId) {}
  BOOL OnInitDialog() override;
  int HandleOKBtnClick() override { return KeepEnteredValue(*this); }
  void ProcessReadResponse(DtmLib::ItemValueResultCollection& results) override;
};

class MethodTextBoxNoUnit : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(MethodTextBoxNoUnit)

 public:
  static constexpr UINT kTemplateId = 9547;
  static constexpr int kEntryBox = 2109;
  static constexpr int kUnitLabel = 2110;
  static constexpr int kMessageLabel = 2111;

  MethodTextBoxNoUnit() : CVarnPDtmMethodPage(kTemplateId) {}
  BOOL OnInitDialog() override;
  void OnBtnOk() override;
  int HandleOKBtnClick() override { return KeepEnteredValue(*this); }
  void ProcessReadResponse(DtmLib::ItemValueResultCollection& results) override;
};

}  // namespace dtmvarn
