/*
 * Takes a sensor's R0, A, B and C from the user, either directly or as alpha, delta and beta, and
 * writes them to the device. The choice page sets where the R0 page leads, and that decides the
 * branch. In the direct form each entry is written at once and the last page reads all four back
 * for the summary. In the alpha form the present A, B and C are read, converted, edited, converted
 * back and written together with R0 after the summary is confirmed. Values travel between pages as
 * wizard variables, and both branches end in the wizard's WriteSensorConfiguration.
 */
#include "device/methods/sensorconfig/CoefficientPages.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Configuration/DataItemDefinition.h"
#include "CoreLib/DtmLib/Configuration/DtmConfigurationHelper.h"
#include "CoreLib/DtmLib/Gui/DtmMethodWizard.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/StatusCode.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "device/methods/generic/MethodPageSteps.h"
#include "device/methods/sensorconfig/ConfigureSensorWizard.h"
#include "device/methods/sensorconfig/SensorConfigSteps.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

using namespace sensorconfig;

IMPLEMENT_DYNCREATE(SelectCoefficientsType, CVarnPDtmMethodPage)
IMPLEMENT_DYNCREATE(EnterR0ValueOne, CVarnPDtmMethodPage)
IMPLEMENT_DYNCREATE(EnterR0ValueTwo, CVarnPDtmMethodPage)
IMPLEMENT_DYNCREATE(EnterAValueOne, CVarnPDtmMethodPage)
IMPLEMENT_DYNCREATE(EnterAValueTwo, CVarnPDtmMethodPage)
IMPLEMENT_DYNCREATE(EnterBValueOne, CVarnPDtmMethodPage)
IMPLEMENT_DYNCREATE(EnterBValueTwo, CVarnPDtmMethodPage)
IMPLEMENT_DYNCREATE(EnterCValueOne, CVarnPDtmMethodPage)
IMPLEMENT_DYNCREATE(EnterCValueTwo, CVarnPDtmMethodPage)
IMPLEMENT_DYNCREATE(EnterAlphaValue, CVarnPDtmMethodPage)
IMPLEMENT_DYNCREATE(EnterDeltaValue, CVarnPDtmMethodPage)
IMPLEMENT_DYNCREATE(EnterBetaValue, CVarnPDtmMethodPage)
IMPLEMENT_DYNCREATE(ABCValuePage, CVarnPDtmMethodPage)
IMPLEMENT_DYNCREATE(ABCandAlphaBetaDeltaValuePage, CVarnPDtmMethodPage)
IMPLEMENT_DYNCREATE(NewValueOfABCPage, CVarnPDtmMethodPage)

#define DTMVARN_REGISTER_OWN_TEMPLATE(cls) DTMVARN_REGISTER_PAGE(cls, static_cast<std::int32_t>(cls::kTemplateId))
DTMVARN_REGISTER_OWN_TEMPLATE(SelectCoefficientsType)
DTMVARN_REGISTER_OWN_TEMPLATE(EnterR0ValueOne)
DTMVARN_REGISTER_OWN_TEMPLATE(EnterR0ValueTwo)
DTMVARN_REGISTER_OWN_TEMPLATE(EnterAValueOne)
DTMVARN_REGISTER_OWN_TEMPLATE(EnterAValueTwo)
DTMVARN_REGISTER_OWN_TEMPLATE(EnterBValueOne)
DTMVARN_REGISTER_OWN_TEMPLATE(EnterBValueTwo)
DTMVARN_REGISTER_OWN_TEMPLATE(EnterCValueOne)
DTMVARN_REGISTER_OWN_TEMPLATE(EnterCValueTwo)
DTMVARN_REGISTER_OWN_TEMPLATE(EnterAlphaValue)
DTMVARN_REGISTER_OWN_TEMPLATE(EnterDeltaValue)
DTMVARN_REGISTER_OWN_TEMPLATE(EnterBetaValue)
DTMVARN_REGISTER_OWN_TEMPLATE(ABCValuePage)
DTMVARN_REGISTER_OWN_TEMPLATE(ABCandAlphaBetaDeltaValuePage)
DTMVARN_REGISTER_OWN_TEMPLATE(NewValueOfABCPage)
#undef DTMVARN_REGISTER_OWN_TEMPLATE

