#include "frame/channel/H1Channel.h"

#include <sys/prctl.h>

#include <algorithm>
#include <chrono>
#include <list>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "frame/channel/H1Documents.h"
#include "platform/log.h"
#include "platform/win/clock.h"
#include "platform/win/quiet.h"
#include "platform/win/sync.h"

namespace frame::channel {
namespace {

using platform::Clock;

// How a request's time on the bus passes: `moved` at once (the channel
// advances the clock), then `waited` as the clock runs. A stopped clock does
// not run with real time: all of it is moved over.
struct BusTime {
  Clock::Duration moved;
  Clock::Duration waited;
};
BusTime TimeOnTheBus(Clock::Duration transactionTime, Clock::Duration latency) {
  const Clock::Duration total = std::max(transactionTime, latency);
  const Clock::Duration waited = Clock::FollowsRealTime() ? latency : Clock::Duration::zero();
  return {total - waited, waited};
}

// Moves the clock over the request's time on the bus; the clock time its answer is due.
Clock::Duration PassTimeOnTheBus(Clock::Duration arrived, Clock::Duration transactionTime,
                                 Clock::Duration latency) {
  const BusTime time = TimeOnTheBus(transactionTime, latency);
  Clock::Advance(time.moved);
  return arrived + time.moved + time.waited;
}

}  // namespace

struct H1Channel::State : WindowHandler {
  enum class Kind { Connect, Disconnect, Transaction, Abort };
  struct Pending {
    Kind kind = Kind::Transaction;
    std::wstring invokeId;
    std::wstring request;
    Clock::Duration due{};
    // A transaction's request, read when it was accepted: only the device's
    // answer is left for its due time.
    H1Request parsed;
  };
  // What one delivery hands to the DTM, outside the lock.
  struct Delivery {
    Kind kind = Kind::Transaction;
    com::ComPtr<IFdtCommunicationEvents> events;
    std::wstring invokeId;
    std::wstring text;
  };

  LRESULT OnMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM) override {
    if (message != kAnswerMessage) return DefWindowProcW(hwnd, message, wParam, 0);
    DeliverDue();
    return 0;
  }

  void DeliverDue() {
    for (;;) {
      Delivery delivery;
      {
        std::lock_guard lock(mutex);
        if (pending.empty()) return;
        const Clock::Duration now = Clock::Now();
        if (pending.front().due > now) {
          // The waker posts again when the first answer falls due.
          wakeAt = pending.front().due;
          SetEvent(wake.get());
          return;
        }
        Pending next = std::move(pending.front());
        pending.pop_front();
        NoteOwedLocked();
        const bool transaction = next.kind == Kind::Transaction;
        if (transaction) counters.deliveryDelay += now - next.due;
        const auto started = std::chrono::steady_clock::now();
        delivery = PrepareLocked(next);
        if (transaction) counters.answerTime += std::chrono::steady_clock::now() - started;
      }
      Deliver(delivery);
    }
  }

  Delivery PrepareLocked(const Pending& p) {
    Delivery d{p.kind, events, p.invokeId, {}};
    switch (p.kind) {
      case Kind::Connect: {
        H1Request request = ParseRequest(p.request, schemas);
        if (request.kind != RequestKind::Connect || !request.problem.empty()) {
          d.text = BuildCommunicationError(L"", request.problem.empty() ? L"not a connect request" : request.problem);
          break;
        }
        connected = true;
        connectReference = L"H1-" + std::to_wstring(++connections);
        fmsReference.clear();
        d.text = BuildConnectResponse(connectReference);
        break;
      }
      case Kind::Disconnect: {
        const std::wstring reference = fmsReference.empty() ? connectReference : fmsReference;
        connected = false;
        connectReference.clear();
        fmsReference.clear();
        d.text = BuildDisconnectResponse(reference);
        events = nullptr;  // the DTM's events are not needed until it connects again
        break;
      }
      case Kind::Abort: {
        d.text = fmsReference.empty() ? connectReference : fmsReference;
        AbortLocked();
        ++counters.aborts;
        break;
      }
      case Kind::Transaction:
        d.text = AnswerLocked(p.parsed);
        break;
    }
    return d;
  }

