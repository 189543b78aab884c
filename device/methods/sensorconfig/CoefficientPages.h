// The coefficient pages of ConfigureSensorWizard for a user-defined sensor
// (type 0x8000): the Callendar-Van Dusen coefficients entered directly as
// A, B and C, or as alpha, delta and beta, with the resistance R0.
//
// - SelectCoefficientsType (9558): radios 3013 alpha-delta-beta, 3012 A-B-C,
//   2210 Exit. Exit ends the method as the user chose: the way out of a
//   Cancel runs, and the last page opens with "Exiting_method_label". A-B-C goes to the sensor's R0 page and on to its A page;
//   alpha-delta-beta reads the present A, B, C and shows them
//   ("ABCValuePage"), which converts them (alpha = A + 100B,
//   delta = -1e4 B / alpha, beta = -1e8 C / alpha; both 0 when alpha is 0)
//   and goes to the R0 page and on to "EnterAlphaValue". Each choice sets
//   where the R0 page leads, so a changed choice takes its own path.
// - EnterR0ValueOne/Two, EnterA/B/CValueOne/Two: each entry is written to
//   the device when its page is left; after C the values are read back and
//   shown on "NewValueOfABCPage", whose Next writes the configuration.
// - EnterAlphaValue, EnterDeltaValue, EnterBetaValue: the alpha form; beta
//   converts back (A = alpha(1 + delta/100), B = -delta alpha / 1e4,
//   C = -alpha beta / 1e8) and "ABCandAlphaBetaDeltaValuePage" shows all and
//   writes A, B, C and R0 before the configuration.
// Values pass between the pages in single precision. An entry that is no
// number, or an alpha form that gives A, B or C beyond single precision, shows
// the valid-data warning and writes nothing.
//
// Home thread: the frame's user-interface thread; the wizard owns the pages.
#pragma once

#include <optional>

#include "device/pages/CVarnPDtmMethodPage.h"

namespace dtmvarn {

class SelectCoefficientsType : public CVarnPDtmMethodPage {
  DECLARE_DYNCREATE(SelectCoefficientsType)

 public:
  static constexpr UINT kTemplateId = 9558;
  static constexpr int kAbcRadio = 3012;
  static constexpr int kAlphaRadio = 3013;
  static constexpr int kExitRadio = 2210;
  SelectCoefficientsType() : CVarnPDtmMethodPage(kTemplateId) {}
  BOOL OnInitDialog() override;
  int HandleOKBtnClick() override;
};

// An entry page of the direct form or of R0 (`r0`): the text box `box`
// bound by its template to `item`; `next` is the page after it (none for C,
// for R0 the configured one).
class CoefficientEntryPage : public CVarnPDtmMethodPage {
 public:
  CoefficientEntryPage(UINT templateId, int box, const wchar_t* item, const wchar_t* next, int sensor, bool r0)
      : CVarnPDtmMethodPage(templateId), _Box(box), _Item(item), _Next(next), _Sensor(sensor), _IsR0(r0) {}
  void ProcessReadResponse(DtmLib::ItemValueResultCollection& results) override;
  DtmLib::StatusCode WriteHotItems(DtmLib::ItemResultCollection&) override { return 0; }
  int HandleOKBtnClick() override;

