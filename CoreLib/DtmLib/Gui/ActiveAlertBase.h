// ActiveAlertBase: the base of the device's active-alerts screen, a screen
// page on the fixed template 9755. It turns the alerts that are set in a
// read response into a column of launch buttons (238 x 35 pixels, 45 pixels
// apart, in the order of the response), each opening the device function
// that deals with its alert as a dialog. The derived screen supplies
// Customize and lays its alerts out with operations of its own.
//
// The button list belongs to the caller; the windows in it are created and
// destroyed here. A button that cannot be created ends the call with a
// ComError after one log entry (its control id is used up all the same).
//
// Home thread: the frame's user-interface thread.
#pragma once

#include <list>
#include <string>
#include <vector>

#include "CoreLib/DtmLib/Gui/DtmPropertyPage.h"

namespace DtmLib {

class AlertDefinition;

// The four alert groups of the active-alerts screen.
enum class DTMAlertsType : int { Failed = 0, Advisory = 1, OutOfSpecification = 2, Maintenance = 3 };

class ActiveAlertBase : public DtmPropertyPage {
 public:
  static constexpr UINT kTemplateId = 9755;
  static constexpr int kButtonWidth = 238;
  static constexpr int kButtonHeight = 35;
  static constexpr int kButtonSpacing = 45;
  // The launch control every alert button is.
  static constexpr wchar_t kLaunchButtonProgId[] = L"DTMControlsVarnP.DTMLaunchButton";

  ActiveAlertBase();
  ~ActiveAlertBase() override;

  // Replaces the buttons of one alert group by one button per set alert.
  virtual void ShowAlerts(int x, int y, ItemValueResultCollection& results, AlertDefinition* alertGroup,
                          std::list<CWnd*>* buttons);
  virtual void Customize() = 0;
  void CreateButton(const std::wstring& caption, int x, int y, int functionId, std::list<CWnd*>* buttons);
  void CleanAlerts(std::list<CWnd*>* buttons);

  // Calls a member of a hosted control by its automation name: a method with
  // the arguments (in order; flags DISPATCH_METHOD) or a property put with one
  // argument (DISPATCH_PROPERTYPUT).
  static HRESULT InvokeControlMember(IDispatch* control, const wchar_t* name, WORD flags, std::vector<com::Variant> args);

  HFONT _Font = nullptr;
  int _NextControlId = 0;
};

}  // namespace DtmLib
