/*
 * Answers a DTM's requests from the configured settings and turns its notifications into log
 * events. The requests that can be refused decide and update their table (the save queue or the
 * locked tags) in one hold of mutex_, set the result, and call Record after the lock is released.
 * The notifications touch no table and go straight to Record. A refusal shows in the result and in
 * the event's flag, while the HRESULT stays S_OK.
 */
#include "frame/core/FrameContainer.h"

#include <algorithm>

#include "frame/core/FrameLog.h"

namespace frame {

FrameContainer::FrameContainer(std::wstring schemaFolder) : schemaFolder_(std::move(schemaFolder)) {}

void FrameContainer::SetAnswers(const ContainerAnswers& answers) {
  std::lock_guard lock(mutex_);
  answers_ = answers;
}

ContainerAnswers FrameContainer::Answers() const {
  std::lock_guard lock(mutex_);
  return answers_;
}

bool FrameContainer::IsDataSetLocked(const std::wstring& systemTag) const {
  std::lock_guard lock(mutex_);
  return locked_.count(systemTag) != 0;
}

std::vector<std::wstring> FrameContainer::TakeSaveRequests() {
  std::lock_guard lock(mutex_);
  // Reading and emptying the queue are one step under the lock, so a request arriving at the same
  // time lands either in this batch or in the next, not in both and not in neither.
  return std::exchange(saveRequests_, {});
}

void FrameContainer::Record(FrameEventKind kind, BSTR source, std::wstring text, int number, bool flag) {
  FrameEvent event{kind, com::BstrToWString(source), std::move(text), number, flag};
  // The event is described first because Add receives it by move.
  FRAME_LOG_INFO(DescribeFrameEvent(event));
  events_.Add(std::move(event));
}

HRESULT FrameContainer::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = 0;
  // A count of 0 tells COM callers that there is no type information, in line with GetTypeInfo
  // answering E_NOTIMPL.
  return S_OK;
}

// --- IFdtContainer ---------------------------------------------------------------

HRESULT FrameContainer::SaveRequest(BSTR systemTag, VARIANT_BOOL* result) {
  if (!result) return E_POINTER;
  const std::wstring tag = com::BstrToWString(systemTag);
  bool granted;
  {
    std::lock_guard lock(mutex_);
    granted = answers_.saveRequest == Answer::Grant;
    // A tag already waiting keeps its place: requests from A, B, A leave the queue as A, B, and
    // the repeat is still answered TRUE. Once TakeSaveRequests has emptied the queue, the same tag
    // can be queued again.
    if (granted && std::find(saveRequests_.begin(), saveRequests_.end(), tag) == saveRequests_.end())
      saveRequests_.push_back(tag);
  }
  *result = granted ? VARIANT_TRUE : VARIANT_FALSE;
  Record(FrameEventKind::SaveRequest, systemTag, {}, 0, granted);
  return S_OK;
}

HRESULT FrameContainer::GetXmlSchemaPath(BSTR* path) {
  // By COM convention the caller owns and frees the returned string. No lock is needed, since
  // schemaFolder_ is const after construction.
  if (!path) return E_POINTER;
  *path = com::AllocBstr(schemaFolder_);
  return S_OK;
}

HRESULT FrameContainer::LockDataSet(BSTR systemTag, VARIANT_BOOL* result) {
  if (!result) return E_POINTER;
  bool granted;
  {
    std::lock_guard lock(mutex_);
    granted = answers_.lockDataSet == Answer::Grant;
    // The set holds a tag once and does not count locks: after two granted locks by the same tag,
    // a single granted unlock releases it.
    if (granted) locked_.insert(com::BstrToWString(systemTag));
  }
  *result = granted ? VARIANT_TRUE : VARIANT_FALSE;
  Record(FrameEventKind::LockDataSet, systemTag, {}, 0, granted);
  return S_OK;
}

