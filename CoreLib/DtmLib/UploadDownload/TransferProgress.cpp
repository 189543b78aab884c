/*
 * Passes progress and error reports from any thread to the frame through a hidden window on the
 * constructing thread. A report joins a locked queue; one that finds the queue empty posts a
 * message, and the window's handler drains the queue into IDtmEvents. Queue, settings and delivery
 * flag live in a state shared with the handler, so a last round can run after the object is gone.
 * Table and cookie must be set before the first report, since a round that cannot reach the frame
 * drops its reports.
 */
#include "CoreLib/DtmLib/UploadDownload/TransferProgress.h"

#include <utility>
#include <vector>

#include "CoreLib/DtmLib/Log.h"
#include "platform/com/bstr.h"
#include "platform/fdt/FdtFrame.h"
#include "platform/win/message.h"
#include "platform/win/window.h"

namespace DtmLib {
namespace {

// Posted to the window when a report is queued to an empty queue.
constexpr UINT kReportsQueued = WM_APP + 0x2D1;

}  // namespace

class TransferProgress::Handler : public WindowHandler {
 public:
  explicit Handler(std::shared_ptr<State> state) : state_(std::move(state)) {}
  LRESULT OnMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == kReportsQueued) {
      DeliverQueued(*state_);
      return 0;
    }
    // The WM_CLOSE posted by the destructor ends up here, and the default handling destroys the
    // window.
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }

 private:
  std::shared_ptr<State> state_;
};

TransferProgress::TransferProgress() : state_(std::make_shared<State>()), homeThread_(GetCurrentThreadId()) {
  platform::win::WindowCreateInfo info;
  info.className = L"TransferProgress";
  info.parent = HWND_MESSAGE;
  hwnd_ = platform::win::CreateWindowWithHandler(std::make_shared<Handler>(state_), info);
  if (hwnd_ == nullptr) DTM_LOG_ERROR("TransferProgress: the report window was not created");
}

TransferProgress::~TransferProgress() {
  if (hwnd_ == nullptr) return;
  // DestroyWindow works only on the thread that created the window, so other threads post WM_CLOSE
  // instead.
  if (GetCurrentThreadId() == homeThread_) {
    DeliverQueued(*state_);
    DestroyWindow(hwnd_);
  } else {
    // Behind the reports still queued: they are handed over first.
    PostMessageW(hwnd_, WM_CLOSE, 0, 0);
  }
}

void TransferProgress::SetGlobalInterfaceTable(IGlobalInterfaceTable* table) {
  std::lock_guard guard(state_->lock);
  state_->table = table;
}

void TransferProgress::SetFdtContainerCookie(DWORD cookie) {
  std::lock_guard guard(state_->lock);
  state_->containerCookie = cookie;
}

void TransferProgress::SetSystemTag(const std::wstring& systemTag) {
  std::lock_guard guard(state_->lock);
  state_->systemTag = systemTag;
}

void TransferProgress::Progress(std::wstring text, int percentage) { Queue({false, std::move(text), percentage}); }

void TransferProgress::ErrorMessage(std::wstring text) { Queue({true, std::move(text), 0}); }

void TransferProgress::Queue(Report report) {
  bool first = false;
  {
    std::lock_guard guard(state_->lock);
    // Tested under the same lock as the push: of three reports queued before the window runs, only
    // the first finds the queue empty and posts.
    first = state_->reports.empty();
    state_->reports.push_back(std::move(report));
  }
  if (GetCurrentThreadId() == homeThread_ || hwnd_ == nullptr) {
    DeliverQueued(*state_);
  } else if (first) {
    // One message for the reports queued until the window takes them.
    PostMessageW(hwnd_, kReportsQueued, 0, 0);
  }
}

void TransferProgress::DeliverQueued(State& state) {
  // A frame that pumps inside a report would otherwise hand over later
  // reports before the rest of this round: the outer round takes them.
  if (state.delivering.exchange(true)) return;
  // Runs until the queue is seen empty: a report left behind would keep Queue from posting the
  // next message.
  for (;;) {
    std::deque<Report> reports;
    com::ComPtr<IGlobalInterfaceTable> table;
    DWORD cookie = 0;
    std::wstring systemTag;
    {
      // The lock covers only the swap and the copies, so other threads can go on queueing while
      // the frame is being called.
      std::lock_guard guard(state.lock);
      reports.swap(state.reports);
      table = state.table;
      cookie = state.containerCookie;
      systemTag = state.systemTag;
    }
    if (reports.empty()) break;
    com::ComPtr<IFdtContainer> container;
    com::ComPtr<IDtmEvents> events;
    if (!table || FAILED(table->GetInterfaceFromGlobal(cookie, uuidof<IFdtContainer>(), container.OutVoid())) ||
        !container || FAILED(container.As(&events)) || !events) {
      DTM_LOG_ERROR("TransferProgress: no IDtmEvents, " << reports.size() << " report(s) dropped");
      continue;
    }
    const com::Bstr tag(systemTag);
    for (const Report& report : reports) {
      const com::Bstr text(report.text);
      if (report.error) {
        events->OnErrorMessage(tag.get(), text.get());
      } else {
        events->OnProgress(tag.get(), text.get(), static_cast<SHORT>(report.percentage), VARIANT_TRUE);
      }
    }
  }
  // A report queued by another thread after the last swap found an empty queue and posted its own
  // message, so it gets a new round.
  state.delivering = false;
}

}  // namespace DtmLib
