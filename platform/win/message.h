// Per-thread message queues: posted messages, sent messages, WM_QUIT,
// WM_PAINT, WM_TIMER, registered window messages and the pumping wait.
//
// Each thread gets its queue on first use (creating a window, peeking or
// getting a message, a timer, or a message posted to it from elsewhere).
//
// What a queue hands out, in this order:
//   1. messages sent from other threads (SendMessage) are served inside
//      GetMessage, PeekMessage, MsgWaitForMultipleObjects and while the
//      thread itself waits for a message it sent or a call it made; they are
//      never returned to the caller;
//   2. posted messages and cross-thread calls (see RunOnThread), first in
//      first out: a call travels in line with the posted messages, so a call
//      made after a post is served after that message was taken. Calls are
//      served, never returned, by GetMessage and PeekMessage with a filter
//      that takes every window (hwnd null); MsgWaitForMultipleObjects serves
//      the calls at the front of the list only, and a thread waiting for its
//      own sent message or call serves every call made to it (it cannot take
//      its posted messages meanwhile);
//   3. WM_QUIT once PostQuitMessage was called (with its exit code in wParam);
//   4. WM_PAINT for a window marked for painting (InvalidateWindow);
//   5. WM_TIMER for a due timer: only when nothing else is queued.
// Plain waits (WaitForSingleObject, Sleep) serve nothing: a thread that waits
// without pumping holds every call sent to it until it pumps again.
//
// All functions may be called from any thread; a window's messages are
// dispatched on the thread that created it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/function_ref.h"
#include "platform/win/clock.h"
#include "platform/win/detail/object_list.h"
#include "platform/win/sync.h"
#include "platform/win/types.h"

struct HWND__;
using HWND = HWND__*;

struct MSG {
  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  DWORD time = 0;  // GetTickCount when the message was posted
};
using LPMSG = MSG*;

// Window messages the system itself uses.
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_NCDESTROY = 0x0082;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_APP = 0x8000;
// First id RegisterWindowMessage hands out; ids go up to 0xFFFF.
constexpr UINT kFirstRegisteredMessage = 0xC000;

// PeekMessage removal flags.
constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;
constexpr UINT PM_NOYIELD = 0x0002;

// Wake masks of MsgWaitForMultipleObjects.
constexpr DWORD QS_KEY = 0x0001;
constexpr DWORD QS_MOUSEMOVE = 0x0002;
constexpr DWORD QS_MOUSEBUTTON = 0x0004;
constexpr DWORD QS_POSTMESSAGE = 0x0008;
constexpr DWORD QS_TIMER = 0x0010;
constexpr DWORD QS_PAINT = 0x0020;
constexpr DWORD QS_SENDMESSAGE = 0x0040;
constexpr DWORD QS_HOTKEY = 0x0080;
constexpr DWORD QS_ALLPOSTMESSAGE = 0x0100;
constexpr DWORD QS_RAWINPUT = 0x0400;
constexpr DWORD QS_MOUSE = QS_MOUSEMOVE | QS_MOUSEBUTTON;
constexpr DWORD QS_INPUT = QS_MOUSE | QS_KEY | QS_RAWINPUT;
constexpr DWORD QS_ALLEVENTS = QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY;
constexpr DWORD QS_ALLINPUT = QS_ALLEVENTS | QS_SENDMESSAGE;

// The lowest timer period; shorter periods are raised to it.
constexpr UINT USER_TIMER_MINIMUM = 0x0000000A;

using TIMERPROC = void (*)(HWND hwnd, UINT message, UINT_PTR timerId, DWORD tickCount);

// Message filter: hwnd null takes every message of the thread, a window
// takes that window's messages, (HWND)-1 takes thread messages only;
// minFilter == maxFilter == 0 takes every number. WM_QUIT ignores the window
// filter. PeekMessage returns FALSE when nothing matches; GetMessage blocks
// until a message matches and returns 0 for WM_QUIT, -1 for an invalid
// window, else nonzero.
BOOL PeekMessageW(LPMSG msg, HWND hwnd, UINT minFilter, UINT maxFilter, UINT removeFlags);
BOOL PeekMessageA(LPMSG msg, HWND hwnd, UINT minFilter, UINT maxFilter, UINT removeFlags);
BOOL GetMessageW(LPMSG msg, HWND hwnd, UINT minFilter, UINT maxFilter);
BOOL GetMessageA(LPMSG msg, HWND hwnd, UINT minFilter, UINT maxFilter);
BOOL TranslateMessage(const MSG* msg);  // no keyboard: does nothing, returns FALSE
// Calls the window's handler (a timer message with a TIMERPROC in lParam
// calls the procedure instead); thread messages without one are dropped.
LRESULT DispatchMessageW(const MSG* msg);
LRESULT DispatchMessageA(const MSG* msg);

// Posts to the queue of the window's thread; a null window posts a thread
// message to the calling thread. FALSE with ERROR_INVALID_WINDOW_HANDLE for a
// window that does not exist.
BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Posts a thread message (hwnd null); a running thread without a queue gets
// one. FALSE with ERROR_INVALID_THREAD_ID for a thread that has ended.
BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
// Same thread: calls the handler directly. Another thread: queued, handled
// when that thread pumps; the caller blocks until the result is back and
// meanwhile serves messages sent and calls made to itself. 0 when the window
// does not exist or its thread ends first.
LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);

