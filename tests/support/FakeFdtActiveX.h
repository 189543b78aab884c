// A test double of the frame's IFdtActiveX and IFdtActiveX2: records every
// request to open (tabbed or as a dialog) or close a DTM user interface and
// answers with a configurable result.
//
// A fake frame offers it from its own QueryInterface (see AnswerQuery), so
// that a DTM finds it by querying the frame's IDtmEvents:
//
//   bool QueryExtraInterface(REFIID riid, void** object) override {
//     return activeX->AnswerQuery(riid, object);
//   }
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/com/bstr.h"
#include "platform/com/unknown.h"
#include "platform/fdt/FdtFrame.h"
#include "tests/support/DispatchObject.h"

class FakeFdtActiveX : public test_support::DispatchObject<IFdtActiveX, IFdtActiveX2> {
 public:
  enum class Kind { Open, OpenDialog, Close };
  struct Call {
    Kind kind;
    std::wstring systemTagOrInvokeId;  // system tag for opens, invoke id for a close
    std::wstring functionCall;         // the function-call document of an open
  };

  // Answers of the next requests.
  HRESULT openResult = S_OK;
  HRESULT dialogResult = S_OK;
  HRESULT closeResult = S_OK;
  VARIANT_BOOL closeAnswer = VARIANT_TRUE;
  // Whether the frame offers IFdtActiveX2 (an FDT 1.2.1 frame) through AnswerQuery.
  bool offerActiveX2 = true;
  // Whether the frame offers IFdtActiveX at all through AnswerQuery.
  bool offerActiveX = true;
  // Runs inside a close request before it answers (a frame that releases
  // the user interface while closing it).
  std::function<void(const std::wstring& invokeId)> onClose;

  std::vector<Call> Calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  std::vector<std::wstring> ClosedIds() const {
    std::vector<std::wstring> ids;
    for (const Call& call : Calls())
      if (call.kind == Kind::Close) ids.push_back(call.systemTagOrInvokeId);
    return ids;
  }

  // For a frame's QueryExtraInterface: hands out this object for the two
  // interfaces it offers (without AddRef; the caller adds the reference).
  bool AnswerQuery(REFIID riid, void** object) {
    if (offerActiveX && riid == uuidof<IFdtActiveX>()) {
      *object = static_cast<IFdtActiveX*>(this);
      return true;
    }
    if (offerActiveX2 && riid == uuidof<IFdtActiveX2>()) {
      *object = static_cast<IFdtActiveX2*>(this);
      return true;
    }
    return false;
  }

  // IFdtActiveX
  HRESULT OpenActiveXControlRequest(BSTR systemTag, BSTR functionCall, VARIANT_BOOL* result) override {
    Record({Kind::Open, com::BstrToWString(systemTag), com::BstrToWString(functionCall)});
    if (result) *result = SUCCEEDED(openResult) ? VARIANT_TRUE : VARIANT_FALSE;
    return openResult;
  }
  HRESULT CloseActiveXControlRequest(BSTR invokeId, VARIANT_BOOL* result) override {
    const std::wstring id = com::BstrToWString(invokeId);
    Record({Kind::Close, id, {}});
    if (onClose) onClose(id);
    if (result) *result = closeAnswer;
    return closeResult;
  }
  // IFdtActiveX2
  HRESULT OpenDialogActiveXControlRequest(BSTR systemTag, BSTR functionCall, VARIANT_BOOL* result) override {
    Record({Kind::OpenDialog, com::BstrToWString(systemTag), com::BstrToWString(functionCall)});
    if (result) *result = SUCCEEDED(dialogResult) ? VARIANT_TRUE : VARIANT_FALSE;
    return dialogResult;
  }

 private:
  void Record(Call call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
  }
  mutable std::mutex mutex_;
  std::vector<Call> calls_;
};