namespace {

// Names of the wizard variables that carry the coefficients between pages. Both sensors use the
// same four, so they belong to the sensor handled last; the device items are picked by sensor
// number through CoefficientsOf.
constexpr wchar_t kA[] = L"A";
constexpr wchar_t kB[] = L"B";
constexpr wchar_t kC[] = L"C";
constexpr wchar_t kR0[] = L"R0";

// Reads `item` and keeps its value as the float wizard variable `variable`.
bool ReadCoefficient(CVarnPDtmMethodPage& page, const wchar_t* item, const wchar_t* variable) {
  DtmLib::ItemValueResult result;
  if (!ReadOrAbort(page, item, result)) return false;
  com::Variant value = result.GetValue();
  // A value that cannot become a float ends the method, so the variable is not set and no later
  // page computes with it.
  if (FAILED(value.ChangeType(VT_R4))) {
    DTM_LOG_ERROR("ConfigureSensorWizard: " << DtmLib::WStringToString(item) << " is no number");
    page.ShowAbortMessage(kAbortOnBuiltinErrorKey);
    return false;
  }
  SetVariable(page, variable, value);
  return true;
}

// The entry of the text box for `item` as a float; shows the warning when it is no number.
bool EnteredFloat(CVarnPDtmMethodPage& page, const wchar_t* item, int box, float& value) {
  com::Variant entered;
  // On failure `value` is left as it was and the page stays open for another try; callers must
  // stop there.
  if (!ControlValueAs(page, item, VT_R4, entered)) {
    page.ShowValidDataWarning(static_cast<UINT>(box));
    return false;
  }
  value = entered.raw().fltVal;
  return true;
}

// The label the pages show for the item (its name when it has none).
std::wstring ItemLabel(CVarnPDtmMethodPage& page, const wchar_t* item) {
  // The definition can be missing in two ways, no configuration helper or no such item, and the
  // item's name then stands in for the label.
  DtmLib::DataItemDefinition* definition =
      page._ConfigurationHelper != nullptr ? page._ConfigurationHelper->GetDataItemDefinition(item) : nullptr;
  if (definition == nullptr || definition->GetLabel().empty()) return item;
  return page.GetLocalizedString(definition->GetLabel());
}

void EnableNext(CVarnPDtmMethodPage& page) {
  // A read response can arrive while the page has no window; there is no button to enable then.
  if (page.m_hWnd == nullptr) return;
  if (HWND next = ::GetDlgItem(page.m_hWnd, DtmLib::DtmMethodPage::kOkButtonId)) ::EnableWindow(next, TRUE);
}

}  // namespace

// Widens a float so that it shows the digits the user knows. A plain conversion turns 0.1f into
// 0.10000000149011612; the shortest text that identifies the float is "0.1", and reading that back
// as a double gives 0.1. Infinities and NaN are passed through, and a failed conversion leaves the
// plainly widened value.
double ShownValue(float value) {
  if (!std::isfinite(value)) return value;
  char digits[32];
  const std::to_chars_result written = std::to_chars(digits, digits + sizeof digits, value);
  double shown = value;
  if (written.ec == std::errc{}) std::from_chars(digits, written.ptr, shown);
  return shown;
}

// For A = 3.9083e-3, B = -5.775e-7 and C = -4.183e-12, alpha is 3.9083e-3 - 5.775e-5 = 3.85055e-3,
// delta is 5.775e-3 / 3.85055e-3, about 1.4998, and beta is 4.183e-4 / 3.85055e-3, about 0.1086.
AlphaForm ToAlphaForm(double a, double b, double c) {
  AlphaForm form;
  form.alpha = b * 100.0 + a;
  // Delta and beta are quotients by alpha. With alpha exactly 0 they keep the values AlphaForm
  // starts with, which avoids an infinity or NaN.
  if (form.alpha != 0.0) {
    form.delta = b * -10000.0 / form.alpha;
    form.beta = c * -100000000.0 / form.alpha;
  }
  return form;
}

std::optional<float> SinglePrecision(double value) {
  // The range is tested before the cast, because converting a double beyond the float range is
  // undefined in C++. NaN and infinity are refused as well; a value too small for a float is let
  // through and loses precision or becomes 0.
  if (!std::isfinite(value) || std::fabs(value) > double{std::numeric_limits<float>::max()}) return std::nullopt;
  return static_cast<float>(value);
}