  // The connection ends: the answers still due are dropped.
  void AbortLocked() {
    connected = false;
    connectReference.clear();
    fmsReference.clear();
    for (auto it = pending.begin(); it != pending.end();) {
      if (it->kind == Kind::Transaction) {
        ++counters.dropped;
        it = pending.erase(it);
      } else {
        ++it;
      }
    }
    NoteOwedLocked();
  }

  // The answers taken on and not delivered yet are owed to the DTM; a
  // stopped channel delivers none at their due times any more.
  void NoteOwedLocked() { owed.Set(stopping ? 0 : pending.size()); }

  void Deliver(const Delivery& d) {
    if (!d.events) {
      PLATFORM_LOG_ERROR("H1Channel: no IFdtCommunicationEvents to answer invoke id " << platform::Narrow(d.invokeId));
      std::lock_guard lock(mutex);
      ++counters.dropped;
      return;
    }
    com::Bstr invokeId(d.invokeId);
    com::Bstr text(d.text);
    HRESULT hr = S_OK;
    switch (d.kind) {
      case Kind::Connect:
        hr = d.events->OnConnectResponse(invokeId.get(), text.get());
        break;
      case Kind::Disconnect:
        hr = d.events->OnDisconnectResponse(invokeId.get(), text.get());
        break;
      case Kind::Transaction:
        hr = d.events->OnTransactionResponse(invokeId.get(), text.get());
        break;
      case Kind::Abort:
        hr = d.events->OnAbort(text.get());
        break;
    }
    if (FAILED(hr)) PLATFORM_LOG_WARN("H1Channel: the DTM's answer callback returned hr = " << hr);
    std::lock_guard lock(mutex);
    if (d.kind != Kind::Abort) ++counters.answered;
  }

  bool KnownReferenceLocked(const std::wstring& reference) const {
    return connected && !reference.empty() && (reference == connectReference || reference == fmsReference);
  }

  std::wstring AnswerLocked(const H1Request& request) {
    const std::wstring& ref = request.communicationReference;
    switch (request.kind) {
      case RequestKind::Unknown:
      case RequestKind::Connect:
      case RequestKind::Disconnect:
        return BuildCommunicationError(ref, request.problem.empty() ? L"service not carried by a transaction"
                                                                    : request.problem);
      case RequestKind::SmIdentify: {
        if (!request.problem.empty()) return BuildCommunicationError(ref, request.problem);
        if (!KnownReferenceLocked(ref)) return BuildCommunicationError(ref, L"unknown communication reference");
        auto identity = transmitter->Identify(request.nodeId);
        if (!identity) return BuildCommunicationError(ref, L"no device at node " + std::to_wstring(request.nodeId));
        return BuildSmIdentifyResponse(ref, identity->pdTag, identity->deviceId);
      }
      case RequestKind::FmsInitiate: {
        if (!request.problem.empty()) return BuildCommunicationError(ref, request.problem);
        if (!KnownReferenceLocked(ref)) return BuildCommunicationError(ref, L"unknown communication reference");
        if (!transmitter->Initiate(request.nodeId))
          return BuildCommunicationError(ref, L"no device at node " + std::to_wstring(request.nodeId));
        fmsReference = connectReference + L".VFD-" + std::to_wstring(++initiates);
        return BuildFmsInitiateResponse(fmsReference);
      }
      case RequestKind::FmsRead:
      case RequestKind::FmsWrite: {
        // Every failed FMS service carries its error class and code.
        if (!request.problem.empty()) return BuildFmsServiceError(ref, {5, 4, request.problem});
        if (!connected || fmsReference.empty() || ref != fmsReference)
          return BuildFmsServiceError(ref, frame::sim::fms::ApplicationReferenceUnreachable());
        frame::sim::FmsResult result = request.kind == RequestKind::FmsRead
                                           ? transmitter->Read(request.index, request.subIndex)
                                           : transmitter->Write(request.index, request.subIndex, request.data);
        if (!result.ok()) return BuildFmsServiceError(ref, *result.error);
        return request.kind == RequestKind::FmsRead ? BuildFmsReadResponse(ref, result.data)
                                                    : BuildFmsWriteResponse(ref);
      }
    }
    return BuildCommunicationError(ref, L"unknown service");
  }

