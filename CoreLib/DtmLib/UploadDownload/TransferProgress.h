// TransferProgress: the progress texts and read-failure messages of an
// upload on their way to the frame without the thread that reads the items
// waiting for the frame's thread. The reading thread (the transaction worker
// serving the upload's batch) queues each report and returns at once; a
// hidden window on the frame's thread hands the queued reports to the
// frame's IDtmEvents in the order they were made. Reports made on the
// window's own thread are handed over at once (after any still queued).
//
// Home thread: the constructing thread (the frame's); the window belongs to
// it. The setters run there before the transfer starts; Progress and
// ErrorMessage may be called from any thread. The object may be destroyed on
// any thread: the window then goes when the home thread next pumps, after
// the reports queued before.
#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "platform/com/git.h"
#include "platform/com/unknown.h"
#include "platform/win/types.h"
#include "platform/win/window.h"

namespace DtmLib {

class TransferProgress {
 public:
  // Creates the hidden window on the calling thread.
  TransferProgress();
  ~TransferProgress();
  TransferProgress(const TransferProgress&) = delete;
  TransferProgress& operator=(const TransferProgress&) = delete;

  // The process's table, the cookie of the frame's IFdtContainer in it (its
  // IDtmEvents receives the reports) and the DTM's system tag.
  void SetGlobalInterfaceTable(IGlobalInterfaceTable* table);
  void SetFdtContainerCookie(DWORD cookie);
  void SetSystemTag(const std::wstring& systemTag);

  // The frame shows `text` at `percentage` (IDtmEvents::OnProgress, shown).
  void Progress(std::wstring text, int percentage);
  // The frame gets `text` as an error message (IDtmEvents::OnErrorMessage).
  void ErrorMessage(std::wstring text);

 private:
  struct Report {
    bool error = false;
    std::wstring text;
    int percentage = 0;
  };
  // Shared with the window, which may outlive the object.
  struct State {
    std::mutex lock;
    std::deque<Report> reports;
    com::ComPtr<IGlobalInterfaceTable> table;
    DWORD containerCookie = 0;
    std::wstring systemTag;
    std::atomic<bool> delivering{false};
  };
  class Handler;
  void Queue(Report report);
  // Home thread: hands every queued report to the frame, in order.
  static void DeliverQueued(State& state);

  std::shared_ptr<State> state_;
  DWORD homeThread_ = 0;
  HWND hwnd_ = nullptr;
};

}  // namespace DtmLib
