// The sheet tests' screen page: a property page on the screen template 4000
// (tests/CoreLib/DtmLib/sheet/sheet_pages.dlg) whose places host the fake
// controls a test or benchmark puts there, per screen name, and whose group
// box paints itself. Defined in tests/CoreLib/DtmLib/sheet/sheet_fixture.cpp.
#pragma once

#include <map>
#include <string>

#include "CoreLib/DtmLib/Gui/DtmGroupBox.h"
#include "CoreLib/DtmLib/Gui/DtmPropertyPage.h"
#include "tests/support/FakePageControls.h"

namespace sheet_test {

inline constexpr UINT kScreenTemplate = 4000;
inline constexpr int kFirstPlace = 4001;
inline constexpr int kGroupBoxId = 4090;

// Fake controls by screen name and place id; the test page of that screen
// binds them when its dialog is created.
std::map<std::wstring, std::map<int, com::ComPtr<FakePageControl>>>& SheetPlaces();

class SheetTestPage : public DtmLib::DtmPropertyPage {
  DECLARE_DYNCREATE(SheetTestPage)

 public:
  SheetTestPage() : DtmLib::DtmPropertyPage(kScreenTemplate) {}
  BOOL OnInitDialog() override;

  DtmGroupBox frame;

 protected:
  IUnknown* GetWindowControl(HWND window) override;
};

}  // namespace sheet_test
