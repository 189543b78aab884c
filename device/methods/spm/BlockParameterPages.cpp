/*
 * Lets the user pick one parameter of the chosen block and writes its index together with the
 * block's tag. A single base class does the work; the concrete pages differ in template, button
 * table and the wizard variable that holds the tag. The earlier steps must have left the names of
 * the target items in the wizard variables, as Next reads them from there. Only a complete write
 * leads on to the next page.
 */
#include "device/methods/spm/BlockParameterPages.h"

#include <algorithm>

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "device/methods/spm/BlockChoiceSteps.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

using namespace blockchoice;

// The base gets type information but no runtime creation; that is left to the concrete pages,
// whose constructors take no arguments.
IMPLEMENT_DYNAMIC(BlockParameterPage, CVarnPDtmMethodPage)

BOOL BlockParameterPage::OnInitDialog() {
  DtmLib::DtmPropertyPage::OnInitDialog();
  // An empty table has no lowest or highest button, and dereferencing the result of the search
  // would be undefined.
  if (!_Buttons.empty()) {
    // The range is searched for because the tables are not sorted by id. The transducer's ids
    // 3059, 3060, 3061, 3032 give the range 3032 to 3061, with 3059, the first row, checked.
    const auto [lowest, highest] = std::minmax_element(
        _Buttons.begin(), _Buttons.end(),
        [](const ParameterButton& a, const ParameterButton& b) { return a.radio < b.radio; });
    CheckRadioButton(lowest->radio, highest->radio, _Buttons.front().radio);
  }
  return TRUE;
}

// Matches buttons by id, so gaps and order in the table do not matter. With none checked the
// answer is 0, and Next writes that 0.
LONG BlockParameterPage::CheckedIndex() const {
  for (const ParameterButton& button : _Buttons)
    if (IsDlgButtonChecked(button.radio) == BST_CHECKED) return button.index;
  return 0;
}

int BlockParameterPage::HandleOKBtnClick() {
  DtmLib::BlockEntryLog trace(_Name);
  // These two variables hold names of device items, not values; the tag's value comes from the
  // variable named by `_TagVariable`.
  const std::wstring tagItem = WizardText(*this, kTagItemVariable);
  const std::wstring indexItem = WizardText(*this, kIndexItemVariable);
  const com::Variant tag = GetWizardVariable(_TagVariable).GetValue();
  DtmLib::ItemValueCollection values;
  // Index and tag go out in one request and are judged together, so a refusal of either one keeps
  // the next page from opening.
  values.Add(DtmLib::ItemValue(indexItem, com::Variant::Int(CheckedIndex()).raw()));
  values.Add(DtmLib::ItemValue(tagItem, tag.raw()));
  const std::string failure = std::string(_Name) + "::HandleOKBtnClick WriteItem Failed";
  if (!WriteGroupOrAbort(*this, values, failure.c_str())) return 0;
  ActivatePage(_NextPage);
  return 0;
}

