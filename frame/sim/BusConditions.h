// The conditions of the simulated H1 link between the frame's channel and the
// transmitter: the bus latency and the faults that concern whole transactions
// (no answer, a late answer, a lost connection). The channel asks for the
// fault of each transaction it accepts; faults of single objects (an FMS
// error for an index, truncated data) belong to the transmitter.
//
// Thread-safe: tests set conditions from any thread while the channel runs on
// the frame's thread.
#pragma once

#include <chrono>
#include <deque>
#include <mutex>

#include "platform/win/clock.h"

namespace frame::sim {

class BusConditions {
 public:
  using Duration = platform::Clock::Duration;

  enum class FaultKind {
    None,
    NoAnswer,        // the request is accepted and never answered
    LateAnswer,      // answered after the latency plus an extra delay
    LoseConnection,  // the connection breaks: the frame aborts it instead of answering
  };
  struct Fault {
    FaultKind kind = FaultKind::None;
    Duration extraDelay{};
  };

  // Clock time between a request and its answer (0: next turn of the frame's message loop).
  void SetLatency(Duration latency) {
    std::lock_guard lock(mutex_);
    latency_ = latency;
  }
  Duration Latency() const {
    std::lock_guard lock(mutex_);
    return latency_;
  }

  // Faults for the next transactions, one per transaction in the order given.
  void DropNextAnswers(int count = 1) { Queue({FaultKind::NoAnswer, {}}, count); }
  void DelayNextAnswers(Duration extraDelay, int count = 1) { Queue({FaultKind::LateAnswer, extraDelay}, count); }
  void LoseConnectionAtNextTransaction() { Queue({FaultKind::LoseConnection, {}}, 1); }
  void ClearFaults() {
    std::lock_guard lock(mutex_);
    faults_.clear();
  }

  // The fault of the transaction being accepted now (None when none is queued).
  Fault TakeFault() {
    std::lock_guard lock(mutex_);
    if (faults_.empty()) return {};
    Fault fault = faults_.front();
    faults_.pop_front();
    return fault;
  }

 private:
  void Queue(Fault fault, int count) {
    std::lock_guard lock(mutex_);
    for (int i = 0; i < count; ++i) faults_.push_back(fault);
  }

  mutable std::mutex mutex_;
  Duration latency_{};
  std::deque<Fault> faults_;
};

}  // namespace frame::sim
