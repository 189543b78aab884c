/*
 * Gives method pages a write that shows its own failure, and words the messages that follow a
 * master reset. NoteResetSent looks up the type's text through the configuration and stores the
 * finished message in other pages of the same wizard, so it changes pages other than the one
 * passed in.
 */
#include "device/methods/reset/ResetSteps.h"

#include "CoreLib/DtmLib/Configuration/DataItemDefinition.h"
#include "CoreLib/DtmLib/Configuration/DtmConfigurationHelper.h"
#include "CoreLib/DtmLib/Configuration/EnumerationDefinition.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/StatusCode.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "device/methods/generic/MethodPageSteps.h"
#include "platform/text/checked_format.h"

namespace dtmvarn {

// On false the abort page has been requested already, so the caller has to stop without activating
// another page.
bool WriteOrShowError(CVarnPDtmMethodPage& page, const std::wstring& item, const com::Variant& value,
                      const char* where) {
  DtmLib::StatusCode status = 0;
  if (WriteLogged(page, where, item, value, &status)) return true;
  page.ShowAbortErrorCode(status);
  return false;
}

namespace {

// The reset type as the type page lists it ("Restart with defaults"), else its number.
std::wstring ResetTypeText(CVarnPDtmMethodPage& page, USHORT type) {
  // The number is the fallback for each step that can come up empty: no configuration, no item, no
  // enumeration or no label. Type 4 then reads "4".
  const std::wstring code = std::to_wstring(type);
  DtmLib::DtmConfigurationHelper* configuration = page._ConfigurationHelper;
  DtmLib::DataItemDefinition* item =
      configuration != nullptr ? configuration->GetDataItemDefinition(kRestartItem) : nullptr;
  DtmLib::EnumerationDefinition* types =
      item != nullptr ? configuration->GetEnumerationDefinition(item->GetEnumerationName()) : nullptr;
  const std::wstring key = types != nullptr ? types->GetEnumLabel(code) : std::wstring();
  return key.empty() ? code : page.GetLocalizedString(key);
}

}  // namespace

void NoteResetSent(CVarnPDtmMethodPage& page, USHORT type) {
  DtmLib::DtmMethodWizard* wizard = page.Wizard();
  // Without a wizard there are no other pages to word, and the call does nothing.
  if (wizard == nullptr) return;
  const std::wstring typeText = ResetTypeText(page, type);
  // "Run" restarts nothing: there is no reset to tell of, on the page after the write nor on the last one.
  if (type == kRunResetType) {
    if (DtmLib::DtmMethodPage* sent = wizard->GetPage(kSendingResetRequestPage))
      sent->_Message = platform::text::CheckedFormat(page.GetLocalizedString(L"MR_Run_Sent_label"), {typeText});
  }
  // Looked up apart from the sending page, so a wizard that lacks that one still gets its last
  // message.
  DtmLib::DtmMethodPage* end = wizard->GetPage(kReturnToNormalCalPage);
  if (end == nullptr) return;
  const wchar_t* key = type == kRunResetType ? L"MR_No_Reset_label" : L"MR_Reset_Stays_label";
  end->_Message = platform::text::CheckedFormat(page.GetLocalizedString(key), {typeText});
}

}  // namespace dtmvarn
