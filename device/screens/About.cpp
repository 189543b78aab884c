/*
 * Acts only on activation: it asks the DTM object for IGenericDtm2 and requests the data-set lock
 * through it. COM errors are caught and logged, and activation still returns TRUE, so the screen
 * opens with or without the lock.
 */
#include "device/screens/About.h"

#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/Log.h"
#include "CoreLib/DtmLib/Utilities.h"
#include "device/pages/PageRegistry.h"

namespace dtmvarn {

IMPLEMENT_DYNCREATE(About, DtmLib::DtmPropertyPage)
DTMVARN_REGISTER_PAGE(About, static_cast<std::int32_t>(About::kTemplateId))

BOOL About::OnInitDialog() {
  DtmLib::DtmPropertyPage::OnInitDialog();
  return TRUE;
}

BOOL About::OnSetActive() {
  DtmLib::BlockEntryLog trace("About::OnSetActive");
  // The page framework's activation would start a refresh; this screen has nothing to read.
  CPropertyPage::OnSetActive();
  try {
    if (!_GenericDtm) throw com::ComError(E_POINTER, L"the screen has no DTM object");
    com::ComPtr<IGenericDtm2> genericDtm2;
    const HRESULT hr = _GenericDtm->QueryInterface(uuidof<IGenericDtm2>(), genericDtm2.OutVoid());
    // E_NOINTERFACE may pass because it leaves the pointer empty, which the else branch below
    // logs.
    if (FAILED(hr) && hr != E_NOINTERFACE) throw com::ComError(hr);
    if (genericDtm2) {
      VARIANT_BOOL locked = VARIANT_FALSE;
      // Call and answer must both be good: a successful HRESULT with `locked` still VARIANT_FALSE
      // counts as a refusal.
      if (FAILED(genericDtm2->LockDataSet(&locked)) || locked != VARIANT_TRUE) {
        DTM_LOG_ERROR("LockDataSet failed!");
        genericDtm2->ReportErrorMessageToFrame(com::Bstr(kWriteAccessDeniedMessage).get());
      }
    } else {
      DTM_LOG_ERROR("About::OnSetActive _GenericDtm2Ptr null");
    }
  } catch (const com::ComError& error) {
    DTM_LOG_ERROR("About::OnSetActive failed: COM error " << error.Error() << " "
                                                          << DtmLib::WStringToString(error.Description()));
  }
  return TRUE;
}

}  // namespace dtmvarn
