/*
 * Wraps two calls into the frame in one pattern: check the interface pointer, make the call, judge
 * the result with IsAccepted and log a failure under the caller's name.
 */
#include "CoreLib/FieldbusLib/FrameServices.h"

#include "CoreLib/DtmLib/Log.h"

namespace FieldbusLib::FrameServices {

bool SendTransactionRequest(IFdtCommunication* communication, BSTR invokeId, BSTR request, const char* caller) {
  if (!communication) {
    DTM_LOG_ERROR(caller << " no communication interface");
    return false;
  }
  // Starts as false, so a call that succeeds without setting the flag counts as refused.
  VARIANT_BOOL accepted = VARIANT_FALSE;
  const HRESULT hr = communication->TransactionRequest(invokeId, request, &accepted);
  if (!IsAccepted(hr, accepted)) {
    DTM_LOG_ERROR(caller << " TransactionRequest Failed hr = " << hr << ", result = " << accepted);
    return false;
  }
  return true;
}

bool RequestSave(IFdtContainer* container, BSTR systemTag, const char* caller) {
  if (!container) {
    DTM_LOG_ERROR(caller << " no container interface");
    return false;
  }
  VARIANT_BOOL saved = VARIANT_FALSE;
  const HRESULT hr = container->SaveRequest(systemTag, &saved);
  // A result that is not negative is not enough: the frame can also decline through the flag.
  if (!IsAccepted(hr, saved)) {
    DTM_LOG_ERROR(caller << " SaveRequest failed hr = " << hr << ", result = " << saved);
    return false;
  }
  return true;
}

}  // namespace FieldbusLib::FrameServices
