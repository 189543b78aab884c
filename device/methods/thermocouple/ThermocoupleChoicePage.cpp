/*
 * Prepares a choice page's controls around the framework's own dialog set-up, and later makes Next
 * available when a read response arrives, before the framework handles the values.
 */
#include "device/methods/thermocouple/ThermocoupleChoicePage.h"

#include "device/methods/generic/MethodPageSteps.h"
#include "device/methods/thermocouple/ThermocoupleSteps.h"

namespace dtmvarn::thermocouple {

BOOL InitChoicePage(CVarnPDtmMethodPage& page, const char* where) {
  page.RunGuarded(where, [&] { NameControl(page, kChoiceBox, page._ProcessItem); });
  // The qualified call bypasses virtual dispatch; called virtually from the page's own
  // OnInitDialog, it would re-enter that override.
  page.DtmLib::DtmPropertyPage::OnInitDialog();
  // The label takes its text once it is bound to the DTM object.
  page.RunGuarded(where, [&] { ShowPageMessage(page, kChoiceLabel); });
  return TRUE;
}

void EnableNextThenProcess(CVarnPDtmMethodPage& page, DtmLib::ItemValueResultCollection& results) {
  if (page.m_hWnd != nullptr) {
    if (HWND next = ::GetDlgItem(page.m_hWnd, DtmLib::DtmMethodPage::kOkButtonId)) ::EnableWindow(next, TRUE);
  }
  page.DtmLib::DtmUIBase::ProcessReadResponse(results);
}

}  // namespace dtmvarn::thermocouple