  // Tells the waker when the first pending answer falls due, straight from
  // the request: no round through the frame's queue first. False when the
  // answer is due already (no latency): the caller posts to the window, so
  // that the answer is in the frame's queue when the request returns.
  bool ScheduleLocked() {
    if (pending.empty()) return false;
    const Clock::Duration first = pending.front().due;
    if (first <= Clock::Now()) return false;
    if (!wakeAt || first < *wakeAt) {
      wakeAt = first;
      SetEvent(wake.get());
    }
    return true;
  }

  // Queues in due order; entries due at the same time keep their order.
  void QueueLocked(Pending p) {
    auto it = pending.end();
    while (it != pending.begin() && std::prev(it)->due > p.due) --it;
    pending.insert(it, std::move(p));
    NoteOwedLocked();
  }

  // The waker: a thread of the channel that waits on the clock until
  // `wakeAt` and then posts kAnswerMessage to the window, so that an answer
  // reaches the frame's thread at its due time and not at the next tick of a
  // window timer (whose 10 ms minimum would be the bus's floor). It is a
  // thread of the platform and its wait is one of the platform's, like every
  // other thread's: on a stopped clock the clock moves to the due time when
  // every thread rests (and stops there, whatever later time-out the frame's
  // thread waits for, or none), and a frame that lets time pass steps to it.
  void WakerLoop(HWND hwnd) {
    // Woken at the due time itself, not up to the default 50 us of timer
    // slack later; the thread still sleeps until then.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    for (;;) {
      std::optional<Clock::Duration> until;
      bool due = false;
      {
        std::lock_guard lock(mutex);
        if (stopping) return;
        if (wakeAt && Clock::Now() >= *wakeAt) {
          wakeAt.reset();
          due = true;
        } else {
          until = wakeAt;
        }
      }
      if (due) {
        PostMessageW(hwnd, kAnswerMessage, 0, 0);
        continue;
      }
      // Until the due time, or without an end while nothing is due; a new
      // due time and the stop set the event.
      HANDLE event = wake.get();
      platform::win::WaitForObjectsUntil(1, &event, FALSE, until);
    }
  }

  mutable std::mutex mutex;
  // Wakes the waker (auto-reset): a new first due time, or the stop.
  platform::win::UniqueHandle wake{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
  std::optional<Clock::Duration> wakeAt;
  bool stopping = false;
  std::shared_ptr<frame::sim::Transmitter> transmitter;
  std::shared_ptr<xml::SchemaCache> schemas;
  // The requests read so far, by their text, the most recently used first: a
  // page that refreshes sends the same read documents again and again, and
  // reading one is a schema-checked load. At most kKeptRequests of them: a
  // new one takes the place of the one used least recently (texts of an
  // ended connection, which carry its reference, go first). Emptied when the
  // schemas change.
  struct KeptRequest {
    std::wstring text;
    H1Request parsed;
  };
  std::list<KeptRequest> keptRequests;
  // The entries of keptRequests by their text (the views look at the kept texts).
  std::unordered_map<std::wstring_view, std::list<KeptRequest>::iterator> keptByText;

  // The kept reading of the text, made the most recently used; null when none.
  const H1Request* FindKeptLocked(std::wstring_view text) {
    const auto found = keptByText.find(text);
    if (found == keptByText.end()) return nullptr;
    keptRequests.splice(keptRequests.begin(), keptRequests, found->second);
    return &found->second->parsed;
  }
  void KeepLocked(std::wstring&& text, const H1Request& parsed) {
    if (keptByText.find(text) != keptByText.end()) return;  // read by another thread meanwhile
    if (keptRequests.size() >= kKeptRequests) {
      keptByText.erase(keptRequests.back().text);
      keptRequests.pop_back();
    }
    keptRequests.push_front(KeptRequest{std::move(text), parsed});
    keptByText.emplace(keptRequests.front().text, keptRequests.begin());
  }
  void ForgetKeptLocked() {
    keptByText.clear();
    keptRequests.clear();
  }
  DWORD threadId = 0;
  com::ComPtr<IFdtCommunicationEvents> events;
  bool connected = false;
  std::wstring connectReference;
  std::wstring fmsReference;
  int connections = 0;
  int initiates = 0;
  std::deque<Pending> pending;
  platform::win::OwedAnswers owed;
  Counters counters;
};