// Undoes ToAlphaForm: alpha 3.85055e-3 with delta 1.4998 gives A = 3.85055e-3 * 1.014998 =
// 3.9083e-3 and B = -5.775e-7. A and B do not depend on beta, which the range check on the last
// entry page relies on.
void FromAlphaForm(double alpha, double delta, double beta, double& a, double& b, double& c) {
  a = alpha * (1.0 + delta / 100.0);
  b = -(delta * alpha / 10000.0);
  c = -(alpha * beta / 100000000.0);
}

// ---- the choice of form ----

BOOL SelectCoefficientsType::OnInitDialog() {
  CVarnPDtmMethodPage::OnInitDialog();
  CheckRadioButton(kExitRadio, kAlphaRadio, kAlphaRadio);
  return TRUE;
}

int SelectCoefficientsType::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("SelectCoefficientsType::HandleOKBtnClick");
  // A sensor number other than 1 is taken as sensor 2.
  const LONG sensor = IntVariable(*this, kSensorNumber) == 1 ? 1 : 2;
  if (IsDlgButtonChecked(kExitRadio) == BST_CHECKED) {
    // The user's own end: the way out of a Cancel runs (what the method holds
    // goes back, the block's mode is chosen), and the last page says what the user chose.
    if (DtmLib::DtmMethodWizard* wizard = Wizard()) {
      wizard->EndMethodAsChosen(PlainMethodText(*this, L"Exiting_method_label"));
      // The end text is set before ProcessAbort runs. The complete page is activated only for a
      // non-zero result; with 0 this handler chooses no page.
      if (wizard->ProcessAbort() != 0) ActivatePage(DtmLib::kMethodCompletePageName);
    }
    return 0;
  }
  const std::wstring r0Page = sensor == 1 ? L"EnterR0ValueOne" : L"EnterR0ValueTwo";
  DtmLib::DtmMethodPage* r0 = GetPage(r0Page);
  if (IsDlgButtonChecked(kAbcRadio) == BST_CHECKED) {
    // The R0 page serves both forms, so its way onward is set on each choice; a link left from an
    // earlier choice would lead into the wrong form.
    if (r0 != nullptr) r0->_NextPage = sensor == 1 ? L"EnterAValueOne" : L"EnterAValueTwo";
    ActivatePage(r0Page);
    return 0;
  }
  // The alpha form: the R0 page leads to the alpha entry, whatever an earlier choice set.
  if (r0 != nullptr) r0->_NextPage = L"EnterAlphaValue";
  const SensorCoefficients items = CoefficientsOf(sensor);
  // The reads stop at the first failure, which has already put the method on the abort page; the
  // summary must not be activated over it.
  if (!ReadCoefficient(*this, items.a, kA) || !ReadCoefficient(*this, items.b, kB) ||
      !ReadCoefficient(*this, items.c, kC)) {
    return 0;
  }
  const std::wstring text =
      ComposeText(*this, L"A_B_C_Value_Label",
                  {ShownValue(FloatVariable(*this, kA)), ShownValue(FloatVariable(*this, kB)),
                   ShownValue(FloatVariable(*this, kC))});
  if (DtmLib::DtmMethodPage* page = GetPage(L"ABCValuePage")) page->_Message = text;
  ActivatePage(L"ABCValuePage");
  return 0;
}

// ---- the direct form and R0 ----

void CoefficientEntryPage::ProcessReadResponse(DtmLib::ItemValueResultCollection& results) {
  // Next is enabled on a response whatever its results hold, and before the base class handles
  // them, so a later change to the button by the base class stands.
  EnableNext(*this);
  CVarnPDtmMethodPage::ProcessReadResponse(results);
}

// Keeps the entry as a variable, writes it to the device and moves on. A refused write ends on the
// abort page, and entries written on earlier pages are already in the device by then.
int CoefficientEntryPage::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("CoefficientEntryPage::HandleOKBtnClick");
  float value = 0.0f;
  if (!EnteredFloat(*this, _Item, _Box, value)) return 0;
  SetVariable(*this, _Item, com::Variant::R4(value));
  // R0 is also kept under its common name, because the alpha form's summary and final write read
  // it from there for either sensor.
  if (_IsR0) SetVariable(*this, kR0, com::Variant::R4(value));
  if (!WriteOrAbort(*this, _Item, com::Variant::R4(value))) return 0;
  ResetControlHot(_Box);
  // The R0 page follows the link set at run time by the choice page, the others the fixed _Next;
  // an entry page without _Next is the last of its chain and shows the summary.
  if (_IsR0) {
    ActivatePage(_NextPage);
  } else if (_Next != nullptr) {
    ActivatePage(_Next);
  } else {
    ShowNewValues();
  }
  return 0;
}

