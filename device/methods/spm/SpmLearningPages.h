// The pages that finish the SPM set-up: the monitoring cycle, the
// verification choice with SPM switched on again, the start of the channel's
// learning and its three thresholds.
//
// - EnterMonitoringCycleForSPM (9547): the cycle in minutes, 5 to 1440,
//   kept as the wizard variable of its processItem ("tb3_spm_monitoring_cycle");
//   then "AfteSPMLlearnsProcess".
// - AfteSPMLlearnsProcess (4133): the verification choice. Next writes it and
//   the cycle in one request, then "tb3_spm_active" 255, reads the cycle back
//   and puts it into the message of "SPMAlgAttemptToLearn".
// - SPMAlgAttemptToLearn (8251): Next writes user command 2 (learn) to the
//   channel and goes to "EnterThresholdMeanSD".
// - EnterThresholdMeanSD (8251): Next opens the channel's mean page
//   ("EnterThresholdMeanForSPM1" ... 4).
// - EnterThresholdMeanForSPM (9547): 0 or more; EnterLowDynamicsForSPM
//   (9547): -99 to 0. Each keeps its value as the wizard variable of its
//   processItem and goes to its configured next page.
// - EnterThresholdHighVariationForSPM1 ... 4 (9547): 0 or more; Next writes
//   the channel's mean, low dynamics and high variation in one request, then
//   "ExitGuidedSetup".
//
// An entry that is no number brings the valid-data warning and the page
// stays; one outside its range opens the invalid-value page ("InValidParemeter"
// for the cycle, the channel's "InValidParemeterMeanSPM<N>",
// "InValidParemeterMeanLowDynamicsSPM<N>" or
// "InValidParemeterHighVariationSPM<N>", N from "dply"). The entry field is
// never written by the framework's write of edited values. Every write the
// device refuses ends the method on "AbortOnError" with the status's text.
//
// Home thread: the frame's user-interface thread; the wizard owns the pages.
#pragma once

#include "device/methods/generic/EntryPages.h"
#include "device/methods/generic/MessagePages.h"

namespace dtmvarn {

// The entry pages of the SPM set-up on template 9547: the entered value,
// converted, checked and kept (or, on the high-variation pages, written).
class SpmEntryPage : public MethodTextBoxNoUnit {
  DECLARE_DYNAMIC(SpmEntryPage)

 public:
  BOOL OnSetActive() override;
  int HandleOKBtnClick() override;
  // Without a configured unit item, names the unit label 2110 with the
  // page's unit text ("%", "min" for the cycle); template 9547 has no such
  // label, so nothing changes there.
  void SetDefaultUnitLabel();

 protected:
  // How the page converts and checks its entry.
  struct Rule {
    VARTYPE type;     // VT_UI4 or VT_R4
    double low;       // inclusive
    double high;      // inclusive
    const wchar_t* invalidPage;  // the channel's number follows where `perChannel`
    bool perChannel;
    const char* name;
  };
  virtual Rule GetRule() const = 0;
  virtual const wchar_t* UnitText() const { return L"%"; }
  // The checked value: kept by default, written by the high-variation pages.
  virtual void TakeValue(const com::Variant& value);
};

class EnterMonitoringCycleForSPM : public SpmEntryPage {
  DECLARE_DYNCREATE(EnterMonitoringCycleForSPM)

 protected:
  Rule GetRule() const override;
  const wchar_t* UnitText() const override { return L"min"; }
  void TakeValue(const com::Variant& value) override;
};

class EnterThresholdMeanForSPM : public SpmEntryPage {
  DECLARE_DYNCREATE(EnterThresholdMeanForSPM)

 protected:
  Rule GetRule() const override;
};

class EnterLowDynamicsForSPM : public SpmEntryPage {
  DECLARE_DYNCREATE(EnterLowDynamicsForSPM)

 protected:
  Rule GetRule() const override;
};

// The channel's high-variation page: writes the channel's three thresholds.
class HighVariationPage : public SpmEntryPage {
  DECLARE_DYNAMIC(HighVariationPage)

 public:
  explicit HighVariationPage(int channel = 1) : _Channel(channel) {}
  int _Channel;

 protected:
  Rule GetRule() const override;
  void TakeValue(const com::Variant& value) override;
};

class EnterThresholdHighVariationForSPM1 : public HighVariationPage {
  DECLARE_DYNCREATE(EnterThresholdHighVariationForSPM1)

 public:
  EnterThresholdHighVariationForSPM1() : HighVariationPage(1) {}
};
class EnterThresholdHighVariationForSPM2 : public HighVariationPage {
  DECLARE_DYNCREATE(EnterThresholdHighVariationForSPM2)

 public:
  EnterThresholdHighVariationForSPM2() : HighVariationPage(2) {}
};
class EnterThresholdHighVariationForSPM3 : public HighVariationPage {
  DECLARE_DYNCREATE(EnterThresholdHighVariationForSPM3)

 public:
  EnterThresholdHighVariationForSPM3() : HighVariationPage(3) {}
};
class EnterThresholdHighVariationForSPM4 : public HighVariationPage {
  DECLARE_DYNCREATE(EnterThresholdHighVariationForSPM4)

 public:
  EnterThresholdHighVariationForSPM4() : HighVariationPage(4) {}
};

class AfteSPMLlearnsProcess : public MethodComboBoxPage {
  DECLARE_DYNCREATE(AfteSPMLlearnsProcess)

 public:
  int HandleOKBtnClick() override;
};

class SPMAlgAttemptToLearn : public DtmMethodMessage {
  DECLARE_DYNCREATE(SPMAlgAttemptToLearn)

 public:
  int HandleOKBtnClick() override;
};

class EnterThresholdMeanSD : public DtmMethodMessage {
  DECLARE_DYNCREATE(EnterThresholdMeanSD)

 public:
  int HandleOKBtnClick() override;
};

}  // namespace dtmvarn