H1Channel::H1Channel(std::shared_ptr<frame::sim::Transmitter> transmitter) : state_(std::make_shared<State>()) {
  state_->transmitter = std::move(transmitter);
  state_->threadId = GetCurrentThreadId();
  platform::win::WindowCreateInfo info;
  info.parent = HWND_MESSAGE;
  window_ = platform::win::CreateWindowWithHandler(std::static_pointer_cast<WindowHandler>(state_), info);
  waker_.Reset(platform::win::StartThread([state = state_, hwnd = window_] {
    state->WakerLoop(hwnd);
    return DWORD{0};
  }));
  if (!waker_) {
    DestroyWindow(window_);
    throw std::runtime_error("H1Channel: the thread that delivers the answers cannot be started");
  }
}

H1Channel::~H1Channel() {
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
    state_->NoteOwedLocked();
  }
  SetEvent(state_->wake.get());
  WaitForSingleObject(waker_.get(), INFINITE);
  // The window belongs to the frame's thread; released elsewhere, it ends with that thread.
  if (GetCurrentThreadId() == state_->threadId && IsWindow(window_)) DestroyWindow(window_);
}

void H1Channel::SetSchemas(std::shared_ptr<xml::SchemaCache> schemas) {
  std::lock_guard lock(state_->mutex);
  state_->schemas = std::move(schemas);
  state_->ForgetKeptLocked();
}

void H1Channel::LoseConnection() {
  {
    std::lock_guard lock(state_->mutex);
    state_->QueueLocked({State::Kind::Abort, {}, {}, Clock::Now()});
  }
  PostMessageW(window_, kAnswerMessage, 0, 0);
}

bool H1Channel::IsConnected() const {
  std::lock_guard lock(state_->mutex);
  return state_->connected;
}

std::wstring H1Channel::CommunicationReference() const {
  std::lock_guard lock(state_->mutex);
  return state_->fmsReference.empty() ? state_->connectReference : state_->fmsReference;
}

H1Channel::Counters H1Channel::GetCounters() const {
  std::lock_guard lock(state_->mutex);
  return state_->counters;
}

DWORD H1Channel::FrameThreadId() const { return state_->threadId; }

HRESULT H1Channel::GetTypeInfoCount(UINT* count) {
  if (count) *count = 0;
  return S_OK;
}

HRESULT H1Channel::ConnectRequest(IFdtCommunicationEvents* callback, BSTR invokeId, BSTR, BSTR request,
                                  VARIANT_BOOL* result) {
  if (result == nullptr) return E_POINTER;
  *result = VARIANT_FALSE;
  {
    std::lock_guard lock(state_->mutex);
    if (callback == nullptr) {
      ++state_->counters.refused;
      return S_OK;
    }
    state_->events = com::ComPtr<IFdtCommunicationEvents>(callback);
    ++state_->counters.accepted;
    state_->QueueLocked({State::Kind::Connect, com::BstrToWString(invokeId), com::BstrToWString(request),
                         PassTimeOnTheBus(Clock::Now(), {}, state_->transmitter->Bus().Latency())});
  }
  *result = VARIANT_TRUE;
  PostMessageW(window_, kAnswerMessage, 0, 0);
  return S_OK;
}

