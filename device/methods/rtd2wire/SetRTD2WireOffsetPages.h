// The pages of the RTD 2-wire offset method (SetRTD2WireOffsetWizard). Their
// shared state is in the wizard variables "OrigianlMode" (the transducer
// block's target mode at the start), "configChoice" (1 sensor 1, 2 sensor 2,
// 3 both, 0 none) and "offsetValue" (the offset entered, a float).
//
// - SetRTD2WireOffset (template 9553): the choice, radios 3007 "Sensor 1",
//   3008 "Sensor 2", 3009 "Configure both the same", 3010 "Exit". Exit empties
//   the abort list and ends through "ReturnToAutoMode" when the block was
//   found in any mode but Out of Service (that page returns it to Auto, or
//   to the mode it was found in), else "MethodCompletePage".
// - SetRTD2WireOffsetValue (template 9547): the entry, text box 2109 bound to
//   the "processItem" ("local_offsetValue"). A text that is no number is
//   refused on the page; a number outside 0..100 shows "DtmMethodMessage";
//   an entry `write` would refuse for the offsets (PassesWriteCheck: 1e-50,
//   which the device would hold as 0) is refused on the page with why, the
//   text box marked invalid;
//   otherwise the offset is written to the chosen sensors in one request
//   (one change: both or neither) and the read-back follows. The typed value itself is never written as an
//   edited value. An offset written stays whatever way the method ends: it is
//   noted for the end page of a method cancelled or stopped
//   ("RTD2_Wire_Offset_Kept_label").
// - SetRTD2WireOffsetValueRead (template 8251): Next disabled until its delay
//   has passed, then it reads each written offset up to 60 times in a row
//   until the device reports the entered value, and shows the outcome on
//   "SetRTD2WireOffsetMessage" ("Cannot_update_RTD2_Wire" when it never did).
// - SetRTD2WireOffsetMessage (template 8251): the outcome; Next goes back to
//   the choice.
//
// Home thread: the frame's user-interface thread; the wizard owns the pages.
#pragma once

#include "device/methods/generic/MethodPageSteps.h"
#include "device/pages/CVarnPDtmMethodPage.h"

namespace dtmvarn {

// Wizard variables of the method (names as the method has always spelt them).
inline constexpr wchar_t kConfigChoiceVariable[] = L"configChoice";
inline constexpr wchar_t kOffsetValueVariable[] = L"offsetValue";
// The item the entry page's text box is bound to.
inline constexpr wchar_t kOffsetEntryItem[] = L"local_offsetValue";
// The sensors' offsets in the device.
inline constexpr wchar_t kSensor1OffsetItem[] = L"tb1_user_2w_offset1";
inline constexpr wchar_t kSensor2OffsetItem[] = L"tb1_user_2w_offset2";
// Page instance names of the method.
inline constexpr wchar_t kOffsetChoicePage[] = L"SetRTD2WireOffset";
inline constexpr wchar_t kOffsetEntryPage[] = L"SetRTD2WireOffsetValue";
inline constexpr wchar_t kOffsetReadPage[] = L"SetRTD2WireOffsetValueRead";
inline constexpr wchar_t kOffsetOutcomePage[] = L"SetRTD2WireOffsetMessage";
inline constexpr wchar_t kOutOfRangePage[] = L"DtmMethodMessage";
inline constexpr wchar_t kWriteLockPage[] = L"DtmMethodMessageWriteLock";
inline constexpr wchar_t kGoOutOfServicePage[] = L"GoOOSMethodPage";
inline constexpr wchar_t kConfigAbortMethod[] = L"AbortSendConfigSnsr";
// The note for the end page once an offset was written.
inline constexpr wchar_t kOffsetKeptKey[] = L"RTD2_Wire_Offset_Kept_label";

// configChoice values.
inline constexpr LONG kChoiceNone = 0;
inline constexpr LONG kChoiceSensor1 = 1;
inline constexpr LONG kChoiceSensor2 = 2;
inline constexpr LONG kChoiceBoth = 3;

class SetRTD2WireOffset : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(SetRTD2WireOffset)

 public:
  static constexpr UINT kTemplateId = 9553;
  static constexpr int kSensor1Radio = 3007;
  static constexpr int kSensor2Radio = 3008;
  static constexpr int kBothRadio = 3009;
  static constexpr int kExitRadio = 3010;

  SetRTD2WireOffset() : CVarnPDtmMethodPage(kTemplateId) {}
  BOOL OnInitDialog() override;
  int HandleOKBtnClick() override;
};

class SetRTD2WireOffsetValue : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(SetRTD2WireOffsetValue)

 public:
  static constexpr UINT kTemplateId = 9547;
  static constexpr int kEntryBox = 2109;
  static constexpr int kMessageLabel = 2111;
  static constexpr float kLowestOffset = 0.0f;
  static constexpr float kHighestOffset = 100.0f;

  SetRTD2WireOffsetValue() : CVarnPDtmMethodPage(kTemplateId) {}
  BOOL OnInitDialog() override;
  // The entry starts from the offset the device holds for the chosen sensor
  // (sensor 1's for both): the user changes what is there.
  BOOL OnSetActive() override;
  void OnBtnOk() override;
  int HandleOKBtnClick() override;
  // The entry's own item holds nothing the device uses: the page's read of it
  // is answered with the device's offset.
  void ProcessReadResponse(DtmLib::ItemValueResultCollection& results) override;

 private:
  // The offset read from the device when the page was shown; empty when that read failed.
  com::Variant _deviceOffset;
};

class SetRTD2WireOffsetValueRead : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(SetRTD2WireOffsetValueRead)

 public:
  static constexpr UINT kTemplateId = 8251;
  static constexpr int kMessageLabel = 2028;
  // Reads of one offset before the page gives up on it.
  static constexpr int kReadBacks = 60;

  SetRTD2WireOffsetValueRead() : CVarnPDtmMethodPage(kTemplateId) {}
  BOOL OnSetActive() override;
  void OnTimer(UINT_PTR timerId) override;
  int HandleOKBtnClick() override;
};

class SetRTD2WireOffsetMessage : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(SetRTD2WireOffsetMessage)

 public:
  static constexpr UINT kTemplateId = 8251;
  static constexpr int kMessageLabel = 2028;

  SetRTD2WireOffsetMessage() : CVarnPDtmMethodPage(kTemplateId) {}
  BOOL OnSetActive() override;
  int HandleOKBtnClick() override;
};

}  // namespace dtmvarn
