#include "device/pages/CVarnDtmPropertyPage.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(CVarnDtmPropertyPage, DtmLib::DtmPropertyPage)
DTMVARN_REGISTER_PAGE(CVarnDtmPropertyPage, -1)

BOOL CVarnDtmPropertyPage::OnInitDialog() {
  DtmLib::BlockEntryLog trace("CVarnDtmPropertyPage::OnInitDialog");
  for (const wchar_t* item : kStaticRevisionItems) _ScreenSubscriptionItems.Add(DtmLib::Item(item));
  DtmLib::DtmPropertyPage::OnInitDialog();
  return TRUE;
}

BOOL CVarnDtmPropertyPage::OnApply() { return DtmLib::DtmPropertyPage::OnApply(); }

void CVarnDtmPropertyPage::ProcessReadResponse(DtmLib::ItemValueResultCollection& results) {
  DtmLib::DtmUIBase::ProcessReadResponse(results);
}

void CVarnDtmPropertyPage::UserValueChanged(IDtmControl* control) {
  DtmLib::DtmPropertyPage::UserValueChanged(control);
  if (control == nullptr || !::IsWindow(_WndHandle)) return;
  com::Bstr name;
  if (FAILED(control->get_Name(name.Out()))) return;
  RebuildChoicesFollowing(name.str());
}

}  // namespace dtmvarn
