// LabelLaunchScreen: a screen whose controls are built at run time from the
// configuration rather than taken from its (empty) template. The value
// "processItem" of its screen entry reads "<enumeration>/<mode>":
//   - "radio": one auto radio button per entry of the enumeration, captioned
//     with the entry's label, that together choose the value of the item
//     named like the enumeration. Every refresh reads that item and checks
//     the button of its code (a code no button has changes nothing); Apply
//     writes the checked button's code as a 32-bit integer (VT_INT) and
//     sends one audit-trail event; a refused write shows "Write Error".
//   - "check": one data-bound check box per entry, bound to the item the
//     entry names; the list ends at the first entry without a name. These
//     are ordinary data controls: the framework reads and writes them.
// Buttons are 230 x 15 pixels at left 20, tops 20, 45, 70, ... with ids
// 10000, 10001, ... in entry order. A missing enumeration or an unknown mode
// leaves the page empty.
//
// Home thread: the frame's user-interface thread; the sheet owns the page,
// the page owns the windows it created.
#pragma once

#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "CoreLib/DtmLib/Gui/DtmPropertyPage.h"

namespace dtmvarn {

class LabelLaunchScreen : public DtmLib::DtmPropertyPage {
  DECLARE_DYNCREATE(LabelLaunchScreen)

 public:
  static constexpr UINT kTemplateId = 9736;
  static constexpr int kFirstControlId = 10000;
  static constexpr int kFirstTop = 20;
  static constexpr int kButtonStep = 25;
  static constexpr int kButtonLeft = 20;
  static constexpr int kButtonRight = 250;
  static constexpr int kButtonHeight = 15;
  static constexpr DWORD kRadioStyle = 0x50000009;  // WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON

  LabelLaunchScreen();
  ~LabelLaunchScreen() override;

  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;

  // Builds the whole group of buttons (or check boxes) from the enumeration.
  void CreateButton();

  void ProcessReadResponse(DtmLib::ItemValueResultCollection& results) override;
  DtmLib::StatusCode WriteHotItems(DtmLib::ItemResultCollection& results) override;
  void ProcessWriteResult(DtmLib::ItemResultCollection& results) override;

  bool IsRadioMode() const { return _ButtonMode == L"radio"; }

  std::wstring _ButtonMode;
  std::wstring _EnumerationName;
  int _NextTop = kFirstTop;
  int _NextControlId = kFirstControlId;
  std::map<int, int> _RadioCodes;  // control id -> enumeration code
  std::list<std::unique_ptr<CWnd>> _Created;

 private:
  // The checked radio button's code; nothing when none is checked.
  std::optional<int> CheckedCode() const;
  void CreateCheckBox(const std::wstring& itemName, const RECT& rect, bool* stop);
  void CreateRadio(const std::wstring& caption, int code, const RECT& rect);
};

}  // namespace dtmvarn
