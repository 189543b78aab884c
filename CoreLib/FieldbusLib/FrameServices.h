// The calls of the FF H1 layer and the device layer into the FDT frame
// application, with the rules they rely on:
//   - a connect, transaction or disconnect request is accepted when its result
//     is not negative and its flag is set; every accepted request is answered
//     later by exactly one response on the DTM object's events interface, on
//     the frame's user-interface thread, one call at a time;
//   - the DTM's notifications to the frame (IDtmEvents) are fire-and-forget,
//     except OnFunctionChanged, whose result the connect sequence looks at;
//   - a save request that fails or is refused is only logged.
#pragma once

#include "platform/com/bstr.h"
#include "platform/fdt/FdtFrame.h"

namespace FieldbusLib::FrameServices {

// True when the frame accepted a request: result not negative, flag set.
constexpr bool IsAccepted(HRESULT result, VARIANT_BOOL flag) { return result >= 0 && flag != VARIANT_FALSE; }

// IFdtCommunication::TransactionRequest; true when the frame accepted it (its
// answer then comes through IFdtCommunicationEvents::OnTransactionResponse).
// A refusal is logged with `caller`. False without a communication interface.
bool SendTransactionRequest(IFdtCommunication* communication, BSTR invokeId, BSTR request, const char* caller);

// IFdtContainer::SaveRequest; true when the frame agreed. A failure or a
// refusal is only logged with `caller`; false without a container.
bool RequestSave(IFdtContainer* container, BSTR systemTag, const char* caller);

}  // namespace FieldbusLib::FrameServices
