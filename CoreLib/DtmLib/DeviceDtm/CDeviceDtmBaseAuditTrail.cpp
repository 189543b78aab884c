// CDeviceDtmBase: messages from the DTM to the frame that are not answers to a
// frame call - the audit trail (IGenericAuditTrail passed on to the frame's
// audit-trail events), error texts (IDtmEvents::OnErrorMessage) and parameter
// changes (IDtmEvents::OnParameterChanged).
//
// Threads: the audit members and NotifyParameterChange run on the frame's
// thread and use the interfaces the object keeps. ReportErrorToFrame may run
// on any thread: it takes the frame's container from the Global Interface
// Table on every call, so a worker's report is carried to the frame's thread.
#include "CoreLib/DtmLib/BlockEntryLog.h"
#include "CoreLib/DtmLib/DeviceDtm/CDeviceDtmBase.h"
#include "CoreLib/DtmLib/Log.h"
#include "platform/com/git.h"

namespace DtmLib {
namespace {

// The frame's audit-trail events, asked from the container anew on each call;
// null when there is no container or it does not offer them.
com::ComPtr<IFdtAuditTrailEvents> AuditTrailEventsOf(IFdtContainer* container) {
  com::ComPtr<IFdtAuditTrailEvents> events;
  if (container != nullptr) container->QueryInterface(uuidof<IFdtAuditTrailEvents>(), events.OutVoid());
  return events;
}

}  // namespace

// ---------------------------------------------------------------------------
// Audit trail
// ---------------------------------------------------------------------------

// Nested sequences reach the frame once: the outermost start opens the
// frame's sequence, the matching outermost end closes it.
HRESULT CDeviceDtmBase::StartAuditSequence(VARIANT_BOOL* result) {
  BlockEntryLog trace("CDeviceDtmBase::StartAuditSequence");
  com::ComPtr<IFdtAuditTrailEvents> events = AuditTrailEventsOf(_FdtContainer.get());
  if (!events) {
    DTM_LOG_ERROR("AuditTrail Events Null in CDeviceDtmBase::StartAuditSequence  ");
    return S_OK;
  }
  ++_AuditSequenceCount;
  if (_AuditSequenceCount == 1) {
    VARIANT_BOOL ignored = VARIANT_FALSE;
    HRESULT hr = events->OnStartTransaction(_SystemTag.get(), result != nullptr ? result : &ignored);
    if (hr != S_OK) DTM_LOG_ERROR("CDeviceDtmBase::StartAuditSequence Failed; Error Code " << hr);
  } else {
    DTM_LOG_DEBUG("CDeviceDtmBase::StartAuditSequence alredy called skipping this call, _AuditSequenceCount = "
                  << _AuditSequenceCount);
  }
  return S_OK;
}

// An end without an open sequence is ignored: letting the depth go below zero
// would make the next start land on zero and keep every later sequence from
// reaching the frame.
HRESULT CDeviceDtmBase::EndAuditSequence(VARIANT_BOOL* result) {
  BlockEntryLog trace("CDeviceDtmBase::EndAuditSequence");
  com::ComPtr<IFdtAuditTrailEvents> events = AuditTrailEventsOf(_FdtContainer.get());
  if (!events) {
    DTM_LOG_ERROR("AuditTrail Events Null in CDeviceDtmBase::EndAuditSequence  ");
    return S_OK;
  }
  if (_AuditSequenceCount <= 0) {
    DTM_LOG_ERROR("CDeviceDtmBase::EndAuditSequence no audit sequence started, ignoring this call, "
                  "_AuditSequenceCount = "
                  << _AuditSequenceCount);
    return S_OK;
  }
  --_AuditSequenceCount;
  if (_AuditSequenceCount == 0) {
    VARIANT_BOOL ignored = VARIANT_FALSE;
    HRESULT hr = events->OnEndTransaction(_SystemTag.get(), result != nullptr ? result : &ignored);
    if (hr != S_OK) DTM_LOG_ERROR("CDeviceDtmBase::EndAuditSequence Failed; Error Code " << hr);
  } else {
    DTM_LOG_DEBUG(
        "CDeviceDtmBase::EndAuditSequence AuditSequenceCount is more than zero skipping this call, "
        "_AuditSequenceCount = "
        << _AuditSequenceCount);
  }
  return S_OK;
}

// Each event reaches the frame, inside a sequence or not.
HRESULT CDeviceDtmBase::AuditTrailEvent(BSTR auditTrailXml) {
  BlockEntryLog trace("CDeviceDtmBase::AuditTrailEvent");
  com::ComPtr<IFdtAuditTrailEvents> events = AuditTrailEventsOf(_FdtContainer.get());
  if (!events) {
    DTM_LOG_ERROR("CDeviceDtmBase::AuditTrailEvents Null in StartAuditSequence  ");
    return S_OK;
  }
  HRESULT hr = events->OnAuditTrailEvent(_SystemTag.get(), auditTrailXml);
  if (hr != S_OK) DTM_LOG_ERROR("CDeviceDtmBase::AuditTrailEvent Failed; Error Code " << hr);
  return S_OK;
}

// ---------------------------------------------------------------------------
// Error texts and parameter changes
// ---------------------------------------------------------------------------

void CDeviceDtmBase::ReportErrorToFrame(const std::wstring& message) {
  BlockEntryLog trace("CDeviceDtmBase::ReportErrorToFrame");
  if (!_GIT) {
    DTM_LOG_ERROR("CDeviceDtmBase::ReportErrorToFrame : _GIT Null");
    return;
  }
  try {
    com::ComPtr<IFdtContainer> container;
    HRESULT hr = _GIT->GetInterfaceFromGlobal(_FdtContainerCookie, uuidof<IFdtContainer>(), container.OutVoid());
    com::ComPtr<IDtmEvents> events;
    if (SUCCEEDED(hr) && container) container->QueryInterface(uuidof<IDtmEvents>(), events.OutVoid());
    if (FAILED(hr) || !container || !events) {
      DTM_LOG_ERROR("CDeviceDtmBase::ReportErrorToFrame GetInterfaceFromGlobal failed for IID_IFdtEvents hr = "
                    << hr);
      return;
    }
    com::Bstr text(message);
    hr = events->OnErrorMessage(_SystemTag.get(), text.get());
    if (FAILED(hr)) DTM_LOG_ERROR("CDeviceDtmBase::ReportErrorToFrame OnErrorMessage failed  hr = " << hr);
  } catch (const com::ComError& error) {
    DTM_LOG_ERROR("CDeviceDtmBase::ReportErrorToFrame catch block hr = " << error.Error() << ", Description = "
                                                                         << Narrow(error.Description()));
  }
}

HRESULT CDeviceDtmBase::ReportErrorMessageToFrame(BSTR message) {
  if (message == nullptr || SysStringLen(message) == 0) {
    DTM_LOG_ERROR("CDeviceDtmBase::ReportErrorMessageToFrame parameter errorMsg is NULL or empty");
    return S_FALSE;
  }
  ReportErrorToFrame(com::BstrToWString(message));
  return S_OK;
}

// Hands the frame the whole current parameter document (after a save).
void CDeviceDtmBase::NotifyParameterChange() {
  com::Bstr document;
  HRESULT hr = GetParameters(nullptr, document.Out());
  if (FAILED(hr) || document.length() == 0) {
    DTM_LOG_ERROR("CDeviceDtmBase::NotifyParameterChange GetParameters failed hr = " << hr);
    return;
  }
  if (!_DtmEventsPtr) {
    DTM_LOG_ERROR("CDeviceDtmBase::NotifyParameterChange _DtmEventsPtr Null");
    return;
  }
  hr = _DtmEventsPtr->OnParameterChanged(_SystemTag.get(), document.get());
  if (FAILED(hr)) DTM_LOG_ERROR("CDeviceDtmBase::NotifyParameterChange OnParameterChanged call failed hr = " << hr);
}

}  // namespace DtmLib
