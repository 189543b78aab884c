// Steps the master reset and processor restart methods share, and which the
// min/max tracking methods use too: one checked write of a page.
//
// Home thread: the frame's user-interface thread.
#pragma once

#include <string>

#include "CoreLib/DtmLib/Gui/DtmMethodWizard.h"
#include "device/pages/CVarnPDtmMethodPage.h"

namespace dtmvarn {

// The resource block's restart item that both methods write.
inline constexpr wchar_t kRestartItem[] = L"rb_restart";
// The master reset type that asks for its own confirmation first.
inline constexpr USHORT kConfirmedResetType = 11;
// The type "Run": the device's normal operation, which resets nothing.
inline constexpr USHORT kRunResetType = 1;
// Wizard variable that hands the confirmed reset type on.
inline constexpr wchar_t kResetValueVariable[] = L"ResetVal";
// The restart code of a processor restart.
inline constexpr INT kRestartProcessor = 4;
// How long the restart page waits before it restarts the processor.
inline constexpr UINT kProcessorRestartDelayMs = 30000;

inline constexpr wchar_t kSendingResetRequestPage[] = L"SendingResetRequest";
inline constexpr wchar_t kSelectMRTypeonePage[] = L"SelectMRTypeone";
inline constexpr wchar_t kProcessorResetCompletedPage[] = L"ProcessorResetCompleted";
inline constexpr wchar_t kRemoveLoopWarningPage[] = L"RemoveLoopWarning";
inline constexpr wchar_t kRestartProcessorMsgPage[] = L"RestartProcessorMsg";

// One synchronous write of `value` to `item` from `page`. A failed status
// (negative, or with bit 0x04000000) is logged under `where` with the status
// and its description is shown on the abort page; false then.
bool WriteOrShowError(CVarnPDtmMethodPage& page, const std::wstring& item, const com::Variant& value,
                      const char* where);

// The device took the master reset of type `type`: it cannot be undone, so
// the page the method ends on after it ("ReturnToNormalCal", on Next and on
// Cancel alike) names the reset the device has had, by its text in the
// reset types' list, before it says that the loop may go back to automatic
// control; for "Run" it says the device had no reset ("MR_No_Reset_label"),
// and so does the page right after the write ("MR_Run_Sent_label" in place
// of its "restart command sent").
void NoteResetSent(CVarnPDtmMethodPage& page, USHORT type);

}  // namespace dtmvarn