// Window timers (hwnd, id): SetTimer on an existing pair restarts it and
// returns the id. Thread timers (hwnd null) get a new id unless `timerId`
// names an existing thread timer of the calling thread; WM_TIMER carries the
// procedure in lParam. Returns 0 on failure.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR timerId, UINT elapseMs, TIMERPROC timerProc);
BOOL KillTimer(HWND hwnd, UINT_PTR timerId);

// The same id for the same text, letters compared without case; ids from
// kFirstRegisteredMessage. 0 for a null or empty text, or when ids run out.
UINT RegisterWindowMessageW(LPCWSTR text);
UINT RegisterWindowMessageA(LPCSTR text);

// Waits for the handles like WaitForMultipleObjects, and also ends with
// WAIT_OBJECT_0 + count when the queue holds input of a kind in wakeMask
// (posted messages and WM_QUIT: QS_POSTMESSAGE/QS_ALLPOSTMESSAGE; QS_PAINT;
// QS_TIMER for a due timer). Sent messages, and calls with no posted message
// ahead of them, are served during the wait. Leaves every message in the queue.
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds,
                                DWORD wakeMask);

namespace platform::win {

// MsgWaitForMultipleObjects with an end in clock time instead of a time-out
// from now (none: no end): for a wait until a time that is not a whole number
// of milliseconds away, such as the next timed event of the process.
// WAIT_TIMEOUT once the clock has reached `until`.
DWORD MsgWaitUntil(DWORD count, const HANDLE* handles, BOOL waitAll, std::optional<Clock::Duration> until,
                   DWORD wakeMask);

// Runs `task` on thread `threadId` when that thread's pumping reaches it: it
// is queued in line with the messages posted to that thread (see the list at
// the top). Returns when it has run; on the calling thread itself
// it runs at once. While it waits, the caller serves sent messages and calls
// made to it. An exception thrown by the task is raised again in the caller.
// Returns false, without running the task, when the thread has ended or ends
// before it pumps. The task is called where it is, never copied: the call
// returns only when nobody will call it any more.
bool RunOnThread(DWORD threadId, platform::FunctionRef<void()> task);

// Waits until no more than `baseline` started threads still run, or `limit`
// of real time has passed; whether they came down to it. Meanwhile it serves
// the calling thread's messages: a worker may end with a call into this
// thread's apartment. For a program before it exits: a self-deleting worker
// (a transfer, the transaction manager) ends a little after the object that
// started it, and left running into the exit it would meet the libraries'
// static objects already destroyed.
bool AwaitThreadsEnded(std::size_t baseline, std::chrono::milliseconds limit);

// For a caller that, once its call to another thread has returned, waits for
// some handles at once: while an object of this class lives, the calling
// thread's next call to another thread (RunOnThread, or a message sent to a
// window of another thread) returns once it has run and, when `hold()` says
// so, one of `handles` is signalled or `milliseconds` have passed since the
// object was made. The caller is woken once, not once for the return and again
// for the handle. `hold()` is asked on the serving thread right after the call
// has run, with the platform's lock held: it may only read what the call
// wrote (a result flag). The handles are left as they are, for the caller's
// own wait to take. A call that fails, throws or is given up returns at once;
// a call made on the calling thread itself is not held. Handles that are not
// valid when the call is made (or more than MAXIMUM_WAIT_OBJECTS) leave the
// call unheld.
class CallReturnHold {
 public:
  CallReturnHold(const HANDLE* handles, DWORD count, DWORD milliseconds, std::function<bool()> hold);
  // The same with the end of the hold as a clock time (none: no end), for a
  // caller that has just read the clock itself.
  CallReturnHold(const HANDLE* handles, DWORD count, std::optional<Clock::Duration> until,
                 std::function<bool()> hold);
  ~CallReturnHold();
  CallReturnHold(const CallReturnHold&) = delete;
  CallReturnHold& operator=(const CallReturnHold&) = delete;

  // What the serving thread looks at (the platform's lock held). Kept in the
  // object itself: a hold per call costs no allocation. The handles are
  // looked up by the call, under the lock it takes to queue itself: the hold
  // takes no lock of its own.
  struct State {
    HANDLE handles[MAXIMUM_WAIT_OBJECTS];  // the first `count` are set
    DWORD count = 0;
    detail::ObjectList objects;  // the handles' objects, once the call has looked them up
    std::optional<Clock::Duration> until;
    std::function<bool()> hold;
  };

 private:
  State state_;
  bool active_ = false;  // the handles were valid: the next call is held
};

// Creates the calling thread's queue if it has none.
void EnsureMessageQueue();
// True while the thread is running and has a queue.
bool HasMessageQueue(DWORD threadId);
// Serves the sent messages waiting for the calling thread and the calls at
// the front of its posted list; posted messages (and calls behind them) stay
// queued.
void ServeSentMessages();

// Dispatches every message in the calling thread's queue (including due
// timers), without waiting. A WM_QUIT found is posted again and ends the
// loop; returns false then, true otherwise. For tests and simple loops.
bool PumpPendingMessages();

}  // namespace platform::win
