/*
 * Lets the user enter one value and keeps it as a wizard variable. At dialog start a page names
 * its controls after its items, runs the base initialisation and then shows its message. Read
 * results go through one shared helper that enables Next before the base class handles them, and
 * Next ends in KeepEnteredValue. The pages share both helpers and differ in their controls.
 */
#include "device/methods/generic/EntryPages.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "device/methods/generic/MethodPageSteps.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(MethodComboBoxPage, CVarnPDtmMethodPage)
IMPLEMENT_DYNCREATE(MethodTextBoxPage, CVarnPDtmMethodPage)
IMPLEMENT_DYNCREATE(MethodTextBoxNoUnit, CVarnPDtmMethodPage)

DTMVARN_REGISTER_PAGE(MethodComboBoxPage, static_cast<std::int32_t>(MethodComboBoxPage::kTemplateId))
DTMVARN_REGISTER_PAGE(MethodTextBoxPage, static_cast<std::int32_t>(MethodTextBoxPage::kTemplateId))
DTMVARN_REGISTER_PAGE(MethodTextBoxNoUnit, static_cast<std::int32_t>(MethodTextBoxNoUnit::kTemplateId))

namespace {

void EnableNextThenShow(CVarnPDtmMethodPage& page, DtmLib::ItemValueResultCollection& results) {
  // Without a window there is no button to enable, but the results still go on to the base class.
  if (page.m_hWnd != nullptr) {
    if (HWND next = ::GetDlgItem(page.m_hWnd, DtmLib::DtmMethodPage::kOkButtonId)) ::EnableWindow(next, TRUE);
  }
  // The qualified name skips virtual dispatch: a plain call would land in the page's own override,
  // which calls this helper, and recurse without end.
  page.DtmLib::DtmUIBase::ProcessReadResponse(results);
}

}  // namespace

int KeepEnteredValue(CVarnPDtmMethodPage& page) {
  DtmLib::BlockEntryLog trace("MethodEntryPage::HandleOKBtnClick");
  com::Variant value = com::Variant::Int(0);
  // Leaving here sets nothing, so a value kept under this name by an earlier Next stays as it was.
  if (page.GetDtmControlValue(page._ProcessItem, value) == 0) return 0;
  page.SetWizardVariable(DtmLib::ItemValue(page._ProcessItem, value.raw()));
  return 1;
}

BOOL MethodComboBoxPage::OnInitDialog() {
  RunGuarded("MethodComboBoxPage::OnInitDialog", [this] {
    NameControl(*this, kChoiceBox, _ProcessItem);
  });
  // Called by its qualified name, so an OnInitDialog override in a class between this one and
  // DtmPropertyPage would not run.
  DtmLib::DtmPropertyPage::OnInitDialog();
  // The label takes its text once it is bound to the DTM object.
  RunGuarded("MethodComboBoxPage::OnInitDialog", [this] { ShowPageMessage(*this, kMessageLabel); });
  return TRUE;
}

void MethodComboBoxPage::ProcessReadResponse(DtmLib::ItemValueResultCollection& results) {
  EnableNextThenShow(*this, results);
}

BOOL MethodTextBoxPage::OnInitDialog() {
  RunGuarded("MethodTextBoxPage::OnInitDialog", [this] {
    NameControl(*this, kEntryBox, _ProcessItem);
    if (!_UnitItem.empty()) NameControl(*this, kUnitLabel, _UnitItem);
  });
  DtmLib::DtmPropertyPage::OnInitDialog();
  // The label takes its text once it is bound to the DTM object.
  RunGuarded("MethodTextBoxPage::OnInitDialog", [this] { ShowPageMessage(*this, kMessageLabel); });
  return TRUE;
}

void MethodTextBoxPage::ProcessReadResponse(DtmLib::ItemValueResultCollection& results) {
  EnableNextThenShow(*this, results);
}

BOOL MethodTextBoxNoUnit::OnInitDialog() {
  RunGuarded("MethodTextBoxNoUnit::OnInitDialog", [this] {
    // The page has no unit label: naming one changes nothing.
    if (_UnitItem.empty()) NameControl(*this, kUnitLabel, L"%");
    NameControl(*this, kEntryBox, _ProcessItem);
  });
  DtmLib::DtmPropertyPage::OnInitDialog();
  // The label takes its text once it is bound to the DTM object.
  RunGuarded("MethodTextBoxNoUnit::OnInitDialog", [this] { ShowPageMessage(*this, kMessageLabel); });
  return TRUE;
}

void MethodTextBoxNoUnit::OnBtnOk() {
  // Has to come before the base call, which writes the edited values; clearing the mark afterwards
  // would be too late.
  ClearHot(kEntryBox);
  CVarnPDtmMethodPage::OnBtnOk();
}

void MethodTextBoxNoUnit::ProcessReadResponse(DtmLib::ItemValueResultCollection& results) {
  EnableNextThenShow(*this, results);
}

}  // namespace dtmvarn
