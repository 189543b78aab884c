/*
 * Records frame events in a bounded, numbered log and turns them into names and one-line texts.
 * Add numbers an event, drops the oldest ones over the limits and then calls the observer; the
 * queries copy matching events out, so callers hold no reference into the log. One mutex guards
 * the events, the byte count, the sequence number and the observer. To wait for a reaction, take
 * Mark first, then start the action, then poll Since or CountSince with that mark.
 */
#include "frame/core/FrameEvents.h"

#include <algorithm>
#include <sstream>

#include "frame/core/FrameAuditTrail.h"
#include "platform/log.h"

namespace frame {

const char* FrameEventName(FrameEventKind kind) {
  // The switch has no default label, so a compiler that warns about unhandled enumerators can
  // point to a kind added without a name. The "?" is left for values outside the enumeration.
  switch (kind) {
    case FrameEventKind::ParameterChanged: return "OnParameterChanged";
    case FrameEventKind::ErrorMessage: return "OnErrorMessage";
    case FrameEventKind::Progress: return "OnProgress";
    case FrameEventKind::UploadFinished: return "OnUploadFinished";
    case FrameEventKind::DownloadFinished: return "OnDownloadFinished";
    case FrameEventKind::FunctionChanged: return "OnFunctionChanged";
    case FrameEventKind::OnlineStateChanged: return "OnOnlineStateChanged";
    case FrameEventKind::ApplicationClosed: return "OnApplicationClosed";
    case FrameEventKind::InvokedFunctionFinished: return "OnInvokedFunctionFinished";
    case FrameEventKind::PreparedToRelease: return "OnPreparedToRelease";
    case FrameEventKind::PreparedToReleaseCommunication: return "OnPreparedToReleaseCommunication";
    case FrameEventKind::LockDataSet: return "LockDataSet";
    case FrameEventKind::UnlockDataSet: return "UnlockDataSet";
    case FrameEventKind::SaveRequest: return "SaveRequest";
    case FrameEventKind::UserDialog: return "UserDialog";
    case FrameEventKind::AuditSequenceStart: return "OnStartTransaction";
    case FrameEventKind::AuditTrailEvent: return "OnAuditTrailEvent";
    case FrameEventKind::AuditSequenceEnd: return "OnEndTransaction";
    case FrameEventKind::OpenUserInterface: return "OpenActiveXControlRequest";
    case FrameEventKind::OpenDialogUserInterface: return "OpenDialogActiveXControlRequest";
    case FrameEventKind::CloseUserInterface: return "CloseActiveXControlRequest";
    case FrameEventKind::UserInterfaceShown: return "IDtmActiveXControl::Init";
    case FrameEventKind::UserInterfaceReleased: return "IDtmActiveXControl::PrepareToRelease";
    case FrameEventKind::ItemListResponse: return "OnItemListResponse";
    case FrameEventKind::ItemListChanged: return "OnItemListChanged";
    case FrameEventKind::ReadResponse: return "OnReadResponse";
    case FrameEventKind::WriteResponse: return "OnWriteResponse";
  }
  return "?";
}

std::string DescribeFrameEvent(const FrameEvent& event) {
  std::ostringstream out;
  // Each line starts with the event's name and source; the switch adds what the text, number and
  // flag mean for that kind. A new kind that uses these fields needs its own case to show them.
  out << FrameEventName(event.kind) << " " << platform::Narrow(event.source);
  switch (event.kind) {
    case FrameEventKind::ParameterChanged:
      out << ": " << event.text.size() << " characters of parameters";
      break;
    case FrameEventKind::ErrorMessage:
      out << ": " << platform::Narrow(event.text);
      break;
    case FrameEventKind::Progress:
      out << ": " << event.number << "% " << platform::Narrow(event.text) << (event.flag ? " (shown)" : " (hidden)");
      break;
    case FrameEventKind::UploadFinished:
    case FrameEventKind::DownloadFinished:
    case FrameEventKind::InvokedFunctionFinished:
      out << (event.flag ? ": succeeded" : ": failed");
      break;
    case FrameEventKind::OnlineStateChanged:
      out << (event.flag ? ": online" : ": offline");
      break;
    case FrameEventKind::LockDataSet:
    case FrameEventKind::UnlockDataSet:
    case FrameEventKind::SaveRequest:
      out << (event.flag ? ": granted" : ": refused");
      break;
    case FrameEventKind::UserDialog:
      out << ": " << platform::Narrow(event.text) << (event.flag ? " (scripted)" : " (default)");
      break;
    case FrameEventKind::AuditSequenceStart:
    case FrameEventKind::AuditSequenceEnd:
      out << (event.flag ? ": accepted" : ": refused");
      break;
    case FrameEventKind::AuditTrailEvent:
      out << ": " << platform::Narrow(SummarizeAuditTrail(event.text));
      break;
    case FrameEventKind::OpenUserInterface:
    case FrameEventKind::OpenDialogUserInterface:
      out << ": function " << event.number;
      if (event.flag) {
        out << " opened as " << platform::Narrow(event.text);
      } else {
        out << " refused";
      }
      break;
    case FrameEventKind::CloseUserInterface:
      // The flag is tested first because an empty text has a meaning only for a granted request:
      // it was answered, but no user interface was open under that invoke id.
      if (!event.flag) {
        out << ": refused";
      } else if (event.text.empty()) {
        out << ": closed (no such user interface was open)";
      } else {
        out << ": closed (function " << event.number << " of " << platform::Narrow(event.text) << ")";
      }
      break;
    case FrameEventKind::UserInterfaceShown:
      // The text has two roles here: the control's name when the flag is set, the reason for the
      // failure when it is not.
      out << ": function " << event.number << (event.flag ? " shown by " : " not shown, ") << platform::Narrow(event.text);
      break;
    case FrameEventKind::UserInterfaceReleased:
      out << (event.flag ? ": released" : ": refused, the user interface stays open");
      break;
    case FrameEventKind::ItemListResponse:
    case FrameEventKind::ReadResponse:
    case FrameEventKind::WriteResponse:
      out << ": " << event.text.size() << " characters";
      break;
    // Kinds such as FunctionChanged or PreparedToRelease end after name and source.
    // ItemListChanged does too, although it carries a document.
    default:
      break;
  }
  return out.str();
}

namespace {

// An event of that kind and, when `source` is non-empty, of that source.
bool Matches(const FrameEvent& event, FrameEventKind kind, const std::wstring& source) {
  // An empty source acts as a wildcard, so events whose own source is empty cannot be selected
  // separately.
  return event.kind == kind && (source.empty() || event.source == source);
}

}  // namespace

std::size_t FrameEventLog::TextBytes(const FrameEvent& event) {
  // Counts characters only, not the size of the records. Add uses it both when an event enters and
  // when it leaves, so the result must depend on nothing but the event for the running total to
  // stay exact.
  return (event.text.size() + event.source.size()) * sizeof(wchar_t);
}

void FrameEventLog::Add(FrameEvent event) {
  Observer observer;
  {
    std::lock_guard lock(mutex_);
    // The event is copied, not moved, because the observer still needs it below. Numbering under
    // the lock keeps the deque sorted by number.
    events_.push_back({next_++, event});
    textBytes_ += TextBytes(events_.back().event);
    // Past 2000 events the oldest goes regardless of size. The byte limit works only while more
    // than 100 events are kept: 150 events with 300 KiB of text shrink until they fit in 256 KiB
    // or 100 are left. The newest 100 may therefore exceed the byte limit, and the event just
    // added is never dropped.
    while (events_.size() > kMaxEvents || (events_.size() > kMinKept && textBytes_ > kMaxTextBytes)) {
      textBytes_ -= TextBytes(events_.front().event);
      events_.pop_front();
    }
    // The observer is copied so that it can run after the mutex is released. It may then query the
    // log or replace itself, which would lock the non-recursive mutex a second time if it were
    // still held. In return, a call already under way can outlast SetObserver, and events added by
    // several threads at once may reach the observer out of number order.
    observer = observer_;
  }
  if (observer) observer(event);
}

std::vector<FrameEvent> FrameEventLog::Events() const {
  std::lock_guard lock(mutex_);
  std::vector<FrameEvent> out;
  out.reserve(events_.size());
  for (const Kept& kept : events_) out.push_back(kept.event);
  return out;
}

std::vector<FrameEvent> FrameEventLog::Of(FrameEventKind kind, const std::wstring& source) const {
  // Numbering starts at 0, so a mark of 0 covers every event still kept.
  return Since(0, kind, source);
}

std::size_t FrameEventLog::Count(FrameEventKind kind, const std::wstring& source) const {
  return CountSince(0, kind, source);
}

std::uint64_t FrameEventLog::Mark() const {
  std::lock_guard lock(mutex_);
  // If next_ is 7, the mark is 7 and the next event gets number 7. The comparison in Since and
  // CountSince is therefore "at or above the mark".
  return next_;
}

std::vector<FrameEvent> FrameEventLog::Since(std::uint64_t mark, FrameEventKind kind,
                                             const std::wstring& source) const {
  std::lock_guard lock(mutex_);
  std::vector<FrameEvent> out;
  // Events dropped by Add since the mark was taken are absent, so after a burst the result can be
  // shorter than what really arrived.
  for (const Kept& kept : events_)
    if (kept.number >= mark && Matches(kept.event, kind, source)) out.push_back(kept.event);
  return out;
}

std::size_t FrameEventLog::CountSince(std::uint64_t mark, FrameEventKind kind, const std::wstring& source) const {
  std::lock_guard lock(mutex_);
  return static_cast<std::size_t>(std::count_if(events_.begin(), events_.end(), [&](const Kept& kept) {
    return kept.number >= mark && Matches(kept.event, kind, source);
  }));
}

void FrameEventLog::Clear() {
  std::lock_guard lock(mutex_);
  events_.clear();
  // The byte total must be reset with the events, or Add would trim too early. next_ and the
  // observer are kept, so marks taken before the clearing still work.
  textBytes_ = 0;
}

void FrameEventLog::SetObserver(Observer observer) {
  std::lock_guard lock(mutex_);
  observer_ = std::move(observer);
}

}  // namespace frame
