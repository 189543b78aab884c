// The conditions of the simulated H1 link between the frame's channel and the
// transmitter: the time a transaction takes on the bus, the latency, and the
// faults that concern whole transactions (no answer, a late answer, a lost
// connection). The channel asks for the fault of each transaction it accepts;
// faults of single objects (an FMS error for an index, truncated data) belong
// to the transmitter.
//
// Time on the bus. Every transaction takes clock time, as on a real H1 bus:
// the transaction time, or the latency where that is longer. The latency is
// the part of it the frame waits for while clock time runs with real time (a
// bus that answers at a real bus's pace, for a benchmark of the software
// against it); the rest the channel moves the clock over at once, so that a
// method that reads 60 times sees 60 reads' time pass without anyone waiting
// for it. The frame sets no latency (0): its bus takes H1 time on the clock
// and none in real time.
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

  // Clock time one client/server transaction (an FMS read or write, an SM
  // identify, an FMS initiate) takes on an FF H1 bus at 31.25 kbit/s.
  //
  // With Manchester coding an octet takes 256 us on the wire. A confirmed
  // read or write is two messages: the host's request, sent when the link
  // active scheduler passes it the token, and the device's response, sent
  // when the device holds the token next. Each message is a frame of about
  // 15 to 40 octets (preamble, delimiters, frame control, two addresses, the
  // FMS PDU with its index and data, the frame check): 4 to 10 ms on the wire.
  // Each also costs a pass-token and a return-token frame and the minimum
  // gaps between frames (typically 4 to 16 octets, 1 to 4 ms, each). That is
  // 15 to 25 ms for a transaction on a segment whose schedule is not in the
  // way; segment planning reckons with about 50 client/server transactions a
  // second, and with about 30 ms for each scheduled publication of the
  // macrocycle, which keeps at least half of its time free for client/server
  // traffic. A transaction that meets the scheduled part of the macrocycle
  // waits for it, so a real bus is slower than this on average, never
  // faster: 20 ms is the fast end of a real bus, the strict case for a
  // method that counts its polls rather than timing them (60 reads of a
  // block's mode span 1.2 s).
  static constexpr Duration kH1TransactionTime = std::chrono::milliseconds(20);

  // Clock time a transaction takes (0: none).
  void SetTransactionTime(Duration time) {
    std::lock_guard lock(mutex_);
    transactionTime_ = time < Duration::zero() ? Duration::zero() : time;
  }
  Duration TransactionTime() const {
    std::lock_guard lock(mutex_);
    return transactionTime_;
  }

  // The part of a transaction's time the frame waits for as clock time runs
  // (0: the answer comes at the next turn of the frame's message loop); a
  // latency longer than the transaction time makes the transaction that long.
  // Connect and disconnect requests, which are the frame's own, take the
  // latency only.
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
  Duration transactionTime_ = kH1TransactionTime;
  Duration latency_{};
  std::deque<Fault> faults_;
};

}  // namespace frame::sim
