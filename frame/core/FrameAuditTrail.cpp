/*
 * Tracks in open_ which system tags have a running sequence and passes each start, event and end
 * to the event log. A start or end changes the set under mutex_, takes its answer from whether the
 * set changed, and calls Record once the lock is released; an audit-trail event goes straight to
 * Record without a look at the set. SummarizeAuditTrail stands apart: it reads a document and uses
 * no state of the class.
 */
#include "frame/core/FrameAuditTrail.h"

#include "frame/core/FrameDocuments.h"
#include "frame/core/FrameLog.h"
#include "platform/xml/dom.h"

namespace frame {
namespace {

// The documents put the elements in the audit-trail namespace and the
// attributes under the fdt prefix.
std::wstring ChangedValue(const xml::Node& variableEvent, const wchar_t* which) {
  // The value sits two levels below the event: ChangedFrom or ChangedTo (which), then
  // AuditTrailVariable, whose display attribute is returned.
  return AttributeByLocalName(ChildByLocalName(ChildByLocalName(variableEvent, which), L"AuditTrailVariable"),
                              L"display");
}

}  // namespace

std::wstring SummarizeAuditTrail(const std::wstring& document) {
  xml::Document dom;
  if (!dom.loadXML(document) || !dom.documentElement()) return L"(not an audit-trail document)";
  std::wstring summary;
  for (const xml::Node& event : dom.documentElement().childNodes()) {
    if (event.nodeType() != xml::NodeType::Element || event.baseName() != L"AuditTrailEvent") continue;
    for (const xml::Node& entry : event.childNodes()) {
      std::wstring line;
      if (entry.baseName() == L"AuditTrailVariableEvent") {
        line = AttributeByLocalName(entry, L"name") + L": " + ChangedValue(entry, L"ChangedFrom") + L" -> " +
               ChangedValue(entry, L"ChangedTo");
      } else if (entry.baseName() == L"AuditTrailFunctionEvent") {
        line = L"function " + AttributeByLocalName(entry, L"display");
      } else {
        // Text between the entries and entries of other kinds leave here, before the separator is
        // added, so they cause no stray "; ".
        continue;
      }
      if (!summary.empty()) summary += L"; ";
      summary += line;
    }
  }
  return summary.empty() ? L"(no events)" : summary;
}

void FrameAuditTrail::Record(FrameEventKind kind, BSTR systemTag, std::wstring text, bool flag) {
  FrameEvent event{kind, com::BstrToWString(systemTag), std::move(text), 0, flag};
  // Must come before the Add below, which moves the event's strings away.
  FRAME_LOG_INFO(DescribeFrameEvent(event));
  events_.Add(std::move(event));
}

HRESULT FrameAuditTrail::OnStartTransaction(BSTR systemTag, VARIANT_BOOL* result) {
  if (result == nullptr) return E_POINTER;
  bool opened;
  {
    std::lock_guard lock(mutex_);
    // insert reports false for a tag already in the set, so a second start answers FALSE and
    // leaves the first sequence open.
    opened = open_.insert(com::BstrToWString(systemTag)).second;
  }
  *result = opened ? VARIANT_TRUE : VARIANT_FALSE;
  Record(FrameEventKind::AuditSequenceStart, systemTag, {}, opened);
  return S_OK;
}

HRESULT FrameAuditTrail::OnAuditTrailEvent(BSTR systemTag, BSTR auditTrail) {
  Record(FrameEventKind::AuditTrailEvent, systemTag, com::BstrToWString(auditTrail), true);
  return S_OK;
}

HRESULT FrameAuditTrail::OnEndTransaction(BSTR systemTag, VARIANT_BOOL* result) {
  if (result == nullptr) return E_POINTER;
  bool closed;
  {
    std::lock_guard lock(mutex_);
    // erase returns 1 or 0 here; an end without a start changes nothing and answers FALSE.
    closed = open_.erase(com::BstrToWString(systemTag)) != 0;
  }
  *result = closed ? VARIANT_TRUE : VARIANT_FALSE;
  Record(FrameEventKind::AuditSequenceEnd, systemTag, {}, closed);
  return S_OK;
}

bool FrameAuditTrail::IsSequenceOpen(const std::wstring& systemTag) const {
  std::lock_guard lock(mutex_);
  return open_.count(systemTag) != 0;
}

}  // namespace frame