HRESULT FrameContainer::UnlockDataSet(BSTR systemTag, VARIANT_BOOL* result) {
  if (!result) return E_POINTER;
  bool granted;
  {
    std::lock_guard lock(mutex_);
    granted = answers_.unlockDataSet == Answer::Grant;
    // Erasing a tag that is not locked does nothing, and the answer is still TRUE, because it
    // follows the setting and not the table. A refused unlock leaves the tag locked.
    if (granted) locked_.erase(com::BstrToWString(systemTag));
  }
  *result = granted ? VARIANT_TRUE : VARIANT_FALSE;
  Record(FrameEventKind::UnlockDataSet, systemTag, {}, 0, granted);
  return S_OK;
}

// --- IDtmEvents --------------------------------------------------------------------

HRESULT FrameContainer::OnParameterChanged(BSTR systemTag, BSTR parameters) {
  Record(FrameEventKind::ParameterChanged, systemTag, com::BstrToWString(parameters));
  return S_OK;
}

HRESULT FrameContainer::OnErrorMessage(BSTR systemTag, BSTR message) {
  Record(FrameEventKind::ErrorMessage, systemTag, com::BstrToWString(message));
  return S_OK;
}

HRESULT FrameContainer::OnProgress(BSTR systemTag, BSTR title, SHORT percent, VARIANT_BOOL show) {
  // percent goes into the event's number as received, without a range check. Any show value other
  // than 0 sets the flag: 40 with VARIANT_TRUE (-1) is recorded as number 40, flag true.
  Record(FrameEventKind::Progress, systemTag, com::BstrToWString(title), percent, show != VARIANT_FALSE);
  return S_OK;
}

HRESULT FrameContainer::OnUploadFinished(BSTR invokeId, VARIANT_BOOL success) {
  // The event's source field holds an invoke id here, not a system tag, as it does for the other
  // calls that pass one; a reader of the log must go by the event kind to know which it has.
  Record(FrameEventKind::UploadFinished, invokeId, {}, 0, success != VARIANT_FALSE);
  return S_OK;
}

HRESULT FrameContainer::OnDownloadFinished(BSTR invokeId, VARIANT_BOOL success) {
  Record(FrameEventKind::DownloadFinished, invokeId, {}, 0, success != VARIANT_FALSE);
  return S_OK;
}

HRESULT FrameContainer::OnFunctionChanged(BSTR systemTag) {
  // Only kind and source are given; text, number and flag take Record's defaults (empty, 0,
  // false), so a false flag on this kind does not mean failure.
  Record(FrameEventKind::FunctionChanged, systemTag);
  return S_OK;
}

HRESULT FrameContainer::OnOnlineStateChanged(BSTR systemTag, VARIANT_BOOL online) {
  Record(FrameEventKind::OnlineStateChanged, systemTag, {}, 0, online != VARIANT_FALSE);
  return S_OK;
}

HRESULT FrameContainer::OnApplicationClosed(BSTR invokeId) {
  Record(FrameEventKind::ApplicationClosed, invokeId);
  return S_OK;
}

HRESULT FrameContainer::OnInvokedFunctionFinished(BSTR invokeId, VARIANT_BOOL success) {
  Record(FrameEventKind::InvokedFunctionFinished, invokeId, {}, 0, success != VARIANT_FALSE);
  return S_OK;
}

HRESULT FrameContainer::OnPreparedToRelease(BSTR systemTag) {
  Record(FrameEventKind::PreparedToRelease, systemTag);
  return S_OK;
}

HRESULT FrameContainer::OnPreparedToReleaseCommunication(BSTR systemTag) {
  Record(FrameEventKind::PreparedToReleaseCommunication, systemTag);
  return S_OK;
}

HRESULT FrameContainer::OnItemListResponse(BSTR invokeId, BSTR response) {
  Record(FrameEventKind::ItemListResponse, invokeId, com::BstrToWString(response));
  return S_OK;
}

HRESULT FrameContainer::OnItemListChanged(BSTR systemTag) {
  Record(FrameEventKind::ItemListChanged, systemTag);
  return S_OK;
}

HRESULT FrameContainer::OnReadResponse(BSTR invokeId, BSTR response) {
  Record(FrameEventKind::ReadResponse, invokeId, com::BstrToWString(response));
  return S_OK;
}

HRESULT FrameContainer::OnWriteResponse(BSTR invokeId, BSTR response) {
  Record(FrameEventKind::WriteResponse, invokeId, com::BstrToWString(response));
  return S_OK;
}

}  // namespace frame
