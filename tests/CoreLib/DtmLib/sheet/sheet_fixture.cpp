/*
 * Supplies the test page class, which answers a request for the control behind a dialog window
 * from a shared table keyed by screen name, then control id.
 */
#include "tests/support/SheetTestPage.h"

#include "CoreLib/DtmLib/Configuration/ScreenDefinition.h"

namespace sheet_test {

std::map<std::wstring, std::map<int, com::ComPtr<FakePageControl>>>& SheetPlaces() {
  static std::map<std::wstring, std::map<int, com::ComPtr<FakePageControl>>> places;
  return places;
}

IMPLEMENT_DYNCREATE(SheetTestPage, DtmLib::DtmPropertyPage)

BOOL SheetTestPage::OnInitDialog() {
  const BOOL result = DtmLib::DtmPropertyPage::OnInitDialog();
  frame.SubclassDlgItem(kGroupBoxId, this);
  return result;
}

IUnknown* SheetTestPage::GetWindowControl(HWND window) {
  if (_ScreenDefinition == nullptr) return nullptr;
  // Indexing adds an empty entry for a screen without placed controls, so the lookup below then
  // gives null.
  auto& places = SheetPlaces()[_ScreenDefinition->GetName()];
  auto place = places.find(::GetDlgCtrlID(window));
  return place == places.end() ? nullptr : static_cast<IDtmControl*>(place->second.get());
}

}  // namespace sheet_test
