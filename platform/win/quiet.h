// Whether the process has anything left to do now, for a thread that serves
// its messages until the work it started has run its course (a frame that
// settles before it looks at its windows).
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>

#include "platform/win/clock.h"

namespace platform::win {

// True when, at one instant:
//   - the calling thread's queue holds nothing a pump would take now: no
//     posted message or call, no sent message, no WM_QUIT, no window marked
//     for painting, no timer due (clock time), and
//   - every thread started with CreateThread (the calling thread aside)
//     rests: it sleeps in a wait (an object, a message, a call it made, or
//     Sleep) that nothing has ended since it fell asleep, and whose time-out
//     (clock time) has not come.
// A thread the program runs itself (not through CreateThread) is not looked
// at. Checked in one look under the platform's lock: a worker that posts a
// message and then rests is seen doing one or the other. `busy` (optional)
// receives the number of started threads that do not rest, `owed`
// (optional) the answers the process owes at that instant (AnswersOwed).
bool ThreadsAtRest(std::size_t* busy = nullptr, std::size_t* owed = nullptr);

// The answers a holder of work handed over by others owes: the requests in a
// worker's queue and the one it serves, the answers a channel took on and has
// not delivered yet. The holder keeps the count as its queue changes, under
// its own lock. Whether an answer is still to come is known from these counts,
// not from how the threads that serve it wait meanwhile: a worker waiting out
// a transaction's time-out and a channel holding an answer until its due time
// rest in waits with a time-out, and the answer still comes (on a stopped
// clock, when the clock gets there).
class OwedAnswers {
 public:
  OwedAnswers() = default;
  // What it still counts is owed no more.
  ~OwedAnswers();
  OwedAnswers(const OwedAnswers&) = delete;
  OwedAnswers& operator=(const OwedAnswers&) = delete;

  // The holder owes `count` answers from now on.
  void Set(std::size_t count);

 private:
  std::size_t count_ = 0;  // under the platform's lock
};

// The answers the process owes: the sum of every OwedAnswers.
std::size_t AnswersOwed();

// Sleeps the calling thread until what ThreadsAtRest says may have changed:
// input comes for it (a posted or sent message, a call), a started thread
// goes to rest or ends, the clock is changed (stepped, stopped, its pace
// changed: a timer may have fallen due), or `realLimit` of real time has
// passed. On a running clock the limit is what finds a timer falling due as
// the clock runs, which changes without a word; on a stopped clock nothing
// does, and the limit only bounds a wait for a worker that never rests.
// Returns at once when the calling thread has input or every started thread
// rests. A thread that settles waits here between its looks, instead of
// sleeping a fixed spell: a hand-over between threads then costs a wake-up,
// not a spell.
void AwaitRestOrInput(std::chrono::microseconds realLimit);

// The earliest clock time after `after` at which something timed happens: a
// timer of any thread falls due, or the time-out of a thread's wait comes.
// None when nothing is timed. A frame that lets time pass moves the clock
// from one such time to the next and serves what each brings, so that every
// timer tick and every time-out within the time comes at its own time, in
// order, as it would in real time. Every wait's time-out counts, however
// short: a wait costs its time, whatever its length (clock.h).
std::optional<Clock::Duration> NextTimedEvent(Clock::Duration after);

}  // namespace platform::win
