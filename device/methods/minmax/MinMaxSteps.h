// Steps the min/max tracking methods share: the wizards' start (the write
// lock, then the refresh of the two sensors' upper values) and the page that
// clears tracked minima and maxima with one reset code.
//
// The start reads the sensor types and upper values in one request; a
// sensor whose type is 65534 (not used) gets the upper value 1.0, and both
// upper values are written back in one request (VT_R4). A failed read or
// write shows the status's description on the abort page and writes nothing
// further. An upper value the start changed stays whatever the user does
// next: the write notes it for every page the method ends on
// (WriteTrendScaleUppers).
//
// Home thread: the frame's user-interface thread.
#pragma once

#include "CoreLib/DtmLib/Gui/DtmMethodWizard.h"
#include "device/methods/generic/MethodPageSteps.h"
#include "device/pages/CVarnPDtmMethodPage.h"

namespace dtmvarn {

inline constexpr wchar_t kMinMaxResetItem[] = L"tb1_minmax_track_reset";
inline constexpr wchar_t kConfigureMinMaxTrackingValuePage[] = L"ConfigureMinMaxTrackingValue";
inline constexpr wchar_t kGoOosMethodPage[] = L"GoOOSMethodPage";
inline constexpr wchar_t kResetSensor1ClearPage[] = L"ResetSensor1MinMaxClearMsg";
inline constexpr wchar_t kResetSensor2ClearPage[] = L"ResetSensor2MinMaxClearMsg";
// The sensor type of a sensor that is not used, and the upper value it gets.
inline constexpr LONG kMinMaxSensorNotUsed = 65534;
inline constexpr float kMinMaxUnusedSensorUpper = 1.0f;
// The template of the reset and mode pages and their message label.
inline constexpr UINT kMinMaxMessageTemplate = 8251;
inline constexpr int kMinMaxMessageLabel = 2028;

// How the start judges its read: the configure method looks at the sign
// of each item's status only; the reset method also takes the warning bit
// (0x04000000) of the last item as a failure.
enum class UpperReadCheck { kSignOnly, kWarningOnLastItem };

// The start of a min/max method after the wizard's base start. True when the
// method goes on to its first configured page; false when it stopped on the
// write-lock page or the abort page.
bool StartMinMaxWizard(DtmLib::DtmMethodWizard& wizard, bool readTcStatus, UpperReadCheck check);

// A page that writes one reset code to tb1_minmax_track_reset on Next
// (VT_INT) and then shows its clear-message page; a refused write shows the
// status's description on the abort page. Shown, its message is in label 2028.
class ResetMinMaxPage : public CVarnPDtmMethodPage {
 public:
  ResetMinMaxPage(LONG code, const wchar_t* clearPage, const char* name)
      : CVarnPDtmMethodPage(kMinMaxMessageTemplate), _Code(code), _ClearPage(clearPage), _Name(name) {}
  BOOL OnSetActive() override;
  int HandleOKBtnClick() override;

  const LONG _Code;
  const wchar_t* const _ClearPage;
  const char* const _Name;
};

}  // namespace dtmvarn
