#include "CoreLib/DtmLib/Request.h"

#include "CoreLib/DtmLib/Log.h"

namespace DtmLib {

namespace {

void CopyText(com::Bstr& target, const OLECHAR* text) {
  com::Bstr copy(text);
  if (text && copy.is_null()) throw com::ComError(E_OUTOFMEMORY);
  target = std::move(copy);
}

}  // namespace

Request::~Request() = default;

void Request::SetRequestId(const OLECHAR* text) { CopyText(requestId_, text); }

void Request::SetInvokeId(const OLECHAR* text) { CopyText(invokeId_, text); }

void DtmReadRequest::Complete() { SetState(kCompleted); }

void DtmWriteRequest::Complete() { SetState(kCompleted); }

void ReadAsyncRequest::Complete() {
  if (RequestCompletionHandler* owner = GetOwner()) {
    owner->ReadAsyncCallback(this);  // deletes this request
    return;
  }
  DTM_LOG_ERROR("ReadAsyncRequest::Complete request " << Narrow(com::BstrToWString(GetRequestId()))
                                                      << " has no owner, results not delivered");
  SetState(kCompleted);
}

void WriteAsyncRequest::Complete() {
  if (RequestCompletionHandler* owner = GetOwner()) {
    owner->WriteAsyncCallback(this);  // deletes this request
    return;
  }
  DTM_LOG_ERROR("WriteAsyncRequest::Complete request " << Narrow(com::BstrToWString(GetRequestId()))
                                                       << " has no owner, results not delivered");
  SetState(kCompleted);
}

}  // namespace DtmLib