// Generates what a concrete page needs from its name. The span takes its length from the table, so
// no count has to be kept in step, and `#cls` supplies the name used in the trace and in the
// failure log.
#define DTMVARN_DEFINE_BLOCK_PARAMETER_PAGE(cls, templateId, tagVariable)                                       \
  IMPLEMENT_DYNCREATE(cls, BlockParameterPage)                                                                  \
  DTMVARN_REGISTER_PAGE(cls, static_cast<std::int32_t>(templateId))                                             \
  const UINT cls::kTemplateId = templateId;                                                                     \
  cls::cls() : BlockParameterPage(templateId, std::span<const ParameterButton>(kButtons), tagVariable, #cls) {}

// Each row pairs a radio id with the index written for it: with 3059 checked, Next writes 14. The
// first row is also the default choice, so reordering rows changes what is preselected.
const ParameterButton SelectBlockParameterTransducer::kButtons[] = {
    {3059, 14, L"Sensor 1"}, {3060, 29, L"Sensor 2"}, {3061, 47, L"Differential"}, {3032, 43, L"Terminal Temperature"}};
const ParameterButton SelectBlockParameterAI1400::kButtons[] = {{3063, 7, L"PV"}, {3064, 8, L"OUT"},
                                                                {3065, 19, L"FIELD_VAL"}};
const ParameterButton SelectBlockParameterISEL2000::kButtons[] = {
    {3067, 7, L"OUT"},   {3068, 11, L"IN_1"}, {3069, 12, L"IN_2"}, {3070, 13, L"IN_3"}, {3071, 14, L"IN_4"},
    {3072, 25, L"IN_5"}, {3073, 26, L"IN_6"}, {3074, 27, L"IN_7"}, {3075, 28, L"IN_8"}};
const ParameterButton SelectBlockParameterCHAR2100::kButtons[] = {
    {3068, 7, L"OUT_1"}, {3069, 8, L"OUT_2"}, {3070, 12, L"IN_1"}, {3071, 13, L"IN_2"}};
const ParameterButton SelectBlockParameterARITH2200::kButtons[] = {
    {3069, 7, L"PV"},     {3070, 8, L"OUT"},   {3071, 9, L"PRE_OUT"}, {3072, 14, L"IN"},
    {3073, 15, L"IN_LO"}, {3074, 16, L"IN_1"}, {3075, 17, L"IN_2"},   {3076, 18, L"IN_3"}};
const ParameterButton SelectBlockParameterOSPL2300::kButtons[] = {
    {3070, 7, L"SP"},         {3071, 8, L"OUT_1"},       {3072, 9, L"OUT_2"},      {3073, 14, L"CAS_IN"},
    {3074, 15, L"BKCAL_OUT"}, {3075, 19, L"BKCAL_IN_1"}, {3076, 20, L"BKCAL_IN_2"}};
// Id 3078 stands in the middle of the list, so the last row does not hold the highest id; the
// range in OnInitDialog still ends at 3078.
const ParameterButton SelectBlockParameterPID1800::kButtons[] = {
    {3066, 7, L"PV"},        {3067, 8, L"SP"},        {3068, 9, L"OUT"},       {3069, 15, L"IN"},
    {3070, 18, L"CAS_IN"},   {3078, 27, L"BKCAL_IN"}, {3071, 31, L"BKCAL_OUT"}, {3072, 32, L"RCAS_IN"},
    {3073, 33, L"ROUT_IN"},  {3074, 35, L"RCAS_OUT"}, {3075, 36, L"ROUT_OUT"},  {3076, 39, L"TRK_VAL"},
    {3077, 40, L"FF_VAL"}};

// The transducer takes its tag from the variable StoreBlockTags fills, since ReadChosenBlock,
// which sets "local_block_tag", does not serve that block. The pages below use the tag
// ReadChosenBlock left.
DTMVARN_DEFINE_BLOCK_PARAMETER_PAGE(SelectBlockParameterTransducer, 9619, L"tb1_block_tag")
DTMVARN_DEFINE_BLOCK_PARAMETER_PAGE(SelectBlockParameterAI1400, 9620, kLocalBlockTag)
DTMVARN_DEFINE_BLOCK_PARAMETER_PAGE(SelectBlockParameterISEL2000, 9621, kLocalBlockTag)
DTMVARN_DEFINE_BLOCK_PARAMETER_PAGE(SelectBlockParameterCHAR2100, 9622, kLocalBlockTag)
DTMVARN_DEFINE_BLOCK_PARAMETER_PAGE(SelectBlockParameterARITH2200, 9623, kLocalBlockTag)
DTMVARN_DEFINE_BLOCK_PARAMETER_PAGE(SelectBlockParameterOSPL2300, 9624, kLocalBlockTag)
DTMVARN_DEFINE_BLOCK_PARAMETER_PAGE(SelectBlockParameterPID1800, 9629, kLocalBlockTag)

#undef DTMVARN_DEFINE_BLOCK_PARAMETER_PAGE

}  // namespace dtmvarn
