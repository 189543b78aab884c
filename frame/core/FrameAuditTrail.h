// The frame's audit trail (the FDT audit-trail events): a DTM opens a
// sequence, sends audit-trail documents (values the user changed, functions
// the user ran) and closes the sequence. Each call is recorded in the event
// log (OnStartTransaction, OnAuditTrailEvent, OnEndTransaction) and printed.
//
// The frame keeps one open sequence per system tag: a start while that DTM's
// sequence is open, or an end without one, is answered FALSE (and recorded);
// events are taken inside a sequence or not.
//
// Home thread: the frame's thread; the table is locked anyway.
#pragma once

#include <mutex>
#include <set>
#include <string>

#include "frame/core/FrameEvents.h"
#include "platform/com/bstr.h"
#include "platform/com/variant.h"

namespace frame {

// One line for a person: "Gain: 1.0 -> 2.0; function Reset" (the variable
// events with their old and new values and the function events, in order);
// "(not an audit-trail document)" when the text cannot be read.
std::wstring SummarizeAuditTrail(const std::wstring& document);

class FrameAuditTrail {
 public:
  explicit FrameAuditTrail(FrameEventLog& events) : events_(events) {}

  HRESULT OnStartTransaction(BSTR systemTag, VARIANT_BOOL* result);
  HRESULT OnAuditTrailEvent(BSTR systemTag, BSTR auditTrail);
  HRESULT OnEndTransaction(BSTR systemTag, VARIANT_BOOL* result);

  bool IsSequenceOpen(const std::wstring& systemTag) const;

 private:
  void Record(FrameEventKind kind, BSTR systemTag, std::wstring text, bool flag);

  FrameEventLog& events_;
  mutable std::mutex mutex_;
  std::set<std::wstring> open_;
};

}  // namespace frame