void CoefficientEntryPage::ShowNewValues() {
  const SensorCoefficients items = CoefficientsOf(_Sensor);
  // Read back from the device and not taken from the entries, so the summary shows what the device
  // holds after the writes.
  if (!ReadCoefficient(*this, items.r0, kR0) || !ReadCoefficient(*this, items.a, kA) ||
      !ReadCoefficient(*this, items.b, kB) || !ReadCoefficient(*this, items.c, kC)) {
    return;
  }
  const std::wstring text =
      ComposeText(*this, L"New_values_of_ABC_Label",
                  {ShownValue(FloatVariable(*this, kR0)), ShownValue(FloatVariable(*this, kA)),
                   ShownValue(FloatVariable(*this, kB)), ShownValue(FloatVariable(*this, kC))});
  if (DtmLib::DtmMethodPage* page = GetPage(L"NewValueOfABCPage")) page->_Message = text;
  ActivatePage(L"NewValueOfABCPage");
}

// ---- the alpha form ----

BOOL AlphaFormEntryPage::OnSetActive() {
  const BOOL result = CVarnPDtmMethodPage::OnSetActive();
  RunGuarded("AlphaFormEntryPage::OnSetActive", [this] {
    // Fills the box from the wizard variable, which ABCValuePage computed or an earlier visit to
    // this page stored; 0 is shown when there is none yet.
    SetDtmControlValue(_Item, com::Variant::R8(GetWizardVariable(_Item).GetValue().vt() == VT_EMPTY
                                                   ? 0.0
                                                   : double{FloatVariable(*this, _Item)}));
  });
  return result;
}

void AlphaFormEntryPage::ProcessReadResponse(DtmLib::ItemValueResultCollection& results) {
  EnableNext(*this);
  CVarnPDtmMethodPage::ProcessReadResponse(results);
}

// Each page keeps its own entry; only the last one, without _Next, converts the three values to A,
// B and C and checks them. Nothing computed here goes to the device before the summary is
// confirmed.
int AlphaFormEntryPage::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("AlphaFormEntryPage::HandleOKBtnClick");
  float value = 0.0f;
  if (!EnteredFloat(*this, _Item, _Box, value)) return 0;
  SetVariable(*this, _Item, com::Variant::R4(value));
  // The configured alpha-form items only hold the values while the method runs.
  DtmLib::ItemResult ignored;
  WriteItem(_Item, com::Variant::R4(value).raw(), ignored);
  ResetControlHot(_Box);
  if (_Next != nullptr) {
    ActivatePage(_Next);
    return 0;
  }
  const float alpha = FloatVariable(*this, L"alpha");
  const float delta = FloatVariable(*this, L"delta");
  const float beta = FloatVariable(*this, L"beta");
  double a = 0.0;
  double b = 0.0;
  double c = 0.0;
  FromAlphaForm(alpha, delta, beta, a, b, c);
  // The device keeps A, B and C in single precision: an entry that gives one
  // beyond it is refused here, and the summary shows the values as they will be
  // written.
  const std::optional<float> a4 = SinglePrecision(a);
  const std::optional<float> b4 = SinglePrecision(b);
  const std::optional<float> c4 = SinglePrecision(c);
  if (!a4 || !b4) {
    // A and B follow from alpha and delta alone: no beta mends them, so the
    // user is told which entries to change and taken back to the first.
    DTM_LOG_ERROR("AlphaFormEntryPage::HandleOKBtnClick A or B beyond single precision");
    ShowWarning(*this, L"Please enter valid data for " + ItemLabel(*this, L"alpha") + L" or " +
                                ItemLabel(*this, L"delta"));
    ResetControlHot(_Box);
    ActivatePage(L"EnterAlphaValue");
    return 0;
  }
  // A and B have passed by now, so C can be brought into range by a smaller beta, and the user
  // stays on this page.
  if (!c4) {
    DTM_LOG_ERROR("AlphaFormEntryPage::HandleOKBtnClick C beyond single precision");
    ShowValidDataWarning(static_cast<UINT>(_Box));
    return 0;
  }
  // Stored only after all three passed, so the variables do not end up with a mix of new and old
  // coefficients.
  SetVariable(*this, kA, com::Variant::R4(*a4));
  SetVariable(*this, kB, com::Variant::R4(*b4));
  SetVariable(*this, kC, com::Variant::R4(*c4));
  const std::wstring text = ComposeText(*this, L"ABCandAlphaBetaDeltaValue_label",
                                        {ShownValue(FloatVariable(*this, kR0)), ShownValue(alpha), ShownValue(delta),
                                         ShownValue(beta), ShownValue(*a4), ShownValue(*b4), ShownValue(*c4)});
  if (DtmLib::DtmMethodPage* page = GetPage(L"ABCandAlphaBetaDeltaValuePage")) page->_Message = text;
  ActivatePage(L"ABCandAlphaBetaDeltaValuePage");
  return 0;
}

