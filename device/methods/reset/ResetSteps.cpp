#include "device/methods/reset/ResetSteps.h"

#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/StatusCode.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "device/methods/generic/MethodPageSteps.h"

namespace dtmvarn {

// The feature that tells a write-locked device (a named constant: unity builds join sources).
inline constexpr wchar_t kResetWriteLockFeature[] = L"IsWriteLock";

bool ShowWriteLockPage(DtmLib::DtmMethodWizard& wizard, const wchar_t* lockPage) {
  wizard.ReadFeatureItems(kResetWriteLockFeature);
  if (wizard.IsFeatureEnabled(kResetWriteLockFeature) != 1) return false;
  wizard.ActivatePage(lockPage);
  return true;
}

bool WriteOrShowError(CVarnPDtmMethodPage& page, const std::wstring& item, const com::Variant& value,
                      const char* where) {
  DtmLib::StatusCode status = 0;
  if (WriteLogged(page, where, item, value, &status)) return true;
  page.ShowAbortErrorCode(status);
  return false;
}

}  // namespace dtmvarn
