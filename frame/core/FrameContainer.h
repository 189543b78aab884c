// The frame's side of the FDT environment: the object handed to
// IDtm::Environment. It answers IFdtContainer (the schema folder, the data-set
// lock, save requests) and receives IDtmEvents; a DTM queries it for the
// other frame services (user dialogs, audit trail, opening and closing user
// interfaces). Every request and notification is recorded in the event log.
//
// Home thread: the frame's thread (the apartment that created it). DTM worker
// threads reach it through the Global Interface Table, whose proxies run each
// call here; the log and the tables are locked anyway, so a test may read
// them from anywhere.
//
// Answers are settings: the data-set lock, the unlock and the save request
// can each be granted or refused. A granted lock is held per system tag until
// it is unlocked; a second lock by the same DTM is granted again. A granted
// save request is queued; the frame saves the instances it names when it next
// services its requests (never inside the DTM's call).
#pragma once

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "frame/core/FrameActiveX.h"
#include "frame/core/FrameAuditTrail.h"
#include "frame/core/FrameDialogs.h"
#include "frame/core/FrameEvents.h"
#include "platform/fdt/FdtFrame.h"

namespace frame {

enum class Answer { Grant, Refuse };

struct ContainerAnswers {
  Answer lockDataSet = Answer::Grant;
  Answer unlockDataSet = Answer::Grant;
  Answer saveRequest = Answer::Grant;
};

class FrameContainer
    : public com::ComObject<IFdtContainer, IDtmEvents, IFdtDialog, IFdtAuditTrailEvents, IFdtActiveX, IFdtActiveX2,
                            IDtmSingleDeviceDataAccessEvents> {
 public:
  explicit FrameContainer(std::wstring schemaFolder);

  // --- Settings and state for the frame and tests -----------------------------
  void SetAnswers(const ContainerAnswers& answers);
  ContainerAnswers Answers() const;
  const std::wstring& SchemaFolder() const { return schemaFolder_; }
  bool IsDataSetLocked(const std::wstring& systemTag) const;
  // Takes the queued save requests (system tags, in request order, each once).
  std::vector<std::wstring> TakeSaveRequests();
  FrameEventLog& Events() { return events_; }
  FrameDialogs& Dialogs() { return dialogs_; }
  FrameAuditTrail& AuditTrail() { return auditTrail_; }
  FrameActiveX& UserInterfaces() { return activeX_; }

  // --- IDispatch (the FDT interfaces are dual; no late binding here) ---------
  HRESULT GetTypeInfoCount(UINT* count) override;
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, const wchar_t**, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }

  // --- IFdtContainer ----------------------------------------------------------
  HRESULT SaveRequest(BSTR systemTag, VARIANT_BOOL* result) override;
  HRESULT GetXmlSchemaPath(BSTR* path) override;
  HRESULT LockDataSet(BSTR systemTag, VARIANT_BOOL* result) override;
  HRESULT UnlockDataSet(BSTR systemTag, VARIANT_BOOL* result) override;

  // --- IDtmEvents -------------------------------------------------------------
  HRESULT OnParameterChanged(BSTR systemTag, BSTR parameters) override;
  HRESULT OnErrorMessage(BSTR systemTag, BSTR message) override;
  HRESULT OnProgress(BSTR systemTag, BSTR title, SHORT percent, VARIANT_BOOL show) override;
  HRESULT OnUploadFinished(BSTR invokeId, VARIANT_BOOL success) override;
  HRESULT OnDownloadFinished(BSTR invokeId, VARIANT_BOOL success) override;
  HRESULT OnFunctionChanged(BSTR systemTag) override;
  HRESULT OnOnlineStateChanged(BSTR systemTag, VARIANT_BOOL online) override;
  HRESULT OnApplicationClosed(BSTR invokeId) override;
  HRESULT OnInvokedFunctionFinished(BSTR invokeId, VARIANT_BOOL success) override;
  HRESULT OnPreparedToRelease(BSTR systemTag) override;
  HRESULT OnPreparedToReleaseCommunication(BSTR systemTag) override;

  // --- IFdtDialog (answered by the scripted user) ----------------------------
  HRESULT UserDialog(BSTR systemTag, BSTR userMessage, BSTR* answer) override {
    return dialogs_.UserDialog(systemTag, userMessage, answer);
  }

  // --- The audit-trail events -------------------------------------------------
  HRESULT OnStartTransaction(BSTR systemTag, VARIANT_BOOL* result) override {
    return auditTrail_.OnStartTransaction(systemTag, result);
  }
  HRESULT OnAuditTrailEvent(BSTR systemTag, BSTR auditTrail) override {
    return auditTrail_.OnAuditTrailEvent(systemTag, auditTrail);
  }
  HRESULT OnEndTransaction(BSTR systemTag, VARIANT_BOOL* result) override {
    return auditTrail_.OnEndTransaction(systemTag, result);
  }

  // --- IFdtActiveX, IFdtActiveX2 (the user-interface table) -----------------
  HRESULT OpenActiveXControlRequest(BSTR systemTag, BSTR functionCall, VARIANT_BOOL* result) override {
    return activeX_.OpenActiveXControlRequest(systemTag, functionCall, result);
  }
  HRESULT CloseActiveXControlRequest(BSTR invokeId, VARIANT_BOOL* result) override {
    return activeX_.CloseActiveXControlRequest(invokeId, result);
  }
  HRESULT OpenDialogActiveXControlRequest(BSTR systemTag, BSTR functionCall, VARIANT_BOOL* result) override {
    return activeX_.OpenDialogActiveXControlRequest(systemTag, functionCall, result);
  }

  // --- IDtmSingleDeviceDataAccessEvents (recorded with the invoke id) ------
  HRESULT OnItemListResponse(BSTR invokeId, BSTR response) override;
  HRESULT OnItemListChanged(BSTR systemTag) override;
  HRESULT OnReadResponse(BSTR invokeId, BSTR response) override;
  HRESULT OnWriteResponse(BSTR invokeId, BSTR response) override;

 private:
  void Record(FrameEventKind kind, BSTR source, std::wstring text = {}, int number = 0, bool flag = false);

  const std::wstring schemaFolder_;
  mutable std::mutex mutex_;
  ContainerAnswers answers_;
  std::set<std::wstring> locked_;
  std::vector<std::wstring> saveRequests_;
  FrameEventLog events_;
  FrameDialogs dialogs_{events_};
  FrameAuditTrail auditTrail_{events_};
  FrameActiveX activeX_{events_};
};

}  // namespace frame