// ---- summaries ----

BOOL CoefficientSummaryPage::OnSetActive() {
  const BOOL result = CVarnPDtmMethodPage::OnSetActive();
  // The page that leads here composes the text beforehand; this only puts it on the label.
  RunGuarded("CoefficientSummaryPage::OnSetActive", [this] { ShowPageMessage(*this, kMessageLabel); });
  return result;
}

// Turns the A, B and C just shown into starting values for the alpha, delta and beta entries, then
// opens the R0 page, which goes on to the alpha entry because the choice page linked it so.
int ABCValuePage::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("ABCValuePage::HandleOKBtnClick");
  const double a = FloatVariable(*this, kA);
  const double b = FloatVariable(*this, kB);
  const double c = FloatVariable(*this, kC);
  SetVariable(*this, L"A_d", com::Variant::R8(a));
  SetVariable(*this, L"B_d", com::Variant::R8(b));
  SetVariable(*this, L"C_d", com::Variant::R8(c));
  const AlphaForm form = ToAlphaForm(a, b, c);
  SetVariable(*this, L"alpha_d", com::Variant::R8(form.alpha));
  const std::pair<const wchar_t*, double> values[] = {
      {L"alpha", form.alpha}, {L"delta", form.delta}, {L"beta", form.beta}};
  for (const auto& [name, value] : values) {
    SetVariable(*this, name, com::Variant::R8(value));
    DtmLib::ItemResult ignored;
    // The result is ignored because the entry pages take their start values from the wizard
    // variables set just above.
    WriteItem(name, com::Variant::R8(value).raw(), ignored);
  }
  ActivatePage(IntVariable(*this, kSensorNumber) == 1 ? L"EnterR0ValueOne" : L"EnterR0ValueTwo");
  return 0;
}

int ABCandAlphaBetaDeltaValuePage::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace("ABCandAlphaBetaDeltaValuePage::HandleOKBtnClick");
  // The items are chosen by the current sensor number, while the values come from the variables
  // common to both sensors.
  const SensorCoefficients items = CoefficientsOf(IntVariable(*this, kSensorNumber) == 1 ? 1 : 2);
  const std::pair<const wchar_t*, const wchar_t*> writes[] = {
      {items.a, kA}, {items.b, kB}, {items.c, kC}, {items.r0, kR0}};
  // The four coefficients of the sensor are one change: the device takes all of them or none.
  DtmLib::ItemValueCollection change;
  for (const auto& [item, variable] : writes)
    change.Add(DtmLib::ItemValue(item, com::Variant::R8(FloatVariable(*this, variable)).raw()));
  // When the change is refused the handler stops, so the sensor configuration is not written on
  // top of coefficients the device did not take.
  if (!WriteChangeOrAbort(*this, change, nullptr)) return 0;
  if (ConfigureSensorWizard* wizard = SensorWizardOf(*this)) wizard->WriteSensorConfiguration();
  return 0;
}

// The coefficients were written entry by entry before this summary, so confirming it leaves only
// the sensor configuration to write.
int NewValueOfABCPage::HandleOKBtnClick() {
  if (ConfigureSensorWizard* wizard = SensorWizardOf(*this)) wizard->WriteSensorConfiguration();
  return 0;
}

}  // namespace dtmvarn
