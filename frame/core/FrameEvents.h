// What the DTMs told or asked the frame: every IDtmEvents notification and
// every container request (data-set lock, save request), in arrival order.
// The program prints them; tests assert on them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win/types.h"

namespace frame {

enum class FrameEventKind {
  // IDtmEvents
  ParameterChanged,
  ErrorMessage,
  Progress,
  UploadFinished,
  DownloadFinished,
  FunctionChanged,
  OnlineStateChanged,
  ApplicationClosed,
  InvokedFunctionFinished,
  PreparedToRelease,
  PreparedToReleaseCommunication,
  // IFdtContainer
  LockDataSet,
  UnlockDataSet,
  SaveRequest,
  // IFdtDialog: text is the pressed button, flag whether the script chose it
  UserDialog,
  // The audit-trail events: flag is the answer given; text the audit-trail document
  AuditSequenceStart,
  AuditTrailEvent,
  AuditSequenceEnd,
  // IFdtActiveX, IFdtActiveX2: source the system tag, text the invoke id the
  // frame gave, number the function id, flag whether it was opened
  OpenUserInterface,
  OpenDialogUserInterface,
  // IFdtActiveX: source the invoke id, text the system tag of the closed user
  // interface (empty when none was open), number its function id, flag the answer
  CloseUserInterface,
  // The frame's windows for user interfaces: source the invoke id, text the
  // control (shown) or why it failed, number the function id, flag success
  UserInterfaceShown,
  // IDtmActiveXControl::PrepareToRelease: source the invoke id, flag the answer
  UserInterfaceReleased,
  // IDtmSingleDeviceDataAccessEvents: source the invoke id of the request (the
  // system tag for ItemListChanged), text the answer document as sent
  ItemListResponse,
  ItemListChanged,
  ReadResponse,
  WriteResponse,
};

const char* FrameEventName(FrameEventKind kind);

struct FrameEvent {
  FrameEventKind kind;
  std::wstring source;  // the system tag, or the invoke id where the event carries one
  std::wstring text;    // message, parameter document or progress title
  int number = 0;       // progress percentage
  bool flag = false;    // success, online, show progress; for container requests: the answer given
};

// One line of text for a person: "OnProgress TT-101: 50% Uploading (shown)".
std::string DescribeFrameEvent(const FrameEvent& event);

// Thread-safe record of the events; an optional observer sees each as it
// arrives. A frame runs all day: the log keeps the most recent events only,
// at most kMaxEvents of them and, past the newest kMinKept, at most
// kMaxTextBytes of their texts; older ones are dropped first. Every event
// gets the next number of a sequence that is never reset, so that a wait for
// what arrives after a point (Mark, Since, CountSince) sees it even once the
// log is full.
class FrameEventLog {
 public:
  using Observer = std::function<void(const FrameEvent&)>;
  static constexpr std::size_t kMaxEvents = 2000;
  static constexpr std::size_t kMinKept = 100;
  static constexpr std::size_t kMaxTextBytes = 256 * 1024;

  void Add(FrameEvent event);
  // The events kept, oldest first.
  std::vector<FrameEvent> Events() const;
  // The events of one kind (and, when `source` is non-empty, of that source).
  std::vector<FrameEvent> Of(FrameEventKind kind, const std::wstring& source = {}) const;
  std::size_t Count(FrameEventKind kind, const std::wstring& source = {}) const;
  // The number the next event will get.
  std::uint64_t Mark() const;
  // The events kept from `mark` on, of one kind (and source).
  std::vector<FrameEvent> Since(std::uint64_t mark, FrameEventKind kind, const std::wstring& source = {}) const;
  std::size_t CountSince(std::uint64_t mark, FrameEventKind kind, const std::wstring& source = {}) const;
  void Clear();
  void SetObserver(Observer observer);

 private:
  struct Kept {
    std::uint64_t number;
    FrameEvent event;
  };
  static std::size_t TextBytes(const FrameEvent& event);

  mutable std::mutex mutex_;
  std::deque<Kept> events_;
  std::size_t textBytes_ = 0;
  std::uint64_t next_ = 0;
  Observer observer_;
};

}  // namespace frame