 private:
  // The C page's end: R0, A, B, C read back and shown on "NewValueOfABCPage".
  void ShowNewValues();
  int _Box;
  const wchar_t* _Item;
  const wchar_t* _Next;
  int _Sensor;
  bool _IsR0;
};

#define DTMVARN_COEFFICIENT_PAGE(cls, templateId, box, item, next, sensor, r0)      \
  class cls : public CoefficientEntryPage {                                        \
    DECLARE_DYNCREATE(cls)                                                         \
                                                                                   \
   public:                                                                         \
    static constexpr UINT kTemplateId = templateId;                                \
    cls() : CoefficientEntryPage(templateId, box, item, next, sensor, r0) {}       \
  };

DTMVARN_COEFFICIENT_PAGE(EnterR0ValueOne, 9559, 3159, L"tb1_sensor_config_1_r0_coeff", nullptr, 1, true)
DTMVARN_COEFFICIENT_PAGE(EnterR0ValueTwo, 9560, 3160, L"tb1_sensor_config_2_r0_coeff", nullptr, 2, true)
DTMVARN_COEFFICIENT_PAGE(EnterAValueOne, 9565, 3151, L"tb1_sensor_config_1_a0_coeff", L"EnterBValueOne", 1, false)
DTMVARN_COEFFICIENT_PAGE(EnterAValueTwo, 9566, 3152, L"tb1_sensor_config_2_a0_coeff", L"EnterBValueTwo", 2, false)
DTMVARN_COEFFICIENT_PAGE(EnterBValueOne, 9567, 3154, L"tb1_sensor_config_1_b0_coeff", L"EnterCValueOne", 1, false)
DTMVARN_COEFFICIENT_PAGE(EnterBValueTwo, 9568, 3155, L"tb1_sensor_config_2_b0_coeff", L"EnterCValueTwo", 2, false)
DTMVARN_COEFFICIENT_PAGE(EnterCValueOne, 9569, 3156, L"tb1_sensor_config_1_c0_coeff", nullptr, 1, false)
DTMVARN_COEFFICIENT_PAGE(EnterCValueTwo, 9570, 3157, L"tb1_sensor_config_2_c0_coeff", nullptr, 2, false)

#undef DTMVARN_COEFFICIENT_PAGE

// An entry page of the alpha form: text box `box` bound to `item`, which is
// also the wizard variable it shows and sets.
class AlphaFormEntryPage : public CVarnPDtmMethodPage {
 public:
  AlphaFormEntryPage(UINT templateId, int box, const wchar_t* item, const wchar_t* next)
      : CVarnPDtmMethodPage(templateId), _Box(box), _Item(item), _Next(next) {}
  BOOL OnSetActive() override;
  void ProcessReadResponse(DtmLib::ItemValueResultCollection& results) override;
  int HandleOKBtnClick() override;

 private:
  int _Box;
  const wchar_t* _Item;
  const wchar_t* _Next;  // null on the beta page, which converts back
};

class EnterAlphaValue : public AlphaFormEntryPage {
  DECLARE_DYNCREATE(EnterAlphaValue)

 public:
  static constexpr UINT kTemplateId = 9561;
  EnterAlphaValue() : AlphaFormEntryPage(kTemplateId, 3150, L"alpha", L"EnterDeltaValue") {}
};

class EnterDeltaValue : public AlphaFormEntryPage {
  DECLARE_DYNCREATE(EnterDeltaValue)

 public:
  static constexpr UINT kTemplateId = 9562;
  EnterDeltaValue() : AlphaFormEntryPage(kTemplateId, 3158, L"delta", L"EnterBetaValue") {}
};

class EnterBetaValue : public AlphaFormEntryPage {
  DECLARE_DYNCREATE(EnterBetaValue)

 public:
  static constexpr UINT kTemplateId = 9563;
  EnterBetaValue() : AlphaFormEntryPage(kTemplateId, 3153, L"beta", nullptr) {}
};

// The summaries on 8251 (message label 2028).
class CoefficientSummaryPage : public CVarnPDtmMethodPage {
 public:
  static constexpr UINT kTemplateId = 8251;
  static constexpr int kMessageLabel = 2028;
  CoefficientSummaryPage() : CVarnPDtmMethodPage(kTemplateId) {}
  BOOL OnSetActive() override;
};

class ABCValuePage : public CoefficientSummaryPage {
  DECLARE_DYNCREATE(ABCValuePage)

 public:
  int HandleOKBtnClick() override;
};

class ABCandAlphaBetaDeltaValuePage : public CoefficientSummaryPage {
  DECLARE_DYNCREATE(ABCandAlphaBetaDeltaValuePage)

 public:
  int HandleOKBtnClick() override;
};

class NewValueOfABCPage : public CoefficientSummaryPage {
  DECLARE_DYNCREATE(NewValueOfABCPage)

 public:
  int HandleOKBtnClick() override;
};

// The alpha form of A, B, C (double precision), and back.
struct AlphaForm {
  double alpha = 0.0;
  double delta = 0.0;
  double beta = 0.0;
};
AlphaForm ToAlphaForm(double a, double b, double c);
void FromAlphaForm(double alpha, double delta, double beta, double& a, double& b, double& c);
// A coefficient as the device keeps it (single precision); none when it lies
// beyond single precision (or is no number), which the pages refuse rather than
// write something other than what they show.
std::optional<float> SinglePrecision(double value);
// A single-precision value as the summaries show it: the shortest decimal that
// reads back as that value, so "%.9g" shows -5.8e-07 for what the device keeps
// of -5.8e-7 (neither -0.00000 nor the binary tail -5.79999982e-07). Values
// that are no number pass unchanged.
double ShownValue(float value);

}  // namespace dtmvarn