HRESULT H1Channel::TransactionRequest(BSTR invokeId, BSTR request, VARIANT_BOOL* result) {
  if (result == nullptr) return E_POINTER;
  *result = VARIANT_FALSE;
  std::wstring text = com::BstrToWString(request);
  std::shared_ptr<xml::SchemaCache> schemas;
  std::optional<H1Request> known;
  {
    std::lock_guard lock(state_->mutex);
    schemas = state_->schemas;
    if (const H1Request* found = state_->FindKeptLocked(text)) known = *found;
  }
  // The bus time counts from the request's arrival: reading it is part of it.
  const Clock::Duration arrived = Clock::Now();
  H1Request parsed;
  if (known) {
    parsed = std::move(*known);
  } else {
    parsed = ParseRequest(text, schemas);
    std::lock_guard lock(state_->mutex);
    ++state_->counters.requestsRead;
    if (state_->schemas == schemas) state_->KeepLocked(std::move(text), parsed);
  }
  bool scheduled = false;
  {
    std::lock_guard lock(state_->mutex);
    if (!state_->connected || !state_->events) {
      ++state_->counters.refused;
      return S_OK;
    }
    ++state_->counters.accepted;
    frame::sim::BusConditions& bus = state_->transmitter->Bus();
    const frame::sim::BusConditions::Fault fault = bus.TakeFault();
    // The transaction's time on the bus: the clock is moved over what the
    // frame does not wait for (see BusConditions). A refused request never
    // reached the bus and took none.
    const Clock::Duration due = PassTimeOnTheBus(arrived, bus.TransactionTime(), bus.Latency());
    using FaultKind = frame::sim::BusConditions::FaultKind;
    switch (fault.kind) {
      case FaultKind::NoAnswer:
        ++state_->counters.dropped;
        break;
      case FaultKind::LoseConnection:
        ++state_->counters.dropped;
        state_->QueueLocked({State::Kind::Abort, {}, {}, due});
        break;
      case FaultKind::LateAnswer:
        state_->QueueLocked({State::Kind::Transaction, com::BstrToWString(invokeId), {}, due + fault.extraDelay,
                             std::move(parsed)});
        break;
      case FaultKind::None:
        state_->QueueLocked({State::Kind::Transaction, com::BstrToWString(invokeId), {}, due, std::move(parsed)});
        break;
    }
    scheduled = state_->ScheduleLocked();
  }
  *result = VARIANT_TRUE;
  if (!scheduled) PostMessageW(window_, kAnswerMessage, 0, 0);
  return S_OK;
}

HRESULT H1Channel::DisconnectRequest(BSTR invokeId, BSTR request, VARIANT_BOOL* result) {
  if (result == nullptr) return E_POINTER;
  *result = VARIANT_FALSE;
  {
    std::lock_guard lock(state_->mutex);
    if (!state_->events) {
      ++state_->counters.refused;
      return S_OK;
    }
    ++state_->counters.accepted;
    state_->QueueLocked({State::Kind::Disconnect, com::BstrToWString(invokeId), com::BstrToWString(request),
                         PassTimeOnTheBus(Clock::Now(), {}, state_->transmitter->Bus().Latency())});
  }
  *result = VARIANT_TRUE;
  PostMessageW(window_, kAnswerMessage, 0, 0);
  return S_OK;
}

HRESULT H1Channel::AbortRequest(BSTR) {
  std::lock_guard lock(state_->mutex);
  state_->AbortLocked();
  return S_OK;
}

HRESULT H1Channel::GetSupportedProtocols(BSTR* protocols) {
  if (protocols == nullptr) return E_POINTER;
  *protocols = nullptr;
  return E_NOTIMPL;
}

}  // namespace frame::channel
