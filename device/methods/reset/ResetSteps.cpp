#include "device/methods/reset/ResetSteps.h"

#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/StatusCode.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "device/methods/generic/MethodPageSteps.h"

namespace dtmvarn {

bool WriteOrShowError(CVarnPDtmMethodPage& page, const std::wstring& item, const com::Variant& value,
                      const char* where) {
  DtmLib::StatusCode status = 0;
  if (WriteLogged(page, where, item, value, &status)) return true;
  page.ShowAbortErrorCode(status);
  return false;
}

}  // namespace dtmvarn
